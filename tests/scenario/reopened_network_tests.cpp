// A stored network calculation opened again computes with what its fields
// show: "Пуск" after reopening gives what it gave before the calculation was
// stored, and a change made then gives what the calculation opened anew with
// the same values gives, on the screen and in the report.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/scenario/scenario.h"

namespace {

using dorv::scenario_test::ScenarioFolder;
using Values = std::vector<std::pair<std::string, std::string>>;  // field, text typed

// A change of the outlet values, then "Пуск", optionally for a given inlet
// head.
struct Change {
  Values values;
  std::string given_head = "";  // "" for none
};

struct Case {
  const char* what;
  Change first, again;
  // The given head of the later run is refused (the box answered OK).
  bool again_refused = false;
};

// How a calculation is opened: the shipped 2-T, or a new one from netexport's
// example network (its export made by netexport), stored as 5-T.
struct Network {
  bool exported;
  std::string opened_new() const {
    return exported ? "click Form1.Command2\nclick Form5.Option2\nopenfile export/sklad.ko2\nclick Form5.Command1\n"
                    : opened_again();
  }
  std::string opened_again() const {
    return std::string("select Form1.ListView1 ") + (exported ? "5-T" : "2-T") + "\nclick Form1.Command1\n";
  }
  std::string report() const { return exported ? "perform/5res.prr" : "perform/2res.prr"; }
  void lay_out(const ScenarioFolder& folder) const {
    if (exported) {
      ASSERT_TRUE(folder.export_example());
    } else {
      folder.put_graphics_link();  // 2-T keeps its drawing
    }
  }
};

// "Пуск" with the change typed first; `head_in_force`: the calculation was
// stored or last computed for a given inlet head, which the run asks about
// first. Then what the run shows.
std::string run(const Change& c, bool head_in_force, bool refused = false) {
  std::string s;
  for (const auto& [field, text] : c.values) s += "type Form4." + field + " " + text + "\n";
  if (!c.given_head.empty()) s += (head_in_force ? "answer OK\n" : "click Form4.Command6\n") + ("input " + c.given_head + "\n");
  if (refused) s += "answer OK\n";
  s += "click Form4.Command1\n";
  for (const char* field : {"Text1(3)", "Text19", "Text20", "Text21", "Text22", "Text23", "Text24", "Text25", "Text26",
                            "Text27", "Text5(0)", "Text5(1)", "Text5(2)"})
    s += std::string("show Form4.") + field + "\n";
  return s;
}

std::string stored(bool keep) { return std::string("answer ") + (keep ? "Yes" : "No") + "\nclick Form4.Command3\nclick Form1.Command3\n"; }

// What a run shows, without the given head's questions (a calculation
// stored for a given head asks about it first when opened again).
std::vector<std::string> shown(const ScenarioFolder::Result& r) {
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = r.out.substr(at, end - at);
    if (line.starts_with("INPUTBOX") || line.find("был выполнен для напора") != std::string::npos) continue;
    lines.push_back(line);
  }
  return lines;
}

void expect_reopened_as_computed(const Network& net, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScenarioFolder reopened(true, dorv::scenario_test::quick_folder());
    net.lay_out(reopened);
    const bool head1 = !c.first.given_head.empty();
    const auto before = shown(reopened.run(net.opened_new() + run(c.first, false) + stored(true)));
    const std::wstring report_before = reopened.get(net.report());
    const auto after = shown(reopened.run(net.opened_again() + run({{}, c.first.given_head}, head1) + stored(true)));
    EXPECT_EQ(after, before);
    EXPECT_EQ(reopened.get(net.report()), report_before);
    const auto again = shown(reopened.run(net.opened_again() + run(c.again, head1, c.again_refused) + stored(!c.again_refused)));

    // The calculation as shipped or exported, opened with the values of both changes.
    ScenarioFolder fresh(true, dorv::scenario_test::quick_folder());
    net.lay_out(fresh);
    Change both = c.again;
    both.values.insert(both.values.begin(), c.first.values.begin(), c.first.values.end());
    const auto anew = shown(fresh.run(net.opened_new() + run(both, false, c.again_refused) + stored(!c.again_refused)));
    EXPECT_EQ(again, anew);
    if (!c.again_refused) {
      EXPECT_EQ(reopened.get(net.report()), fresh.get(net.report()));
    }
  }
}

}  // namespace

// 2-T: main sprinklers 0.08 L/(s·m²) over 12 m² with K-factor 0.47, one fire
// cock of 2.6 L/s at 10 m.
TEST(ReopenedNetworkScenario, TheShippedExampleComputesAfterReopeningWhatItComputedBefore) {
  expect_reopened_as_computed(
      {false},
      {
          {"intensity up", {{{"Text1(0)", "0.1"}}}, {{{"Text1(0)", "0.12"}}}},
          // The fire cock sets the inlet head until its own head is lowered.
          {"intensity down", {{{"Text1(0)", "0.06"}}}, {{{"Text14", "3"}}}},
          {"area", {{{"Text1(1)", "15"}}}, {{{"Text1(1)", "10"}}}},
          {"K-factor, then one per L/min·bar^0.5", {{{"Text1(2)", "0.35"}}}, {{{"Text1(2)", "80"}}}},
          {"fire cock head", {{{"Text14", "14"}}}, {{{"Text14", "12"}}}},
          {"fire cock flow", {{{"Text13", "3.5"}}}, {{{"Text13", "3"}}}},
          {"given inlet head", {{{"Text1(0)", "0.1"}}, "25"}, {{}, "30"}},
          {"a given inlet head below the needed one", {{{"Text1(0)", "0.1"}}}, {{}, "15"}, true},
      });
}

// netexport's example: main and rack sprinklers, a deluge head and a fire
// cock.
TEST(ReopenedNetworkScenario, AnExportedNetworkOfEveryOutletKindComputesAfterReopeningWhatItComputedBefore) {
  expect_reopened_as_computed(
      {true},
      {
          {"rack sprinklers", {{{"Text16", "0.2"}}}, {{{"Text18", "0.4"}}}},
          {"deluge heads", {{{"Text11", "2"}}}, {{{"Text12", "12"}}}},
          {"given inlet head", {{{"Text1(2)", "0.6"}, {"Text17", "12"}}, "40"}, {{}, "45"}},
      });
}

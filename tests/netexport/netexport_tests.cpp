#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <cwctype>
#include <filesystem>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "standins/netexport/description.h"
#include "standins/netexport/export.h"
#include "standins/optimer/network_solver.h"
#include "standins/optimer/problem.h"
#include "standins/netexport/export_file.h"
#include "storage/saves_of_files.h"
#include "tests/netexport/grid_description.h"
#include "tests/support/program_folder.h"
#include "tests/support/system_call_faults.h"
#include "text/codepage.h"
#include "storage/line_file.h"
#include "text/numtext.h"

using namespace dorv;
using Folder = dorv::testing::ProgramFolder;
using dorv::testing::grid_description;

namespace {

std::string run_netexport(const Folder& f, const std::string& args, int* rc) {
  std::string out;
  *rc = f.run(std::string(NETEXPORT_EXE) + " -t '" + TRUB_INF + "' " + args, &out);
  return out;
}

// The same under a bound on its memory, as "ulimit -v" sets it (KiB).
std::string run_netexport_within(const Folder& f, std::size_t kib, const std::string& args, int* rc) {
  std::string out;
  *rc = f.run("sh -c 'ulimit -v " + std::to_string(kib) + "; exec " + NETEXPORT_EXE + " -t \"" + TRUB_INF + "\" " +
                  args + "'",
              &out);
  return out;
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory alone is far past any bound "ulimit -v"
// would set for the program.
constexpr bool kMemoryCanBeBound = false;
#else
constexpr bool kMemoryCanBeBound = true;
#endif

std::vector<std::wstring> lines_of(const Folder& f, const std::string& name) {
  return split_lines(from_cp1251(f.get(name)));
}

// The lines between two markers of the network data file.
std::vector<std::wstring> section(const std::vector<std::wstring>& lines, const std::wstring& from, const std::wstring& to) {
  std::vector<std::wstring> out;
  bool in = false;
  for (const auto& l : lines) {
    if (l == to && in) break;
    if (in) out.push_back(l);
    if (l == from) in = true;
  }
  return out;
}

}  // namespace

TEST(Netexport, ExampleNetworkGivesACompleteSolvableExport) {
  Folder f;
  int rc = 0;
  const std::string out = run_netexport(f, std::string("'") + NETEXPORT_EXAMPLE + "'", &rc);
  ASSERT_EQ(rc, 0) << out;
  const std::string bytes = f.get("rezult.ko2");
  EXPECT_NE(bytes.find("\r\n"), std::string::npos);
  EXPECT_NE(bytes.find(to_cp1251(L"Склад «Восток»")), std::string::npos);  // windows-1251, not UTF-8

  const auto ko2 = lines_of(f, "rezult.ko2");
  ASSERT_GE(ko2.size(), 19u);
  const std::vector<std::wstring> head(ko2.begin(), ko2.begin() + 19);
  const std::vector<std::wstring> expected_head = {
      L"#####", L"5.4.0", L"netexport", L"24/07", L"Склад «Восток»", L"0.08", L"12", L"0.47", L"ГОСТ 10704-91",
      L"0.0019 (УУСЗ-65)", L"", L"1.5", L"9", L"2.6", L"10", L"0.1", L"9", L"0.5", L"#####1"};
  EXPECT_EQ(head, expected_head);

  // Six outlets: fixed-head outlet nodes 1..6, sprinklers 7..12, junctions
  // 13..15 for the drawn nodes 2, 3, 4.
  const auto network = section(ko2, L"#####1", L"#####2");
  ASSERT_EQ(network.size(), 17u);
  EXPECT_EQ(network[0], L"0.0001 0.0005 200000");
  const std::wstring c12 = num_text_trim(round_half_even(std::sqrt(572 / (1.2 * 4.5)), 8));
  EXPECT_EQ(network[1], L"0 p 23.5 1 13 " + c12);  // 10 m above the deluge head's 4.5 + 9
  EXPECT_EQ(network[2], L"1 p 4 1 7 .47");
  EXPECT_EQ(network[6], L"5 p 3 1 11 " + num_text_trim(round_half_even(2.6 / std::sqrt(10.0), 8)));
  EXPECT_EQ(network[14].substr(0, 12), L"13 v 14 3 0 ");  // elevation 4 + the highest need, 10 m

  const auto lists = section(ko2, L"#####2", L"#####3");
  EXPECT_EQ(lists, (std::vector<std::wstring>{L"6 5 6 7 8 9 10", L"1 10", L"1 9", L"1 8"}));
  const auto nodes = section(ko2, L"#####3", L"#####4");
  ASSERT_EQ(nodes.size(), 10u);
  EXPECT_EQ(nodes[0], L"1 0 0 1 2 4.5 65 0 0 0 0 0 0 0 0 0 0");
  EXPECT_EQ(nodes[4], L"5 7 4 3 4 3 32 8 4 25 10 2 25 0 0 0 0");
  EXPECT_EQ(std::vector<std::wstring>(ko2.end() - 3, ko2.end()), (std::vector<std::wstring>{L"1", L"2", L"0"}));

  // The network section is a problem that the solver accepts and solves.
  std::string problem;
  for (const auto& l : network) problem += to_cp1251(l) + "\r\n";
  const optimer::Problem p = optimer::parse_problem(problem);
  const optimer::Solution s = optimer::solve_problem(p);
  EXPECT_GT(s.feed_flow, 0);

  // Scheme: header, then per pipe a line and its label, the control unit,
  // one symbol per outlet (operating symbols of each kind), the feed, the
  // node labels.
  const auto kms = lines_of(f, "rezult.kms");
  ASSERT_EQ(kms.size(), 1u + 2 * 9 + 1 + 6 + 1 + 10);
  EXPECT_EQ(kms[0], L"-40,20,154,90");  // room for labels on the right
  EXPECT_EQ(kms[1], L"2,0,100,0,60");
  std::wstring codes;
  for (std::size_t i = 19; i < 27; ++i) codes += kms[i].substr(0, kms[i].find(L',')) + L" ";
  EXPECT_EQ(codes, L"11 3 3 3 12 9 7 6 ");
  // Labels lie beside what they name: a node's to its right, an upright
  // pipe's beside it.
  EXPECT_EQ(kms.back(), L"5,95.6,27.2,\"10\",2.8");
  EXPECT_EQ(kms[2], L"5,5.6,82.8,\"65 L=4.5\",2.8");
}

TEST(Netexport, NamedExportWithItsDrawingTwin) {
  Folder f;
  int rc = 0;
  run_netexport(f, std::string("-n sklad -w -o . '") + NETEXPORT_EXAMPLE + "'", &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_TRUE(f.has("sklad.ko2"));
  EXPECT_TRUE(f.has("sklad.kms"));
  EXPECT_TRUE(f.has("sklad.dwg"));
  EXPECT_FALSE(f.has("rezult.ko2"));
}

TEST(Netexport, MistakesInTheDescriptionAreNamedWithTheirLine) {
  const std::string base =
      "main 0.08 12 0.47\nstandard ГОСТ 10704-91\nnode 1 0 0 0\nnode 2 10 0 0\npipe 1 2 3 50\n";
  // The base of a working description with one text put in place of another.
  auto with = [&](const std::string& from, const std::string& to, std::string text = {}) {
    if (text.empty()) text = base + "outlet 2 main\nfeed 1\n";
    return text.replace(text.find(from), from.size(), to);
  };
  auto zeros = [](std::size_t n) { return std::string(n, '0'); };
  const std::string huge(400, '9');  // reads as an infinity
  // Nodes 3 to 6 (lines 6 to 9) and pipes from node 2 to `pipes` of them
  // (lines 10 on): with the pipe from node 1, node 2 then has 1 + pipes.
  auto star = [&](int pipes) {
    std::string text = base + "node 3 1 1 0\nnode 4 1 2 0\nnode 5 1 3 0\nnode 6 1 4 0\n";
    for (int k = 0; k < pipes; ++k) text += "pipe 2 " + std::to_string(3 + k) + " 1 25\n";
    return text;
  };
  struct Case {
    std::string text;
    int rc;
    std::string says;
  } cases[] = {
      {base + "outlet 2 main\n", 3, "не указан узел питания"},
      {base + "feed 1\n", 3, "нет ни одного оросителя"},
      {base + "outlet 2 main\nfeed 3\n", 3, "строка 7: узел 3 не описан"},
      {base + "outlet 2 spray\nfeed 1\n", 3, "строка 6: вид оросителя «spray»"},
      {base + "pipe 2 1 4 50\noutlet 2 main\nfeed 1\n", 3, "строка 6: узлы 2 и 1 уже соединены"},
      {base + "node 3 5 5 0\noutlet 2 main\nfeed 1\n", 3, "узел 3 не связан трубами"},
      {base + "pipe 2 3 1 45\nnode 3 1 1 1\noutlet 3 main\nfeed 1\n", 3, "диаметра 45 нет в сортаменте"},
      {"standard ГОСТ 999\nnode 1 0 0 0\nnode 2 1 1 1\npipe 1 2 1 50\noutlet 2 main\nfeed 1\nmain 1 1 1\n", 3,
       "Сортамента «ГОСТ 999» нет"},
      {base + "node 2 1 1 1\n", 3, "строка 6: узел 2 описан дважды"},
      {base + "node 02.0 1 1 1\n", 3, "строка 6: узел 02.0 описан дважды"},  // a node is its number
      // What the network form refuses: a node of more than four links of
      // the solver's network (pipes, and an outlet's sprinkler), a text that
      // holds the marker of the file's sections.
      {star(4) + "outlet 3 main\nfeed 1\n", 3, "строка 13: к узлу 2 подходит более 4-х труб, что недопустимо"},
      {star(3) + "outlet 2 main\nfeed 1\n", 3, "строка 13: к узлу 2 подходят 4 трубы: с оросителем"},
      {base + "object Склад #####2\noutlet 2 main\nfeed 1\n", 3, "строка 6: «#####» в тексте недопустимо"},
      {base + "outlet 2 main\nfeed 1\nflow 3\n", 3, "неизвестное слово «flow»"},
      // Numbers the files cannot hold: one beyond the range of a double in
      // each kind of field, named with its line, and finite ones whose
      // conductances, heads or scheme places leave the range or would be
      // written as 0, named by what they belong to.
      {with("node 2 10 0 0", "node 2 " + huge + " 0 0"), 3, "строка 4: «" + huge + "» — слишком большое число"},
      {with("node 2 10 0 0", "node 2 10 0 -" + huge), 3, "строка 4: «-" + huge + "» — слишком большое"},
      {with("node 2 10 0 0", "node " + huge + " 10 0 0"), 3, "строка 4: «" + huge},
      {with("pipe 1 2 3 50", "pipe 1 2 " + huge + " 50"), 3, "строка 5: «" + huge},
      {with("pipe 1 2 3 50", "pipe 1 2 3 " + huge), 3, "строка 5: «" + huge},
      {with("0.47", huge), 3, "строка 1: «" + huge},
      {base + "inlet-head " + huge + "\noutlet 2 main\nfeed 1\n", 3, "строка 6: «" + huge},
      {with("pipe 1 2 3 50", "pipe 1 2 0.000000004 50"), 3, "строка 5: длина «0.000000004»: меньше 0.00000001 м"},
      {with("pipe 1 2 3 50", "pipe 1 2 1" + zeros(300) + " 50"), 3, "проводимость трубы 1-2 длиной 1000"},
      {with("0.47", "0.0000000001"), 3, "проводимость выхода оросителей вида main: меньше 0.00000001"},
      {with("0.08 12", "1" + zeros(200) + " 1" + zeros(200)), 3,
       "свободный напор оросителей вида main: слишком большое число"},
      {base + "deluge 1" + zeros(308) + " 0.0000000001\noutlet 2 deluge\nfeed 1\n", 3,
       "проводимость выхода оросителей вида deluge: слишком большое число"},
      {with("0.08", "1" + zeros(152), with("node 2 10 0 0", "node 2 10 0 1797" + zeros(305))), 3,
       "напор в узле 2: слишком большое число"},
      {with("node 1 0 0 0", "node 1 -1" + zeros(308) + " 0 0", with("node 2 10 0 0", "node 2 1" + zeros(308) + " 0 0")),
       3, "координаты узла 1: слишком большие числа для файла схемы"},
  };
  for (const auto& c : cases) {
    Folder f;
    f.put("net.txt", c.text);
    int rc = 0;
    const std::string out = run_netexport(f, "net.txt", &rc);
    EXPECT_EQ(rc, c.rc) << c.text;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_FALSE(f.has("rezult.ko2")) << c.text;
    EXPECT_EQ(f.files(), std::vector<std::string>{"net.txt"}) << c.text;  // nor a temporary file
  }
  Folder f;
  int rc = 0;
  EXPECT_NE(run_netexport(f, "", &rc).find("Вызов: netexport"), std::string::npos);
  EXPECT_EQ(rc, 1);
  run_netexport(f, "missing.txt", &rc);
  EXPECT_EQ(rc, 2);
}

// A lack of memory, wherever it strikes, ends the run with its message and
// exit code 8 and leaves no part of the export: an export written before
// stays as it was, and no temporary file is left. With enough memory the
// export is the one written without a bound.
TEST(Netexport, ALackOfMemoryEndsWithItsMessageAndLeavesNoPartOfAnExport) {
  if (!kMemoryCanBeBound) GTEST_SKIP() << "an address sanitizer's shadow memory is past any bound on the memory";
  Folder f;
  f.put("net.txt", grid_description(200, 200, 3000));
  std::filesystem::create_directory(f / "unbound");
  int rc = 0;
  ASSERT_EQ(run_netexport(f, "-o unbound net.txt", &rc), "");
  ASSERT_EQ(rc, 0);
  const std::string network = f.get("unbound/rezult.ko2"), scheme = f.get("unbound/rezult.kms");
  std::filesystem::remove_all(f / "unbound");
  run_netexport(f, std::string("'") + NETEXPORT_EXAMPLE + "'", &rc);
  ASSERT_EQ(rc, 0);
  const std::string earlier_network = f.get("rezult.ko2"), earlier_scheme = f.get("rezult.kms");
  const std::vector<std::string> earlier_files = f.files();

  int lacks = 0;
  for (const std::size_t mib : {8, 16, 24, 32, 64, 1024}) {
    const std::string out = run_netexport_within(f, mib << 10, "net.txt", &rc);
    if (rc == 8) {
      ++lacks;
      EXPECT_EQ(out, "Недостаточно памяти для экспорта сети по описанию net.txt: экспорт не записан\n") << mib;
      EXPECT_EQ(f.files(), earlier_files) << mib;
      EXPECT_EQ(f.get("rezult.ko2"), earlier_network) << mib;
      EXPECT_EQ(f.get("rezult.kms"), earlier_scheme) << mib;
    } else {
      ASSERT_EQ(rc, 0) << mib << " MiB: " << out;
      EXPECT_TRUE(f.get("rezult.ko2") == network && f.get("rezult.kms") == scheme) << mib;
      EXPECT_EQ(f.files(), earlier_files) << mib;
      f.put("rezult.ko2", earlier_network);
      f.put("rezult.kms", earlier_scheme);
    }
    if (mib == 1024) {
      EXPECT_EQ(rc, 0);
    }
  }
  EXPECT_GT(lacks, 0) << "no bound was tight enough to stage a lack of memory";
}

// What a description may hold is bounded by what the network form imports.
// A description past a bound is refused at the line that passes it, before
// the rest is read: even one of 63 MiB under a bound of 64 MiB on the
// memory, which once ended in a crash.
TEST(Netexport, ADescriptionPastWhatAnExportHoldsIsRefusedAtItsLine) {
  const std::string head = "main 0.08 12 0.47\nstandard ГОСТ 10704-91\n";  // two lines
  auto repeated = [](std::size_t n, const std::function<std::string(std::size_t)>& line) {
    std::string text;
    for (std::size_t i = 1; i <= n; ++i) text += line(i);
    return text;
  };
  auto node = [](std::size_t i) { return "node " + std::to_string(i) + " 0 " + std::to_string(i) + " 0\n"; };
  const std::string nodes = repeated(netexport::kMostNodes, node);
  const std::string long_number(170, '0');  // 99,999 nodes of such numbers pass the texts' bound
  struct Case {
    std::string what, text;
    std::string says;
    std::size_t memory_kib = 0;
  } cases[] = {
      {"one node too many", head + nodes + node(netexport::kMostNodes + 1),
       "строка 100002: больше 99999 узлов: столько форма сети не импортирует"},
      {"one pipe too many", head + repeated(netexport::kMostPipes + 1, [](std::size_t) { return "pipe 1 2 3 25\n"; }),
       "строка 200001: больше 199998 труб: столько форма сети не импортирует"},
      {"one outlet too many", head + repeated(netexport::kMostOutlets + 1, [](std::size_t i) {
         return "outlet " + std::to_string(i) + " main\n";
       }), "строка 10003: больше 10000 оросителей: столько форма сети не импортирует"},
      {"node numbers past the texts' bound",
       head + repeated(netexport::kMostNodes, [&](std::size_t i) { return "node " + std::to_string(i) + long_number + " 0 0 0\n"; }),
       ": номера узлов, данные труб и оросителей вместе длиннее 16777216 байт"},
      {"a line past the longest", head + "contract " + std::string(netexport::kLongestLineBytes, 'x') + "\n",
       "строка 3: строка длиннее 65536 байт"},
      {"a description of 63 MiB under 64 MiB", grid_description(952, 952, 5000),
       "строка 100002: больше 99999 узлов", std::size_t{64} << 10},
  };
  for (const auto& c : cases) {
    if (c.memory_kib && !kMemoryCanBeBound) continue;  // see kMemoryCanBeBound
    Folder f;
    f.put("net.txt", c.text);
    int rc = 0;
    const std::string out = c.memory_kib ? run_netexport_within(f, c.memory_kib, "net.txt", &rc)
                                         : run_netexport(f, "net.txt", &rc);
    EXPECT_EQ(rc, 3) << c.what << ": " << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.what << ": " << out;
    EXPECT_EQ(f.files(), std::vector<std::string>{"net.txt"}) << c.what;
  }
  // A file that runs on without a line end (here 8 GiB of zeros, holding no
  // disk) is refused at its first line.
  Folder f;
  f.put("zeros.txt", "");
  std::filesystem::resize_file(f / "zeros.txt", std::uintmax_t{8} << 30);
  int rc = 0;
  EXPECT_EQ(run_netexport(f, "zeros.txt", &rc), "zeros.txt, строка 1: строка длиннее 65536 байт\n");
  EXPECT_EQ(rc, 3);
}

// Read as it comes, a piece at a time, a description is what it is read
// whole: a line end split between two pieces (CR, then LF) ends one line,
// and a mistake is named with its line however the lines end.
TEST(Netexport, ADescriptionReadPieceByPieceIsTheWholeOne) {
  const std::string text = read_bytes(NETEXPORT_EXAMPLE);
  std::string mixed;  // the example's lines ending in turn with CR LF, CR and LF
  int n = 0;
  for (const auto& line : split_lines(from_utf8(text))) mixed += to_utf8(line) + (++n % 3 == 0 ? "\r\n" : n % 3 == 1 ? "\r" : "\n");
  auto export_of = [](const netexport::Description& d) {
    std::vector<std::wstring> lines;
    const auto plan = netexport::plan_export(d, *tables::load_pipe_table(read_lines(TRUB_INF), d.standard,
                                                                           tables::StandardName::PartOfHeader,
                                                                           tables::RowNumbers::PerLine),
                                             tables::PipeTable{});
    auto put = [&](std::wstring_view line) { lines.emplace_back(line); };
    netexport::write_network_file(d, plan, put);
    netexport::write_scheme_file(d, put);
    return lines;
  };
  // One byte at a time.
  auto bytewise = [](std::string_view bytes) {
    return netexport::read_description([bytes](char* into, std::size_t room) mutable {
      if (bytes.empty() || room == 0) return std::size_t{0};
      *into = bytes.front();
      bytes.remove_prefix(1);
      return std::size_t{1};
    });
  };
  const auto whole = export_of(netexport::parse_description(text));
  EXPECT_EQ(export_of(bytewise(mixed)), whole);
  EXPECT_EQ(export_of(netexport::parse_description(mixed)), whole);

  for (const char* end : {"\r\n", "\r", "\n"}) {
    const std::string bad = std::string("# a\r\n") + "main 0.08 12 0.47" + end + "\r\n" + "node 1 x 0 0" + end;
    try {
      bytewise(bad);
      ADD_FAILURE() << "accepted";
    } catch (const netexport::DescriptionError& e) {
      EXPECT_EQ(e.line(), 4);
      EXPECT_EQ(e.text(), L"«x» не число");
    }
  }
}

// An export's files are in place together or not at all: ones dropped before
// they are put in place (as a lack of memory unwinds the run) leave the
// earlier export as it was and none of what was written, though part of it
// had reached the disk.
TEST(Netexport, AnExportsFilesAreInPlaceTogetherOrNotAtAll) {
  Folder f;
  f.put("rezult.ko2", "earlier");
  f.put("rezult.kms", "earlier scheme");
  const auto many_lines = [](const netexport::LineSink& put) {
    for (int i = 0; i < 100000; ++i) put(L"0 p 23.5 1 13 .47");
  };
  {
    netexport::ExportFiles files(f / "rezult");
    files.write(".kms", many_lines);
    files.write(".ko2", many_lines);
    EXPECT_EQ(f.files().size(), 4u);
  }
  EXPECT_EQ(f.files(), (std::vector<std::string>{"rezult.kms", "rezult.ko2"}));
  EXPECT_EQ(f.get("rezult.ko2"), "earlier");
  EXPECT_EQ(f.get("rezult.kms"), "earlier scheme");
  {
    netexport::ExportFiles files(f / "rezult");
    files.write(".ko2", [](const netexport::LineSink& put) { put(L"Склад"); });
    files.write(".kms", [](const netexport::LineSink& put) { put(L"0,0,1,1"); });
    files.write(".dwg", [](const netexport::LineSink&) {});
    files.put_in_place();
  }
  EXPECT_EQ(f.files(), (std::vector<std::string>{"rezult.dwg", "rezult.kms", "rezult.ko2"}));
  EXPECT_EQ(f.get("rezult.ko2"), to_cp1251(L"Склад") + "\r\n");
  EXPECT_EQ(f.get("rezult.kms"), "0,0,1,1\r\n");
  EXPECT_EQ(f.get("rezult.dwg"), "");
  // A file larger than the network form reads is no part of an export.
  try {
    netexport::ExportFiles files(f / "rezult");
    const std::wstring line(std::size_t{1} << 16, L'7');
    files.write(".kms", [&](const netexport::LineSink& put) {
      for (;;) put(line);
    });
    ADD_FAILURE() << "written";
  } catch (const netexport::DescriptionError& e) {
    EXPECT_EQ(e.text(), L"файл rezult.kms вышел бы больше 67108864 байт: такой файл форма сети не читает");
  }
  EXPECT_EQ(f.files(), (std::vector<std::string>{"rezult.dwg", "rezult.kms", "rezult.ko2"}));
}

// Numbers are written as the numbers they are, however the description
// writes them: the example with its numbers padded is exported as the
// example. A diameter of 33,002 digits, twice at one node, once gave a line
// of 66,037 characters that the network form refuses.
TEST(Netexport, NumbersAreWrittenAsTheNumbersTheyAre) {
  std::string padded = read_bytes(NETEXPORT_EXAMPLE);
  const auto put = [&](const std::string& from, const std::string& to) {
    padded.replace(padded.find(from), from.size(), to);
  };
  put("pipe 2 3 3 50", "pipe 2 003 3.000 " + std::string(32999, '0') + "050");
  put("pipe 3 4 3 40", "pipe 3.0 4 3 " + std::string(32999, '0') + "040");
  put("node 3 ", "node +3.00 ");
  put("0.08 12 0.47", "0.080 12.0 00.47");
  put("cock       2.6 10", "cock 2.60 010");
  Folder plain, long_numbers;
  long_numbers.put("net.txt", padded);
  int rc = 0;
  ASSERT_EQ(run_netexport(plain, std::string("'") + NETEXPORT_EXAMPLE + "'", &rc), "");
  ASSERT_EQ(run_netexport(long_numbers, "net.txt", &rc), "");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(long_numbers.get("rezult.ko2"), plain.get("rezult.ko2"));
  EXPECT_EQ(long_numbers.get("rezult.kms"), plain.get("rezult.kms"));
}

namespace {

// A system call of a run as strace's fault injection names it: its name and
// its count among the run's calls of that name.
struct SystemCall {
  std::string name;
  int count = 0;
};

// The system calls of a run of netexport from its first file of an export
// on (the trace of the run left in the folder as trace.txt).
std::vector<SystemCall> calls_writing_an_export(const Folder& f, const std::string& args) {
  f.run(dorv::testing::under_strace("-o trace.txt") + NETEXPORT_EXE + " -t '" + TRUB_INF + "' " + args, nullptr);
  std::map<std::string, int> counts;
  std::vector<SystemCall> calls;
  for (const auto& line : split_lines(from_utf8(f.get("trace.txt")))) {
    const std::size_t paren = line.find(L'(');
    if (paren == std::wstring::npos || paren == 0 || !std::iswlower(line[0])) continue;
    const std::string name = to_utf8(line.substr(0, paren));
    const int count = ++counts[name];
    if (calls.empty() && line.find(L".dorv-") == std::wstring::npos) continue;
    if (name != "exit_group") calls.push_back({name, count});
  }
  return calls;
}

}  // namespace

// Killed at any system call while it writes and puts its files in place, or
// refused any one of them, netexport leaves an export that nobody takes in
// part: whoever reads the export (the network form, through the program's
// import) or the next run into its folder meets the earlier export or the
// new one whole, and nothing is left behind. Once, killed between its two
// renames it left the new network file beside the earlier scheme, and a
// refused second rename removed the earlier export's network file.
TEST(Netexport, KilledOrRefusedAtAnySystemCallItLeavesAWholeExport) {
  if (!dorv::testing::system_call_faults_available())
    GTEST_SKIP() << "strace cannot stop a program at its system calls here";
  Folder f;
  std::string earlier = read_bytes(NETEXPORT_EXAMPLE);
  earlier.replace(earlier.find("pipe 5 10 2 25"), 14, "pipe 5 10 2 25\npipe 9 11 3 25\nnode 11 -60 60 3");
  f.put("earlier.net", earlier);
  const std::string new_export = std::string("'") + NETEXPORT_EXAMPLE + "'";
  std::filesystem::create_directory(f / "out");
  int rc = 0;
  auto export_of = [&](const std::string& args) {
    run_netexport(f, "-o out " + args, &rc);
    EXPECT_EQ(rc, 0) << args;
    return f.get("out/rezult.ko2") + "|" + f.get("out/rezult.kms");
  };
  const std::string earlier_pair = export_of("earlier.net"), new_pair = export_of(new_export);
  ASSERT_NE(earlier_pair, new_pair);
  const std::vector<std::string> pair_alone = {"rezult.kms", "rezult.ko2"};
  auto files_of = [&](const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(f / folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  auto pair_in = [&](const std::string& folder) {
    auto get = [&](const char* name) { return f.has(folder + "/" + name) ? f.get(folder + "/" + name) : "-"; };
    return get("rezult.ko2") + "|" + get("rezult.kms");
  };
  export_of("earlier.net");
  const auto calls = calls_writing_an_export(f, "-o out " + new_export);
  ASSERT_GT(calls.size(), 10u);
  int runs = 0, stopped = 0, mixed_as_left = 0;
  for (const auto& call : calls)
    for (const std::string& fault : {std::string("signal=KILL"), std::string("error=EIO")}) {
      if (fault != "signal=KILL" && !dorv::testing::file_system_call(call.name)) continue;
      const std::string what = call.name + " " + std::to_string(call.count) + " " + fault;
      SCOPED_TRACE(what);
      std::filesystem::remove_all(f / "out");
      std::filesystem::remove_all(f / "next");
      std::filesystem::create_directory(f / "out");
      export_of("earlier.net");
      const int faulted = f.run(dorv::testing::with_fault_at(call.name, call.count, fault) + NETEXPORT_EXE + " -t '" +
                                    TRUB_INF + "' -o out " + new_export,
                                nullptr);
      ++runs;
      const std::string left = pair_in("out");
      if (fault == "signal=KILL") stopped += faulted == 128 + SIGKILL;
      // Its word is kept: exit 0 is the new export.
      if (faulted == 0) {
        EXPECT_EQ(left, new_pair);
      }
      mixed_as_left += left != earlier_pair && left != new_pair;
      std::filesystem::copy(f / "out", f / "next");
      // The reader's road: what the program's import finishes first.
      EXPECT_FALSE(finish_cut_saves_of(f / "out", netexport::export_file_names("rezult")));
      const std::string read = pair_in("out");
      EXPECT_TRUE(read == earlier_pair || read == new_pair) << read.size();
      EXPECT_EQ(files_of("out"), pair_alone);
      // The next run's road.
      int next_rc = 0;
      run_netexport(f, "-o next earlier.net", &next_rc);
      EXPECT_EQ(next_rc, 0);
      EXPECT_EQ(pair_in("next"), earlier_pair);
      EXPECT_EQ(files_of("next"), pair_alone);
    }
  // Each call was reached: the kill ended the run there.
  EXPECT_EQ(stopped, static_cast<int>(calls.size()));
  RecordProperty("runs", runs);
  RecordProperty("left_mixed_until_finished", mixed_as_left);
}

// The desktop program's forms under random input, with fixed seeds so that
// a failing case can be repeated: typed field values (huge, negative,
// non-numeric, with a comma), feed pipeline strings and dialogue answers,
// damaged stored files (grid record, network record, solver answers,
// catalog) and damaged exports of the graphics application (rezult.ko2 with
// rezult.kms). Every case must end in a clear message or a result: never an
// error escaping an event procedure, a question asked without end, or a
// message or result showing a value that is not finite.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/calcforms.h"
#include "arbform/form4.h"
#include "gridform/form2.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "register/form1.h"
#include "register/modul1.h"
#include "text/codepage.h"
#include "storage/line_file.h"
#include "text/strings.h"

namespace {

namespace fs = std::filesystem;
using namespace dorv;
using ui::MsgResult;
using Random = std::mt19937;

// After this many boxes the user tires: empty answers, and the button that
// stops. A case still asking at the limit asks without end.
constexpr int kTiredAfter = 60;
constexpr int kBoxLimit = 400;
struct EndlessQuestions {};  // not a std::exception: no event procedure catches it

int below(Random& rng, int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
template <class T>
const T& one_of(Random& rng, const std::vector<T>& v) {
  return v[static_cast<std::size_t>(below(rng, static_cast<int>(v.size())))];
}

// A value as a user might type it into a numeric field.
std::wstring typed_value(Random& rng) {
  static const std::vector<std::wstring> words{L"",     L" нет", L"нет",  L"abc", L"х",      L" ",   L"-",
                                               L".",    L",",    L"1e9",  L"2E-3", L"1,5,5", L"0",   L"-0",
                                               L"0,01", L"3,5",  L" 12 ", L"7.",  L"+4",    L"1e400"};
  switch (below(rng, 8)) {
    case 0: return one_of(rng, words);
    case 1: return std::to_wstring(below(rng, 200));
    case 2: return L"-" + std::to_wstring(below(rng, 2000)) + L"." + std::to_wstring(below(rng, 100));
    case 3: return std::to_wstring(below(rng, 50)) + L"," + std::to_wstring(below(rng, 100));
    case 4: return std::wstring(static_cast<std::size_t>(15 + below(rng, 400)), L'9');
    case 5: return L"-" + std::wstring(static_cast<std::size_t>(300 + below(rng, 100)), L'8');
    case 6: return std::to_wstring(below(rng, 10)) + L"." + std::to_wstring(below(rng, 1000));
    default: {
      static const std::wstring alphabet = L"0123456789.,-+eEdh* нетx";
      std::wstring t;
      for (int n = below(rng, 8); n > 0; --n) t += alphabet[static_cast<std::size_t>(below(rng, 24))];
      return t;
    }
  }
}

// A feed pipeline string: sections of a length, perhaps "d" and a diameter,
// perhaps "h" and a height, in either order, joined by commas.
std::wstring feed_string(Random& rng) {
  static const std::vector<std::wstring> diameters{L"50", L"65", L"57*", L"80*", L"15", L"x", L"", L"0", L"-50",
                                                   L"1e2", L"999999999999999999999", L"25.5"};
  std::wstring text;
  for (int n = 1 + below(rng, 4), k = 0; k < n; ++k) {
    std::wstring section = below(rng, 6) ? typed_value(rng) : std::to_wstring(below(rng, 100));
    const std::wstring d = below(rng, 3) ? L"d" + one_of(rng, diameters) : L"";
    const std::wstring h = below(rng, 2) ? L"h" + typed_value(rng) : L"";
    section += below(rng, 8) ? d + h : h + d;
    text += (k ? L"," : L"") + section;
  }
  return text;
}

// A damaged copy of a file's bytes: lines replaced, dropped or repeated,
// the file cut short, bytes changed, numbers made huge or negative.
std::string damaged(std::string bytes, Random& rng) {
  static const std::vector<std::string> tokens{"",  "-1", "0",  "abc", "99999999999999999999", std::string(400, '9'),
                                               "1e999", "nil", "#####4", ",,,", "-" + std::string(330, '7'), " \t "};
  for (int n = 1 + below(rng, 3); n > 0; --n) {
    std::vector<std::string> lines;
    for (std::size_t at = 0;;) {
      const std::size_t end = bytes.find('\n', at);
      lines.push_back(bytes.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    const std::size_t line = static_cast<std::size_t>(below(rng, static_cast<int>(lines.size())));
    switch (below(rng, 7)) {
      case 0: lines[line] = one_of(rng, tokens) + "\r\n"; break;
      case 1: lines.erase(lines.begin() + static_cast<long>(line)); break;
      case 2: lines.insert(lines.begin() + static_cast<long>(line), lines[line]); break;
      case 3: {
        std::string all;
        for (const auto& l : lines) all += l;
        lines = {all.substr(0, static_cast<std::size_t>(below(rng, static_cast<int>(all.size()) + 1)))};
        break;
      }
      case 4:
        if (!lines[line].empty())
          lines[line][static_cast<std::size_t>(below(rng, static_cast<int>(lines[line].size())))] =
              static_cast<char>(below(rng, 256));
        break;
      case 5: {
        // A number of the line made huge or negative.
        std::string& l = lines[line];
        const std::size_t digit = l.find_first_of("0123456789");
        if (digit != std::string::npos) l.insert(digit, below(rng, 2) ? std::string(330, '9') : std::string("-"));
        break;
      }
      default: lines[line].insert(0, one_of(rng, tokens)); break;
    }
    bytes.clear();
    for (const auto& l : lines) bytes += l;
  }
  return bytes;
}

// The lines of a file without their CR LF, and back.
std::vector<std::string> crlf_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= bytes.size();) {
    const std::size_t end = std::min(bytes.find("\r\n", at), bytes.size());
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}
std::string crlf_file(const std::vector<std::string>& lines) {
  std::string bytes;
  for (std::size_t k = 0; k < lines.size(); ++k) bytes += (k ? "\r\n" : "") + lines[k];
  return bytes;
}

// A line padded with fields " 0" to `length` characters.
std::string padded(std::string line, std::size_t length) {
  while (line.size() + 2 <= length) line += " 0";
  if (line.size() < length) line += ' ';
  return line;
}

// Counts far past what any line holds: near and past the largest whole
// numbers, where two or three times the count wraps around.
const std::vector<std::string> kHugeCounts{"6148914691236517888", "9223372036854775807", "9223372036854775808",
                                           "18446744073709551616", "4611686018427387904", "4294967297",
                                           std::string(400, '9'), "-9223372036854775809", "1e300"};

// An export of the graphics application made long or given huge counts: the
// count of a line (the fourth field of a network or node line) made huge,
// the line sometimes 4096 fields long; a line padded to the longest a line
// may be, or past it; a node line copied a thousand times, one copy long;
// or the damage of a stored file.
std::string stretched_export(const std::string& bytes, Random& rng) {
  std::vector<std::string> lines = crlf_lines(bytes);
  for (int n = 1 + below(rng, 2); n > 0; --n) {
    std::string& line = lines[static_cast<std::size_t>(below(rng, static_cast<int>(lines.size())))];
    switch (below(rng, 4)) {
      case 0: {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string f; in >> f;) fields.push_back(f);
        fields.resize(std::max<std::size_t>(fields.size(), 4), "0");
        fields[3] = one_of(rng, kHugeCounts);
        // Fields enough for the check to go on reading, naming row 1.
        if (below(rng, 2)) fields.resize(4096, "1");
        line.clear();
        for (const auto& f : fields) line += (line.empty() ? "" : " ") + f;
        break;
      }
      case 1: line = padded(line, one_of(rng, std::vector<std::size_t>{65535, 65536, 65537, 300000})); break;
      case 2: {
        // Short node lines about one long one: a table as wide as its
        // widest line would take hundreds of megabytes here.
        const auto first = std::find(lines.begin(), lines.end(), "#####3");
        const auto end = std::find(lines.begin(), lines.end(), "#####4");
        if (first == lines.end() || end - first < 2) break;
        const auto at = first + 1 + below(rng, static_cast<int>(end - first - 1));
        const std::string node = *at;
        const auto copies = lines.insert(at, 1000, node);
        if (below(rng, 2)) *copies = padded(node, one_of(rng, std::vector<std::size_t>{65000, 65536, 70000}));
        break;
      }
      default: return damaged(crlf_file(lines), rng);
    }
  }
  return crlf_file(lines);
}

// A scheme file made long or given huge numbers: a record repeated many
// times, a number past any drawing, a line of a single item run on.
std::string stretched_scheme(const std::string& bytes, Random& rng) {
  std::vector<std::string> lines = crlf_lines(bytes);
  std::string& line = lines[static_cast<std::size_t>(below(rng, static_cast<int>(lines.size())))];
  switch (below(rng, 4)) {
    case 0: lines.insert(lines.begin() + 1, 20000, lines[1]); break;
    case 1: line = one_of(rng, std::vector<std::string>{"1e308", "-1e308", std::string(400, '9'), "1e-308"}) + "," + line; break;
    case 2: line += std::string(300000, below(rng, 2) ? ',' : '7'); break;
    default: return damaged(bytes, rng);
  }
  return crlf_file(lines);
}

bool shows_no_value(const std::wstring& text) {
  for (const wchar_t* t : {L"Inf", L"NaN", L" inf", L"-inf", L" nan", L"-nan"})
    if (text.find(t) != std::wstring::npos) return false;
  return true;
}

// The user at random: any button of a box, an answer from the case's pool
// in an input box, and every fault of the program noted.
class FuzzHost : public ui::HeadlessHost {
 public:
  Random rng;
  std::vector<std::wstring> answers{L""};
  std::vector<std::string> faults;
  int boxes = 0;

  std::vector<std::wstring> last_boxes;  // the texts of the case's last boxes
  std::wstring agreed;                   // a question always answered Yes

  MsgResult message_box(const ui::MsgBoxRequest& request) override {
    seen(request.text);
    const auto buttons = ui::buttons_of(request.buttons);
    if (request.text == agreed) return MsgResult::Yes;
    if (boxes <= kTiredAfter) return one_of(rng, buttons);
    const auto has = [&](MsgResult r) { return std::find(buttons.begin(), buttons.end(), r) != buttons.end(); };
    if (request.text.find(L"Отказ") != std::wstring::npos && has(MsgResult::Yes)) return MsgResult::Yes;
    for (MsgResult r : {MsgResult::Cancel, MsgResult::No})
      if (has(r)) return r;
    return buttons.front();
  }
  std::wstring input_box(const ui::InputBoxRequest& request) override {
    seen(request.prompt);
    return boxes <= kTiredAfter ? one_of(rng, answers) : L"";
  }
  std::optional<fs::path> open_file_dialog(const ui::OpenFileRequest&) override { return std::nullopt; }
  void show_form(ui::Form& form, ui::ShowMode mode) override {
    if (mode == ui::ShowMode::Modal) {
      form.close_box();  // the print set-up and other dialogs: closed as by their close box
      return;
    }
    HeadlessHost::show_form(form, mode);
  }
  void unhandled_error(const std::string& what) override { faults.push_back("error escaped: " + what); }

 private:
  void seen(const std::wstring& text) {
    if (!shows_no_value(text)) faults.push_back("a value that is not finite shown: " + to_utf8(text));
    last_boxes.push_back(text);
    if (last_boxes.size() > 4) last_boxes.erase(last_boxes.begin());
    if (++boxes > kBoxLimit) throw EndlessQuestions{};
  }
};

// The program folder with the example pack unpacked by the register, the
// data tables, the command files and the network solver.
class FormFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    root_ = fs::temp_directory_path() /
            ("dorv_fuzz_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(dir());
    fs::create_directories(root_ / "users");
    ::setenv("ALLUSERSPROFILE", (root_ / "users").c_str(), 1);
    for (const char* f : {"trub.inf", "klap.inf", "kltr.inf", "demo.ini", "demo"})
      fs::copy_file(fs::path(DORV_DATA_DIR) / f, dir() / f);
    fs::copy_file(fs::path(DORV_BATCH_DIR) / "prom3.bat", dir() / "prom3.bat");
    fs::copy_file(OPTIMER_EXE, dir() / "optimer");
    // The grid solvers hand over a prepared result file at once.
    for (const char* f : {"prom1.bat", "prom2.bat"}) put_bytes(f, "cp answer.out spr.out\nrm -f prom.in\n");
    put_bytes("answer.out", to_cp866(kGridAnswer));
    put_bytes("sign.txt", to_cp1251(L"Иванов И.И.\r\n"));
    put_bytes("nozapas.txt", "");
    put_bytes("dorv54.lsp", "(setq link 1)\r\n");
    reg::Modul1::reset();
    reg::Modul1::ProgramFolder = dir();
    fs::current_path(dir());
    host_.set_second(std::chrono::milliseconds(2));
    host_.rng.seed(20261211);
    start_register();
    for (const char* f : {"prr.kat", "perform/1in.prr", "perform/2in.prr", "perform/3in.prr"})
      pristine_.emplace_back(f, read_bytes(dir() / f));
  }
  void TearDown() override {
    register_.reset();
    calc_forms_.reset();
    fs::current_path(old_);
    fs::remove_all(root_);
  }

  fs::path dir() const { return root_ / "prog"; }
  void put_bytes(const std::string& name, const std::string& bytes) const { write_bytes(dir() / name, bytes); }
  std::string pristine(const std::string& name) const {
    for (const auto& [n, b] : pristine_)
      if (n == name) return b;
    return {};
  }
  // The stored calculations and the catalog as the example pack made them.
  void restore() const {
    for (const auto& [name, bytes] : pristine_) put_bytes(name, bytes);
  }

  void start_register() {
    register_.reset();
    calc_forms_ = std::make_unique<app::CalcForms>();
    register_ = std::make_unique<reg::Form1>(reg::Modul1::Register);
    register_->show();
  }
  // Opens a calculation of the register's list; the form shown, or null.
  ui::Form* open(const std::wstring& id) {
    auto& list = register_->ListView1;
    for (int i = 0; i < static_cast<int>(list.items().size()); ++i)
      if (trim(list.items()[static_cast<std::size_t>(i)].text) == id) {
        list.click_item(i);
        register_->Command1.click();
        if (id.ends_with(L"R")) return calc_forms_->grid_form();
        return &calc_forms_->form4();
      }
    return nullptr;
  }

  // A user typing into a box: focus in, the text, focus out (the field rules).
  static void type(ui::TextBox& box, const std::wstring& text) {
    ui::Form& form = box.form();
    if (form.focused() && form.focused() != &box) form.focused()->focus_out();
    if (form.focused() != &box && !box.focus_in()) return;
    if (box.locked() || !box.usable()) return;
    box.type(text);
    if (form.focused() == &box) box.focus_out();
  }

  // Runs the cases; each that goes wrong is named with its number.
  void run_cases(int count, const std::function<void(int)>& one_case) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < count; ++k) {
      host_.faults.clear();
      host_.boxes = 0;
      host_.last_boxes.clear();
      try {
        one_case(k);
      } catch (const EndlessQuestions&) {
        std::string last;
        for (const auto& t : host_.last_boxes) last += "\n  " + to_utf8(t);
        host_.faults.push_back("questions without end:" + last);
      } catch (const std::exception& e) {
        host_.faults.push_back(std::string("error escaped the form: ") + e.what());
      }
      for (const auto& f : host_.faults) ADD_FAILURE() << "case " << k << ": " << f;
      if (HasFailure()) return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[ fuzz     ] " << count << " cases in " << seconds << " s\n";
  }

  // The results a grid run shows and its report: numbers, never an infinity.
  void expect_finite_results(const grid::Form2& g) const {
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(shows_no_value(g.Text5(i).text())) << to_utf8(g.Text5(i).text());
    if (const auto report = try_read_bytes(dir() / "rezres.txt")) {
      EXPECT_TRUE(shows_no_value(from_cp1251(*report))) << "rezres.txt";
    }
  }

  // The result file of a grid of 2 branch lines (gridio's layout).
  static inline const std::wstring kGridAnswer =
      L"Давления во вскрывшихся спринклерах:\r\n  5.00     5.10   \r\n\r\nСмещение квадрата пожара:\r\n вправо  -   "
      L"1,        вниз  -   1\r\n\r\nПолный напор:    20.50\r\nПолный расход:   5.125\r\nПогрешность:    0.00000100\r\n"
      L"\r\nПараметры концов рядков:\r\n        Напор     Расход     Расход      Напор\r\n        слева     слева      "
      L"справа      справа\r\n 1      19.00      1.000      0.500      19.50\r\n 2      19.00      1.500      1.000      "
      L"19.50\r\n";

  FuzzHost host_;
  std::unique_ptr<app::CalcForms> calc_forms_;
  std::unique_ptr<reg::Form1> register_;
  std::vector<std::pair<std::string, std::string>> pristine_;
  fs::path root_, old_;
};

// Every field of the grid form typed at random, then "Пуск".
TEST_F(FormFuzz, GridFormFields) {
  auto* g = static_cast<grid::Form2*>(open(L"3-R"));
  ASSERT_NE(g, nullptr);
  run_cases(300, [&](int) {
    restore();
    host_.answers = {L"", L"5", L"50", L"x", L"0,1", std::wstring(400, L'9'), L"-3", L"12/3", L"Склад"};
    for (int i = 0; i <= 18; ++i)
      if (below(host_.rng, 3) == 0) type(g->Text1(i), typed_value(host_.rng));
    if (below(host_.rng, 6) == 0) type(g->Text8, typed_value(host_.rng));
    if (below(host_.rng, 6) == 0) g->Combo1(1).type(typed_value(host_.rng));
    g->Command1.click();
    expect_finite_results(*g);
  });
}

// Feed pipeline strings typed, or built by the dialogue from random answers.
TEST_F(FormFuzz, FeedPipelineStrings) {
  auto* g = static_cast<grid::Form2*>(open(L"3-R"));
  ASSERT_NE(g, nullptr);
  run_cases(400, [&](int) {
    host_.answers.clear();
    for (int n = 0; n < 12; ++n) host_.answers.push_back(typed_value(host_.rng));
    host_.answers.push_back(L"конец");
    type(g->Text4, below(host_.rng, 5) ? feed_string(host_.rng) : L"");
    g->Command1.click();
    expect_finite_results(*g);
  });
}

// The arbitrary form's fields typed at random, "Пуск" run through the
// network solver, sometimes for a given inlet head.
TEST_F(FormFuzz, ArbitraryFormFields) {
  auto* f4 = static_cast<arb::Form4*>(open(L"2-T"));
  ASSERT_NE(f4, nullptr);
  ui::TextBox* fields[] = {f4->Text1[0], f4->Text1[1], f4->Text1[2], f4->Text1[3], &f4->Text16, &f4->Text17,
                           &f4->Text18,  &f4->Text19,  &f4->Text11,  &f4->Text12,  &f4->Text13, &f4->Text14};
  std::vector<std::wstring> shown;
  for (auto* box : fields) shown.push_back(box->text());
  run_cases(30, [&](int) {
    host_.answers = {L"", L"40", L"-5", L"abc", std::wstring(400, L'9'), L"1e9", L"25,5"};
    for (std::size_t i = 0; i < std::size(fields); ++i)
      type(*fields[i], below(host_.rng, 3) == 0 ? typed_value(host_.rng) : shown[i]);
    f4->set_given_inlet_pressure_mode(below(host_.rng, 4) == 0);
    f4->state.imported.GivenInletHead = 0;
    f4->Command1.click();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(shows_no_value(f4->Text5[i]->text())) << to_utf8(f4->Text5[i]->text());
  });
}

// Stored grid and network records damaged, opened from the register and run.
TEST_F(FormFuzz, DamagedStoredRecords) {
  run_cases(30, [&](int k) {
    restore();
    const bool grid = k % 2 == 0;
    const std::string record = grid ? "perform/1in.prr" : "perform/2in.prr";
    put_bytes(record, damaged(pristine(record), host_.rng));
    ui::Form* form = open(grid ? L"1-R" : L"2-T");
    if (!form || !form->loaded()) return;  // refused on opening, with its message
    if (grid) {
      static_cast<grid::Form2*>(form)->Command1.click();
      expect_finite_results(*static_cast<grid::Form2*>(form));
      if (form->loaded()) static_cast<grid::Form2*>(form)->Command3.click();
    } else {
      static_cast<arb::Form4*>(form)->Command1.click();
      if (form->loaded()) static_cast<arb::Form4*>(form)->Command3.click();
    }
    if (form->loaded()) form->close_box();
  });
}

// The grid solvers' result file and the network solver's answer damaged.
TEST_F(FormFuzz, DamagedSolverAnswers) {
  auto* g = static_cast<grid::Form2*>(open(L"3-R"));
  ASSERT_NE(g, nullptr);
  const std::string grid_answer = to_cp866(kGridAnswer);
  run_cases(60, [&](int) {
    put_bytes("answer.out", damaged(grid_answer, host_.rng));
    type(g->Text1(0), below(host_.rng, 2) ? L" 10" : L" 10.5");  // a changed grid: the solver runs again
    g->Command1.click();
    expect_finite_results(*g);
  });
  if (g->loaded()) g->close_box();

  // The network solver's answer: the real solver's, then damaged. (Runs for
  // a given inlet head are left out: an answer that never moves solves the
  // bounded number of times, too slow for many cases.)
  auto* f4 = static_cast<arb::Form4*>(open(L"2-T"));
  ASSERT_NE(f4, nullptr);
  f4->Command1.click();
  const std::string answer = read_bytes(dir() / "spr.out");
  ASSERT_FALSE(answer.empty());
  put_bytes("prom3.bat", "cp answer.out spr.out\nrm -f prom.in\n");
  run_cases(40, [&](int) {
    put_bytes("answer.out", damaged(answer, host_.rng));
    f4->Command1.click();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(shows_no_value(f4->Text5[i]->text())) << to_utf8(f4->Text5[i]->text());
  });
}

// Exports of the graphics application made long, given huge counts or
// damaged, and their schemes likewise, loaded by "Загрузка данных" into an
// open network. An export the import refuses leaves the network data file
// and the form's network as they were; none takes memory out of proportion
// to what it holds.
TEST_F(FormFuzz, LongAndDamagedExports) {
  auto* f4 = static_cast<arb::Form4*>(open(L"2-T"));
  ASSERT_NE(f4, nullptr);
  std::string body = pristine("perform/2in.prr");
  body = body.substr(0, body.find("#####4")) + "#####4\r\nnil\r\nnil\r\n0\r\n";
  const std::string exported = "#####\r\n5.4.0\r\nexport\r\n" + body;
  const std::string scheme = read_bytes(dir() / "perform/2.kms");
  host_.agreed = L"Загрузить исходные данные для расчета, подготовленные с помощью графического приложения?";
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const long peak_before = usage.ru_maxrss;
  run_cases(160, [&](int) {
    put_bytes("rezult.ko2", below(host_.rng, 4) ? stretched_export(exported, host_.rng) : exported);
    put_bytes("rezult.kms", below(host_.rng, 2) ? stretched_scheme(scheme, host_.rng) : scheme);
    const std::string network = read_bytes(dir() / "rezult1.txt");
    const bool loaded = f4->state.imported.NetworkLoaded;
    f4->Command4.click();
    if (fs::exists(dir() / "rezult.ko2")) {
      EXPECT_EQ(read_bytes(dir() / "rezult1.txt"), network);
      EXPECT_EQ(f4->state.imported.NetworkLoaded, loaded);
    }
  });
  ::getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss - peak_before, 1024L * 1024) << "kilobytes more at the peak";
}

// A damaged catalog: the register starts, lists what it can and opens the
// first calculation of its list.
TEST_F(FormFuzz, DamagedCatalog) {
  run_cases(40, [&](int) {
    restore();
    put_bytes("prr.kat", damaged(pristine("prr.kat"), host_.rng));
    start_register();
    if (!register_->loaded() || register_->ListView1.items().empty()) return;
    const std::wstring id = trim(register_->ListView1.items()[0].text);
    if (ui::Form* form = open(id); form && form->loaded()) form->close_box();
  });
}

}  // namespace

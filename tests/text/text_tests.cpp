/*
 * Unit tests of the text layer. They cover conversion between wide text and cp1251, cp866 and
 * UTF-8, the number-to-text and text-to-number rules, three rounding rules, line files and the
 * FileError each failure throws, the comma-separated item reader, and string helpers. Each table
 * case pairs an input with the exact output expected and reports the input when it fails. Tests
 * that touch the disk work in a folder under the system temporary directory, named by the process
 * id, and most remove it when done.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>

#include "text/codepage.h"
#include "text/itemreader.h"
#include "text/linefile.h"
#include "text/numtext.h"

namespace fs = std::filesystem;
using namespace dorv;

namespace {

// The process id in the name keeps test processes run side by side apart. create_directories does
// nothing when the folder already exists, so two calls in one test give the same folder.
fs::path temp_dir() {
  auto d = fs::temp_directory_path() / ("dorv_text_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

}  // namespace

TEST(CodePage, Cp1251CyrillicRoundTrip) {
  std::wstring all;
  // The 64 letters from А to я are consecutive in Unicode, so counting wchar_t values yields each
  // of them once.
  for (wchar_t c = L'А'; c <= L'я'; ++c) all += c;
  all += L"Ёё№";
  const std::string bytes = to_cp1251(all);
  // 64 letters plus 3 signs give 67 characters, and the test expects 67 bytes, one per character:
  // none dropped and none widened.
  ASSERT_EQ(bytes.size(), all.size());
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC0);    // А
  EXPECT_EQ(static_cast<unsigned char>(bytes[63]), 0xFF);   // я
  EXPECT_EQ(static_cast<unsigned char>(bytes[64]), 0xA8);   // Ё
  EXPECT_EQ(static_cast<unsigned char>(bytes[65]), 0xB8);   // ё
  EXPECT_EQ(static_cast<unsigned char>(bytes[66]), 0xB9);   // №
  EXPECT_EQ(from_cp1251(bytes), all);
}

TEST(CodePage, EveryByteSurvivesBothSingleByteCodePages) {
  std::string bytes;
  // Every byte value from 0 to 255 must decode to exactly one character and encode back to itself
  // in both pages. Any byte read from a file, letter or not, then survives a read and write.
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  for (CodePage cp : {CodePage::Cp1251, CodePage::Cp866}) {
    const std::wstring text = decode(bytes, cp);
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(encode(text, cp), bytes);
  }
}

TEST(CodePage, Cp866AndUtf8) {
  EXPECT_EQ(to_cp866(L"Ошибка"), "\x8e\xe8\xa8\xa1\xaa\xa0");
  EXPECT_EQ(to_cp866(L"Ёё№"), "\xf0\xf1\xfc");
  // The literal is split before "1" because a hex escape would otherwise take the following hex
  // digit as part of its value; "b" at the end of the next line is split for the same reason.
  EXPECT_EQ(to_utf8(L"Пуск №1"), "\xd0\x9f\xd1\x83\xd1\x81\xd0\xba \xe2\x84\x96" "1");
  EXPECT_EQ(from_utf8(to_utf8(L"ВИРН ₽ 𝄞")), L"ВИРН ₽ 𝄞");
  EXPECT_EQ(from_utf8("a\xff" "b"), L"a\uFFFD" L"b");
}

// Only the shortest form of a character is text: a longer form of "." or "/"
// would pass every check of a name for those characters.
TEST(CodePage, Utf8RefusesOverlongFormsSurrogatesAndValuesPastTheLast) {
  const struct {
    const char* bytes;
    std::wstring text;
  } cases[] = {
      {"\xc0\xae\xc0\xae\xc0\xaf", L"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // "../" in two bytes a character
      {"\xe0\x80\xae", L"\uFFFD\uFFFD\uFFFD"},                                  // "." in three
      {"\xf0\x80\x80\xaf", L"\uFFFD\uFFFD\uFFFD\uFFFD"},                        // "/" in four
      {"\xc1\xbf", L"\uFFFD\uFFFD"},                                             // U+007F in two
      {"\xed\xa0\x80", L"\uFFFD\uFFFD\uFFFD"},                                  // a surrogate
      {"\xf4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},                        // past U+10FFFF
      // The shortest forms at each length's edges stay characters.
      {"\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
       L"\u0080\u07FF\u0800\uD7FF\uE000\U00010000\U0010FFFF"},
  };
  // Each case is checked in both directions. Bytes must decode to the text given, and a text with
  // no replacement character must encode back to the very same bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(from_utf8(c.bytes), c.text) << c.bytes;
    // What is text goes back to the same bytes.
    if (c.text.find(L'\uFFFD') == std::wstring::npos) {
      EXPECT_EQ(to_utf8(c.text), c.bytes);
    }
  }
  // Nothing UTF-8 cannot hold is written as if it could.
  EXPECT_EQ(to_utf8(std::wstring{L'a', static_cast<wchar_t>(0xD800), L'b', static_cast<wchar_t>(0x110000)}), "a?b?");
}

TEST(CodePage, UnmappableCharacterBecomesQuestionMark) {
  // The euro sign has a byte in cp1251 but none in cp866, so the same character survives in one
  // page and becomes "?" in the other.
  EXPECT_EQ(to_cp1251(L"a€b"), "a\x88" "b");   // the euro sign has a byte
  EXPECT_EQ(to_cp1251(L"a☃b"), "a?b");         // the snowman has none
  EXPECT_EQ(to_cp866(L"x€y"), "x?y");
}

TEST(NumText, Table) {
  struct Case { double x; const wchar_t* text; };
  // num_text writes a blank before a value that is not negative, and "-" before one that is. It
  // drops the zero before the point, gives "-0" no sign and never uses exponent form. It keeps at
  // most 15 significant digits, so 1234567890123456 prints as 1234567890123460, 99.99999999999999
  // as 100, and 0.1 + 0.2 as .3.
  const Case cases[] = {
      {0.0, L" 0"},          {-0.0, L" 0"},
      {0.45, L" .45"},       {-0.5, L"-.5"},
      {1.0, L" 1"},          {-12.0, L"-12"},
      {0.1 + 0.2, L" .3"},   {1.0 / 3.0, L" .333333333333333"},
      {2.0 / 3.0, L" .666666666666667"},
      {123456789012345.0, L" 123456789012345"},
      {1234567890123456.0, L" 1234567890123460"},
      {1e-7, L" .0000001"},  {-1e-7, L"-.0000001"},
      {1e15, L" 1000000000000000"},
      {12.5, L" 12.5"},      {100.25, L" 100.25"},
      {0.001, L" .001"},     {99.99999999999999, L" 100"},
      {3.14159265358979, L" 3.14159265358979"},
  };
  for (const auto& c : cases) EXPECT_EQ(num_text(c.x), c.text) << c.x;
  // num_text_trim gives the same text without the leading blank of a value that is not negative.
  EXPECT_EQ(num_text_trim(0.45), L".45");
  EXPECT_EQ(num_text_trim(-0.45), L"-.45");
}

TEST(NumText, ZeroBeforePoint) {
  // A zero goes in only where the point follows the leading sign or blank or starts the text; "
  // 12.5" is left as it is.
  EXPECT_EQ(zero_before_point(L" .45"), L" 0.45");
  EXPECT_EQ(zero_before_point(L"-.5"), L"-0.5");
  EXPECT_EQ(zero_before_point(L".3"), L"0.3");
  EXPECT_EQ(zero_before_point(L" 12.5"), L" 12.5");
}

TEST(NumValue, Table) {
  struct Case { const wchar_t* text; double value; };
  // num_value reads the number at the start of the text and ignores the rest. It skips leading
  // blanks, accepts "+", stops at a second point and reads no exponent ("1e5" gives 1). A comma is
  // not a decimal point ("12,5" gives 12), and text with no digits gives 0.
  const Case cases[] = {
      {L"", 0},          {L" нет", 0},     {L"abc", 0},        {L"12", 12},
      {L"  12.5xyz", 12.5}, {L"-.5", -0.5},  {L" .45", 0.45},     {L"+3", 3},
      {L" 42-R", 42},    {L"1.2.3", 1.2},  {L"1e5", 1},          {L"-", 0},
      {L".", 0},         {L"-0", 0},       {L"12,5", 12},        {L"007", 7},
      {L"123456789012345", 123456789012345.0},
  };
  for (const auto& c : cases) EXPECT_EQ(num_value(c.text), c.value) << std::string(c.text, c.text + wcslen(c.text));
  // "-0" reads as positive zero, so it never prints with a sign.
  EXPECT_FALSE(std::signbit(num_value(L"-0")));
  EXPECT_TRUE(starts_with_number(L" 5 м"));
  EXPECT_FALSE(starts_with_number(L" нет"));
}

TEST(NumValue, DecimalComma) {
  // A decimal comma must be turned into a point before num_value sees it. Only the first comma
  // changes, so "1,2,3" reads as 1.2.
  EXPECT_EQ(num_value(first_comma_to_point(L"12,5")), 12.5);
  EXPECT_EQ(first_comma_to_point(L"1,2,3"), L"1.2,3");
  EXPECT_EQ(all_commas_to_point(L"1,2,3"), L"1.2.3");
}

TEST(Rounding, Table) {
  // The rules part on negatives and ties. round_half_up adds a half and floors, cut2 floors at two
  // decimals, and trunc_whole goes toward zero while int_floor goes down. round_half_even sends a
  // tie to the even neighbour: 2.5 to 2, 3.5 to 4, 0.125 to 0.12 and 0.375 to 0.38.
  EXPECT_EQ(round_half_up(2.345, 2), 2.35);
  EXPECT_EQ(round_half_up(-2.5, 0), -2.0);    // Int(-2.5 + 0.5) = -2
  EXPECT_EQ(round_half_up(-2.51, 0), -3.0);
  EXPECT_EQ(round_half_up(0.0005, 3), 0.001);
  EXPECT_EQ(round_half_up(1.2344, 3), 1.234);
  EXPECT_EQ(cut2(3.999), 3.99);
  EXPECT_EQ(cut2(-1.001), -1.01);             // Int is the floor
  EXPECT_EQ(round_half_even(2.5, 0), 2.0);
  EXPECT_EQ(round_half_even(3.5, 0), 4.0);
  EXPECT_EQ(round_half_even(-2.5, 0), -2.0);
  EXPECT_EQ(round_half_even(0.125, 2), 0.12);
  EXPECT_EQ(round_half_even(0.375, 2), 0.38);
  EXPECT_EQ(round_half_even(1.26, 1), 1.3);
  EXPECT_EQ(trunc_whole(-2.7), -2);
  EXPECT_EQ(trunc_whole(2.7), 2);
  EXPECT_EQ(int_floor(-2.7), -3.0);
}

// Each rule applied to the decimal value a double stands for: a value within
// a few units in its last place of a boundary stands on it, one a digit
// further off does not.
TEST(Rounding, DecimalBoundaries) {
  struct Case {
    const char* what;
    double x, half_up, cut, half_even;
  };
  // In decimal, 28.65 - 5.05 - 1.5 = 22.1, times 1.2 is 26.52, and adding 6.55 gives 33.07. The
  // double sits just below that, so a plain floor at two decimals would give 33.06, yet all three
  // rules must give 33.07.
  const double computed_33_07 = 1.5 + 5.05 + 1.2 * (28.65 - 5.05 - 1.5);  // 33.069999999999993
  const Case cases[] = {
      {"1.235, stored above", 1.235, 1.24, 1.23, 1.24},
      {"-1.235, stored below", -1.235, -1.23, -1.24, -1.24},
      {"33.07 left by a computation", computed_33_07, 33.07, 33.07, 33.07},
      {"0.125, exact in binary", 0.125, 0.13, 0.12, 0.12},
      {"1.005, stored below", 1.005, 1.01, 1.0, 1.0},
      {"1.015, stored below", 1.015, 1.02, 1.01, 1.02},
      {"0.29, scaled to 28.999999999999996", 0.29, 0.29, 0.29, 0.29},
      {"-0.29", -0.29, -0.29, -0.29, -0.29},
      {"near, not on, a half", 2.2349999, 2.23, 2.23, 2.23},
      {"just past a half", 2.2350001, 2.24, 2.23, 2.24},
      {"near, not on, a whole", 0.2899999, 0.29, 0.28, 0.29},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(round_half_up(c.x, 2), c.half_up) << c.what;
    EXPECT_EQ(cut2(c.x), c.cut) << c.what;
    EXPECT_EQ(round_half_even(c.x, 2), c.half_even) << c.what;
  }
  // The scaled value 8012.4999... is read as a half. Half-up goes to 8.013, and half-even to 8.012
  // because 2 is even.
  EXPECT_EQ(round_half_up(8.0125, 3), 8.013);    // scaled to 8012.499999999999
  EXPECT_EQ(round_half_even(8.0125, 3), 8.012);
  // 2000.5000000000002 is taken as exactly a half, so half-even keeps the even 2000 instead of
  // going up.
  EXPECT_EQ(round_half_even(2.0005, 3), 2.0);     // scaled to 2000.5000000000002
  // Cutting negative zero must not give a signed zero that would print as "-0".
  EXPECT_FALSE(std::signbit(cut2(-0.0)));
  // Values the scale leaves whole, and those beyond any arithmetic, are their
  // own rounding.
  EXPECT_EQ(round_half_up(1e300, 2), 1e300);
  EXPECT_EQ(cut2(-1e20), -1e20);
  EXPECT_TRUE(std::isnan(round_half_even(std::nan(""), 2)));
  EXPECT_EQ(round_half_up(HUGE_VAL, 2), HUGE_VAL);
}

TEST(LineFile, WritesCp1251WithCrLfAndReadsEveryLineEnd) {
  const auto dir = temp_dir();
  const auto f = dir / "lines.txt";
  // write_lines writes cp1251 with CR LF after every line, the last included. read_lines accepts
  // LF, CR LF or a lone CR as an end, and takes a final line without any end. An empty file gives
  // no lines, while a lone CR LF gives one empty line.
  write_lines(f, {L"Договор: 12", L"", L"№ 5"});
  EXPECT_EQ(read_bytes(f), "\xc4\xee\xe3\xee\xe2\xee\xf0: 12\r\n\r\n\xb9 5\r\n");
  EXPECT_EQ(read_lines(f), (std::vector<std::wstring>{L"Договор: 12", L"", L"№ 5"}));

  write_bytes(f, "a\nb\r\nc\rd");
  EXPECT_EQ(read_lines(f), (std::vector<std::wstring>{L"a", L"b", L"c", L"d"}));
  write_bytes(f, "");
  EXPECT_TRUE(read_lines(f).empty());
  write_bytes(f, "\r\n");
  EXPECT_EQ(read_lines(f), std::vector<std::wstring>{L""});
  fs::remove_all(dir);
}

// An item holding a line break never adds a line: whatever held the text
// (a box of several lines, a file of another program), the break is a blank.
TEST(LineFile, ALineBreakInsideAnItemIsWrittenAsABlank) {
  const auto dir = temp_dir();
  const auto f = dir / "lines.txt";
  // Each break becomes one blank, whatever its form. "\r\n" gives a single blank, not two, and the
  // trailing "\n" gives a trailing blank.
  write_lines(f, {L" 1-R", L"Склад\r\nВТОРАЯ\rСТРОКА\n", L"3.67"});
  EXPECT_EQ(read_lines(f), (std::vector<std::wstring>{L" 1-R", L"Склад ВТОРАЯ СТРОКА ", L"3.67"}));
  {
    // write and write_line follow the same rule, and only write_line ends a line. The block closes
    // the writer before the file is read back.
    LineWriter w(f);
    w.write(L"a\rb");
    w.write_line(L"\nc");
  }
  EXPECT_EQ(read_bytes(f), "a b c\r\n");
  fs::remove_all(dir);
}

TEST(LineFile, WholeFileReadsGiveEveryByte) {
  const auto dir = temp_dir();
  const auto f = dir / "bytes.bin";
  std::string bytes(300000, '\0');
  // 300000 bytes that include zero bytes, so a read that stopped early or at a zero byte would
  // fail the compare. The empty file and a lone CR LF are checked too, and none of the three
  // readers may translate line ends.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  for (const std::string& content : {bytes, std::string(), std::string("\r\n")}) {
    write_bytes(f, content);
    EXPECT_EQ(try_read_bytes(f), content);
    const auto whole = try_read_file(f);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->view(), content);
    // A bound equal to the file's size is accepted; the five-byte case below refuses a bound one
    // byte short.
    EXPECT_EQ(read_file_bytes(f, content.size()).view(), content);
  }
  EXPECT_FALSE(try_read_file(dir / "no_such_file.bin").has_value());
  EXPECT_FALSE(try_read_file(dir).has_value());  // a folder is no file
  fs::remove_all(dir);
}

TEST(LineFile, AFileTakenInAsWorkSaysWhyItCannotBeHad) {
  const auto dir = temp_dir();
  write_bytes(dir / "five.in", "12345");
  fs::create_directories(dir / "elsewhere");
  write_bytes(dir / "elsewhere" / "net.in", "12345");
  fs::create_directories(dir / "work");
  // The link's target exists and can be read, so the refusal comes only from the link leading out
  // of its folder.
  fs::create_symlink("../elsewhere/net.in", dir / "work" / "net.in");
  struct Case {
    fs::path file;
    std::size_t limit;
    FileError::Step step;
    int error_number;
  };
  const Case cases[] = {
      {dir / "no_such_file.in", 100, FileError::Step::Find, 0},
      {dir, 100, FileError::Step::Read, EISDIR},
      {dir / "five.in", 4, FileError::Step::Read, EFBIG},  // the bound, one byte short
      {dir / "work" / "net.in", 100, FileError::Step::Read, kLinkLeavesFolder},
      {"/proc/self/status", 8, FileError::Step::Read, EFBIG},  // a file that tells no size, read up to the bound
  };
  // A read that succeeds records a failure without stopping, so the remaining cases still run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    try {
      read_file_bytes(c.file, c.limit);
      ADD_FAILURE() << "the file was read";
    } catch (const FileError& e) {
      EXPECT_EQ(e.step(), c.step);
      EXPECT_EQ(e.error_number(), c.error_number);
    }
  }
  EXPECT_EQ(read_file_bytes(dir / "five.in", 5).view(), "12345");
  // With a large enough bound, a file that reports no size is read to its real end.
  EXPECT_NE(read_file_bytes("/proc/self/status", 1 << 20).view().find("Name:"), std::string_view::npos);
  fs::remove_all(dir);
}

TEST(LineFile, MissingFileIsAClearError) {
  const auto missing = temp_dir() / "no_such_file.txt";
  EXPECT_FALSE(try_read_lines(missing).has_value());
  try {
    read_lines(missing);
    FAIL() << "no error";
  } catch (const FileError& e) {
    // For Find with error number 0, file_error_text adds no reason, so the sentence is the step,
    // the name in «» and a period.
    EXPECT_EQ(e.message(), L"Не найден файл «" + from_utf8(missing.string()) + L"».");
  }
  EXPECT_THROW(LineReader r(missing), FileError);
  const auto unreachable = temp_dir() / "no_dir" / "x.txt";
  // Each of the three saving functions must refuse a path whose folder does not exist with the
  // ENOENT reason. Only the name and the reason are checked, not the step.
  for (auto save : {&write_bytes, &write_bytes_atomic, &replace_bytes}) {
    try {
      save(unreachable, "x");
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_NE(e.message().find(L"«" + from_utf8(unreachable.string()) + L"»: файл или папка не существует."),
                std::wstring::npos);
    }
  }
}

TEST(LineFile, SequentialReaderAndWriter) {
  const auto dir = temp_dir();
  const auto f = dir / "seq.txt";
  {
    LineWriter w(f);
    w.write_line(L"первая");
    w.write(L"вто");
    // A write with no line end followed by write_line joins into the one line "вторая". Append
    // mode then adds after the lines already there.
    w.write_line(L"рая");
  }
  LineWriter(f, CodePage::Cp1251, LineWriter::Mode::Append).write_line(L"третья");
  LineReader r(f);
  EXPECT_EQ(r.next(), L"первая");
  EXPECT_EQ(r.next(), L"вторая");
  EXPECT_FALSE(r.eof());
  EXPECT_EQ(r.next(), L"третья");
  // eof turns true only once the last line has been taken. A read past it returns false and
  // empties the string it was given.
  EXPECT_TRUE(r.eof());
  std::wstring line = L"x";
  EXPECT_FALSE(r.read(line));
  EXPECT_EQ(line, L"");

  write_lines_atomic(f, {L"new"});
  EXPECT_EQ(read_bytes(f), "new\r\n");
  int files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++files;
  // write_lines_atomic replaces the content, and the folder must then hold just that one file.
  EXPECT_EQ(files, 1);  // no temporary left behind
  fs::remove_all(dir);
}

TEST(ItemReader, CommasLineEndsAndQuotes) {
  // Items split at commas and at line ends. Blanks around an unquoted item are dropped ("key  "
  // gives key), a quoted item keeps its comma, and empty lines give no items.
  ItemReader r(L"15, 21.3,2.5,0.18\r\n\"Труба, сварная\",57,3.5,110\nkey  ,1\n\n");
  std::vector<std::wstring> texts;
  std::vector<bool> numbers;
  while (auto it = r.next()) {
    texts.push_back(it->text);
    numbers.push_back(it->is_number());
  }
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"15", L"21.3", L"2.5", L"0.18", L"Труба, сварная", L"57", L"3.5",
                                              L"110", L"key", L"1"}));
  EXPECT_EQ(numbers, (std::vector<bool>{true, true, true, true, false, true, true, true, false, true}));
  EXPECT_TRUE(r.eof());
}

TEST(ItemReader, ValuesCompareAsNumbersOrTexts) {
  // The second field marks a quoted item. Two unquoted numbers compare by value, so 57 equals
  // 57.0. Otherwise the texts compare exactly, so " 57.0" differs from a quoted "57" and case
  // counts.
  Item n1{L"57", false}, n2{L" 57.0", false}, t1{L"57", true}, t2{L"ДУ50", false};
  EXPECT_TRUE(same_value(n1, n2));
  EXPECT_TRUE(same_value(n1, t1));   // a quoted "57" compares as text "57"
  EXPECT_FALSE(same_value(n2, t1));
  EXPECT_TRUE(same_value(t2, Item{L"ДУ50", true}));
  EXPECT_FALSE(same_value(t2, Item{L"ду50", true}));
}

#include "text/strings.h"

TEST(Strings, TrimCaseAndParts) {
  // trim removes blanks only. The tab stays, and so does the blank before it, while the blank
  // after it goes. lower and upper handle Cyrillic, Ё included. contains is case-sensitive, and
  // right with a count past the length gives the whole text.
  EXPECT_EQ(trim(L"  12-R \t "), L"12-R \t");
  EXPECT_EQ(ltrim(L"   7"), L"7");
  EXPECT_EQ(rtrim(L"7   "), L"7");
  EXPECT_EQ(lower(L"ДВОРЕЦ Спорта ЁЖ Abc"), L"дворец спорта ёж abc");
  EXPECT_EQ(upper(L"дворец ёж abc"), L"ДВОРЕЦ ЁЖ ABC");
  EXPECT_TRUE(equal_ignore_case(L"Perform", L"PERFORM"));
  EXPECT_TRUE(contains_ignore_case(L"ДВОРЕЦ СПОРТА", L"рец сп"));
  EXPECT_FALSE(contains(L"ДВОРЕЦ", L"рец"));
  EXPECT_EQ(right(L"abc", 2), L"bc");
  EXPECT_EQ(right(L"abc", 5), L"abc");
  EXPECT_TRUE(ends_with(L" 12-R", L"-R"));
}

TEST(Strings, RandomHexGivesTheDigitsAskedForAndNewOnesEachTime) {
  // Each count, zero included, must give exactly that many lowercase hex digits. Two 32-digit
  // results differ unless the draws happen to repeat.
  for (const std::size_t digits : {0, 1, 16, 17, 32}) {
    const std::string hex = random_hex(digits);
    EXPECT_EQ(hex.size(), digits);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
  }
  // Past sixteen digits the bits come from a new draw, not from a spent one.
  EXPECT_NE(random_hex(32).substr(16), std::string(16, '0'));
  EXPECT_NE(random_hex(32), random_hex(32));
}

// Line files: code pages and line ends byte for byte, whole-file reads,
// the sequential reader and writer, and clear errors for a missing file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "storage/line_file.h"
#include "text/codepage.h"

namespace fs = std::filesystem;
using namespace dorv;

namespace {

fs::path temp_dir() {
  auto d = fs::temp_directory_path() / ("dorv_line_file_" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

}  // namespace

TEST(LineFile, WritesCp1251WithCrLfAndReadsEveryLineEnd) {
  const auto dir = temp_dir();
  const auto f = dir / "lines.txt";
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
  write_lines(f, {L" 1-R", L"Склад\r\nВТОРАЯ\rСТРОКА\n", L"3.67"});
  EXPECT_EQ(read_lines(f), (std::vector<std::wstring>{L" 1-R", L"Склад ВТОРАЯ СТРОКА ", L"3.67"}));
  {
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
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  for (const std::string& content : {bytes, std::string(), std::string("\r\n")}) {
    write_bytes(f, content);
    EXPECT_EQ(try_read_bytes(f), content);
    const auto whole = try_read_file(f);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->view(), content);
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
  fs::create_symlink("../elsewhere/net.in", dir / "work" / "net.in");
  fs::create_symlink(".", dir / "work" / "here.in");
  ASSERT_EQ(::mkfifo((dir / "pipe.in").c_str(), 0644), 0);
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
      // No file to read, and never opened: it could wait for a writer, or
      // never end.
      {dir / "pipe.in", 100, FileError::Step::Read, kIsPipe},
      {"/dev/zero", 100, FileError::Step::Read, kIsDevice},
      // Names that end in a folder, or in nothing.
      {"/", 100, FileError::Step::Read, EISDIR},
      {dir / "work" / ".", 100, FileError::Step::Read, EISDIR},
      {dir / "work" / "here.in", 100, FileError::Step::Read, EISDIR},
      {"", 100, FileError::Step::Read, kNoFileName},
  };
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
  EXPECT_NE(read_file_bytes("/proc/self/status", 1 << 20).view().find("Name:"), std::string_view::npos);
  fs::remove_all(dir);
}

TEST(LineFile, TheHeadOfAFileSaysWhetherItIsTheWholeFile) {
  const auto dir = temp_dir();
  const auto f = dir / "head.in";
  struct Case {
    std::size_t size;
    bool whole;
  };
  for (const Case c : {Case{0, true}, Case{9, true}, Case{10, true}, Case{11, false}, Case{300000, false}}) {
    std::string bytes(c.size, 'x');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    write_bytes(f, bytes);
    const FileHead head = read_file_head(f, 10);
    EXPECT_EQ(head.whole, c.whole) << c.size;
    EXPECT_EQ(head.bytes.view(), bytes.substr(0, 10)) << c.size;
  }
  EXPECT_THROW(read_file_head(dir / "no_such_file.in", 10), FileError);
  fs::remove_all(dir);
}

TEST(LineFile, MissingFileIsAClearError) {
  const auto missing = temp_dir() / "no_such_file.txt";
  EXPECT_FALSE(try_read_lines(missing).has_value());
  try {
    read_lines(missing);
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.message(), L"Не найден файл «" + from_utf8(missing.string()) + L"».");
  }
  EXPECT_THROW(LineReader r(missing), FileError);
  const auto unreachable = temp_dir() / "no_dir" / "x.txt";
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
    w.write_line(L"рая");
  }
  LineWriter(f, CodePage::Cp1251, LineWriter::Mode::Append).write_line(L"третья");
  LineReader r(f);
  EXPECT_EQ(r.next(), L"первая");
  EXPECT_EQ(r.next(), L"вторая");
  EXPECT_FALSE(r.eof());
  EXPECT_EQ(r.next(), L"третья");
  EXPECT_TRUE(r.eof());
  std::wstring line = L"x";
  EXPECT_FALSE(r.read(line));
  EXPECT_EQ(line, L"");

  write_lines_atomic(f, {L"new"});
  EXPECT_EQ(read_bytes(f), "new\r\n");
  int files = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1);  // no temporary left behind
  fs::remove_all(dir);
}

// A colleague who can write into a shared folder swaps a stored file for a
// link out of the folder and back, again and again: the file read is the
// file the rule let through, never the one outside.
TEST(LinkRule, AFileSwappedForALinkOutIsNeverReadThroughIt) {
  const auto dir = temp_dir() / "swapped";
  fs::remove_all(dir);
  fs::create_directories(dir / "shared");
  write_bytes(dir / "outside.txt", "outside");
  const fs::path file = dir / "shared" / "1in.prr";
  write_bytes(file, "inside");
  std::atomic<bool> done = false;
  std::thread swapper([&] {
    const fs::path link = dir / "shared" / "link.tmp", regular = dir / "shared" / "regular.tmp";
    while (!done) {
      std::error_code ec;
      fs::create_symlink(dir / "outside.txt", link, ec);
      fs::rename(link, file, ec);
      write_bytes(regular, "inside");
      fs::rename(regular, file, ec);
    }
  });
  int outside = 0, inside = 0;
  for (int k = 0; k < 20000; ++k) {
    const auto bytes = try_read_bytes(file);
    if (bytes == "outside") ++outside;
    if (bytes == "inside") ++inside;
  }
  done = true;
  swapper.join();
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 0);
  fs::remove_all(dir);
}

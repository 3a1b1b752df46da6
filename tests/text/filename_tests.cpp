// The one rule for a plain file name, for names as the program holds them
// and as the file system holds them.
#include <gtest/gtest.h>

#include <string>

#include "text/codepage.h"
#include "text/filename.h"

using namespace dorv;

TEST(PlainFileName, NamesOneFileOfItsFolderAndNothingElse) {
  struct Case {
    std::wstring name;
    bool plain;
  };
  const Case cases[] = {
      {L"1in.prr", true},
      {L"prr.kat", true},
      {L"noext", true},
      {L".dorv-1in.prr.tmp123456", true},
      {L"Склад №2.txt", true},
      {L"a..b", true},
      {L"...", true},
      {L"caf\uFFFD.dwg", true},  // the replacement character is a character
      {L"", false},
      {L".", false},
      {L"..", false},
      {L"..\\x.txt", false},
      {L"perform\\1in.prr", false},
      {L"../prr.kat", false},
      {L"/etc/passwd", false},
      {L"C:prr.kat", false},
      {L"a\tb", false},
      {L"line\r\nbreak", false},
      {std::wstring(L"a\0b", 3), false},
      {L"a\x7F", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plain_file_name(c.name), c.plain) << to_utf8(c.name);
    // The same name as the file system holds it is judged alike.
    EXPECT_EQ(plain_file_name(to_utf8(c.name)), c.plain) << to_utf8(c.name);
  }
}

TEST(PlainFileName, WhatIsNoTextIsNoName) {
  EXPECT_FALSE(plain_file_name(std::wstring(1, static_cast<wchar_t>(0xD800))));  // a lone surrogate
  EXPECT_FALSE(plain_file_name(std::wstring(1, static_cast<wchar_t>(0x110000))));
  for (const std::string bytes : {"caf\xe9.dwg",                // a byte that starts no character
                                  "\xc0\xae\xc0\xae\xc0\xafx",  // "../x" in longer forms
                                  "x\xe2\x82",                  // a character cut short
                                  "\xed\xa0\x80"})              // a surrogate
    EXPECT_FALSE(plain_file_name(bytes)) << bytes;
  EXPECT_TRUE(plain_file_name(std::string("\xd0\xa1\xd0\xba\xd0\xbb\xd0\xb0\xd0\xb4")));  // "Склад"
}

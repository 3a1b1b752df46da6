// The pipe look-up table: the first record with an equal key, else the last
// record, for both of its uses (the specific characteristic and the inner
// diameter).
#include <gtest/gtest.h>

#include <filesystem>

#include "tables/pipe_lookup.h"
#include "tests/support/comma_locale.h"
#include "tests/support/program_folder.h"
#include "text/codepage.h"

namespace {

using namespace dorv::tables;
using dorv::testing::ProgramFolder;

TEST(PipeLookup, FindsTheFirstEqualKeyOrTakesTheLastRecord) {
  ProgramFolder folder;
  const auto file = folder / "kltr.inf";
  folder.put("kltr.inf", dorv::to_cp1251(L"57,57,3.5,110\r\n57,60,5,1\r\n\"Т1\",76,2.8,572\r\n325,325,4.0,185600\r\n"));
  struct Case {
    std::wstring key;
    double kt;
    double inner_diameter;
  };
  const Case cases[] = {
      {L"57", 110, 50},         // the first of two equal keys
      {L"57.0", 110, 50},       // numbers compare as numbers
      {L"Т1", 572, 70.4},       // a quoted text key
      {L"999", 185600, 317},    // no such key: the last record
      {L"т1", 185600, 317},     // texts compare exactly
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(lookup_pipe_kt(file, c.key), c.kt) << dorv::to_utf8(c.key);
    EXPECT_DOUBLE_EQ(lookup_pipe_inner_diameter(file, c.key), c.inner_diameter) << dorv::to_utf8(c.key);
  }
  {
    // The user's comma-decimal locale must not cut the wall 3.5 to 3.
    dorv::testing::CommaLocale locale;
    if (locale.active()) {
      EXPECT_DOUBLE_EQ(lookup_pipe_inner_diameter(file, L"57"), 50);
    }
  }

  // The table missing, empty, or ending inside a record.
  std::filesystem::remove(file);
  EXPECT_EQ(lookup_pipe_kt(file, L"57"), 0);
  EXPECT_EQ(lookup_pipe_inner_diameter(file, L"57"), 0);
  folder.put("kltr.inf", "");
  EXPECT_EQ(lookup_pipe_kt(file, L"57"), 0);
  EXPECT_EQ(lookup_pipe_inner_diameter(file, L"57"), 0);
  folder.put("kltr.inf", "57,57,3.5,110\r\n10,12\r\n");
  EXPECT_EQ(lookup_pipe_inner_diameter(file, L"10"), 12);
  EXPECT_EQ(lookup_pipe_kt(file, L"10"), 0);
}

}  // namespace

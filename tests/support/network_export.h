// What the tests of the network import start from: a scratch program folder,
// the current folder for the length of a test, that holds the pipe
// standards; the example calculation's network data as an export's body; and
// the results a form holds from the run before. The including tests define
// DORV_DATA_DIR (the data tables) and ARBFORM_DATA_DIR (network.prr).
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "tests/support/program_folder.h"
#include "text/codepage.h"
#include "storage/line_file.h"

namespace dorv::testing {

class NetworkExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = sys::current_folder();
    sys::set_current_folder(folder_.dir());
    folder_.install(std::filesystem::path(DORV_DATA_DIR) / "trub.inf", "trub.inf");
    // The example calculation's data with the results block of an export.
    const std::string data = read_bytes(std::filesystem::path(ARBFORM_DATA_DIR) / "network.prr");
    body_ = data.substr(0, data.find("#####4")) + "#####4\r\nnil\r\nnil\r\n0\r\n";
  }
  void TearDown() override { sys::set_current_folder(saved_); }

  // The export of a network: its header, then the body.
  static std::string exported(const std::string& body) { return to_cp1251(L"#####\r\n5.4.0\r\nнечто\r\n") + body; }
  // The example network without a junction, whose problem goes through
  // spr1.in.
  std::string without_junction() const {
    std::string body = body_;
    const std::size_t from = body.find("0 p 10"), to = body.find("#####2");
    return body.replace(from, to - from,
                        "0 p 10 2 3 2.5 4 2.0\r\n1 p 0 1 3 .5\r\n2 p 0 1 4 .5\r\n3 o 0 2 1 .5 0 2.5\r\n"
                        "4 o 10 2 2 .5 0 2.0\r\n");
  }
  static inline const std::array<std::wstring, 3> kResults{L" 12.42", L" 29.43", L" 29.43"};

  ProgramFolder folder_;
  std::filesystem::path saved_;
  std::string body_;  // windows-1251, as the files hold it
};

}  // namespace dorv::testing

// The pipe look-up table kltr.inf: the fallback for a pipe section of an
// arbitrary network whose diameter the main standard does not hold. One
// record a line, four items separated by commas (a text item may be quoted):
// key, outer diameter, wall, specific characteristic K_T.
//
// A key compares as the table's items do: two numbers numerically, otherwise
// the texts exactly. The first record with an equal key is taken; a key that
// no record holds takes the last record. A missing or empty table gives 0,
// and a record cut short counts its missing items as 0.
#pragma once
#include <filesystem>
#include <string>

namespace dorv::tables {

constexpr const wchar_t* kPipeLookupFile = L"kltr.inf";

// The specific characteristic K_T of the record keyed by `key`.
double lookup_pipe_kt(const std::filesystem::path& file, const std::wstring& key);

// The inner diameter of the record keyed by `key`: outer diameter less twice
// the wall.
double lookup_pipe_inner_diameter(const std::filesystem::path& file, const std::wstring& key);

}  // namespace dorv::tables

// File steps of the register whose failure must not stop the procedure that
// runs them: what cannot be copied, created or deleted stays as it was.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace dorv::reg {

void copy_quietly(const std::wstring& from, const std::wstring& to);
void create_quietly(const std::wstring& name);
void delete_quietly(const std::wstring& name);
// The file exists and holds at least one byte.
bool nonempty_file(std::wstring_view name);
// Line 1 of a text file; empty when the file is missing or empty.
std::wstring first_line(std::wstring_view name);
// Line 1 of a file the step that reads it needs: nothing when the file is
// missing, empty text when it is empty; FileError when it is there but
// cannot be read (a link out, too large, unreadable), which would else be
// taken for a missing one.
std::optional<std::wstring> needed_first_line(std::wstring_view name);

}  // namespace dorv::reg

/*
 * Judges whether a name can stand for one file inside its folder. The name must not be empty, "."
 * or "..", and each character must be a real Unicode character that is neither a control character
 * nor a slash, backslash or colon. A UTF-8 name is judged by its decoded text.
 */
#include "text/filename.h"

#include <algorithm>

#include "text/codepage.h"

namespace dorv {

namespace {

bool allowed(wchar_t c) {
  const auto code = static_cast<char32_t>(c);
  // The cast to char32_t makes a wchar_t value past 0x10FFFF compare as it is. The colon is
  // refused as well, so a name like "C:prr.kat" is not taken.
  if (code < 0x20 || code == 0x7F) return false;              // control characters
  if (code >= 0xD800 && code <= 0xDFFF) return false;          // no character
  if (code > 0x10FFFF) return false;                           // no character
  return c != L'\\' && c != L'/' && c != L':';
}

}  // namespace

bool plain_file_name(std::wstring_view name) {
  return !name.empty() && name != L"." && name != L".." && std::all_of(name.begin(), name.end(), allowed);
}

bool plain_file_name(std::string_view utf8_name) {
  const std::wstring name = from_utf8(utf8_name);
  // Decoding turns invalid or overlong bytes into U+FFFD, which is itself allowed. Those names are
  // caught because re-encoding then gives back different bytes.
  return to_utf8(name) == utf8_name && plain_file_name(std::wstring_view(name));
}

}  // namespace dorv

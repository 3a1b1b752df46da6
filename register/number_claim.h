// The number a new calculation holds until it is stored: its stored input
// file, created empty, which no other workstation can create again. Each
// claim is also noted in the program folder, which belongs to one running
// program: a run cut short with its new calculation unsaved (killed, a
// crash) leaves the empty file, and the next start of that program folder
// gives its number back. Without the note the file would hold the number
// for good, for nobody can tell another workstation's live claim from it.
#pragma once
#include <string>

#include "register/modul1.h"

namespace dorv::reg {

// The note of the claim held, in the program folder.
inline constexpr const wchar_t* kClaimNoteFile = L".dorv-claim";

// Holds the number of the stored input file `input_path` by creating it
// empty, and notes the claim: false when the file stands already. Throws
// FileError when it cannot be created or the claim cannot be noted (nothing
// is then held).
bool claim_number(Modul1::RegisterState& state, const std::wstring& input_path);
// The claimed file has become the stored calculation's input: nothing is
// given back.
void claim_kept(Modul1::RegisterState& state);
// Gives the number back when nothing was stored under it: the empty file is
// deleted.
void release_claimed_number(Modul1::RegisterState& state);
// At the start, in the program folder: the number that the last run
// claimed and left unsaved is given back (only while its file is still the
// one that run created, and empty).
void give_back_number_of_a_cut_run();

}  // namespace dorv::reg

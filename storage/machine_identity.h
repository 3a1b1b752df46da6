// This computer's persistent identity as the program writes it into its
// files, shared folders included. The system's machine identity is to be
// kept to the computer: what is written is a digest of it, which tells one
// computer from another and nothing of the identity itself.
#pragma once
#include <string>
#include <string_view>

namespace dorv {

// 64 hexadecimal digits of the text's SHA-256.
std::string digest_hex(std::string_view text);

// 32 hexadecimal digits, the same for this computer until its system's
// identity is made anew (systemd's, or D-Bus's where that is all there is);
// empty where it has none.
std::string machine_identity();

}  // namespace dorv

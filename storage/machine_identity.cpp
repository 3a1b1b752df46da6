/*
 * Computes the SHA-256 digest of a text as hexadecimal and derives this computer's identity from
 * the system's machine-id files. The identity is the digest of a fixed prefix joined to the first
 * valid id found, cut to 32 digits and computed once per process.
 */
#include "storage/machine_identity.h"

#include <array>
#include <bit>
#include <cstdint>

#include "storage/bounded_read.h"

namespace dorv {

std::string digest_hex(std::string_view text) {
  static constexpr std::array<std::uint32_t, 64> k = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
      0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
      0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
      0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
      0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
      0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
      0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
  std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  // Padding appends 0x80, then zeros up to 56 mod 64, then the length in bits as 8 big-endian
  // bytes. A 3-byte text becomes 4, then 56, then 64 bytes, which is one block; a 56-byte text
  // becomes 57, then 120, then 128 bytes, which is two blocks.
  std::string m(text);
  const std::uint64_t bits = static_cast<std::uint64_t>(text.size()) * 8;
  m += '\x80';
  while (m.size() % 64 != 56) m += '\0';
  for (int s = 56; s >= 0; s -= 8) m += static_cast<char>(bits >> s);
  for (std::size_t block = 0; block < m.size(); block += 64) {
    std::array<std::uint32_t, 64> w{};
    for (int t = 0; t < 16; ++t)
      for (int b = 0; b < 4; ++b) w[t] = (w[t] << 8) | static_cast<unsigned char>(m[block + 4 * t + b]);
    for (int t = 16; t < 64; ++t) {
      const std::uint32_t s0 = std::rotr(w[t - 15], 7) ^ std::rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
      const std::uint32_t s1 = std::rotr(w[t - 2], 17) ^ std::rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
      w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    // The working variables start from the running state and are added back into it after the 64
    // rounds.
    auto [a, b, c, d, e, f, g, hh] = h;
    for (int t = 0; t < 64; ++t) {
      const std::uint32_t t1 =
          hh + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[t] + w[t];
      const std::uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g, g = f, f = e, e = d + t1, d = c, c = b, b = a, a = t1 + t2;
    }
    const std::array<std::uint32_t, 8> add = {a, b, c, d, e, f, g, hh};
    for (int i = 0; i < 8; ++i) h[i] += add[i];
  }
  std::string hex;
  for (const std::uint32_t word : h)
    for (int s = 28; s >= 0; s -= 4) hex += "0123456789abcdef"[(word >> s) & 15];
  return hex;
}

std::string machine_identity() {
  // The static is initialised once, on the first call, and later calls return the same string.
  static const std::string identity = [] {
    // The files are tried in order. One trailing newline is dropped, and only exactly 32 lowercase
    // hex digits are accepted; anything else moves on to the next file, and if no file qualifies
    // the result is empty.
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
      std::string id = try_read_bytes(file, 4096).value_or("");
      if (id.ends_with("\n")) id.pop_back();
      if (id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos)
        return digest_hex("VIRN-Dorv machine " + id).substr(0, 32);
    }
    return std::string();
  }();
  return identity;
}

}  // namespace dorv

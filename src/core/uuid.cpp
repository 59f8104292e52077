/*
 * Builds a version-7 UUID by writing the timestamp over the first six of sixteen random bytes,
 * then setting the version and variant bits and printing the bytes as hex in 8-4-4-4-12 groups.
 */
#include "core/uuid.hpp"

#include <array>

#include "core/clock.hpp"
#include "core/random.hpp"

namespace velto {

std::string new_uuid_v7_at(int64_t unix_ms) {
  std::array<unsigned char, 16> b{};
  random_bytes(b.data(), b.size());
  const auto ms = static_cast<uint64_t>(unix_ms) & 0xFFFF'FFFF'FFFFull;
  // The timestamp is written big-endian, so 1 ms gives bytes 00 00 00 00 00 01 and earlier ids
  // sort lower as text.
  for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>(ms >> (8 * (5 - i)));
  b[6] = static_cast<unsigned char>(0x70 | (b[6] & 0x0F));  // version 7
  b[8] = static_cast<unsigned char>(0x80 | (b[8] & 0x3F));  // RFC 4122 variant

  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0x0F]);
  }
  return out;
}

std::string new_uuid_v7() { return new_uuid_v7_at(clock().now_unix_ms()); }

}  // namespace velto

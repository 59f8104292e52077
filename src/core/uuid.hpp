#pragma once
// Version-7 UUIDs: 48 bits of Unix milliseconds, then random bits, as 36-character
// lower-case hyphenated text. Ids made later sort after ids made earlier.

#include <cstdint>
#include <string>

namespace velto {

// A new version-7 UUID stamped with the process clock.
std::string new_uuid_v7();
// A new version-7 UUID stamped with the given Unix milliseconds.
std::string new_uuid_v7_at(int64_t unix_ms);

}  // namespace velto

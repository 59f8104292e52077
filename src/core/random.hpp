#pragma once
// Cryptographically secure random bytes (libsodium).

#include <cstddef>

namespace velto {

// Fills `out` with `len` random bytes. Initialises libsodium on first use.
void random_bytes(void* out, std::size_t len);

}  // namespace velto

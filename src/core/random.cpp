#include "core/random.hpp"

#include <sodium.h>

#include <cstdlib>
#include <mutex>

namespace velto {

void random_bytes(void* out, std::size_t len) {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) std::abort();  // no secure randomness: nothing safe to do
  });
  randombytes_buf(out, len);
}

}  // namespace velto

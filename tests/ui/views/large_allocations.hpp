#pragma once
// Counts the allocations of at least a given size that the calling thread makes while a
// LargeAllocations is alive: a build that copies a long text whole allocates at least its length.
// Include this header in one source file of a test program only: it replaces the program's
// operator new and delete (with malloc and free) to see the allocations.

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

namespace velto::test {

namespace large_allocations_detail {
inline thread_local size_t watched_size = 0;  // 0: not watching
inline thread_local size_t seen = 0;

inline void* allocate(std::size_t n) {
  if (watched_size != 0 && n >= watched_size) ++seen;
  return std::malloc(n == 0 ? 1 : n);
}
}  // namespace large_allocations_detail

class LargeAllocations {
 public:
  explicit LargeAllocations(size_t at_least) {
    large_allocations_detail::seen = 0;
    large_allocations_detail::watched_size = at_least;
  }
  ~LargeAllocations() { large_allocations_detail::watched_size = 0; }
  LargeAllocations(const LargeAllocations&) = delete;
  LargeAllocations& operator=(const LargeAllocations&) = delete;
  // How many allocations of at least the size were made so far.
  size_t count() const { return large_allocations_detail::seen; }
};

// The size of the long titles these tests show: far past what any box shows of it.
inline constexpr size_t kLongTitleBytes = 4 * 1024 * 1024;

// `start` followed by words up to about kLongTitleBytes, ending in `last`, a word only its end has.
inline std::string long_title(std::string_view start, std::string_view last = "ZZEND") {
  std::string t(start);
  while (t.size() + 16 < kLongTitleBytes) t += " plan the week";
  return t + " " + std::string(last);
}

}  // namespace velto::test

// Every form that allocates with malloc and every form that frees with free, so that memory is
// never given by one allocator and taken back by another (the aligned forms stay the library's).
// The compiler, seeing free take what operator new gave once both are inlined, would warn.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  if (void* p = velto::test::large_allocations_detail::allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = velto::test::large_allocations_detail::allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return velto::test::large_allocations_detail::allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return velto::test::large_allocations_detail::allocate(n);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

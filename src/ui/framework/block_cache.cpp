#include "ui/framework/block_cache.hpp"

#include <bit>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VELTO_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VELTO_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VELTO_POISON(p, n) ((void)(p), (void)(n))
#define VELTO_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace velto::ui::detail {

namespace {

constexpr int kFineClasses = static_cast<int>(kFineBlockLimit / kMinBlock);
constexpr int kFineShift = std::countr_zero(kFineBlockLimit);
constexpr int kClasses = kFineClasses + std::countr_zero(kMaxCachedBlock) - kFineShift;

// Classes 0 .. kFineClasses - 1 are the multiples of kMinBlock, then one per power of two.
int class_of(size_t size) {
  if (size <= kFineBlockLimit) return static_cast<int>(size / kMinBlock) - 1;
  return kFineClasses + std::countr_zero(size) - kFineShift - 1;
}

size_t size_of_class(int c) {
  if (c < kFineClasses) return kMinBlock * static_cast<size_t>(c + 1);
  return kFineBlockLimit << (c - kFineClasses + 1);
}

// A kept block holds the next kept block of its size in its first bytes; the rest stays
// poisoned under the address sanitizer, so a stale pointer into it is still caught.
struct Cache {
  void* heads[kClasses] = {};
  size_t bytes = 0;

  ~Cache();
  void* pop(int c, size_t size) {
    void* block = heads[c];
    if (block == nullptr) return nullptr;
    VELTO_UNPOISON(block, size);
    heads[c] = *static_cast<void**>(block);
    bytes -= size;
    return block;
  }
};

// Set once this thread's cache is gone (blocks handed back while threads end go straight to the
// general allocator). Trivially destructible, so it can still be read then.
thread_local bool cache_gone = false;
thread_local Cache cache;

Cache::~Cache() {
  cache_gone = true;
  for (int c = 0; c < kClasses; ++c) {
    const size_t size = size_of_class(c);
    while (void* block = pop(c, size)) ::operator delete(block, size);
  }
}

}  // namespace

size_t block_size_for(size_t bytes) {
  if (bytes <= kMinBlock) return kMinBlock;
  if (bytes <= kFineBlockLimit) return (bytes + kMinBlock - 1) / kMinBlock * kMinBlock;
  return std::bit_ceil(bytes);
}

void* allocate_block(size_t bytes) {
  const size_t size = block_size_for(bytes);
  if (size <= kMaxCachedBlock && !cache_gone) {
    if (void* block = cache.pop(class_of(size), size)) return block;
  }
  return ::operator new(size);
}

void free_block(void* block, size_t bytes) noexcept {
  if (block == nullptr) return;
  const size_t size = block_size_for(bytes);
  if (size > kMaxCachedBlock || cache_gone || cache.bytes + size > kMaxCachedBytes) {
    ::operator delete(block, size);
    return;
  }
  const int c = class_of(size);
  *static_cast<void**>(block) = cache.heads[c];
  VELTO_POISON(static_cast<char*>(block) + sizeof(void*), size - sizeof(void*));
  cache.heads[c] = block;
  cache.bytes += size;
}

size_t cached_block_bytes() { return cache_gone ? 0 : cache.bytes; }

}  // namespace velto::ui::detail

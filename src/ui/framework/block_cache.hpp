#pragma once
// Storage for the element tree's child lists. Every frame builds a new tree and drops the last
// one, so the same few thousand blocks are asked for and handed back again and again; each
// thread keeps the blocks it was handed back, by size, and gives them out again without
// calling the general allocator. A block may be handed back on any thread.
//
// Sizes are rounded up to a multiple of kMinBlock up to kFineBlockLimit (the size of one
// element, style or side record), and to a power of two above it; larger blocks than
// kMaxCachedBlock are not kept, and a thread keeps at most kMaxCachedBytes.

#include <cstddef>
#include <new>
#include <utility>

namespace velto::ui::detail {

inline constexpr size_t kMinBlock = 64;
inline constexpr size_t kFineBlockLimit = 1024;
inline constexpr size_t kMaxCachedBlock = size_t{1} << 20;
inline constexpr size_t kMaxCachedBytes = size_t{16} << 20;

// The size a request of `bytes` gets (what allocate_block and free_block must be told).
size_t block_size_for(size_t bytes);
// A block of block_size_for(bytes) bytes, aligned for any object.
void* allocate_block(size_t bytes);
// Hands back a block that allocate_block(bytes) gave out.
void free_block(void* block, size_t bytes) noexcept;
// Bytes this thread keeps for reuse.
size_t cached_block_bytes();

// Owns one T in a block of its own (a unique_ptr whose storage comes from the cache).
template <class T>
class Pooled {
 public:
  Pooled() = default;
  Pooled(Pooled&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  // Takes `o`'s object before dropping its own: `o` may live inside the object it replaces.
  Pooled& operator=(Pooled&& o) noexcept {
    T* p = std::exchange(o.p_, nullptr);
    reset();
    p_ = p;
    return *this;
  }
  Pooled(const Pooled&) = delete;
  Pooled& operator=(const Pooled&) = delete;
  ~Pooled() { reset(); }

  template <class... Args>
  T& emplace(Args&&... args) {
    void* block = allocate_block(sizeof(T));
    T* fresh;
    try {
      fresh = ::new (block) T(std::forward<Args>(args)...);
    } catch (...) {
      free_block(block, sizeof(T));
      throw;
    }
    reset();
    p_ = fresh;
    return *p_;
  }
  void reset() noexcept {
    if (p_ == nullptr) return;
    T* p = std::exchange(p_, nullptr);
    p->~T();
    free_block(p, sizeof(T));
  }

  T* get() const { return p_; }
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

}  // namespace velto::ui::detail

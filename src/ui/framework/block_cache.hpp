#pragma once
// Storage for the element tree's child lists. Every frame builds a new tree and drops the last
// one, so the same few thousand blocks are asked for and handed back again and again; each
// thread keeps the blocks it was handed back, by size, and gives them out again without
// calling the general allocator. A block may be handed back on any thread.
//
// Sizes are rounded up to a power of two from kMinBlock; larger blocks than kMaxCachedBlock
// are not kept, and a thread keeps at most kMaxCachedBytes.

#include <cstddef>

namespace velto::ui::detail {

inline constexpr size_t kMinBlock = 64;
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

}  // namespace velto::ui::detail

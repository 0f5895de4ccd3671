// NodePool and NodeAllocator: small fixed-size blocks for the nodes of the
// maker's ordered maps.
//
// A record text of a few MB becomes hundreds of thousands of map nodes, made
// one by one and freed all together; the general heap spends more time
// sorting those small blocks on every free than reading the text takes.
// Here each thread takes its blocks from a run of free ones per size and
// gathers the blocks it gives back, so taking and giving back a block is a
// few instructions. Runs and gathered blocks move between the threads and
// one shared store in batches: a block freed on another thread than the one
// that took it is reused all the same, and a thread's blocks go to the store
// when it ends. Blocks are cut from large slabs, apart from the records'
// small strings, and a new slab is cut only when the store holds no free
// block of the size. Slabs whose every block is back in the store go back to
// the heap, a region of them at a time, but for a few spares per size: when
// a long list is replaced by a short one, the memory of the long one is the
// heap's again. The store hands its blocks out in address order, the lowest
// slab first, whatever order they were freed in, and a thread takes every
// block from it (not first the ones it has just freed): maps made after a
// long run of other work have their nodes side by side as in a fresh
// process, and the blocks in use gather in the fewest slabs, so few regions
// stay held for them. When the module is unloaded or the process ends with
// every block back, the slabs go back to the heap; from then on blocks come
// from the heap one by one.
// Under the address sanitizer a free block is poisoned, so a use after free
// is still reported.
#pragma once

#include <cstddef>
#include <memory>

namespace NodePool {

// Blocks of up to this many bytes come from the pool.
inline constexpr std::size_t kLargest = 256;
// Blocks a thread gathers as it gives them back before they go to the shared
// store (sooner when it takes a new run).
inline constexpr std::size_t kBatch = 256;
// Slabs (64 KB) wholly free that the store keeps per size rather than give
// back to the heap, so a map made and freed again and again does not trade
// its memory with the heap each time. Memory goes back a region of
// kRegionSlabs slabs at a time, once all of them are cut and free: beyond the
// spares, the store keeps the free slabs of the region it still cuts from
// and of regions with a block in use.
inline constexpr std::size_t kSpareSlabs = 16;
inline constexpr std::size_t kRegionSlabs = 16;

// A block of at least `size` bytes (1..kLargest), aligned for any type;
// throws std::bad_alloc when memory runs out.
void* Take(std::size_t size);
// Gives back a block that Take(size) returned, with the same size, on any
// thread.
void Give(void* block, std::size_t size) noexcept;

// The slabs the shared store holds for blocks of `size` bytes, spares
// included: the pool's own figure of the memory it keeps from the heap.
std::size_t SlabsHeld(std::size_t size);

}  // namespace NodePool

// A stateless allocator: single objects small enough come from NodePool, all
// else from the standard allocator. Any two compare equal, so containers
// move, swap and splice their nodes freely.
template <class T>
class NodeAllocator {
 public:
  using value_type = T;

  NodeAllocator() noexcept = default;
  template <class U>
  NodeAllocator(const NodeAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n == 1 && kPooled) return static_cast<T*>(NodePool::Take(sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n == 1 && kPooled) {
      NodePool::Give(p, sizeof(T));
    } else {
      std::allocator<T>().deallocate(p, n);
    }
  }

  template <class U>
  bool operator==(const NodeAllocator<U>&) const noexcept {
    return true;
  }

 private:
  static constexpr bool kPooled = sizeof(T) <= NodePool::kLargest && alignof(T) <= alignof(std::max_align_t);
};

#include "core/node_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define KST_POOL_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KST_POOL_POISONS 1
#endif
#endif
#ifdef KST_POOL_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace NodePool {

namespace {

// Size class c holds blocks of (c + 1) * kAlign bytes.
constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t kClasses = kLargest / kAlign;

std::size_t ClassOf(std::size_t size) { return (std::max(size, std::size_t{1}) - 1) / kAlign; }
std::size_t BytesOf(std::size_t sizeClass) { return (sizeClass + 1) * kAlign; }

// A free block is poisoned: the pool keeps nothing in it.
void Open([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) {
#ifdef KST_POOL_POISONS
  ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#endif
}
void Close([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) {
#ifdef KST_POOL_POISONS
  ASAN_POISON_MEMORY_REGION(block, bytes);
#endif
}

// Blocks are cut from slabs, and slabs from regions of kRegionSlabs taken
// from the heap at once: large allocations of their own, so the nodes do not
// lie scattered between the small strings of the records, which the heap
// then could not merge again once freed. A slab is aligned to its size, so a
// block finds its slab by its address alone. A region whose slabs are all
// cut and have all their blocks back in the store goes back to the heap (a
// long list replaced by a short one leaves no high-water mark behind), once
// the store holds more than kSpareSlabs such slabs of the size.
constexpr std::size_t kSlabBytes = std::size_t{1} << 16;
constexpr std::size_t kMostBlocks = kSlabBytes / kAlign;
constexpr std::size_t kWords = kMostBlocks / 64;

struct Region;

// The head of a slab: which of its blocks are free in the shared store, one
// bit each. Blocks held by a thread or in use have their bit clear.
struct Slab {
  Slab* next;  // every slab cut for the size, in both directions
  Slab* prev;
  Region* region;
  bool partial;  // among the store's slabs with free blocks
  std::uint32_t blocks;
  std::uint32_t free;  // bits set
  std::uint32_t word;  // no bit is set in the words before this one
  std::uint64_t bits[kWords];
};
constexpr std::size_t kFirstBlock = (sizeof(Slab) + kAlign - 1) / kAlign * kAlign;

// The head of a region: the regions of a size are linked for the teardown
// and for giving one back. Its slabs start at the first multiple of
// kSlabBytes after it.
struct Region {
  Region* next;
  Region* prev;
  std::uint32_t cut;    // slabs cut from it
  std::uint32_t empty;  // of those, the ones whose every block is free in the store
};
constexpr std::size_t kRegionBytes = sizeof(Region) + kSlabBytes + kRegionSlabs * kSlabBytes;

Slab* FirstSlab(Region* region) {
  const auto after = reinterpret_cast<std::uintptr_t>(region + 1);
  return reinterpret_cast<Slab*>((after + kSlabBytes - 1) & ~(kSlabBytes - 1));
}

char* FirstBlock(Slab* slab) { return reinterpret_cast<char*>(slab) + kFirstBlock; }
Slab* SlabOf(const void* block) {
  return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(kSlabBytes - 1));
}

// A block's number in its slab: the offset in units of kAlign divided by the
// class's block size in those units, as a multiplication (exact for every
// offset a slab holds: the error of the rounded reciprocal stays below one
// unit for offsets under 2^32 / 16^2).
constexpr std::uint64_t kReciprocal[kClasses] = {
#define KST_R(d) ((std::uint64_t{1} << 32) / (d) + 1)
    KST_R(1), KST_R(2),  KST_R(3),  KST_R(4),  KST_R(5),  KST_R(6),  KST_R(7),  KST_R(8),
    KST_R(9), KST_R(10), KST_R(11), KST_R(12), KST_R(13), KST_R(14), KST_R(15), KST_R(16),
#undef KST_R
};
static_assert(kClasses == 16 && kMostBlocks * 16 * 16 < (std::uint64_t{1} << 32));

std::size_t IndexOf(Slab* slab, const void* block, std::size_t sizeClass) {
  const std::uint64_t units = static_cast<std::uint64_t>(static_cast<const char*>(block) - FirstBlock(slab)) / kAlign;
  return static_cast<std::size_t>((units * kReciprocal[sizeClass]) >> 32);
}

// The shared store of one size: every slab cut for it, and the slabs that
// hold free blocks, the lowest address first (a heap). Blocks are handed out
// in address order, from the lowest slab up, whatever order they came back
// in: after a long run of other work a map's nodes are taken side by side,
// as in a fresh process, and not from wherever the last frees left them;
// and the blocks in use gather in the lowest slabs instead of wandering
// through all that were ever cut.
struct Store {
  std::mutex lock;
  Region* regions = nullptr;
  char* uncut = nullptr;  // the room left in the newest region
  char* uncutEnd = nullptr;
  Slab* slabs = nullptr;
  Slab** partial = nullptr;  // room for every slab held, so adding never fails
  std::size_t partialCount = 0;
  std::size_t partialRoom = 0;
  std::size_t slabCount = 0;
  std::size_t emptyCount = 0;  // slabs whose every block is free in the store
  std::size_t blocks = 0;      // in the slabs held
};
constinit Store g_stores[kClasses];
// Set by the teardown (see there); read under a store's lock.
constinit std::atomic<bool> g_closed{false};

bool InSlab(Slab* slabs, const void* block) {
  for (Slab* slab = slabs; slab; slab = slab->next) {
    const char* const from = FirstBlock(slab);
    const char* const to = reinterpret_cast<const char*>(slab) + kSlabBytes;
    if (static_cast<const char*>(block) >= from && static_cast<const char*>(block) < to) return true;
  }
  return false;
}

// After the teardown: a block of a slab that was kept stays where it is;
// any other goes back to the heap.
void Release(std::size_t sizeClass, void* const* blocks, std::size_t count) {
  const std::size_t bytes = BytesOf(sizeClass);
  Store& store = g_stores[sizeClass];
  for (std::size_t i = 0; i < count; ++i) {
    bool inSlab;
    {
      const std::lock_guard<std::mutex> hold(store.lock);
      inSlab = InSlab(store.slabs, blocks[i]);
    }
    if (!inSlab) {
      Open(blocks[i], bytes);
      ::operator delete(blocks[i]);
    }
  }
}

// The heap's order: the lowest address on top.
bool Above(const Slab* a, const Slab* b) { return std::greater<const Slab*>()(a, b); }

void MarkPartial(Store& store, Slab* slab) {
  slab->partial = true;
  store.partial[store.partialCount++] = slab;
  std::push_heap(store.partial, store.partial + store.partialCount, Above);
}

void DeleteRegion(Region* region) {
  Open(region, kRegionBytes);
  ::operator delete(region);
}

// The slab out of the heap of partial slabs: the last one takes its place
// and moves up or down to where the order wants it.
void Unmark(Store& store, Slab* slab) {
  Slab** const heap = store.partial;
  std::size_t at = static_cast<std::size_t>(std::find(heap, heap + store.partialCount, slab) - heap);
  const std::size_t last = --store.partialCount;
  slab->partial = false;
  if (at == last) return;
  heap[at] = heap[last];
  std::push_heap(heap, heap + at + 1, Above);
  for (;;) {
    const std::size_t left = 2 * at + 1;
    if (left >= last) break;
    std::size_t child = left;
    if (left + 1 < last && Above(heap[left], heap[left + 1])) child = left + 1;
    if (!Above(heap[at], heap[child])) break;
    std::swap(heap[at], heap[child]);
    at = child;
  }
}

// A slab whose every block has come back to the store. Once the store holds
// more such slabs than its spares, the slab's region goes back to the heap
// when all its slabs are cut and such.
void Emptied(Store& store, Slab* slab) {
  ++store.emptyCount;
  Region* const region = slab->region;
  ++region->empty;
  if (store.emptyCount <= kSpareSlabs || region->cut != kRegionSlabs || region->empty != kRegionSlabs) return;
  Slab* const first = FirstSlab(region);
  for (std::size_t i = 0; i < kRegionSlabs; ++i) {
    Slab* const gone = reinterpret_cast<Slab*>(reinterpret_cast<char*>(first) + i * kSlabBytes);
    Unmark(store, gone);
    (gone->prev ? gone->prev->next : store.slabs) = gone->next;
    if (gone->next) gone->next->prev = gone->prev;
    store.blocks -= gone->blocks;
  }
  store.slabCount -= kRegionSlabs;
  store.emptyCount -= kRegionSlabs;
  (region->prev ? region->prev->next : store.regions) = region->next;
  if (region->next) region->next->prev = region->prev;
  DeleteRegion(region);
}

// Marks a thread's blocks free in the store; its lock is held. The blocks
// themselves are not read: their slab and place follow from their
// addresses. Blocks of one slab mostly come together (a map's nodes are
// taken side by side and freed together), so a slab's count and standing
// are brought up to date once for each run of its blocks.
void StoreBlocks(Store& store, std::size_t sizeClass, void* const* blocks, std::size_t count) {
  std::size_t i = 0;
  while (i < count) {
    Slab* const slab = SlabOf(blocks[i]);
    std::size_t lowest = kWords;
    std::uint32_t added = 0;
    for (; i < count && SlabOf(blocks[i]) == slab; ++i, ++added) {
      const std::size_t index = IndexOf(slab, blocks[i], sizeClass);
      slab->bits[index / 64] |= std::uint64_t{1} << (index % 64);
      lowest = std::min(lowest, index / 64);
    }
    slab->free += added;
    slab->word = std::min(slab->word, static_cast<std::uint32_t>(lowest));
    if (!slab->partial) MarkPartial(store, slab);
    if (slab->free == slab->blocks) Emptied(store, slab);
  }
}

// Gives a thread's blocks to the store (or, after the teardown, the heap).
void PushBlocks(std::size_t sizeClass, void* const* blocks, std::size_t count) {
  Store& store = g_stores[sizeClass];
  std::unique_lock<std::mutex> hold(store.lock);
  if (g_closed.load(std::memory_order_relaxed)) {
    hold.unlock();
    Release(sizeClass, blocks, count);
    return;
  }
  StoreBlocks(store, sizeClass, blocks, count);
}

// A run of free blocks: those of one word of a slab's map. A thread takes
// its blocks from a run in address order without touching them before they
// are used.
struct Run {
  char* first;         // the block of the word's bit 0
  std::uint64_t bits;  // the blocks not yet taken
};

// The next word of free blocks of the store's lowest slab; none when the
// store holds no free block.
Run TakeRun(Store& store, std::size_t sizeClass) {
  if (store.partialCount == 0) return Run{nullptr, 0};
  Slab* const slab = store.partial[0];
  // A slab in the heap holds a free block, and none lies before its word.
  while (slab->bits[slab->word] == 0) ++slab->word;
  if (slab->free == slab->blocks) {
    --store.emptyCount;
    --slab->region->empty;
  }
  const Run run{FirstBlock(slab) + slab->word * 64 * BytesOf(sizeClass), slab->bits[slab->word]};
  slab->bits[slab->word] = 0;
  slab->free -= static_cast<std::uint32_t>(__builtin_popcountll(run.bits));
  if (slab->free == 0) {
    slab->partial = false;
    slab->word = kWords;
    std::pop_heap(store.partial, store.partial + store.partialCount, Above);
    --store.partialCount;
  }
  return run;
}

// The blocks of a run not taken go back to the store.
void ReturnRun(Store& store, std::size_t sizeClass, const Run& run) {
  if (run.bits == 0) return;
  Slab* const slab = SlabOf(run.first);
  const std::size_t word = IndexOf(slab, run.first, sizeClass) / 64;
  slab->bits[word] |= run.bits;
  slab->free += static_cast<std::uint32_t>(__builtin_popcountll(run.bits));
  slab->word = std::min(slab->word, static_cast<std::uint32_t>(word));
  if (!slab->partial) MarkPartial(store, slab);
  if (slab->free == slab->blocks) Emptied(store, slab);
}

void* TakeFromRun(Run& run, std::size_t bytes) {
  const auto bit = static_cast<std::size_t>(__builtin_ctzll(run.bits));
  run.bits &= run.bits - 1;
  void* const block = run.first + bit * bytes;
  Open(block, bytes);
  return block;
}

// A new slab for the store, every block free, cut from the newest region
// or a new one; the store's lock is held. Throws std::bad_alloc, the store
// as it was, when memory runs out.
void CutSlab(Store& store, std::size_t sizeClass) {
  if (store.slabCount == store.partialRoom) {
    const std::size_t room = std::max<std::size_t>(16, store.partialRoom * 2);
    Slab** const partial = static_cast<Slab**>(::operator new(room * sizeof(Slab*)));
    std::copy(store.partial, store.partial + store.partialCount, partial);
    ::operator delete(store.partial);
    store.partial = partial;
    store.partialRoom = room;
  }
  if (store.uncut == store.uncutEnd) {
    auto* const region = static_cast<Region*>(::operator new(kRegionBytes));
    region->next = store.regions;
    region->prev = nullptr;
    region->cut = region->empty = 0;
    if (store.regions) store.regions->prev = region;
    store.regions = region;
    store.uncut = reinterpret_cast<char*>(FirstSlab(region));
    store.uncutEnd = store.uncut + kRegionSlabs * kSlabBytes;
  }
  Slab* const slab = reinterpret_cast<Slab*>(store.uncut);
  store.uncut += kSlabBytes;
  slab->region = store.regions;
  ++slab->region->cut;
  ++slab->region->empty;

  const std::size_t blocks = (kSlabBytes - kFirstBlock) / BytesOf(sizeClass);
  slab->partial = false;
  slab->blocks = static_cast<std::uint32_t>(blocks);
  slab->free = static_cast<std::uint32_t>(blocks);
  slab->word = 0;
  for (std::size_t w = 0; w < kWords; ++w) {
    const std::size_t from = w * 64;
    slab->bits[w] = from >= blocks        ? 0
                    : blocks - from >= 64 ? ~std::uint64_t{0}
                                          : (std::uint64_t{1} << (blocks - from)) - 1;
  }
  Close(FirstBlock(slab), kSlabBytes - kFirstBlock);
  slab->next = store.slabs;
  slab->prev = nullptr;
  if (store.slabs) store.slabs->prev = slab;
  store.slabs = slab;
  ++store.slabCount;
  ++store.emptyCount;
  store.blocks += blocks;
  MarkPartial(store, slab);
}

// A run from the store, a new slab cut when it has no free block. With
// `one`, a single block is taken and the rest of the run stays in the store;
// after the teardown that block is one of the heap's own.
Run PopRun(std::size_t sizeClass, bool one) {
  const std::size_t bytes = BytesOf(sizeClass);
  Store& store = g_stores[sizeClass];
  const std::lock_guard<std::mutex> hold(store.lock);
  if (g_closed.load(std::memory_order_relaxed)) {
    char* const block = static_cast<char*>(::operator new(bytes));
    Close(block, bytes);
    return Run{block, 1};
  }
  if (store.partialCount == 0) CutSlab(store, sizeClass);
  Run run = TakeRun(store, sizeClass);
  if (one) {
    const std::uint64_t lowest = run.bits & -run.bits;
    ReturnRun(store, sizeClass, Run{run.first, run.bits & ~lowest});
    run.bits = lowest;
  }
  return run;
}

// One thread's blocks of one size: a run of free blocks from the store,
// which it takes from, and the blocks it gave back, gathered in an array
// (made on its first give) until a batch is full or it takes its next run.
// Every block taken comes from the store, lowest address first: blocks
// freed here do not go out again ahead of lower ones, so what stays in use
// after a large map is freed lies in the fewest slabs, and the regions
// around it can go back to the heap. Handing the gathered blocks to the
// store reads none of them, so no cache miss is waited for block by block.
struct Cache {
  Run run;
  void** given;  // room for kBatch blocks
  void** at;     // the next free place in `given`; at == end: a give goes the slow way
  void** end;
};

enum class State : unsigned char { kNew, kOpen, kClosed };

struct ThreadCaches {
  Cache caches[kClasses];
  // kClosed once the thread ends (or the pool is torn down): blocks then go
  // straight to the store.
  State state;
};

// Trivially destructible, and the thread's end is seen through a thread key:
// a thread-local destructor would keep the module mapped after its unload.
constinit thread_local ThreadCaches t_pool{};

// Empties the calling thread's blocks into the store (or the heap).
void HandBack() {
  for (std::size_t c = 0; c < kClasses; ++c) {
    Cache& cache = t_pool.caches[c];
    if (cache.given) {
      PushBlocks(c, cache.given, static_cast<std::size_t>(cache.at - cache.given));
      ::operator delete(cache.given);
    }
    if (cache.run.bits != 0) {
      Store& store = g_stores[c];
      const std::lock_guard<std::mutex> hold(store.lock);
      if (!g_closed.load(std::memory_order_relaxed)) ReturnRun(store, c, cache.run);
    }
    cache = Cache{};
  }
  t_pool.state = State::kClosed;
}

pthread_key_t g_threadEnd;
std::once_flag g_threadEndOnce;
bool g_threadEndMade = false;

void ThreadEnds(void*) { HandBack(); }

// The first use on a thread: its lists are handed back when it ends. Without
// a thread key the thread works on the store alone.
void Enrol() {
  std::call_once(g_threadEndOnce, [] { g_threadEndMade = pthread_key_create(&g_threadEnd, &ThreadEnds) == 0; });
  const bool watched = g_threadEndMade && pthread_setspecific(g_threadEnd, &t_pool) == 0;
  t_pool.state = watched ? State::kOpen : State::kClosed;
}

// Torn down when the module is unloaded or the process ends, after every
// other static object of the module (the priority makes it the first made,
// so the last destroyed). When every block cut is back in the store or in
// this thread's lists, the slabs go back to the heap; a block still held
// elsewhere (a map never freed, another thread's lists) keeps its slabs as
// they are. From then on blocks are taken from the heap one by one and go
// back there.
struct Teardown {
  Teardown() noexcept {}
  ~Teardown() {
    g_closed.store(true, std::memory_order_relaxed);
    Slab* slabs[kClasses];
    Region* regions[kClasses];
    std::size_t cut[kClasses];
    std::size_t free[kClasses];
    for (std::size_t c = 0; c < kClasses; ++c) {
      Store& store = g_stores[c];
      const std::lock_guard<std::mutex> hold(store.lock);
      slabs[c] = std::exchange(store.slabs, nullptr);
      regions[c] = std::exchange(store.regions, nullptr);
      store.uncut = store.uncutEnd = nullptr;
      cut[c] = std::exchange(store.blocks, 0);
      ::operator delete(std::exchange(store.partial, nullptr));
      store.partialCount = store.partialRoom = store.slabCount = store.emptyCount = 0;
      free[c] = 0;
      for (Slab* slab = slabs[c]; slab; slab = slab->next) free[c] += slab->free;
    }
    if (g_threadEndMade) pthread_key_delete(g_threadEnd);
    for (std::size_t c = 0; c < kClasses; ++c) {
      Cache& cache = t_pool.caches[c];
      free[c] += static_cast<std::size_t>(cache.at - cache.given);
      free[c] += static_cast<std::size_t>(__builtin_popcountll(cache.run.bits));
      ::operator delete(cache.given);
      cache = Cache{};
      if (free[c] == cut[c]) {
        for (Region* region = regions[c]; region;) DeleteRegion(std::exchange(region, region->next));
      } else {
        const std::lock_guard<std::mutex> hold(g_stores[c].lock);
        g_stores[c].slabs = slabs[c];
        g_stores[c].regions = regions[c];
      }
    }
    t_pool.state = State::kClosed;
  }
};
__attribute__((init_priority(101))) Teardown g_teardown;

// Take when the thread's run is used up or the thread is new or ended: the
// blocks it gave back go to the store, and a new run comes from it, under
// one hold of its lock.
[[gnu::noinline]] void* TakeSlow(std::size_t sizeClass) {
  const std::size_t bytes = BytesOf(sizeClass);
  if (t_pool.state == State::kNew) Enrol();
  if (t_pool.state == State::kClosed) {
    Run run = PopRun(sizeClass, true);
    return TakeFromRun(run, bytes);
  }
  Cache& cache = t_pool.caches[sizeClass];
  Store& store = g_stores[sizeClass];
  {
    const std::lock_guard<std::mutex> hold(store.lock);
    if (!g_closed.load(std::memory_order_relaxed)) {
      StoreBlocks(store, sizeClass, cache.given, static_cast<std::size_t>(cache.at - cache.given));
      cache.at = cache.given;
      if (store.partialCount == 0) CutSlab(store, sizeClass);
      cache.run = TakeRun(store, sizeClass);
      return TakeFromRun(cache.run, bytes);
    }
  }
  Run run = PopRun(sizeClass, true);
  return TakeFromRun(run, bytes);
}

// Give when the thread's array is full or not made, or the thread is new or
// ended.
[[gnu::noinline]] void GiveSlow(void* block, std::size_t sizeClass) noexcept {
  const std::size_t bytes = BytesOf(sizeClass);
  Close(block, bytes);
  if (t_pool.state == State::kNew) Enrol();
  Cache& cache = t_pool.caches[sizeClass];
  if (t_pool.state == State::kOpen && !cache.given) {
    cache.given = static_cast<void**>(::operator new(kBatch * sizeof(void*), std::nothrow));
    cache.at = cache.given;
    cache.end = cache.given ? cache.given + kBatch : nullptr;
  }
  if (t_pool.state == State::kClosed || !cache.given) {
    PushBlocks(sizeClass, &block, 1);
    return;
  }
  if (cache.at == cache.end) {
    PushBlocks(sizeClass, cache.given, kBatch);
    cache.at = cache.given;
  }
  *cache.at++ = block;
}

}  // namespace

std::size_t SlabsHeld(std::size_t size) {
  Store& store = g_stores[ClassOf(size)];
  const std::lock_guard<std::mutex> hold(store.lock);
  return store.slabCount;
}

void* Take(std::size_t size) {
  const std::size_t sizeClass = ClassOf(size);
  // A thread that is new or ended holds no run.
  Cache& cache = t_pool.caches[sizeClass];
  if (cache.run.bits != 0) [[likely]]
    return TakeFromRun(cache.run, BytesOf(sizeClass));
  return TakeSlow(sizeClass);
}

void Give(void* block, std::size_t size) noexcept {
  const std::size_t sizeClass = ClassOf(size);
#ifdef KST_POOL_POISONS
  // A block given back twice would be handed out twice.
  if (__asan_address_is_poisoned(block)) __builtin_trap();
#endif
  // A thread that is new or ended has no room for blocks.
  Cache& cache = t_pool.caches[sizeClass];
  if (cache.at == cache.end) [[unlikely]] {
    GiveSlow(block, sizeClass);
    return;
  }
  Close(block, BytesOf(sizeClass));
  *cache.at++ = block;
}

}  // namespace NodePool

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

// A free block in a thread's list.
struct Free {
  Free* next;
};

// Size class c holds blocks of (c + 1) * kAlign bytes.
constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t kClasses = kLargest / kAlign;

std::size_t ClassOf(std::size_t size) { return (std::max(size, sizeof(Free)) - 1) / kAlign; }
std::size_t BytesOf(std::size_t sizeClass) { return (sizeClass + 1) * kAlign; }

// A free block is poisoned but for the moments the pool reads or writes its
// link.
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
void Release(std::size_t sizeClass, Free* list) {
  const std::size_t bytes = BytesOf(sizeClass);
  Store& store = g_stores[sizeClass];
  while (list) {
    Open(list, bytes);
    Free* const next = list->next;
    bool inSlab;
    {
      const std::lock_guard<std::mutex> hold(store.lock);
      inSlab = InSlab(store.slabs, list);
    }
    if (!inSlab) ::operator delete(list);
    list = next;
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

// Gives a thread's list of blocks to the store.
void PushBatch(std::size_t sizeClass, Free* list) {
  const std::size_t bytes = BytesOf(sizeClass);
  Store& store = g_stores[sizeClass];
  std::unique_lock<std::mutex> hold(store.lock);
  if (g_closed.load(std::memory_order_relaxed)) {
    hold.unlock();
    Release(sizeClass, list);
    return;
  }
  while (list) {
    Free* const block = list;
    Open(block, bytes);
    list = block->next;
    Close(block, bytes);
    Slab* const slab = SlabOf(block);
    const std::size_t index = IndexOf(slab, block, sizeClass);
    slab->bits[index / 64] |= std::uint64_t{1} << (index % 64);
    ++slab->free;
    slab->word = std::min(slab->word, static_cast<std::uint32_t>(index / 64));
    if (!slab->partial) MarkPartial(store, slab);
    if (slab->free == slab->blocks) Emptied(store, slab);
  }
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

// One thread's free blocks of one size: the blocks it gave back, in a list
// and at most one full batch in reserve (so a thread that takes and gives
// around a batch boundary does not trade with the store on every block),
// and a run from the store.
struct Cache {
  Free* list;
  std::size_t count;
  Free* full;
  Run run;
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

// Empties the calling thread's lists into the store (or the heap).
void HandBack() {
  for (std::size_t c = 0; c < kClasses; ++c) {
    Cache& cache = t_pool.caches[c];
    if (cache.list) PushBatch(c, cache.list);
    if (cache.full) PushBatch(c, cache.full);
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
      free[c] += cache.count + (cache.full ? kBatch : 0);
      free[c] += static_cast<std::size_t>(__builtin_popcountll(cache.run.bits));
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

Free* Pop(Cache& cache, std::size_t bytes) {
  Free* const block = cache.list;
  Open(block, bytes);
  cache.list = block->next;
  --cache.count;
  // The next block is most likely cold and is written soon: fetched now, it
  // is in the cache by then.
  __builtin_prefetch(cache.list, 1);
  return block;
}

// Take when the thread's list and run are empty or the thread is new or
// ended.
[[gnu::noinline]] void* TakeSlow(std::size_t sizeClass) {
  const std::size_t bytes = BytesOf(sizeClass);
  if (t_pool.state == State::kNew) Enrol();
  if (t_pool.state == State::kClosed) {
    Run run = PopRun(sizeClass, true);
    return TakeFromRun(run, bytes);
  }
  Cache& cache = t_pool.caches[sizeClass];
  if (cache.list) return Pop(cache, bytes);
  if (cache.run.bits != 0) return TakeFromRun(cache.run, bytes);
  if (cache.full) {
    cache.list = cache.full;
    cache.full = nullptr;
    cache.count = kBatch;
    return Pop(cache, bytes);
  }
  cache.run = PopRun(sizeClass, false);
  return TakeFromRun(cache.run, bytes);
}

void Push(Cache& cache, Free* freed, std::size_t bytes) {
  freed->next = cache.list;
  Close(freed, bytes);
  cache.list = freed;
  ++cache.count;
}

// Give when the thread's list is a batch full or the thread is new or ended.
[[gnu::noinline]] void GiveSlow(Free* freed, std::size_t sizeClass) noexcept {
  const std::size_t bytes = BytesOf(sizeClass);
  if (t_pool.state == State::kNew) Enrol();
  if (t_pool.state == State::kClosed) {
    freed->next = nullptr;
    Close(freed, bytes);
    PushBatch(sizeClass, freed);
    return;
  }
  Cache& cache = t_pool.caches[sizeClass];
  Push(cache, freed, bytes);
  if (cache.count >= kBatch) {
    if (cache.full) PushBatch(sizeClass, cache.full);
    cache.full = cache.list;
    cache.list = nullptr;
    cache.count = 0;
  }
}

}  // namespace

std::size_t SlabsHeld(std::size_t size) {
  Store& store = g_stores[ClassOf(size)];
  const std::lock_guard<std::mutex> hold(store.lock);
  return store.slabCount;
}

void* Take(std::size_t size) {
  const std::size_t sizeClass = ClassOf(size);
  Cache& cache = t_pool.caches[sizeClass];
  if (t_pool.state == State::kOpen) [[likely]] {
    if (cache.list) return Pop(cache, BytesOf(sizeClass));
    if (cache.run.bits != 0) return TakeFromRun(cache.run, BytesOf(sizeClass));
  }
  return TakeSlow(sizeClass);
}

void Give(void* block, std::size_t size) noexcept {
  const std::size_t sizeClass = ClassOf(size);
#ifdef KST_POOL_POISONS
  // A block given back twice would be handed out twice.
  if (__asan_address_is_poisoned(block)) __builtin_trap();
#endif
  Free* const freed = static_cast<Free*>(block);
  Cache& cache = t_pool.caches[sizeClass];
  if (t_pool.state != State::kOpen || cache.count + 1 >= kBatch) [[unlikely]] {
    GiveSlow(freed, sizeClass);
    return;
  }
  Push(cache, freed, BytesOf(sizeClass));
}

}  // namespace NodePool

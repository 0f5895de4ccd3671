#include "core/node_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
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

// A free block: linked into its list; the first block of a batch in the
// shared store also links the next batch and counts its own.
struct Free {
  Free* next;
  Free* nextBatch;
  std::size_t count;
};

// Size class c holds blocks of (c + 1) * kAlign bytes; every block is at
// least a Free.
constexpr std::size_t kAlign = alignof(std::max_align_t);
constexpr std::size_t kClasses = kLargest / kAlign;

std::size_t ClassOf(std::size_t size) { return (std::max(size, sizeof(Free)) - 1) / kAlign; }
std::size_t BytesOf(std::size_t sizeClass) { return (sizeClass + 1) * kAlign; }

// A free block is poisoned but for the moments the pool reads or writes its
// links.
void Open([[maybe_unused]] Free* block, [[maybe_unused]] std::size_t bytes) {
#ifdef KST_POOL_POISONS
  ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#endif
}
void Close([[maybe_unused]] Free* block, [[maybe_unused]] std::size_t bytes) {
#ifdef KST_POOL_POISONS
  ASAN_POISON_MEMORY_REGION(block, bytes);
#endif
}

// Blocks are cut from slabs of this many batches: large allocations of
// their own, so the nodes do not lie scattered between the small strings of
// the records, which the heap then could not merge again once freed.
constexpr std::size_t kSlabBatches = 8;

// A slab: one heap allocation, cut into blocks after this header.
struct alignas(std::max_align_t) Slab {
  Slab* next;
  std::size_t bytes;
};

// The shared store of one size: batches given up by the threads, and every
// slab cut for the size with the count of its blocks.
struct Store {
  std::mutex lock;
  Free* batches = nullptr;
  Slab* slabs = nullptr;
  std::size_t blocks = 0;
};
constinit Store g_stores[kClasses];
// Set by the teardown (see there); read under a store's lock.
constinit std::atomic<bool> g_closed{false};

bool InSlab(const Slab* slabs, const void* block) {
  for (const Slab* slab = slabs; slab; slab = slab->next) {
    const char* const from = reinterpret_cast<const char*>(slab + 1);
    const char* const to = reinterpret_cast<const char*>(slab) + slab->bytes;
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

void PushBatch(std::size_t sizeClass, Free* head, std::size_t count) {
  const std::size_t bytes = BytesOf(sizeClass);
  Store& store = g_stores[sizeClass];
  std::unique_lock<std::mutex> hold(store.lock);
  if (g_closed.load(std::memory_order_relaxed)) {
    hold.unlock();
    Release(sizeClass, head);
    return;
  }
  Open(head, bytes);
  head->count = count;
  head->nextBatch = store.batches;
  Close(head, bytes);
  store.batches = head;
}

// A new slab cut into batches, in address order so that blocks taken one
// after another lie side by side; the first batch is returned, the others go
// to the store.
Free* CutSlab(std::size_t sizeClass, std::size_t& count) {
  const std::size_t bytes = BytesOf(sizeClass);
  const std::size_t blocks = kSlabBatches * kBatch;
  Slab* const slab = static_cast<Slab*>(::operator new(sizeof(Slab) + blocks * bytes));
  slab->bytes = sizeof(Slab) + blocks * bytes;
  char* const first = reinterpret_cast<char*>(slab + 1);
  Free* heads[kSlabBatches];
  for (std::size_t b = 0; b < kSlabBatches; ++b) {
    for (std::size_t i = 0; i < kBatch; ++i) {
      Free* const block = reinterpret_cast<Free*>(first + (b * kBatch + i) * bytes);
      block->next = i + 1 < kBatch ? reinterpret_cast<Free*>(first + (b * kBatch + i + 1) * bytes) : nullptr;
      block->count = kBatch;
      if (i == 0) heads[b] = block;
      Close(block, bytes);
    }
  }
  Store& store = g_stores[sizeClass];
  const std::lock_guard<std::mutex> hold(store.lock);
  slab->next = store.slabs;
  store.slabs = slab;
  store.blocks += blocks;
  for (std::size_t b = 1; b < kSlabBatches; ++b) {
    Open(heads[b], bytes);
    heads[b]->nextBatch = store.batches;
    Close(heads[b], bytes);
    store.batches = heads[b];
  }
  count = kBatch;
  return heads[0];
}

// A batch from the store, or else a new slab's first. After the teardown:
// one block of its own.
Free* PopBatch(std::size_t sizeClass, std::size_t& count) {
  const std::size_t bytes = BytesOf(sizeClass);
  Store& store = g_stores[sizeClass];
  {
    const std::lock_guard<std::mutex> hold(store.lock);
    if (g_closed.load(std::memory_order_relaxed)) {
      Free* const block = static_cast<Free*>(::operator new(bytes));
      block->next = nullptr;
      Close(block, bytes);
      count = 1;
      return block;
    }
    if (Free* const head = store.batches) {
      Open(head, bytes);
      store.batches = head->nextBatch;
      count = head->count;
      Close(head, bytes);
      return head;
    }
  }
  return CutSlab(sizeClass, count);
}

// One thread's free blocks of one size: the list in use and at most one full
// batch in reserve, so a thread that takes and gives around a batch boundary
// does not trade with the store on every block.
struct Cache {
  Free* list;
  std::size_t count;
  Free* full;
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
    if (cache.list) PushBatch(c, cache.list, cache.count);
    if (cache.full) PushBatch(c, cache.full, kBatch);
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
    Free* held[kClasses];
    Slab* slabs[kClasses];
    std::size_t cut[kClasses];
    for (std::size_t c = 0; c < kClasses; ++c) {
      Store& store = g_stores[c];
      const std::lock_guard<std::mutex> hold(store.lock);
      held[c] = std::exchange(store.batches, nullptr);
      slabs[c] = std::exchange(store.slabs, nullptr);
      cut[c] = std::exchange(store.blocks, 0);
    }
    if (g_threadEndMade) pthread_key_delete(g_threadEnd);
    for (std::size_t c = 0; c < kClasses; ++c) {
      const std::size_t bytes = BytesOf(c);
      Cache& cache = t_pool.caches[c];
      std::size_t free = cache.count + (cache.full ? kBatch : 0);
      cache = Cache{};
      for (Free* batch = held[c]; batch;) {
        Open(batch, bytes);
        free += batch->count;
        batch = batch->nextBatch;
      }
      if (free == cut[c]) {
        for (Slab* slab = slabs[c]; slab;) ::operator delete(std::exchange(slab, slab->next));
      } else {
        const std::lock_guard<std::mutex> hold(g_stores[c].lock);
        g_stores[c].slabs = slabs[c];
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

// Take when the thread's list is empty or the thread is new or ended.
[[gnu::noinline]] void* TakeSlow(std::size_t sizeClass) {
  const std::size_t bytes = BytesOf(sizeClass);
  if (t_pool.state == State::kNew) Enrol();
  if (t_pool.state == State::kClosed) {
    std::size_t count = 0;
    Free* const head = PopBatch(sizeClass, count);
    Open(head, bytes);
    if (Free* const rest = head->next) PushBatch(sizeClass, rest, count - 1);
    return head;
  }
  Cache& cache = t_pool.caches[sizeClass];
  if (!cache.list) {
    if (cache.full) {
      cache.list = cache.full;
      cache.full = nullptr;
      cache.count = kBatch;
    } else {
      cache.list = PopBatch(sizeClass, cache.count);
    }
  }
  return Pop(cache, bytes);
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
    PushBatch(sizeClass, freed, 1);
    return;
  }
  Cache& cache = t_pool.caches[sizeClass];
  Push(cache, freed, bytes);
  if (cache.count >= kBatch) {
    if (cache.full) PushBatch(sizeClass, cache.full, kBatch);
    cache.full = cache.list;
    cache.list = nullptr;
    cache.count = 0;
  }
}

}  // namespace

void* Take(std::size_t size) {
  const std::size_t sizeClass = ClassOf(size);
  Cache& cache = t_pool.caches[sizeClass];
  if (t_pool.state != State::kOpen || !cache.list) [[unlikely]] return TakeSlow(sizeClass);
  return Pop(cache, BytesOf(sizeClass));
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

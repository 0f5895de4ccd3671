#include "core/node_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>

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

// Every block is one allocation of its own, so whatever happens to the pool
// any block can still go back to the heap: when the module is unloaded or the
// process ends, the pool frees what it holds and from then on passes blocks
// straight to the heap.
Free* NewBlock(std::size_t bytes) { return static_cast<Free*>(::operator new(bytes)); }
void DeleteList(Free* list, std::size_t bytes) {
  while (list) {
    Open(list, bytes);
    Free* const next = list->next;
    ::operator delete(list);
    list = next;
  }
}

// The shared store of one size: batches given up by the threads.
struct Store {
  std::mutex lock;
  Free* batches = nullptr;
};
constinit Store g_stores[kClasses];
// Set when the pool is torn down; read under a store's lock.
constinit std::atomic<bool> g_closed{false};

void PushBatch(std::size_t sizeClass, Free* head, std::size_t count) {
  const std::size_t bytes = BytesOf(sizeClass);
  Store& store = g_stores[sizeClass];
  std::unique_lock<std::mutex> hold(store.lock);
  if (g_closed.load(std::memory_order_relaxed)) {
    hold.unlock();
    DeleteList(head, bytes);
    return;
  }
  Open(head, bytes);
  head->count = count;
  head->nextBatch = store.batches;
  Close(head, bytes);
  store.batches = head;
}

// A batch from the store, or else new blocks, linked in the order they were
// made so that blocks taken one after another tend to lie side by side.
// After the teardown: one new block.
Free* PopBatch(std::size_t sizeClass, std::size_t& count) {
  const std::size_t bytes = BytesOf(sizeClass);
  Store& store = g_stores[sizeClass];
  bool closed;
  {
    const std::lock_guard<std::mutex> hold(store.lock);
    closed = g_closed.load(std::memory_order_relaxed);
    if (Free* const head = closed ? nullptr : store.batches) {
      Open(head, bytes);
      store.batches = head->nextBatch;
      count = head->count;
      Close(head, bytes);
      return head;
    }
  }
  Free* const head = NewBlock(bytes);
  Free* tail = head;
  count = 1;
  // Short of memory, a shorter batch will do.
  try {
    for (; !closed && count < kBatch; ++count) {
      Free* const block = NewBlock(bytes);
      tail->next = block;
      Close(tail, bytes);
      tail = block;
    }
  } catch (const std::bad_alloc&) {
  }
  tail->next = nullptr;
  Close(tail, bytes);
  return head;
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

// Torn down when the module is unloaded or the process ends: every block
// held goes back to the heap. Other threads' lists are theirs to keep; they
// are valid blocks and whatever those threads give back later goes to the
// heap.
struct Teardown {
  ~Teardown() {
    // From here on blocks given back go to the heap; what the store holds is
    // taken out under each lock, so no thread reads a batch being freed.
    g_closed.store(true, std::memory_order_relaxed);
    Free* held[kClasses];
    for (std::size_t c = 0; c < kClasses; ++c) {
      const std::lock_guard<std::mutex> hold(g_stores[c].lock);
      held[c] = g_stores[c].batches;
      g_stores[c].batches = nullptr;
    }
    if (g_threadEndMade) pthread_key_delete(g_threadEnd);
    HandBack();
    for (std::size_t c = 0; c < kClasses; ++c) {
      const std::size_t bytes = BytesOf(c);
      for (Free* batch = held[c]; batch;) {
        Open(batch, bytes);
        Free* const next = batch->nextBatch;
        DeleteList(batch, bytes);
        batch = next;
      }
    }
  }
};
Teardown g_teardown;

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

#include "core/node_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "core/qv_property.h"

namespace {

QVProperty MakeRecord(int fields) {
  QVProperty record;
  for (int f = 0; f < fields; ++f) record[QVString::FromInt(f)] = "value";
  return record;
}

void Remember(const QVProperty& record, std::set<const void*>& nodes) {
  for (const auto& field : record) nodes.insert(&field);
}

// A reader thread hands record after record to a worker thread that frees
// them. The worker's freed nodes must come back to the reader: the nodes ever
// used stay a few records' worth however many rounds run.
TEST(NodePool, NodesFreedOnAnotherThreadAreReused) {
  constexpr int kRounds = 60;
  constexpr int kFields = 2000;
  std::mutex lock;
  std::condition_variable changed;
  std::unique_ptr<QVProperty> handed;
  bool done = false;
  std::set<const void*> nodes;

  std::thread worker([&] {
    for (;;) {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return handed || done; });
      if (!handed) return;
      std::unique_ptr<QVProperty> record = std::move(handed);
      changed.notify_all();
      hold.unlock();
      record.reset();
    }
  });
  std::thread reader([&] {
    for (int round = 0; round < kRounds; ++round) {
      auto record = std::make_unique<QVProperty>(MakeRecord(kFields));
      Remember(*record, nodes);
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return !handed; });
      handed = std::move(record);
      changed.notify_all();
    }
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return !handed; });
    done = true;
    changed.notify_all();
  });
  reader.join();
  worker.join();
  EXPECT_LE(nodes.size(), 4u * kFields);
}

// A record that lives until its thread ends is freed after the thread's own
// free lists were handed back; its nodes still serve the threads after it.
TEST(NodePool, NodesFreedAsAThreadEndsAreReused) {
  constexpr int kThreads = 20;
  constexpr int kFields = 1000;
  std::set<const void*> nodes;
  for (int t = 0; t < kThreads; ++t) {
    std::thread([&] {
      thread_local QVProperty record;
      record = MakeRecord(kFields);
      Remember(record, nodes);
    }).join();
  }
  EXPECT_LE(nodes.size(), 3u * kFields);
}

// Blocks given back in any order are taken again in address order, so a map
// made after a long run of other work has its nodes side by side; a slab's
// end is a step.
TEST(NodePool, BlocksGivenBackScatteredAreTakenInAddressOrder) {
  constexpr std::size_t kSize = 96;
  constexpr int kBlocks = 20000;
  int sideBySide = 0;
  std::thread([&] {
    std::vector<void*> blocks;
    for (int i = 0; i < kBlocks; ++i) blocks.push_back(NodePool::Take(kSize));
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(29));
    for (void* block : blocks) NodePool::Give(block, kSize);
    blocks.clear();
    for (int i = 0; i < kBlocks; ++i) blocks.push_back(NodePool::Take(kSize));
    for (int i = 1; i < kBlocks; ++i)
      sideBySide += static_cast<char*>(blocks[i]) - static_cast<char*>(blocks[i - 1]) == kSize;
    for (void* block : blocks) NodePool::Give(block, kSize);
  }).join();
  EXPECT_GE(sideBySide, kBlocks * 9 / 10);
}

// Blocks of every size come back aligned for any type and distinct, also
// when they are taken again after going through the shared store (several
// batches, given back in another order than taken).
TEST(NodePool, BlocksOfEachSize) {
  std::vector<std::size_t> sizes = {1, 24, 100};
  for (std::size_t size = 16; size <= NodePool::kLargest; size += 16) sizes.push_back(size);
  for (std::size_t size : sizes) {
    for (int round = 0; round < 2; ++round) {
      std::vector<void*> blocks;
      for (int i = 0; i < 3000; ++i) blocks.push_back(NodePool::Take(size));
      std::set<void*> distinct(blocks.begin(), blocks.end());
      EXPECT_EQ(distinct.size(), blocks.size()) << size;
      for (void* block : blocks) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
        std::memset(block, 0x5A, size);
      }
      std::reverse(blocks.begin() + 1000, blocks.end());
      for (void* block : blocks) NodePool::Give(block, size);
    }
  }
}

// A long list freed (on a thread that then ends, so no block stays in a
// thread's lists): the slabs cut for its blocks go back to the heap, and the
// store keeps no more than its spares and the region it cuts from; a list
// of records does the same.
TEST(NodePool, SlabsOfAFreedListGoBackToTheHeap) {
  constexpr std::size_t kSlabs = 64;
  for (const std::size_t size : {std::size_t{48}, std::size_t{200}}) {
    const std::size_t before = NodePool::SlabsHeld(size);
    std::size_t during = 0;
    std::thread([&] {
      std::vector<void*> blocks(kSlabs * (std::size_t{1} << 16) / size);
      for (void*& block : blocks) block = NodePool::Take(size);
      during = NodePool::SlabsHeld(size);
      for (void* block : blocks) NodePool::Give(block, size);
    }).join();
    EXPECT_GE(during, kSlabs - 2) << size;
    EXPECT_LE(NodePool::SlabsHeld(size), before + NodePool::kSpareSlabs + NodePool::kRegionSlabs) << size;
  }
  using Node = std::pair<const QVString, QVString>;
  std::size_t most = 0;
  std::size_t after = 0;
  std::thread([&] {
    std::vector<QVProperty> list(20000, MakeRecord(20));
    for (std::size_t size = 16; size <= NodePool::kLargest; size += 16) most += NodePool::SlabsHeld(size);
    list = std::vector<QVProperty>(10, MakeRecord(20));
  }).join();
  for (std::size_t size = 16; size <= NodePool::kLargest; size += 16) after += NodePool::SlabsHeld(size);
  EXPECT_GE(most, 20000 * 20 * sizeof(Node) >> 16);
  EXPECT_LE(after, most / 4);
}

// A long list freed in another order than it was made (sorted anew, say),
// then a short one made on the same thread, which goes on: the short one's
// nodes come from the lowest free blocks, not from the last ones freed,
// which lie anywhere in the long list's regions. So those regions go back to
// the heap while the thread still runs, but for the spares and the regions
// the short list and the next cuts use.
TEST(NodePool, AShortListAfterALongOneLeavesItsRegionsFree) {
  using Node = std::pair<const QVString, QVString>;
  const auto held = [] {
    std::size_t slabs = 0;
    for (std::size_t size = 16; size <= NodePool::kLargest; size += 16) slabs += NodePool::SlabsHeld(size);
    return slabs;
  };
  std::size_t before = 0;
  std::size_t most = 0;
  std::size_t after = 0;
  std::thread([&] {
    before = held();
    std::vector<QVProperty> list(6000, MakeRecord(20));
    std::shuffle(list.begin(), list.end(), std::mt19937(7));
    most = held();
    list.clear();
    for (int i = 0; i < 10; ++i) list.push_back(MakeRecord(20));
    after = held();
  }).join();
  EXPECT_GE(most, before + 6000 * 20 * sizeof(Node) / (std::size_t{1} << 16));
  EXPECT_LE(after, before + NodePool::kSpareSlabs + 2 * NodePool::kRegionSlabs) << "of " << most;
}

// Regions go back to the heap while slabs of other regions, at lower and
// higher addresses, wait in the store with free blocks: the blocks taken
// next still come lowest address first, slab after slab, as the store
// promises.
TEST(NodePool, AfterRegionsGoBackBlocksAreStillTakenLowestFirst) {
  constexpr std::size_t kSize = 128;
  constexpr std::size_t kSlab = std::size_t{1} << 16;
  constexpr std::size_t kPerSlab = kSlab / kSize;
  constexpr std::size_t kRegionBlocks = NodePool::kRegionSlabs * kPerSlab;
  const auto slabOf = [](const void* block) { return reinterpret_cast<std::uintptr_t>(block) & ~(kSlab - 1); };
  std::vector<void*> kept;
  std::size_t keptSlabs = 0;
  std::size_t before = 0;
  std::thread([&] {
    std::vector<void*> blocks(8 * kRegionBlocks);
    for (void*& block : blocks) block = NodePool::Take(kSize);
    // One block kept in every slab of the first two and the last two
    // regions' worth, which lie on both sides of the ones between (the heap
    // places regions upwards or downwards). The slabs between wait in the
    // store first, all but a block each; then the kept slabs do; then the
    // last blocks between come, and their regions go while the kept slabs
    // wait.
    const auto keeps = [&](std::size_t i) { return i < 2 * kRegionBlocks || i >= 6 * kRegionBlocks; };
    std::set<std::uintptr_t> slabs;
    std::vector<void*> last;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (keeps(i)) continue;
      if (slabs.insert(slabOf(blocks[i])).second)
        last.push_back(blocks[i]);
      else
        NodePool::Give(blocks[i], kSize);
    }
    slabs.clear();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (!keeps(i)) continue;
      if (slabs.insert(slabOf(blocks[i])).second)
        kept.push_back(blocks[i]);
      else
        NodePool::Give(blocks[i], kSize);
    }
    keptSlabs = slabs.size();
    before = NodePool::SlabsHeld(kSize);
    // The thread's gathered blocks go to the store as it ends.
    for (void* block : last) NodePool::Give(block, kSize);
  }).join();
  ASSERT_GE(before, NodePool::SlabsHeld(kSize) + 2 * NodePool::kRegionSlabs);
  std::vector<void*> taken;
  // Every free block the store holds, up to the first of a slab cut anew.
  std::thread([&] {
    const std::size_t held = NodePool::SlabsHeld(kSize);
    while (NodePool::SlabsHeld(kSize) == held) taken.push_back(NodePool::Take(kSize));
  }).join();
  ASSERT_GE(taken.size(), keptSlabs * kPerSlab / 2);
  std::size_t backwards = 0;
  for (std::size_t i = 1; i + 1 < taken.size(); ++i) backwards += slabOf(taken[i]) < slabOf(taken[i - 1]);
  EXPECT_EQ(backwards, 0u);
  for (void* block : taken) NodePool::Give(block, kSize);
  for (void* block : kept) NodePool::Give(block, kSize);
}

}  // namespace

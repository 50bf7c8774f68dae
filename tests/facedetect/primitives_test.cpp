// Detector primitives: aligned allocation, bump manager, block storage,
// sequences, partition and the integer square roots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "cascade_test_support.h"
#include "qf_memory.h"
#include "qf_sqrt.h"
#include "qf_storage.h"

using namespace facedetect;

namespace {

// Adds nothing to the shared fixture, which supplies pool_; the subclass only gives these tests
// their own suite name.
class PoolTest : public cascade_test::PoolFixture {};

TEST_F(PoolTest, AlignedAllocation) {
  // One byte over 1 GiB is refused, with or without a pool.
  EXPECT_EQ(fpqf_qfAlloc(0x40000001u, pool_), nullptr);
  EXPECT_EQ(fpqf_qfAlloc(0x40000001u, nullptr), nullptr);
  std::vector<void*> blocks;
  for (uint32_t size : {1u, 7u, 31u, 4095u, 4096u, 10000u}) {
    void* p = fpqf_qfAlloc(size, pool_);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    std::memset(p, 0xAB, size);  // the whole block is usable
    blocks.push_back(p);
  }
  const int64_t before = GetMaxAllocMemSize(pool_);
  for (void*& p : blocks) {
    // Freeing takes the pointer's address and nulls it, so the loop must bind by reference to see
    // the change.
    fpqf_qfFree(&p, pool_);
    EXPECT_EQ(p, nullptr);
  }
  // The figure has to rise after the frees, which shows that memory went back to the pool and not
  // just that the pointers were cleared.
  EXPECT_GT(GetMaxAllocMemSize(pool_), before);
  // Null and misaligned pointers are ignored.
  void* none = nullptr;
  fpqf_qfFree(&none, pool_);
  uint8_t local[64];
  void* odd = local + 1;
  fpqf_qfFree(&odd, pool_);
  // An ignored pointer also keeps its value, unlike a freed one.
  EXPECT_EQ(odd, local + 1);
}

TEST_F(PoolTest, MemManagerBumpsThenFallsBack) {
  EXPECT_EQ(fpqf_qfCreateMemManager(0, pool_), nullptr);
  qfMemManager* mgr = fpqf_qfCreateMemManager(100, pool_);
  ASSERT_NE(mgr, nullptr);
  uint8_t* a = static_cast<uint8_t*>(fpqf_qfAllocMem(5, mgr));
  uint8_t* b = static_cast<uint8_t*>(fpqf_qfAllocMem(8, mgr));
  EXPECT_EQ(b - a, 8);  // 5 rounded up to 4
  // The 5-byte request takes 8 bytes and the next one 8 more, giving 16.
  EXPECT_EQ(mgr->used, 16);
  void* big = fpqf_qfAllocMem(200, mgr);  // beyond the arena: from the pool
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(mgr->used, 16);
  // This block lies outside the arena and is not counted in used, so it is given back to the pool
  // by itself.
  fpqf_qfFree(&big, pool_);
  fpqf_qfRewindMemManager(mgr);
  // Rewinding restarts the arena at its first byte, so new blocks overlay the old ones and earlier
  // pointers must no longer be relied on.
  EXPECT_EQ(fpqf_qfAllocMem(4, mgr), a);

  // Headers hold a pointer: they start 8-aligned even after a 4-byte block.
  qfImage* img = fpqf_qfCreateImage(5, 3, QF_DEPTH_8U, 1, mgr);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(img) % 8, 0u);
  EXPECT_EQ(img->nSize, 32);
  // Rows round up to 4 bytes: 5 one-byte pixels take 8, and below 3 two-byte pixels take 8 as
  // well.
  EXPECT_EQ(img->widthStep, 8);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(img) + 32, img->imageData);
  // The header-only variant stores the given pointer as its pixels; here a serves just as an
  // address to compare.
  qfImage* h16 = fpqf_qfCreateImageHeader(3, 2, QF_DEPTH_16S, 1, a, mgr);
  ASSERT_NE(h16, nullptr);
  EXPECT_EQ(h16->widthStep, 8);
  EXPECT_EQ(h16->imageData, a);
  EXPECT_EQ(qfImageWidthStep(7, QF_DEPTH_32S, 1), 28);
  EXPECT_EQ(qfImageWidthStep(-1, QF_DEPTH_8U, 1), -1);
  fpqf_qfDestroyMemManager(&mgr);
  EXPECT_EQ(mgr, nullptr);
}

TEST_F(PoolTest, StorageBlockSizes) {
  qfMemStorage* s0 = fpqf_qfCreateMemStorage(0, pool_);
  qfMemStorage* s100 = fpqf_qfCreateMemStorage(100, pool_);
  ASSERT_TRUE(s0 && s100);
  EXPECT_EQ(s0->signature, QF_STORAGE_SIGNATURE);
  // Size 0 selects the default of 8064, and other sizes round up to a multiple of 8, so 100
  // becomes 104.
  EXPECT_EQ(s0->block_size, 8064);
  EXPECT_EQ(s100->block_size, 104);
  // A request larger than a block's data fails; the largest one fits.
  EXPECT_EQ(fpqf_qfMemStorageAlloc(s100, 89, pool_), nullptr);
  uint8_t* p = static_cast<uint8_t*>(fpqf_qfMemStorageAlloc(s100, 88, pool_));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, reinterpret_cast<uint8_t*>(s100->bottom) + 16);
  // The 88-byte request filled the first block completely, so even 3 bytes need a new one.
  uint8_t* q = static_cast<uint8_t*>(fpqf_qfMemStorageAlloc(s100, 3, pool_));
  EXPECT_NE(s100->top, s100->bottom);  // a second block
  EXPECT_EQ(q, reinterpret_cast<uint8_t*>(s100->top) + 16);
  EXPECT_EQ(s100->free_space, 80);  // (88 - 3) rounded down to 8
  fpqf_qfReleaseMemStorage(&s0, pool_);
  fpqf_qfReleaseMemStorage(&s100, pool_);
  EXPECT_EQ(s100, nullptr);
}

TEST_F(PoolTest, ChildStorageBorrowsAndReturnsBlocks) {
  qfMemStorage* parent = fpqf_qfCreateMemStorage(256, pool_);
  // This leaves 256 - 16 - 40 = 200 bytes in the parent's block, the figure checked after the
  // child has allocated.
  ASSERT_NE(fpqf_qfMemStorageAlloc(parent, 40, pool_), nullptr);
  qfMemBlock* parent_block = parent->top;
  qfMemStorage* child = fpqf_qfCreateChildMemStorage(parent, pool_);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->block_size, 256);
  // A child block has 240 usable bytes, so after one request the remaining 40 cannot serve the
  // next and every request takes its own block.
  for (int i = 0; i < 5; ++i) ASSERT_NE(fpqf_qfMemStorageAlloc(child, 200, pool_), nullptr);
  EXPECT_EQ(parent->top, parent_block);
  EXPECT_EQ(parent->free_space, 200);  // the parent's position is untouched
  qfMemBlock* first_child_block = child->bottom;
  // Releasing the child hands its chain to the parent, so the child goes first and the parent's
  // release then covers those blocks.
  fpqf_qfReleaseMemStorage(&child, pool_);
  // The blocks now follow the parent's current block and are used next.
  EXPECT_EQ(parent->top->next, first_child_block);
  // One byte more than the 200 left forces the parent on to its next block.
  ASSERT_NE(fpqf_qfMemStorageAlloc(parent, 201, pool_), nullptr);  // more than is left
  EXPECT_EQ(parent->top, first_child_block);
  fpqf_qfReleaseMemStorage(&parent, pool_);
}

struct Elem28 {
  int32_t v[7];
};

TEST_F(PoolTest, SequenceGrowsAndIndexes) {
  qfMemStorage* s = fpqf_qfCreateMemStorage(0, pool_);
  EXPECT_EQ(fpqf_qfCreateSeq(0, 95, 4, s, pool_), nullptr);
  EXPECT_EQ(fpqf_qfCreateSeq(0, sizeof(qfSeq), 0, s, pool_), nullptr);
  EXPECT_EQ(fpqf_qfCreateSeq(0, sizeof(qfSeq), 4, nullptr, pool_), nullptr);
  // Elements above 1024 bytes get one per block while a block holds one,
  // larger ones no sequence (the smile and blink detectors' sizing leaves
  // such sequences without room instead).
  for (const auto& [elem, delta] : {std::pair{2000, 1}, std::pair{9000, 0}}) {
    // With the default storage a block holds 8048 data bytes, so an element of 2000 fits and one
    // of 9000 does not, giving null. Pushing a null element still returns a slot.
    qfSeq* wide = fpqf_qfCreateSeq(0, sizeof(qfSeq), elem, s, pool_);
    EXPECT_EQ(wide ? wide->delta_elems : 0, delta) << elem;
    for (int i = 0; wide && i < 2; ++i) EXPECT_NE(fpqf_qfSeqPush(wide, nullptr, pool_), nullptr) << elem;
  }
  qfSeq* seq = fpqf_qfCreateSeq(0x12, sizeof(qfSeq), sizeof(Elem28), s, pool_);
  ASSERT_NE(seq, nullptr);
  EXPECT_EQ(seq->flags, QF_SEQ_SIGNATURE | 0x12);
  // Growth is about 1024 bytes at a time: 1024 / 28 rounds down to 36 elements.
  EXPECT_EQ(seq->delta_elems, 36);
  for (int i = 0; i < 1000; ++i) {
    Elem28 e{{i, -i, 0, 0, 0, 0, i * 3}};
    ASSERT_NE(fpqf_qfSeqPush(seq, &e, pool_), nullptr) << i;
    if (i == 0) {
      EXPECT_EQ(seq->block_max - seq->first->data, 36 * 28);
    }
    // Index 36 is the 37th push, the first that does not fit. The storage's free space directly
    // follows the block, so the block is extended to 72 elements instead of a new one being
    // linked.
    if (i == 36) {
      EXPECT_EQ(seq->block_max - seq->first->data, 72 * 28);  // grown in place
    }
  }
  EXPECT_EQ(seq->total, 1000);
  // The pairs 35, 36 and 287, 288 straddle multiples of the 36-element growth step, where an
  // indexing slip would show.
  for (int i : {0, 35, 36, 287, 288, 999}) {
    const Elem28* e = reinterpret_cast<Elem28*>(fpqf_qfGetSeqElem(seq, i, nullptr));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->v[0], i);
    EXPECT_EQ(e->v[6], 3 * i);
  }
  // Negative indexes count from the end, so -1 is the last element and -1001 is one before the
  // first of 1000.
  EXPECT_EQ(reinterpret_cast<Elem28*>(fpqf_qfGetSeqElem(seq, -1, nullptr))->v[0], 999);
  EXPECT_EQ(fpqf_qfGetSeqElem(seq, 1000, nullptr), nullptr);
  EXPECT_EQ(fpqf_qfGetSeqElem(seq, -1001, nullptr), nullptr);
  EXPECT_NE(seq->first->next, seq->first);  // more than one block by now

  // Cleared blocks are reused before the storage gives new ones.
  fpqf_qfClearSeq(seq);
  EXPECT_EQ(seq->total, 0);
  EXPECT_EQ(fpqf_qfGetSeqElem(seq, 0, nullptr), nullptr);
  qfMemBlock* top = s->top;
  const int32_t free_space = s->free_space;
  for (int i = 0; i < 500; ++i) {
    Elem28 e{{i + 7, 0, 0, 0, 0, 0, 0}};
    ASSERT_NE(fpqf_qfSeqPush(seq, &e, pool_), nullptr);
  }
  // An unchanged storage position proves that the 500 pushes used only blocks kept from the first
  // 1000.
  EXPECT_EQ(s->top, top);
  EXPECT_EQ(s->free_space, free_space);
  // The value is 499 + 7, so a stale element from the first fill, which held 499, would be
  // noticed.
  EXPECT_EQ(reinterpret_cast<Elem28*>(fpqf_qfGetSeqElem(seq, 499, nullptr))->v[0], 506);
  fpqf_qfReleaseMemStorage(&s, pool_);
}

TEST_F(PoolTest, SequenceWriterAndReader) {
  // A 1024-byte block has 1008 data bytes, or 84 elements of 12 bytes, so 300 elements make the
  // writer cross several blocks.
  qfMemStorage* s = fpqf_qfCreateMemStorage(1024, pool_);
  qfSeq* seq = fpqf_qfCreateSeq(0, sizeof(qfSeq), 12, s, pool_);
  ASSERT_NE(seq, nullptr);
  qfSeqWriter w;
  qfStartAppendToSeq(seq, &w);
  for (int32_t i = 0; i < 300; ++i) {
    const int32_t e[3] = {i, 2 * i, -i};
    ASSERT_NE(qfSeqWriterPush(&w, e, pool_), nullptr);
  }
  // Flushing brings seq->total up to date but leaves the writer usable, as the push after it
  // shows.
  fpqf_qfFlushSeqWriter(&w);
  EXPECT_EQ(seq->total, 300);
  const int32_t more[3] = {300, 600, -300};
  qfSeqWriterPush(&w, more, pool_);
  EXPECT_EQ(fpqf_qfEndWriteSeq(&w), seq);
  EXPECT_EQ(seq->total, 301);
  // The storage's next allocation starts right after the last element.
  uint8_t* next = static_cast<uint8_t*>(fpqf_qfMemStorageAlloc(s, 8, pool_));
  // Ending the write returns the unused tail to the storage. Elements of 12 bytes may end 4 bytes
  // off an 8-byte boundary, which adds 4; the outer remainder turns a padding of 8 into 0.
  EXPECT_EQ(next, seq->ptr + ((8 - reinterpret_cast<uintptr_t>(seq->ptr) % 8) % 8));
  qfSeqReader r;
  fpqf_qfStartReadSeq(seq, &r);
  for (int32_t i = 0; i <= 300; ++i) {
    const int32_t* e = reinterpret_cast<const int32_t*>(qfSeqReaderNext(&r));
    ASSERT_EQ(e[0], i);
    ASSERT_EQ(e[2], -i);
  }
  // The reader has no end marker, so callers must count by seq->total.
  EXPECT_EQ(reinterpret_cast<const int32_t*>(qfSeqReaderNext(&r))[0], 0);  // wraps around
  fpqf_qfReleaseMemStorage(&s, pool_);
}

// x is the first word, which partitioning in set mode reads as the free flag when negative.
struct Box {
  int32_t x, y;
};
// The tolerance of 2 is inclusive on each axis: (20, 20) and (21, 22) match, (0, 0) and (4, 0) do
// not.
int Near(const void* a, const void* b, void*) {
  const Box* p = static_cast<const Box*>(a);
  const Box* q = static_cast<const Box*>(b);
  return std::abs(p->x - q->x) <= 2 && std::abs(p->y - q->y) <= 2;
}

TEST_F(PoolTest, PartitionIsTransitive) {
  qfMemStorage* s = fpqf_qfCreateMemStorage(0, pool_);
  qfSeq* seq = fpqf_qfCreateSeq(0, sizeof(qfSeq), sizeof(Box), s, pool_);
  // a ~ b and b ~ c but not a ~ c; then a lone box; then d ~ e.
  const Box boxes[] = {{0, 0}, {2, 0}, {4, 0}, {50, 50}, {20, 20}, {21, 22}, {-1, 1}};
  for (const Box& b : boxes) fpqf_qfSeqPush(seq, &b, pool_);
  qfSeq* labels = nullptr;
  // Without a place for the labels or without a comparison, the result is 0 groups.
  EXPECT_EQ(fpqf_qfPartitionSeq(pool_, seq, s, nullptr, Near, nullptr, 0), 0);
  EXPECT_EQ(fpqf_qfPartitionSeq(pool_, seq, s, &labels, nullptr, nullptr, 0), 0);
  // Groups are numbered by first appearance. The last box, (-1, 1), is near (0, 0) and so joins
  // group 0 despite coming after the others.
  ASSERT_EQ(fpqf_qfPartitionSeq(pool_, seq, s, &labels, Near, nullptr, 0), 3);
  ASSERT_EQ(labels->total, 7);
  // Captures labels by reference, so it reads the new sequence after the second partition replaces
  // the pointer.
  auto label = [&](int i) { return *reinterpret_cast<int32_t*>(fpqf_qfGetSeqElem(labels, i, nullptr)); };
  EXPECT_EQ(label(0), 0);
  EXPECT_EQ(label(1), 0);
  EXPECT_EQ(label(2), 0);
  EXPECT_EQ(label(3), 1);
  EXPECT_EQ(label(4), 2);
  EXPECT_EQ(label(5), 2);
  EXPECT_EQ(label(6), 0);
  // As a set: elements whose first word is negative are free and get -1.
  ASSERT_EQ(fpqf_qfPartitionSeq(pool_, seq, nullptr, &labels, Near, nullptr, 1), 3);
  EXPECT_EQ(label(6), -1);
  EXPECT_EQ(label(2), 0);
  fpqf_qfReleaseMemStorage(&s, pool_);
}

TEST(SquareRoot, TableRoot) {
  EXPECT_EQ(fpqf_qfSqrtLut(100), 10);
  EXPECT_EQ(fpqf_qfSqrtLut(-5), -1);
  EXPECT_EQ(fpqf_qfSqrtLut(65536), 256);
  EXPECT_EQ(fpqf_qfSqrtLut(0), 0);
  EXPECT_EQ(fpqf_qfSqrtLut(255), 15);
  EXPECT_EQ(qfSquareRootTable[255], 255);
  // About 8 significant bits: never above the true root, within 1/16 of it
  // plus one unit of the step.
  std::mt19937 rng(7);
  for (int i = 0; i < 200000; ++i) {
    // Shifting by at least one bit keeps the value within a non-negative int32_t, and the varying
    // shift covers small and large magnitudes alike.
    const int32_t x = static_cast<int32_t>(rng() >> (rng() % 32 + 1));
    const double r = std::sqrt(static_cast<double>(x));
    const int32_t got = fpqf_qfSqrtLut(x);
    ASSERT_LE(got, r + 1e-9) << x;
    // For x = 10000 the true root is 100 and results from 93 to 100 pass.
    ASSERT_GE(got, r * (1 - 1.0 / 16) - 1) << x;
  }
}

TEST(SquareRoot, Exact64) {
  // Requires the exact floor root, r * r <= x < (r + 1) * (r + 1). The bound on r comes first
  // because it keeps r * r from overflowing 64 bits.
  auto check = [](uint64_t x) {
    const uint64_t r = fpqf_qfSqrt64(x);
    ASSERT_LT(r, 1ull << 32) << x;
    ASSERT_LE(r * r, x) << x;
    // For r = 4294967295 the next square is 2^64, which would wrap to 0, so the upper bound is
    // skipped there.
    if (r + 1 < (1ull << 32)) {
      ASSERT_GT((r + 1) * (r + 1), x) << x;
    }
  };
  for (uint64_t x : {0ull, 1ull, 2ull, 3ull, 4ull, 99ull, 100ull, (1ull << 31) - 1, 1ull << 31,
                     4294967295ull * 4294967295ull, ~0ull, (1ull << 62), (1ull << 62) - 1})
    check(x);
  std::mt19937_64 rng(11);
  for (int i = 0; i < 100000; ++i) {
    const uint64_t v = rng() >> (rng() % 64);
    check(v);
    const uint64_t s = v >> 32;
    // s is below 2^32, so its square fits. A square and the value just under it are where the
    // floor root steps: 100 gives 10, 99 gives 9.
    check(s * s);
    // For s = 0 the subtraction would wrap to the largest 64-bit value.
    if (s) check(s * s - 1);
  }
}

}  // namespace

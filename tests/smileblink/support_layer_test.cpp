// Aligned blocks, image headers and matrix views, memory storages,
// sequences and the partition of the detectors' support layer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pool_fixture.h"
#include "qf_base.h"

using namespace qsmbd;

namespace {

// The 0x40000000-byte request is the limit itself, which is why it has to succeed before the size
// one above it is tried.
TEST(SmileBlinkAlloc, AlignedBlocksAndLimits) {
  // The largest request, from the heap (its pages are never touched).
  void* big = QSMBD_qfAlloc(0x40000000u, nullptr);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % 32, 0u);
  QSMBD_qfFree(&big, nullptr);
  EXPECT_EQ(big, nullptr);
  // One byte past the limit gives null, so 0x40000000 is the last size that is served.
  EXPECT_EQ(QSMBD_qfAlloc(0x40000001u, nullptr), nullptr);

  TestPool pool(256 * 1024);

  // The pool's largest() figure is read before the loop and has to be the same after it, so a size
  // whose block is not fully given back shows up at the end.
  const int64_t before = pool.largest();
  // A zero-byte request still yields a real, 32-byte aligned block that has to be freed like the
  // others.
  for (uint32_t size : {0u, 1u, 31u, 4095u, 4096u, 100000u}) {
    void* p = QSMBD_qfAlloc(size, pool.get());
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    std::memset(p, 0xAB, size);  // the whole size is usable
    QSMBD_qfFree(&p, pool.get());
  }
  EXPECT_EQ(pool.largest(), before);

  // Misaligned and null blocks are ignored, and the variable is kept.
  void* odd = reinterpret_cast<void*>(uintptr_t{0x1001});
  // 0x1001 leaves remainder 1 when divided by 32, so the free has to turn it away on the address
  // alone. No memory is owned there, and reading a header in front of it could crash.
  QSMBD_qfFree(&odd, pool.get());
  EXPECT_EQ(odd, reinterpret_cast<void*>(uintptr_t{0x1001}));
  QSMBD_qfFree(nullptr, pool.get());
}

// The first byte of a returned block tells which pool it came from: 1 for the fast pool, 0 for the
// ordinary one.
TEST(SmileBlinkAlloc, SramFallsBackToTheOrdinaryPool) {
  TestPool fast(256), slow(8192);
  uint8_t* a = QSMBD_SramAlloc(64, slow.get(), fast.get());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[0], 1);
  // 1000 bytes cannot fit in the 256-byte fast pool, so the request moves on to the slow one. The
  // 100000-byte request below exceeds both pools and gives null.
  uint8_t* b = QSMBD_SramAlloc(1000, slow.get(), fast.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(QSMBD_SramAlloc(100000, slow.get(), fast.get()), nullptr);
  // Each block goes back to the pool it came from: a to the fast one, b to the slow one.
  QSMBD_qfFree(&a, fast.get());
  QSMBD_qfFree(&b, slow.get());
}

TEST(SmileBlinkImage, WidthStepsAndZeroedPixels) {
  // The step is the row length in bytes, rounded up to a multiple of four: 61 four-byte pixels
  // give 244, 64 two-byte pixels give 128, and 3 one-byte pixels give 4.
  struct Case {
    qfSize size;
    int32_t depth;
    int32_t step;
  } cases[] = {{{60, 60}, kDepth8U, 60}, {{61, 61}, kDepth32S, 244}, {{64, 63}, kDepth16S, 128},
               {{3, 2}, kDepth8U, 4}};
  for (const Case& c : cases) {
    qfImage* im = QSMBD_qfCreateImage(c.size, c.depth, 1, nullptr);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->headerSize, 32);
    EXPECT_EQ(im->widthStep, c.step);
    // The pixels follow the 32-byte header in the same block, so one release frees both.
    EXPECT_EQ(im->data, reinterpret_cast<uint8_t*>(im) + 32);
    // The loop covers whole rows, so the padding has to be zero as well: the 3 x 2 image checks 8
    // bytes, not 6.
    for (int32_t i = 0; i < c.step * c.size.height; ++i) ASSERT_EQ(im->data[i], 0);
    qfSize s = qfGetSize(im);
    EXPECT_EQ(s.width, c.size.width);
    EXPECT_EQ(s.height, c.size.height);
    QSMBD_qfReleaseImage(&im, nullptr);
    EXPECT_EQ(im, nullptr);
  }
  uint8_t pixels[16];
  qfImage* h = QSMBD_qfCreateImageHeader({4, 4}, kDepth8U, 1, pixels, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->data, pixels);
  // The pixels are a stack array that the header only points to, so the header-only release is
  // used; the array must not be freed with it.
  QSMBD_qfReleaseImageHeader(&h, nullptr);
  EXPECT_EQ(h, nullptr);
}

TEST(SmileBlinkImage, MatrixViews) {
  qfImage* im = QSMBD_qfCreateImage({61, 5}, kDepth32S, 1, nullptr);
  qfMat view{};
  // Starting at 7 makes the expected write of 0 visible.
  int32_t coi = 7;
  qfMat* m = QSMBD_qfGetMat(im, &view, &coi);
  ASSERT_EQ(m, &view);
  EXPECT_EQ(coi, 0);
  // A row of 61 four-byte pixels is exactly 244 bytes with no padding, so the 0x200 continuity bit
  // is set along with the signature and the type code 3.
  EXPECT_EQ(m->type, 0x42420000u | 0x200u | 3u);
  EXPECT_EQ(m->step, 244);
  EXPECT_EQ(m->rows, 5);
  EXPECT_EQ(m->cols, 61);
  qfSize s = qfGetSize(m);
  EXPECT_EQ(s.width, 61);
  EXPECT_EQ(QSMBD_qfGetMat(m, &view, nullptr), m);  // a matrix is its own view

  // Padded rows are not continuous; a 3-channel 8-bit image has code 16.
  qfImage* rgb = QSMBD_qfCreateImage({5, 3}, kDepth8U, 3, nullptr);
  qfMat v2{};
  ASSERT_NE(QSMBD_qfGetMat(rgb, &v2, nullptr), nullptr);
  EXPECT_EQ(v2.type, 0x42420000u | 16u);
  // Five pixels of three bytes make 15, padded to 16, which is why the 0x200 bit is missing from
  // the type above.
  EXPECT_EQ(v2.step, 16);

  // Unsigned 16-bit is not a supported depth: the view comes back unfilled.
  qfImage* u16 = QSMBD_qfCreateImage({4, 4}, 16, 1, nullptr);
  qfMat v3{};
  EXPECT_EQ(QSMBD_qfGetMat(u16, &v3, nullptr), &v3);
  // The returned pointer is not null although nothing was filled in; the type word still at zero
  // is what tells the two cases apart.
  EXPECT_EQ(v3.type, 0u);
  int junk[8] = {5};
  // A first word of 5 matches neither an image header nor a matrix signature, so the view is null
  // and the size has width 0.
  EXPECT_EQ(QSMBD_qfGetMat(junk, &v3, nullptr), nullptr);
  EXPECT_EQ(qfGetSize(junk).width, 0);
  QSMBD_qfReleaseImage(&im, nullptr);
  QSMBD_qfReleaseImage(&rgb, nullptr);
  QSMBD_qfReleaseImage(&u16, nullptr);
}

TEST(SmileBlinkStorage, BlockSizesAndAllocation) {
  // A block size of 0 selects the default of 8064, and 100 is rounded up to 104, a multiple of
  // eight. No block is taken yet, so free_space starts at 0.
  qfMemStorage* a = QSMBD_qfCreateMemStorage(0, nullptr);
  qfMemStorage* b = QSMBD_qfCreateMemStorage(100, nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->signature, 0x42890000u);
  EXPECT_EQ(a->block_size, 8064);
  EXPECT_EQ(b->block_size, 104);
  EXPECT_EQ(a->free_space, 0);

  uint8_t* p = static_cast<uint8_t*>(QSMBD_qfMemStorageAlloc(b, 20, nullptr));
  ASSERT_NE(p, nullptr);
  // Each block begins with a 16-byte header, so a 104-byte block offers 88 bytes.
  EXPECT_EQ(p, reinterpret_cast<uint8_t*>(b->top) + 16);
  EXPECT_EQ(b->free_space, 88 - 24);  // 20 rounded to 24
  uint8_t* q = static_cast<uint8_t*>(QSMBD_qfMemStorageAlloc(b, 8, nullptr));
  EXPECT_EQ(q, p + 24);
  // 89 bytes would not fit even in an empty block, so the request fails instead of adding one.
  EXPECT_EQ(QSMBD_qfMemStorageAlloc(b, 89, nullptr), nullptr);  // larger than a block
  qfMemBlock* first = b->top;
  // The requests of 24 and 8 bytes leave 56 of the 88, so 80 bytes need a second block. The new
  // block becomes top while bottom stays at the first.
  ASSERT_NE(QSMBD_qfMemStorageAlloc(b, 80, nullptr), nullptr);   // needs a new block
  EXPECT_NE(b->top, first);
  EXPECT_EQ(b->bottom, first);

  // Clearing a root storage keeps its blocks for reuse.
  QSMBD_qfClearMemStorage(b, nullptr);
  EXPECT_EQ(b->top, first);
  EXPECT_EQ(b->free_space, 88);
  // Each 88-byte request uses up a whole block, so the second one has to step on to the next block
  // in the chain.
  ASSERT_NE(QSMBD_qfMemStorageAlloc(b, 88, nullptr), nullptr);
  ASSERT_NE(QSMBD_qfMemStorageAlloc(b, 88, nullptr), nullptr);
  EXPECT_EQ(b->top, first->next);  // the kept second block, no new one

  // A null address of the variable is an error, while a variable that is already null counts as
  // released.
  EXPECT_EQ(QSMBD_qfReleaseMemStorage(nullptr, nullptr), MERR_INVALID_PARAM);
  qfMemStorage* none = nullptr;
  EXPECT_EQ(QSMBD_qfReleaseMemStorage(&none, nullptr), MERR_NONE);
  EXPECT_EQ(QSMBD_qfReleaseMemStorage(&a, nullptr), MERR_NONE);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(QSMBD_qfReleaseMemStorage(&b, nullptr), MERR_NONE);
}

TEST(SmileBlinkStorage, ChildStoragesBorrowAndReturnBlocks) {
  TestPool pool(64 * 1024);
  qfMemStorage* parent = QSMBD_qfCreateMemStorage(1024, pool.get());
  qfMemStorage* child = QSMBD_qfCreateChildMemStorage(parent, pool.get());
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->parent, parent);
  EXPECT_EQ(child->block_size, 1024);
  // The parent had no blocks: the child's block goes back to it on release.
  ASSERT_NE(QSMBD_qfMemStorageAlloc(child, 500, pool.get()), nullptr);
  // A 1024-byte block offers 1008 bytes. The first request takes 504 after rounding and leaves
  // 504, so 900 bytes force a second block and the release below has two to hand back.
  ASSERT_NE(QSMBD_qfMemStorageAlloc(child, 900, pool.get()), nullptr);
  // The parent had nothing to lend, so the child's blocks came from the pool and the parent has
  // not been changed.
  EXPECT_EQ(parent->bottom, nullptr);
  qfMemBlock* lent = child->bottom;
  EXPECT_EQ(QSMBD_qfReleaseMemStorage(&child, pool.get()), MERR_NONE);
  EXPECT_EQ(parent->bottom, lent);
  EXPECT_EQ(parent->top, lent);
  EXPECT_EQ(parent->free_space, 1024 - 16);
  ASSERT_NE(lent->next, nullptr);  // the second block follows, free for reuse

  // A parent in use keeps its allocation point while lending.
  uint8_t* p1 = static_cast<uint8_t*>(QSMBD_qfMemStorageAlloc(parent, 100, pool.get()));
  const int32_t freeBefore = parent->free_space;
  // The first block is the parent's current one; the block after it is unused and so is the one
  // that can be lent.
  qfMemBlock* second = lent->next;
  child = QSMBD_qfCreateChildMemStorage(parent, pool.get());
  ASSERT_NE(QSMBD_qfMemStorageAlloc(child, 64, pool.get()), nullptr);
  EXPECT_EQ(child->bottom, second);  // the parent's spare block, unlinked from it
  EXPECT_EQ(lent->next, nullptr);
  EXPECT_EQ(parent->top, lent);
  EXPECT_EQ(parent->free_space, freeBefore);
  uint8_t* p2 = static_cast<uint8_t*>(QSMBD_qfMemStorageAlloc(parent, 8, pool.get()));
  // 100 bytes were rounded to 104, and the next allocation follows directly, as if nothing had
  // been lent in between.
  EXPECT_EQ(p2, p1 + 104);
  QSMBD_qfClearMemStorage(child, pool.get());  // clearing a child returns its blocks
  EXPECT_EQ(child->bottom, nullptr);
  // The child goes first because releasing it hands blocks to the parent, which must still exist.
  EXPECT_EQ(QSMBD_qfReleaseMemStorage(&child, pool.get()), MERR_NONE);
  EXPECT_EQ(QSMBD_qfReleaseMemStorage(&parent, pool.get()), MERR_NONE);
}

TEST(SmileBlinkStorage, FailedBlockLeavesBothStoragesUnchanged) {
  // 3000 bytes hold the two storage headers and one 2048-byte block but not a second block, so the
  // child's first request has to fail.
  TestPool pool(3000);
  qfMemStorage* parent = QSMBD_qfCreateMemStorage(2048, pool.get());
  ASSERT_NE(QSMBD_qfMemStorageAlloc(parent, 8, pool.get()), nullptr);
  qfMemStorage* child = QSMBD_qfCreateChildMemStorage(parent, pool.get());
  // Copying the whole structure lets the memcmp below catch a change in any of its fields.
  const qfMemStorage parentBefore = *parent;
  EXPECT_EQ(QSMBD_qfGoNextMemBlock(child, pool.get()), MERR_NO_MEMORY);
  EXPECT_EQ(QSMBD_qfMemStorageAlloc(child, 8, pool.get()), nullptr);
  EXPECT_EQ(std::memcmp(&parentBefore, parent, sizeof parentBefore), 0);
  EXPECT_EQ(child->bottom, nullptr);
  EXPECT_EQ(QSMBD_qfGoNextMemBlock(nullptr, pool.get()), MERR_INVALID_PARAM);
  QSMBD_qfReleaseMemStorage(&child, pool.get());
  QSMBD_qfReleaseMemStorage(&parent, pool.get());
}

TEST(SmileBlinkSeq, BlockSizingPerElementSize) {
  qfMemStorage* st = QSMBD_qfCreateMemStorage(0, nullptr);
  // The expected delta is 1024 divided by the element size, rounded down: 20 gives 51, 24 gives
  // 42, 1000 gives 1 and 2000 gives 0.
  struct Case {
    int32_t elem, delta;
  } cases[] = {{20, 51}, {32, 32}, {4, 256}, {24, 42}, {1000, 1}, {2000, 0}};
  for (const Case& c : cases) {
    qfSeq* s = QSMBD_qfCreateSeq(0x12, sizeof(qfSeq), c.elem, st, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->delta_elems, c.delta) << c.elem;
    // The upper half of the word is the sequence signature; the caller's 0x12 is kept in the lower
    // half.
    EXPECT_EQ(s->flags, 0x42990012u);
  }
  // These three calls each break one precondition: a header of at least sizeof(qfSeq), a positive
  // element size, and a storage.
  EXPECT_EQ(QSMBD_qfCreateSeq(0, sizeof(qfSeq) - 1, 4, st, nullptr), nullptr);
  EXPECT_EQ(QSMBD_qfCreateSeq(0, sizeof(qfSeq), 0, st, nullptr), nullptr);
  EXPECT_EQ(QSMBD_qfCreateSeq(0, sizeof(qfSeq), 4, nullptr, nullptr), nullptr);
  // Elements larger than a block cannot be pushed.
  qfSeq* huge = QSMBD_qfCreateSeq(0, sizeof(qfSeq), 9000, st, nullptr);
  ASSERT_NE(huge, nullptr);
  // 9000 bytes exceed the 8064-byte block, yet creating the sequence works; the failure comes with
  // the first push, which leaves total at 0.
  EXPECT_EQ(huge->delta_elems, 0);
  EXPECT_EQ(QSMBD_qfSeqPush(huge, nullptr, nullptr), nullptr);
  EXPECT_EQ(huge->total, 0);
  QSMBD_qfReleaseMemStorage(&st, nullptr);
}

TEST(SmileBlinkSeq, PushGrowsInPlaceAndIndexesWrapOnce) {
  qfMemStorage* st = QSMBD_qfCreateMemStorage(0, nullptr);
  qfSeq* s = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(int32_t), st, nullptr);
  for (int32_t i = 0; i <= s->delta_elems; ++i) ASSERT_NE(QSMBD_qfSeqPush(s, &i, nullptr), nullptr);
  // deltaElems + 1 elements: the block at the storage's free pointer grew.
  EXPECT_EQ(s->first, s->first->next);
  // The blocks form a ring, so a first block whose next is itself is the only one. Its 257
  // elements are one more than the 256 it started with.
  EXPECT_EQ(s->first->count, 257);
  EXPECT_EQ(s->total, 257);
  for (int32_t i = 0; i < s->total; ++i)
    ASSERT_EQ(*static_cast<int32_t*>(QSMBD_qfGetSeqElem(s, i, nullptr)), i);

  // The header and data of this sequence are placed behind the block of s, so s can no longer grow
  // in place and the later pushes need another block.
  qfSeq* five = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(int32_t), st, nullptr);
  for (int32_t i = 0; i < 5; ++i) QSMBD_qfSeqPush(five, &i, nullptr);
  qfSeqBlock* block = nullptr;
  EXPECT_EQ(*static_cast<int32_t*>(QSMBD_qfGetSeqElem(five, -1, &block)), 4);
  EXPECT_EQ(block, five->first);
  // The length is added or subtracted once at most: 7 becomes 2, while 10 becomes 5 and -6 becomes
  // -1, both still out of range.
  EXPECT_EQ(*static_cast<int32_t*>(QSMBD_qfGetSeqElem(five, 7, nullptr)), 2);
  EXPECT_EQ(QSMBD_qfGetSeqElem(five, 10, nullptr), nullptr);
  EXPECT_EQ(QSMBD_qfGetSeqElem(five, -6, nullptr), nullptr);
  EXPECT_EQ(QSMBD_qfGetSeqElem(nullptr, 0, nullptr), nullptr);
  // A second sequence interleaved with the first starts new blocks.
  for (int32_t i = 0; i < 300; ++i) QSMBD_qfSeqPush(s, &i, nullptr);
  EXPECT_NE(s->first, s->first->next);
  EXPECT_EQ(s->total, 557);
  // 257 earlier elements plus 300 make 557, so index 556 is the last one pushed, with value 299.
  EXPECT_EQ(*static_cast<int32_t*>(QSMBD_qfGetSeqElem(s, 556, nullptr)), 299);
  // The start index of a block equals the number of elements before it; lookups by position depend
  // on this.
  EXPECT_EQ(s->first->next->start_index, s->first->count);
  QSMBD_qfReleaseMemStorage(&st, nullptr);
}

TEST(SmileBlinkSeq, ClearingMovesBlocksToTheFreeListForReuse) {
  qfMemStorage* st = QSMBD_qfCreateMemStorage(0, nullptr);
  qfSeq* s = QSMBD_qfCreateSeq(0, sizeof(qfSeq), 20, st, nullptr);
  uint8_t e[20] = {1};
  for (int i = 0; i < 10; ++i) QSMBD_qfSeqPush(s, e, nullptr);
  qfSeqBlock* only = s->first;
  QSMBD_qfClearSeq(s);
  EXPECT_EQ(s->total, 0);
  EXPECT_EQ(s->first, nullptr);
  EXPECT_EQ(s->free_blocks, only);
  // The free space is noted after the clear, so the push below shows whether the block came from
  // the free list or from the storage.
  const int32_t freeSpace = st->free_space;
  ASSERT_NE(QSMBD_qfSeqPush(s, e, nullptr), nullptr);
  EXPECT_EQ(s->first, only);
  EXPECT_EQ(st->free_space, freeSpace);  // no storage taken

  // Several blocks: all go to the free list and come back in order of need.
  qfSeq* other = QSMBD_qfCreateSeq(0, sizeof(qfSeq), 20, st, nullptr);
  // Alternating pushes keep either sequence from simply extending its block, so s spreads over
  // several blocks before each clear. The other sequence is never cleared and goes on taking
  // space.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 120; ++i) {
      QSMBD_qfSeqPush(s, e, nullptr);
      QSMBD_qfSeqPush(other, e, nullptr);
    }
    QSMBD_qfClearSeq(s);
    EXPECT_EQ(s->total, 0);
    EXPECT_EQ(QSMBD_qfGetSeqElem(s, 0, nullptr), nullptr);
  }
  int32_t marker = 0;
  for (int i = 0; i < 200; ++i) {
    // The values 0 to 199 fit in a byte and differ from each other, so reused blocks that
    // overlapped or came back in the wrong order would lower the marker count.
    e[0] = static_cast<uint8_t>(i);
    QSMBD_qfSeqPush(s, e, nullptr);
  }
  for (int i = 0; i < 200; ++i)
    marker += *static_cast<uint8_t*>(QSMBD_qfGetSeqElem(s, i, nullptr)) == static_cast<uint8_t>(i);
  EXPECT_EQ(marker, 200);
  QSMBD_qfReleaseMemStorage(&st, nullptr);
}

// Joins numbers whose lowest bit agrees, and counts its calls through the argument, which must
// therefore point to an int.
int SameParity(const void* a, const void* b, void* arg) {
  ++*static_cast<int*>(arg);
  return (*static_cast<const int32_t*>(a) & 1) == (*static_cast<const int32_t*>(b) & 1);
}

// Joins only 10 and 30, in either order, and ignores its last argument, so null can be passed for
// it.
int OnlyAC(const void* a, const void* b, void*) {
  const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  return (x == 10 && y == 30) || (x == 30 && y == 10);
}

std::vector<int32_t> Labels(const qfSeq* labels) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < labels->total; ++i) v.push_back(*static_cast<int32_t*>(QSMBD_qfGetSeqElem(labels, i, nullptr)));
  return v;
}

TEST(SmileBlinkPartition, ClassesInOrderOfFirstMember) {
  qfMemStorage* st = QSMBD_qfCreateMemStorage(0, nullptr);
  qfSeq* s = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(int32_t), st, nullptr);
  for (int32_t v : {10, 20, 30}) QSMBD_qfSeqPush(s, &v, nullptr);
  qfSeq* labels = nullptr;
  // 10 opens class 0, 20 matches nothing and opens class 1, and 30 joins 10 in class 0.
  EXPECT_EQ(QSMBD_qfPartitionSeq(s, nullptr, &labels, OnlyAC, nullptr, 0, nullptr), 2);
  ASSERT_NE(labels, nullptr);
  EXPECT_EQ(Labels(labels), (std::vector<int32_t>{0, 1, 0}));

  // isSet excludes an element whose first word is negative.
  int32_t minus = -1;
  // Overwriting the 20 with -1 makes it an excluded element: its label becomes -1 and it no longer
  // counts as a class, so 2 becomes 1.
  std::memcpy(QSMBD_qfGetSeqElem(s, 1, nullptr), &minus, 4);
  EXPECT_EQ(QSMBD_qfPartitionSeq(s, nullptr, &labels, OnlyAC, nullptr, 1, nullptr), 1);
  EXPECT_EQ(Labels(labels), (std::vector<int32_t>{0, -1, 0}));

  // A long chain joined transitively, over several sequence blocks; the
  // predicate sees every ordered pair of distinct elements.
  qfSeq* many = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(int32_t), st, nullptr);
  for (int32_t i = 0; i < 300; ++i) {
    QSMBD_qfSeqPush(many, &i, nullptr);
    QSMBD_qfSeqPush(s, &i, nullptr);  // interleave so blocks are not contiguous
  }
  int calls = 0;
  EXPECT_EQ(QSMBD_qfPartitionSeq(many, st, &labels, SameParity, &calls, 0, nullptr), 2);
  // Both orders of a pair are asked and no element is compared with itself, hence 300 times 299,
  // or 89700 calls. A predicate with side effects or a high cost feels every one of them.
  EXPECT_EQ(calls, 300 * 299);
  const std::vector<int32_t> l = Labels(labels);
  for (int32_t i = 0; i < 300; ++i) ASSERT_EQ(l[i], i & 1);

  EXPECT_EQ(QSMBD_qfPartitionSeq(s, nullptr, nullptr, OnlyAC, nullptr, 0, nullptr), 0);
  EXPECT_EQ(QSMBD_qfPartitionSeq(nullptr, st, &labels, OnlyAC, nullptr, 0, nullptr), 0);
  // On failure the labels variable is set to null, so the result of the earlier partition does not
  // linger in it.
  EXPECT_EQ(labels, nullptr);
  QSMBD_qfReleaseMemStorage(&st, nullptr);
}

TEST(SmileBlinkPartition, RepeatedSearchesReuseTheSameBlocks) {
  TestPool pool(256 * 1024);
  qfMemStorage* st = QSMBD_qfCreateMemStorage(0, pool.get());
  int64_t settled = 0;
  for (int round = 0; round < 6; ++round) {
    // The clear takes back the space of the previous round's sequence and labels, so no pointer to
    // them may be kept across rounds.
    QSMBD_qfClearMemStorage(st, pool.get());
    qfSeq* s = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(int32_t), st, pool.get());
    for (int32_t i = 0; i < 1500; ++i) QSMBD_qfSeqPush(s, &i, pool.get());
    qfSeq* labels = nullptr;
    int calls = 0;
    ASSERT_EQ(QSMBD_qfPartitionSeq(s, nullptr, &labels, OnlyAC, &calls, 0, pool.get()), 1499);
    // Round 0 takes the blocks from the pool for the first time, so the reference figure is read
    // one round later and compared from round 2 on.
    if (round == 1) settled = pool.largest();
    if (round > 1) {
      EXPECT_EQ(pool.largest(), settled) << round;
    }
  }
  QSMBD_qfReleaseMemStorage(&st, pool.get());
}

TEST(SmileBlinkPartition, OutOfMemoryGivesNoClasses) {
  // 600 bytes are enough for the storage and the twenty pushed elements, but not for what the
  // partition needs on top.
  TestPool pool(600);
  qfMemStorage* st = QSMBD_qfCreateMemStorage(256, pool.get());
  qfSeq* s = QSMBD_qfCreateSeq(0, sizeof(qfSeq), sizeof(int32_t), st, pool.get());
  ASSERT_NE(s, nullptr);
  for (int32_t i = 0; i < 20; ++i) ASSERT_NE(QSMBD_qfSeqPush(s, &i, pool.get()), nullptr);
  // A non-null start value makes the write of null visible; it is never dereferenced.
  qfSeq* labels = reinterpret_cast<qfSeq*>(1);
  int calls = 0;
  EXPECT_EQ(QSMBD_qfPartitionSeq(s, nullptr, &labels, SameParity, &calls, 0, pool.get()), 0);
  EXPECT_EQ(labels, nullptr);
  QSMBD_qfReleaseMemStorage(&st, pool.get());
}

}  // namespace

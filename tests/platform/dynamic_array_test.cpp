// Dynamic arrays: growth steps, capacity trimming, insertion, removal,
// moves and swaps, lookups, and failures in a pool that runs out.
#include "platform/qdk_darray.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

namespace {

// Owns arrays through unique_ptr, so each array from MakeArray also has its destruction checked
// when the test ends. unique_ptr skips the deleter for a null pointer, which matters because
// QDK_DArrayDestroy rejects null and would add a second failure after a failed creation.
struct ArrayDeleter {
  void operator()(QDK_DARRAY* a) const { EXPECT_EQ(QDK_DArrayDestroy(a), MERR_NONE); }
};
using ArrayPtr = std::unique_ptr<QDK_DARRAY, ArrayDeleter>;

// The element size of 4 must match int32_t, which Fill writes and Contents reads. The check is an
// EXPECT because ASSERT macros only work in functions returning void.
ArrayPtr MakeArray(MMEM_POOL pool = nullptr) {
  QDK_DARRAY* a = nullptr;
  EXPECT_EQ(QDK_DArrayCreate(4, pool, &a), MERR_NONE);
  return ArrayPtr(a);
}

// Copies the elements out, so the result stays usable after the array reallocates or changes. An
// array without a buffer has count 0, and the null range then gives an empty vector.
std::vector<int32_t> Contents(QDK_DARRAY* a) {
  int32_t n = 0;
  QDK_DArrayGetCount(a, &n);
  void* buf = nullptr;
  QDK_DArrayGetBuffer(a, &buf);
  const auto* p = static_cast<const int32_t*>(buf);
  return std::vector<int32_t>(p, p + n);
}

// Appends 0 to n-1, so in an array that was empty each element equals its index. A failing ASSERT
// leaves only this helper; the calling test carries on.
void Fill(QDK_DARRAY* a, int n) {
  for (int32_t i = 0; i < n; ++i) ASSERT_EQ(QDK_DArrayAdd(a, &i, nullptr), MERR_NONE);
}

TEST(DynamicArray, CreateChecksTheElementSize) {
  QDK_DARRAY* a = nullptr;
  EXPECT_EQ(QDK_DArrayCreate(0, nullptr, &a), MERR_INVALID_PARAM);
  // 6 is positive but not a multiple of four; 12 below is accepted.
  EXPECT_EQ(QDK_DArrayCreate(6, nullptr, &a), MERR_INVALID_PARAM);
  EXPECT_EQ(QDK_DArrayCreate(-4, nullptr, &a), MERR_INVALID_PARAM);
  EXPECT_EQ(QDK_DArrayCreate(8, nullptr, nullptr), MERR_INVALID_PARAM);
  ASSERT_EQ(QDK_DArrayCreate(12, nullptr, &a), MERR_NONE);
  EXPECT_EQ(a->pBuffer, nullptr);
  EXPECT_EQ(a->lCapacity, 0);
  // The upper bound is the last valid index, one less than the count, so -1 stands for empty.
  EXPECT_EQ(a->lUpperBound, -1);
  EXPECT_EQ(a->lElemSize, 12);
  EXPECT_EQ(QDK_DArrayDestroy(a), MERR_NONE);
  EXPECT_EQ(QDK_DArrayDestroy(nullptr), MERR_INVALID_PARAM);
}

TEST(DynamicArray, AddGrowsInCapacityDependentSteps) {
  auto a = MakeArray();
  // Capacity after the n-th element: +32 up to 64, then +320.
  const std::pair<int, int32_t> expected[] = {{1, 32},  {32, 32},  {33, 64},  {64, 64},
                                              {65, 96}, {96, 96}, {97, 416}, {417, 736}};
  // Position in the table above. Its entries must stay in ascending order, and the last must name
  // the loop's final element: next then passes the end of the table only when no further read
  // follows.
  size_t next = 0;
  for (int32_t i = 0; i < 417; ++i) {
    uint32_t index = 0;
    ASSERT_EQ(QDK_DArrayAdd(a.get(), &i, &index), MERR_NONE);
    ASSERT_EQ(index, static_cast<uint32_t>(i));
    // The entries sit on both sides of a step. Element 32 still fits in 32, element 33 forces 64,
    // and element 97 finds a capacity of 96, already above 64, so it jumps to 416.
    if (i + 1 == expected[next].first) {
      EXPECT_EQ(a->lCapacity, expected[next].second) << "after element " << i + 1;
      ++next;
    }
  }
  // Without this check an entry that was never reached would go unnoticed, along with all those
  // after it.
  EXPECT_EQ(next, std::size(expected));
  auto c = Contents(a.get());
  for (int i = 0; i < static_cast<int>(c.size()); ++i) ASSERT_EQ(c[i], i);

  // Grow by n makes room for n more, to capacity + n rounded up to 8.
  auto b = MakeArray();
  EXPECT_EQ(QDK_DArrayGrow(b.get(), 5), MERR_NONE);
  EXPECT_EQ(b->lCapacity, 8);
  // Growing leaves the count at 0, so the 8 slots already there are enough and nothing is
  // allocated.
  EXPECT_EQ(QDK_DArrayGrow(b.get(), 8), MERR_NONE);
  EXPECT_EQ(b->lCapacity, 8);
  EXPECT_EQ(QDK_DArrayGrow(b.get(), 0), MERR_NONE);  // always one step
  EXPECT_EQ(b->lCapacity, 40);
}

TEST(DynamicArray, FreeExtraAndSetSize) {
  auto a = MakeArray();
  Fill(a.get(), 10);
  ASSERT_EQ(a->lCapacity, 32);
  // Ten elements round up to 16, the next multiple of 8.
  EXPECT_EQ(QDK_DArrayFreeExtra(a.get()), MERR_NONE);
  EXPECT_EQ(a->lCapacity, 16);
  EXPECT_EQ(Contents(a.get()).size(), 10u);

  auto b = MakeArray();
  Fill(b.get(), 16);
  EXPECT_EQ(QDK_DArrayFreeExtra(b.get()), MERR_NONE);
  EXPECT_EQ(b->lCapacity, 32);  // rounded size equals the count: no change

  EXPECT_EQ(QDK_DArraySetSize(a.get(), 9), MERR_INVALID_PARAM);  // fewer than held
  EXPECT_EQ(QDK_DArraySetSize(a.get(), 0), MERR_INVALID_PARAM);
  // 100 rounds up to 104, by the same multiple of 8.
  EXPECT_EQ(QDK_DArraySetSize(a.get(), 100), MERR_NONE);
  EXPECT_EQ(a->lCapacity, 104);

  // Removing all elements keeps the buffer for reuse; only the trim below gives it up.
  QDK_DArrayRemoveAll(a.get());
  EXPECT_EQ(a->lCapacity, 104);
  EXPECT_EQ(QDK_DArrayFreeExtra(a.get()), MERR_NONE);  // empty: the buffer goes
  EXPECT_EQ(a->pBuffer, nullptr);
  EXPECT_EQ(a->lCapacity, 0);
  // Rounding this value up to a multiple of 8 gives 2 to the power 32, which wraps to 0 in 32
  // bits. It has to be refused rather than taken for an empty capacity.
  EXPECT_EQ(QDK_DArraySetSize(a.get(), 0xFFFFFFF9u), MERR_NO_MEMORY);  // beyond an i32 capacity
  EXPECT_EQ(a->lCapacity, 0);
}

// Each step works on the array the previous one left, so adding or reordering a step changes the
// expected lists after it.
TEST(DynamicArray, InsertRemoveMoveAndSwap) {
  auto a = MakeArray();
  Fill(a.get(), 5);  // 0 1 2 3 4
  int32_t v = 9;
  EXPECT_EQ(QDK_DArrayInsertAt(a.get(), 1, &v), MERR_NONE);
  EXPECT_EQ(Contents(a.get()), (std::vector<int32_t>{0, 9, 1, 2, 3, 4}));
  v = 7;
  EXPECT_EQ(QDK_DArrayInsertAt(a.get(), 6, &v), MERR_NONE);  // at the count: appended
  // The array now holds 7 elements, so index 7 would append, while 8 would leave a gap.
  EXPECT_EQ(QDK_DArrayInsertAt(a.get(), 8, &v), MERR_INVALID_PARAM);
  EXPECT_EQ(QDK_DArrayInsertAt(a.get(), -1, &v), MERR_INVALID_PARAM);
  EXPECT_EQ(Contents(a.get()), (std::vector<int32_t>{0, 9, 1, 2, 3, 4, 7}));

  uint64_t moved = 0;
  // The target is the index in the finished array: 9 leaves slot 1, the values 1 to 4 shift down,
  // and 9 lands in slot 5.
  EXPECT_EQ(QDK_DArrayMoveElement(a.get(), 1, 5, &moved), MERR_NONE);
  EXPECT_EQ(moved, 1u);
  EXPECT_EQ(Contents(a.get()), (std::vector<int32_t>{0, 1, 2, 3, 4, 9, 7}));
  EXPECT_EQ(QDK_DArrayMoveElement(a.get(), 6, 0, nullptr), MERR_NONE);
  EXPECT_EQ(Contents(a.get()), (std::vector<int32_t>{7, 0, 1, 2, 3, 4, 9}));
  EXPECT_EQ(QDK_DArrayMoveElement(a.get(), 2, 2, nullptr), MERR_INVALID_PARAM);
  // Unlike an insertion, a move does not accept the count itself as a target.
  EXPECT_EQ(QDK_DArrayMoveElement(a.get(), 2, 7, nullptr), MERR_INVALID_PARAM);

  uint64_t swapped = 0;
  EXPECT_EQ(QDK_DArraySwapElement(a.get(), 0, 6, &swapped), MERR_NONE);
  EXPECT_EQ(swapped, 1u);
  EXPECT_EQ(Contents(a.get()), (std::vector<int32_t>{9, 0, 1, 2, 3, 4, 7}));
  EXPECT_EQ(QDK_DArraySwapElement(a.get(), 3, 3, nullptr), MERR_INVALID_PARAM);

  EXPECT_EQ(QDK_DArrayRemoveAt(a.get(), 0, 2), MERR_NONE);
  EXPECT_EQ(Contents(a.get()), (std::vector<int32_t>{1, 2, 3, 4, 7}));
  // Index 2 plus 4 elements ends at 6, but only 5 are held. The later call with 3 ends exactly at
  // 5 and passes.
  EXPECT_EQ(QDK_DArrayRemoveAt(a.get(), 2, 4), MERR_INVALID_PARAM);  // past the end
  EXPECT_EQ(QDK_DArrayRemoveAt(a.get(), 2, 0), MERR_INVALID_PARAM);
  EXPECT_EQ(QDK_DArrayRemoveAt(a.get(), 5, 1), MERR_INVALID_PARAM);
  EXPECT_EQ(QDK_DArrayRemoveAt(a.get(), 2, 3), MERR_NONE);  // the tail
  EXPECT_EQ(Contents(a.get()), (std::vector<int32_t>{1, 2}));
}

TEST(DynamicArray, LookupsFindGetAndSet) {
  auto a = MakeArray();
  for (int32_t v : {5, 6, 5, 8}) QDK_DArrayAdd(a.get(), &v, nullptr);
  uint32_t index = 0;
  int32_t key = 5;
  EXPECT_EQ(QDK_DArrayFind(a.get(), &key, &index), MERR_NONE);
  EXPECT_EQ(index, 2u);  // the last match
  // A missing value is not an error: the call succeeds, and only the index tells the caller that
  // nothing matched.
  key = 4;
  EXPECT_EQ(QDK_DArrayFind(a.get(), &key, &index), MERR_NONE);
  EXPECT_EQ(index, 0xFFFFFFFFu);
  EXPECT_EQ(QDK_DArrayFind(a.get(), nullptr, &index), MERR_INVALID_PARAM);

  void* p = nullptr;
  EXPECT_EQ(QDK_DArrayGetAt(a.get(), 3, &p), MERR_NONE);
  EXPECT_EQ(*static_cast<int32_t*>(p), 8);
  // An index out of range also succeeds and overwrites the pointer with null. The no-match index
  // from a lookup therefore leads to null here, and callers must test the pointer, not the result
  // code.
  EXPECT_EQ(QDK_DArrayGetAt(a.get(), 4, &p), MERR_NONE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(QDK_DArrayGetAt(a.get(), 0xFFFFFFFFu, &p), MERR_NONE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(QDK_DArrayGetAt(a.get(), 0, nullptr), MERR_INVALID_PARAM);

  int32_t nine = 9;
  EXPECT_EQ(QDK_DArraySetAt(a.get(), 1, &nine), MERR_NONE);
  EXPECT_EQ(QDK_DArraySetAt(a.get(), 4, &nine), MERR_NONE);  // invalid: nothing changes
  EXPECT_EQ(Contents(a.get()), (std::vector<int32_t>{5, 9, 5, 8}));
  EXPECT_EQ(QDK_DArraySetAt(a.get(), 1, nullptr), MERR_INVALID_PARAM);

  uint64_t valid = 7;
  EXPECT_EQ(QDK_DArrayIsValidIndex(a.get(), 3, &valid), MERR_NONE);
  EXPECT_EQ(valid, 1u);
  EXPECT_EQ(QDK_DArrayIsValidIndex(a.get(), -1, &valid), MERR_NONE);
  EXPECT_EQ(valid, 0u);
  int32_t ub = 0;
  EXPECT_EQ(QDK_DArrayGetUpperBound(a.get(), &ub), MERR_NONE);
  EXPECT_EQ(ub, 3);
  EXPECT_EQ(QDK_DArrayGetCount(nullptr, &ub), MERR_INVALID_PARAM);
}

TEST(DynamicArray, FailuresInAFullPoolLeaveTheArrayAsItWas) {
  // A pool with room for the record and a 32-element buffer of 4-byte
  // elements, and not much more.
  alignas(8) static uint8_t buffer[32 + 16 + 32 + 16 + 128 + 8];
  MMEM_POOL pool = MMemMgrCreate(buffer, sizeof buffer);
  ASSERT_NE(pool, nullptr);
  QDK_DARRAY* a = nullptr;
  ASSERT_EQ(QDK_DArrayCreate(4, pool, &a), MERR_NONE);
  // 32 elements fill the first capacity step exactly. The next add needs 64 slots, or 256 bytes,
  // more than the whole 232-byte pool.
  for (int32_t i = 0; i < 32; ++i) ASSERT_EQ(QDK_DArrayAdd(a, &i, nullptr), MERR_NONE);
  int32_t v = 99;
  uint32_t index = 0;
  EXPECT_EQ(QDK_DArrayAdd(a, &v, &index), MERR_NO_MEMORY);
  EXPECT_EQ(index, 0xFFFFFFFFu);
  EXPECT_EQ(a->lCapacity, 32);
  EXPECT_EQ(Contents(a).size(), 32u);

  // Room for the buffer but none for the move's temporary element: the
  // insertion is taken back whole.
  QDK_DArrayRemoveAt(a, 31, 1);
  // Proves the premise of the checks below: if the pool had memory left, the temporary element
  // could be allocated and the calls would succeed.
  ASSERT_EQ(GetMaxAllocMemSize(pool), 0);
  EXPECT_EQ(QDK_DArrayInsertAt(a, 0, &v), MERR_NO_MEMORY);
  auto c = Contents(a);
  ASSERT_EQ(c.size(), 31u);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[30], 30);
  // The indices are valid, so this failure comes from the temporary element that a swap needs, as
  // does the move's below.
  EXPECT_EQ(QDK_DArraySwapElement(a, 0, 1, nullptr), MERR_NO_MEMORY);
  EXPECT_EQ(QDK_DArrayMoveElement(a, 0, 1, nullptr), MERR_NO_MEMORY);
  EXPECT_EQ(Contents(a)[0], 0);
  EXPECT_EQ(QDK_DArrayDestroy(a), MERR_NONE);
}

}  // namespace

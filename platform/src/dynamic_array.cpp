// Growable arrays of fixed-size elements in one pool (or heap) buffer.
// Capacity grows in steps that depend on the current capacity; a failed
// growth or a failed temporary allocation leaves the array as it was.
#include "platform/qdk_darray.h"

#include <cstring>

namespace {

constexpr int64_t kMaxCapacity = 0x7FFFFFF8;  // largest multiple of 8 an i32 holds

// Widened before the addition, so the sum can't overflow an int32_t.
int64_t Count(const QDK_DARRAY* a) { return static_cast<int64_t>(a->lUpperBound) + 1; }

// Makes no range check, and QDK_DArrayAdd relies on that to address the place just past the last
// element.
uint8_t* At(const QDK_DARRAY* a, int64_t index) {
  return a->pBuffer + index * static_cast<int64_t>(a->lElemSize);
}

// The 64-bit index keeps an unsigned 0xFFFFFFFF from callers a large number, so it is refused and
// not taken for -1.
bool Valid(const QDK_DARRAY* a, int64_t index) { return index >= 0 && index <= a->lUpperBound; }

// Elements added by one growth step at capacity c.
int64_t GrowthStep(int64_t c) {
  // From empty the capacities run 0, 32, 64, 96, 416, 736, 1056, 2080. The steps are multiples of
  // 8, so the rounding in QDK_DArraySetSize leaves them unchanged.
  if (c <= 64) return 32;
  if (c <= 1024) return 320;
  if (c <= 5120) return 1024;
  if (c <= 20480) return 512;
  if (c <= 204800) return 128;
  return 32;
}

// A copy of element index from the array's pool; null when none can be had.
void* TempCopy(QDK_DARRAY* a, int64_t index) {
  // The caller frees the copy through the same pool.
  void* tmp = MMemAlloc(a->hPool, static_cast<uint64_t>(a->lElemSize));
  if (tmp != nullptr) std::memcpy(tmp, At(a, index), static_cast<size_t>(a->lElemSize));
  return tmp;
}

MERR_CODE SetCapacity(QDK_DARRAY* a, uint64_t n) {
  // Checked before the narrowing, which would turn 2^32 + 8 into a request for 8.
  if (n > UINT32_MAX) return MERR_NO_MEMORY;
  return QDK_DArraySetSize(a, static_cast<uint32_t>(n));
}

}  // namespace

extern "C" {

MERR_CODE QDK_DArrayCreate(int32_t elementSize, MMEM_POOL pool, QDK_DARRAY** out) {
  // Element sizes must be multiples of 4. The buffer itself is not allocated until the first
  // growth.
  if (out == nullptr || elementSize <= 0 || elementSize % 4 != 0) return MERR_INVALID_PARAM;
  auto* a = static_cast<QDK_DARRAY*>(MMemAlloc(pool, sizeof(QDK_DARRAY)));
  if (a == nullptr) return MERR_NO_MEMORY;
  a->pBuffer = nullptr;
  a->lCapacity = 0;
  a->lUpperBound = -1;
  a->lElemSize = elementSize;
  a->hPool = pool;
  *out = a;
  return MERR_NONE;
}

MERR_CODE QDK_DArrayDestroy(QDK_DARRAY* a) {
  if (a == nullptr) return MERR_INVALID_PARAM;
  if (a->pBuffer != nullptr) MMemFree(a->hPool, a->pBuffer);
  MMemFree(a->hPool, a);
  return MERR_NONE;
}

// Sets the capacity, not the element count. A request below the count is refused rather than
// cutting elements off, and 0 on an empty array releases the buffer.
MERR_CODE QDK_DArraySetSize(QDK_DARRAY* a, uint32_t n) {
  if (a == nullptr) return MERR_INVALID_PARAM;
  if (n == 0 && a->lUpperBound < 0) {
    if (a->pBuffer != nullptr) MMemFree(a->hPool, a->pBuffer);
    a->pBuffer = nullptr;
    a->lCapacity = 0;
    return MERR_NONE;
  }
  if (n < 1 || static_cast<int64_t>(n) <= a->lUpperBound) return MERR_INVALID_PARAM;
  // Capacities are kept in multiples of 8: a request for 33 becomes 40.
  int64_t cap = (static_cast<int64_t>(n) + 7) & ~int64_t{7};
  if (cap == Count(a) || cap == a->lCapacity) return MERR_NONE;
  if (cap > kMaxCapacity) return MERR_NO_MEMORY;
  // The result goes to a local first, so a failure leaves the old buffer and capacity in use.
  void* p = MMemRealloc(a->hPool, a->pBuffer, static_cast<uint64_t>(cap) * static_cast<uint64_t>(a->lElemSize));
  if (p == nullptr) return MERR_NO_MEMORY;
  a->pBuffer = static_cast<uint8_t*>(p);
  a->lCapacity = static_cast<int32_t>(cap);
  return MERR_NONE;
}

// A positive n asks for room for n more elements, a negative one for -n more but growing by a step
// of GrowthStep, and 0 grows by one step regardless of room.
MERR_CODE QDK_DArrayGrow(QDK_DARRAY* a, int32_t n) {
  if (a == nullptr) return MERR_INVALID_PARAM;
  if (n > 0) {
    if (Count(a) + n <= a->lCapacity) return MERR_NONE;
    // n is added to the capacity, not the count: 30 elements in 32 places with n = 4 ask for 36,
    // which is rounded to 40.
    return SetCapacity(a, static_cast<uint64_t>(a->lCapacity) + static_cast<uint64_t>(n));
  }
  // With n = -1 and 32 places, 31 elements give 30 + 1 < 32 and nothing happens; 32 elements give
  // 32 < 32, false, and the array grows.
  if (n < 0 && static_cast<int64_t>(a->lUpperBound) - n < a->lCapacity) return MERR_NONE;
  return SetCapacity(a, static_cast<uint64_t>(a->lCapacity + GrowthStep(a->lCapacity)));
}

MERR_CODE QDK_DArrayFreeExtra(QDK_DARRAY* a) {
  if (a == nullptr) return MERR_INVALID_PARAM;
  // With 33 elements in 64 places the capacity drops to 40. An empty array gives its buffer back.
  return QDK_DArraySetSize(a, static_cast<uint32_t>(Count(a)));
}

MERR_CODE QDK_DArrayAdd(QDK_DARRAY* a, const void* element, uint32_t* index) {
  if (a == nullptr || element == nullptr) return MERR_INVALID_PARAM;
  // Growth can move the buffer before element is read, so element must not point into this same
  // array.
  MERR_CODE rc = QDK_DArrayGrow(a, -1);
  if (rc != MERR_NONE) {
    if (index != nullptr) *index = 0xFFFFFFFFu;
    return rc;
  }
  int64_t i = Count(a);
  std::memcpy(At(a, i), element, static_cast<size_t>(a->lElemSize));
  a->lUpperBound = static_cast<int32_t>(i);
  if (index != nullptr) *index = static_cast<uint32_t>(i);
  return MERR_NONE;
}

MERR_CODE QDK_DArrayInsertAt(QDK_DARRAY* a, int32_t index, const void* element) {
  if (a == nullptr || element == nullptr) return MERR_INVALID_PARAM;
  int64_t count = Count(a);
  if (index < 0 || index > count) return MERR_INVALID_PARAM;
  // Appends first and then moves the new element into place: C at 2 in A B D gives A B D C, then A
  // B C D. The growth logic thus stays in QDK_DArrayAdd.
  MERR_CODE rc = QDK_DArrayAdd(a, element, nullptr);
  // An insert at the end is done already, and QDK_DArrayMoveElement would refuse equal positions.
  if (rc != MERR_NONE || index == count) return rc;
  rc = QDK_DArrayMoveElement(a, static_cast<int32_t>(count), index, nullptr);
  if (rc != MERR_NONE) a->lUpperBound = static_cast<int32_t>(count - 1);  // take the append back
  return rc;
}

MERR_CODE QDK_DArrayRemoveAt(QDK_DARRAY* a, int32_t index, int32_t count) {
  if (a == nullptr) return MERR_INVALID_PARAM;
  int64_t n = Count(a);
  if (!Valid(a, index) || count < 1 || static_cast<int64_t>(index) + count > n) return MERR_INVALID_PARAM;
  // Removing 2 of 5 elements at index 1 leaves a tail of 2, which moves from index 3 to 1, and an
  // upper bound of 2. The capacity stays.
  int64_t tail = n - index - count;
  if (tail > 0) std::memmove(At(a, index), At(a, index + count), static_cast<size_t>(tail * a->lElemSize));
  a->lUpperBound = static_cast<int32_t>(n - count - 1);
  return MERR_NONE;
}

MERR_CODE QDK_DArrayRemoveAll(QDK_DARRAY* a) {
  if (a == nullptr) return MERR_INVALID_PARAM;
  // The buffer is kept for reuse; QDK_DArraySetSize with 0 releases it afterwards.
  a->lUpperBound = -1;
  return MERR_NONE;
}

MERR_CODE QDK_DArrayMoveElement(QDK_DARRAY* a, int32_t from, int32_t to, uint64_t* moved) {
  if (a == nullptr || from == to || !Valid(a, from) || !Valid(a, to)) return MERR_INVALID_PARAM;
  const size_t es = static_cast<size_t>(a->lElemSize);
  void* tmp = TempCopy(a, from);
  if (tmp == nullptr) return MERR_NO_MEMORY;
  // The elements between the two places shift by one to close the gap: moving 0 to 2 in A B C D
  // gives B C A D. The ranges overlap, hence memmove.
  if (from < to)
    std::memmove(At(a, from), At(a, from + 1), static_cast<size_t>(to - from) * es);
  else
    std::memmove(At(a, to + 1), At(a, to), static_cast<size_t>(from - to) * es);
  std::memcpy(At(a, to), tmp, es);
  MMemFree(a->hPool, tmp);
  if (moved != nullptr) *moved = 1;
  return MERR_NONE;
}

MERR_CODE QDK_DArraySwapElement(QDK_DARRAY* a, int32_t i, int32_t j, uint64_t* swapped) {
  if (a == nullptr || i == j || !Valid(a, i) || !Valid(a, j)) return MERR_INVALID_PARAM;
  const size_t es = static_cast<size_t>(a->lElemSize);
  void* tmp = TempCopy(a, i);
  if (tmp == nullptr) return MERR_NO_MEMORY;
  std::memcpy(At(a, i), At(a, j), es);
  std::memcpy(At(a, j), tmp, es);
  MMemFree(a->hPool, tmp);
  if (swapped != nullptr) *swapped = 1;
  return MERR_NONE;
}

// Compares whole elements byte by byte, padding included, and returns the last match. A miss is
// also MERR_NONE, with *index 0xFFFFFFFF.
MERR_CODE QDK_DArrayFind(QDK_DARRAY* a, const void* key, uint32_t* index) {
  if (a == nullptr || key == nullptr) return MERR_INVALID_PARAM;
  uint32_t found = 0xFFFFFFFFu;
  for (int64_t i = a->lUpperBound; i >= 0; --i) {
    if (std::memcmp(At(a, i), key, static_cast<size_t>(a->lElemSize)) == 0) {
      found = static_cast<uint32_t>(i);
      break;
    }
  }
  if (index != nullptr) *index = found;
  return MERR_NONE;
}

MERR_CODE QDK_DArrayIsValidIndex(QDK_DARRAY* a, int32_t index, uint64_t* valid) {
  if (a == nullptr || valid == nullptr) return MERR_INVALID_PARAM;
  *valid = Valid(a, index) ? 1 : 0;
  return MERR_NONE;
}

MERR_CODE QDK_DArrayGetBuffer(QDK_DARRAY* a, void** out) {
  if (a == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  *out = a->pBuffer;
  return MERR_NONE;
}

MERR_CODE QDK_DArrayGetUpperBound(QDK_DARRAY* a, int32_t* out) {
  if (a == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  *out = a->lUpperBound;
  return MERR_NONE;
}

MERR_CODE QDK_DArrayGetCount(QDK_DARRAY* a, int32_t* out) {
  if (a == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  *out = a->lUpperBound + 1;
  return MERR_NONE;
}

MERR_CODE QDK_DArrayGetAt(QDK_DARRAY* a, uint32_t index, void** out) {
  if (a == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  *out = Valid(a, index) ? At(a, index) : nullptr;
  return MERR_NONE;
}

MERR_CODE QDK_DArraySetAt(QDK_DARRAY* a, uint32_t index, const void* element) {
  if (a == nullptr || element == nullptr) return MERR_INVALID_PARAM;
  // An index out of range is skipped without an error, and the array does not grow.
  if (Valid(a, index)) std::memcpy(At(a, index), element, static_cast<size_t>(a->lElemSize));
  return MERR_NONE;
}

}  // extern "C"

/* Growable array of fixed-size elements stored by value, contiguous, in
   index order, in one buffer from the array's pool (null: the heap). An
   element's address stays valid until the next call that may resize or
   shift the buffer. Calls return result codes; a null array gives 2. */
#ifndef OPTASNAP_PLATFORM_QDK_DARRAY_H
#define OPTASNAP_PLATFORM_QDK_DARRAY_H

#include "platform/merror.h"
#include "platform/mmem.h"

typedef struct _tag_QDK_DARRAY {
  uint8_t* pBuffer;
  int32_t lCapacity;    /* elements; a multiple of 8, 0 without a buffer */
  int32_t lUpperBound;  /* index of the last element, -1 when empty */
  int32_t lElemSize;    /* bytes; a non-zero multiple of 4 */
  MMEM_POOL hPool;      /* pool of the record and of the buffer */
} QDK_DARRAY;

OPTA_EXTERN_C_BEGIN

/* 2 for a null out or a size that is 0 or not a multiple of 4; 4 out of
   memory. */
OPTA_API MERR_CODE QDK_DArrayCreate(int32_t elementSize, MMEM_POOL pool, QDK_DARRAY** out);
OPTA_API MERR_CODE QDK_DArrayDestroy(QDK_DARRAY* array);

/* Capacity management: n rounded up to 8 elements; 2 when n is fewer than
   the elements held; 4 when the buffer cannot grow (nothing changes). */
OPTA_API MERR_CODE QDK_DArraySetSize(QDK_DARRAY* array, uint32_t n);
/* Makes room for n more elements (n > 0), or takes one growth step. */
OPTA_API MERR_CODE QDK_DArrayGrow(QDK_DARRAY* array, int32_t n);
OPTA_API MERR_CODE QDK_DArrayFreeExtra(QDK_DARRAY* array);

/* Appends a copy; *index := its index, or -1 when the growth failed. */
OPTA_API MERR_CODE QDK_DArrayAdd(QDK_DARRAY* array, const void* element, uint32_t* index);
/* Inserts a copy at index (0..count); 0 on success. */
OPTA_API MERR_CODE QDK_DArrayInsertAt(QDK_DARRAY* array, int32_t index, const void* element);
OPTA_API MERR_CODE QDK_DArrayRemoveAt(QDK_DARRAY* array, int32_t index, int32_t count);
OPTA_API MERR_CODE QDK_DArrayRemoveAll(QDK_DARRAY* array);
OPTA_API MERR_CODE QDK_DArrayMoveElement(QDK_DARRAY* array, int32_t from, int32_t to, uint64_t* moved);
OPTA_API MERR_CODE QDK_DArraySwapElement(QDK_DARRAY* array, int32_t a, int32_t b, uint64_t* swapped);
/* *index := the last element whose bytes equal the key, -1 when none. */
OPTA_API MERR_CODE QDK_DArrayFind(QDK_DARRAY* array, const void* key, uint32_t* index);

OPTA_API MERR_CODE QDK_DArrayIsValidIndex(QDK_DARRAY* array, int32_t index, uint64_t* valid);
OPTA_API MERR_CODE QDK_DArrayGetBuffer(QDK_DARRAY* array, void** out);
OPTA_API MERR_CODE QDK_DArrayGetUpperBound(QDK_DARRAY* array, int32_t* out);
OPTA_API MERR_CODE QDK_DArrayGetCount(QDK_DARRAY* array, int32_t* out);
/* *out := the element's address, or null for an invalid index (still 0). */
OPTA_API MERR_CODE QDK_DArrayGetAt(QDK_DARRAY* array, uint32_t index, void** out);
/* Copies the element in; an invalid index changes nothing (still 0). */
OPTA_API MERR_CODE QDK_DArraySetAt(QDK_DARRAY* array, uint32_t index, const void* element);

OPTA_EXTERN_C_END

#endif

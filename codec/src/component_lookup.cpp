// Lookup of codec components by class and file type, best priority first,
// and the file type to subtype map.
#include "codec/mcodec_plugin.h"

namespace {

// Collects a manager's components whose class and subtype fit a query, sorts them by rising
// priority and hands out their IDs from the end, so the highest priority comes first. The sort is
// an in-place quicksort that moves whole records within a fixed stack array. A separate switch
// turns file types into subtype numbers.
void Swap(QMCM_COMPINFO* a, QMCM_COMPINFO* b) {
  const QMCM_COMPINFO t = *a;
  *a = *b;
  *b = t;
}

// This exact partition fixes the order in which equal priorities come out.
int32_t Partition(QMCM_COMPINFO* rec, int32_t lo, int32_t hi) {
  const uint32_t pivot = rec[lo].dwPriority;
  while (lo < hi) {
    while (lo < hi && pivot <= rec[hi].dwPriority) --hi;
    Swap(&rec[lo], &rec[hi]);
    while (lo < hi && rec[lo].dwPriority <= pivot) ++lo;
    Swap(&rec[lo], &rec[hi]);
  }
  return lo;
}

void SortByPriority(QMCM_COMPINFO* rec, int32_t lo, int32_t hi) {
  if (lo >= hi) return;
  const int32_t p = Partition(rec, lo, hi);
  SortByPriority(rec, lo, p - 1);
  SortByPriority(rec, p + 1, hi);
}

}  // namespace

MERR_CODE MdUtilsFindCodecComponents(QMCM_HANDLE manager, uint32_t query, uint32_t* ids,
                                     int32_t max) {
  if (manager == nullptr) return MERR_INVALID_PARAM;
  QMCM_COMPINFO kept[MCODEC_MAX_CANDIDATES];
  int32_t count = 0;
  QMCM_ENUM* cursor = nullptr;
  if (QMCM_EnumComponentStart(manager, &cursor) != MERR_NONE) return MERR_NO_COMPONENT;
  // The top byte selects the class and the low 16 bits the subtype; bits 16 to 23 play no part in
  // the match.
  const uint32_t cls = query & 0xFF000000u;
  const uint32_t subtype = query & 0xFFFFu;
  QMCM_COMPINFO info;
  // Enumeration stops once the array is full, so later matches are not considered, whatever their
  // priority.
  while (count < MCODEC_MAX_CANDIDATES &&
         QMCM_EnumComponentNext(manager, cursor, &info) == MERR_NONE) {
    if (info.dwClass == cls && (info.dwSubType == MCODEC_SUBTYPE_ANY || info.dwSubType == subtype))
      kept[count++] = info;
  }
  QMCM_EnumComponentEnd(manager, cursor);
  if (count == 0) return MERR_NO_COMPONENT;
  SortByPriority(kept, 0, count - 1);
  // With null ids the call only tells whether a match exists. Otherwise at most max IDs are
  // written, and the number written is not reported.
  if (ids != nullptr) {
    int32_t written = 0;
    for (int32_t i = count - 1; i >= 0 && written < max; --i) ids[written++] = kept[i].dwCompID;
  }
  return MERR_NONE;
}

uint32_t MCodec_FileTypeToSubtype(uint32_t fileType) {
  // The mapping is not monotonic (128 gives 7, 1024 gives 6), so it cannot be computed from the
  // bit position. Unlisted values, combined flags included, give 0.
  switch (fileType) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    case 8: return 4;
    case 32: return 5;
    case 128: return 7;
    case 256: return 8;
    case 1024: return 6;
    case 2048: return 9;
    case 4096: return 10;
    default: return 0;
  }
}

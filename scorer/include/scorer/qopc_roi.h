/* Moving-region detection between two frames of a burst: the second frame
   is aligned to the first by a whole-pixel shift, their difference is
   blurred, cut into three levels and cleaned by grey opening and closing,
   and the box of what changed is reported with its changed-area ratio. */
#ifndef OPTASNAP_SCORER_QOPC_ROI_H
#define OPTASNAP_SCORER_QOPC_ROI_H

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/qdk_geometry.h"
#include "platform/platform_types.h"
#include "scorer/qopc_scorer.h"

OPTA_EXTERN_C_BEGIN

typedef struct _tag_ROI_RECORD ROI_RECORD;
typedef ROI_RECORD* ROI_HANDLE;

/* box: the changed area, right and bottom exclusive, all zero when nothing
   changed; ratio: changed pixels inside the box / width / height; (dx, dy):
   the second frame's shift (its pixel (x - dx, y - dy) shows the first
   frame's (x, y)). */
typedef struct _tag_ROI_INFO {
  MRECT box;
  float ratio;
  int64_t dx;
  int64_t dy;
} ROI_INFO;

/* A record for frames of one size and format (0x601, 0x603, 0x801 or
   0x802). 0; 2 for a null out, a size below 1 or another format; 4. */
OPTA_API MERR_CODE roiInit(MMEM_POOL pool, int64_t width, int64_t height, int64_t format,
                           ROI_HANDLE* out);
/* Releases the record and nulls the handle; nothing for null. */
OPTA_API void roiUninit(ROI_HANDLE* handle);
/* Compares two frames of the record's size and one format; align is
   required but not read. 0; 2 for a null or mismatching argument or a
   shift as large as the frame; or the error of a step. */
OPTA_API MERR_CODE roiCalculate(ROI_HANDLE handle, const QSVL_OFFSCREEN* first,
                                const QSVL_OFFSCREEN* second, const QOPC_ALIGNMENT* align,
                                ROI_INFO* out);

OPTA_EXTERN_C_END

#endif

// Reader of the blur-data block a camera stores in a JPEG file: a "zqbd"
// tag, a 2-byte big-endian length and the blur record, somewhere in the
// payload of an APP4 or APP5 segment. The reader walks the markers up to
// the first scan, keeps a heap copy of the first block found and hands its
// bytes out without interpreting them.
#pragma once

#include "platform/merror.h"
#include "platform/mstream.h"

#include <cstdint>

namespace opta_app {

struct ZQBD_CONTEXT {
  int64_t bExist;   // 1 when a block was found
  uint8_t* pData;   // heap copy of the block's data
  int64_t lLength;  // its length
};

// 0 with a zeroed context; 4 when memory runs out (*out is null then).
MERR_CODE ZQBD_Create(ZQBD_CONTEXT** out);
// Frees the data and the context; null is ignored.
void ZQBD_Destroy(ZQBD_CONTEXT* ctx);
// Frees the data and clears the result; null is ignored.
void ZQBD_Reset(ZQBD_CONTEXT* ctx);

// Search APP4 and APP5 segments, APP4 only or APP5 only. 0 when the walk
// ended normally, with or without a block; 2 for a null argument or a
// stream that does not start with SOI; 0x1006 for a short SOI, a payload
// that did not read fully (and no later block) or a segment length that
// does not count its own two bytes; 4 when memory runs out.
MERR_CODE ZQBD_Parse(ZQBD_CONTEXT* ctx, MStream* stream);
MERR_CODE ZQBD_ParseApp4(ZQBD_CONTEXT* ctx, MStream* stream);
MERR_CODE ZQBD_ParseApp5(ZQBD_CONTEXT* ctx, MStream* stream);

MERR_CODE ZQBD_CheckExist(const ZQBD_CONTEXT* ctx, int64_t* exists);
MERR_CODE ZQBD_GetLength(const ZQBD_CONTEXT* ctx, int64_t* length);
// Copies the block: 2 for a null context or buffer or a capacity below
// the length; 5 when there is no data.
MERR_CODE ZQBD_GetData(const ZQBD_CONTEXT* ctx, uint8_t* buffer, int64_t capacity);

// The marker walk and the search of one payload of Ls - 2 bytes.
MERR_CODE ZQBD_ScanMarkers(ZQBD_CONTEXT* ctx, MStream* stream, bool app4, bool app5);
MERR_CODE ZQBD_ReadSegment(ZQBD_CONTEXT* ctx, MStream* stream, int32_t segmentLength);

}  // namespace opta_app

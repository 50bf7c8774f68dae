/* JPEG library: the result type (its codes are named in
   codec/jpeg_result_codes.h), the memory and stream callbacks a caller may
   hand in, and the library's version getter. Shared by the decoder and the
   encoder. */
#ifndef OPTASNAP_JPEG_QJL_JPEG_H
#define OPTASNAP_JPEG_QJL_JPEG_H

#include "platform/platform_types.h"
#include "platform/qdk_utils.h"
#include "codec/jpeg_result_codes.h"

/* One of the JPG_* codes. */
typedef uint32_t qjlJpgResult;

/* Caller allocator: returns a block of at least size bytes or null. */
typedef void* (*qjlJpgAllocFn)(uint32_t size, void* user);
/* Caller free: receives only blocks that the allocator returned. */
typedef void (*qjlJpgFreeFn)(void* block, void* user);

/* Stream callback operations and their parameter records. */
#define QJL_STREAM_OP_READ  0u /* qjlJpgStreamData: returns bytes read */
#define QJL_STREAM_OP_WRITE 1u /* qjlJpgStreamData: returns bytes written */
#define QJL_STREAM_OP_FLUSH 2u /* no record (null) */
#define QJL_STREAM_OP_SEEK  3u /* qjlJpgStreamSeekPos: returns 0 on success */
#define QJL_STREAM_OP_TELL  4u /* no record (null): returns the position */

typedef struct {
  void* buffer;
  uint32_t size;
} qjlJpgStreamData;

typedef struct {
  int32_t origin; /* 0 begin, 1 end, 2 current */
  uint32_t offset;
} qjlJpgStreamSeekPos;

typedef int64_t (*qjlJpgStreamFn)(uint32_t op, void* stream, void* param);

/* Progress callback: percent done; a non-zero answer cancels. */
typedef struct {
  uint32_t (*fn)(uint32_t percent, void* user);
  void* user;
} qjlJpgProgressFn;

OPTA_EXTERN_C_BEGIN

/* Writes 4, 2, 0; with a text buffer of at least 9 bytes also "09172010". */
OPTA_API qjlJpgResult qjlJpgGetVersionInfo(uint32_t* major, uint32_t* minor, uint32_t* build,
                                           char* text, uint32_t size);

/* The library's static version record: 4.0.0 build 90. */
OPTA_API const MPKERNEL_VERSION* KLV_JPEG_GetVersion(void);

OPTA_EXTERN_C_END

#endif

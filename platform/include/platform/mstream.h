/* Byte streams over libc files, caller memory blocks and growing memory
   made of 16 KiB chunks, and the file operations on paths.

   Stream calls return counts or 1/0 success flags (not result codes):
   callers turn short reads and writes into MERR_STREAM_READ/WRITE and
   failed seeks into MERR_STREAM_SEEK. A stream is used by one thread at
   a time. */
#ifndef OPTASNAP_PLATFORM_MSTREAM_H
#define OPTASNAP_PLATFORM_MSTREAM_H

#include "platform/merror.h"
#include "platform/qdk_utils.h"

typedef struct _tag_MStream MStream;

/* File open modes. Any other value opens for reading. */
#define MSTREAM_MODE_READ        1 /* "rb"  */
#define MSTREAM_MODE_WRITE       2 /* "wb"  */
#define MSTREAM_MODE_APPEND      3 /* "ab"  */
#define MSTREAM_MODE_READ_PLUS   4 /* "rb+" */
#define MSTREAM_MODE_WRITE_PLUS  5 /* "wb+" */
#define MSTREAM_MODE_APPEND_PLUS 6 /* "ab+" */

/* Seek origins, the same for every kind of stream. */
#define MSTREAM_SEEK_BEGIN   0
#define MSTREAM_SEEK_END     1
#define MSTREAM_SEEK_CURRENT 2

/* Size of the chunks of a growing memory stream. */
#define MSTREAM_MEM_CHUNK 16384

OPTA_EXTERN_C_BEGIN

/* Null when the file does not open or memory runs out. The 16-bit form
   converts the path to UTF-8 and refuses one longer than 255 bytes. */
OPTA_API MStream* MStreamOpenFromFileS(const char* path, uint16_t mode);
OPTA_API MStream* MStreamOpenFromFileW(const uint16_t* path, uint16_t mode);

/* block non-null: a stream over the caller's size bytes (not owned).
   block null: a growing stream of logical size 0 whose first chunk holds
   min(size, 16384) bytes (16384 for 0). Null when memory runs out or
   when size is negative with a block. */
OPTA_API MStream* MStreamOpenFromMemoryBlock(void* block, int64_t size);

/* 1 on success, 0 on failure; the stream is released either way. */
OPTA_API int32_t MStreamClose(MStream* stream);

OPTA_API uint64_t MStreamRead(MStream* stream, void* buf, uint64_t n);
OPTA_API uint64_t MStreamWrite(MStream* stream, const void* buf, uint64_t n);

/* 0 on success. A memory stream clamps the target to [0, logical size]
   and fails (1) only for an unknown origin; a file stream takes an
   unknown origin as the beginning. */
OPTA_API int32_t MStreamSeek(MStream* stream, int16_t origin, int64_t offset);
OPTA_API int64_t MStreamTell(MStream* stream);
OPTA_API int64_t MStreamGetSize(MStream* stream);
OPTA_API int32_t MStreamFlush(MStream* stream);

/* Memory streams: lowers the logical size to size (never raises it, never
   below 0) and returns the resulting size. -1 for a file stream. */
OPTA_API int64_t MStreamSetSize(MStream* stream, int64_t size);

/* Copies up to n bytes from src's position to dst's; returns the bytes
   written. */
OPTA_API int64_t MStreamCopy(MStream* src, MStream* dst, int64_t n);

/* File operations on paths. */
OPTA_API int64_t MStreamFileGetSizeS(const char* path);
OPTA_API int32_t MStreamFileCopyS(const char* dstPath, const char* srcPath);
OPTA_API int32_t MStreamFileExistsS(const char* path);
OPTA_API int32_t MStreamFileExistsW(const uint16_t* path);
OPTA_API MStream* MStreamFileCreateS(const char* path);
OPTA_API MStream* MStreamFileCreateW(const uint16_t* path);
OPTA_API int32_t MStreamFileRenameS(const char* oldPath, const char* newPath);
/* Renames oldPath to newPath (note the order of the arguments). */
OPTA_API int32_t MStreamFileMoveS(const char* newPath, const char* oldPath);
OPTA_API int32_t MStreamFileDeleteS(const char* path);

OPTA_API MERR_CODE MPSTREAM_GetVersion(MPKERNEL_VERSION* version);

OPTA_EXTERN_C_END

#endif

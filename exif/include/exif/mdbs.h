/* MdBS: a memory buffer in front of an MStream for many small reads or
   many small writes. A handle is made for reading (mode 1) or writing
   (mode 2); when its buffer cannot be allocated it passes every call
   straight to the stream. Positions count from the stream's position 0,
   where the stream must stand when the handle is made. */
#ifndef OPTASNAP_EXIF_MDBS_H
#define OPTASNAP_EXIF_MDBS_H

#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/mstream.h"
#include "platform/platform_types.h"

typedef void* MDBS_HANDLE;

#define MDBS_MODE_READ  1
#define MDBS_MODE_WRITE 2

OPTA_EXTERN_C_BEGIN

/* 0; 2 (null stream or out pointer, bufferSize below 1, another mode);
   4 when not even the pass-through form can be allocated. */
OPTA_API MERR_CODE MdBSInit(MStream* stream, int32_t mode, MMEM_POOL pool, uint32_t bufferSize, MDBS_HANDLE* out);
/* Writes pending bytes and releases the handle: 0, or 0x1007 when not all
   pending bytes were written (the handle is released in both cases). */
OPTA_API MERR_CODE MdBSUninit(MDBS_HANDLE h);
OPTA_API int32_t MdBSRead(MDBS_HANDLE h, void* buffer, int32_t n);
/* Pass-through: the bytes written; buffered write mode: 1 or 0; read mode: 0. */
OPTA_API int32_t MdBSWrite(MDBS_HANDLE h, const void* buffer, int32_t n);
OPTA_API int32_t MdBSSeek(MDBS_HANDLE h, int16_t origin, int32_t offset);
OPTA_API int32_t MdBSFlush(MDBS_HANDLE h);
OPTA_API uint32_t MdBSGetSize(MDBS_HANDLE h);
OPTA_API uint32_t MdBSTell(MDBS_HANDLE h);
OPTA_API int32_t MdNeedWriteToStream(MDBS_HANDLE h);
OPTA_API int32_t MdBuffToStream(MDBS_HANDLE h);
OPTA_API int32_t MdBSPreRead(MDBS_HANDLE h, int32_t n);
OPTA_API int32_t MdBSReadBuf(MDBS_HANDLE h, void* buffer, int32_t n);
OPTA_API int32_t MdBSWriteBuf(MDBS_HANDLE h, const void* buffer, int32_t n);

OPTA_EXTERN_C_END

#endif

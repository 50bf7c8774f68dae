/* The image utilities' EXIF session: one JPEG stream's EXIF record,
   ext-EXIF trailer, thumbnail and up to ten private APP2 blocks, served by
   field identifier (exif/mexif.h and exif/mexif_info.h) either as stored
   bytes or decoded into MBITMAP records, and taken back (bitmaps encoded
   as JPEG). Destroying a session writes what changed back into its
   stream: the EXIF APP1 with the blocks in place of the old ones, then
   the trailer. A session is used by one thread at a time. */
#ifndef OPTASNAP_IMAGEUTILS_MDEXIF_H
#define OPTASNAP_IMAGEUTILS_MDEXIF_H

#include "exif/mexif.h"
#include "imageutils/mbitmap.h"
#include "platform/merror.h"
#include "platform/mstream.h"
#include "platform/qmcm.h"

typedef struct _tag_MDEXIF_SESSION* MDEXIF_SESSION;

/* The private APP2 blocks a session keeps. */
#define MDEXIF_MAX_APP2_BLOCKS 10u

OPTA_EXTERN_C_BEGIN

/* Opens a session on a JPEG stream (the caller's; it must stay open, and
   be writable when anything is to be written back). A stream without
   EXIF, trailer, thumbnail or blocks still opens. 0; 2 null stream or out
   pointer; 4; 0x1008. On failure *out is null. */
OPTA_API MERR_CODE MdExifCreate(QMCM_HANDLE manager, MStream* stream, MDEXIF_SESSION* out);
/* Writes back what changed and releases the session in every case: 0,
   2 for null, or the first failure of the write-back (APP1 with the
   blocks first, then the trailer). */
OPTA_API MERR_CODE MdExifDestroy(MDEXIF_SESSION session);
/* A null buffer asks for the size (48 for the bitmap identifiers). 0, 2,
   3, 4, 5 (a tag without record), 0x80008 (no such source) or the
   decoder's result. */
OPTA_API MERR_CODE MdExifGetFieldData(MDEXIF_SESSION session, uint32_t id, void* buffer, uint32_t* size);
/* A null buffer or size 0 clears the field. 0, 2, 3, 4 or the result of
   the step that failed. */
OPTA_API MERR_CODE MdExifSetFieldData(MDEXIF_SESSION session, uint32_t id, const void* buffer, uint32_t size);
/* Reads count fields through one session (buffers null: sizes only); the
   fields' own results are not reported. 2 for count < 1 or null sizes,
   else MdExifCreate's result. */
OPTA_API MERR_CODE MdGetExifFieldData(QMCM_HANDLE manager, MStream* stream, const uint32_t* ids, void** buffers,
                                      uint32_t* sizes, uint32_t count);
/* Chroma divisors of the planar YUV and grey pixel-format codes; other
   codes leave both untouched. */
OPTA_API void MdGetYuvSubsampling(uint32_t code, uint32_t* horizontal, uint32_t* vertical);

OPTA_EXTERN_C_END

#endif

/* The handle-based interface of the EXIF library: one MEXIF_HANDLE holds
   one JPEG's EXIF record, its compressed thumbnail and the thumbnail's
   pixel size, and answers field reads by field identifier. */
#ifndef OPTASNAP_EXIF_MEXIF_H
#define OPTASNAP_EXIF_MEXIF_H

#include "exif/mexif_info.h"
#include "platform/merror.h"
#include "platform/mmem.h"
#include "platform/mstream.h"
#include "platform/platform_types.h"

typedef void* MEXIF_HANDLE;

/* Pseudo field identifiers; numbers below 0xFFFF00F1 are EXIF tags. */
#define QME_EXIF_THUMBNAIL_BITMAP     0xFFFF00F1u
#define QME_EXIF_HAS_EXIF             0xFFFF00F2u /* u64 */
#define QME_EXIF_THUMBNAIL_SIZE       0xFFFF00F3u /* {u32 width, u32 height} */
#define QME_EXIF_COMPRESSED_THUMBNAIL 0xFFFF00F4u /* the thumbnail's JPEG bytes */
#define QME_EXIF_APP2_BLOCK1_BITMAP   0xFFFF00F5u
#define QME_EXIF_APP2_BLOCK1          0xFFFF00F6u
#define QME_EXIF_EXTERN_DATA          0xFFFF00F7u
#define QME_EXIF_EXT_DATA             0xFFFF00F9u
#define QME_EXIF_EXT_DATA_SIZE        0xFFFF00FAu
#define QME_EXIF_APP2_BLOCK2          0xFFFF00FBu
/* The largest thumbnail a set accepts: the APP1 of a blank record with
   IFD1 takes 288 bytes beside it, and its length field ends at 65535. A
   fuller record leaves less room, and the lock then refuses (2). */
#define MEXIF_MAX_THUMBNAIL_SIZE 65249u

/* QME_EXIF_INTEROP_INDEX, QME_EXIF_INTEROP_VERSION and
   QME_EXIF_THUMB_ORIENTATION: see exif/mexif_info.h. */

OPTA_EXTERN_C_BEGIN

/* 0 with an empty handle allocated from pool (null: the heap), or 4. */
OPTA_API MERR_CODE MExif_Create(MMEM_POOL pool, MEXIF_HANDLE* out);
/* Uninitialises and releases the handle; 0, also for null. */
OPTA_API MERR_CODE MExif_Destroy(MEXIF_HANDLE h);
/* Replaces the handle's content by the stream's EXIF APP1 record,
   a copy of its thumbnail and the thumbnail's pixel size. A JPEG without
   EXIF or thumbnail initialises without error: 0, or 2 for a null
   argument. The stream stays the caller's. */
OPTA_API MERR_CODE MExif_InitFromStream(MEXIF_HANDLE h, MStream* stream);
/* Releases everything the handle holds except locked bytes. */
OPTA_API MERR_CODE MExif_UnInit(MEXIF_HANDLE h);
/* Gives the handle a blank record when it holds none. */
OPTA_API MERR_CODE MExif_InitBlank(MEXIF_HANDLE h);
/* Reads one field; a null buffer asks for its size. */
OPTA_API MERR_CODE MExif_GetFieldData(MEXIF_HANDLE h, uint32_t id, void* buffer, uint32_t* size);
/* Marks a tag to be left out when APP1 bytes are next built. */
OPTA_API MERR_CODE MExif_DeleteFieldData(MEXIF_HANDLE h, uint32_t id);

/* Writes one field (a blank record and trailer record are made first
   when the handle holds none); a null buffer or size 0 clears it. */
OPTA_API MERR_CODE MExif_SetFieldData(MEXIF_HANDLE h, uint32_t id, const void* buffer, int32_t size);
/* Builds APP1 bytes (with thumbnail and extern data) from what the handle
   holds and keeps them until the unlock: 0 (null bytes and size 0 when
   no record is loaded), 2, 4, 5 while bytes are already locked, or
   MEXIF_ERR_MAKERNOTE_MOVED (exif/mexif_writer.h). */
OPTA_API MERR_CODE MExif_LockExifData(MEXIF_HANDLE h, uint8_t** bytes, uint32_t* size);
OPTA_API MERR_CODE MExif_UnLockExifData(MEXIF_HANDLE h);
OPTA_API MERR_CODE MExif_LockExtExifData(MEXIF_HANDLE h, uint8_t** bytes, uint32_t* size);
OPTA_API MERR_CODE MExif_UnLockExtExifData(MEXIF_HANDLE h);
/* The trailer record of the stream: the result of MeGetExtExifInfo. */
OPTA_API MERR_CODE MExif_InitExtExifFromStream(MEXIF_HANDLE h, MStream* stream);
/* 2 when the stream or bytes are null or size is 0, else the result of
   MeAddExifToJpegFile (on a copy of the bytes), MeAddExtExifToJpegFile
   or MeAddExifToReservedSpaceInJpegFile. */
OPTA_API MERR_CODE MExif_AddExifToJpegFile(MStream* stream, const uint8_t* bytes, uint32_t size);
OPTA_API MERR_CODE MExif_AddExtExifToJpegFile(MStream* stream, const uint8_t* bytes, uint32_t size);
OPTA_API MERR_CODE MExif_AddExifToReservedSpaceInJpegFile(MStream* stream, const uint8_t* bytes, uint32_t size);

/* Writes 4, 0, 1 through each non-null pointer and, with a text buffer,
   the text "4.0.1.exif_basalith_0_97_20140619" cut to fit. */
OPTA_API MERR_CODE MdEXIFGetVersionInfo(uint32_t* major, uint32_t* minor, uint32_t* build, char* text,
                                        uint32_t textSize);

OPTA_EXTERN_C_END

#endif

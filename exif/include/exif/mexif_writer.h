/* Writing side of the EXIF library: the APP1 builder that turns an
   MEXIF_INFO record into an EXIF APP1 segment (with its thumbnail and the
   extern data carried in APP2 "FPXR" segments), the rewrite of a whole
   JPEG stream with a new APP1, and the in-place replacement of the EXIF
   APP1 and of the XMP block inside an existing JPEG stream. Every buffer
   handed out comes from the heap and is released with MeFreeExifData. */
#ifndef OPTASNAP_EXIF_MEXIF_WRITER_H
#define OPTASNAP_EXIF_MEXIF_WRITER_H

#include "exif/mexif_info.h"
#include "platform/merror.h"
#include "platform/mstream.h"
#include "platform/platform_types.h"

/* The largest value of a JPEG segment's 16-bit length field. Nothing is
   built or written whose segment would need a longer one. */
#define MEXIF_MAX_SEGMENT_LENGTH 0xFFFFu

/* Result of the APP1 builders when a MakerNote read from a file cannot
   keep its offset from the TIFF header (the directories before it have
   outgrown the room) and its own offsets may count from that header:
   moved, it would point at the wrong bytes, so nothing is built. */
#define MEXIF_ERR_MAKERNOTE_MOVED 13u

/* Result when the stream does not start with SOI (EXIF and XMP locators). */
#define MEXIF_ERR_NOT_JPEG 0xFFFFFFFFu

OPTA_EXTERN_C_BEGIN

/* Builds the APP1 (IFD1 and thumbnail when thumbnail is non-null) and,
   with extern data, the APP2 chunks after it. 0; 2 for a null or
   non-EXIF record, null out pointers, or an APP1 whose length would not
   fit its 16-bit field; 4 out of memory; MEXIF_ERR_MAKERNOTE_MOVED.
   Nothing is stored on failure. */
OPTA_API MERR_CODE MeMakeExifDataWithExternStream(MEXIF_INFO* record, const uint8_t* thumbnail,
                                                  uint32_t thumbnailSize, const uint8_t* externData,
                                                  int32_t externSize, uint8_t** out, int32_t* outSize);
OPTA_API MERR_CODE MeMakeExifDataEx(MEXIF_INFO* record, const uint8_t* thumbnail, uint32_t thumbnailSize,
                                    uint8_t** out, int32_t* outSize);
/* Without thumbnail and extern data; a non-zero withThumb is refused (2). */
OPTA_API MERR_CODE MeMakeExifData(MEXIF_INFO* record, uint64_t withThumb, uint8_t** out, int32_t* outSize);
OPTA_API MERR_CODE _MakeExif1EX(MEXIF_INFO* record, const uint8_t* thumbnail, uint32_t thumbnailSize,
                                const uint8_t* externData, int32_t externSize, uint8_t** out, int32_t* outSize);
OPTA_API MERR_CODE _MakeExif1(MEXIF_INFO* record, const uint8_t* thumbnail, uint32_t thumbnailSize,
                              uint8_t** out, int32_t* outSize);

/* Writes to out a copy of the JPEG in with the record's APP1 in place of
   its EXIF APP1 (after SOI and any APP0 when it has none); every other
   segment is copied unchanged. 0; 2 null arguments; 3 when in is not a
   JPEG or its segments cannot be walked; 4; 0x1005, 0x1006, 0x1007;
   MEXIF_ERR_MAKERNOTE_MOVED. */
OPTA_API MERR_CODE MeSetExifInfo(MStream* out, MStream* in, MEXIF_INFO* record, const uint8_t* thumbnail,
                                 uint32_t thumbnailSize);

/* Puts EXIF bytes (complete segments: an APP1 "Exif", optionally an APP0
   before and APP2 segments after) in place of the stream's EXIF APP1,
   moving the tail when they are longer and padding with a segment of
   their own when they are shorter; a file without EXIF gets them after
   SOI and its APP0. The bytes may be modified (APP0 removed, image-size
   tags and the APP1 length patched). 0; 2 (null arguments, bytes that
   are not whole segments or hold no APP1); 3 (no SOF, segments that
   cannot be walked); 4; 0x1005, 0x1006, 0x1007; MEXIF_ERR_NOT_JPEG. */
OPTA_API MERR_CODE MeAddExifToJpegFile(MStream* stream, uint8_t* bytes, uint32_t size);
/* Writes the bytes into the EXIF APP1 that a producer reserved: 0, 2, 3,
   4, 0x1005, 0x1006, 0x1007. */
OPTA_API MERR_CODE MeAddExifToReservedSpaceInJpegFile(MStream* stream, uint8_t* bytes, uint32_t size);
/* Swaps the IFD1 thumbnail of EXIF bytes in memory: 0 (also when there
   is no IFD1 or thumbnail offset, nothing changed), 3 malformed or an
   APP1 that would outgrow its length field, 4. On success *bytes is a
   new heap buffer (the old one released). */
OPTA_API MERR_CODE MeReplaceThumbnailInExif(uint8_t** bytes, uint32_t* size, const uint8_t* thumbnail,
                                            uint32_t thumbnailSize);
/* Patches PixelXDimension and PixelYDimension of the first APP1 in place. */
OPTA_API void MeReplaceImageSize(uint8_t* bytes, uint32_t size, uint32_t width, uint32_t height);

/* A heap copy of the Lumbrix XMP packet: 0 (null packet and size 0 when
   there is none), 3 not a JPEG, 4, 0x1005, 0x1006. */
OPTA_API MERR_CODE MeGetLumbrixInfoFromExif(MStream* stream, uint8_t** packet, int32_t* size);
/* Writes a complete XMP APP1 segment in place of the stream's XMP APP1,
   or after its EXIF APP1 (or SOI and APP0) when it has none. */
OPTA_API MERR_CODE MeAddLumbrixInfoToJpegFile(MStream* stream, uint8_t* segment, uint32_t size);

/* Shared routines of the in-place writers. */
OPTA_API MERR_CODE MeMoveStreamTail(MStream* stream, uint32_t from, uint32_t count, uint32_t to, uint8_t* buffer,
                                    int32_t bufferSize);
OPTA_API int32_t MeHasApp0(MStream* stream);
OPTA_API uint32_t MeStripApp0(uint8_t* bytes, uint32_t size);
OPTA_API uint32_t MeApp0Length(const uint8_t* bytes, int32_t size);
OPTA_API int32_t MeSetApp1Length(uint8_t* bytes, uint16_t size);
/* Locators: *found, the segment's total size and the offset of its 0xFF;
   not found: 0 with *found 0, *segmentSize 0 and *offset 2. */
OPTA_API MERR_CODE MeFindExifApp1(MStream* stream, uint64_t* found, uint32_t* segmentSize, uint32_t* offset,
                                  uint32_t mode, uint32_t ignored);
OPTA_API MERR_CODE MeFindXmpApp1(MStream* stream, uint64_t* found, uint32_t* segmentSize, uint32_t* offset,
                                 uint32_t mode, uint32_t ignored);
/* Leaves the stream at the length field of the first APP1: 0, 2, 3, 0x1006. */
OPTA_API MERR_CODE MeFindApp1(MStream* stream);

OPTA_EXTERN_C_END

#endif

// The EXIF library's readers written against the ByteSource seam. The
// exported stream functions hand their stream to these through an
// adapter; tests and the thumbnail probe use memory sources.
#pragma once

#include <cstdint>

#include "exif/mexif_info.h"
#include "exif/mexif_jpeg_segments.h"
#include "exif_byte_source.h"
#include "platform/merror.h"

namespace opta_exif {

// Result of the EXIF locator when nothing is found (all bits set).
constexpr MERR_CODE kExifNotFound = 0xFFFFFFFFu;
// Result when a thumbnail lies outside the data.
constexpr MERR_CODE kThumbnailOutside = MEXIF_ERR_THUMBNAIL_OUTSIDE;

// Finds the EXIF APP1 of a JPEG source (stepping over XMP) and parses it when it is an
// EXIF APP1; *out is null on every non-zero result.
MERR_CODE GetExifInfo(ByteSource& src, MEXIF_INFO** out, uint32_t kind);

// The segment list (APP0, APP1, APP2, APP12, APP13, APP14 and COM
// segments before the first SOS or EOI, complete, in file order). A null
// list pointer asks only for the size.
MERR_CODE GetExifData(ByteSource& src, uint8_t** list, uint32_t* size);

// Heap copy of the IFD1 JPEG thumbnail of the EXIF APP1.
MERR_CODE GetThumbnailData(ByteSource& src, uint8_t** thumbnail, int32_t* size);
MERR_CODE ThumbnailFromList(const uint8_t* list, uint32_t listSize, uint8_t** thumbnail, int32_t* size);

// The extern data carried in APP2 "FPXR" segments.
MERR_CODE GetExternStreamData(ByteSource& src, uint8_t** data, uint32_t* size);

// Frame information from the first SOF after SOI, read from the current
// position.
MERR_CODE GetInfoFromJpeg(ByteSource& src, uint32_t* width, uint32_t* height, uint32_t* bits, uint32_t* kind);

// The in-place writers' SOF reader; `reportSeeks` false ignores the
// results of seeks (reads are always reported).
MERR_CODE FindSofInfo(ByteSource& src, uint32_t* width, uint32_t* height, uint32_t* bits, int64_t* baseline,
                      bool reportSeeks);

// Big-endian u16 at the current position, 0x1006 on a short read.
uint32_t ReadU16BE(ByteSource& src);

// Reads up to three bytes of a 7-bit-per-byte number.
int32_t ReadMultiByteInt(ByteSource& src, uint16_t* value);

}  // namespace opta_exif

// Frame information of a stream for the MExif interface and the APP1
// writer: 0, 2 (null stream), 3, 0x1005, 0x1006. Not exported.
extern "C" MERR_CODE _GetInfoFromJpegStream(MStream* stream, uint32_t* width, uint32_t* height, uint32_t* bits,
                                            uint32_t* kind);

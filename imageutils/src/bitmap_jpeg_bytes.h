// JPEG bytes of a bitmap and a bitmap from image bytes, in memory: the
// conversions the EXIF session makes for its thumbnail, its private
// blocks and its trailer data.
#pragma once

#include <cstdint>

#include "imageutils/mbitmap.h"
#include "platform/merror.h"
#include "platform/qmcm.h"

namespace opta_imageutils {

// The quality of the JPEG files the session makes.
constexpr int32_t kSessionJpegQuality = 90;

// Encodes the whole bitmap as a baseline JPEG (the file holds the
// bitmap's own pixel format, or 4:2:0 when the encoder takes another).
// On success *bytes is a heap block (MMemFree) of *size > 0 bytes. 0, 2,
// 3, 4, 0x1007 or 0x1004; nothing is handed out on failure.
MERR_CODE EncodeBitmapJpeg(QMCM_HANDLE manager, const MBITMAP* bitmap, int32_t quality, uint8_t** bytes,
                           uint32_t* size);

// Decodes image bytes of any supported type into the caller's bitmap, at
// the bitmap's size and in its pixel format: MdBitmapLoad's results, or 4
// when no memory stream can be opened.
MERR_CODE DecodeBytesIntoBitmap(QMCM_HANDLE manager, const uint8_t* bytes, uint32_t size, MBITMAP* bitmap);

}  // namespace opta_imageutils

// JPEG bytes of a bitmap through an MIEnc encoder on a growing memory
// stream, and bitmaps decoded from bytes through a memory stream.
#include "bitmap_jpeg_bytes.h"

#include "codec/mcodec.h"
#include "codec/mcolor_ids.h"
#include "codec/mimg_info.h"
#include "imageutils/mdutils_load.h"
#include "imageutils/mdutils_save.h"
#include "platform/mmem.h"
#include "platform/mstream.h"
#include "result_codes.h"
#include "save_internals.h"

namespace opta_imageutils {
namespace {

constexpr int64_t kGrowChunk = 4096;

// The stream's bytes as a heap block; 4 when it is empty or too large.
MERR_CODE TakeStreamBytes(MStream* s, uint8_t** bytes, uint32_t* size) {
  const int64_t n = MStreamGetSize(s);
  // The upper bound lets n fit the 32-bit size handed back by the cast below. It is tested before
  // the allocation, so an empty stream costs no heap block.
  if (n <= 0 || n > INT32_MAX) return MERR_NO_MEMORY;
  auto* out = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<uint64_t>(n)));
  if (out == nullptr) return MERR_NO_MEMORY;
  // The encoder has written through this same stream, so reading has to start again from the
  // beginning. A short read counts as a failure: the block is freed here and the caller's pointer
  // is left as it was.
  if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0) != 0 ||
      MStreamRead(s, out, static_cast<uint64_t>(n)) != static_cast<uint64_t>(n)) {
    MMemFree(nullptr, out);
    return MERR_STREAM_READ;
  }
  *bytes = out;
  *size = static_cast<uint32_t>(n);
  return MERR_NONE;
}

}  // namespace

MERR_CODE EncodeBitmapJpeg(QMCM_HANDLE manager, const MBITMAP* bitmap, int32_t quality, uint8_t** bytes,
                           uint32_t* size) {
  if (manager == nullptr || bitmap == nullptr || bytes == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  *bytes = nullptr;
  *size = 0;
  if (bitmap->lWidth < 1 || bitmap->lHeight < 1 || bitmap->pPlane[0] == nullptr) return MERR_INVALID_PARAM;
  if (quality < 0 || quality > 100) return MERR_INVALID_PARAM;
  // Qualities 0, 1 and 2 are accepted but raised to 3, the same floor that the save code applies
  // to JPEG.
  if (quality < 3) quality = 3;
  MStream* s = MStreamOpenFromMemoryBlock(nullptr, kGrowChunk);
  if (s == nullptr) return MERR_NO_MEMORY;
  // TakeStreamBytes takes whatever size the stream reports as the length of the JPEG, so the size
  // has to start from zero before the encoder writes.
  MStreamSetSize(s, 0);
  // Passing the bitmap's own format makes the save encode its planes directly, without a converted
  // copy.
  MERR_CODE r = MdBitmapSaveEx(manager, s, MD_FILETYPE_JPEG, const_cast<MBITMAP*>(bitmap), quality,
                               bitmap->dwPixelArrayFormat);
  if (r == MERR_NONE) r = TakeStreamBytes(s, bytes, size);
  MStreamClose(s);
  return Narrow(r, kSaveResults);
}

MERR_CODE DecodeBytesIntoBitmap(QMCM_HANDLE manager, const uint8_t* bytes, uint32_t size, MBITMAP* bitmap) {
  MStream* s = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(bytes), size);
  if (s == nullptr) return MERR_NO_MEMORY;
  uint32_t fileType = 0;
  // The type is detected from the bytes and handed to the loader, which runs on the same stream. A
  // failed detection skips the load, and the stream is closed either way.
  MERR_CODE r = MdGetImgFileFormat(manager, s, &fileType);
  if (r == MERR_NONE) r = MdBitmapLoad(manager, s, fileType, bitmap);
  MStreamClose(s);
  return r;
}

}  // namespace opta_imageutils

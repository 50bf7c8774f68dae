// Loaders over MIDec decoders: the bitmap's size and planes completed
// from the image, its colour and size set on the decoder, and the rows
// delivered at once or, for JPEG, in reported chunks.
#include "imageutils/mdutils_midec_load.h"

#include <algorithm>

#include "codec/mcolor_ids.h"
#include "codec/midec.h"
#include "codec/mimg_info.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_load.h"
#include "load_internals.h"
#include "result_codes.h"

namespace {

using opta_imageutils::Narrow;
using opta_imageutils::StreamPosition;

constexpr uint32_t kSwf = 256;
constexpr uint32_t kSvg = 128;
// Chunks starts each pass at a multiple of 32, or at 0 for a shorter bitmap, so dividing the row
// by a vertical factor of 1, 2 or 4 leaves no remainder.
constexpr int32_t kChunkRows = 32;

bool MIDecOnly(uint32_t fileType) { return fileType == kSwf || fileType == kSvg; }

// Owns one decoder handle, so LoadThroughMIDec releases it on success and failure alike. Copying
// is deleted because two owners would destroy the same handle twice. Call Create once per object:
// a second call would overwrite the handle without destroying the first.
class MIDecoder {
 public:
  MIDecoder() = default;
  ~MIDecoder() { MIDec_Destroy(handle_); }
  MIDecoder(const MIDecoder&) = delete;
  MIDecoder& operator=(const MIDecoder&) = delete;
  MERR_CODE Create(QMCM_HANDLE manager, MStream* stream, uint32_t fileType) {
    return MIDec_Create(manager, stream, fileType, &handle_);
  }
  MIDEC_HANDLE handle() const { return handle_; }

 private:
  MIDEC_HANDLE handle_ = nullptr;
};

// Sizes the bitmap from the image when it has none, gives it planes when
// it has none (*allocated), and asks the decoder for its colour and size.
MERR_CODE Prepare(MIDEC_HANDLE h, MBITMAP* bm, bool* allocated) {
  MCODEC_SIZE image{};
  MERR_CODE res = MIDec_GetProp(h, MCODEC_PROP_IMAGE_SIZE, &image, 8);
  if (res != MERR_NONE) return res;
  // One missing dimension replaces both: a 200x0 bitmap with a 640x480 image becomes 640x480.
  if (bm->lWidth < 1 || bm->lHeight < 1) {
    // Bitmap sizes are signed, so anything above INT32_MAX is refused before the casts below could
    // turn it negative.
    if (image.width < 1 || image.height < 1 || image.width > INT32_MAX || image.height > INT32_MAX)
      return MERR_UNSUPPORTED;
    bm->lWidth = static_cast<int32_t>(image.width);
    bm->lHeight = static_cast<int32_t>(image.height);
  }
  // Planes supplied by the caller are kept. *allocated is set only after a successful allocation
  // here, so LoadThroughMIDec never frees the caller's memory.
  if (bm->pPlane[0] == nullptr) {
    res = MdBitmapAlloc(bm);
    if (res != MERR_NONE) return res;
    *allocated = true;
  }
  uint32_t code = bm->dwPixelArrayFormat;
  res = MIDec_SetProp(h, MCODEC_PROP_COLOR, &code, 4);
  MCODEC_SIZE out{static_cast<uint32_t>(bm->lWidth), static_cast<uint32_t>(bm->lHeight)};
  if (res == MERR_NONE) res = MIDec_SetProp(h, MCODEC_PROP_OUTPUT_SIZE, &out, 8);
  return res;
}

MERR_CODE AllRows(MIDEC_HANDLE h, MBITMAP* bm) {
  uint32_t first = 0;
  int32_t lines = bm->lHeight;
  return MIDec_Scanlines(h, bm->pPlane, bm->lPitch, &first, &lines);
}

// Rows in chunks of at most 32, each reported to the callback; *ended is
// set when the callback ended the load (its result is then the result).
MERR_CODE Chunks(MIDEC_HANDLE h, MBITMAP* bm, MdLoadProgressCallback cb, void* user, bool* ended) {
  uint32_t planes = 1, vf = 1;
  // vf divides the row below, so an unknown format or a zero factor falls back to 1.
  if (MdUtilsFormatColorIDEx(bm->dwPixelArrayFormat, nullptr, &vf, nullptr, &planes, nullptr) != MERR_NONE || vf == 0)
    vf = 1;
  const int32_t chunk = std::min(bm->lHeight, kChunkRows);
  int64_t cancel = 0;
  for (int32_t row = 0; row < bm->lHeight; row += chunk) {
    // Pointers are recomputed from the bitmap's base for each chunk, in 64 bits so that a large
    // row times pitch cannot overflow. Row 64 at pitch 1920 starts at byte 122880; with vf 2 and a
    // chroma pitch of 960, chroma starts at 32 * 960 = 30720.
    uint8_t* p[3] = {bm->pPlane[0] + static_cast<int64_t>(row) * bm->lPitch[0], bm->pPlane[1], bm->pPlane[2]};
    if (planes == 3) {
      for (int k = 1; k < 3; ++k) {
        if (p[k] != nullptr) p[k] += static_cast<int64_t>(row / static_cast<int32_t>(vf)) * bm->lPitch[k];
      }
    }
    uint32_t first = static_cast<uint32_t>(row);
    // The last chunk may be short: 100 rows are requested as 32, 32, 32 and 4.
    int32_t lines = std::min(chunk, bm->lHeight - row);
    const MERR_CODE res = MIDec_Scanlines(h, p, bm->lPitch, &first, &lines);
    if (cb == nullptr) {
      if (res != MERR_NONE) return res;
      continue;
    }
    // The callback hears of a failure too, with the error code in place of the row count, and its
    // answer can replace that error.
    const MERR_CODE answer = res == MERR_NONE
                                 ? cb(MDLOAD_EVENT_PROGRESS, static_cast<uint32_t>(row + lines), user, &cancel)
                                 : cb(MDLOAD_EVENT_FAILURE, res, user, &cancel);
    // Setting cancel while answering MERR_NONE also ends the load, and the result is then
    // MERR_NONE although later rows were not decoded.
    if (answer != MERR_NONE || cancel != 0) {
      *ended = true;
      return answer;
    }
    // A callback that lets a failure pass does not resume the load; the decoder's error is
    // returned.
    if (res != MERR_NONE) return res;
  }
  return MERR_NONE;
}

MERR_CODE LoadThroughMIDec(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MBITMAP* bm,
                           MdLoadProgressCallback cb, void* user, bool chunked, bool* ended) {
  MIDecoder dec;
  bool allocated = false;
  MERR_CODE res = dec.Create(manager, stream, fileType);
  if (res == MERR_NONE) res = Prepare(dec.handle(), bm, &allocated);
  if (res == MERR_NONE) res = chunked ? Chunks(dec.handle(), bm, cb, user, ended) : AllRows(dec.handle(), bm);
  // Only planes that Prepare allocated are released; the caller's own planes stay, whatever was
  // written to them.
  if (res != MERR_NONE && allocated) MdBitmapFree(bm);
  return res;
}

// A nonzero type is taken as given, without looking at the stream; detection runs only for 0.
MERR_CODE FindType(MStream* stream, uint32_t* fileType) {
  if (*fileType != 0) return MERR_NONE;
  return MdGetImgFileFormat(nullptr, stream, fileType);
}

// Runs load on the opened file and closes the stream afterwards whatever the result, so load must
// not keep the stream.
template <typename LoadFn>
MERR_CODE FromPath(const char* path, MBITMAP* bitmap, LoadFn load) {
  if (path == nullptr || bitmap == nullptr) return MERR_INVALID_PARAM;
  MStream* stream = MStreamOpenFromFileS(path, 1);
  if (stream == nullptr) return MERR_FILE_OPEN;
  const MERR_CODE res = load(stream);
  MStreamClose(stream);
  return res;
}

}  // namespace

MERR_CODE MdUtilsLoad(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MBITMAP* bitmap) {
  if (stream == nullptr || bitmap == nullptr) return MERR_INVALID_PARAM;
  MERR_CODE res = FindType(stream, &fileType);
  if (res != MERR_NONE) return Narrow(res, opta_imageutils::kLoadResults);
  // This test comes first, so the MIDec path serves only those SWF and SVG types that it turns
  // down.
  if (MdUtils_bSupportedFileFormat(fileType)) return MdBitmapLoad(manager, stream, fileType, bitmap);
  if (!MIDecOnly(fileType)) return MERR_INVALID_PARAM;
  bool ended = false;
  res = LoadThroughMIDec(manager, stream, fileType, bitmap, nullptr, nullptr, false, &ended);
  return Narrow(res, opta_imageutils::kLoadResults);
}

MERR_CODE MdUtilsLoad2(QMCM_HANDLE manager, const char* path, uint32_t fileType, MBITMAP* bitmap) {
  return FromPath(path, bitmap, [&](MStream* s) { return MdUtilsLoad(manager, s, fileType, bitmap); });
}

MERR_CODE MdUtilsLoadWithCallBack(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MBITMAP* bitmap,
                                  MdLoadProgressCallback callback, void* user) {
  if (stream == nullptr || bitmap == nullptr || bitmap->dwPixelArrayFormat == 0) return MERR_INVALID_PARAM;
  StreamPosition keep(stream);
  MERR_CODE res = FindType(stream, &fileType);
  if (res != MERR_NONE) return Narrow(res, opta_imageutils::kLoadResults);
  if (!MdUtils_bSupportedFileFormat(fileType) && !MIDecOnly(fileType)) return MERR_INVALID_PARAM;
  // Only JPEG is decoded in chunks, so other types load whole and the callback is not called for
  // them.
  if (fileType != MD_FILETYPE_JPEG && !MIDecOnly(fileType)) return MdBitmapLoad(manager, stream, fileType, bitmap);
  if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, 0) != 0) return MERR_STREAM_SEEK;
  bool ended = false;
  res = LoadThroughMIDec(manager, stream, fileType, bitmap, callback, user, fileType == MD_FILETYPE_JPEG, &ended);
  // A result chosen by the callback reaches the caller unchanged. Narrowing would turn an unlisted
  // answer such as 7 into 2.
  return ended ? res : Narrow(res, opta_imageutils::kLoadResults);
}

MERR_CODE MdUtilsLoad2WithCallBack(QMCM_HANDLE manager, const char* path, uint32_t fileType, MBITMAP* bitmap,
                                   MdLoadProgressCallback callback, void* user) {
  return FromPath(path, bitmap,
                  [&](MStream* s) { return MdUtilsLoadWithCallBack(manager, s, fileType, bitmap, callback, user); });
}

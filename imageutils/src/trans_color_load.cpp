// Loading an image with transparency over what the bitmap already holds:
// transparent GIF, PNG and ICO images are decoded with alpha and laid over
// the target's pixels; opaque images load as MdBitmapLoad would.
#include <algorithm>

#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_load.h"
#include "imageutils/mdutils_transform.h"
#include "codec/mcolor_ids.h"
#include "codec/mimg_info.h"
#include "load_internals.h"
#include "result_codes.h"

namespace {

using opta_imageutils::Decoder;
using opta_imageutils::Delivery;

// Format of the temporaries, and of the decoder's output, when transparency has to be blended.
constexpr uint32_t kAlphaCode = 0x37000777u;

bool IsAlphaTarget(uint32_t code) { return code == 0x37000777u || code == 0x37001777u; }

// The decoder is given the old-style code, so the bitmap's code is converted first.
MERR_CODE SetColour(Decoder* dec, uint32_t code) {
  const uint32_t colour = MdUtilPixelFormatNew2Old(code);
  return dec->Set(MCODEC_PROP_COLOR, &colour, 4);
}

// Lays a whole 0x37000777 bitmap over the target, row by row.
MERR_CODE LayOver(const MBITMAP* src, MBITMAP* dst) {
  // The smaller size bounds both walks, so bitmaps of unequal size blend only their common
  // top-left area.
  const int32_t rows = std::min(src->lHeight, dst->lHeight);
  const int32_t cols = std::min(src->lWidth, dst->lWidth);
  for (int32_t y = 0; y < rows; ++y) {
    const MERR_CODE r = opta_imageutils::LayOverRow(
        src->pPlane[0] + static_cast<int64_t>(y) * src->lPitch[0],
        dst->pPlane[0] + static_cast<int64_t>(y) * dst->lPitch[0], dst->dwPixelArrayFormat, cols);
    if (r != MERR_NONE) return r;
  }
  return MERR_NONE;
}

// Sets the decoder to the target's own format, then delivers every pass into the same pixels,
// stopping at the first failure.
MERR_CODE DecodeInto(Decoder* dec, MBITMAP* target, const Delivery& d, uint32_t passes) {
  MERR_CODE r = SetColour(dec, target->dwPixelArrayFormat);
  for (uint32_t pass = 0; pass < passes && r == MERR_NONE; ++pass)
    r = opta_imageutils::Deliver(dec, target, d);
  return r;
}

// BeginLoad prepares decoder and bitmap, the lambda picks one of four routes (direct, line
// overlay, blend through a temporary, resample), and the tail cleans up for all of them.
MERR_CODE LoadTrans(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MBITMAP* bitmap) {
  opta_imageutils::StreamPosition keep(stream);
  Decoder dec;
  bool allocated = false;
  MERR_CODE res = opta_imageutils::BeginLoad(manager, stream, &fileType, bitmap, false, 0, &dec,
                                             &allocated);
  if (res != MERR_NONE) return res;
  // 0x37005777 decodes as 0x37000777 with bytes 0 and 2 exchanged at the end.
  const uint32_t callerCode = bitmap->dwPixelArrayFormat;
  const bool swapRB = callerCode == 0x37005777u;
  // From here the bitmap counts as an alpha target, so at matching size even a transparent image
  // is decoded straight into it.
  if (swapRB) bitmap->dwPixelArrayFormat = kAlphaCode;

  MBITMAP temp{}, scaled{};
  // Inside a lambda, each early return still reaches the frees and the format restore below.
  res = [&]() -> MERR_CODE {
    const uint32_t resample = MCODEC_RESAMPLE_BILINEAR;
    MERR_CODE r = dec.Set(MCODEC_PROP_RESAMPLE, &resample, 4);
    if (r != MERR_NONE) return r;
    const MCODEC_SIZE out{static_cast<uint32_t>(bitmap->lWidth),
                          static_cast<uint32_t>(bitmap->lHeight)};
    // Starts as the requested size; ApplyTypeSettings may change it, and the pass count, through
    // the pointers.
    MCODEC_SIZE delivered = out;
    uint32_t passes = 1;
    r = opta_imageutils::ApplyTypeSettings(&dec, fileType, &passes, &delivered);
    if (r != MERR_NONE) return r;
    Delivery d;
    d.width = static_cast<int32_t>(delivered.width);
    d.height = static_cast<int32_t>(delivered.height);
    // ICO always counts as transparent, PNG when it has a transparency record, GIF when its frame
    // says so; other types stay opaque.
    bool transparent = fileType == MD_FILETYPE_ICO;
    if (fileType == MD_FILETYPE_PNG) {
      uint64_t record = 0;
      r = dec.Get(MCODEC_PROP_TRANS_COLOR_REC, &record, 8);
      if (r != MERR_NONE) return r;
      transparent = record != 0;
    } else if (fileType == MD_FILETYPE_GIF) {
      opta_imageutils::FrameRecord frame{};
      r = opta_imageutils::ReadFrame(&dec, &d, &frame);
      if (r != MERR_NONE) return r;
      // Rows go one by one when the output is smaller than the frame.
      if (static_cast<int64_t>(out.width) < d.width || static_cast<int64_t>(out.height) < d.height)
        d.lineByLine = true;
      transparent = frame.transparent != 0;
    }
    // Tested after ReadFrame, which also receives d, and before d sizes a temporary.
    if (d.width < 1 || d.height < 1) return MERR_UNSUPPORTED;
    // An alpha target can hold the decoded alpha itself; other formats need it blended in.
    const bool overTarget = transparent && !IsAlphaTarget(bitmap->dwPixelArrayFormat);

    // A GIF delivers its frame into the target's own size.
    if (fileType == MD_FILETYPE_GIF ||
        (delivered.width == out.width && delivered.height == out.height)) {
      if (!overTarget) return DecodeInto(&dec, bitmap, d, passes);
      if (fileType == MD_FILETYPE_GIF) {
        // Every delivered line is laid over the target as it arrives.
        r = SetColour(&dec, kAlphaCode);
        // DecodeInto does not fit here: it would set the decoder to the bitmap's format, while
        // overlaying needs alpha rows.
        d.overlay = true;
        for (uint32_t pass = 0; pass < passes && r == MERR_NONE; ++pass)
          r = opta_imageutils::Deliver(&dec, bitmap, d);
        return r;
      }
      // PNG and ICO are decoded whole into a temporary of the target's size, so a decode that
      // fails midway has not touched the target's pixels.
      temp = MBITMAP{kAlphaCode, bitmap->lWidth, bitmap->lHeight, {0, 0, 0}, {}};
      r = MdBitmapAlloc(&temp);
      if (r == MERR_NONE) r = DecodeInto(&dec, &temp, d, passes);
      if (r == MERR_NONE) r = LayOver(&temp, bitmap);
      return r;
    }
    // The decoder delivers another size: decode, then resample.
    temp = MBITMAP{transparent ? kAlphaCode : bitmap->dwPixelArrayFormat, d.width, d.height,
                   {0, 0, 0}, {}};
    // For a 100x100 target and a 128x128 delivery, temp is 128x128 and the resample brings it down
    // to 100x100.
    r = MdBitmapAlloc(&temp);
    if (r == MERR_NONE) r = DecodeInto(&dec, &temp, d, passes);
    if (r != MERR_NONE) return r;
    // An opaque temp already has the target's format, so it can be resampled straight into it.
    if (!transparent) return MdBitmapResample(manager, &temp, bitmap);
    // Blending needs source and target pixels to line up, so the alpha image is scaled to the
    // target's size first.
    scaled = MBITMAP{kAlphaCode, bitmap->lWidth, bitmap->lHeight, {0, 0, 0}, {}};
    r = MdBitmapAlloc(&scaled);
    if (r == MERR_NONE) r = MdBitmapResample(manager, &temp, &scaled);
    if (r == MERR_NONE) r = LayOver(&scaled, bitmap);
    return r;
  }();
  // Both start zeroed and are freed on every route, including those that never allocated them.
  MdBitmapFree(&temp);
  MdBitmapFree(&scaled);
  // Undoes the substitution on failure too, so the caller never sees the working format.
  bitmap->dwPixelArrayFormat = callerCode;
  // Pixel bytes 10, 20, 30, 40 become 30, 20, 10, 40.
  if (res == MERR_NONE && swapRB) {
    for (int32_t y = 0; y < bitmap->lHeight; ++y) {
      uint8_t* p = bitmap->pPlane[0] + static_cast<int64_t>(y) * bitmap->lPitch[0];
      for (int32_t x = 0; x < bitmap->lWidth; ++x, p += 4) std::swap(p[0], p[2]);
    }
  }
  // Only pixels that BeginLoad allocated are released; a bitmap that came with its own keeps them
  // after a failure.
  if (res != MERR_NONE && allocated) MdBitmapFree(bitmap);
  return res;
}

}  // namespace

MERR_CODE MdBitmapLoadWithTransColor(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                                     MBITMAP* bitmap) {
  return opta_imageutils::Narrow(LoadTrans(manager, stream, fileType, bitmap),
                                 opta_imageutils::kLoadResults);
}

// Both pointers are checked before the file is opened, and the stream is closed whether or not the
// load succeeds.
MERR_CODE MdBitmapLoadWithTransColor2(QMCM_HANDLE manager, const char* path, uint32_t fileType,
                                      MBITMAP* bitmap) {
  if (path == nullptr || bitmap == nullptr) return MERR_INVALID_PARAM;
  MStream* stream = MStreamOpenFromFileS(path, 1);
  if (stream == nullptr) return MERR_FILE_OPEN;
  const MERR_CODE res = MdBitmapLoadWithTransColor(manager, stream, fileType, bitmap);
  MStreamClose(stream);
  return res;
}

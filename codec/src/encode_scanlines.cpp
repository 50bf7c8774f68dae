// The encoding side of an MCodec handle: the caller's rows reach the
// encoder plug-in as they are when its colour is the caller's, otherwise
// converted by the post-process library in bands of 32 rows.
#include <cstring>

#include "codec/mcolor_ids.h"
#include "codec/mdpp_wrapper.h"
#include "mcodec_context.h"
#include "platform/mmem.h"

namespace {

// Feeds the caller's rows to an encoder plug-in. When the colour codes agree, or the plug-in takes
// 8-bit palette rows, they go through unchanged; otherwise the post-process library converts them
// into a 32-row band, which is encoded before the next one overwrites it. The band and the library
// wrapper live for a single call, so nothing is carried over between calls.
constexpr int32_t kBandRows = 32;
constexpr int32_t kPitchAlign = 16;
constexpr uint32_t kPaletteId = 25;
constexpr uint32_t kBlock2x2 = 2, kBlock1x1 = 1;
constexpr uint32_t kOpaqueAlpha = 255;

MERR_CODE EncodeStep(MCODEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3], int32_t* lines) {
  return h->plugin->pVtbl->Process(h->plugin, planes, pitches, nullptr, lines);
}

// A heap band of 32 rows in the plug-in's colour.
struct Band {
  // The one owning pointer; the planes point into this block and must not be freed themselves.
  uint8_t* block = nullptr;
  uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  int32_t pitches[3] = {0, 0, 0};
  uint32_t vFactor = 1;
  ~Band() { MMemFree(nullptr, block); }
};

MERR_CODE MakeBand(MCODEC_HANDLE h, int32_t width, Band* b) {
  uint32_t hf = 1, vf = 1, bits = 0, planes = 0;
  MERR_CODE res = MdUtilsFormatColorID(h->dstCode, &hf, &vf, &bits, &planes);
  if (res != MERR_NONE) return res;
  const int64_t rowBytes = (static_cast<int64_t>(width) * bits + 7) >> 3;
  // Rounds the pitch up to a multiple of 16: 100 pixels of 24 bits take 300 bytes and get a pitch
  // of 304.
  const int64_t pitch0 = (rowBytes + kPitchAlign - 1) / kPitchAlign * kPitchAlign;
  // Keeps the size of plane 0, pitch times 32 rows, within a signed 32-bit value.
  if (pitch0 > INT32_MAX / kBandRows) return MERR_UNSUPPORTED;
  b->pitches[0] = static_cast<int32_t>(pitch0);
  int64_t total = pitch0 * kBandRows, chroma = 0;
  if (planes == 3) {
    // Chroma planes shrink by both factors. With a luma pitch of 112 and factors of 2, each has
    // pitch 56 and 16 rows, so the total is 3584 + 2 * 896 = 5376 bytes.
    b->pitches[1] = b->pitches[2] = static_cast<int32_t>(pitch0 / hf);
    chroma = static_cast<int64_t>(b->pitches[1]) * (kBandRows / static_cast<int32_t>(vf));
    total += 2 * chroma;
  }
  b->block = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<uint64_t>(total)));
  if (b->block == nullptr) return MERR_NO_MEMORY;
  b->planes[0] = b->block;
  if (planes == 3) {
    b->planes[1] = b->block + pitch0 * kBandRows;
    b->planes[2] = b->planes[1] + chroma;
  }
  b->vFactor = vf;
  return MERR_NONE;
}

MERR_CODE EncodeConverted(MCODEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3], int32_t lines) {
  const int32_t width = static_cast<int32_t>(h->workSize.width);
  MPP_IMAGEINFO dst{h->dstCode, width, lines, nullptr};
  MPP_IMAGEINFO src{h->srcCode, width, lines, nullptr};
  MPP_PARAM param{};
  // The 2x2 mode requires an even width and an even line count for the whole call, not for each
  // band.
  param.dwBlockMode = (width % 2 == 0 && lines % 2 == 0) ? kBlock2x2 : kBlock1x1;
  param.dwAlpha = h->alphaSet ? h->alpha : kOpaqueAlpha;
  MDPPWRAPPER* wrapper = nullptr;
  MPP_HANDLE mpp = nullptr;
  MERR_CODE res = MdPPWrapperCreateEx(h->manager, &wrapper, &dst, &src, &param, &mpp);
  Band band;
  if (res == MERR_NONE) res = MakeBand(h, width, &band);
  // The last band may be short: 70 lines are encoded as 32, 32 and 6.
  for (int32_t y0 = 0; res == MERR_NONE && y0 < lines; y0 += kBandRows) {
    const int32_t y1 = y0 + kBandRows < lines ? y0 + kBandRows : lines;
    // The band's planes stand for rows y0.. of the whole picture.
    uint8_t* moved[3] = {band.planes[0] - static_cast<int64_t>(y0) * band.pitches[0], nullptr, nullptr};
    // Chroma moves back by y0 / vFactor rows. For y0 = 32 and factor 2 that is 16 rows, so the
    // library's chroma row 16 lands on the band's first.
    for (int k = 1; k < 3; ++k) {
      if (band.planes[k] != nullptr)
        moved[k] = band.planes[k] - static_cast<int64_t>(y0 / static_cast<int32_t>(band.vFactor)) * band.pitches[k];
    }
    // The rectangle is in whole-picture rows, which is why the source planes are passed unmoved
    // while the band's pointers are shifted.
    const MRECT rect{0, y0, width, y1};
    res = MPProcess(mpp, moved, &rect, band.pitches, planes, pitches);
    // The plug-in gets a local count, so the caller's *lines does not change on this path, unlike
    // the direct one, which passes the caller's pointer on.
    int32_t rows = y1 - y0;
    if (res == MERR_NONE) res = EncodeStep(h, band.planes, band.pitches, &rows);
  }
  // Reached on failure too, because errors end the loop through res instead of returning early.
  MdPPWrapperDestroy(wrapper);
  return res;
}

}  // namespace

MERR_CODE MCodec_EncodeScanlines(MCODEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3], int32_t* lines) {
  if (h == nullptr || h->isDecoder != 0 || h->plugin == nullptr) return MERR_INVALID_PARAM;
  if (planes == nullptr || pitches == nullptr || lines == nullptr || *lines <= 0) return MERR_INVALID_PARAM;
  if (h->srcCode == h->dstCode || h->dstCode == MdUtilsOldColorID2New(kPaletteId))
    return EncodeStep(h, planes, pitches, lines);
  uint32_t dstBits = 0, srcBits = 0;
  MdUtilsFormatColorID(h->dstCode, nullptr, nullptr, &dstBits, nullptr);
  MdUtilsFormatColorID(h->srcCode, nullptr, nullptr, &srcBits, nullptr);
  // The 1-bit threshold path is not part of this encoder.
  if (dstBits == 1 && srcBits == 24) return MERR_UNSUPPORTED;
  return EncodeConverted(h, planes, pitches, *lines);
}

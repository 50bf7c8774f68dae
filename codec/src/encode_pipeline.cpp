// The encoding pipeline of MCodec encoder handles: the caller's rows go to
// the encoder plug-in as they are when the colours agree, through the
// post-process library in bands of 32 rows otherwise, and 24-bit rows for
// a 1-bit plug-in through a luma threshold. Also the one-call encode of a
// single-plane image.
#include <cstring>

#include "codec/mcolor_ids.h"
#include "codec/mdpp_wrapper.h"
#include "mcodec_context.h"
#include "platform/mmem.h"

namespace {

constexpr int32_t kBandRows = 32;
constexpr uint32_t kPaletteColor = 25;  // 8-bit palette
constexpr uint32_t kPitchAlign = 16;
constexpr uint32_t kOneBit = 1;
constexpr uint32_t kRgbBits = 24;
constexpr int32_t kThresholdLuma = 128;
constexpr int32_t kWeightB0 = 77, kWeightB1 = 151, kWeightB2 = 29;
constexpr uint32_t kBlockMode2x2 = 2, kBlockMode1x1 = 1;

// The plug-in's Process on rows already in its colour. No converter is
// ever set up on an encoder handle, so the rows go straight through.
MERR_CODE EncodeStep(MCODEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3], int32_t* lines) {
  MCODEC_PLUGIN* p = h->plugin;
  return p->pVtbl->Process(p, planes, pitches, nullptr, lines);
}

int32_t PaddedRowBytes(uint64_t width, uint32_t bits) {
  return static_cast<int32_t>(((width * bits + 31) >> 5) * 4);
}

// Packs 24-bit rows into 1-bit rows, most significant bit first: a pixel
// whose weighted sum of its three bytes reaches mid grey is 1.
void ThresholdRows(const uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch, uint32_t width,
                   int32_t rows) {
  for (int32_t y = 0; y < rows; ++y) {
    const uint8_t* s = src + static_cast<int64_t>(y) * srcPitch;
    uint8_t* d = dst + static_cast<int64_t>(y) * dstPitch;
    std::memset(d, 0, static_cast<size_t>(dstPitch));
    for (uint32_t x = 0; x < width; ++x, s += 3) {
      const int32_t v = (kWeightB0 * s[0] + kWeightB1 * s[1] + kWeightB2 * s[2]) >> 8;
      if (v >= kThresholdLuma) d[x >> 3] = static_cast<uint8_t>(d[x >> 3] | (0x80u >> (x & 7)));
    }
  }
}

MERR_CODE EncodeThreshold(MCODEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3], int32_t lines) {
  const uint32_t width = h->workSize.width;
  const int32_t dstPitch = PaddedRowBytes(width, kOneBit);
  uint8_t* band = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<int64_t>(dstPitch) * kBandRows));
  if (band == nullptr) return MERR_NO_MEMORY;
  MERR_CODE res = MERR_NONE;
  for (int32_t y0 = 0; y0 < lines && res == MERR_NONE; y0 += kBandRows) {
    int32_t rows = lines - y0 < kBandRows ? lines - y0 : kBandRows;
    ThresholdRows(planes[0] + static_cast<int64_t>(y0) * pitches[0], pitches[0], band, dstPitch, width, rows);
    uint8_t* bandPlanes[3] = {band, nullptr, nullptr};
    int32_t bandPitches[3] = {dstPitch, 0, 0};
    res = EncodeStep(h, bandPlanes, bandPitches, &rows);
  }
  MMemFree(nullptr, band);
  return res;
}

// A band of 32 rows in the plug-in's colour.
struct Band {
  uint8_t* planes[3] = {};
  int32_t pitches[3] = {};
  uint32_t hf = 1, vf = 1, planeCount = 1;
};

MERR_CODE AllocBand(MCODEC_HANDLE h, Band* b) {
  uint32_t bits = 8;
  MdUtilsFormatOldColorID(h->sourceColor, &b->hf, &b->vf, &bits, &b->planeCount);
  const uint64_t rowBytes = (static_cast<uint64_t>(h->workSize.width) * bits + 7) >> 3;
  const uint64_t pitch0 = (rowBytes + kPitchAlign - 1) / kPitchAlign * kPitchAlign;
  uint64_t total = pitch0 * kBandRows;
  uint64_t chromaPitch = 0, chromaRows = 0;
  if (b->planeCount == 3) {
    chromaPitch = pitch0 / b->hf;
    chromaRows = kBandRows / b->vf;
    total += 2 * chromaPitch * chromaRows;
  }
  if (total > 0x7FFFFFFF) return MERR_UNSUPPORTED;
  b->planes[0] = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<int64_t>(total)));
  if (b->planes[0] == nullptr) return MERR_NO_MEMORY;
  b->pitches[0] = static_cast<int32_t>(pitch0);
  if (b->planeCount == 3) {
    b->planes[1] = b->planes[0] + pitch0 * kBandRows;
    b->planes[2] = b->planes[1] + chromaPitch * chromaRows;
    b->pitches[1] = b->pitches[2] = static_cast<int32_t>(chromaPitch);
  }
  return MERR_NONE;
}

MERR_CODE EncodePostProcessed(MCODEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3], int32_t lines) {
  const int32_t width = static_cast<int32_t>(h->workSize.width);
  MPP_IMAGEINFO dst{h->dstCode, width, lines, nullptr};
  MPP_IMAGEINFO src{h->srcCode, width, lines, nullptr};
  MPP_PARAM param;
  std::memset(&param, 0, sizeof param);
  param.dwBlockMode = width % 2 == 0 && lines % 2 == 0 ? kBlockMode2x2 : kBlockMode1x1;
  param.dwAlpha = h->alphaSet ? h->alpha : 255;
  MDPPWRAPPER* wrapper = nullptr;
  MPP_HANDLE mpp = nullptr;
  MERR_CODE res = MdPPWrapperCreateEx(h->manager, &wrapper, &dst, &src, &param, &mpp);
  Band band;
  if (res == MERR_NONE) res = AllocBand(h, &band);
  for (int32_t y0 = 0; y0 < lines && res == MERR_NONE; y0 += kBandRows) {
    int32_t rows = lines - y0 < kBandRows ? lines - y0 : kBandRows;
    // The band stands for rows y0 .. y0 + rows of the destination image.
    uint8_t* moved[3] = {band.planes[0] - static_cast<int64_t>(y0) * band.pitches[0], nullptr, nullptr};
    for (int k = 1; k < 3 && band.planeCount == 3; ++k)
      moved[k] = band.planes[k] - static_cast<int64_t>(y0) * band.pitches[k] / band.vf;
    const MRECT rect{0, y0, width, y0 + rows};
    res = MPProcess(mpp, moved, &rect, band.pitches, planes, pitches);
    if (res == MERR_NONE) res = EncodeStep(h, band.planes, band.pitches, &rows);
  }
  MMemFree(nullptr, band.planes[0]);
  MdPPWrapperDestroy(wrapper);
  return res;
}

bool CheckEncoder(MCODEC_HANDLE h) { return h != nullptr && h->isDecoder == 0 && h->plugin != nullptr; }

}  // namespace

MERR_CODE MCodec_EncodeScanlines(MCODEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3], int32_t* lines) {
  if (h == nullptr || planes == nullptr || pitches == nullptr || lines == nullptr) return MERR_INVALID_PARAM;
  if (!CheckEncoder(h)) return MERR_BAD_STATE;
  if (*lines < 1) return MERR_INVALID_PARAM;
  if (h->srcCode == h->dstCode || h->dstCode == MdUtilsOldColorID2New(kPaletteColor))
    return EncodeStep(h, planes, pitches, lines);
  if (h->dstSide.bits == kOneBit && h->srcSide.bits == kRgbBits) {
    // The caller's rows are read at the caller's pitch.
    if (planes[0] == nullptr || pitches[0] < static_cast<int64_t>(h->workSize.width) * (kRgbBits / 8))
      return MERR_INVALID_PARAM;
    return EncodeThreshold(h, planes, pitches, *lines);
  }
  return EncodePostProcessed(h, planes, pitches, *lines);
}

MERR_CODE MCodec_EncodeData(MCODEC_HANDLE h, uint8_t* data, int32_t pitch) {
  if (h == nullptr || data == nullptr) return MERR_INVALID_PARAM;
  if (!CheckEncoder(h)) return MERR_BAD_STATE;
  uint8_t* planes[3] = {data, nullptr, nullptr};
  int32_t pitches[3] = {pitch, 0, 0};
  int32_t lines = static_cast<int32_t>(h->workSize.height);
  return EncodeStep(h, planes, pitches, &lines);
}

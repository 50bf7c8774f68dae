// The stepwise loader: a JPEG decoded into an MBITMAP 16 output rows per
// call, straight into the target, into an intermediate bitmap resampled
// into the target at the end, or through a 16-row YUV band with chroma
// offset tables and a dithering conversion to 16-bit RGB.
#include <algorithm>
#include <new>

#include "codec/mcolor_ids.h"
#include "codec/mdpp_wrapper.h"
#include "codec/mimg_info.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_load.h"
#include "imageutils/mdutils_stepwise.h"
#include "imageutils/mdutils_transform.h"
#include "load_internals.h"
#include "platform/mmem.h"
#include "postprocess/mpaf_formats.h"
#include "result_codes.h"
#include "save_internals.h"

// Carries a JPEG load across calls. Start opens the decoder, picks the decoding target and hands
// out the context; each MdBitmapLoadDoStep decodes up to 16 more rows; MdBitmapLoadEnd brings a
// finished intermediate into the target and frees the context. On the band path a step decodes
// YUV, may shift its chroma, and converts it to 16-bit RGB. A failed step frees the context, so it
// must not be used again. The target belongs to the caller and must outlive the context, since
// both steps and the end may write into it.
struct _tag_MDBITMAP_LOAD_CONTEXT {
  QMCM_HANDLE manager = nullptr;
  MBITMAP* target = nullptr;
  MBITMAP intermediate{};
  MBITMAP* decoded = nullptr;  // the target or the intermediate
  opta_imageutils::Decoder decoder;
  MCODEC_SIZE image{};
  // Rows of the decoding target finished so far. It sets the next step's region and tells
  // MdBitmapLoadEnd whether the intermediate is complete.
  int32_t done = 0;
  uint32_t mode = 0;
  bool hasIntermediate = false;
  MBITMAP band{};  // 16 rows of the source's YUV code on the dithering path
  MDPPWRAPPER* wrapper = nullptr;
  // Obtained together with the wrapper in SetUpBand; FreeContext destroys the wrapper and does not
  // release this handle separately.
  MPP_HANDLE mpp = nullptr;
  bool hasTables = false;
  int32_t* tables = nullptr;  // U table, then V table
  bool hasU = false, hasV = false;
  // Also the height of the band, so a step must never decode more rows than this.
  int32_t rowsPerStep = opta_imageutils::kBandRows;
};

namespace {

using Context = _tag_MDBITMAP_LOAD_CONTEXT;

constexpr uint32_t kTableEntries = 256;
constexpr uint32_t kRangeBits = MPAF_BT709_FULL;  // both colour-space bits
constexpr uint32_t kForcedRange = MPAF_BT601_LIMITED;
constexpr uint32_t kBlockModeAuto = 256;

// How the entry points differ. Intermediates and a nonzero dither exclude each other, and the
// tables count only when the band is used; a null table leaves its chroma plane unchanged.
struct StartOptions {
  bool intermediates;
  int64_t dither;
  bool forceRange;
  const int32_t* uTable;
  const int32_t* vTable;
};

bool IsRgb565(uint32_t code) { return code == MPAF_RGB16_R5G6B5 || code == MPAF_RGB16_B5G6R5; }

// The planar YUV codes whose chroma the tables adjust.
bool TakesChromaTables(uint32_t code) {
  // The BT601 flag is masked out so that a format matches with or without it. Any other extra bit
  // still makes the match fail, and the tables are then not applied.
  switch (code & ~MPAF_BT601_YCBCR) {
    case MPAF_I420: case MPAF_I422H: case MPAF_I422V: case MPAF_I444:
      return true;
    default:
      return false;
  }
}

// Also called for a context that Start built only in part, where the remaining fields still hold
// their initial null values. The target is the caller's and is not freed.
void FreeContext(Context* c) {
  MdBitmapFree(&c->intermediate);
  MdPPWrapperDestroy(c->wrapper);
  MdBitmapFree(&c->band);
  MMemFree(nullptr, c->tables);
  delete c;
}

// The structure is overwritten before allocation, so planes it already held would be lost without
// being freed; pass only an empty bitmap.
MERR_CODE AllocBitmap(MBITMAP* bm, uint32_t code, int32_t width, int32_t height) {
  *bm = MBITMAP{};
  bm->dwPixelArrayFormat = code;
  bm->lWidth = width;
  bm->lHeight = height;
  return MdBitmapAlloc(bm);
}

// The decoder's reduction for the intermediate: halved from maxScale while
// the reduced image would be smaller than the target.
MCODEC_SIZE ScaledSize(const MCODEC_SIZE& image, const MBITMAP* target, uint32_t maxScale) {
  // For a 4000x3000 image, a 640x480 target and maxScale 8, 4000 / 8 = 500 is too narrow, so s
  // drops to 4, where 1000x750 is enough. Both sides are then rounded up to a multiple of 16
  // before dividing, which gives 1000x752. At s = 1 the loop stops even if the image is smaller
  // than the target.
  uint32_t s = maxScale;
  while (s > 1 && (image.width / s < static_cast<uint32_t>(target->lWidth) ||
                   image.height / s < static_cast<uint32_t>(target->lHeight)))
    s /= 2;
  return MCODEC_SIZE{((image.width + 15) & ~15u) / s, ((image.height + 15) & ~15u) / s};
}

MERR_CODE ChooseDecodingTarget(Context* c, uint32_t maxScale, uint32_t mode, bool intermediates) {
  MBITMAP* t = c->target;
  if (!intermediates) {
    c->decoded = t;
    return MERR_NONE;
  }
  const MCODEC_SIZE scaled = ScaledSize(c->image, t, maxScale);
  int64_t w = t->lWidth, h = t->lHeight;
  // In mode 2, a reduced image at least twice the target's size on both sides gets an intermediate
  // halfway between the two. With a 1000x752 reduction and a 400x300 target it is 700x526.
  // Otherwise the intermediate has the target's own size.
  if (mode == 2 && scaled.width / 2 >= static_cast<uint32_t>(t->lWidth) &&
      scaled.height / 2 >= static_cast<uint32_t>(t->lHeight)) {
    w = (w + scaled.width) / 2;
    h = (h + scaled.height) / 2;
  }
  const MERR_CODE res = AllocBitmap(&c->intermediate, t->dwPixelArrayFormat,
                                    static_cast<int32_t>(w), static_cast<int32_t>(h));
  if (res != MERR_NONE) return res;
  c->hasIntermediate = true;
  // This points into the context itself, so a context must not be copied or moved once its target
  // is chosen.
  c->decoded = &c->intermediate;
  return MERR_NONE;
}

// The band and its dithering conversion to the decoding target; the
// conversion sees the band as if it held the whole image.
MERR_CODE SetUpBand(Context* c, uint32_t sourceCode, uint32_t mode) {
  MBITMAP* d = c->decoded;
  // The band is as wide as the decoding target because the decoder does the scaling; the
  // conversion then has equal source and destination sizes and changes only the format.
  MERR_CODE res = AllocBitmap(&c->band, sourceCode, d->lWidth, c->rowsPerStep);
  if (res != MERR_NONE) return res;
  MPP_IMAGEINFO dst{d->dwPixelArrayFormat, d->lWidth, d->lHeight, nullptr};
  MPP_IMAGEINFO src{sourceCode, d->lWidth, d->lHeight, nullptr};
  MPP_PARAM param{};
  param.dwResample = mode;
  param.dwBlockMode = kBlockModeAuto;
  param.dwDither = 1;
  return MdPPWrapperCreateEx(c->manager, &c->wrapper, &dst, &src, &param, &c->mpp);
}

// The decoder on the rewound stream, the image size and the source's
// pixel-format code; a source that is not YUV neither dithers nor has its
// range forced.
MERR_CODE OpenSource(Context* c, QMCM_HANDLE manager, MStream* stream, bool forceRange,
                     uint32_t* sourceCode, bool* yuv) {
  // The type may have been detected on this stream just before, so decoding cannot rely on its
  // current position.
  if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, 0) != 0) return MERR_STREAM_SEEK;
  MERR_CODE r = c->decoder.Create(manager, stream);
  // Apart from running out of memory, each failure to create the decoder is reported as an
  // unsupported source.
  if (r != MERR_NONE) return r == MERR_NO_MEMORY ? r : MERR_UNSUPPORTED;
  uint32_t sourceId = 0;
  r = c->decoder.Get(MCODEC_PROP_IMAGE_SIZE, &c->image, 8);
  if (r == MERR_NONE) r = c->decoder.Get(MCODEC_PROP_SOURCE_COLOR, &sourceId, 4);
  if (r != MERR_NONE) return r;
  *sourceCode = MdUtilsFormatOldColorID(sourceId, nullptr, nullptr, nullptr, nullptr);
  *yuv = (*sourceCode >> 28) == 5;
  // The code is changed along with the decoder's setting, because SetUpBand describes the band to
  // the conversion with this code; the two must agree.
  if (forceRange && *yuv) {
    r = c->decoder.Set(MCODEC_PROP_YUV_RANGE, &kForcedRange, 4);
    *sourceCode &= ~kRangeBits;
  }
  return r;
}

// The whole decoding target in region mode, in colour. The region comes
// first: the output colour is taken as the region path's destination only
// once region mode is on.
MERR_CODE SetDelivery(Context* c, uint32_t colour) {
  const int32_t W = c->decoded->lWidth, H = c->decoded->lHeight;
  const MCODEC_RECT region{0, 0, W, H};
  const MCODEC_SIZE out{static_cast<uint32_t>(W), static_cast<uint32_t>(H)};
  MERR_CODE r = c->decoder.Set(MCODEC_PROP_ZOOM_REGION, &region, 16);
  if (r == MERR_NONE) r = c->decoder.Set(MCODEC_PROP_OUTPUT_SIZE, &out, 8);
  if (r == MERR_NONE) r = c->decoder.Set(MCODEC_PROP_RESAMPLE, &c->mode, 4);
  if (r == MERR_NONE) r = c->decoder.Set(MCODEC_PROP_COLOR, &colour, 4);
  return r;
}

// Copies of the caller's chroma tables in one zeroed block.
MERR_CODE KeepTables(Context* c, const int32_t* uTable, const int32_t* vTable) {
  constexpr size_t kTableBytes = kTableEntries * sizeof(int32_t);
  // Two tables of 256 four-byte entries make 2048 bytes. The copy lets the caller release its own
  // tables after the start call.
  c->tables = static_cast<int32_t*>(MMemAlloc(nullptr, 2 * kTableBytes));
  if (c->tables == nullptr) return MERR_NO_MEMORY;
  MMemSet(c->tables, 0, 2 * kTableBytes);
  if (uTable != nullptr) MMemCpy(c->tables, uTable, kTableBytes);
  if (vTable != nullptr) MMemCpy(c->tables + kTableEntries, vTable, kTableBytes);
  c->hasTables = true;
  c->hasU = uTable != nullptr;
  c->hasV = vTable != nullptr;
  return MERR_NONE;
}

MERR_CODE Start(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MBITMAP* target,
                uint32_t maxScale, uint32_t mode, MDBITMAP_LOAD_CONTEXT* context, uint32_t* steps,
                StartOptions opt) {
  // Cleared before any check, so a caller that ignores the error holds a null context, which
  // MdBitmapLoadEnd accepts.
  if (context != nullptr) *context = nullptr;
  if (manager == nullptr || stream == nullptr || target == nullptr || context == nullptr ||
      steps == nullptr)
    return MERR_INVALID_PARAM;
  if (mode > 2) return MERR_INVALID_PARAM;
  if (maxScale != 1 && maxScale != 2 && maxScale != 4 && maxScale != 8) return MERR_INVALID_PARAM;
  // The entry points here never ask for both; the test keeps the band from being combined with an
  // intermediate.
  if (opt.dither != 0 && opt.intermediates) return MERR_UNSUPPORTED;
  if (fileType != MD_FILETYPE_JPEG) return MERR_UNSUPPORTED;
  // Rows go into the caller's planes as they are.
  if (target->lWidth < 1 || target->lHeight < 1 || target->pPlane[0] == nullptr ||
      target->dwPixelArrayFormat == 0)
    return MERR_INVALID_PARAM;

  Context* c = new (std::nothrow) Context;
  if (c == nullptr) return MERR_NO_MEMORY;
  c->manager = manager;
  c->target = target;
  c->mode = mode;
  uint32_t sourceCode = 0;
  bool yuv = false;
  MERR_CODE res = OpenSource(c, manager, stream, opt.forceRange, &sourceCode, &yuv);
  if (res == MERR_NONE) res = ChooseDecodingTarget(c, maxScale, mode, opt.intermediates);
  // The band needs a YUV source, a dither request and a 16-bit RGB target together. If one is
  // missing, the load goes on by direct decoding, and the dither request and tables are ignored.
  const bool banded = yuv && opt.dither != 0 && IsRgb565(target->dwPixelArrayFormat);
  if (res == MERR_NONE && banded) res = SetUpBand(c, sourceCode, mode);
  // On the band path the decoder must deliver the source's YUV format, since the conversion to the
  // target's format follows later. This call needs c->decoded, so ChooseDecodingTarget has to come
  // before it.
  if (res == MERR_NONE)
    res = SetDelivery(c, MdUtilPixelFormatNew2Old(banded ? sourceCode : c->decoded->dwPixelArrayFormat));
  if (res == MERR_NONE && banded && (opt.uTable != nullptr || opt.vTable != nullptr))
    res = KeepTables(c, opt.uTable, opt.vTable);
  if (res != MERR_NONE) {
    // No row is done yet, so this only frees the context and leaves the target untouched; *context
    // stays null.
    MdBitmapLoadEnd(c);
    return res;
  }
  *steps = static_cast<uint32_t>((c->decoded->lHeight + c->rowsPerStep - 1) / c->rowsPerStep);
  *context = c;
  return MERR_NONE;
}

// Each chroma sample of the band moves by the table entry of the luma
// sample at its position, clamped to a byte.
void ApplyTables(const Context* c, int32_t rows) {
  const MBITMAP& b = c->band;
  if (!TakesChromaTables(b.dwPixelArrayFormat)) return;
  uint32_t hf = 1, vf = 1;
  if (MdUtilsFormatColorID(b.dwPixelArrayFormat, &hf, &vf, nullptr, nullptr) != MERR_NONE ||
      hf == 0 || vf == 0)
    return;
  const int32_t samples = b.lWidth / static_cast<int32_t>(hf);
  for (int k = 1; k < 3; ++k) {
    if ((k == 1 && !c->hasU) || (k == 2 && !c->hasV)) continue;
    // The V table follows the U table in the same block, so plane 2 starts 256 entries in.
    const int32_t* table = c->tables + (k - 1) * kTableEntries;
    const uint8_t* luma = b.pPlane[0];
    uint8_t* chroma = b.pPlane[k];
    for (int32_t r = 0; r < rows / static_cast<int32_t>(vf); ++r) {
      for (int32_t i = 0; i < samples; ++i) {
        // Luma is read at the chroma sample's full-resolution position: with hf 2, chroma sample 5
        // uses luma sample 10. The sum can leave the byte range, so a chroma of 250 with an entry
        // of 20 gives 270 and is stored as 255.
        const int32_t v = chroma[i] + table[luma[i * static_cast<int32_t>(hf)]];
        chroma[i] = static_cast<uint8_t>(std::min(255, std::max(0, v)));
      }
      // One chroma row covers vf luma rows, so luma skips ahead by that many while chroma moves by
      // one.
      luma += static_cast<int64_t>(vf) * b.lPitch[0];
      chroma += b.lPitch[k];
    }
  }
}

// The band into rows [done, done + rows) of the decoding target.
MERR_CODE ConvertBand(Context* c, int32_t rows) {
  MBITMAP* d = c->decoded;
  uint32_t vf = 1;
  MdUtilsFormatColorID(c->band.dwPixelArrayFormat, nullptr, &vf, nullptr, nullptr);
  if (vf == 0) vf = 1;
  uint8_t* src[3];
  // The conversion addresses rows by their place in the whole image, but the band holds only the
  // current ones. Moving the base back makes them meet: with done = 32 and pitch 640 the base lies
  // 20480 bytes before the band, so row 32 falls on the band's first byte. Chroma moves back by
  // done / vf rows, here 16 for vf 2.
  src[0] = c->band.pPlane[0] - static_cast<int64_t>(c->done) * c->band.lPitch[0];
  for (int k = 1; k < 3; ++k)
    src[k] = c->band.pPlane[k] - static_cast<int64_t>(c->done / static_cast<int32_t>(vf)) * c->band.lPitch[k];
  MRECT rect{0, c->done, d->lWidth, c->done + rows};
  return MPProcess(c->mpp, d->pPlane, &rect, d->lPitch, src, c->band.lPitch);
}

MERR_CODE Step(Context* c) {
  MBITMAP* d = c->decoded;
  const int32_t H = d->lHeight, W = d->lWidth;
  // The last step takes what is left: a height of 100 needs 7 steps, six of 16 rows and one of 4.
  const int32_t rows = std::min(c->rowsPerStep, H - c->done);
  const MCODEC_RECT region{0, c->done, W, c->done + rows};
  // The region carries the position, so firstRow starts at 0 in each step while the size and
  // colour set by SetDelivery stay in force.
  MERR_CODE res = c->decoder.Set(MCODEC_PROP_ZOOM_REGION, &region, 16);
  if (res != MERR_NONE) return res;
  uint32_t firstRow = 0;
  int32_t lines = rows;
  // Allocated band planes are the mark of the dithering path; there is no separate flag for it.
  if (c->band.pPlane[0] != nullptr) {
    res = MCodec_DecodeScanlines(c->decoder.handle(), c->band.pPlane, c->band.lPitch, &firstRow, &lines);
    if (res != MERR_NONE) return res;
    // The tables must be applied before the conversion, because the target has no chroma planes
    // left to adjust.
    if (c->hasTables) ApplyTables(c, rows);
    res = ConvertBand(c, rows);
  } else {
    uint32_t vf = 1;
    MdUtilsFormatColorID(d->dwPixelArrayFormat, nullptr, &vf, nullptr, nullptr);
    if (vf == 0) vf = 1;
    uint8_t* planes[3] = {d->pPlane[0], d->pPlane[1], d->pPlane[2]};
    planes[0] += static_cast<int64_t>(c->done) * d->lPitch[0];
    for (int k = 1; k < 3; ++k)
      if (planes[k] != nullptr)
        planes[k] += static_cast<int64_t>(c->done / static_cast<int32_t>(vf)) * d->lPitch[k];
    res = MCodec_DecodeScanlines(c->decoder.handle(), planes, d->lPitch, &firstRow, &lines);
  }
  // Advances only on success, so after a failure done stays below the height and MdBitmapLoadEnd
  // does not use a partly filled intermediate.
  if (res == MERR_NONE) c->done += rows;
  return res;
}

MERR_CODE LoadExStream(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MBITMAP* bitmap,
                       int64_t dither) {
  if (manager == nullptr || stream == nullptr || bitmap == nullptr ||
      bitmap->dwPixelArrayFormat == 0)
    return MERR_INVALID_PARAM;
  if (fileType == 0) {
    const MERR_CODE res = MdGetImgFileFormat(manager, stream, &fileType);
    if (res != MERR_NONE) return res;
  }
  // Stepping is used here only for its dithering; all other requests go to the plain loader in one
  // call.
  if (dither == 0 || !IsRgb565(bitmap->dwPixelArrayFormat) || fileType != MD_FILETYPE_JPEG)
    return MdBitmapLoad(manager, stream, fileType, bitmap);
  MDBITMAP_LOAD_CONTEXT c = nullptr;
  uint32_t steps = 0;
  // Unlike the stepwise entry points, this load does not force the source's range. Decoding goes
  // straight to the caller's bitmap, which therefore needs planes and a size beforehand, or Start
  // refuses it.
  const StartOptions opt{false, 1, false, nullptr, nullptr};
  MERR_CODE res = Start(manager, stream, MD_FILETYPE_JPEG, bitmap, 8, 2, &c, &steps, opt);
  if (res != MERR_NONE) return res;
  for (uint32_t i = 0; i < steps; ++i) {
    res = MdBitmapLoadDoStep(c);
    if (res != MERR_NONE) return res;  // the failing step has ended the load
  }
  return MdBitmapLoadEnd(c);
}

}  // namespace

MERR_CODE MdBitmapLoadStart(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                            MBITMAP* target, uint32_t maxScale, uint32_t mode,
                            MDBITMAP_LOAD_CONTEXT* context, uint32_t* steps) {
  return Start(manager, stream, fileType, target, maxScale, mode, context, steps,
               StartOptions{true, 0, true, nullptr, nullptr});
}

MERR_CODE MdBitmapLoadStartEx(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                              MBITMAP* target, uint32_t maxScale, uint32_t mode,
                              MDBITMAP_LOAD_CONTEXT* context, uint32_t* steps, int64_t dither) {
  return Start(manager, stream, fileType, target, maxScale, mode, context, steps,
               StartOptions{false, dither, true, nullptr, nullptr});
}

MERR_CODE MdBitmapLoadStartExWithUVOffsetTable(QMCM_HANDLE manager, MStream* stream,
                                               uint32_t fileType, MBITMAP* target,
                                               uint32_t maxScale, uint32_t mode,
                                               MDBITMAP_LOAD_CONTEXT* context, uint32_t* steps,
                                               int64_t dither, const int32_t* uTable,
                                               const int32_t* vTable) {
  return Start(manager, stream, fileType, target, maxScale, mode, context, steps,
               StartOptions{false, dither, true, uTable, vTable});
}

// Steps run in order from the top, with no way to skip or repeat rows. After an error from
// decoding or converting, the context is already freed and must not be passed to MdBitmapLoadEnd;
// after a step past the end it is still valid.
MERR_CODE MdBitmapLoadDoStep(MDBITMAP_LOAD_CONTEXT context) {
  if (context == nullptr) return MERR_INVALID_PARAM;
  // A step past the last one decodes nothing and keeps the load, so the
  // caller's MdBitmapLoadEnd still finishes it.
  if (context->done >= context->decoded->lHeight) return MERR_INVALID_PARAM;
  const MERR_CODE res = Step(context);
  if (res != MERR_NONE) MdBitmapLoadEnd(context);
  return res;
}

// May be called before all steps are done. An unfinished intermediate is then dropped and the
// target not written, whereas rows decoded directly into the target stay there.
MERR_CODE MdBitmapLoadEnd(MDBITMAP_LOAD_CONTEXT c) {
  if (c == nullptr) return MERR_NONE;
  // The decoder goes with the context; the intermediate needs no decoder.
  if (c->hasIntermediate && c->done >= c->intermediate.lHeight) {
    MBITMAP* t = c->target;
    // The intermediate was allocated in the target's own format, but its size can differ in mode
    // 2, and only then is resampling needed.
    if (c->intermediate.lWidth != t->lWidth || c->intermediate.lHeight != t->lHeight)
      MdBitmapResample(c->manager, &c->intermediate, t);
    else
      MdBitmapColorConvert(c->manager, &c->intermediate, t);
  }
  FreeContext(c);
  return MERR_NONE;
}

MERR_CODE MdBitmapLoadEx(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MBITMAP* bitmap,
                         int64_t dither) {
  return LoadExStream(manager, stream, fileType, bitmap, dither);
}

MERR_CODE MdBitmapLoadEx2(QMCM_HANDLE manager, const char* path, uint32_t fileType,
                          MBITMAP* bitmap, int64_t dither) {
  if (path == nullptr || bitmap == nullptr) return MERR_INVALID_PARAM;
  MStream* stream = MStreamOpenFromFileS(path, MSTREAM_MODE_READ);
  if (stream == nullptr) return MERR_FILE_OPEN;
  const MERR_CODE res = LoadExStream(manager, stream, fileType, bitmap, dither);
  // Closed only after LoadExStream has returned, by which time any context whose decoder was
  // created on this stream has been freed.
  MStreamClose(stream);
  return res;
}

// The colour-converter front end: picks the line engine or a post-process
// conversion for a pair of colours and forwards the line-engine settings.
#include <initializer_list>

#include "codec/mdpp_wrapper.h"
#include "converter_record.h"
#include "platform/mmem.h"

struct _tag_MCC_HANDLE {
  MPP_HANDLE mpp;          // post-process engine, or null
  MDCONVERTER* converter;  // line engine, or null
  // Selects the engine for the life of the handle: non-zero means converter is set, zero means
  // wrapper and mpp are. The other methods test this field, not the pointers.
  uint64_t useLine;
  MDPPWRAPPER* wrapper;  // owns mpp
};

namespace {

// Both colours of a pair must pass this test before MCC_Init considers the line engine; the pair
// 29 to 29 is admitted separately.
bool LineCapable(uint32_t id) {
  return (id >= 1 && id <= 6) || id == 17 || id == 18 || (id >= 22 && id <= 37);
}

// Builds both image descriptions from the geometries and leaves h untouched on failure.
// MdPPWrapperCreateEx nulls its out pointer when it fails, so the caller has only the handle
// record to free.
bool SetUpPostProcess(MCC_HANDLE* h, QMCM_HANDLE manager, const MCC_SETTINGS* settings,
                      const MCC_GEOMETRY* dstGeom, uint32_t d, const MCC_GEOMETRY* srcGeom,
                      uint32_t s, uint64_t applyColorSpace, uint32_t colorSpace) {
  MPP_IMAGEINFO dst{MdUtilsOldColorID2New(d), dstGeom->lWidth, dstGeom->lHeight, nullptr};
  MPP_IMAGEINFO src{MdUtilsOldColorID2New(s), srcGeom->lWidth, srcGeom->lHeight, nullptr};
  MPP_PARAM param{};
  param.dwBlockMode = MPP_BLOCK_AUTO;
  param.dwAlpha = settings != nullptr ? settings->dwAlpha : 255;
  if (applyColorSpace != 0) {
    for (MPP_IMAGEINFO* info : {&dst, &src}) {
      // Only codes whose top digit is 5 take the caller's bits 12-13. With colorSpace 0x2000,
      // 0x50001811 becomes 0x50002811, while 0x64001000 keeps its own bits.
      if ((info->dwPixelArrayFormat >> 28) == 5)
        info->dwPixelArrayFormat = (info->dwPixelArrayFormat & ~0x3000u) | (colorSpace & 0x3000u);
    }
  }
  MDPPWRAPPER* wrapper = nullptr;
  MPP_HANDLE mpp = nullptr;
  if (MdPPWrapperCreateEx(manager, &wrapper, &dst, &src, &param, &mpp) != MERR_NONE) return false;
  h->wrapper = wrapper;
  h->mpp = mpp;
  return true;
}

}  // namespace

// Chooses one engine from the two colour IDs and sets up only that one. If the chosen engine
// refuses the pair, the result is null; the other engine is not tried.
MCC_HANDLE* MCC_Init(QMCM_HANDLE manager, const MCC_SETTINGS* settings,
                     const MCC_GEOMETRY* dstGeometry, const MPIXELINFO* dstPixel,
                     const MCC_GEOMETRY* srcGeometry, const MPIXELINFO* srcPixel,
                     uint64_t applyColorSpace, uint32_t colorSpace,
                     int64_t preferPostProcessForAlpha) {
  if (dstGeometry == nullptr || dstPixel == nullptr || srcGeometry == nullptr ||
      srcPixel == nullptr)
    return nullptr;
  MCC_HANDLE* h = static_cast<MCC_HANDLE*>(MMemAlloc(nullptr, sizeof(MCC_HANDLE)));
  if (h == nullptr) return nullptr;
  // Clearing the record leaves useLine at 0 and the pointers of the engine that is not chosen
  // null.
  MMemSet(h, 0, sizeof(MCC_HANDLE));
  const uint32_t s = srcPixel->dwColorID, d = dstPixel->dwColorID;
  // Equal colours go to the post-process engine, except 29 to 29.
  bool line = (s != d && LineCapable(s) && LineCapable(d)) || (s == 29 && d == 29);
  // Colour 17 can be a line-engine destination but not a source.
  if (s == 17) line = false;
  // With the preference set, sources whose code lacks bit 30 leave the line engine for
  // destinations 36 and 37. Source 5 (0x15000454) moves to post-processing; source 25 (0x44000000)
  // stays.
  if (preferPostProcessForAlpha != 0 && (d == 36 || d == 37) &&
      (MdUtilsOldColorID2New(s) & 0x40000000u) == 0)
    line = false;
  bool ok = false;
  if (line) {
    MDCONVERTER* conv = nullptr;
    // The pair is packed with the source in the upper half: source 5 and destination 36 give
    // 0x00050024.
    const MERR_CODE res = MdInitConvert(s << 16 | d, &conv);
    if (res == MERR_NONE) {
      h->converter = conv;
      h->useLine = 1;
      ok = true;
    }
  } else {
    ok = SetUpPostProcess(h, manager, settings, dstGeometry, d, srcGeometry, s, applyColorSpace,
                          colorSpace);
  }
  if (!ok) {
    MMemFree(nullptr, h);
    return nullptr;
  }
  return h;
}

// On the line path only the first plane is used, and the rectangle supplies just a width and a row
// count. The plane pointers must therefore already stand at its first pixel: left 10, top 4, right
// 50, bottom 8 converts 4 rows of 40 pixels from there. An empty rectangle succeeds without
// touching the planes.
MERR_CODE MCC_Process(MCC_HANDLE* handle, uint8_t* dstPlanes[3], const MCC_RECT* rect,
                      int32_t dstPitches[3], void* /*ignored*/, uint8_t* srcPlanes[3],
                      int32_t srcPitches[3]) {
  if (handle == nullptr) return MERR_INVALID_PARAM;
  if (handle->useLine == 0) {
    // The cast relies on MCC_RECT and MRECT having the same layout, so a change to one must be
    // made in the other.
    const MRECT* r = reinterpret_cast<const MRECT*>(rect);
    return MPProcess(handle->mpp, dstPlanes, r, dstPitches, srcPlanes, srcPitches);
  }
  if (rect == nullptr || dstPlanes == nullptr || srcPlanes == nullptr) return MERR_INVALID_PARAM;
  const int32_t width = rect->right - rect->left;
  const uint8_t* src = srcPlanes[0];
  uint8_t* dst = dstPlanes[0];
  for (int32_t y = rect->top; y < rect->bottom && width > 0; ++y) {
    // A palette pair without its palette is refused before any row.
    const MERR_CODE res = MdConvertLine(src, dst, static_cast<uint32_t>(width), handle->converter);
    if (res != MERR_NONE) return res;
    // Pitches are signed, so a negative one walks the rows upwards in memory.
    src += srcPitches[0];
    dst += dstPitches[0];
  }
  return MERR_NONE;
}

// Works like the line path of MCC_Process with a mask row advancing beside each source row. A
// post-process handle is refused as an invalid parameter, not as unsupported.
MERR_CODE MCC_Process_ICO(MCC_HANDLE* handle, uint8_t* dstPlanes[3], const MCC_RECT* rect,
                          int32_t dstPitches[3], void* /*ignored*/, uint8_t* srcPlanes[3],
                          int32_t srcPitches[3], uint8_t* maskPlanes[3], int32_t maskPitches[3]) {
  if (handle == nullptr || handle->useLine == 0) return MERR_INVALID_PARAM;
  if (rect == nullptr || dstPlanes == nullptr || srcPlanes == nullptr || maskPlanes == nullptr)
    return MERR_INVALID_PARAM;
  const int32_t width = rect->right - rect->left;
  const uint8_t* src = srcPlanes[0];
  const uint8_t* mask = maskPlanes[0];
  uint8_t* dst = dstPlanes[0];
  for (int32_t y = rect->top; y < rect->bottom && width > 0; ++y) {
    const MERR_CODE res =
        MdConvertLine_ICO(src, mask, dst, static_cast<uint32_t>(width), handle->converter);
    if (res != MERR_NONE) return res;
    src += srcPitches[0];
    mask += maskPitches[0];
    dst += dstPitches[0];
  }
  return MERR_NONE;
}

MERR_CODE MCC_Align(MCC_HANDLE* handle, MCC_RECT* srcRect, MCC_RECT* dstRect) {
  if (handle == nullptr) return MERR_INVALID_PARAM;
  if (handle->useLine != 0) return MERR_UNSUPPORTED;
  // The destination rectangle goes first in this call, the reverse of this function's own
  // parameter order.
  return MPPAlign(handle->mpp, reinterpret_cast<MRECT*>(dstRect),
                  reinterpret_cast<MRECT*>(srcRect));
}

void MCC_Release(MCC_HANDLE* handle) {
  if (handle == nullptr) return;
  if (handle->useLine != 0) {
    MdUninitConvert(handle->converter);
  } else {
    // Destroying the wrapper also destroys the conversion behind mpp, so mpp must not be released
    // separately.
    MdPPWrapperDestroy(handle->wrapper);
  }
  MMemFree(nullptr, handle);
}

namespace {

// The line engine's record, or null for the post-process engine.
MDCONVERTER* Line(MCC_HANDLE* h) { return h != nullptr && h->useLine != 0 ? h->converter : nullptr; }

}  // namespace

// The engine's own result is returned here and in MCC_SetPalette; the setters generated below
// report success once a line engine is present.
MERR_CODE MCC_SetFillMode(MCC_HANDLE* handle, int32_t mode) {
  MDCONVERTER* r = Line(handle);
  return r != nullptr ? MdSetFillMode(r, mode) : MERR_UNSUPPORTED;
}

MERR_CODE MCC_SetPalette(MCC_HANDLE* handle, const uint8_t* srcPalette, const uint8_t* dstPalette) {
  MDCONVERTER* r = Line(handle);
  return r != nullptr ? MdSetPallette(r, srcPalette, dstPalette) : MERR_UNSUPPORTED;
}

// Line() yields null for a null handle as well as for a post-process one, so both answer
// MERR_UNSUPPORTED.
#define OPTA_MCC_SETTER(name, type, call)                 \
  MERR_CODE name(MCC_HANDLE* handle, type value) {        \
    MDCONVERTER* r = Line(handle);                        \
    if (r == nullptr) return MERR_UNSUPPORTED;            \
    call(r, value);                                       \
    return MERR_NONE;                                     \
  }

OPTA_MCC_SETTER(MCC_SetTransColor, uint8_t, MdSetTransColor)
OPTA_MCC_SETTER(MCC_SetBackGroundColor, uint32_t, MdSetBackGroundColor)
OPTA_MCC_SETTER(MCC_SetbTransColorPng, uint64_t, MdSetbTransColorPng)
OPTA_MCC_SETTER(MCC_SetbTransColorGif, uint64_t, MdSetbTransColorGif)
OPTA_MCC_SETTER(MCC_SetbSupportTransparency, uint64_t, MdSetbSupportTransparency)
OPTA_MCC_SETTER(MCC_SetdwTransColorGif, uint32_t, MdSetdwTransColorGif)
OPTA_MCC_SETTER(MCC_SetbTransColorICO, uint64_t, MdSetbICOTransColor)

#undef OPTA_MCC_SETTER

MERR_CODE MCC_SetAlpha(MCC_HANDLE* handle, uint64_t alphaSet, uint32_t alpha) {
  // Written out because the macro forwards a single value. A post-process handle is refused here:
  // its alpha was taken from the settings in MCC_Init, or 255 without settings.
  MDCONVERTER* r = Line(handle);
  if (r == nullptr) return MERR_UNSUPPORTED;
  MdSetAlpha(r, alphaSet, alpha);
  return MERR_NONE;
}

// The post-process wrapper: creates and owns one conversion with the
// framework's fixed options.
#include "codec/mdpp_wrapper.h"

#include <initializer_list>

#include "platform/mmem.h"

// Creates a conversion through MPPCreate and ties its lifetime to a small heap object. The Ex_Plus
// call adjusts copies of the image descriptions and hands them to the Ex call, which allocates the
// wrapper, adds a palette when the source format needs one and creates the conversion into the
// wrapper's slot. Callers may receive the bare conversion handle or the slot's address, but both
// are valid only until the wrapper is destroyed.
struct _tag_MDPPWRAPPER {
  MPP_HANDLE* slot;  // points at handle
  MPP_HANDLE handle;
  uint8_t* palette;  // two entries: white, black
};

MERR_CODE MdPPWrapperCreate(QMCM_HANDLE /*manager*/, MDPPWRAPPER** out) {
  if (out == nullptr) return MERR_INVALID_PARAM;
  MDPPWRAPPER* w = static_cast<MDPPWRAPPER*>(MMemAlloc(nullptr, sizeof(MDPPWRAPPER)));
  if (w == nullptr) return MERR_NO_MEMORY;
  MMemSet(w, 0, sizeof(MDPPWRAPPER));
  // Points into the object itself, so a wrapper must not be moved or copied by value.
  w->slot = &w->handle;
  *out = w;
  return MERR_NONE;
}

MERR_CODE MdPPWrapperCreateEx(QMCM_HANDLE manager, MDPPWRAPPER** out, MPP_IMAGEINFO* destination,
                              MPP_IMAGEINFO* source, MPP_PARAM* param, MPP_HANDLE* mppOut) {
  if (destination == nullptr || source == nullptr || param == nullptr || out == nullptr)
    return MERR_INVALID_PARAM;
  *out = nullptr;
  // These two fields of the caller's own structure are overwritten, whatever they held.
  param->dwBandRows = 0;
  param->dwBlockMode = MPP_BLOCK_AUTO;
  MDPPWRAPPER* w = nullptr;
  MERR_CODE res = MdPPWrapperCreate(manager, &w);
  if (res != MERR_NONE) return res;
  // Bit 30 of the format selects the two-entry palette. The source description then points at
  // memory the wrapper owns.
  if ((source->dwPixelArrayFormat & 0x40000000u) != 0) {
    w->palette = static_cast<uint8_t*>(MMemAlloc(nullptr, 8));
    if (w->palette == nullptr) {
      // Without its palette the conversion would read a null table.
      MdPPWrapperDestroy(w);
      return MERR_NO_MEMORY;
    }
    const uint8_t entries[8] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};
    MMemCpy(w->palette, entries, 8);
    source->pPalette = reinterpret_cast<uint32_t*>(w->palette);
  }
  res = MPPCreate(destination, source, param, w->slot);
  // Success without a handle is turned into a failure, so a returned wrapper holds a conversion.
  if (res == MERR_NONE && w->handle == nullptr) res = MERR_FAILED;
  if (res != MERR_NONE) {
    MdPPWrapperDestroy(w);
    return res;
  }
  if (mppOut != nullptr) *mppOut = w->handle;
  *out = w;
  return MERR_NONE;
}

MERR_CODE MdPPWrapperCreateEx_Plus(QMCM_HANDLE manager, MDPPWRAPPER** out,
                                   MPP_IMAGEINFO* destination, MPP_IMAGEINFO* source,
                                   MPP_PARAM* param, MPP_HANDLE* mppOut) {
  if (destination == nullptr || source == nullptr || param == nullptr) return MERR_INVALID_PARAM;
  // Work on copies, so the caller's descriptions keep their formats and palette pointer.
  MPP_IMAGEINFO dst = *destination;
  MPP_IMAGEINFO src = *source;
  uint64_t on = 0;
  if (manager != nullptr && QMCM_GetGlobalData(manager, QMCM_GD_YUVRANGE_ON, &on, 8) == 0 &&
      on != 0) {
    uint32_t range = 0;
    // If the setting is off or cannot be read, the formats pass through unchanged. With range
    // 0x1000, 0x60003000 becomes 0x60001000.
    if (QMCM_GetGlobalData(manager, QMCM_GD_YUVRANGE, &range, 4) == 0) {
      for (MPP_IMAGEINFO* info : {&dst, &src}) {
        const uint32_t family = info->dwPixelArrayFormat >> 28;
        if (family == 5 || family == 6)
          info->dwPixelArrayFormat = (info->dwPixelArrayFormat & ~0x3000u) | (range & 0x3000u);
      }
    }
  }
  return MdPPWrapperCreateEx(manager, out, &dst, &src, param, mppOut);
}

MERR_CODE MdPPWrapperGetPPAddress(MDPPWRAPPER* wrapper, MPP_HANDLE** slot) {
  if (wrapper == nullptr || slot == nullptr || wrapper->slot == nullptr) return MERR_INVALID_PARAM;
  *slot = wrapper->slot;
  return MERR_NONE;
}

MERR_CODE MdPPWrapperDestroy(MDPPWRAPPER* wrapper) {
  if (wrapper == nullptr) return MERR_NONE;
  // Also runs on half-built wrappers, whose handle is still null. The conversion goes first
  // because it was created with a pointer to the palette.
  if (wrapper->slot != nullptr && *wrapper->slot != nullptr) MPPDestroy(*wrapper->slot);
  MMemFree(nullptr, wrapper->palette);
  MMemFree(nullptr, wrapper);
  return MERR_NONE;
}

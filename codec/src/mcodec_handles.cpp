// MCodec handles: creation of decoders and encoders through the component
// manager with their candidate loop, the framework's own properties and
// the forwarding of the rest, output colour set-up, region mode and
// release.
#include <cstring>

#include "codec/mimg_info.h"
#include "mcodec_context.h"
#include "mimg_info_internal.h"
#include "platform/mmem.h"

using namespace opta_codec;

namespace {

// The size serves two tables: a palette of 256 entries of 4 bytes, and a chroma table of 256
// int32_t values.
constexpr int32_t kPaletteBytes = 1024;

// A null manager skips the query and yields a null pool, which the callers pass on to the
// allocator as it is.
MMEM_POOL MemContext(QMCM_HANDLE manager) {
  MMEM_POOL pool = nullptr;
  if (manager != nullptr) QMCM_GetGlobalData(manager, QMCM_GD_MEMCONTEXT, &pool, sizeof pool);
  return pool;
}

// Allocates and initialises a context; null when memory is short.
MCODEC_HANDLE NewContext(QMCM_HANDLE manager, bool decoder) {
  MMEM_POOL pool = MemContext(manager);
  void* iram = nullptr;
  if (manager != nullptr) QMCM_GetGlobalData(manager, QMCM_GD_IRAMMGR, &iram, sizeof iram);
  // The context comes from the manager's pool, so MCodec_Destroy has to give it back to that same
  // pool.
  MCODEC_HANDLE h = static_cast<MCODEC_HANDLE>(MMemAlloc(pool, sizeof(_tag_MCODEC_CONTEXT)));
  if (h == nullptr) return nullptr;
  // The zero fill is what later code relies on: pointers not yet set read as null and flags as
  // false, so MCodec_Destroy can take a handle at whatever stage creation stopped.
  MMemSet(h, 0, sizeof(_tag_MCODEC_CONTEXT));
  h->manager = manager;
  // Without a memory manager MCodec_Destroy cannot run, since it frees through h->mgr, so this
  // failure releases the bare context directly.
  if (MMgrInit(pool, &h->mgr) != MERR_NONE) {
    MMemFree(pool, h);
    return nullptr;
  }
  if (iram != nullptr) MMgrSetIramMgr(h->mgr, iram);
  // Encoders keep zero in all of these fields. A decoder starts with opaque alpha, but alphaSet
  // stays false until a caller sets the property, which lets SetUpConverter tell the default from
  // a choice.
  if (decoder) {
    h->isDecoder = 1;
    h->transIndex = 255;
    h->alpha = 255;
    h->resample = MCODEC_RESAMPLE_BILINEAR;
    h->yuvRange = 0x1000;
    h->supportTransparency = true;
  }
  return h;
}

// The library call takes bits before planes while MCodecSide declares planes before bits, so the
// order of the arguments here matters and the compiler would not notice a swap of the two.
void DescribeSide(uint32_t color, MCodecSide* side) {
  MdUtilsFormatOldColorID(color, &side->hFactor, &side->vFactor, &side->bits, &side->planes);
}

// Only a code whose top four bits are 5 carries the range field; others pass unchanged. With range
// 0x2000, 0x50001003 first loses the bits of 0x3000 and becomes 0x50000003, then 0x50002003. The
// range must lie within 0x3000, which MCodec_SetProp checks before it calls.
void ReplaceRange(uint32_t* code, uint32_t range) {
  if ((*code >> 28) == 5) *code = (*code & ~0x3000u) | range;
}

// Builds the converter from the source colour to the output colour.
MERR_CODE SetUpConverter(MCODEC_HANDLE h) {
  if (h->converter != nullptr) {
    MCC_Release(h->converter);
    h->converter = nullptr;
  }
  h->paletteInstalled = false;
  // Equal colours normally need no converter, but grey output from the JPEG decoder gets one even
  // when its source is grey too.
  const bool greyJpeg = h->outputColor == MCOLOR_GRAY8 &&
                        h->componentId == MCODEC_COMPID_JPEG_DECODER;
  if (h->outputColor == h->sourceColor && !greyJpeg) return MERR_NONE;
  MMemSet(&h->settings, 0, sizeof h->settings);
  MUtilsFormat2MPixel(h->outputColor, &h->outputPixel);
  MUtilsFormat2MPixel(h->sourceColor, &h->sourcePixel);
  // Colours without a pixel description still name themselves.
  h->outputPixel.dwColorID = h->outputColor;
  h->sourcePixel.dwColorID = h->sourceColor;
  h->settings.dwAlpha = h->alphaSet ? h->alpha : 255;
  const MCC_GEOMETRY geom{0, 0, 0x6400, 0x6400};
  h->converter = MCC_Init(h->manager, &h->settings, &geom, &h->outputPixel, &geom,
                          &h->sourcePixel, 0, 0, h->interlaced ? 0 : 1);
  if (h->converter == nullptr) return MERR_UNSUPPORTED;
  MCC_HANDLE* c = h->converter;
  // This has to precede the branches below, because the last of them passes supportTransparency
  // on: an output colour other than the two 32-bit ones listed always reports no transparency
  // support there.
  if (h->outputColor != MCOLOR_RGBA32 && h->outputColor != MCOLOR_BGRA32)
    h->supportTransparency = false;
  // BMP and ICO each set a single transparency switch. The remaining types receive the GIF flag,
  // the 8-byte PNG record and the transparent index together, whatever the actual type is.
  if (h->fileType == MD_FILETYPE_BMP) {
    MCC_SetbSupportTransparency(c, 0);
  } else if (h->fileType == MD_FILETYPE_ICO) {
    MCC_SetbTransColorICO(c, 1);
  } else {
    MCC_SetbTransColorGif(c, h->frameTransparency ? 1 : 0);
    uint64_t png = 0;
    // The record is a plain byte array, so it is copied into the integer and not read through a
    // cast pointer, which would break aliasing and alignment rules.
    std::memcpy(&png, h->transColorRecord, 8);
    MCC_SetbTransColorPng(c, png);
    MCC_SetTransColor(c, static_cast<uint8_t>(h->transIndex));
    MCC_SetbSupportTransparency(c, h->supportTransparency ? 1 : 0);
  }
  if (h->outputColor == MCOLOR_RGBA32 || h->outputColor == MCOLOR_BGRA32)
    MCC_SetAlpha(c, h->alphaSet ? 1 : 0, h->alpha);
  return MERR_NONE;
}

// The plug-in is offered the colour first. If it accepts, source and output colour are equal and
// SetUpConverter usually builds nothing; if it refuses, sourceColor stays as it was and a
// converter bridges the two. A refusal is therefore not an error. The plug-in must exist, which
// the caller checks.
MERR_CODE SetOutputColor(MCODEC_HANDLE h, uint32_t color) {
  if (color == h->outputColor) return MERR_NONE;
  h->outputColor = color;
  uint32_t offered = color;
  if (h->plugin->pVtbl->SetProp(h->plugin, MCODEC_PROP_COLOR, &offered, 4) == MERR_NONE)
    h->sourceColor = color;
  return SetUpConverter(h);
}

// The rest of decoder creation once a plug-in accepted the stream.
MERR_CODE ReadPluginFacts(MCODEC_HANDLE h, bool readInterlace) {
  MCODEC_PLUGIN* p = h->plugin;
  p->pVtbl->GetComponentID(p, &h->componentId);
  if (readInterlace) {
    uint32_t passes = 0;
    // The success of the query marks the image as interlaced; the number of passes it returns is
    // not looked at.
    if (p->pVtbl->GetProp(p, MCODEC_PROP_INTERLACE_PASSES, &passes, 4) == MERR_NONE)
      h->interlaced = true;
    p->pVtbl->GetProp(p, MCODEC_PROP_TRANS_COLOR_REC, h->transColorRecord, 8);
  }
  MERR_CODE res = p->pVtbl->GetProp(p, MCODEC_PROP_SOURCE_COLOR, &h->sourceColor, 4);
  if (res != MERR_NONE) return res;
  // Output starts equal to source, so a new decoder has no converter until a caller asks for
  // another colour.
  h->outputColor = h->sourceColor;
  res = p->pVtbl->GetProp(p, MCODEC_PROP_IMAGE_SIZE, &h->imageSize, 8);
  if (res != MERR_NONE) return res;
  h->workSize = h->imageSize;
  int32_t count = 0;
  if (p->pVtbl->GetProp(p, MCODEC_PROP_PALETTE_COUNT, &count, 4) == MERR_NONE && count > 0) {
    h->globalPalette = static_cast<uint8_t*>(MMgrAlloc(h->mgr, kPaletteBytes));
    if (h->globalPalette == nullptr) return MERR_NO_MEMORY;
    // Clearing first leaves the entries beyond the announced count at zero. A count of 16 fills 64
    // bytes and leaves 960 zero; a count of 300 is cut to 256 and fills all 1,024.
    MMemSet(h->globalPalette, 0, kPaletteBytes);
    // The palette holds 256 entries whatever count the file announces.
    const int32_t n = count > 256 ? 256 : count;
    p->pVtbl->GetProp(p, MCODEC_PROP_PALETTE, h->globalPalette, n * 4);
  }
  h->srcCode = MdUtilsOldColorID2New(h->sourceColor);
  h->dstCode = h->srcCode;
  return MERR_NONE;
}

// A null list excludes nothing, even with a positive count.
bool Excluded(uint32_t id, const uint32_t* ids, int32_t count) {
  for (int32_t i = 0; ids != nullptr && i < count; ++i)
    if (ids[i] == id) return true;
  return false;
}

// Tries the candidates in order; the first that opens the stream becomes
// the handle's plug-in.
MERR_CODE OpenCandidates(MCODEC_HANDLE h, MStream* stream, const uint32_t* ids, const char* fileName,
                         uint32_t fileType, uint32_t extra, const uint32_t* excludeIDs,
                         int32_t excludeCount) {
  // The last open failure is what the caller sees when no candidate succeeds. Failing to create a
  // component is different: it ends the loop at once, and later candidates are not tried.
  MERR_CODE last = MERR_UNSUPPORTED;
  bool tried = false;
  // The list ends at the first zero ID or when the array is full, so a full list needs no
  // terminator.
  for (int i = 0; i < MCODEC_MAX_CANDIDATES && ids[i] != 0; ++i) {
    if (Excluded(ids[i], excludeIDs, excludeCount)) continue;
    tried = true;
    void* obj = nullptr;
    MERR_CODE res = QMCM_CreateComponent(h->manager, ids[i], &obj);
    if (res != MERR_NONE) return res;
    MCODEC_PLUGIN* p = static_cast<MCODEC_PLUGIN*>(obj);
    if (p == nullptr) return MERR_NO_MEMORY;
    // The extended component must receive its kind value before it opens, and it alone is given
    // the file name and type. If its table has no OpenExtended entry, it opens like the others.
    if (ids[i] == MCODEC_COMPID_EXTENDED && p->pVtbl->OpenExtended != nullptr) {
      uint32_t value = extra;
      p->pVtbl->SetProp(p, MCODEC_PROP_PLUGIN_KIND, &value, 4);
      res = p->pVtbl->OpenExtended(p, stream, fileName, fileType);
    } else {
      res = p->pVtbl->Open(p, stream);
    }
    if (res == MERR_NONE) {
      h->plugin = p;
      return MERR_NONE;
    }
    // A plug-in that refused the stream is destroyed before the next is created, so h->plugin is
    // set only for the one that opened.
    p->pVtbl->Destroy(p);
    last = res;
  }
  return tried ? last : (excludeIDs != nullptr ? MERR_INVALID_PARAM : MERR_UNSUPPORTED);
}

}  // namespace

// Also the clean-up path of the create functions, so it has to cope with handles that were only
// partly set up. Blocks from the handle's memory manager go back before that manager is shut down,
// while the chroma tables and the row cache come from the general heap and are freed with a null
// pool.
MERR_CODE MCodec_Destroy(MCODEC_HANDLE h) {
  if (h == nullptr) return MERR_INVALID_PARAM;
  if (h->plugin != nullptr) h->plugin->pVtbl->Destroy(h->plugin);
  MCC_Release(h->converter);
  MMgrFree(h->mgr, h->band[0]);
  MMgrFree(h->mgr, h->mask[0]);
  MMgrFree(h->mgr, h->globalPalette);
  MMgrFree(h->mgr, h->framePalette);
  MMemFree(nullptr, h->chromaTableU);
  MMemFree(nullptr, h->chromaTableV);
  MMemFree(nullptr, h->cache.planes[0]);
  // The pool is fetched while the manager still exists, because the context itself is freed last
  // and from that pool.
  MMEM_POOL pool = nullptr;
  MMgrGetMemContext(h->mgr, &pool);
  MMgrUninit(h->mgr);
  MMemFree(pool, h);
  return MERR_NONE;
}

// The type is always detected from the stream, even when the caller names a component: that ID
// replaces the search for candidates but not the need for a recognised type. On failure the output
// pointer is left untouched.
MERR_CODE MCodec_DecodeCreate(QMCM_HANDLE manager, MStream* stream, uint32_t componentID,
                              MCODEC_HANDLE* out) {
  if (manager == nullptr || stream == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  MCODEC_HANDLE h = NewContext(manager, true);
  if (h == nullptr) return MERR_NO_MEMORY;
  uint32_t type = 0;
  MdUtilsGetImgInfo(stream, &type, nullptr, nullptr);
  h->fileType = type;
  const uint32_t subtype = MCodec_FileTypeToSubtype(type);
  MERR_CODE res = MERR_NONE;
  uint32_t ids[MCODEC_MAX_CANDIDATES] = {};
  if (type == 0 || subtype == 0) {
    res = MERR_UNSUPPORTED;
  } else if (componentID != 0) {
    ids[0] = componentID;
  } else {
    res = MdUtilsFindCodecComponents(manager, MCODEC_CLASS_DECODER | subtype, ids,
                                     MCODEC_MAX_CANDIDATES);
    if (res == MERR_NONE && ids[0] == 0) res = MERR_UNSUPPORTED;
  }
  if (res == MERR_NONE) res = OpenCandidates(h, stream, ids, nullptr, 0, 0, nullptr, 0);
  if (res == MERR_NONE) res = ReadPluginFacts(h, true);
  if (res != MERR_NONE) {
    MCodec_Destroy(h);
    return res;
  }
  *out = h;
  return MERR_NONE;
}

MERR_CODE MCodec_CreateDecoderExWithFileName(QMCM_HANDLE manager, MStream* stream,
                                             const char* fileName, uint32_t fileType,
                                             uint32_t extra, const uint32_t* excludeIDs,
                                             int32_t excludeCount, MCODEC_HANDLE* out) {
  if (manager == nullptr || stream == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  MCODEC_HANDLE h = NewContext(manager, true);
  if (h == nullptr) return MERR_NO_MEMORY;
  uint32_t type = fileType;
  uint32_t subtype = 0;
  MERR_CODE res = MERR_NONE;
  // Detection runs only for type 0. A WBMP result is dropped when the file name disagrees, and an
  // absent name skips that check. A type given by the caller must map to a subtype, whereas a
  // detected one goes on to the component search even without.
  if (type == 0) {
    MdUtilsGetImgInfo(stream, &type, nullptr, nullptr);
    if (type == MD_FILETYPE_WBMP && fileName != nullptr && !WbmpNameAgrees(fileName)) type = 0;
    subtype = MCodec_FileTypeToSubtype(type);
  } else {
    subtype = MCodec_FileTypeToSubtype(type);
    if (subtype == 0) res = MERR_UNSUPPORTED;
  }
  h->fileType = type;
  uint32_t ids[MCODEC_MAX_CANDIDATES] = {};
  if (res == MERR_NONE) {
    res = MdUtilsFindCodecComponents(manager, MCODEC_CLASS_DECODER | subtype, ids,
                                     MCODEC_MAX_CANDIDATES);
    if (res == MERR_NONE && ids[0] == 0) res = MERR_UNSUPPORTED;
  }
  if (res == MERR_NONE) {
    // Every candidate excluded is a caller error (2).
    static const uint32_t kNoExclusion = 0;
    res = OpenCandidates(h, stream, ids, fileName, type, extra,
                         excludeIDs != nullptr ? excludeIDs : &kNoExclusion,
                         excludeIDs != nullptr ? excludeCount : 0);
  }
  if (res == MERR_NONE) res = ReadPluginFacts(h, fileType == MD_FILETYPE_PNG);
  if (res != MERR_NONE) {
    MCodec_Destroy(h);
    return res;
  }
  *out = h;
  return MERR_NONE;
}

MERR_CODE MCodec_CreateDecoderEx(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                                 uint32_t extra, const uint32_t* excludeIDs, int32_t excludeCount,
                                 MCODEC_HANDLE* out) {
  return MCodec_CreateDecoderExWithFileName(manager, stream, nullptr, fileType, extra, excludeIDs,
                                            excludeCount, out);
}

MERR_CODE MCodec_EncodeCreate(QMCM_HANDLE manager, MCODEC_ENCODE_INFO* info, uint32_t fileType,
                              uint32_t componentID, MCODEC_HANDLE* out) {
  if (manager == nullptr || info == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  if (info->dwWidth == 0 || info->dwHeight == 0) return MERR_INVALID_PARAM;
  MCODEC_HANDLE h = NewContext(manager, false);
  if (h == nullptr) return MERR_NO_MEMORY;
  MERR_CODE res = MERR_NONE;
  // Unlike a decoder, an encoder uses only the first component found and does not fall back to the
  // next candidate.
  uint32_t id = componentID;
  if (id == 0) {
    const uint32_t subtype = MCodec_FileTypeToSubtype(fileType);
    uint32_t ids[MCODEC_MAX_CANDIDATES] = {};
    if (subtype == 0) {
      res = MERR_UNSUPPORTED;
    } else {
      res = MdUtilsFindCodecComponents(manager, MCODEC_CLASS_ENCODER | subtype, ids,
                                       MCODEC_MAX_CANDIDATES);
      if (res == MERR_NONE && ids[0] == 0) res = MERR_UNSUPPORTED;
    }
    id = ids[0];
  }
  if (res == MERR_NONE) {
    void* obj = nullptr;
    res = QMCM_CreateComponent(manager, id, &obj);
    h->plugin = static_cast<MCODEC_PLUGIN*>(obj);
    if (res == MERR_NONE && h->plugin == nullptr) res = MERR_NO_MEMORY;
  }
  if (res == MERR_NONE) {
    MCODEC_PLUGIN* p = h->plugin;
    p->pVtbl->GetComponentID(p, &h->componentId);
    // For now outputColor holds the caller's colour and sourceColor the plug-in's. The plug-in may
    // overwrite the offered colour, and its choice is written back to info before Open reads it,
    // so the caller learns which colour the encoder takes.
    h->outputColor = h->sourceColor = info->dwColorID;
    uint32_t color = h->sourceColor;
    p->pVtbl->SetProp(p, MCODEC_PROP_ENCODE_COLOR, &color, 4);
    h->sourceColor = color;
    info->dwColorID = h->sourceColor;
    h->workSize = MCODEC_SIZE{info->dwWidth, info->dwHeight};
    res = p->pVtbl->Open(p, info);
  }
  if (res != MERR_NONE) {
    // The handle is never handed out on a failure.
    MCodec_Destroy(h);
    return res;
  }
  // The plug-in's colour is the destination of the conversion, the
  // caller's its source.
  h->dstCode = MdUtilsOldColorID2New(h->sourceColor);
  DescribeSide(h->sourceColor, &h->dstSide);
  h->srcCode = MdUtilsOldColorID2New(h->outputColor);
  DescribeSide(h->outputColor, &h->srcSide);
  uint32_t color = h->sourceColor;
  res = PluginSetProp(h, MCODEC_PROP_ENCODE_COLOR, &color, 4);
  // The caller's colour has been recorded in srcCode and srcSide by now, so both colour fields can
  // settle on the plug-in's colour.
  h->outputColor = h->sourceColor;
  if (res != MERR_NONE) {
    MCodec_Destroy(h);
    return res;
  }
  *out = h;
  return MERR_NONE;
}

namespace opta_codec {

// The size is tested before the plug-in, so a size below 1 reports a bad parameter even on a
// handle without one.
MERR_CODE PluginSetProp(MCODEC_HANDLE h, uint32_t id, void* buffer, int32_t size) {
  if (size < 1) return MERR_INVALID_PARAM;
  if (h->plugin == nullptr) return MERR_BAD_STATE;
  return h->plugin->pVtbl->SetProp(h->plugin, id, buffer, size);
}

MERR_CODE PluginGetProp(MCODEC_HANDLE h, uint32_t id, void* buffer, int32_t size) {
  if (size < 1) return MERR_INVALID_PARAM;
  if (h->plugin == nullptr) return MERR_BAD_STATE;
  return h->plugin->pVtbl->GetProp(h->plugin, id, buffer, size);
}

}  // namespace opta_codec

namespace {

// The table is allocated on first use and overwritten in place afterwards. It comes from the heap
// with a null pool, matching the way MCodec_Destroy frees it.
MERR_CODE SetChromaTable(MCODEC_HANDLE h, int32_t** table, const void* buffer, int32_t size) {
  if (size != kPaletteBytes) return MERR_INVALID_PARAM;
  if (*table == nullptr) {
    *table = static_cast<int32_t*>(MMemAlloc(nullptr, kPaletteBytes));
    if (*table == nullptr) return MERR_NO_MEMORY;
  }
  (void)h;
  MMemCpy(*table, buffer, kPaletteBytes);
  return MERR_NONE;
}

}  // namespace

MERR_CODE MCodec_SetProp(MCODEC_HANDLE h, uint32_t id, void* buffer, int32_t size) {
  if (h == nullptr || buffer == nullptr) return MERR_INVALID_PARAM;
  const bool jpegDecoder = h->isDecoder != 0 && h->componentId == MCODEC_COMPID_JPEG_DECODER;
  switch (id) {
    case MCODEC_PROP_COLOR: {
      if (h->isDecoder == 0) return MERR_UNSUPPORTED;
      if (size < 4) return MERR_INVALID_PARAM;
      uint32_t color;
      std::memcpy(&color, buffer, 4);
      if (h->plugin == nullptr) return MERR_BAD_STATE;
      // In region mode the requested colour is recorded only as the destination of the region
      // conversion. The plain pipeline is set back to the source colour, so that its rows reach
      // the region path unconverted.
      if (h->regionMode) {
        h->dstCode = MdUtilsOldColorID2New(color);
        DescribeSide(color, &h->dstSide);
        h->srcCode = MdUtilsOldColorID2New(h->sourceColor);
        DescribeSide(h->sourceColor, &h->srcSide);
        // srcCode has just been derived afresh, which discards a range set earlier, so it is
        // applied again.
        if (h->rangeSet) ReplaceRange(&h->srcCode, h->yuvRange);
        return SetOutputColor(h, h->sourceColor);
      }
      return SetOutputColor(h, color);
    }
    case MCODEC_PROP_TRANS_INDEX:
      if (size != 1) return MERR_INVALID_PARAM;
      h->transIndex = *static_cast<uint8_t*>(buffer);
      // The index is stored for converters built later and also passed to the current one, so it
      // takes effect either way.
      if (h->converter != nullptr) MCC_SetTransColor(h->converter, static_cast<uint8_t>(h->transIndex));
      return MERR_NONE;
    case MCODEC_PROP_YUV_RANGE: {
      if (size < 4) return MERR_INVALID_PARAM;
      uint32_t range;
      std::memcpy(&range, buffer, 4);
      if (range != 0 && range != 0x1000 && range != 0x2000 && range != 0x3000)
        return MERR_INVALID_PARAM;
      h->yuvRange = range;
      h->rangeSet = true;
      // The range belongs to the codec's side of the conversion: the source when decoding, the
      // destination when encoding.
      ReplaceRange(h->isDecoder != 0 ? &h->srcCode : &h->dstCode, range);
      return MERR_NONE;
    }
    case MCODEC_PROP_BACKGROUND: {
      if (size != 4) return MERR_INVALID_PARAM;
      uint32_t color;
      std::memcpy(&color, buffer, 4);
      if (h->converter != nullptr) MCC_SetBackGroundColor(h->converter, color);
      return MERR_NONE;
    }
    case MCODEC_PROP_REGION:
      // A plain region and a zoom region exclude each other on the JPEG decoder: setting this one
      // leaves region mode, and MCODEC_PROP_ZOOM_REGION enters it again.
      if (jpegDecoder) h->regionMode = false;
      return PluginSetProp(h, id, buffer, size);
    case MCODEC_PROP_OUTPUT_SIZE: {
      // Outside region mode the plug-in scales. Within it the size is only stored, together with
      // the image size at that moment, so the zoom region has to be set first.
      if (!h->regionMode) return PluginSetProp(h, id, buffer, size);
      if (size != 8) return MERR_INVALID_PARAM;
      std::memcpy(&h->zoomedSize, buffer, 8);
      return MCodec_GetProp(h, MCODEC_PROP_IMAGE_SIZE, &h->zoomImageSize, 8);
    }
    case MCODEC_PROP_ZOOM_REGION: {
      if (!jpegDecoder) return PluginSetProp(h, id, buffer, size);
      if (size != 16) return MERR_INVALID_PARAM;
      MCODEC_RECT r;
      std::memcpy(&r, buffer, 16);
      h->regionMode = true;
      h->zoomRegion = r;
      // Cached rows stay usable while the columns are the same. Moving a region with left 0 and
      // right 640 from top 0 to top 200 keeps the cache; changing right to 600 drops it.
      if (h->cache.valid &&
          (r.left != h->prevZoomRegion.left || r.right != h->prevZoomRegion.right))
        h->cache.valid = false;
      h->prevZoomRegion = r;
      return MERR_NONE;
    }
    case MCODEC_PROP_RESAMPLE:
      if (size < 4) return MERR_INVALID_PARAM;
      std::memcpy(&h->resample, buffer, 4);
      return MERR_NONE;
    case MCODEC_PROP_CHROMA_TABLE_U:
      return SetChromaTable(h, &h->chromaTableU, buffer, size);
    case MCODEC_PROP_CHROMA_TABLE_V:
      return SetChromaTable(h, &h->chromaTableV, buffer, size);
    case MCODEC_PROP_DITHER: {
      if (size != 8) return MERR_INVALID_PARAM;
      uint64_t flag;
      std::memcpy(&flag, buffer, 8);
      h->dither = flag != 0;
      return MERR_NONE;
    }
    // Only stored here; SetUpConverter passes it on when it next builds a converter, so alpha
    // should be set before the output colour.
    case MCODEC_PROP_ALPHA:
      if (size != 4) return MERR_INVALID_PARAM;
      std::memcpy(&h->alpha, buffer, 4);
      h->alphaSet = true;
      return MERR_NONE;
    default:
      return PluginSetProp(h, id, buffer, size);
  }
}

MERR_CODE MCodec_GetProp(MCODEC_HANDLE h, uint32_t id, void* buffer, int32_t size) {
  if (h == nullptr || buffer == nullptr) return MERR_INVALID_PARAM;
  switch (id) {
    case MCODEC_PROP_COLOR:
      if (size < 4) return MERR_INVALID_PARAM;
      std::memcpy(buffer, &h->outputColor, 4);
      return MERR_NONE;
    case MCODEC_PROP_PALETTE: {
      // A frame's own palette takes precedence over the global one. The copy is limited to 1,024
      // bytes; encoders and images without a stored palette ask the plug-in.
      const uint8_t* pal = h->framePalette != nullptr ? h->framePalette : h->globalPalette;
      if (h->isDecoder == 0 || pal == nullptr) return PluginGetProp(h, id, buffer, size);
      if (size < 1) return MERR_INVALID_PARAM;
      MMemCpy(buffer, pal, size > kPaletteBytes ? kPaletteBytes : size);
      return MERR_NONE;
    }
    case MCODEC_PROP_GIF_INFO: {
      const MERR_CODE res = PluginGetProp(h, id, buffer, size);
      uint64_t reread = 0;
      // The reread mark is the 8 bytes at offset 8, so a buffer under 16 bytes cannot trigger it.
      if (res == MERR_NONE && size >= 16) std::memcpy(&reread, static_cast<uint8_t*>(buffer) + 8, 8);
      if (reread != 0) RereadGlobalPalette(h);
      return res;
    }
    case MCODEC_PROP_FRAME_INFO: {
      const MERR_CODE res = PluginGetProp(h, id, buffer, size);
      // The handle's state follows from the caller's query: reading a frame record with at least
      // 48 bytes also switches the handle to that frame.
      if (res == MERR_NONE && size >= 48) TakeFrameRecord(h, static_cast<uint8_t*>(buffer));
      return res;
    }
    default:
      return PluginGetProp(h, id, buffer, size);
  }
}

namespace opta_codec {

// Only band[0] is freed; the other two pointers are cleared along with it so that none is left
// dangling.
void FreeBand(MCODEC_HANDLE h) {
  MMgrFree(h->mgr, h->band[0]);
  h->band[0] = h->band[1] = h->band[2] = nullptr;
  h->bandCapacity = 0;
  h->buffersReady = false;
}

// When allocation fails the handle simply has no global palette, and MCodec_GetProp then turns to
// the plug-in.
void RereadGlobalPalette(MCODEC_HANDLE h) {
  MMgrFree(h->mgr, h->globalPalette);
  h->globalPalette = static_cast<uint8_t*>(MMgrAlloc(h->mgr, kPaletteBytes));
  if (h->globalPalette == nullptr) return;
  MMemSet(h->globalPalette, 0, kPaletteBytes);
  PluginGetProp(h, MCODEC_PROP_PALETTE, h->globalPalette, kPaletteBytes);
  h->paletteInstalled = false;
}

void TakeFrameRecord(MCODEC_HANDLE h, const uint8_t* rec) {
  uint16_t w, ht;
  uint64_t local, trans;
  std::memcpy(&w, rec + 4, 2);
  std::memcpy(&ht, rec + 6, 2);
  std::memcpy(&local, rec + 16, 8);
  std::memcpy(&trans, rec + 32, 8);
  h->workSize = MCODEC_SIZE{w, ht};
  // The band was sized for the previous frame, so it is dropped and has to be prepared again for
  // the new work size.
  FreeBand(h);
  h->paletteInstalled = false;
  h->frameTransparency = trans != 0;
  h->supportTransparency = h->frameTransparency;
  if (h->frameTransparency) h->frameTransIndex = rec[40];
  // A frame without a local palette must not inherit the one before it; with the pointer null,
  // palette reads fall back to the global palette.
  if (local == 0) {
    MMgrFree(h->mgr, h->framePalette);
    h->framePalette = nullptr;
    return;
  }
  if (h->framePalette == nullptr) {
    h->framePalette = static_cast<uint8_t*>(MMgrAlloc(h->mgr, kPaletteBytes));
    if (h->framePalette == nullptr) return;
  }
  MMemSet(h->framePalette, 0, kPaletteBytes);
  PluginGetProp(h, MCODEC_PROP_PALETTE, h->framePalette, kPaletteBytes);
}

}  // namespace opta_codec

// MIDec handles: creation in the direct or the wrapped mode, the property
// tables of both modes, band delivery and destruction.
#include <cstring>

#include "codec/mbitmap_source.h"
#include "codec/mcolor_ids.h"
#include "codec/mimg_info.h"
#include "mcodec_context.h"
#include "midec_context.h"
#include "platform/mmem.h"
#include "prop_buffers.h"

namespace {

using opta_codec::PutProp;
using opta_codec::ReadU32;

using opta_codec::DescribeCode;

// Builds decoder handles that work in one of two modes and routes property and scanline calls by
// that mode. JPEG and raw-bitmap types run direct: the handle drives a plug-in and keeps the
// output settings that the region decoder reads at each band. Other types are wrapped around an
// MCodec handle, which does the decoding and holds most settings. The public creation calls meet
// in CreateCore, which marks the handle initialised as its last step. Settings act on later bands,
// so they go in before scanlines are asked for.
constexpr uint32_t kDefaultResample = 2;
constexpr uint8_t kNoTransIndex = 255;
constexpr uint32_t kDefaultYuvRange = 0x1000;
constexpr uint32_t kYuvRangeMask = 0x3000;
constexpr uint32_t kFrameRecordBytes = 48;
constexpr int32_t kCanvasBytes = 32;
// Frame facts read fresh from the frame record: the u16 at byte 10 and
// the u32 at byte 12.
constexpr uint32_t kFrameDelayProp = 0x4001u;
constexpr uint32_t kFrameFlagsProp = 0x4002u;
constexpr uint32_t kFrameDelayOffset = 10;
constexpr uint32_t kFrameFlagsOffset = 12;

bool Direct(uint32_t fileType) { return fileType == MD_FILETYPE_JPEG || fileType == MD_FILETYPE_MBITMAP; }

// The MMGR record and the context both come from the manager's pool, and the context keeps the
// record so that MIDec_Destroy can give both back. Clearing the context before the defaults go in
// lets a half-built handle be destroyed: a null plug-in, codec or slot block is passed over there.
MIDEC_HANDLE NewContext(QMCM_HANDLE manager) {
  MMEM_POOL pool = nullptr;
  QMCM_GetGlobalData(manager, QMCM_GD_MEMCONTEXT, &pool, sizeof pool);
  MMGR* mgr = nullptr;
  if (MMgrInit(pool, &mgr) != MERR_NONE) return nullptr;
  MIDEC_HANDLE h = static_cast<MIDEC_HANDLE>(MMgrAlloc(mgr, sizeof(_tag_MIDEC_CONTEXT)));
  if (h == nullptr) {
    MMgrUninit(mgr);
    return nullptr;
  }
  MMemSet(h, 0, sizeof(_tag_MIDEC_CONTEXT));
  h->manager = manager;
  h->mgr = mgr;
  h->resample = kDefaultResample;
  h->transIndex = kNoTransIndex;
  h->yuvRange = kDefaultYuvRange;
  return h;
}

// A null list excludes nothing, whatever the count says.
bool Excluded(uint32_t id, const uint32_t* ids, int32_t count) {
  for (int32_t i = 0; ids != nullptr && i < count; ++i)
    if (ids[i] == id) return true;
  return false;
}

// The decoders of the file type's subtype, tried in order: the first
// that opens the source becomes the handle's own plug-in.
MERR_CODE OpenOwnPlugin(MIDEC_HANDLE h, void* source, const char* fileName, uint32_t extra,
                        const uint32_t* excludeIDs, int32_t excludeCount) {
  const uint32_t subtype = MCodec_FileTypeToSubtype(h->fileType);
  if (subtype == 0) return MERR_UNSUPPORTED;
  // Zero-filled, so that the loop can stop at the first unused entry.
  uint32_t ids[MCODEC_MAX_CANDIDATES] = {};
  MERR_CODE res = MdUtilsFindCodecComponents(h->manager, MCODEC_CLASS_DECODER | subtype, ids, MCODEC_MAX_CANDIDATES);
  if (res != MERR_NONE) return res;
  // This is the answer when no candidate gets tried; otherwise the last failed Open supplies it.
  res = MERR_UNSUPPORTED;
  for (int i = 0; i < MCODEC_MAX_CANDIDATES && ids[i] != 0; ++i) {
    if (Excluded(ids[i], excludeIDs, excludeCount)) continue;
    void* obj = nullptr;
    res = QMCM_CreateComponent(h->manager, ids[i], &obj);
    // Failing to create a component ends the search, while failing to open the source moves on to
    // the next id.
    if (res != MERR_NONE) return res;
    MCODEC_PLUGIN* p = static_cast<MCODEC_PLUGIN*>(obj);
    if (p == nullptr) return MERR_NO_MEMORY;
    // The extended component must be told its kind before it opens, and it takes the file name and
    // type besides the stream. If either step fails the search ends here, without trying the
    // remaining ids.
    if (ids[i] == MCODEC_COMPID_EXTENDED && p->pVtbl->OpenExtended != nullptr) {
      uint32_t value = extra;
      res = p->pVtbl->SetProp(p, MCODEC_PROP_PLUGIN_KIND, &value, 4);
      if (res == MERR_NONE) res = p->pVtbl->OpenExtended(p, static_cast<MStream*>(source), fileName, h->fileType);
      if (res != MERR_NONE) {
        p->pVtbl->Destroy(p);
        return res;
      }
    } else {
      res = p->pVtbl->Open(p, source);
    }
    if (res == MERR_NONE) {
      h->plugin = p;
      // From here on MIDec_Destroy releases the plug-in.
      h->ownsPlugin = true;
      return MERR_NONE;
    }
    p->pVtbl->Destroy(p);
  }
  return res;
}

// Holds what the creation calls differ in; each fills the fields it has no value for with null or
// zero. A non-null plugin selects the caller's decoder, and source is then not read.
struct CreateArgs {
  void* source;
  const char* fileName;
  uint32_t fileType;
  uint32_t extra;
  const uint32_t* excludeIDs;
  int32_t excludeCount;
  MCODEC_PLUGIN* plugin;  // the caller's, for MIDec_CreateWithCodec
};

// Picks the mode from the file type, opens the decoder and hands the handle out only on success. A
// failure after the allocation goes through MIDec_Destroy, and *out stays null.
MERR_CODE CreateCore(QMCM_HANDLE manager, const CreateArgs& a, MIDEC_HANDLE* out) {
  if (manager == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  *out = nullptr;
  // A repeated registration is refused; the source is there either way.
  QMCM_RegisterEx(manager, MCODEC_COMPID_BITMAP_DECODER, MCODEC_CLASS_DECODER, MCODEC_SUBTYPE_BITMAP,
                  MCODEC_PRIORITY_DEFAULT, MDecoder_MBitmapCreate);
  MIDEC_HANDLE h = NewContext(manager);
  if (h == nullptr) return MERR_NO_MEMORY;
  h->fileType = a.fileType;
  if (h->fileType == 0 && a.plugin == nullptr) {
    // File type 0 asks for detection from the stream, which makes no sense when the caller brings
    // a plug-in that is already open.
    MdUtilsGetImgInfo(static_cast<MStream*>(a.source), &h->fileType, nullptr, nullptr);
    // A detected WBMP counts only if the file name, when there is one, agrees. Otherwise the type
    // falls back to 0 and the wrapped branch takes the source.
    if (h->fileType == MD_FILETYPE_WBMP && a.fileName != nullptr && MdUtilsGetFileType(a.fileName) != MD_FILETYPE_WBMP)
      h->fileType = 0;
  }
  MERR_CODE res = MERR_NONE;
  if (a.plugin != nullptr) {
    if (!Direct(h->fileType)) res = MERR_UNSUPPORTED;
    // ownsPlugin stays false, so destroying the handle leaves the caller's plug-in alone, even
    // when creation fails.
    h->plugin = a.plugin;
    if (res == MERR_NONE) res = opta_codec::OpenDirect(h);
  } else if (Direct(h->fileType)) {
    if (a.source == nullptr) res = MERR_INVALID_PARAM;
    if (res == MERR_NONE) res = OpenOwnPlugin(h, a.source, a.fileName, a.extra, a.excludeIDs, a.excludeCount);
    if (res == MERR_NONE) res = opta_codec::OpenDirect(h);
  } else {
    h->wrapped = true;
    // The caller's own file type goes in, so a 0 stays 0 here even after detection found a type.
    res = MCodec_CreateDecoderExWithFileName(manager, static_cast<MStream*>(a.source), a.fileName, a.fileType,
                                             a.extra, a.excludeIDs, a.excludeCount, &h->codec);
    // WrappedSet and WrappedGet use the component id to decide on colour conversion and on how
    // frame facts are read.
    if (res == MERR_NONE) h->componentId = h->codec->componentId;
  }
  if (res != MERR_NONE) {
    MIDec_Destroy(h);
    return res;
  }
  // Until this is set, direct property and scanline calls answer MIDEC_ERR_NOT_INITIALISED.
  h->initialised = 1;
  *out = h;
  return MERR_NONE;
}

MERR_CODE PluginGet(MIDEC_HANDLE h, uint32_t id, void* buffer, int32_t size) {
  return h->plugin->pVtbl->GetProp(h->plugin, id, buffer, size);
}

MERR_CODE PluginSet(MIDEC_HANDLE h, uint32_t id, void* buffer, int32_t size) {
  return h->plugin->pVtbl->SetProp(h->plugin, id, buffer, size);
}

// The top four bits of a pixel-format code give its class.
bool IsYuv(uint32_t code) { return (code >> 28) == 5; }

// The output region follows a rotation of the image; the output size too.
void TurnRegion(MIDEC_HANDLE h, uint32_t angle) {
  const MCODEC_RECT r = h->region;
  const int32_t ow = static_cast<int32_t>(h->outputSize.width), oh = static_cast<int32_t>(h->outputSize.height);
  const int32_t w = r.right - r.left, hh = r.bottom - r.top;
  MCODEC_RECT t = r;
  // In a 100 by 80 output the region 10,20,40,30 (left, top, right, bottom) turned by 90 becomes
  // 50,10,60,40, and the output size becomes 80 by 100. Turned by 270 it would become 20,60,30,90.
  if (angle == 90) t = MCODEC_RECT{oh - r.bottom, r.left, oh - r.bottom + hh, r.left + w};
  if (angle == 270) t = MCODEC_RECT{r.top, ow - r.right, r.top + hh, ow - r.right + w};
  if (angle == 180) t = MCODEC_RECT{ow - r.right, oh - r.bottom, ow - r.right + w, oh - r.bottom + hh};
  h->region = t;
  if (angle == 90 || angle == 270) h->outputSize = MCODEC_SIZE{h->outputSize.height, h->outputSize.width};
}

MERR_CODE DirectSet(MIDEC_HANDLE h, uint32_t id, void* buffer, int32_t size) {
  if (buffer == nullptr) return MERR_INVALID_PARAM;
  const bool four = size == 4;
  switch (id) {
    case MCODEC_PROP_COLOR: {
      if (!four) return MERR_INVALID_PARAM;
      MIDecLayout l{};
      // The layout is read into a local first, so an unknown code leaves the current output colour
      // as it was.
      if (!DescribeCode(ReadU32(buffer), &l)) return MERR_UNSUPPORTED;
      h->outputColor = ReadU32(buffer);
      h->outputLayout = l;
      // The extended plug-in receives the code as it stands and its answer is returned. Another
      // plug-in is sent the old id, and the call succeeds whatever it answers.
      if (h->componentId == MCODEC_COMPID_EXTENDED) return PluginSet(h, MCODEC_PROP_COLOR, buffer, 4);
      uint32_t old = MdUtilsNewColorID2Old(h->outputColor);
      PluginSet(h, MCODEC_PROP_SOURCE_COLOR, &old, 4);
      return MERR_NONE;
    }
    case MCODEC_PROP_TRANS_INDEX:
      if (size != 1) return MERR_INVALID_PARAM;
      h->transIndex = *static_cast<uint8_t*>(buffer);
      return MERR_NONE;
    case MCODEC_PROP_YUV_RANGE: {
      // A wrong size reads as 1, which lies outside the mask 0x3000 and so fails the next test.
      const uint32_t range = four ? ReadU32(buffer) : 1;
      if ((range & ~kYuvRangeMask) != 0) return MERR_INVALID_PARAM;
      h->yuvRange = range;
      // A YUV source code carries the range in these same bits, so it is rewritten to match; the
      // post-process library is later given this code.
      if (IsYuv(h->sourceColor)) h->sourceColor = (h->sourceColor & ~kYuvRangeMask) | range;
      return MERR_NONE;
    }
    case MCODEC_PROP_OUTPUT_SIZE: {
      if (size != 8) return MERR_INVALID_PARAM;
      MCODEC_SIZE s;
      std::memcpy(&s, buffer, 8);
      // The upper limit exists because region edges are signed 32-bit values.
      if (s.width == 0 || s.height == 0 || s.width > INT32_MAX || s.height > INT32_MAX) return MERR_INVALID_PARAM;
      h->outputSize = s;
      // A new size throws away an earlier region, so the size has to be set before the region.
      h->region = MCODEC_RECT{0, 0, static_cast<int32_t>(s.width), static_cast<int32_t>(s.height)};
      return MERR_NONE;
    }
    case MIDEC_PROP_OUTPUT_REGION: {
      // For other plug-ins ScanlinesRegion refuses a band that needs less than the whole source,
      // so a partial region is turned away already here.
      if (!h->blockBased) return MERR_UNSUPPORTED;
      if (size != 16) return MERR_INVALID_PARAM;
      MCODEC_RECT r;
      std::memcpy(&r, buffer, 16);
      // Edges are output pixels, with right and bottom exclusive. An empty region or one that
      // leaves the output is refused, and the old region stays.
      if (r.left < 0 || r.left >= r.right || r.right > static_cast<int32_t>(h->outputSize.width) || r.top < 0 ||
          r.top >= r.bottom || r.bottom > static_cast<int32_t>(h->outputSize.height))
        return MERR_INVALID_PARAM;
      h->region = r;
      return MERR_NONE;
    }
    case MIDEC_PROP_RESAMPLE:
      if (!four) return MERR_INVALID_PARAM;
      h->resample = ReadU32(buffer);
      return MERR_NONE;
    case MIDEC_PROP_ROTATION: {
      // A wrong size reads as 1, which is not an accepted angle.
      const uint32_t a = four ? ReadU32(buffer) : 1;
      if (a != 0 && a != 90 && a != 180 && a != 270) return MERR_INVALID_PARAM;
      TurnRegion(h, a);
      h->angle = a;
      // The mode must follow both angle and flip, because the region decoder takes from it whether
      // width and height change places.
      h->rotationMode = MIDec_RotateFlipToMode(h->angle, h->flip);
      return MERR_NONE;
    }
    case MIDEC_PROP_FLIP: {
      // A wrong size reads as 3, just past the largest flip.
      const uint32_t f = four ? ReadU32(buffer) : 3;
      if (f > 2) return MERR_INVALID_PARAM;
      h->flip = f;
      h->rotationMode = MIDec_RotateFlipToMode(h->angle, h->flip);
      return MERR_NONE;
    }
    // These ids are refused by name; without the cases they would reach the plug-in through the
    // default branch.
    case MCODEC_PROP_SOURCE_COLOR: case MCODEC_PROP_PALETTE:
    case 0x1301u: case 0x1302u: case 0x1304u: case MCODEC_PROP_FRAME_INFO: case MIDEC_PROP_CANVAS:
    case kFrameDelayProp: case kFrameFlagsProp:
      return MERR_UNSUPPORTED;
    case MCODEC_PROP_ALPHA:
      if (!four) return MERR_INVALID_PARAM;
      h->alpha = ReadU32(buffer);
      // The flag tells an alpha of 0 from one that was not given, for which CreatePP uses 255.
      h->alphaSet = true;
      return MERR_NONE;
    default:
      return PluginSet(h, id, buffer, size);
  }
}

MERR_CODE DirectGet(MIDEC_HANDLE h, uint32_t id, void* buffer, int32_t size) {
  switch (id) {
    case MCODEC_PROP_COLOR: return PutProp(buffer, size, &h->outputColor, 4);
    case MCODEC_PROP_TRANS_INDEX: return PutProp(buffer, size, &h->transIndex, 1);
    case MCODEC_PROP_YUV_RANGE: return PutProp(buffer, size, &h->yuvRange, 4);
    case MCODEC_PROP_OUTPUT_SIZE: return PutProp(buffer, size, &h->outputSize, 8);
    case MCODEC_PROP_SOURCE_COLOR: return PutProp(buffer, size, &h->sourceColor, 4);
    case MIDEC_PROP_OUTPUT_REGION: return PutProp(buffer, size, &h->region, 16);
    case MIDEC_PROP_RESAMPLE: return PutProp(buffer, size, &h->resample, 4);
    case MIDEC_PROP_ROTATION: return PutProp(buffer, size, &h->angle, 4);
    case MIDEC_PROP_FLIP: return MERR_UNSUPPORTED;
    case MCODEC_PROP_JPEG_QUALITY: case MCODEC_PROP_EXTRA_APP_DATA: return MERR_UNSUPPORTED;
    default: return PluginGet(h, id, buffer, size);
  }
}

// Names the two file types whose wrapped codec exchanges colour codes unconverted in both
// directions. Their output region is also asked of the codec instead of being built from the
// output size.
bool NoOldId(uint32_t fileType) { return fileType == 256 || fileType == 128; }

MERR_CODE WrappedSet(MIDEC_HANDLE h, uint32_t id, void* buffer, int32_t size) {
  if (h->codec == nullptr) return MERR_BAD_STATE;
  if (id == MCODEC_PROP_COLOR && buffer != nullptr && size == 4) {
    uint32_t color = ReadU32(buffer);
    // The conversion works on a copy, so the caller's buffer keeps the new-style code.
    if (h->componentId != MCODEC_COMPID_EXTENDED && !NoOldId(h->fileType)) color = MdUtilsNewColorID2Old(color);
    return MCodec_SetProp(h->codec, MCODEC_PROP_COLOR, &color, 4);
  }
  if (id == MIDEC_PROP_CANVAS) {
    if (buffer == nullptr || size < 1) return MERR_INVALID_PARAM;
    // Clearing first means that a caller passing a shorter canvas leaves the remaining fields
    // zero; a longer one is cut at 32 bytes.
    std::memset(&h->canvas, 0, sizeof h->canvas);
    std::memcpy(&h->canvas, buffer, static_cast<size_t>(size < kCanvasBytes ? size : kCanvasBytes));
    // MIDec_Scanlines now draws decoded rows into this canvas after a successful decode.
    h->compose = true;
    return MERR_NONE;
  }
  return MCodec_SetProp(h->codec, id, buffer, size);
}

MERR_CODE WrappedGet(MIDEC_HANDLE h, uint32_t id, void* buffer, int32_t size) {
  if (h->codec == nullptr) return MERR_BAD_STATE;
  if ((id == MCODEC_PROP_COLOR || id == MCODEC_PROP_SOURCE_COLOR) && !NoOldId(h->fileType)) {
    MERR_CODE res = MCodec_GetProp(h->codec, id, buffer, size);
    if (res == MERR_NONE && size == 4) {
      // The codec has already written its old id into the caller's buffer, so the new code
      // replaces it in place.
      const uint32_t code = MdUtilsOldColorID2New(ReadU32(buffer));
      std::memcpy(buffer, &code, 4);
    }
    return res;
  }
  if (id == MIDEC_PROP_OUTPUT_REGION && !NoOldId(h->fileType)) {
    // No region is kept in this mode, so the answer is the whole output: a size of 640 by 480
    // gives 0,0,640,480.
    MCODEC_SIZE s{};
    MERR_CODE res = MCodec_GetProp(h->codec, MCODEC_PROP_OUTPUT_SIZE, &s, 8);
    if (res != MERR_NONE) return res;
    const MCODEC_RECT r{0, 0, static_cast<int32_t>(s.width), static_cast<int32_t>(s.height)};
    return PutProp(buffer, size, &r, 16);
  }
  if ((id == kFrameDelayProp || id == kFrameFlagsProp) && h->componentId != MCODEC_COMPID_EXTENDED) {
    if (buffer == nullptr || size != 4) return MERR_INVALID_PARAM;
    MERR_CODE res = MCodec_GetProp(h->codec, MCODEC_PROP_FRAME_INFO, h->frameRecord, kFrameRecordBytes);
    if (res != MERR_NONE) return res;
    uint32_t value = 0;
    if (id == kFrameDelayProp) {
      uint16_t v16;
      std::memcpy(&v16, h->frameRecord + kFrameDelayOffset, 2);
      // The 2-byte value is widened, so both frame facts are answered in 4 bytes.
      value = v16;
    } else {
      std::memcpy(&value, h->frameRecord + kFrameFlagsOffset, 4);
    }
    std::memcpy(buffer, &value, 4);
    return MERR_NONE;
  }
  if (id == MCODEC_PROP_FRAME_INFO) {
    MERR_CODE res = MCodec_GetProp(h->codec, id, buffer, size);
    // A full-size read also refreshes the handle's copy of the record; a shorter one leaves the
    // copy alone.
    if (res == MERR_NONE && buffer != nullptr && size >= static_cast<int32_t>(kFrameRecordBytes))
      std::memcpy(h->frameRecord, buffer, kFrameRecordBytes);
    return res;
  }
  return MCodec_GetProp(h->codec, id, buffer, size);
}

constexpr uint32_t kIndexColour = 25;  // 8-bit palette indices

// One canvas pixel from palette entry p0..p3, by the canvas's layout.
void PutCanvasPixel(uint32_t code, uint32_t bytes, const uint8_t* p, uint8_t* d) {
  // The 4-byte layouts differ in byte order. For the hex entry 10 20 30 FF the first case writes
  // 30 20 10 FF, the second FF 10 20 30, the third FF 30 20 10, and the default keeps the order. A
  // pixel of 1 byte or of more than 4 is left unwritten.
  if (bytes == 4) {
    switch (code) {
      case 0x17001777u: case 0x37001777u: d[0] = p[2], d[1] = p[1], d[2] = p[0], d[3] = 0xFF; break;
      case 0x37004777u: d[0] = p[3], d[1] = p[0], d[2] = p[1], d[3] = p[2]; break;
      case 0x37005777u: d[0] = p[3], d[1] = p[2], d[2] = p[1], d[3] = p[0]; break;
      default: std::memcpy(d, p, 4); break;
    }
  } else if (bytes == 3) {
    std::memcpy(d, p, 3);
  } else if (bytes == 2) {
    // Packs 5, 6 and 5 bits with p[2] on top, then stores the low byte first: p[2] = 255, p[1] =
    // 128 and p[0] = 8 give 0xFC01, stored as 01 FC.
    const uint32_t w = (static_cast<uint32_t>(p[2] >> 3) << 11) | (static_cast<uint32_t>(p[1] >> 2) << 5) | (p[0] >> 3);
    d[0] = static_cast<uint8_t>(w);
    d[1] = static_cast<uint8_t>(w >> 8);
  }
}

// Composes decoded rows of palette indices into the canvas: the frame's
// transparent index leaves the canvas pixel alone.
void ComposeRows(MIDEC_HANDLE h, const uint8_t* rows, int32_t pitch, uint32_t firstRow, int32_t lines) {
  const MCODEC_HANDLE c = h->codec;
  // The frame's own palette goes before the global one.
  const uint8_t* palette = c->framePalette != nullptr ? c->framePalette : c->globalPalette;
  const MIDEC_CANVAS& canvas = h->canvas;
  uint32_t bits = 0;
  // Rows in another output colour hold no palette indices, so composing is quietly left out and
  // the decode still succeeds.
  if (palette == nullptr || canvas.pPixels == nullptr || c->outputColor != kIndexColour ||
      MdUtilsFormatColorID(canvas.dwPixelArrayFormat, nullptr, nullptr, &bits, nullptr) != MERR_NONE)
    return;
  const uint32_t bytes = bits / 8;
  const uint32_t frameWidth = c->workSize.width;
  // The frame sits at the canvas's left edge and is clipped to the narrower of the two widths.
  const uint32_t n = frameWidth < canvas.dwWidth ? frameWidth : canvas.dwWidth;
  // A row wider than the pitch would run into the next one, and on the last row past the pixels.
  if (static_cast<uint64_t>(n) * bytes > canvas.dwPitch) return;
  for (int32_t r = 0; r < lines; ++r) {
    // The sum is taken in 64 bits, so a huge first row cannot wrap round and pass the height
    // check.
    const uint64_t row = static_cast<uint64_t>(firstRow) + static_cast<uint32_t>(r);
    if (row >= canvas.dwHeight) continue;
    const uint8_t* line = rows + static_cast<int64_t>(r) * pitch;
    uint8_t* out = canvas.pPixels + row * canvas.dwPitch;
    for (uint32_t x = 0; x < n; ++x) {
      if (c->supportTransparency && line[x] == c->frameTransIndex) continue;
      // Palette entries are 4 bytes apart, so index 3 starts at byte 12.
      PutCanvasPixel(canvas.dwPixelArrayFormat, bytes, palette + line[x] * 4u, out + x * bytes);
    }
  }
}

}  // namespace

uint32_t MIDec_RotateFlipToMode(uint32_t angle, uint32_t flip) {
  // Rows stand for the angle in quarter turns and columns for the flip: 270 with flip 1 is row 3,
  // column 1, mode 7. Values outside the table give mode 0, the same as no turn and no flip.
  static const uint32_t kModes[4][3] = {{0, 1, 2}, {3, 6, 7}, {4, 2, 1}, {5, 7, 6}};
  if (flip > 2 || angle % 90 != 0 || angle > 270) return 0;
  return kModes[angle / 90][flip];
}

MERR_CODE MIDec_Create(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MIDEC_HANDLE* out) {
  return CreateCore(manager, CreateArgs{stream, nullptr, fileType, 0, nullptr, 0, nullptr}, out);
}

MERR_CODE MIDec_CreateEx(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, uint32_t extra,
                         const uint32_t* excludeIDs, int32_t excludeCount, MIDEC_HANDLE* out) {
  return CreateCore(manager, CreateArgs{stream, nullptr, fileType, extra, excludeIDs, excludeCount, nullptr}, out);
}

MERR_CODE MIDec_CreateWithFileName(QMCM_HANDLE manager, MStream* stream, const char* fileName,
                                   uint32_t fileType, MIDEC_HANDLE* out) {
  return CreateCore(manager, CreateArgs{stream, fileName, fileType, 0, nullptr, 0, nullptr}, out);
}

MERR_CODE MIDec_CreateExWithFileName(QMCM_HANDLE manager, MStream* stream, const char* fileName,
                                     uint32_t fileType, uint32_t extra, const uint32_t* excludeIDs,
                                     int32_t excludeCount, MIDEC_HANDLE* out) {
  return CreateCore(manager, CreateArgs{stream, fileName, fileType, extra, excludeIDs, excludeCount, nullptr}, out);
}

// Detection is skipped for a given plug-in, so fileType itself must be the JPEG or the raw-bitmap
// type.
MERR_CODE MIDec_CreateWithCodec(QMCM_HANDLE manager, uint32_t fileType, MCODEC_PLUGIN* plugin,
                                MIDEC_HANDLE* out) {
  if (plugin == nullptr) return MERR_INVALID_PARAM;
  return CreateCore(manager, CreateArgs{nullptr, nullptr, fileType, 0, nullptr, 0, plugin}, out);
}

MERR_CODE MIDec_GetProp(MIDEC_HANDLE h, uint32_t id, void* buffer, int32_t size) {
  if (h == nullptr) return MERR_INVALID_PARAM;
  if (h->wrapped) return WrappedGet(h, id, buffer, size);
  if (h->initialised == 0) return MIDEC_ERR_NOT_INITIALISED;
  return DirectGet(h, id, buffer, size);
}

MERR_CODE MIDec_SetProp(MIDEC_HANDLE h, uint32_t id, void* buffer, int32_t size) {
  if (h == nullptr) return MERR_INVALID_PARAM;
  if (h->wrapped) return WrappedSet(h, id, buffer, size);
  if (h->initialised == 0) return MIDEC_ERR_NOT_INITIALISED;
  return DirectSet(h, id, buffer, size);
}

MERR_CODE MIDec_Scanlines(MIDEC_HANDLE h, uint8_t* planes[3], int32_t pitches[3], uint32_t* firstRow,
                          int32_t* lines) {
  if (h == nullptr) return MERR_INVALID_PARAM;
  if (h->wrapped) {
    if (h->codec == nullptr) return MERR_BAD_STATE;
    // A null firstRow means row 0, and the local gives the codec something to point at.
    uint32_t first = 0;
    uint32_t* row = firstRow != nullptr ? firstRow : &first;
    const MERR_CODE res = MCodec_DecodeScanlines(h->codec, planes, pitches, row, lines);
    // Row and line count are read after the decode, so composing uses the values the codec left in
    // them.
    if (res == MERR_NONE && h->compose && planes != nullptr && pitches != nullptr && lines != nullptr)
      ComposeRows(h, planes[0], pitches[0], *row, *lines);
    return res;
  }
  if (h->initialised == 0) return MIDEC_ERR_NOT_INITIALISED;
  // Here the first row goes in by value, so the caller's variable is not advanced between bands.
  return opta_codec::ScanlinesRegion(h, planes, pitches, firstRow != nullptr ? *firstRow : 0, lines);
}

// The order matters. The slot blocks belong to the handle's MMGR and go first, the context follows
// through that same record, and the record goes last. CreateCore relies on this working for a
// handle that failed halfway.
MERR_CODE MIDec_Destroy(MIDEC_HANDLE h) {
  if (h == nullptr) return MERR_NONE;
  if (h->plugin != nullptr && h->ownsPlugin) h->plugin->pVtbl->Destroy(h->plugin);
  opta_codec::FreeSlots(h);
  if (h->codec != nullptr) MCodec_Destroy(h->codec);
  // Copied out because the next call frees the context that holds the pointer.
  MMGR* mgr = h->mgr;
  MMgrFree(mgr, h);
  MMgrUninit(mgr);
  return MERR_NONE;
}

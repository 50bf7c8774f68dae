// The line-converter record: its converter choice, transparency and
// background settings, and the palettes it converts through.
#include "converter_record.h"

#include "line_converters.h"
#include "platform/mmem.h"

namespace opta_codec {

// Builds and runs converters for single lines of pixels. The key packs the source and destination
// colour IDs; it fixes both depths and selects the line functions, which the convert calls later
// reach through pointers in the record. Setters store transparency and background choices that
// MdSetPallette applies while it copies the source palette, so they must be called before it. The
// record owns both palette copies until MdUninitConvert.
MDCONVERTER* NewConverterRecord(uint32_t key) {
  MDCONVERTER* r = static_cast<MDCONVERTER*>(MMemAlloc(nullptr, sizeof(MDCONVERTER)));
  if (r == nullptr) return nullptr;
  MMemSet(r, 0, sizeof(MDCONVERTER));
  r->key = key;
  // The top bit of the source half is masked off before the depth lookup. Key 0x00190025, for
  // example, gives source ID 25 and destination ID 37.
  r->srcBits = MdUtilsGetColorDepth((key >> 16) & 0x7FFFu);
  r->dstBits = MdUtilsGetColorDepth(key & 0xFFFFu);
  return r;
}

}  // namespace opta_codec

// On every failure after the null check *out stays null, so the caller has nothing to release.
MERR_CODE MdInitConvert(uint32_t key, MDCONVERTER** out) {
  if (out == nullptr) return MERR_INVALID_PARAM;
  *out = nullptr;
  MDCONVERTER* r = opta_codec::NewConverterRecord(key);
  if (r == nullptr) return MERR_NO_MEMORY;
  opta_codec::PairConverters pc{};
  if (!opta_codec::FindLineConverters(key, &pc)) {
    MdUninitConvert(r);
    return MERR_UNSUPPORTED;
  }
  r->lineFn = pc.line;
  r->swap = pc.swap ? 1 : 0;
  *out = r;
  return MERR_NONE;
}

// The palettes go first because their pointers live in the record. A pointer obtained from
// MdGetPalette is dead after this call.
void MdUninitConvert(MDCONVERTER* record) {
  if (record == nullptr) return;
  MMemFree(nullptr, record->srcPalette);
  MMemFree(nullptr, record->dstPalette);
  MMemFree(nullptr, record);
}

MERR_CODE MdConvertLine(const uint8_t* src, uint8_t* dst, uint32_t width, MDCONVERTER* record) {
  if (record == nullptr || record->lineFn == nullptr) return MERR_UNSUPPORTED;
  return record->lineFn(src, dst, width, record);
}

MERR_CODE MdConvertLine_ICO(const uint8_t* src, const uint8_t* mask, uint8_t* dst, uint32_t width,
                            MDCONVERTER* record) {
  // icoFn starts out null and is filled in by MdSetbICOTransColor, so ICO lines are unsupported
  // until that has been called.
  if (record == nullptr || record->icoFn == nullptr) return MERR_UNSUPPORTED;
  return record->icoFn(src, mask, dst, width, record);
}

// Replaces the record's line function by the pair's fill variant, so later MdConvertLine calls use
// it. Mode 1 is the one accepted value, and nothing here switches back; a pair without a fill
// variant leaves the record as it was.
MERR_CODE MdSetFillMode(MDCONVERTER* record, int32_t mode) {
  if (record == nullptr || mode != 1 || record->key == 0) return MERR_INVALID_PARAM;
  opta_codec::PairConverters pc{};
  if (!opta_codec::FindLineConverters(record->key, &pc) || pc.fill == nullptr) return MERR_UNSUPPORTED;
  record->lineFn = pc.fill;
  if (pc.swap) record->swap = 1;
  return MERR_NONE;
}

// The ICO function is installed whatever the flag's value, even 0. If the pair has none, the flag
// is still stored and icoFn keeps its earlier value.
void MdSetbICOTransColor(MDCONVERTER* record, uint64_t flag) {
  if (record == nullptr) return;
  record->bTransColorICO = flag;
  opta_codec::PairConverters pc{};
  if (opta_codec::FindLineConverters(record->key, &pc) && pc.ico != nullptr) record->icoFn = pc.ico;
}

void MdSetTransColor(MDCONVERTER* record, uint8_t value) {
  if (record != nullptr) record->transColor = value;
}

void MdSetBackGroundColor(MDCONVERTER* record, uint32_t color) {
  if (record == nullptr) return;
  record->background = color;
  // A separate marker is needed because 0 is a valid background colour.
  record->backgroundSet = 1;
}

void MdSetbTransColorGif(MDCONVERTER* record, uint64_t flag) {
  if (record == nullptr) return;
  record->bTransColorGif = flag;
  // The GIF and PNG setters share this field, so the later of the two calls decides it, while each
  // keeps its own flag.
  record->transparency = flag;
}

void MdSetbTransColorPng(MDCONVERTER* record, uint64_t flag) {
  if (record == nullptr) return;
  record->bTransColorPng = flag;
  record->transparency = flag;
}

void MdSetbSupportTransparency(MDCONVERTER* record, uint64_t flag) {
  if (record != nullptr) record->bSupportTransparency = flag;
}

void MdSetAlpha(MDCONVERTER* record, uint64_t flag, uint32_t alpha) {
  if (record == nullptr) return;
  record->alphaSet = flag;
  record->alpha = alpha;
}

void MdSetdwTransColorGif(MDCONVERTER* record, uint32_t index) {
  if (record != nullptr) record->dwTransColorGif = index;
}

namespace {

bool IsPaletteDepth(uint32_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

// Background entry: the colour's low three bytes as blue, green, red.
void PutBackground(uint8_t* e, const MDCONVERTER* r) {
  e[0] = static_cast<uint8_t>(r->background);
  e[1] = static_cast<uint8_t>(r->background >> 8);
  e[2] = static_cast<uint8_t>(r->background >> 16);
  // The fourth byte comes from transColor, not from the colour's top byte. Background 0x00112233
  // gives 0x33, 0x22, 0x11 and then transColor.
  e[3] = static_cast<uint8_t>(r->transColor);
}

}  // namespace

// Replaces the record's copies of the given palettes. A null palette, or a side whose depth is not
// 1, 2, 4 or 8 bits, is skipped without an error. If the source copy cannot be allocated, the
// destination is still attempted and MERR_NO_MEMORY is returned at the end.
MERR_CODE MdSetPallette(MDCONVERTER* record, const uint8_t* srcPalette, const uint8_t* dstPalette) {
  if (record == nullptr) return MERR_INVALID_PARAM;
  MERR_CODE res = MERR_NONE;
  if (srcPalette != nullptr && IsPaletteDepth(record->srcBits)) {
    // One entry per index value, four bytes each: 8 bits give 256 entries and 1024 bytes.
    const uint32_t n = 1u << record->srcBits;
    MMemFree(nullptr, record->srcPalette);
    record->srcPalette = static_cast<uint8_t*>(MMemAlloc(nullptr, n * 4));
    uint8_t* pal = record->srcPalette;
    if (pal == nullptr) {
      res = MERR_NO_MEMORY;
    } else if (record->bTransColorPng != 0) {
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* in = srcPalette + i * 4;
        uint8_t* e = pal + i * 4;
        if (record->bSupportTransparency != 0) {
          if (record->backgroundSet != 0) {
            PutBackground(e, record);
          } else {
            MMemCpy(e, in, 4);
          }
        } else {
          // Blend toward white by the entry's alpha. The alpha byte is left
          // opaque, since the entry now carries the blended colour.
          const int32_t a = in[3];
          // The cast keeps the low byte, which turns the negative result into a distance below
          // white. Alpha 0 gives -1, stored as 255; alpha 255 with channel 0 gives -255 - 1 =
          // -256, stored as 0; alpha 128 with channel 0 gives -129, stored as 127.
          for (int c = 0; c < 3; ++c)
            e[c] = static_cast<uint8_t>(((a * (in[c] - 255)) >> 8) - 1);
          e[3] = 255;
        }
      }
    } else if (record->bTransColorGif != 0) {
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* in = srcPalette + i * 4;
        uint8_t* e = pal + i * 4;
        // Only the transparent index is treated specially: a set background wins, then real
        // transparency with alpha 0, then opaque white. An index of n or more matches no entry, so
        // the whole palette stays opaque.
        if (i != record->dwTransColorGif) {
          MMemCpy(e, in, 3);
          e[3] = 255;
        } else if (record->backgroundSet != 0) {
          PutBackground(e, record);
        } else if (record->bSupportTransparency != 0) {
          MMemCpy(e, in, 3);
          e[3] = 0;
        } else {
          e[0] = e[1] = e[2] = e[3] = 255;
        }
      }
    } else {
      MMemCpy(pal, srcPalette, n * 4);
    }
  }
  if (dstPalette != nullptr && IsPaletteDepth(record->dstBits)) {
    const uint32_t n = 1u << record->dstBits;
    MMemFree(nullptr, record->dstPalette);
    record->dstPalette = static_cast<uint8_t*>(MMemAlloc(nullptr, n * 4));
    if (record->dstPalette == nullptr) {
      res = MERR_NO_MEMORY;
    } else {
      MMemCpy(record->dstPalette, dstPalette, n * 4);
    }
  }
  return res;
}

MERR_CODE MdGetPalette(MDCONVERTER* record, uint8_t** palette, uint32_t* count) {
  // The pointer handed out is the record's own, not a copy, and is null until a destination
  // palette has been installed.
  if (record == nullptr || palette == nullptr || count == nullptr) return MERR_INVALID_PARAM;
  *palette = record->dstPalette;
  *count = record->paletteCount;
  return MERR_NONE;
}

MERR_CODE MdConvertRGB(const uint8_t* src, uint8_t* dst, uint32_t srcID, uint32_t dstID,
                       uint32_t width) {
  MDCONVERTER* r = nullptr;
  // The shift binds before the OR, so dstID must fit in 16 bits or it would disturb the source
  // half. The temporary record has no palettes.
  const MERR_CODE res = MdInitConvert(srcID << 16 | dstID, &r);
  if (res != MERR_NONE) return res;
  const MERR_CODE converted = MdConvertLine(src, dst, width, r);
  MdUninitConvert(r);
  return converted;
}

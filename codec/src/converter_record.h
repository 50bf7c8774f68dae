// The line-converter record shared by the front end and its tests.
#ifndef OPTASNAP_CODEC_SRC_CONVERTER_RECORD_H
#define OPTASNAP_CODEC_SRC_CONVERTER_RECORD_H

#include "codec/mcc_converter.h"

typedef uint32_t (*MD_LINE_FN)(const uint8_t* src, uint8_t* dst, uint32_t width,
                               MDCONVERTER* record);
typedef uint32_t (*MD_ICO_FN)(const uint8_t* src, const uint8_t* mask, uint8_t* dst,
                              uint32_t width, MDCONVERTER* record);

struct _tag_MDCONVERTER {
  uint32_t key;  // source old ID << 16 | destination old ID
  uint32_t srcBits;
  uint32_t dstBits;
  uint8_t* srcPalette;  // 1 << srcBits entries of blue, green, red, alpha
  uint8_t* dstPalette;
  uint32_t paletteCount;
  MD_LINE_FN lineFn;
  MD_ICO_FN icoFn;
  uint64_t swap;  // exchange the first and third channels of the output
  uint32_t transColor;
  uint64_t transparency;
  uint64_t bTransColorPng;
  uint64_t bSupportTransparency;
  uint32_t dwTransColorGif;
  uint32_t background;
  uint32_t backgroundSet;
  uint64_t bTransColorGif;
  uint64_t bTransColorICO;
  uint64_t alphaSet;
  uint32_t alpha;
};

namespace opta_codec {

// A zeroed record for the key with its depths, without converter functions.
MDCONVERTER* NewConverterRecord(uint32_t key);

}  // namespace opta_codec

#endif

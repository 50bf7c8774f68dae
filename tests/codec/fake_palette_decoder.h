// A test-only line-based decoder plug-in that serves rows of palette
// indices (old colour IDs 22 to 25) with the palette it is given.
#ifndef OPTASNAP_TESTS_CODEC_FAKE_PALETTE_DECODER_H
#define OPTASNAP_TESTS_CODEC_FAKE_PALETTE_DECODER_H

#include <vector>

#include "codec/mcodec_plugin.h"

namespace fake {

constexpr uint32_t kPaletteDecoderId = 0x81001101u;

struct PaletteImage {
  uint32_t id = 25;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> palette;  // 256 entries of blue, green, red, alpha
  std::vector<uint8_t> rows;     // packed, top row first
};
PaletteImage& PaletteShared();

MERR_CODE CreatePalette(QMCM_HANDLE manager, void** out);

}  // namespace fake

#endif

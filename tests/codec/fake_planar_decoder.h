// A test-only block-based decoder plug-in: serves a synthetic 4:2:0 image
// whose samples follow a formula, with the JPEG decoder's region and scale
// rules (16 x 16 blocks, scales 1, 2, 4, 8), and counts the rows it
// decodes. Also a decoder that refuses every stream.
#ifndef OPTASNAP_TESTS_CODEC_FAKE_PLANAR_DECODER_H
#define OPTASNAP_TESTS_CODEC_FAKE_PLANAR_DECODER_H

#include <vector>

#include "codec/mcodec_plugin.h"

namespace fake {

// Samples of the synthetic image at full resolution.
uint8_t Luma(int x, int y);
uint8_t ChromaU(int cx, int cy);
uint8_t ChromaV(int cx, int cy);

// What the decoders of one test share.
struct Stats {
  int width = 80;
  int height = 48;
  std::vector<int> rowDecodes;  // per full-resolution row
  int creations = 0;
  int destroys = 0;
  int opens = 0;
  int paletteCount = 0;         // answered as property 0x1000 when above 0
  uint32_t lastOutputSize[2] = {0, 0};
  bool sawZoomRegion = false;   // property 0x100A reached the plug-in
  int progressCalls = 0;
  bool acceptAnything = false;  // open without looking at the stream
  uint32_t reportedId = MCODEC_COMPID_JPEG_DECODER;
};
Stats& Shared();

MERR_CODE CreatePlanar(QMCM_HANDLE manager, void** out);
MERR_CODE CreateRefusing(QMCM_HANDLE manager, void** out);

// A stream the planar decoder accepts: FF D8 followed by "FAKE".
std::vector<uint8_t> StreamBytes();

}  // namespace fake

#endif

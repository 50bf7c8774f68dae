// Header readers of the image formats the framework recognises. Each reads
// from the stream's current position (the dispatcher seeks to the start)
// and leaves the position wherever it stopped.
#ifndef OPTASNAP_CODEC_SRC_IMAGE_HEADER_READERS_H
#define OPTASNAP_CODEC_SRC_IMAGE_HEADER_READERS_H

#include "platform/mstream.h"

namespace opta_codec {

struct HeaderFacts {
  bool known = true;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t bits = 0;
  uint32_t extra = 0;
};

// Largest side a header may claim: the PNG limit, also used as the cap of
// every other format.
constexpr int64_t kMaxImageSide = 0x7FFFFFFF;

MERR_CODE ReadBmpHeader(MStream* s, HeaderFacts* f);
MERR_CODE ReadJpegHeader(MStream* s, HeaderFacts* f);
MERR_CODE ReadGifHeader(MStream* s, HeaderFacts* f);
MERR_CODE ReadPngHeader(MStream* s, HeaderFacts* f);
MERR_CODE ReadWbmpHeader(MStream* s, HeaderFacts* f);
MERR_CODE ReadIcoHeader(MStream* s, HeaderFacts* f);
MERR_CODE ReadTiffHeader(MStream* s, bool wantBits, HeaderFacts* f);

}  // namespace opta_codec

#endif

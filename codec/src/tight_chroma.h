// A band's chroma written into a caller's planes sized exactly for the
// rectangle they hold. With subsampled chroma, a rectangle whose first and
// last rows (or columns) are both odd reaches one chroma row (or sample)
// more than its height (or width) rounded up: the first is shared with the
// row before it and lands at the planes' start, the last is shared with
// the row after it and lies past their end. The planes hold the rows the
// rectangle's height needs, each of their pitch: a band reaching past
// them (a row below, or a sample beyond a row's pitch) writes its chroma
// through a scratch block, and only the samples inside the caller's
// planes are copied back.
#ifndef OPTASNAP_CODEC_SRC_TIGHT_CHROMA_H
#define OPTASNAP_CODEC_SRC_TIGHT_CHROMA_H

#include <cstdint>

#include "codec/mcodec.h"
#include "platform/qdk_geometry.h"

namespace opta_codec {

struct ChromaShape {
  int32_t hFactor;
  int32_t vFactor;
  bool semiPlanar;  // planes 1 and 2 are the two bytes of one interleaved plane
};

class TightChroma {
 public:
  TightChroma() = default;
  TightChroma(const TightChroma&) = delete;
  TightChroma& operator=(const TightChroma&) = delete;
  ~TightChroma();

  // planes and pitches are the caller's, starting with the samples of
  // held's top-left pixel; band lies inside held and spans its columns.
  // Afterwards Planes() and Pitches() are where to write the band, in the
  // same convention.
  MERR_CODE Prepare(const ChromaShape& shape, const MRECT& held, const MRECT& band, uint8_t* const planes[3],
                    const int32_t pitches[3]);
  uint8_t** Planes() { return out_; }
  int32_t* Pitches() { return outPitches_; }
  // Copies the band's chroma inside the caller's planes back from the
  // scratch block, when there is one.
  void Finish();

 private:
  uint8_t* out_[3] = {nullptr, nullptr, nullptr};
  int32_t outPitches_[3] = {0, 0, 0};
  uint8_t* scratch_ = nullptr;
  uint8_t* caller_[2] = {nullptr, nullptr};  // the caller's chroma planes (one when interleaved)
  int32_t callerPitch_[2] = {0, 0};
  int32_t planeCount_ = 0;
  int32_t rowBytes_ = 0;   // scratch pitch: every chroma sample the band reaches
  int32_t keepBytes_ = 0;  // of them, the bytes inside the caller's pitch
  int32_t rows_ = 0;       // chroma rows the band reaches
  int32_t keepFrom_ = 0;   // the first of them, in the caller's rows
  int32_t keepRows_ = 0;   // of them, the rows inside the caller's planes
};

}  // namespace opta_codec

#endif

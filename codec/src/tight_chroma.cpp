// Band chroma through a scratch block where it would reach past a
// caller's planes sized exactly for their rectangle (see tight_chroma.h).
#include "tight_chroma.h"

#include "platform/mmem.h"

namespace opta_codec {

namespace {

int32_t CeilDiv(int32_t a, int32_t b) { return (a + b - 1) / b; }

}  // namespace

TightChroma::~TightChroma() { MMemFree(nullptr, scratch_); }

MERR_CODE TightChroma::Prepare(const ChromaShape& shape, const MRECT& held, const MRECT& band,
                               uint8_t* const planes[3], const int32_t pitches[3]) {
  for (int k = 0; k < 3; ++k) {
    out_[k] = planes[k];
    outPitches_[k] = pitches[k];
  }
  const int32_t hf = shape.hFactor, vf = shape.vFactor;
  if (hf < 1 || vf < 1 || (hf == 1 && vf == 1) || band.bottom <= band.top || held.right <= held.left ||
      pitches[1] <= 0 || pitches[2] <= 0)
    return MERR_NONE;
  // Chroma samples across held (and so across the band) and rows of the
  // band, against those the caller's planes hold: rows of their pitch, as
  // many as held's height needs.
  const int32_t unitBytes = shape.semiPlanar ? 2 : 1;
  const int32_t units = (held.right - 1) / hf - held.left / hf + 1;
  const int32_t pitchUnits = (pitches[1] < pitches[2] ? pitches[1] : pitches[2]) / unitBytes;
  const int32_t heldUnits = pitchUnits < units ? pitchUnits : units;
  const int32_t heldRow0 = held.top / vf, heldRows = CeilDiv(held.bottom - held.top, vf);
  const int32_t bandRow0 = band.top / vf, bandRows = (band.bottom - 1) / vf - bandRow0 + 1;
  if (units <= heldUnits && bandRow0 + bandRows <= heldRow0 + heldRows) return MERR_NONE;

  planeCount_ = shape.semiPlanar ? 1 : 2;
  rowBytes_ = units * unitBytes;
  keepBytes_ = heldUnits * unitBytes;
  rows_ = bandRows;
  keepFrom_ = bandRow0 - heldRow0;
  keepRows_ = heldRows - keepFrom_ < bandRows ? heldRows - keepFrom_ : bandRows;
  const uint64_t planeBytes = static_cast<uint64_t>(rowBytes_) * static_cast<uint64_t>(rows_);
  scratch_ = static_cast<uint8_t*>(MMemAlloc(nullptr, planeBytes * static_cast<uint64_t>(planeCount_)));
  if (scratch_ == nullptr) return MERR_NO_MEMORY;
  MMemSet(scratch_, 0, planeBytes * static_cast<uint64_t>(planeCount_));
  if (shape.semiPlanar) {
    caller_[0] = planes[1] < planes[2] ? planes[1] : planes[2];
    callerPitch_[0] = pitches[1];
  } else {
    caller_[0] = planes[1];
    caller_[1] = planes[2];
    callerPitch_[0] = pitches[1];
    callerPitch_[1] = pitches[2];
  }
  for (int32_t p = 0; p < planeCount_; ++p) {
    uint8_t* s = scratch_ + planeBytes * static_cast<uint64_t>(p);
    // What the caller's planes hold stays wherever the band leaves it.
    for (int32_t y = 0; y < keepRows_; ++y)
      MMemCpy(s + static_cast<int64_t>(y) * rowBytes_,
              caller_[p] + static_cast<int64_t>(keepFrom_ + y) * callerPitch_[p], static_cast<uint64_t>(keepBytes_));
    // The scratch's first row stands where the band's first chroma row
    // would be in the caller's planes.
    uint8_t* origin = s - static_cast<int64_t>(keepFrom_) * rowBytes_;
    if (shape.semiPlanar) {
      out_[1] = origin + (planes[1] - caller_[0]);
      out_[2] = origin + (planes[2] - caller_[0]);
      outPitches_[1] = outPitches_[2] = rowBytes_;
    } else {
      out_[1 + p] = origin;
      outPitches_[1 + p] = rowBytes_;
    }
  }
  return MERR_NONE;
}

void TightChroma::Finish() {
  if (scratch_ == nullptr) return;
  const uint64_t planeBytes = static_cast<uint64_t>(rowBytes_) * static_cast<uint64_t>(rows_);
  for (int32_t p = 0; p < planeCount_; ++p) {
    const uint8_t* s = scratch_ + planeBytes * static_cast<uint64_t>(p);
    for (int32_t y = 0; y < keepRows_; ++y)
      MMemCpy(caller_[p] + static_cast<int64_t>(keepFrom_ + y) * callerPitch_[p], s + static_cast<int64_t>(y) * rowBytes_,
              static_cast<uint64_t>(keepBytes_));
  }
  MMemFree(nullptr, scratch_);
  scratch_ = nullptr;
}

}  // namespace opta_codec

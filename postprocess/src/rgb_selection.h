// What the RGB converter groups (16-, 24- and 32-bit) share once a member
// is chosen: the member form, the choice a selector returns, the tests
// every selector makes alike, and the one way a chosen member is called
// on a band.
#ifndef OPTASNAP_POSTPROCESS_RGB_SELECTION_H
#define OPTASNAP_POSTPROCESS_RGB_SELECTION_H

#include "conversion_pass.h"

typedef void (*MPPRgbMember)(const MRECT*, uint8_t* [3], uint8_t* [3], const int32_t[3],
                             const int32_t[3], int32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                             const MPPConvContext*);

struct MPPRgbChoice {
  int row;  // -1: not served
  const char* name;
  MPPRgbMember member;
  bool unit;       // a 1:1 member, reading without clamping
  uint32_t shift;  // non-zero: the chroma shifts handed over; 0: the YUV side's factors
};

namespace rgbsel {
// Orientation as bits: 1 transpose, 2 mirror, 4 flip.
enum : uint32_t { kT = 1, kM = 2, kF = 4 };
constexpr uint32_t kBlock2x2 = 2, kBlock4x4 = 3;
constexpr uint32_t kRgb24Bits = 24, kRgb32Bits = 32;
constexpr MPPRgbChoice kNone = {-1, nullptr, nullptr, false, 0};
inline uint32_t Orientation(const MPPPass& p) {
  return (p.transpose ? kT : 0u) | (p.mirror ? kM : 0u) | (p.flip ? kF : 0u);
}
inline bool OneToOne(const MPPPass& p) { return p.stepX == 0x10000u && p.stepY == 0x10000u; }
// Red at bit 16, green 8, blue 0 (R8G8B8 and RGB32), or the reverse
// (B8G8R8 and BGR32).
inline bool RedHigh(const uint32_t s[3]) { return s[0] == 16 && s[1] == 8 && s[2] == 0; }
inline bool RedLow(const uint32_t s[3]) { return s[0] == 0 && s[1] == 8 && s[2] == 16; }
inline bool SameShifts(const uint32_t a[3], const uint32_t b[3]) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}
}  // namespace rgbsel

#define OPTA_RGB_PICK(row, member, unit) MPPRgbChoice{row, #member, member, unit, 0}
// A member handed the chroma shifts given, whatever the source's factors.
#define OPTA_RGB_PICK_SHIFT(row, member, unit, shift) MPPRgbChoice{row, #member, member, unit, shift}

// Calls the chosen member on the band with the pass's steps, the first-row
// coordinate and the chroma shifts of the YUV side (or the choice's own).
// MERR_UNSUPPORTED, nothing written, when nothing was chosen, and when a
// member that reads at 1:1 without clamping (unit) would reach past the
// source clip: the chain goes on to a converter that clamps.
MERR_CODE MPPRunRgbChoice(const MPPRgbChoice& choice, const MRECT* band, const int32_t dstPitch[3],
                          const int32_t srcPitch[3], uint8_t* dstPlane[3], uint8_t* srcPlane[3],
                          const MPPConvContext* ctx);

#endif

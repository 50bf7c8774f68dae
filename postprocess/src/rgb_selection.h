// What the RGB converter groups share once a member is chosen: the member
// form, the choice a selector returns, the tests every selector makes
// alike, and the one way a chosen member is called on a band.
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
  bool unit;  // a 1:1 member, reading without clamping
};

namespace rgbsel {
// Orientation as bits: 1 transpose, 2 mirror, 4 flip.
enum : uint32_t { kT = 1, kM = 2, kF = 4 };
constexpr uint32_t kBlock2x2 = 2, kBlock4x4 = 3;
constexpr MPPRgbChoice kNone = {-1, nullptr, nullptr, false};
inline uint32_t Orientation(const MPPPass& p) {
  return (p.transpose ? kT : 0u) | (p.mirror ? kM : 0u) | (p.flip ? kF : 0u);
}
inline bool OneToOne(const MPPPass& p) { return p.stepX == 0x10000u && p.stepY == 0x10000u; }
// Red at bit 16, green 8, blue 0 (R8G8B8 and RGB32), or the reverse.
inline bool RedHigh(const uint32_t s[3]) { return s[0] == 16 && s[1] == 8 && s[2] == 0; }
inline bool RedLow(const uint32_t s[3]) { return s[0] == 0 && s[1] == 8 && s[2] == 16; }
}  // namespace rgbsel

#define OPTA_RGB_PICK(row, member, unit) MPPRgbChoice{row, #member, member, unit}

// Calls member on the band with the pass's steps, the first-row coordinate
// and the chroma shifts of the YUV side. A member that reads at 1:1
// without clamping (unit) is not called for a band that reaches past the
// source clip: MERR_UNSUPPORTED, nothing written, and the chain goes on to
// a converter that clamps.
MERR_CODE MPPRunRgbMember(MPPRgbMember member, bool unit, const MRECT* band, const int32_t dstPitch[3],
                          const int32_t srcPitch[3], uint8_t* dstPlane[3], uint8_t* srcPlane[3],
                          const MPPConvContext* ctx);

#endif

// The YUV-to-YUV group's selection: which member serves a conversion
// context, by which row of the selection table, and how it is called.
#ifndef OPTASNAP_POSTPROCESS_YUV2YUV_SELECTOR_H
#define OPTASNAP_POSTPROCESS_YUV2YUV_SELECTOR_H

#include "conversion_pass.h"
#include "postprocess/yuv2yuv_converters.h"

typedef void (*MPPYuvPositional)(const MRECT*, uint8_t* [3], uint8_t* [3], const int32_t[3],
                                 const int32_t[3], int32_t, uint32_t, uint32_t,
                                 const MPPConvContext*);
typedef void (*MPPYuvPaired)(const MRECT*, uint8_t* [3], uint8_t* [3], const int32_t[3],
                             const int32_t[3], int32_t, uint32_t, uint32_t, const MPPConvContext*,
                             uint32_t);
typedef void (*MPPYuvFactor)(const MRECT*, uint8_t* [3], uint8_t* [3], const int32_t[3],
                             const int32_t[3], const uint32_t[3], const uint32_t[3],
                             const uint32_t[3], const uint32_t[3], int32_t, int32_t,
                             const MPPConvContext*);

struct MPPYuvMember {
  const char* name;
  MPPYuvPositional positional;  // exactly one of the three is set
  MPPYuvPaired paired;
  MPPYuvFactor factor;
  bool scaled;  // takes the context's steps (else 0x10000)
  bool startY;  // takes the nearest start row
};

// Rows of the selection table, in the order they are tested.
enum MPPYuvRow : int {
  kRowNone = -1,
  kRowI422ToI420,
  kRowI420ToI422,
  kRowPlanarSame,
  kRowNv21ToI420R270,
  kRowNv21ToI420,
  kRowNv21ToI420Scaled,
  kRowYuyvToI420,
  kRowNv12ToI420,
  kRowNvSameR0,
  kRowNvSameMirror,
  kRowNvSameFlip,
  kRowNvSameHalfTurn,
  kRowNvSameR90,
  kRowNvSameR270,
  kRowNvSameScaled,
  kRowNvSameScaledR90,
  kRowNvSameBilinear,
  kRowNvSameBilinearR90,
  kRowNvCrossed,
  kRowPlanarToNv,
  kRow422ToI420,
  kRow422Scaled,
  kRow422Turns,
  kRowPlanarTo422,
  kRowYuyvScaled,
  kRowCount
};

struct MPPYuvChoice {
  MPPYuvRow row;
  const MPPYuvMember* member;  // null: not served
};

MPPYuvChoice YUV2YUV_Select(const MPPConvContext* ctx);

// The group selector in the chain's calling form: 0 when a member
// converted the band, MERR_UNSUPPORTED when the case is not served.
MERR_CODE YUV2YUV_Fast(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                       uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx);

#endif

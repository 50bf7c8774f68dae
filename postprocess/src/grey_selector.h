// The grey group's selection: which member serves a conversion context,
// by which row of the selection table, and how it is called.
#ifndef OPTASNAP_POSTPROCESS_GREY_SELECTOR_H
#define OPTASNAP_POSTPROCESS_GREY_SELECTOR_H

#include "conversion_pass.h"
#include "postprocess/grey_converters.h"

typedef void (*MPPGreyPositional)(const MRECT*, uint8_t* [3], uint8_t* [3], const int32_t[3],
                                  const int32_t[3], int32_t, uint32_t, uint32_t,
                                  const MPPConvContext*);
typedef void (*MPPGreyFactor)(const MRECT*, uint8_t* [3], uint8_t* [3], const int32_t[3],
                              const int32_t[3], const uint32_t*, const uint32_t*, const uint32_t*,
                              const uint32_t*, uint32_t, uint32_t, const MPPConvContext*);

struct MPPGreyMember {
  const char* name;
  MPPGreyPositional positional;  // exactly one of the two is set
  MPPGreyFactor factor;
};

// Rows of the selection table, in the order they are tested.
enum MPPGreyRow : int {
  kGreyRowNone = -1,
  kGreyRowCopy,
  kGreyRowBilinear4x4,
  kGreyRowBilinear2x2,
  kGreyRowBilinear,
  kGreyRowNearest4x4,
  kGreyRowNearest,
  kGreyRowLumaBilinear,
  kGreyRowCount
};

struct MPPGreyChoice {
  MPPGreyRow row;
  const MPPGreyMember* member;  // null: not served
};

MPPGreyChoice Gray2Gray_Select(const MPPConvContext* ctx);

// The group selector in the chain's calling form: 0 when a member
// converted the band, MERR_UNSUPPORTED when the case is not served.
MERR_CODE Gray2Gray_C_FAST(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                           uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx);

#endif

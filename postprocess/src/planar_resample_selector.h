// The planar YUV resample and rotate group's selection: which member
// serves a conversion context, by which row of the selection table.
#ifndef OPTASNAP_POSTPROCESS_PLANAR_RESAMPLE_SELECTOR_H
#define OPTASNAP_POSTPROCESS_PLANAR_RESAMPLE_SELECTOR_H

#include "conversion_pass.h"
#include "postprocess/planar_resample_converters.h"

typedef void (*MPPPlanarMember)(const MRECT*, uint8_t* [3], uint8_t* [3], const int32_t[3],
                                const int32_t[3], const uint32_t[3], const uint32_t[3],
                                const uint32_t[3], const uint32_t[3], int32_t, uint32_t, uint32_t,
                                const MPPConvContext*);
typedef void (*MPPPlanarTurn)(const MRECT*, uint8_t* [3], uint8_t* [3], const int32_t[3],
                              const int32_t[3], const uint32_t[3], const uint32_t[3],
                              const uint32_t[3], const uint32_t[3], uint32_t, uint32_t,
                              const MPPConvContext*);

// Rows of the selection table, in the order they are tested.
enum MPPPlanarRow : int {
  kPlanarRowNone = -1,
  kPlanarRowI420ToI422Turn,
  kPlanarRowI420ToI422Scaled,
  kPlanarRowSameUnit,
  kPlanarRowI420Nearest,
  kPlanarRowI420Bilinear,
  kPlanarRowI422HNearest,
  kPlanarRowI422HBilinear,
  kPlanarRowI422VNearest,
  kPlanarRowI422VBilinear,
  kPlanarRowI444Nearest,
  kPlanarRowCount
};

struct MPPPlanarChoice {
  MPPPlanarRow row;
  const char* name;
  MPPPlanarMember member;  // exactly one of the two is set, or neither: not served
  MPPPlanarTurn turn;
};

MPPPlanarChoice PlanarResample_Select(const MPPConvContext* ctx);

// The group in the chain's calling form: 0 when a member converted the
// band, MERR_UNSUPPORTED when the case is not served.
MERR_CODE I420_To_I422_Fast(const MRECT* band, const int32_t dstPitch[3], const int32_t srcPitch[3],
                            uint8_t* dstPlane[3], uint8_t* srcPlane[3], const MPPConvContext* ctx);

#endif

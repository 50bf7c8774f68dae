// Definition forms of the YUV-to-YUV group's members: each member is one
// line naming its kernel parameters (orientation and chroma pick).
#ifndef OPTASNAP_POSTPROCESS_YUV2YUV_MEMBERS_H
#define OPTASNAP_POSTPROCESS_YUV2YUV_MEMBERS_H

#include "postprocess/yuv2yuv_converters.h"
#include "yuv2yuv_kernels.h"

#define OPTA_UNIT_MEMBER_ARGS                                                                   \
  const MRECT *r, uint8_t *s[3], uint8_t *d[3], const int32_t sp[3], const int32_t dp[3]

// A 1:1 member in the positional form.
#define OPTA_UNIT_POSITIONAL(name, turn, pick)                                                  \
  void name(OPTA_UNIT_MEMBER_ARGS, int32_t, uint32_t, uint32_t, const MPPConvContext* ctx) {    \
    yuvk::UnitMember(r, s, d, sp, dp, ctx, turn, pick);                                         \
  }
// A 1:1 member in the positional form with the pair order; the chroma
// moves through each plane's own pointer, which orders the pairs already.
#define OPTA_UNIT_PAIRED(name, turn, pick)                                                      \
  void name(OPTA_UNIT_MEMBER_ARGS, int32_t, uint32_t, uint32_t, const MPPConvContext* ctx,      \
            uint32_t) {                                                                         \
    yuvk::UnitMember(r, s, d, sp, dp, ctx, turn, pick);                                         \
  }
// A 1:1 member in the factor form (the factors are the context's own).
#define OPTA_UNIT_FACTOR(name, turn, pick)                                                      \
  void name(OPTA_UNIT_MEMBER_ARGS, const uint32_t*, const uint32_t*, const uint32_t*,           \
            const uint32_t*, int32_t, int32_t, const MPPConvContext* ctx) {                     \
    yuvk::UnitMember(r, s, d, sp, dp, ctx, turn, pick);                                         \
  }

#endif

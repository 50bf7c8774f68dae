// Definition forms of the packed YUYV writers: each member is one line
// naming its sampling, its orientation and its block's chroma slots.
#ifndef OPTASNAP_POSTPROCESS_YUYV_MEMBERS_H
#define OPTASNAP_POSTPROCESS_YUYV_MEMBERS_H

#include "postprocess/yuyv_converters.h"
#include "yuyv_kernels.h"

#define OPTA_YUYV_ARGS                                                                          \
  const MRECT *r, uint8_t *s[3], uint8_t *d[3], const int32_t sp[3], const int32_t dp[3]

// A 1:1 block member.
#define OPTA_YUYV_UNIT_BLOCKS(name, turn, block)                                                \
  void name(OPTA_YUYV_ARGS, int32_t, uint32_t, uint32_t, const MPPConvContext* ctx) {           \
    yuyvk::UnitBlocks(r, s, d, sp, dp, ctx, turn, block);                                       \
  }
// A nearest-resampling block member.
#define OPTA_YUYV_NEAREST_BLOCKS(name, turn, block)                                             \
  void name(OPTA_YUYV_ARGS, int32_t startY, uint32_t stepX, uint32_t stepY,                     \
            const MPPConvContext* ctx) {                                                        \
    yuyvk::NearestBlocks(r, s, d, sp, dp, ctx, startY, stepX, stepY, turn, block);              \
  }

#endif

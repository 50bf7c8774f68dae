// Integer colour tables of a conversion: YUV to RGB with its clamp bytes,
// RGB to YUV, and the YUV range table, with brightness, contrast and
// saturation folded in.
#ifndef OPTASNAP_POSTPROCESS_COLOUR_TABLES_H
#define OPTASNAP_POSTPROCESS_COLOUR_TABLES_H

#include "conversion_pass.h"

// Byte size of the clamp bytes at the start of a YUV-to-RGB table.
constexpr uint32_t kClampBytes16 = 480;  // 160 five-bit + 320 six-bit
constexpr uint32_t kClampBytes = 1280;

// Builds the table of ctx->kind (none for kinds 2 and 0 without range
// adjustment). 0 or MERR_NO_MEMORY. May record the colour spaces used.
// prior, when not null, is an earlier pass's context of the same
// conversion: a range table it holds for the same adjustments and colour
// spaces is copied instead of built again.
MERR_CODE MPPBuildColourTable(MPPConvContext* ctx, const MPPConvContext* prior);

#endif

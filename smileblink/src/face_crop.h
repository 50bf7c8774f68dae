// Face-region crops of the smile and blink detectors: a region of the
// caller's image made into an upright 8-bit grey patch (quarter turns and a
// vertical flip, or a true 30-degree-step rotation), and the bilinear zoom
// of the detectors' scale ladders.
#pragma once

#include <cstdint>

#include "platform/qsvl_offscreen.h"
#include "platform/qdk_geometry.h"
#include "qf_base.h"

namespace qsmbd {

// Codes 1, 13 (upright), 4 (vertical flip) and 2, 3 (quarter turns); any
// other code, an unsupported format or a patch height below 1 writes
// nothing. Returns 0.
int32_t QSMBD_qfCvtSizeColor(qfImage* patch, MPOINT corner, qfSize size,
                             const QSVL_OFFSCREEN* source, int32_t mirror, int32_t orient);

// Codes 5..12: rotation about centre; c0..c3 receive the Q15 mapping of
// patch positions to the source. Returns 0, 2 (code), 3 (format) or 4.
int32_t QSMBD_qfCvtClr_rotate_resize_crop(MMEM_POOL pool, qfImage* patch, MPOINT corner,
                                          qfSize size, const QSVL_OFFSCREEN* source,
                                          int32_t mirror, int32_t orient, MPOINT centre,
                                          int32_t* c0, int32_t* c1, int32_t* c2, int32_t* c3);

// Bilinear resize of an 8-bit image; step is the source distance between
// destination pixels in 1/1024 pixel. Samples are kept inside the
// srcWidth x srcHeight source (the last column and row repeat).
int32_t QSMBD_Zoom_bilinear(uint8_t* dst, int32_t srcPitch, int32_t step, int32_t dstPitch,
                            const uint8_t* src, int32_t dstWidth, int32_t dstHeight,
                            int32_t srcWidth, int32_t srcHeight);

}  // namespace qsmbd

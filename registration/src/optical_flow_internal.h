// Internals of the tracker, for the feature-track object and the tests.
#pragma once

#include "registration/feature_track.h"

namespace opta_reg {

// Every level present, of one size per level across the four pyramids.
bool PyramidUsable(ImageU8* const* ref, ImageS8* const* dx, ImageS8* const* dy, ImageU8* const* cur,
                   int32_t levels);
// One point (arguments already checked); -1 when lost, else the
// descriptor distance (0 without descriptors).
int32_t TrackPoint(ImageU8* const* ref, ImageS8* const* dx, ImageS8* const* dy, ImageU8* const* cur,
                   int32_t levels, int32_t radius, float x, float y, float* x_out, float* y_out,
                   const BriefDescriptor* ref_desc, BriefDescriptor* cur_desc, int32_t* det_out);

}  // namespace opta_reg

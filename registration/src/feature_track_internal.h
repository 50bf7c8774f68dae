// Internals shared by the feature-track object and the tracker.
#pragma once

#include "registration/feature_track.h"

namespace opta_reg {

// Plane 0 of src (dst's width bytes per row, dst's height rows) into dst.
void CopyPlaneToImageU8(const QSVL_OFFSCREEN& src, ImageU8& dst);
// A luma plane that can be read: non-null, size at least 1, pitch >= width.
bool LumaUsable(const QSVL_OFFSCREEN* img);
// Gradients of every reference level and the levels above level 0.
void BuildReferencePyramid(TFeatureTrack& t, uint32_t* scratch);

}  // namespace opta_reg

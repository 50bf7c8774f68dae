// Plane layout and copy geometry of the pixel formats the engine's image
// routines handle.
#pragma once

#include <stdint.h>

namespace opta_engine {

// Layout of a w x h image: pitches and plane heights (unused planes 0).
struct ImageLayout {
  int32_t planes;
  int32_t pitch[3];
  int32_t height[3];
};

// How a rectangle maps onto one plane: columns and rows are divided by
// xdiv and ydiv, and a column is bpp bytes wide.
struct PlaneGeometry {
  int32_t xdiv;
  int32_t ydiv;
  int32_t bpp;
};

struct CopyGeometry {
  int32_t planes;
  PlaneGeometry plane[3];
};

// False for a format the engine does not know.
bool LayoutOf(uint32_t format, int32_t width, int32_t height, ImageLayout* out);
// False for a format whose images cannot be copied (24-bit RGB, unknown).
bool CopyGeometryOf(uint32_t format, CopyGeometry* out);

}  // namespace opta_engine

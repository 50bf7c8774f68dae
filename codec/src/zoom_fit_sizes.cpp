// Zoom of regions and sizes by a scale, and fitting a size inside or
// around a box while keeping its aspect.
#include "codec/mimg_info.h"

namespace {

// Scales by rounding to the nearest integer (5 at 0.5 gives 3) and fits sizes to a box by
// comparing how far each side exceeds it. Both fitting entry points share one routine and differ
// only in which side ends up equal to the box.
int32_t Zoom(int32_t v, double scale) { return static_cast<int32_t>(v * scale + 0.5); }

void Fit(int32_t boxW, int32_t boxH, int32_t* width, int32_t* height, double* scale,
         bool fitIn) {
  if (width == nullptr || height == nullptr) return;
  const int32_t w = *width, h = *height;
  if (w <= boxW && h <= boxH) {
    if (scale != nullptr) *scale = 1.0;
    return;
  }
  // Ratios are in 1/1024ths, widened to 64 bits for the product. For 4000x3000 and a 1000x1000 box
  // they are 4096 and 3072: fitting in gives 1000x750, fitting out 1333x1000.
  const int64_t rx = boxW != 0 ? (static_cast<int64_t>(w) * 1024) / boxW : 0;
  const int64_t ry = boxH != 0 ? (static_cast<int64_t>(h) * 1024) / boxH : 0;
  if ((fitIn && rx <= ry) || (!fitIn && rx >= ry)) {
    int32_t nw = ry != 0 ? static_cast<int32_t>((static_cast<int64_t>(w) * 1024) / ry) : 0;
    if (nw == 0) nw = 1;
    *height = boxH;
    *width = nw;
    // Taken from the side set to the box, so the ratio's truncation does not enter it.
    if (scale != nullptr) *scale = h != 0 ? static_cast<double>(boxH) / h : 0.0;
  } else {
    int32_t nh = rx != 0 ? static_cast<int32_t>((static_cast<int64_t>(h) * 1024) / rx) : 0;
    if (nh == 0) nh = 1;
    *width = boxW;
    *height = nh;
    if (scale != nullptr) *scale = w != 0 ? static_cast<double>(boxW) / w : 0.0;
  }
}

}  // namespace

int32_t* MdUtilsCalcZoomRegion(int32_t rect[4], double scale) {
  if (rect == nullptr) return rect;
  for (int i = 0; i < 4; ++i) rect[i] = Zoom(rect[i], scale);
  return rect;
}

void MdUtilsCalcZoomSize(int32_t* width, int32_t* height, double scale) {
  if (width != nullptr) {
    *width = Zoom(*width, scale);
    // 3 at scale 0.1 rounds to 0 and becomes 1.
    if (*width < 1) *width = 1;
  }
  if (height != nullptr) {
    *height = Zoom(*height, scale);
    if (*height < 1) *height = 1;
  }
}

void MdUtilsCalcFitinSize(int32_t boxWidth, int32_t boxHeight, int32_t* width, int32_t* height,
                          double* scale) {
  Fit(boxWidth, boxHeight, width, height, scale, true);
}

void MdUtilsCalcFitoutSize(int32_t boxWidth, int32_t boxHeight, int32_t* width, int32_t* height,
                           double* scale) {
  Fit(boxWidth, boxHeight, width, height, scale, false);
}

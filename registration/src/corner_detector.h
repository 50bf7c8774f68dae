// Internals of the corner detector: the response of one pixel, the
// response map of a level, suppression and point selection.
#pragma once

#include <cstdint>

#include "registration/working_images.h"

namespace opta_reg {

// Smaller eigenvalue of [[sxx, sxy], [sxy, syy]] by the fixed-point
// approximation; 0 unless both diagonal sums and the result exceed 152.
int32_t CornerResponse(int32_t sxx, int32_t sxy, int32_t syy);
void CalcCornerResponseRow(const int32_t* sxx, const int32_t* sxy, const int32_t* syy, int32_t* out,
                           int32_t width);
// Response of every pixel (3x3 sums of the gradient products, borders
// repeated) into map (width x height); rows: 12 x width scratch words.
void CornerResponseMap(const ImageS8& dx, const ImageS8& dy, int32_t* map, int32_t* rows);
// Zeroes the responses within radius of (cx, cy) inside [x0, x1) x [y0, y1).
void SuppressCornerNeighbours(int32_t* map, int32_t width, int32_t cx, int32_t cy, int32_t radius,
                              int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Picks corners cell by cell from the map over rect {left, top, right,
// bottom} (exclusive); returns the count, scores beside the positions.
int32_t SelectCorners(int32_t* map, int32_t width, const int32_t rect[4], int32_t radius, int32_t columns,
                      int32_t rows, int32_t per_cell, int32_t max_points, uint32_t* px, uint32_t* py,
                      int32_t* score);

}  // namespace opta_reg

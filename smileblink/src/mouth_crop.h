// The smile detector's mouth crop: the region of the image, cut from a
// face rectangle and its orientation code, that the detector turns into
// its 48 x 38 mouth patch; crop mode 0 for the smile pass, 1 for the
// turned-face pass on a wider crop, 2 for its mirrored pass. Kept in a
// header so that the smile trainer cuts its windows with the same code.
#pragma once

#include <cstdint>

#include "platform/qdk_geometry.h"

namespace qsmbd {

struct MouthCrop {
  int32_t x, y, w, h;
  MPOINT centre;
  bool Empty() const { return w < 1 || h < 1 || x < 0 || y < 0; }
};

inline int32_t MouthCropMin(int32_t a, int32_t b) { return a < b ? a : b; }

// The crop of face f (right and bottom inclusive) with orientation code
// `code` in an image of wi x hi pixels; empty when the face leaves no room.
inline MouthCrop CalcMouthRect(uint32_t code, const MRECT& f, int32_t wi, int32_t hi, int32_t mode) {
  const bool rotated = code >= 5 && code <= 12;
  static constexpr int32_t kUpright[3][3] = {{117, 38, 13}, {148, 38, 13}, {148, 37, 14}};
  static constexpr int32_t kRotated[3][3] = {{110, 38, 13}, {140, 38, 13}, {140, 37, 14}};
  const int32_t* kab = rotated ? kRotated[mode] : kUpright[mode];
  const int32_t k = kab[0], a = kab[1], b = kab[2];
  const int32_t cx = (f.left + f.right) >> 1, cy = (f.top + f.bottom) >> 1;
  const int32_t hw = (f.right - f.left + 1) >> 1;
  const int32_t s = MouthCropMin(MouthCropMin(MouthCropMin(cx, cy), MouthCropMin(wi - 2 - cx, hi - 2 - cy)),
                                 (hw * k) >> 7);
  MouthCrop c{0, 0, 0, 0, {cx, cy}};
  const uint32_t layout = rotated ? 1 : code;
  const int32_t along = 2 * s, across = (51 * s) >> 5;
  switch (layout) {
    case 2:
      c.w = across;
      c.h = along;
      c.x = cx + ((s * a) >> 5) < wi ? cx - ((s * b) >> 5) : wi - c.w;
      c.y = cy - s + 1;
      break;
    case 3:
      c.w = across;
      c.h = along;
      c.x = cx - ((s * a) >> 5) > 0 ? cx - ((s * a) >> 5) : 0;
      c.y = cy - s + 1;
      break;
    case 4:
      c.w = along;
      c.h = across;
      c.x = cx - s + 1;
      c.y = cy - ((s * a) >> 5) > 0 ? cy - ((s * a) >> 5) : 0;
      break;
    default:
      c.w = along;
      c.h = across;
      c.x = cx - s + 1;
      c.y = cy + ((s * a) >> 5) < hi ? cy - ((s * b) >> 5) : hi - c.h;
      break;
  }
  if (c.x < 0) c.x = 0;
  if (c.x >= wi - 1) c.x = wi - 2;
  if (c.x + c.w >= wi) c.w = wi - 1 - c.x;
  if (c.y < 0) c.y = 0;
  if (c.y >= hi - 1) c.y = hi - 2;
  if (c.y + c.h >= hi) c.h = hi - 1 - c.y;
  return c;
}

}  // namespace qsmbd

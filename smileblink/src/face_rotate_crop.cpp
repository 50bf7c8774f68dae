// Rotated face-region crop for the 30-degree orientation codes: the region
// turned about a centre so the face stands upright, resized with Q15
// bilinear sampling into an 8-bit grey patch; positions whose pixel or
// right/lower neighbour lies outside the image stay white.
#include <cstring>

#include "face_crop.h"

namespace qsmbd {

namespace {

// The float pair, multiplied by the scale, gives the step for one patch pixel, while the Q15 pair
// turns the corner offset in integers. Neither can be recomputed from the other without shifting
// positions: for 120 degrees the float cosine times 32768 truncates to -16384, but the table holds
// -16383.
struct Turn {
  float sine;
  float cosine;
  int32_t s;  // Q15
  int32_t c;  // Q15
};

// Codes 5..12 (30, 60, 120, 150, 210, 240, 300, 330 degrees).
constexpr Turn kTurns[8] = {
    {0x1p-1f, 0x1.bb67aep-1f, 16384, 28378},
    {0x1.bb67bp-1f, 0x1.fffffep-2f, 28378, 16384},
    {0x1.bb67bp-1f, -0x1.000002p-1f, 28378, -16383},
    {0x1.000002p-1f, -0x1.bb67aep-1f, 16384, -28377},
    {-0x1.fffffep-2f, -0x1.bb67aep-1f, -16383, -28377},
    {-0x1.bb67bp-1f, -0x1.fffffap-2f, -28377, -16383},
    {-0x1.bb67bp-1f, 0x1.fffffap-2f, -28377, 16384},
    {-0x1.000006p-1f, 0x1.bb67acp-1f, -16383, 28378},
};

// Grey of pixel x of a row.
struct Grey1 {
  static int32_t At(const uint8_t* row, int32_t x) { return row[x]; }
};
// Two bytes per pixel with the grey in the even byte; the odd byte is never read.
struct GreyEven {
  static int32_t At(const uint8_t* row, int32_t x) { return row[2 * x]; }
};
struct GreyBgr {
  static int32_t At(const uint8_t* row, int32_t x) {
    const uint8_t* p = row + 3 * x;
    // The weights add up to 32768, so the shift by 15 keeps full range: 255 in all three channels
    // gives 255.
    return (6969 * p[2] + 23434 * p[1] + 2365 * p[0]) >> 15;
  }
};
struct GreyRgb {
  static int32_t At(const uint8_t* row, int32_t x) {
    const uint8_t* p = row + 3 * x;
    return (6969 * p[0] + 23434 * p[1] + 2365 * p[2]) >> 15;
  }
};

// Maps patch column c and row r to a Q15 source position: a rotation times scale (c0, c1) plus the
// position of patch pixel (0, 0) in c2, c3. The fields are 64-bit so that the products with c and
// r are too. At 30 degrees and scale 2, one column adds 56755 to X (1.73 pixels) and takes 32768
// from Y (one pixel).
struct Mapping {
  int64_t c0, c1, c2, c3;
  int64_t X(int32_t c, int32_t r) const { return c2 + c * c0 + r * c1; }
  int64_t Y(int32_t c, int32_t r) const { return c3 - c * c1 + r * c0; }
};

// Reads the source without bounds checks and relies on first and last to admit only positions
// whose four pixels exist. A row with first above last is skipped.
template <class G>
void Sample(qfImage* patch, const QSVL_OFFSCREEN* src, const Mapping& m, const int32_t* first,
            const int32_t* last, bool mirror) {
  const uint8_t* plane = src->ppu8Plane[0];
  const ptrdiff_t pitch = src->pi32Pitch[0];
  for (int32_t r = 0; r < patch->height; ++r) {
    uint8_t* out = patch->data + static_cast<ptrdiff_t>(r) * patch->widthStep;
    for (int32_t c = first[r]; c <= last[r]; ++c) {
      const int64_t X = m.X(c, r), Y = m.Y(c, r);
      // The shift gives the whole pixel and the mask the fraction: X = 344064 is 10.5, so ix = 10
      // and fx = 16384.
      const int32_t ix = static_cast<int32_t>(X >> 15), fx = static_cast<int32_t>(X & 0x7FFF);
      const int32_t iy = static_cast<int32_t>(Y >> 15), fy = static_cast<int32_t>(Y & 0x7FFF);
      const uint8_t* row0 = plane + iy * pitch;
      const uint8_t* row1 = row0 + pitch;
      // Each weight is truncated, so the four can add up to slightly less than 32768. The 16384
      // added in v outweighs that loss, and a flat area keeps its exact grey.
      const int32_t w00 = ((32768 - fx) * (32768 - fy)) >> 15;
      const int32_t w10 = (fx * (32768 - fy)) >> 15;
      const int32_t w01 = ((32768 - fx) * fy) >> 15;
      const int32_t w11 = (fx * fy) >> 15;
      const int32_t v = (w00 * G::At(row0, ix) + w10 * G::At(row0, ix + 1) + w01 * G::At(row1, ix) +
                         w11 * G::At(row1, ix + 1) + 16384) >> 15;
      // Mirroring happens inside the row's own run, not across the patch: with a run of 3..9,
      // column 3 is written to 9, and the white margins stay where they are.
      out[mirror ? first[r] + last[r] - c : c] = static_cast<uint8_t>(v);
    }
  }
}

}  // namespace

// Finds the run of usable columns for each row, whitens the patch, then samples those runs. The
// four mapping values are also written when the format is unsupported, but not after an invalid
// parameter or a failed allocation.
int32_t QSMBD_qfCvtClr_rotate_resize_crop(MMEM_POOL pool, qfImage* patch, MPOINT corner,
                                          qfSize size, const QSVL_OFFSCREEN* src,
                                          int32_t mirror, int32_t orient, MPOINT centre,
                                          int32_t* c0, int32_t* c1, int32_t* c2, int32_t* c3) {
  if (orient < 5 || orient > 12) return MERR_INVALID_PARAM;
  if (!patch || !patch->data || !src || !c0 || !c1 || !c2 || !c3 || patch->width < 1 ||
      patch->height < 1 || patch->widthStep < patch->width)
    return MERR_INVALID_PARAM;
  const int32_t dw = patch->width, dh = patch->height;
  int32_t* first = static_cast<int32_t*>(MMemAlloc(pool, static_cast<uint64_t>(dh) * 4));
  int32_t* last = static_cast<int32_t*>(MMemAlloc(pool, static_cast<uint64_t>(dh) * 4));
  if (!first || !last) {
    MMemFree(pool, first);
    MMemFree(pool, last);
    return MERR_NO_MEMORY;
  }
  const Turn& t = kTurns[orient - 5];
  // One scale, taken from the widths, serves both axes; size.height is not read. A region 96 wide
  // for a patch 48 wide gives 2.0.
  const float scale = static_cast<float>(static_cast<double>(size.width) / dw);
  Mapping m;
  m.c0 = static_cast<int32_t>(scale * t.cosine * 32768.0f);
  m.c1 = static_cast<int32_t>(scale * t.sine * 32768.0f);
  const int64_t dx = static_cast<int64_t>(corner.x) - centre.x;
  const int64_t dy = static_cast<int64_t>(corner.y) - centre.y;
  // Turns the corner about the centre to get the source position of patch pixel (0, 0). With code
  // 5, centre (100, 100) and corner (60, 60), dx and dy are -40, c2 is 1486320 and c3 is 2797040,
  // about (45.36, 85.36).
  m.c2 = static_cast<int32_t>(static_cast<int64_t>(centre.x) * 32768 + dx * t.c + dy * t.s);
  m.c3 = static_cast<int32_t>(static_cast<int64_t>(centre.y) * 32768 - dx * t.s + dy * t.c);

  // Inside: the pixel and its right and lower neighbours are in the image.
  const int64_t limX = static_cast<int64_t>(src->i32Width) - 1;
  const int64_t limY = static_cast<int64_t>(src->i32Height) - 1;
  auto inside = [&](int32_t c, int32_t r) {
    const int64_t X = m.X(c, r), Y = m.Y(c, r);
    return X >= 0 && Y >= 0 && (X >> 15) < limX && (Y >> 15) < limY;
  };
  // The inside area is convex, so two inside corners on one side put that whole side inside, and a
  // run whose two ends are inside has no outside pixel between them. Scanning from the ends is
  // therefore enough.
  const bool topLeft = inside(0, 0), bottomLeft = inside(0, dh - 1);
  const bool topRight = inside(dw - 1, 0), bottomRight = inside(dw - 1, dh - 1);
  for (int32_t r = 0; r < dh; ++r) {
    int32_t f = 0, l = dw - 1;
    if (topLeft && bottomLeft && topRight && bottomRight) {
      // The whole row lies inside.
    } else if (topLeft && bottomLeft) {
      while (l >= f && !inside(l, r)) --l;
    } else if (topRight && bottomRight) {
      while (f <= l && !inside(f, r)) ++f;
    } else {
      while (f <= l && !inside(f, r)) ++f;
      while (l >= f && !inside(l, r)) --l;
    }
    // A row wholly outside ends with f = dw and l = dw - 1, an empty run.
    first[r] = f;
    last[r] = l;
  }

  // Must come before sampling, which writes only the runs; the row padding is filled too.
  for (int32_t r = 0; r < dh; ++r)
    std::memset(patch->data + static_cast<ptrdiff_t>(r) * patch->widthStep, 255,
                static_cast<size_t>(patch->widthStep));

  int32_t result = MERR_NONE;
  // Bilinear sampling needs a second column and row. When this or a pitch check fails, the patch
  // stays white and the result is still MERR_NONE; only an unknown format changes it.
  const bool usable = src->ppu8Plane[0] && src->i32Width >= 2 && src->i32Height >= 2;
  const bool mir = mirror != 0;
  switch (src->u32PixelArrayFormat) {
    case 0x601: case 0x603: case 0x605: case 0x701: case 0x801: case 0x802: case 0x803:
      if (usable && src->pi32Pitch[0] >= src->i32Width) Sample<Grey1>(patch, src, m, first, last, mir);
      break;
    case 0x501:
      if (usable && src->pi32Pitch[0] >= 2 * src->i32Width) Sample<GreyEven>(patch, src, m, first, last, mir);
      break;
    case 0x201:
      if (usable && src->pi32Pitch[0] >= 3 * src->i32Width) Sample<GreyBgr>(patch, src, m, first, last, mir);
      break;
    case 0x204:
      if (usable && src->pi32Pitch[0] >= 3 * src->i32Width) Sample<GreyRgb>(patch, src, m, first, last, mir);
      break;
    default:
      result = MERR_UNSUPPORTED;
      break;
  }
  MMemFree(pool, first);
  MMemFree(pool, last);
  *c0 = static_cast<int32_t>(m.c0);
  *c1 = static_cast<int32_t>(m.c1);
  *c2 = static_cast<int32_t>(m.c2);
  *c3 = static_cast<int32_t>(m.c3);
  return result;
}

}  // namespace qsmbd

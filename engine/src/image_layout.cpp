// Plane layouts of the engine's pixel formats: pitches rounded up to a
// multiple of 4, chroma planes sized by the format's subsampling.
#include "image_layout.h"

namespace opta_engine {

namespace {

// Describes pixel formats through two independent switches over the same numeric codes. LayoutOf
// turns a format and an image size into pitches and plane heights, while CopyGeometryOf gives the
// divisors and bytes per column that map a rectangle onto each plane. Both keep no state and leave
// the output untouched when they return false. A change to a format's subsampling has to be made
// in both switches.
inline int32_t Round4(int64_t v) { return static_cast<int32_t>((v + 3) & ~int64_t{3}); }

// Writes all seven fields, so unused planes end up with pitch 0 and height 0 whatever the caller's
// struct held before.
void Set(ImageLayout* o, int32_t planes, int32_t p0, int32_t p1, int32_t p2, int32_t h0, int32_t h1,
         int32_t h2) {
  o->planes = planes;
  o->pitch[0] = p0;
  o->pitch[1] = p1;
  o->pitch[2] = p2;
  o->height[0] = h0;
  o->height[1] = h1;
  o->height[2] = h2;
}

}  // namespace

bool LayoutOf(uint32_t format, int32_t w, int32_t h, ImageLayout* o) {
  // Widening first keeps products such as 2 * W in 64 bits until the rounded result is narrowed.
  const int64_t W = w;
  const int32_t luma = Round4(W);
  switch (format) {
    case 0x201: case 0x204:
    case 0x401: case 0x402: case 0x403: case 0x404:
      // Equals 3 * W rounded up to a multiple of 4: W = 5 gives 18, masked to 16, which holds the
      // 15 bytes of a row.
      Set(o, 1, static_cast<int32_t>(((W + 1) * 3) & ~int64_t{3}), 0, 0, h, 0, 0);
      return true;
    case 0x301: case 0x302: case 0x303: case 0x304:
      // Every 32-bit RGB code holds 4 bytes per pixel.
      Set(o, 1, static_cast<int32_t>(4 * W), 0, 0, h, 0, 0);
      return true;
    case 0x501: case 0x502: case 0x503: case 0x504:
    case 0x505: case 0x506: case 0x507: case 0x508:
      Set(o, 1, Round4(2 * W), 0, 0, h, 0, 0);
      return true;
    case 0x601: case 0x605:
      // Chroma is halved before rounding: W = 6, h = 4 gives a luma pitch of 8 and chroma pitches
      // of 4 (3 rounded up) with 2 rows.
      Set(o, 3, luma, Round4(W / 2), Round4(W / 2), h, h / 2, h / 2);
      return true;
    case 0x602: case 0x606:
      Set(o, 3, luma, luma, luma, h, h / 2, h / 2);
      return true;
    case 0x603: case 0x607:
      Set(o, 3, luma, Round4(W / 2), Round4(W / 2), h, h, h);
      return true;
    case 0x604: case 0x608:
      Set(o, 3, luma, luma, luma, h, h, h);
      return true;
    case 0x701:
      Set(o, 1, luma, 0, 0, h, 0, 0);
      return true;
    case 0x801: case 0x802:
      Set(o, 2, luma, luma, 0, h, h / 2, 0);
      return true;
    case 0x803:
      Set(o, 2, luma, luma, 0, h, h, 0);
      return true;
    default:
      return false;
  }
}

// Codes 0x201 and 0x204 have a layout but no case here, so they return false. Planes written as {}
// have zero divisors; loop only up to planes, or the mapping divides by zero.
bool CopyGeometryOf(uint32_t format, CopyGeometry* o) {
  const PlaneGeometry one{1, 1, 1};
  switch (format) {
    case 0x301: case 0x302: case 0x303: case 0x304:
      *o = {1, {{1, 1, 4}, {}, {}}};
      return true;
    case 0x401: case 0x402: case 0x403: case 0x404:
      *o = {1, {{1, 1, 3}, {}, {}}};
      return true;
    case 0x501: case 0x502: case 0x503: case 0x504:
    case 0x505: case 0x506: case 0x507: case 0x508:
      *o = {1, {{1, 1, 2}, {}, {}}};
      return true;
    case 0x601: case 0x605:
      *o = {3, {one, {2, 2, 1}, {2, 2, 1}}};
      return true;
    case 0x602: case 0x606:
      *o = {3, {one, {1, 2, 1}, {1, 2, 1}}};
      return true;
    case 0x603: case 0x607:
      *o = {3, {one, {2, 1, 1}, {2, 1, 1}}};
      return true;
    case 0x604: case 0x608:
      *o = {3, {one, one, one}};
      return true;
    case 0x701:
      *o = {1, {one, {}, {}}};
      return true;
    case 0x801: case 0x802:
      *o = {2, {one, {1, 2, 1}, {}}};
      return true;
    case 0x803:
      *o = {2, {one, one, {}}};
      return true;
    default:
      return false;
  }
}

}  // namespace opta_engine

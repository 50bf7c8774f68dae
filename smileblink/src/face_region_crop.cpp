// Upright face-region crop: a region of the caller's image, in any pixel
// format the detectors accept, resized with 16.16 bilinear sampling into an
// 8-bit grey patch, turned by a quarter turn or flipped vertically so the
// face stands upright, and optionally mirrored left-right.
#include <algorithm>
#include <cstdint>

#include "face_crop.h"

namespace qsmbd {

namespace {

// Samplers: Read() fetches the channels of pixel x of a row; Grey() forms
// the grey from (interpolated) channels.
template <int kStride, int kOffset>
struct ByteGrey {
  static constexpr int kChannels = 1;
  static constexpr int kRowBytes(int w) { return kStride * (w - 1) + kOffset + 1; }
  static void Read(const uint8_t* row, int32_t x, int32_t* ch) { ch[0] = row[kStride * x + kOffset]; }
  static int32_t Grey(const int32_t* ch) { return ch[0]; }
};

// Two bytes per pixel, grey in groups of eight bytes followed by eight others.
struct GroupedGrey {
  static constexpr int kChannels = 1;
  static constexpr int kRowBytes(int w) { return 16 * ((w - 1) >> 3) + ((w - 1) & 7) + 1; }
  static void Read(const uint8_t* row, int32_t x, int32_t* ch) { ch[0] = row[16 * (x >> 3) + (x & 7)]; }
  static int32_t Grey(const int32_t* ch) { return ch[0]; }
};

// B, G, R bytes (3 or 4 per pixel).
template <int kBytes>
struct Bgr {
  static constexpr int kChannels = 3;
  static constexpr int kRowBytes(int w) { return kBytes * w; }
  static void Read(const uint8_t* row, int32_t x, int32_t* ch) {
    const uint8_t* p = row + kBytes * x;
    ch[0] = p[2];  // R
    ch[1] = p[1];  // G
    ch[2] = p[0];  // B
  }
  static int32_t Grey(const int32_t* ch) { return (13938 * ch[0] + 46869 * ch[1] + 4730 * ch[2]) >> 16; }
};

// One little-endian 16-bit word per pixel; red in the low (kRedLow) or the
// high five bits.
template <bool kRedLow>
struct Rgb565 {
  static constexpr int kChannels = 3;
  static constexpr int kRowBytes(int w) { return 2 * w; }
  static void Read(const uint8_t* row, int32_t x, int32_t* ch) {
    const uint32_t word = row[2 * x] | (static_cast<uint32_t>(row[2 * x + 1]) << 8);
    const int32_t low = static_cast<int32_t>((word & 31u) << 3);
    const int32_t high = static_cast<int32_t>(((word >> 11) & 31u) << 3);
    ch[0] = kRedLow ? low : high;
    ch[1] = static_cast<int32_t>(((word >> 5) & 63u) << 2);
    ch[2] = kRedLow ? high : low;
  }
  static int32_t Grey(const int32_t* ch) { return (306 * ch[0] + 601 * ch[1] + 117 * ch[2]) >> 10; }
};

struct CropWalk {
  int64_t x0, y0;    // 16.16 position of patch pixel (0, 0)
  int64_t dxc, dyc;  // per patch column
  int64_t dxr, dyr;  // per patch row
  bool flipRows;
};

template <class S>
void CropLoop(qfImage* patch, const QSVL_OFFSCREEN* src, ptrdiff_t pitch, const CropWalk& walk,
              int32_t xLimit, int32_t yLimit, bool mirror) {
  const int32_t dw = patch->width;
  const int32_t dh = patch->height;
  const int32_t maxX = src->i32Width - 1;
  const int32_t maxY = src->i32Height - 1;
  const uint8_t* plane = src->ppu8Plane[0];
  for (int32_t r = 0; r < dh; ++r) {
    uint8_t* out = patch->data + static_cast<ptrdiff_t>(walk.flipRows ? dh - 1 - r : r) * patch->widthStep;
    int64_t X = walk.x0 + r * walk.dxr;
    int64_t Y = walk.y0 + r * walk.dyr;
    for (int32_t c = 0; c < dw; ++c, X += walk.dxc, Y += walk.dyc) {
      int32_t ix = static_cast<int32_t>(X >> 16), fx = static_cast<int32_t>(X & 0xFFFF);
      int32_t iy = static_cast<int32_t>(Y >> 16), fy = static_cast<int32_t>(Y & 0xFFFF);
      // Positions outside the image are pulled onto its border.
      if (ix < 0) ix = 0, fx = 0;
      if (iy < 0) iy = 0, fy = 0;
      if (ix > maxX) ix = maxX;
      if (iy > maxY) iy = maxY;
      const uint8_t* row0 = plane + iy * pitch;
      int32_t g00[3], g10[3], g01[3], g11[3];
      S::Read(row0, ix, g00);
      int32_t value[3];
      if (iy + 1 > yLimit || ix + 1 > xLimit) {
        for (int k = 0; k < S::kChannels; ++k) value[k] = g00[k];
      } else {
        // At the image's last column or row the neighbour repeats it.
        const int32_t ix1 = ix < maxX ? ix + 1 : ix;
        const uint8_t* row1 = iy < maxY ? row0 + pitch : row0;
        S::Read(row0, ix1, g10);
        S::Read(row1, ix, g01);
        S::Read(row1, ix1, g11);
        for (int k = 0; k < S::kChannels; ++k) {
          const int32_t top = ((g10[k] - g00[k]) * fx + (g00[k] << 16)) >> 16;
          const int32_t bottom = ((g11[k] - g01[k]) * fx + (g01[k] << 16)) >> 16;
          value[k] = ((bottom - top) * fy + (top << 16)) >> 16;
        }
      }
      out[mirror ? dw - 1 - c : c] = static_cast<uint8_t>(S::Grey(value));
    }
  }
}

template <class S>
void CropWith(qfImage* patch, MPOINT corner, qfSize size, const QSVL_OFFSCREEN* src,
              bool mirror, int32_t orient, ptrdiff_t pitch) {
  const int32_t dw = patch->width, dh = patch->height;
  const int64_t w = size.width & 0xFFFF, h = size.height;
  const int64_t x0 = corner.x, y0 = corner.y;
  CropWalk walk{};
  if (orient == 2 || orient == 3) {
    const int64_t sx = dw ? (h << 16) / dw : 1;
    const int64_t sy = dh ? (w << 16) / dh : 1;
    if (orient == 2) {
      walk = {x0 * 65536, (y0 + h) * 65536, 0, -sx, sy, 0, false};
    } else {
      walk = {(x0 + w) * 65536, y0 * 65536, 0, sx, -sy, 0, false};
    }
  } else {
    const int64_t sx = dw ? (w << 16) / dw : 1;
    const int64_t sy = dh ? (h << 16) / dh : 1;
    walk = {x0 * 65536, y0 * 65536, sx, 0, 0, sy, orient == 4};
  }
  // Interpolation reads up to one column and row past the region; at the
  // region's far edge the pixel itself is taken.
  const int32_t xLimit = static_cast<int32_t>(std::min<int64_t>(x0 + w, INT32_MAX));
  const int32_t yLimit = static_cast<int32_t>(std::min<int64_t>(y0 + h, INT32_MAX));
  if (src->pi32Pitch[0] < S::kRowBytes(src->i32Width)) return;
  CropLoop<S>(patch, src, pitch, walk, xLimit, yLimit, mirror);
}

}  // namespace

int32_t QSMBD_qfCvtSizeColor(qfImage* patch, MPOINT corner, qfSize size,
                             const QSVL_OFFSCREEN* src, int32_t mirror, int32_t orient) {
  if (!patch || !patch->data || patch->height < 1 || patch->width < 0 || !src ||
      !src->ppu8Plane[0] || src->i32Width < 1 || src->i32Height < 1)
    return 0;
  if (patch->widthStep < patch->width) return 0;
  if (size.width < 0 || size.width >= 32768 || size.height < 0 || size.height >= 32768) return 0;
  if (!(orient >= 1 && orient <= 4) && orient != 13) return 0;
  const bool m = mirror != 0;
  const ptrdiff_t pitch = src->pi32Pitch[0];
  switch (src->u32PixelArrayFormat) {
    case 0x601: case 0x603: case 0x605: case 0x701: case 0x801: case 0x802: case 0x803:
      CropWith<ByteGrey<1, 0>>(patch, corner, size, src, m, orient, pitch);
      break;
    case 0x501: case 0x502:
      CropWith<ByteGrey<2, 0>>(patch, corner, size, src, m, orient, pitch);
      break;
    case 0x503: case 0x504:
      CropWith<ByteGrey<2, 1>>(patch, corner, size, src, m, orient, pitch);
      break;
    case 0xB03:
      CropWith<GroupedGrey>(patch, corner, size, src, m, orient, pitch);
      break;
    case 0x201:
      CropWith<Bgr<3>>(patch, corner, size, src, m, orient, pitch);
      break;
    case 0x302:
      CropWith<Bgr<4>>(patch, corner, size, src, m, orient, pitch);
      break;
    case 0x101:
      CropWith<Rgb565<true>>(patch, corner, size, src, m, orient, (pitch / 2) * 2);
      break;
    case 0x105:
      CropWith<Rgb565<false>>(patch, corner, size, src, m, orient, (pitch / 2) * 2);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace qsmbd

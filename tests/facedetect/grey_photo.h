// Grey photos for the face detector's tests on real data: decoding a JPEG's
// luma, quarter and half turns, and an NV21 image over a photo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../jpeg/jpeg_test_util.h"
#include "facedetect/qfd_face_detector.h"

namespace grey_photo {

struct Grey {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> px;
};

// The luma of a JPEG file (an empty image when it does not decode); with
// `even_size` cut to even width and height, as NV21 wants.
inline Grey DecodeGrey(const std::string& path, bool even_size) {
  const jpeg_test::Decoded d = jpeg_test::DecodeAll(jpeg_test::ReadFile(path));
  Grey g;
  if (d.createResult != JPG_OK || d.decodeResult != JPG_OK || d.planes.empty()) return g;
  g.w = static_cast<int32_t>(d.width) & (even_size ? ~1 : ~0);
  g.h = static_cast<int32_t>(d.height) & (even_size ? ~1 : ~0);
  g.px.resize(static_cast<size_t>(g.w) * g.h);
  for (int32_t y = 0; y < g.h; ++y)
    for (int32_t x = 0; x < g.w; ++x)
      g.px[static_cast<size_t>(y) * g.w + x] = d.planes[0].at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  return g;
}

// turns: 0 none, 1 a quarter turn counter-clockwise as viewed (crown to the
// left edge), 2 a half turn, 3 a quarter turn clockwise (crown to the right).
inline Grey Turn(const Grey& s, int32_t turns) {
  if (turns == 0) return s;
  Grey d;
  d.w = turns == 2 ? s.w : s.h;
  d.h = turns == 2 ? s.h : s.w;
  d.px.resize(s.px.size());
  for (int32_t y = 0; y < d.h; ++y)
    for (int32_t x = 0; x < d.w; ++x) {
      const int32_t sx = turns == 1 ? s.w - 1 - y : turns == 3 ? y : s.w - 1 - x;
      const int32_t sy = turns == 1 ? x : turns == 3 ? s.h - 1 - x : s.h - 1 - y;
      d.px[static_cast<size_t>(y) * d.w + x] = s.px[static_cast<size_t>(sy) * s.w + sx];
    }
  return d;
}

// An NV21 image over a grey photo's pixels with one chroma pair (u, v)
// everywhere; the photo must outlive it.
struct Nv21View {
  std::vector<uint8_t> chroma;
  QSVL_OFFSCREEN img{};
  Nv21View(Grey& g, uint8_t u, uint8_t v) : chroma(static_cast<size_t>(g.w) * (g.h / 2)) {
    for (size_t i = 0; i + 1 < chroma.size(); i += 2) chroma[i] = v, chroma[i + 1] = u;
    img.u32PixelArrayFormat = QSVL_FORMAT_NV21;
    img.i32Width = g.w;
    img.i32Height = g.h;
    img.ppu8Plane[0] = g.px.data();
    img.pi32Pitch[0] = g.w;
    img.ppu8Plane[1] = chroma.data();
    img.pi32Pitch[1] = g.w;
  }
};

}  // namespace grey_photo

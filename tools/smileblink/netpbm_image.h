// Reads the grey (P5) and colour (P6) Netpbm images the eye tools take:
// the luma plane always, and for colour images the 2 x 2 averaged chroma
// in NV21 order (V, U), as a camera frame would carry it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace smileblink_tools {

struct NetpbmImage {
  int width = 0, height = 0;
  std::vector<uint8_t> luma;
  std::vector<uint8_t> vu;  // width x height / 2 interleaved V, U; empty for grey input
};

inline bool ReadNetpbm(const std::string& path, NetpbmImage* img) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxv = 0;
  if (!(f >> magic >> w >> h >> maxv) || (magic != "P5" && magic != "P6") || maxv != 255 || w < 2 ||
      h < 2 || w > 8000 || h > 8000)
    return false;
  f.get();
  const bool colour = magic == "P6";
  const size_t n = static_cast<size_t>(w) * h;
  std::vector<uint8_t> px(colour ? 3 * n : n);
  f.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
  if (static_cast<size_t>(f.gcount()) != px.size()) return false;
  img->width = w;
  img->height = h;
  img->vu.clear();
  if (!colour) {
    img->luma = std::move(px);
    return true;
  }
  // Full-range BT.601 (the JPEG convention of a camera's NV21 frame).
  img->luma.resize(n);
  std::vector<int> cb(n), cr(n);
  for (size_t i = 0; i < n; ++i) {
    const int r = px[3 * i], g = px[3 * i + 1], b = px[3 * i + 2];
    img->luma[i] = static_cast<uint8_t>(std::clamp((19595 * r + 38470 * g + 7471 * b + 32768) >> 16, 0, 255));
    cb[i] = std::clamp(((-11056 * r - 21712 * g + 32768 * b + 32768) >> 16) + 128, 0, 255);
    cr[i] = std::clamp(((32768 * r - 27440 * g - 5328 * b + 32768) >> 16) + 128, 0, 255);
  }
  img->vu.assign(static_cast<size_t>(w) * (h / 2), 128);
  for (int y = 0; y + 1 < h; y += 2)
    for (int x = 0; x + 1 < w; x += 2) {
      const size_t a = static_cast<size_t>(y) * w + x, b = a + w;
      const size_t o = static_cast<size_t>(y / 2) * w + x;
      img->vu[o] = static_cast<uint8_t>((cr[a] + cr[a + 1] + cr[b] + cr[b + 1] + 2) / 4);
      img->vu[o + 1] = static_cast<uint8_t>((cb[a] + cb[a + 1] + cb[b] + cb[b + 1] + 2) / 4);
    }
  return true;
}

}  // namespace smileblink_tools

// Test helpers of the registration tests: grey frames (PGM decodes of the
// street sequence), owned working images, and the OpenCV fixture files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qsvl_offscreen.h"
#include "registration/feature_track.h"
#include "registration/working_images.h"

namespace tracking_test {

// A grey image with tightly packed rows: the width is also the row step.
struct Grey {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  uint8_t& at(int x, int y) { return px[size_t(y) * w + x]; }
  uint8_t at(int x, int y) const { return px[size_t(y) * w + x]; }
  // The descriptor borrows px and copies no pixels, so it holds only while this Grey lives and px
  // is not resized. It is not const because the plane pointer it hands out is writable.
  QSVL_OFFSCREEN Desc() {
    QSVL_OFFSCREEN d{};
    d.u32PixelArrayFormat = QSVL_FORMAT_GRAY;
    d.i32Width = w;
    d.i32Height = h;
    d.ppu8Plane[0] = px.data();
    d.pi32Pitch[0] = w;
    return d;
  }
};

// Reads a binary 8-bit PGM. A missing file, another magic, another maximum or too few pixel bytes
// give false, and by then w and h may already have been overwritten.
inline bool LoadPgm(const std::string& path, Grey* g) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::string magic;
  int maxval;
  f >> magic >> g->w >> g->h >> maxval;
  // Takes exactly one whitespace byte after the maximum. Skipping more would swallow leading
  // pixels whose values happen to be whitespace codes.
  f.get();
  if (magic != "P5" || maxval != 255) return false;
  g->px.resize(size_t(g->w) * g->h);
  f.read(reinterpret_cast<char*>(g->px.data()), std::streamsize(g->px.size()));
  // A read that ends early sets the stream's fail bit, so a truncated file gives false here.
  return bool(f);
}

inline std::string FramePath(int n) {
  // Three zeros are fixed, so n needs three digits for a six-digit name: 100 gives
  // frame_000100.pgm.
  return std::string(OPTA_STREET_FRAMES_DIR) + "/frame_000" + std::to_string(n) + ".pgm";
}

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body; in a
// helper the test would carry on.
#define OPTA_REQUIRE_FRAME(n, grey)                                                     \
  do {                                                                                  \
    if (!tracking_test::LoadPgm(tracking_test::FramePath(n), &(grey)))                 \
      GTEST_SKIP() << "street frame " << (n) << " not decoded (needs the data and djpeg)"; \
  } while (0)

// Rows of whitespace-separated numbers of a fixture file.
inline std::vector<std::vector<double>> ReadFixture(const std::string& name) {
  // A line is read up to its first token that is not a number, so a text line gives an empty row
  // and is dropped. A missing file gives no rows at all, which callers have to check for.
  std::vector<std::vector<double>> rows;
  std::ifstream f(std::string(OPTA_REGISTRATION_FIXTURES) + "/" + name);
  std::string line;
  while (std::getline(f, line)) {
    std::istringstream s(line);
    std::vector<double> row;
    double v;
    while (s >> v) row.push_back(v);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

// Blocky noise (block x block squares of random grey): corners everywhere.
inline Grey Noise(int w, int h, uint32_t seed, int block = 3) {
  Grey g;
  g.w = w;
  g.h = h;
  g.px.resize(size_t(w) * h);
  std::mt19937 rng(seed);
  // The extra block covers a partial one at the edge: for w = 37 and block = 4 there are 10
  // blocks, and x = 36 falls into block 9.
  const int bw = w / block + 1;
  std::vector<uint8_t> blocks(size_t(bw) * (h / block + 1));
  for (auto& b : blocks) b = uint8_t(rng());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) g.at(x, y) = blocks[size_t(y / block) * bw + x / block];
  return g;
}

// Frees with the same null first argument the images are created with.
struct U8Deleter {
  void operator()(ImageU8* i) const { ImagePreprocess__FreeImageU8(nullptr, i); }
};
struct S8Deleter {
  void operator()(ImageS8* i) const { ImagePreprocess__FreeImageS8(nullptr, i); }
};
using U8 = std::unique_ptr<ImageU8, U8Deleter>;
using S8 = std::unique_ptr<ImageS8, S8Deleter>;

// Copies pixel by pixel because the pitch of the image can be larger than the width, while Grey
// has no padding.
inline U8 ToImageU8(const Grey& g) {
  U8 img(ImagePreprocess_CreateImageU8(nullptr, g.w, g.h));
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) img->data[size_t(y) * img->pitch + x] = g.at(x, y);
  return img;
}

// A reference pyramid with gradients and a current pyramid, built with the
// library's own functions.
struct Pyramids {
  // The arrays hold 8 levels, so n must not exceed 8. The raw arrays borrow the images the smart
  // pointers own, and entries from n on stay null.
  int levels = 0;
  U8 ref[8], cur[8];
  S8 dx[8], dy[8];
  ImageU8* ref_raw[8] = {};
  ImageU8* cur_raw[8] = {};
  ImageS8* dx_raw[8] = {};
  ImageS8* dy_raw[8] = {};

  // Sizes come from a alone, so b must have the same size. The current pyramid is filled while the
  // levels are created; the reference levels above 0 are only allocated at that point.
  Pyramids(const Grey& a, const Grey& b, int n) : levels(n) {
    std::vector<uint32_t> scratch(size_t(3) * a.w + 16);
    for (int l = 0; l < n; ++l) {
      if (l == 0) {
        ref[0] = ToImageU8(a);
        cur[0] = ToImageU8(b);
      } else {
        ref[l].reset(ImagePreprocess_CreateImageU8(nullptr, a.w >> l, a.h >> l));
        cur[l].reset(ImagePreprocess_CreateImageU8(nullptr, a.w >> l, a.h >> l));
        ImagePreprocess_CalcDownSample(scratch.data(), cur[l - 1].get(), cur[l].get());
      }
      dx[l].reset(ImagePreprocess_CreateImageS8(nullptr, a.w >> l, a.h >> l));
      dy[l].reset(ImagePreprocess_CreateImageS8(nullptr, a.w >> l, a.h >> l));
    }
    // Runs upwards because each call writes ref[l + 1], which the next call reads for its own
    // gradients. The last level has no successor and gets gradients only.
    for (int l = 0; l < n; ++l)
      ImagePreprocess_CalcDownSampleAndDxDy(scratch.data(), ref[l].get(), dx[l].get(), dy[l].get(),
                                            l + 1 < n ? ref[l + 1].get() : nullptr);
    for (int l = 0; l < n; ++l) {
      ref_raw[l] = ref[l].get();
      cur_raw[l] = cur[l].get();
      dx_raw[l] = dx[l].get();
      dy_raw[l] = dy[l].get();
    }
  }
};

}  // namespace tracking_test

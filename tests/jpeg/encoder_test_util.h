// Helpers for the JPEG encoder tests: a growable memory stream behind the
// stream callback, a PPM reader, the input buffers of every layout built
// from one full-resolution YCbCr (or RGB) picture, and one-call encoding.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "jpeg/qjl_jpeg_encoder.h"

namespace enc_test {

// Output stream: writes grow the buffer; seek and tell as a file.
struct OutStream {
  std::vector<uint8_t> data;
  // Stays within data.size(): a seek past the end is refused and a write grows the data before
  // moving on, so no gap of unwritten bytes can form.
  size_t pos = 0;
  size_t failAfter = SIZE_MAX;  // bytes accepted before writes fall short
};

// The meaning of the result depends on the operation: bytes taken for a write, 0 or -1 for a seek,
// the position for a tell, and 0 for an operation not handled here.
inline int64_t OutStreamFn(uint32_t op, void* stream, void* param) {
  auto* s = static_cast<OutStream*>(stream);
  switch (op) {
    case QJL_STREAM_OP_WRITE: {
      auto* d = static_cast<qjlJpgStreamData*>(param);
      size_t n = d->size;
      // The limit is compared with the position, not with a running total. With failAfter 100 and
      // pos 90, a write of 20 takes 10 bytes and returns 10; the next one at that position returns
      // 0, and a seek back makes room again.
      if (s->pos + n > s->failAfter) n = s->failAfter > s->pos ? s->failAfter - s->pos : 0;
      // Growing only past the current end lets a write after a seek back overwrite earlier bytes
      // and keep those behind them.
      if (s->pos + n > s->data.size()) s->data.resize(s->pos + n);
      if (n > 0) std::memcpy(s->data.data() + s->pos, d->buffer, n);
      s->pos += n;
      return int64_t(n);
    }
    case QJL_STREAM_OP_SEEK: {
      auto* p = static_cast<qjlJpgStreamSeekPos*>(param);
      // Origin 0 counts from the start, 1 from the end of the data, and any other value from the
      // current position.
      int64_t base = p->origin == 0 ? 0 : p->origin == 1 ? int64_t(s->data.size()) : int64_t(s->pos);
      int64_t t = base + int64_t(p->offset);
      if (t < 0 || t > int64_t(s->data.size())) return -1;
      s->pos = size_t(t);
      return 0;
    }
    case QJL_STREAM_OP_TELL: return int64_t(s->pos);
    default: return 0;
  }
}

struct Rgb {
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> px;  // R G B
};

// Any failure gives an empty picture with w and h of 0, so callers can test for that. A header
// with a '#' comment line also fails, because the number extraction stops at it.
inline Rgb ReadPpm(const std::string& path) {
  Rgb img;
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  uint32_t maxval = 0;
  if (!(f >> magic >> img.w >> img.h >> maxval) || magic != "P6" || maxval != 255) return Rgb{};
  // Extraction stops right after maxval, so exactly one separator byte is dropped. Skipping
  // whitespace in general could swallow pixels whose values happen to be whitespace codes.
  f.get();
  img.px.resize(size_t(img.w) * img.h * 3);
  f.read(reinterpret_cast<char*>(img.px.data()), std::streamsize(img.px.size()));
  if (!f) return Rgb{};
  return img;
}

// Rows wrap round when h exceeds src.h, which repeats the picture downwards. Columns do not wrap:
// w must not exceed src.w, and src must not be empty.
inline Rgb Crop(const Rgb& src, uint32_t w, uint32_t h) {
  Rgb out;
  out.w = w;
  out.h = h;
  out.px.resize(size_t(w) * h * 3);
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(&out.px[size_t(y) * w * 3], &src.px[(size_t(y % src.h) * src.w) * 3], size_t(w) * 3);
  return out;
}

// A synthetic picture with gradients, edges and noise (for sizes no file has).
inline Rgb Synthetic(uint32_t w, uint32_t h, uint32_t seed = 1) {
  Rgb img;
  img.w = w;
  img.h = h;
  img.px.resize(size_t(w) * h * 3);
  uint32_t s = seed * 2654435761u + 1;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // A linear congruential step modulo 2^32, so the same size and seed give the same noise. The
      // noise comes from bits 24 to 27 because the low bits of such a generator repeat after short
      // cycles.
      s = s * 1664525u + 1013904223u;
      int noise = int((s >> 24) & 15) - 8;
      int edge = ((x / 11 + y / 7) & 1) ? 60 : 0;
      int v[3] = {int(x * 255 / (w + 1)) + noise, int(y * 255 / (h + 1)) + edge - 30 + noise,
                  128 + int(60 * std::sin(x * 0.2 + y * 0.05)) + noise};
      // Clamping is needed since the sums leave the byte range: in the top row the second channel
      // can be 0 + 0 - 30 - 8 = -38, which would wrap to 218.
      for (int c = 0; c < 3; ++c) img.px[(size_t(y) * w + x) * 3 + c] = uint8_t(v[c] < 0 ? 0 : v[c] > 255 ? 255 : v[c]);
    }
  return img;
}

// Full-resolution Y, Cb, Cr (JFIF).
struct Ycc {
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> p[3];
};

inline Ycc ToYcc(const Rgb& img) {
  Ycc out;
  out.w = img.w;
  out.h = img.h;
  for (auto& p : out.p) p.resize(size_t(img.w) * img.h);
  for (size_t i = 0; i < size_t(img.w) * img.h; ++i) {
    double r = img.px[3 * i], g = img.px[3 * i + 1], b = img.px[3 * i + 2];
    double v[3] = {0.299 * r + 0.587 * g + 0.114 * b, -0.168736 * r - 0.331264 * g + 0.5 * b + 128,
                   0.5 * r - 0.418688 * g - 0.081312 * b + 128};
    // The clamp comes before the rounding. Pure blue gives Cb = 0.5 * 255 + 128 = 255.5, which
    // would round to 256 and wrap to 0 as a byte.
    for (int c = 0; c < 3; ++c) out.p[c][i] = uint8_t(std::lround(v[c] < 0 ? 0 : v[c] > 255 ? 255 : v[c]));
  }
  return out;
}

// Chroma subsampled by factors fx, fy (plain means).
inline std::vector<uint8_t> Subsample(const std::vector<uint8_t>& p, uint32_t w, uint32_t h, uint32_t fx,
                                      uint32_t fy, uint32_t* cw, uint32_t* ch) {
  *cw = (w + fx - 1) / fx;
  *ch = (h + fy - 1) / fy;
  std::vector<uint8_t> out(size_t(*cw) * *ch);
  for (uint32_t y = 0; y < *ch; ++y)
    for (uint32_t x = 0; x < *cw; ++x) {
      // n counts the samples that really exist, so blocks cut by the right or bottom edge average
      // only those. With w = 5 and fx = 2 there are 3 output columns, the last one taken from a
      // single source column. The rounded-up size keeps n above 0.
      uint32_t sum = 0, n = 0;
      for (uint32_t dy = 0; dy < fy && y * fy + dy < h; ++dy)
        for (uint32_t dx = 0; dx < fx && x * fx + dx < w; ++dx, ++n) sum += p[size_t(y * fy + dy) * w + x * fx + dx];
      out[size_t(y) * *cw + x] = uint8_t((sum + n / 2) / n);
    }
  return out;
}

// Input buffers of one layout, with padded pitches.
struct Input {
  // The planes point into these vectors. Moving an Input keeps them valid, but a copy's planes
  // would still point into the buffers of the source.
  std::vector<uint8_t> buf[3];
  uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  int32_t pitches[3] = {0, 0, 0};
};

constexpr uint32_t kPad = 5;  // bytes beyond each row

inline uint32_t ResolvedSampling(uint32_t layout, uint32_t sampling) {
  // Indexed by layout, which must be below 24. An entry of 0 or more forces that sampling, -1
  // keeps the caller's, and -2 allows only 0 or 1, so a request of 3 becomes 1.
  static const int8_t fixed[24] = {4, 0, 1, 2, 3, -1, -1, -2, -2, -2, -2, 2, 2, 2, 2, 3, -1, -1, 5, -1, -1, 0, 0, -1};
  if (fixed[layout] >= 0) return uint32_t(fixed[layout]);
  if (fixed[layout] == -2) return sampling > 1 ? 1 : sampling;
  return sampling;
}

// Sampling 0 halves chroma both ways, 1 only across, 2 only down; other values keep it at full
// size.
inline void ChromaFactors(uint32_t sampling, uint32_t* fx, uint32_t* fy) {
  *fx = (sampling == 0 || sampling == 1) ? 2 : 1;
  *fy = (sampling == 0 || sampling == 2) ? 2 : 1;
}

// Builds the input of a YCbCr or RGB layout from one picture.
inline Input MakeInput(uint32_t layout, uint32_t sampling, const Rgb& rgb, const Ycc& ycc) {
  Input in;
  const uint32_t w = rgb.w, h = rgb.h;
  const uint32_t s = ResolvedSampling(layout, sampling);
  auto plane = [&](int k, const std::vector<uint8_t>& src, uint32_t pw, uint32_t ph) {
    in.pitches[k] = int32_t(pw + kPad);
    // The padding keeps the fill value 0xA5, so an encoder that ignored the pitch would pick up
    // foreign bytes and change its output.
    in.buf[k].assign(size_t(in.pitches[k]) * ph, 0xA5);
    for (uint32_t y = 0; y < ph; ++y) std::memcpy(&in.buf[k][size_t(y) * in.pitches[k]], &src[size_t(y) * pw], pw);
    in.planes[k] = in.buf[k].data();
  };
  uint32_t fx = 1, fy = 1, cw = w, ch = h;
  ChromaFactors(s, &fx, &fy);
  std::vector<uint8_t> cb, cr;
  // Sampling 4 has no chroma, so cb and cr stay empty; the cases below that read them have a
  // sampling fixed or limited to another value.
  if (s != 4) {
    cb = Subsample(ycc.p[1], w, h, fx, fy, &cw, &ch);
    cr = Subsample(ycc.p[2], w, h, fx, fy, &cw, &ch);
  }
  switch (layout) {
    case QJL_LAYOUT_GREY: plane(0, ycc.p[0], w, h); break;
    case QJL_LAYOUT_I420: case QJL_LAYOUT_I422: case QJL_LAYOUT_I440: case QJL_LAYOUT_I444:
      plane(0, ycc.p[0], w, h); plane(1, cb, cw, ch); plane(2, cr, cw, ch); break;
    case QJL_LAYOUT_NV12: case QJL_LAYOUT_NV21: {
      plane(0, ycc.p[0], w, h);
      std::vector<uint8_t> uv(size_t(cw) * 2 * ch);
      for (size_t i = 0; i < size_t(cw) * ch; ++i) {
        uv[2 * i] = layout == QJL_LAYOUT_NV12 ? cb[i] : cr[i];
        uv[2 * i + 1] = layout == QJL_LAYOUT_NV12 ? cr[i] : cb[i];
      }
      plane(1, uv, cw * 2, ch);
      // Both chroma pointers share one interleaved buffer, one byte apart. After the swap for
      // NV21, planes[1] points at the first Cb and planes[2] at the first Cr in either byte order.
      in.planes[2] = in.planes[1] + 1;
      if (layout == QJL_LAYOUT_NV21) std::swap(in.planes[1], in.planes[2]);
      in.pitches[2] = in.pitches[1];
      break;
    }
    case QJL_LAYOUT_YUYV: case QJL_LAYOUT_UYVY: case QJL_LAYOUT_YVYU: case QJL_LAYOUT_VYUY: {
      // 4:2:2 pairs on every row; with 4:2:0 the even rows carry the chroma
      // that is coded (odd rows carry other values, which must be skipped).
      static const int pos[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {0, 3, 2, 1}, {1, 2, 3, 0}};  // Y0 Cb Y1 Cr
      // The subtraction needs the four layout constants to be consecutive and in the order of the
      // table rows.
      const int* p = pos[layout - QJL_LAYOUT_YUYV];
      const uint32_t pw = (w + 1) / 2 * 4;
      std::vector<uint8_t> packed(size_t(pw) * h);
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x2 = 0; x2 < (w + 1) / 2; ++x2) {
          uint8_t* q = &packed[size_t(y) * pw + 4 * x2];
          q[p[0]] = ycc.p[0][size_t(y) * w + 2 * x2];
          // An odd width leaves the last pair without a second pixel, so its luma is repeated: w =
          // 5 makes three pairs, and the third uses column 4 twice.
          q[p[2]] = ycc.p[0][size_t(y) * w + (2 * x2 + 1 < w ? 2 * x2 + 1 : 2 * x2)];
          const bool coded = s == 1 || (y % 2) == 0;
          const uint32_t cy = s == 1 ? y : y / 2;
          q[p[1]] = coded ? cb[size_t(cy) * cw + x2] : 7;
          q[p[3]] = coded ? cr[size_t(cy) * cw + x2] : 7;
        }
      plane(0, packed, pw, h);
      break;
    }
    case QJL_LAYOUT_YC440_CB: case QJL_LAYOUT_YC440_CR: case QJL_LAYOUT_CY440_CB: case QJL_LAYOUT_CY440_CR: {
      const bool yOdd = layout >= QJL_LAYOUT_CY440_CB;
      const bool cbEven = layout == QJL_LAYOUT_YC440_CB || layout == QJL_LAYOUT_CY440_CB;
      const uint32_t pw = 2 * w;
      std::vector<uint8_t> packed(size_t(pw) * h);
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
          uint8_t* q = &packed[size_t(y) * pw + 2 * x];
          q[yOdd ? 1 : 0] = ycc.p[0][size_t(y) * w + x];
          const bool even = (y % 2) == 0;
          // Each row carries one chroma component for all its columns, and two neighbouring rows
          // share a chroma row. With cbEven, rows 4 and 5 hold the Cb and Cr of chroma row 2.
          q[yOdd ? 0 : 1] = (even == cbEven) ? cb[size_t(y / 2) * cw + x] : cr[size_t(y / 2) * cw + x];
        }
      plane(0, packed, pw, h);
      break;
    }
    case QJL_LAYOUT_YCC_PACKED: {
      std::vector<uint8_t> packed(size_t(w) * 3 * h);
      for (size_t i = 0; i < size_t(w) * h; ++i)
        for (int c = 0; c < 3; ++c) packed[3 * i + c] = ycc.p[c][i];
      plane(0, packed, w * 3, h);
      break;
    }
    case QJL_LAYOUT_RGB24: plane(0, rgb.px, w * 3, h); break;
    case QJL_LAYOUT_RGB_PLANAR: {
      std::vector<uint8_t> ch3[3];
      for (int c = 0; c < 3; ++c) {
        ch3[c].resize(size_t(w) * h);
        for (size_t i = 0; i < size_t(w) * h; ++i) ch3[c][i] = rgb.px[3 * i + c];
      }
      // One pitch serves all three planes.
      for (int c = 0; c < 3; ++c) plane(c, ch3[c], w, h);
      break;
    }
    case QJL_LAYOUT_RGB565: {
      std::vector<uint8_t> px(size_t(w) * 2 * h);
      for (size_t i = 0; i < size_t(w) * h; ++i) {
        // Red takes the top 5 bits, green 6 and blue 5: (255, 128, 8) becomes 31, 32 and 1, packed
        // as 0xFC01. The copy below stores it in the byte order of the host.
        uint16_t v = uint16_t(((rgb.px[3 * i] >> 3) << 11) | ((rgb.px[3 * i + 1] >> 2) << 5) | (rgb.px[3 * i + 2] >> 3));
        std::memcpy(&px[2 * i], &v, 2);
      }
      plane(0, px, w * 2, h);
      break;
    }
    // A layout without a case returns null planes and zero pitches.
    default: break;
  }
  return in;
}

struct Settings {
  uint32_t layout = QJL_LAYOUT_I420;
  uint32_t sampling = 0;
  uint32_t quality = 75;
  uint32_t restart = 0;
  uint32_t mode = 1;
  uint32_t bufferSize = 0;
  uint32_t rowsPerCall = 0;  // 0: all rows in one call
  void (*tweak)(qjlJpgEncoder) = nullptr;  // run after creation
};

// Encodes the whole picture; result code of the first failing call.
inline qjlJpgResult Encode(const Settings& s, uint32_t w, uint32_t h, Input& in, std::vector<uint8_t>* out) {
  OutStream os;
  qjlJpgEncCreateParam p{};
  p.stream = &os;
  p.streamFn = OutStreamFn;
  p.width = w;
  p.height = h;
  p.layout = s.layout;
  p.sampling = s.sampling;
  p.bufferSize = s.bufferSize;
  qjlJpgEncoder e = nullptr;
  qjlJpgResult r = qjlJpgEncoderCreate(&e, &p);
  if (r != JPG_OK) return r;
  // Runs before the three properties below are set, so a tweak to quality, restart or mode is
  // followed by the values from Settings.
  if (s.tweak != nullptr) s.tweak(e);
  uint32_t q = s.quality, rst = s.restart, mode = s.mode;
  r = qjlJpgEncoderSetProp(e, QJL_ENC_PROP_QUALITY, &q, 4);
  if (r == JPG_OK) r = qjlJpgEncoderSetProp(e, QJL_ENC_PROP_RESTART, &rst, 4);
  if (r == JPG_OK) r = qjlJpgEncoderSetProp(e, QJL_ENC_PROP_QUALITY_MODE, &mode, 4);
  uint32_t first = 0;
  while (r == JPG_OK && first < h) {
    // The last call gets only what is left: 20 rows at 8 per call go in as 8, 8 and 4. The plane
    // pointers stay at the top of the picture, and first tells where the call starts.
    uint32_t lines = s.rowsPerCall == 0 ? h : (s.rowsPerCall < h - first ? s.rowsPerCall : h - first);
    r = qjlJpgEncoderScanlines(e, in.planes, in.pitches, &first, &lines);
    first += lines;
  }
  // Destroyed even after a failure, and before the bytes are copied out, so anything written at
  // this point is included. Its result counts only if no earlier call failed.
  qjlJpgResult d = qjlJpgEncoderDestroy(e);
  if (r == JPG_OK) r = d;
  *out = os.data;
  return r;
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; its result matters
  // because buffered bytes may fail only when flushed.
  return std::fclose(f) == 0 && ok;
}

}  // namespace enc_test

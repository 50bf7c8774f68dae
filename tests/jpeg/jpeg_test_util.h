// Helpers for the JPEG decoder tests: a memory stream behind the stream
// callback, file reading, and whole-image decoding into planes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "jpeg/qjl_jpeg_decoder.h"

namespace jpeg_test {

// Feeds a JPEG held in memory to the decoder through its stream callback and gathers the pixels
// into planes that tests can compare. MemStream holds the bytes and the read position, MemStreamFn
// serves the decoder's requests from it, and DecoderOnMemory ties both to a decoder's lifetime.
// DecodeAll builds on these to fill tightly packed planes sized by AllocPlanes, which MaxPlaneDiff
// and ReadMcuAndCompare then check, while DecodeInBands drives a decoder of its own and keeps only
// the result code. The stream borrows its bytes, so the source buffer must outlive any decoder
// reading from it.
struct MemStream {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
};

// The type behind param depends on op, so each case casts it for itself. Operations not handled
// here return 0.
inline int64_t MemStreamFn(uint32_t op, void* stream, void* param) {
  auto* s = static_cast<MemStream*>(stream);
  switch (op) {
    case QJL_STREAM_OP_READ: {
      auto* d = static_cast<qjlJpgStreamData*>(param);
      size_t n = d->size;
      // A read near the end is cut short, and at the end returns 0. The subtraction cannot wrap
      // because pos never passes size: reads stop there and seeks are clamped.
      if (n > s->size - s->pos) n = s->size - s->pos;
      if (n > 0) std::memcpy(d->buffer, s->data + s->pos, n);
      s->pos += n;
      return int64_t(n);
    }
    case QJL_STREAM_OP_SEEK: {
      auto* p = static_cast<qjlJpgStreamSeekPos*>(param);
      // Origin 0 counts from the start, 1 from the end, anything else from the current position.
      // With size 100, origin 1 and offset -20 the target is 80.
      int64_t base = p->origin == 0 ? 0 : p->origin == 1 ? int64_t(s->size) : int64_t(s->pos);
      int64_t t = base + int64_t(p->offset);
      // Out-of-range targets are clamped to 0 or size rather than refused, which keeps pos valid
      // for the next read.
      if (t < 0) t = 0;
      if (t > int64_t(s->size)) t = int64_t(s->size);
      s->pos = size_t(t);
      return 0;
    }
    case QJL_STREAM_OP_TELL: return int64_t(s->pos);
    default: return 0;
  }
}

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The EXIF thumbnail of a file, through exiftool (empty when none).
inline std::vector<uint8_t> ExifThumbnail(const std::string& path) {
  std::vector<uint8_t> bytes;
  // Messages go to /dev/null, so a missing tool or thumbnail just yields no bytes.
  FILE* p = popen(("exiftool -b -ThumbnailImage '" + path + "' 2>/dev/null").c_str(), "r");
  if (p == nullptr) return bytes;
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  pclose(p);
  return bytes;
}

// Rows are packed without padding, so the pitch equals width. at() does no bounds check.
struct Plane {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> data;
  uint8_t at(uint32_t x, uint32_t y) const { return data[size_t(y) * width + x]; }
};

// Creation and decoding failures are kept apart. When createResult is not JPG_OK the sizes stay 0
// and planes stays empty; after a decodeResult failure the planes keep whatever was written before
// it.
struct Decoded {
  qjlJpgResult createResult = JPG_OK;
  qjlJpgResult decodeResult = JPG_OK;
  uint32_t width = 0, height = 0, comps = 0, format = 0;
  std::vector<Plane> planes;
};

// A decoder over a memory stream, destroyed with the object.
class DecoderOnMemory {
 public:
  explicit DecoderOnMemory(const std::vector<uint8_t>& bytes, uint32_t bufferSize = 0, uint32_t indexInterval = 0) {
    // Only the pointer is kept: the vector must neither be resized nor destroyed while this object
    // lives.
    stream_.data = bytes.data();
    stream_.size = bytes.size();
    qjlJpgCreateParam p;
    std::memset(&p, 0, sizeof(p));
    // The decoder is handed the address of a member, so the object has to stay where it is; a copy
    // would also destroy the same decoder twice. Hence the deleted copy operations.
    p.stream = &stream_;
    p.streamFn = MemStreamFn;
    p.bufferSize = bufferSize;
    p.indexInterval = indexInterval;
    result_ = qjlJpgDecoderCreate(&dec_, &p);
  }
  ~DecoderOnMemory() {
    if (dec_ != nullptr) qjlJpgDecoderDestroy(dec_);
  }
  DecoderOnMemory(const DecoderOnMemory&) = delete;
  DecoderOnMemory& operator=(const DecoderOnMemory&) = delete;
  qjlJpgDecoder get() const { return dec_; }
  qjlJpgResult result() const { return result_; }
  MemStream& stream() { return stream_; }

 private:
  MemStream stream_;
  qjlJpgDecoder dec_ = nullptr;
  qjlJpgResult result_ = JPG_OK;
};

inline uint32_t Prop32(qjlJpgDecoder d, uint32_t id) {
  // Stays 0 if the decoder writes nothing for this property.
  uint32_t v = 0;
  qjlJpgDecoderGetProp(d, id, &v, 4);
  return v;
}

// Plane sizes of a decoder at its current scale.
inline std::vector<Plane> AllocPlanes(qjlJpgDecoder d, uint32_t scale) {
  uint32_t wh[2];
  qjlJpgDecoderGetProp(d, QJL_PROP_SIZE, wh, 8);
  uint32_t n = Prop32(d, QJL_PROP_COMPONENTS);
  uint32_t factor[2] = {0, 0};
  qjlJpgDecoderGetProp(d, QJL_PROP_CHROMA_FACTOR, factor, 8);
  std::vector<Plane> planes(n);
  for (uint32_t k = 0; k < n; ++k) {
    uint32_t fh = k == 0 ? 1 : factor[0], fv = k == 0 ? 1 : factor[1];
    // Rounds up twice, first for the sampling and then for the scale: width 17 with factor 2 gives
    // 9, and at scale 2 gives 5.
    uint32_t w = (wh[0] + fh - 1) / fh, h = (wh[1] + fv - 1) / fv;
    planes[k].width = (w + scale - 1) / scale;
    planes[k].height = (h + scale - 1) / scale;
    planes[k].data.assign(size_t(planes[k].width) * planes[k].height, 0);
  }
  return planes;
}

// Decodes a whole image at a scale (1, 2, 4, 8) with calls of `rows`
// rows each (0: all at once).
inline Decoded DecodeAll(const std::vector<uint8_t>& bytes, uint32_t scale = 1, uint32_t rows = 0,
                         uint32_t bufferSize = 0) {
  Decoded out;
  DecoderOnMemory dec(bytes, bufferSize);
  out.createResult = dec.result();
  if (dec.result() != JPG_OK) return out;
  qjlJpgDecoder d = dec.get();
  if (scale != 1) qjlJpgDecoderSetProp(d, QJL_PROP_SCALE, &scale, 4);
  uint32_t wh[2];
  qjlJpgDecoderGetProp(d, QJL_PROP_SIZE, wh, 8);
  out.width = wh[0];
  out.height = wh[1];
  out.comps = Prop32(d, QJL_PROP_COMPONENTS);
  out.format = Prop32(d, QJL_PROP_COLOR_FORMAT);
  out.planes = AllocPlanes(d, scale);
  uint32_t factor[2] = {1, 1};
  if (out.comps > 1) qjlJpgDecoderGetProp(d, QJL_PROP_CHROMA_FACTOR, factor, 8);
  uint32_t done = 0;
  while (done < out.height) {
    uint8_t* p[3] = {nullptr, nullptr, nullptr};
    int32_t pitch[3] = {0, 0, 0};
    for (size_t k = 0; k < out.planes.size() && k < 3; ++k) {
      Plane& pl = out.planes[k];
      // Rows already delivered (whole MCU rows), in this plane's rows.
      uint64_t planeRow = uint64_t(done) / (k == 0 ? 1 : factor[1]) / scale;
      p[k] = pl.data.data() + planeRow * pl.width;
      pitch[k] = int32_t(pl.width);
    }
    // Passed in as the rows wanted and read back as the rows delivered, which is what done
    // advances by.
    uint32_t lines = rows == 0 ? out.height : rows;
    qjlJpgResult r = qjlJpgDecoderScanlines(d, p, pitch, nullptr, &lines);
    if (r != JPG_OK) {
      out.decodeResult = r;
      break;
    }
    // Without this a call that succeeds but delivers no rows would loop forever.
    if (lines == 0) break;
    done += lines;
  }
  return out;
}

// Decodes into one band of MCU rows reused for every call, so that any
// declared size costs only a band of memory; stops after maxRows rows.
// Returns the first failing result (creation or decoding).
inline qjlJpgResult DecodeInBands(const uint8_t* data, size_t size, uint32_t scale, uint32_t maxRows) {
  MemStream ms{data, size, 0};
  qjlJpgCreateParam p;
  std::memset(&p, 0, sizeof(p));
  p.stream = &ms;
  p.streamFn = MemStreamFn;
  qjlJpgDecoder d = nullptr;
  qjlJpgResult r = qjlJpgDecoderCreate(&d, &p);
  if (r != JPG_OK) return r;
  qjlJpgDecoderSetProp(d, QJL_PROP_SCALE, &scale, 4);
  uint32_t wh[2] = {0, 0}, mcu[2] = {8, 8};
  qjlJpgDecoderGetProp(d, QJL_PROP_SIZE, wh, 8);
  qjlJpgDecoderGetProp(d, QJL_PROP_MCU_SIZE, mcu, 8);
  const uint32_t pitch = (wh[0] + scale - 1) / scale + 8;
  // Rows of one MCU at this scale plus a spare: 16 rows at scale 8 give 2 + 1 = 3. Each of the
  // three planes gets the full first-plane size, whatever the sampling.
  const uint32_t bandRows = mcu[1] / scale + 1;
  std::vector<uint8_t> band(size_t(pitch) * bandRows * 3, 0);
  uint8_t* planes[3] = {band.data(), band.data() + size_t(pitch) * bandRows, band.data() + size_t(pitch) * bandRows * 2};
  int32_t pitches[3] = {int32_t(pitch), int32_t(pitch), int32_t(pitch)};
  uint32_t done = 0;
  while (done < wh[1] && done < maxRows && r == JPG_OK) {
    // One MCU row per call, so each call can overwrite the band from its top.
    uint32_t lines = mcu[1];
    r = qjlJpgDecoderScanlines(d, planes, pitches, nullptr, &lines);
    if (lines == 0) break;
    done += lines;
  }
  qjlJpgDecoderDestroy(d);
  return r;
}

// Largest difference over all planes; -1 when the shapes differ.
inline int MaxPlaneDiff(const std::vector<Plane>& a, const std::vector<Plane>& b) {
  if (a.size() != b.size()) return -1;
  int worst = 0;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].width != b[k].width || a[k].height != b[k].height) return -1;
    for (size_t i = 0; i < a[k].data.size(); ++i) {
      const int d = int(a[k].data[i]) - int(b[k].data[i]);
      // Keeps the larger of worst and the absolute value of d: d = -5 with worst 3 gives 5.
      worst = d > worst ? d : -d > worst ? -d : worst;
    }
  }
  return worst;
}

// Reads MCU (column, row) alone as pixels and compares the part inside the
// image with the same area of a whole-image decode at scale 1; returns the
// result of the read, *match whether every sample agreed.
inline qjlJpgResult ReadMcuAndCompare(qjlJpgDecoder d, const Decoded& whole, uint32_t column, uint32_t row,
                                      bool* match) {
  uint32_t mcu[2] = {8, 8}, factor[2] = {1, 1};
  qjlJpgDecoderGetProp(d, QJL_PROP_MCU_SIZE, mcu, 8);
  if (whole.comps > 1) qjlJpgDecoderGetProp(d, QJL_PROP_CHROMA_FACTOR, factor, 8);
  // All three buffers have full MCU size and pitch, so a subsampled plane fills only its top left
  // part.
  std::vector<std::vector<uint8_t>> out(3, std::vector<uint8_t>(size_t(mcu[0]) * mcu[1], 0));
  qjlJpgMcuPlanes planes{{out[0].data(), out[1].data(), out[2].data()},
                         {int32_t(mcu[0]), int32_t(mcu[0]), int32_t(mcu[0])}};
  qjlJpgMcuRequest req{QJL_MCU_PIXELS, 1, column, row, &planes};
  qjlJpgResult r = qjlJpgDecoderReadMCUs(d, &req);
  *match = r == JPG_OK;
  for (size_t k = 0; k < whole.planes.size() && *match; ++k) {
    const Plane& p = whole.planes[k];
    const uint32_t fh = k == 0 ? 1 : factor[0], fv = k == 0 ? 1 : factor[1];
    // Area in this plane's own samples: a 16x16 MCU with factors 2 and 2 covers 8x8 here, and
    // column 3 starts at x = 24.
    const uint32_t w = mcu[0] / fh, h = mcu[1] / fv, x0 = column * w, y0 = row * h;
    // MCUs on the right and bottom edges may reach past the image; those samples have no
    // counterpart in whole and are skipped.
    for (uint32_t y = 0; y < h && y0 + y < p.height; ++y)
      for (uint32_t x = 0; x < w && x0 + x < p.width; ++x)
        if (out[k][size_t(y) * mcu[0] + x] != p.at(x0 + x, y0 + y)) *match = false;
  }
  return r;
}

}  // namespace jpeg_test

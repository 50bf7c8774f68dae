// Transcoding helpers for the tests: re-code a JPEG's coefficients
// through an encoder created from the library's decoder, in one request
// or in requests of a few MCUs.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jpeg/qjl_jpeg_encoder.h"
#include "jpeg_test_util.h"
#include "platform/mstream.h"

namespace jpeg_test {

struct Transcoded {
  qjlJpgResult result = JPG_OK;
  std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> MemoryStreamBytes(MStream* s) {
  std::vector<uint8_t> out(static_cast<size_t>(MStreamGetSize(s)));
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  if (!out.empty()) MStreamRead(s, out.data(), out.size());
  return out;
}

// mcusPerRequest 0: the whole image in one request.
inline Transcoded Transcode(const std::vector<uint8_t>& src, uint32_t mode, uint32_t mcusPerRequest = 0) {
  Transcoded t;
  DecoderOnMemory dec(src);
  if (dec.result() != JPG_OK) {
    t.result = dec.result();
    return t;
  }
  MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
  qjlJpgEncoder e = nullptr;
  t.result = qjlJpgEncoderCreateFromDecoder(&e, dec.get(), out, mode);
  if (t.result == JPG_OK) {
    uint32_t grid[2] = {};
    qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_GRID, grid, 8);
    const uint64_t total = uint64_t(grid[0]) * grid[1];
    for (uint64_t done = 0; done < total && t.result == JPG_OK;) {
      const uint64_t n = mcusPerRequest == 0 ? total : std::min<uint64_t>(mcusPerRequest, total - done);
      qjlJpgEncMcuRequest q{QJL_ENC_MCU_DECODER, int32_t(n), uint32_t(done % grid[0]), uint32_t(done / grid[0]),
                            dec.get()};
      t.result = qjlJpgEncoderWriteMCUs(e, &q);
      done += n;
    }
    const qjlJpgResult end = qjlJpgEncoderDestroy(e);
    if (t.result == JPG_OK) t.result = end;
  }
  t.bytes = MemoryStreamBytes(out);
  MStreamClose(out);
  return t;
}

inline std::vector<std::string> JpegFiles(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* ent = readdir(d)) {
    const std::string n = ent->d_name;
    if (n.size() > 4 && (n.substr(n.size() - 4) == ".jpg" || n.substr(n.size() - 4) == ".JPG"))
      names.push_back(dir + "/" + n);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace jpeg_test

namespace jpeg_test {

// The encoder's planar layout of a decoder's colour format (grey and the
// four YCbCr samplings).
inline uint32_t LayoutOfFormat(uint32_t format) {
  static const uint32_t kLayouts[] = {QJL_LAYOUT_I420, QJL_LAYOUT_I422, QJL_LAYOUT_I440, QJL_LAYOUT_I444,
                                      QJL_LAYOUT_GREY};
  return kLayouts[format];
}

// Encodes rows [first, first + rows) of decoded planes (the decoder's
// sampling) in attacher mode; an empty vector on failure.
inline std::vector<uint8_t> EncodeStripWithTrailer(const Decoded& d, uint32_t first, uint32_t rows) {
  if (d.format > QJL_COLOR_GREY) return {};
  MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
  qjlJpgEncCreateParam p{};
  p.stream = out;
  p.width = d.width;
  p.height = rows;
  p.layout = LayoutOfFormat(d.format);
  qjlJpgEncoder e = nullptr;
  std::vector<uint8_t> bytes;
  if (qjlJpgEncoderCreate(&e, &p) == JPG_OK) {
    uint32_t on = 1;
    qjlJpgResult r = qjlJpgEncoderSetProp(e, QJL_ENC_PROP_ATTACHER, &on, 4);
    uint8_t* planes[3] = {};
    int32_t pitches[3] = {};
    for (size_t k = 0; k < d.planes.size() && k < 3; ++k) {
      const uint32_t vf = d.planes[0].height / d.planes[k].height;
      planes[k] = const_cast<uint8_t*>(d.planes[k].data.data()) + size_t(first / vf) * d.planes[k].width;
      pitches[k] = int32_t(d.planes[k].width);
    }
    uint32_t zero = 0, n = rows;
    if (r == JPG_OK) r = qjlJpgEncoderScanlines(e, planes, pitches, &zero, &n);
    if (qjlJpgEncoderDestroy(e) == JPG_OK && r == JPG_OK) bytes = MemoryStreamBytes(out);
  }
  MStreamClose(out);
  return bytes;
}

// The trailer's length field: the record is the L bytes before the last 4.
inline uint32_t TrailerLength(const std::vector<uint8_t>& b) {
  return b.size() < 4 ? 0 : uint32_t(b[b.size() - 4]) | uint32_t(b[b.size() - 3]) << 8 |
                                uint32_t(b[b.size() - 2]) << 16 | uint32_t(b[b.size() - 1]) << 24;
}

// Writes height into the frame header.
inline void SetFrameHeight(std::vector<uint8_t>* b, uint32_t height) {
  for (size_t i = 2; i + 8 < b->size();) {
    if ((*b)[i] != 0xFF) return;
    const uint8_t m = (*b)[i + 1];
    if (m == 0xC0 || m == 0xC1) {
      (*b)[i + 5] = uint8_t(height >> 8);
      (*b)[i + 6] = uint8_t(height);
      return;
    }
    i += 2 + (size_t((*b)[i + 2]) << 8 | (*b)[i + 3]);
  }
}

// Attaches addition to base in a buffer with room for both.
inline qjlJpgResult AttachInto(std::vector<uint8_t> base, const std::vector<uint8_t>& addition, uint32_t flag,
                               std::vector<uint8_t>* out) {
  uint32_t size = uint32_t(base.size());
  base.resize(base.size() + addition.size());
  const qjlJpgResult r = qjlJpgEncoderAttachStream(base.data(), &size, flag, addition.data(), int32_t(addition.size()));
  base.resize(size);
  *out = base;
  return r;
}

}  // namespace jpeg_test

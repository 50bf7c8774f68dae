// Test support for saving and re-encoding: a component manager with both
// JPEG plug-ins, memory streams read back as bytes, synthetic pictures in
// any bitmap format, and djpeg and ImageMagick's identify as judges of the
// files written.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "codec/mcodec_plugin.h"
#include "codec/mcolor_ids.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_save.h"
#include "imageutils/mdutils_transform.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "jpeg/qjl2_encoder_plugin.h"
#include "platform/mstream.h"
#include "platform/qmcm.h"

namespace save_test {

using Bytes = std::vector<uint8_t>;

struct CodecManager {
  QMCM_HANDLE h = nullptr;
  explicit CodecManager(bool withEncoder = true) {
    QMCM_Create(nullptr, &h);
    QMCM_RegisterEx(h, MCODEC_COMPID_JPEG_DECODER, MCODEC_CLASS_DECODER, MCODEC_SUBTYPE_JPEG,
                    MCODEC_PRIORITY_DEFAULT, MDecoder_QJL2Create);
    if (withEncoder)
      QMCM_RegisterEx(h, MCODEC_COMPID_JPEG_ENCODER, MCODEC_CLASS_ENCODER, MCODEC_SUBTYPE_JPEG,
                      MCODEC_PRIORITY_DEFAULT, MEncoder_QJL2Create);
  }
  ~CodecManager() { QMCM_Destroy(h); }
  CodecManager(const CodecManager&) = delete;
  CodecManager& operator=(const CodecManager&) = delete;
};

// A growing memory stream, closed with its owner.
struct MemStream {
  MStream* s = MStreamOpenFromMemoryBlock(nullptr, 0);
  MemStream() = default;
  explicit MemStream(const Bytes& b) : MemStream() {
    MStreamWrite(s, b.data(), b.size());
    MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  }
  ~MemStream() { MStreamClose(s); }
  MemStream(const MemStream&) = delete;
  MemStream& operator=(const MemStream&) = delete;
  Bytes bytes() const {
    const int64_t pos = MStreamTell(s);
    Bytes out(static_cast<size_t>(MStreamGetSize(s)));
    MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
    if (!out.empty()) MStreamRead(s, out.data(), out.size());
    MStreamSeek(s, MSTREAM_SEEK_BEGIN, pos);
    return out;
  }
};

// A bitmap allocated by MdBitmapAlloc, freed with its owner.
struct Bitmap {
  MBITMAP bm{};
  Bitmap(uint32_t code, int32_t w, int32_t h) {
    bm.dwPixelArrayFormat = code;
    bm.lWidth = w;
    bm.lHeight = h;
    MdBitmapAlloc(&bm);
  }
  ~Bitmap() { MdBitmapFree(&bm); }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  MBITMAP* operator->() { return &bm; }
  MBITMAP* get() { return &bm; }
};

// The planes of a bitmap as they hold pixels: first byte, pitch, bytes
// per row and vertical chroma factor (semi-planar chroma is one plane).
struct PlaneSpan {
  uint8_t* first;
  int32_t pitch;
  size_t rowBytes;
  int32_t vf;
};

inline std::vector<PlaneSpan> Spans(const MBITMAP& bm) {
  uint32_t hf = 1, vf = 1, bits = 8, planes = 1;
  MdUtilsFormatColorID(bm.dwPixelArrayFormat, &hf, &vf, &bits, &planes);
  const uint32_t code = bm.dwPixelArrayFormat & ~0x1000u;
  const bool semi = code == 0x70000002u || code == 0x70000003u;
  std::vector<PlaneSpan> out;
  const size_t row0 = planes == 3 || semi ? size_t(bm.lWidth) : size_t(bm.lWidth) * bits / 8;
  out.push_back({bm.pPlane[0], bm.lPitch[0], row0, 1});
  if (semi) {
    out.push_back({std::min(bm.pPlane[1], bm.pPlane[2]), bm.lPitch[1],
                   size_t((bm.lWidth + 1) & ~1), 2});
  } else if (planes == 3) {
    for (int k = 1; k < 3; ++k)
      out.push_back({bm.pPlane[k], bm.lPitch[k], (bm.lWidth + hf - 1) / hf, int32_t(vf)});
  }
  return out;
}

inline int32_t SpanRows(const PlaneSpan& p, int32_t rows) { return (rows + p.vf - 1) / p.vf; }

// Every byte of every plane row of the picture (pitch padding left out).
inline Bytes PlaneBytes(const MBITMAP& bm) {
  Bytes out;
  for (const PlaneSpan& p : Spans(bm))
    for (int32_t y = 0; y < SpanRows(p, bm.lHeight); ++y)
      out.insert(out.end(), p.first + y * p.pitch, p.first + y * p.pitch + p.rowBytes);
  return out;
}

// The first rows of band into rows [top, top + rows) of whole (same
// format and width; top even).
inline void PutRows(const MBITMAP& band, int32_t rows, MBITMAP* whole, int32_t top) {
  const std::vector<PlaneSpan> from = Spans(band), to = Spans(*whole);
  for (size_t k = 0; k < from.size(); ++k)
    for (int32_t r = 0; r < SpanRows(from[k], rows); ++r)
      std::memcpy(to[k].first + (top / to[k].vf + r) * to[k].pitch, from[k].first + r * from[k].pitch,
                  from[k].rowBytes);
}

// A smooth colour picture with some detail, as 24-bit B, G, R.
inline void PaintBgr(MBITMAP* bm) {
  for (int32_t y = 0; y < bm->lHeight; ++y)
    for (int32_t x = 0; x < bm->lWidth; ++x) {
      uint8_t* p = bm->pPlane[0] + y * bm->lPitch[0] + x * 3;
      p[0] = uint8_t(40 + 180 * x / std::max(1, bm->lWidth - 1));
      p[1] = uint8_t(128 + 90 * std::sin(x * 0.11 + y * 0.07));
      p[2] = uint8_t(30 + 200 * y / std::max(1, bm->lHeight - 1));
    }
}

// The same picture in another format, converted by the post-process
// library.
inline void Paint(QMCM_HANDLE manager, MBITMAP* bm) {
  if (bm->dwPixelArrayFormat == 0x16000777u) {
    PaintBgr(bm);
    return;
  }
  Bitmap bgr(0x16000777u, bm->lWidth, bm->lHeight);
  PaintBgr(bgr.get());
  ASSERT_EQ(MdBitmapColorConvert(manager, bgr.get(), bm), 0u);
}

// A JPEG of the picture at quality 95, the source of decoding tests.
inline Bytes SourceJpeg(QMCM_HANDLE manager, int32_t w, int32_t h, uint32_t code = 0x50001811u) {
  Bitmap bm(code, w, h);
  Paint(manager, bm.get());
  MemStream out;
  EXPECT_EQ(MdBitmapSaveEx(manager, out.s, 2, bm.get(), 95, code), 0u);
  return out.bytes();
}

struct Rgb {
  int w = 0, h = 0, channels = 0;
  Bytes px;
};

inline std::string TempPath(const std::string& name) {
  static int serial = 0;
  return ::testing::TempDir() + std::to_string(getpid()) + "_" + std::to_string(serial++) + "_" +
         name;
}

inline bool WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return bool(f);
}

inline Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

inline std::string Run(const std::string& command) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return "cannot run " + command;
  std::string text;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  if (pclose(p) != 0 && text.empty()) text = "failed: " + command;
  return text;
}

inline bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// djpeg's accurate decode of a file (grey or RGB), with everything djpeg
// said on the way; w is 0 when it wrote no picture.
inline Rgb Djpeg(const Bytes& jpg, std::string* messages) {
  const std::string in = TempPath("in.jpg"), out = TempPath("out.pnm");
  Rgb img;
  if (!WriteFile(in, jpg)) return img;
  *messages = Run("djpeg -dct int -pnm -outfile '" + out + "' '" + in + "'");
  std::ifstream f(out, std::ios::binary);
  std::string magic;
  int maxval = 0;
  if (f >> magic >> img.w >> img.h >> maxval && maxval == 255 && (magic == "P6" || magic == "P5")) {
    f.get();
    img.channels = magic == "P6" ? 3 : 1;
    img.px.resize(size_t(img.w) * img.h * img.channels);
    f.read(reinterpret_cast<char*>(img.px.data()), std::streamsize(img.px.size()));
  } else {
    img.w = img.h = 0;
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  return img;
}

// "W H format" as ImageMagick's identify reports the file.
inline std::string Identify(const Bytes& jpg) {
  const std::string in = TempPath("id.jpg");
  WriteFile(in, jpg);
  std::string text = Run("identify -format '%w %h %m' '" + in + "'");
  std::remove(in.c_str());
  return text;
}

// Checks that a written file is a clean JPEG of the size: djpeg decodes it
// without a word and identify agrees on the size. Returns djpeg's decode.
inline Rgb JudgeJpeg(const Bytes& jpg, int w, int h) {
  Rgb img;
  if (!Have("djpeg")) {
    ADD_FAILURE() << "djpeg is not installed";
    return img;
  }
  std::string messages;
  img = Djpeg(jpg, &messages);
  EXPECT_EQ(messages, "");
  EXPECT_EQ(img.w, w);
  EXPECT_EQ(img.h, h);
  if (Have("identify")) {
    EXPECT_EQ(Identify(jpg), std::to_string(w) + " " + std::to_string(h) + " JPEG");
  }
  return img;
}

// R, G, B of a 24-bit B, G, R bitmap.
inline Rgb FromBgr(const MBITMAP& bm) {
  Rgb img;
  img.w = bm.lWidth;
  img.h = bm.lHeight;
  img.channels = 3;
  for (int32_t y = 0; y < bm.lHeight; ++y)
    for (int32_t x = 0; x < bm.lWidth; ++x) {
      const uint8_t* p = bm.pPlane[0] + y * bm.lPitch[0] + x * 3;
      img.px.insert(img.px.end(), {p[2], p[1], p[0]});
    }
  return img;
}

inline double Psnr(const Rgb& a, const Rgb& b) {
  if (a.px.size() != b.px.size() || a.px.empty()) return 0;
  double se = 0;
  for (size_t i = 0; i < a.px.size(); ++i) {
    const double d = double(a.px[i]) - b.px[i];
    se += d * d;
  }
  if (se == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * a.px.size() / se);
}

}  // namespace save_test

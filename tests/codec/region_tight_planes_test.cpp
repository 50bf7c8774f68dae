// Both region roads (MIDec's direct mode and MCodec's region path) into a
// caller's planes allocated at exactly the size of the band's rectangle:
// every odd and even combination of top, left, bottom and right, for the
// subsampled outputs, at 1:1 and resized. The address sanitizer catches a
// write past the planes; at 1:1 the bytes inside equal the same rectangle
// of the whole output (the chroma of an odd first row or column being the
// sample it shares with the row or column before it).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "codec/mcodec.h"
#include "codec/midec.h"
#include "codec/mimg_info.h"
#include "jpeg_plugin_manager.h"
#include "postprocess/mpaf_formats.h"
#include "test_data.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Colour {
  const char* name;
  uint32_t code;
  int32_t hf, vf;  // chroma divisors
  bool semi;       // one interleaved chroma plane
  bool vFirst;     // its pairs hold V before U
};

constexpr Colour kColours[] = {
    {"NV21", MPAF_OTHERS_NV21, 2, 2, true, true},
    {"NV12", MPAF_OTHERS_NV12, 2, 2, true, false},
    {"I420", MPAF_I420, 2, 2, false, false},
    {"I422H", MPAF_I422H, 2, 1, false, false},
};

int32_t Ceil(int32_t a, int32_t b) { return (a + b - 1) / b; }

// Planes of w x h in a colour, each block exactly as large as its rows.
struct TightPlanes {
  std::unique_ptr<uint8_t[]> block[3];
  size_t size[3] = {0, 0, 0};
  uint8_t* ptr[3] = {nullptr, nullptr, nullptr};
  int32_t pitch[3] = {0, 0, 0};
  int32_t chromaRows = 0;

  TightPlanes(const Colour& c, int32_t w, int32_t h) {
    Make(0, w, h);
    chromaRows = Ceil(h, c.vf);
    if (c.semi) {
      Make(1, 2 * Ceil(w, 2), chromaRows);
      ptr[2] = ptr[1];
      pitch[2] = pitch[1];
      (c.vFirst ? ptr[1] : ptr[2]) += 1;
    } else {
      Make(1, Ceil(w, c.hf), chromaRows);
      Make(2, Ceil(w, c.hf), chromaRows);
    }
  }
  void Make(int k, int32_t rowBytes, int32_t rows) {
    size[k] = static_cast<size_t>(rowBytes) * rows;
    block[k].reset(new uint8_t[size[k]]);
    std::memset(block[k].get(), 0x5A, size[k]);
    ptr[k] = block[k].get();
    pitch[k] = rowBytes;
  }
  Bytes Plane(int k) const { return Bytes(block[k].get(), block[k].get() + size[k]); }
};

// The rectangle [l, r) x [t, b) of a whole output, in the tight layout.
Bytes CropOf(const TightPlanes& whole, const Colour& c, int k, int32_t l, int32_t t, int32_t r, int32_t b) {
  Bytes out;
  const uint8_t* base = whole.block[k].get();
  const int32_t pitch = whole.pitch[k];
  if (k == 0) {
    for (int32_t y = t; y < b; ++y) out.insert(out.end(), base + y * pitch + l, base + y * pitch + r);
    return out;
  }
  const int32_t rows = Ceil(b - t, c.vf), y0 = t / c.vf;
  const int32_t bytes = c.semi ? 2 * Ceil(r - l, 2) : Ceil(r - l, c.hf), x0 = c.semi ? l & ~1 : l / c.hf;
  for (int32_t y = y0; y < y0 + rows; ++y)
    out.insert(out.end(), base + y * pitch + x0, base + y * pitch + x0 + bytes);
  return out;
}

struct Rect {
  int32_t l, t, r, b;
};

// Regions with each parity of each edge; bands of 7 rows start on odd
// rows inside them.
std::vector<Rect> ParityTable() {
  std::vector<Rect> out;
  for (int32_t l : {20, 21})
    for (int32_t t : {10, 11})
      for (int32_t r : {200, 201})
        for (int32_t b : {100, 101}) out.push_back(Rect{l, t, r, b});
  return out;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Output {
  int32_t w, h;
  uint32_t resample;  // 1 nearest, 2 bilinear
};

// At 1:1 a band holds the same bytes as the whole output; resized, the
// bands' edges resample on their own, and only the planes' bounds are
// checked.
constexpr Output kOutputs[] = {{480, 360, 1}, {300, 226, 1}, {301, 227, 2}};

void ExpectBandIs(const TightPlanes& band, const TightPlanes& whole, const Colour& c, const Output& o, const Rect& r) {
  if (o.w != 480 || o.h != 360) return;
  const int planes = c.semi ? 2 : 3;
  for (int k = 0; k < planes; ++k)
    EXPECT_EQ(band.Plane(k), CropOf(whole, c, k, r.l, r.t, r.r, r.b)) << "plane " << k;
}

// MIDec's direct mode: the output region set once, delivered in bands.
class MIDecRoad {
 public:
  MIDecRoad(const Bytes& jpeg, const Colour& c, const Output& o, const Rect& region) {
    s_ = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(jpeg.data()), static_cast<int64_t>(jpeg.size()));
    EXPECT_EQ(MIDec_Create(m_.h, s_, 0, &h_), 0u);
    uint32_t size[2] = {static_cast<uint32_t>(o.w), static_cast<uint32_t>(o.h)};
    uint32_t colour = c.code, resample = o.resample;
    EXPECT_EQ(MIDec_SetProp(h_, MCODEC_PROP_OUTPUT_SIZE, size, 8), 0u);
    EXPECT_EQ(MIDec_SetProp(h_, MIDEC_PROP_RESAMPLE, &resample, 4), 0u);
    EXPECT_EQ(MIDec_SetProp(h_, MCODEC_PROP_COLOR, &colour, 4), 0u);
    MCODEC_RECT rect{region.l, region.t, region.r, region.b};
    EXPECT_EQ(MIDec_SetProp(h_, MIDEC_PROP_OUTPUT_REGION, &rect, 16), 0u);
    top_ = region.t;
  }
  ~MIDecRoad() {
    MIDec_Destroy(h_);
    MStreamClose(s_);
  }
  MERR_CODE Band(TightPlanes* p, int32_t top, int32_t rows) {
    uint32_t first = static_cast<uint32_t>(top - top_);
    int32_t lines = rows;
    return MIDec_Scanlines(h_, p->ptr, p->pitch, &first, &lines);
  }

 private:
  codec_test::JpegPluginManager m_;
  MStream* s_ = nullptr;
  MIDEC_HANDLE h_ = nullptr;
  int32_t top_ = 0;
};

// MCodec's region path: one zoom region per call.
MERR_CODE ZoomRegion(const Bytes& jpeg, const Colour& c, const Output& o, const Rect& r, TightPlanes* p) {
  codec_test::JpegPluginManager m;
  MStream* s = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(jpeg.data()), static_cast<int64_t>(jpeg.size()));
  MCODEC_HANDLE h = nullptr;
  MERR_CODE res = MCodec_DecodeCreate(m.h, s, 0, &h);
  if (res == MERR_NONE) {
    MCODEC_SIZE zoom{static_cast<uint32_t>(o.w), static_cast<uint32_t>(o.h)};
    MCODEC_RECT rect{r.l, r.t, r.r, r.b};
    uint32_t colour = c.code, resample = o.resample;
    MCodec_SetProp(h, MCODEC_PROP_ZOOM_REGION, &rect, 16);
    MCodec_SetProp(h, MCODEC_PROP_OUTPUT_SIZE, &zoom, 8);
    MCodec_SetProp(h, MCODEC_PROP_RESAMPLE, &resample, 4);
    MCodec_SetProp(h, MCODEC_PROP_COLOR, &colour, 4);
    int32_t lines = 0;
    res = MCodec_DecodeScanlines(h, p->ptr, p->pitch, nullptr, &lines);
    MCodec_Destroy(h);
  }
  MStreamClose(s);
  return res;
}

const std::string kPhoto = "exif/Canon_PowerShot_S40.jpg";  // 480 x 360, 4:2:0

TEST(RegionTightPlanes, MIDecBandsAtEveryParity) {
  if (!opta_test::PathExists(opta_test::DataPath(kPhoto))) GTEST_SKIP() << "shared data absent";
  const Bytes jpeg = ReadFile(opta_test::DataPath(kPhoto));
  for (const Output& o : kOutputs) {
    for (const Colour& c : kColours) {
      TightPlanes whole(c, o.w, o.h);
      {
        MIDecRoad road(jpeg, c, o, Rect{0, 0, o.w, o.h});
        ASSERT_EQ(road.Band(&whole, 0, o.h), 0u) << c.name;
      }
      for (const Rect& r : ParityTable()) {
        SCOPED_TRACE(::testing::Message() << c.name << " " << o.w << "x" << o.h << " region " << r.l << "," << r.t
                                          << " to " << r.r << "," << r.b);
        MIDecRoad road(jpeg, c, o, r);
        for (int32_t bandRows : {r.b - r.t, 7}) {
          for (int32_t top = r.t; top < r.b; top += bandRows) {
            const int32_t bottom = top + bandRows < r.b ? top + bandRows : r.b;
            TightPlanes band(c, r.r - r.l, bottom - top);
            ASSERT_EQ(road.Band(&band, top, bottom - top), 0u) << "band at " << top;
            ExpectBandIs(band, whole, c, o, Rect{r.l, top, r.r, bottom});
          }
        }
      }
    }
  }
}

TEST(RegionTightPlanes, MCodecZoomRegionsAtEveryParity) {
  if (!opta_test::PathExists(opta_test::DataPath(kPhoto))) GTEST_SKIP() << "shared data absent";
  const Bytes jpeg = ReadFile(opta_test::DataPath(kPhoto));
  for (const Output& o : kOutputs) {
    for (const Colour& c : kColours) {
      TightPlanes whole(c, o.w, o.h);
      ASSERT_EQ(ZoomRegion(jpeg, c, o, Rect{0, 0, o.w, o.h}, &whole), 0u) << c.name;
      for (const Rect& r : ParityTable()) {
        SCOPED_TRACE(::testing::Message() << c.name << " " << o.w << "x" << o.h << " region " << r.l << "," << r.t
                                          << " to " << r.r << "," << r.b);
        TightPlanes band(c, r.r - r.l, r.b - r.t);
        ASSERT_EQ(ZoomRegion(jpeg, c, o, r, &band), 0u);
        ExpectBandIs(band, whole, c, o, r);
      }
    }
  }
}

}  // namespace

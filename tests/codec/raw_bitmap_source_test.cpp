// Raw-bitmap source: properties, crop rules, exact row copies of packed,
// planar and semi-planar bitmaps, and band lists read as one image.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "codec/mbitmap_source.h"
#include "codec/mcodec_props.h"
#include "platform/qmcm.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kBgr24 = 0x16000777u;
constexpr uint32_t kI420 = 0x50000811u;
constexpr uint32_t kNv21 = 0x70000002u;
constexpr uint32_t kNv12 = 0x70000003u;

// Declared before any Source in a test, so that it is destroyed after it.
struct Manager {
  QMCM_HANDLE h = nullptr;
  Manager() { QMCM_Create(nullptr, &h); }
  ~Manager() { QMCM_Destroy(h); }
};

struct Source {
  MCODEC_PLUGIN* p = nullptr;
  explicit Source(QMCM_HANDLE m) {
    void* obj = nullptr;
    // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor. After a failure the pointer may stay null, hence the test in the destructor.
    EXPECT_EQ(MDecoder_MBitmapCreate(m, &obj), MERR_NONE);
    p = static_cast<MCODEC_PLUGIN*>(obj);
  }
  ~Source() {
    if (p != nullptr) p->pVtbl->Destroy(p);
  }
  MERR_CODE Set(uint32_t id, const void* v, int32_t n) { return p->pVtbl->SetProp(p, id, const_cast<void*>(v), n); }
  MERR_CODE Get(uint32_t id, void* v, int32_t n) { return p->pVtbl->GetProp(p, id, v, n); }
};

// A bitmap whose planes are exactly pitch x rows bytes each (no padding),
// so that a read past a row's end leaves the allocation.
struct OwnedBitmap {
  MBITMAP bm{};
  // Owns the memory that bm points into. Moving an OwnedBitmap moves the owners and leaves the
  // blocks in place, so bm stays valid when a vector of bitmaps grows.
  std::vector<std::unique_ptr<uint8_t[]>> planes;

  OwnedBitmap(uint32_t code, int32_t w, int32_t h) {
    bm.dwPixelArrayFormat = code;
    bm.lWidth = w;
    bm.lHeight = h;
    auto plane = [&](int k, int32_t pitch, int32_t rows, uint8_t seed) {
      planes.emplace_back(new uint8_t[static_cast<size_t>(pitch) * rows]);
      // Neighbouring bytes differ by 7, modulo 256, and the seed differs between the planes of one
      // bitmap, so a copy shifted by a byte or taken from the wrong plane shows. With seed 1 the
      // bytes run 1, 8, 15.
      for (int32_t i = 0; i < pitch * rows; ++i) planes.back()[i] = static_cast<uint8_t>(i * 7 + seed);
      bm.lPitch[k] = pitch;
      bm.pPlane[k] = planes.back().get();
    };
    if (code == kBgr24) {
      plane(0, w * 3, h, 1);
    } else if (code == kI420) {
      plane(0, w, h, 1);
      // Halves round down, so the sizes have to be even: 10 x 6 gives chroma planes of 5 x 3.
      plane(1, w / 2, h / 2, 2);
      plane(2, w / 2, h / 2, 3);
    } else {
      plane(0, w, h, 1);
      // One allocation holds both chroma channels and is filed under whichever comes first in
      // memory: plane 2 for NV21, plane 1 for NV12. The other pointer is then set one byte further
      // on, so this call must come before it.
      plane(code == kNv21 ? 2 : 1, w, h / 2, 4);
      const int other = code == kNv21 ? 1 : 2;
      bm.lPitch[other] = w;
      bm.pPlane[other] = bm.pPlane[3 - other] + 1;
    }
  }
};

TEST(RawBitmapSource, PropertiesAndCropRules) {
  Manager m;
  Source s(m.h);
  OwnedBitmap b(kBgr24, 10, 6);
  EXPECT_EQ(s.p->pVtbl->Open(s.p, nullptr), MERR_INVALID_PARAM);
  ASSERT_EQ(s.p->pVtbl->Open(s.p, &b.bm), MERR_NONE);
  uint32_t v = 0;
  EXPECT_EQ(s.Get(MCODEC_PROP_PLUGIN_KIND, &v, 4), MERR_NONE);
  EXPECT_EQ(v, 4u);
  EXPECT_EQ(s.Get(MCODEC_PROP_BITS, &v, 4), MERR_NONE);
  EXPECT_EQ(v, 24u);
  EXPECT_EQ(s.Get(MCODEC_PROP_SOURCE_COLOR, &v, 4), MERR_NONE);
  EXPECT_EQ(v, 2u);
  int32_t rect[4] = {};
  EXPECT_EQ(s.Get(MCODEC_PROP_REGION, rect, 16), MERR_NONE);
  // Without a region set, the whole bitmap is the region.
  EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{0, 0, 10, 6}));
  EXPECT_EQ(s.Get(MCODEC_PROP_REGION, rect, 8), MERR_INVALID_PARAM);
  EXPECT_EQ(s.Get(0x1234, rect, 4), MERR_INVALID_PARAM);

  // The right edge, 11, is one past the width of 10.
  const int32_t outside[4] = {0, 0, 11, 6};
  EXPECT_EQ(s.Set(MCODEC_PROP_REGION, outside, 16), MERR_INVALID_PARAM);
  const int32_t inside[4] = {2, 1, 7, 5};
  EXPECT_EQ(s.Set(MCODEC_PROP_REGION, inside, 16), MERR_NONE);
  EXPECT_EQ(s.Set(MCODEC_PROP_REGION, outside, 16), MERR_INVALID_PARAM);
  EXPECT_EQ(s.Get(MCODEC_PROP_REGION, rect, 16), MERR_NONE);
  EXPECT_EQ(rect[2], 7);  // the previous rectangle stays

  const int32_t own[2] = {10, 6}, other[2] = {5, 3};
  // The size is matched against the whole bitmap, not the region: 10 x 6 is accepted although the
  // region is 5 x 4 by now.
  EXPECT_EQ(s.Set(MCODEC_PROP_OUTPUT_SIZE, own, 8), MERR_NONE);
  EXPECT_EQ(s.Set(MCODEC_PROP_OUTPUT_SIZE, other, 8), MERR_UNSUPPORTED);
  EXPECT_EQ(s.Set(MCODEC_PROP_IMAGE_SIZE, own, 8), MERR_UNSUPPORTED);
  EXPECT_EQ(s.Set(MCODEC_PROP_SOURCE_COLOR, &v, 4), MERR_INVALID_PARAM);
  EXPECT_EQ(s.Set(MCODEC_PROP_REGION, inside, 3), MERR_INVALID_PARAM);
  // One byte short of a single 48-byte MBITMAP record.
  EXPECT_EQ(s.Set(MCODEC_PROP_BITMAP_BANDS, &b.bm, 47), MERR_INVALID_PARAM);

  uint32_t id = 0, major = 0, minor = 9, build = 0;
  char text[32] = {};
  EXPECT_EQ(s.p->pVtbl->GetComponentID(s.p, &id), MERR_NONE);
  EXPECT_EQ(id, MCODEC_COMPID_BITMAP_DECODER);
  EXPECT_EQ(s.p->pVtbl->GetVersion(s.p, &major, &minor, &build, text, sizeof text), MERR_NONE);
  // Stands for 2, 0, 2. Minor starts at 9 so that its zero must really be written; left alone, the
  // sum would be 292.
  EXPECT_EQ(major * 100 + minor * 10 + build, 202u);
  EXPECT_STREQ(text, "2.0.2.01252007");

  // Palette codes and unknown codes are refused at opening.
  MBITMAP palette = b.bm;
  palette.dwPixelArrayFormat = 0x44000000u;
  EXPECT_EQ(s.p->pVtbl->Open(s.p, &palette), MERR_UNSUPPORTED);
  // The palette variable only lends a non-null output address, so the null manager is what gets
  // refused.
  EXPECT_EQ(MDecoder_MBitmapCreate(nullptr, reinterpret_cast<void**>(&palette)), MERR_INVALID_PARAM);
}

// The rectangle's rows of each plane, as the source should copy them.
Bytes Expected(const OwnedBitmap& b, int plane, int32_t offset, int32_t bytes, int32_t top, int32_t rows) {
  Bytes out;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* row = b.bm.pPlane[plane] + (top + r) * b.bm.lPitch[plane] + offset;
    out.insert(out.end(), row, row + bytes);
  }
  return out;
}

struct CopyCase {
  uint32_t code;
  // Left, top, right, bottom, with right and bottom exclusive.
  int32_t rect[4];
  const char* what;
};

TEST(RawBitmapSource, CopiesExactRowsOfEveryLayout) {
  const std::vector<CopyCase> cases = {
      {kBgr24, {0, 0, 10, 6}, "24-bit rows of 30 bytes, unpadded"},
      {kBgr24, {3, 2, 9, 6}, "24-bit crop to the last row"},
      {kI420, {2, 2, 10, 6}, "planar 4:2:0"},
      {kNv21, {3, 2, 9, 6}, "NV21 with an odd left"},
      {kNv12, {0, 0, 10, 6}, "NV12 whole"},
  };
  for (const CopyCase& c : cases) {
    Manager m;
    Source s(m.h);
    OwnedBitmap b(c.code, 10, 6);
    ASSERT_EQ(s.p->pVtbl->Open(s.p, &b.bm), MERR_NONE);
    ASSERT_EQ(s.Set(MCODEC_PROP_REGION, c.rect, 16), MERR_NONE);
    const int32_t w = c.rect[2] - c.rect[0], h = c.rect[3] - c.rect[1];
    const int32_t bpp = c.code == kBgr24 ? 3 : 1;
    std::vector<Bytes> dst(3);
    // Pitches equal the row lengths and the buffers have no slack, so a copy of too many bytes per
    // row would run into the next row or past the end.
    int32_t pitches[3] = {w * bpp, 0, 0};
    dst[0].assign(static_cast<size_t>(w * bpp * h), 0);
    std::vector<Bytes> want = {Expected(b, 0, c.rect[0] * bpp, w * bpp, c.rect[1], h), {}, {}};
    if (c.code == kI420) {
      for (int k = 1; k < 3; ++k) {
        pitches[k] = w / 2;
        dst[k].assign(static_cast<size_t>(w / 2 * h / 2), 0);
        want[k] = Expected(b, k, c.rect[0] / 2, w / 2, c.rect[1] / 2, h / 2);
      }
    } else if (c.code != kBgr24) {
      // Only the pointer to the first byte of the pairs is passed; the other chroma entry stays
      // null with pitch 0.
      const int k = c.code == kNv21 ? 2 : 1;
      pitches[k] = w;
      dst[k].assign(static_cast<size_t>(w * h / 2), 0);
      // An odd left moves back to the start of its chroma pair: left 3 gives byte 2, the pair
      // shared by columns 2 and 3. The width of 6 then takes three pairs.
      want[k] = Expected(b, k, c.rect[0] & ~1, w, c.rect[1] / 2, h / 2);
    }
    uint8_t* planes[3] = {dst[0].data(), dst[1].empty() ? nullptr : dst[1].data(),
                          dst[2].empty() ? nullptr : dst[2].data()};
    ASSERT_EQ(s.p->pVtbl->Process(s.p, planes, pitches, nullptr, nullptr), MERR_NONE) << c.what;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(dst[k], want[k]) << c.what << " plane " << k;
  }
}

TEST(RawBitmapSource, BandListReadsAsOneImage) {
  Manager m;
  OwnedBitmap whole(kNv21, 8, 12);
  // Three bands of 4 rows each, copied out of the whole bitmap.
  std::vector<OwnedBitmap> bands;
  for (int i = 0; i < 3; ++i) {
    bands.emplace_back(kNv21, 8, 4);
    // A band holds 4 luma rows of 8 bytes and 2 chroma rows of 8 bytes, so band i starts at byte
    // 32 * i of the luma and 16 * i of the chroma.
    std::memcpy(bands.back().bm.pPlane[0], whole.bm.pPlane[0] + i * 4 * 8, 32);
    std::memcpy(bands.back().bm.pPlane[2], whole.bm.pPlane[2] + i * 2 * 8, 16);
  }
  std::vector<MBITMAP> list;
  // Copies the descriptions only; the pixels still belong to bands, which must outlive the list.
  for (const OwnedBitmap& b : bands) list.push_back(b.bm);
  // Touches all three bands: rows 2-3 lie in the first, 4-7 in the second and 8-9 in the third.
  // The left edge is odd as well.
  const int32_t rect[4] = {1, 2, 7, 10};
  auto run = [&](bool banded) {
    Source s(m.h);
    EXPECT_EQ(s.p->pVtbl->Open(s.p, &whole.bm), MERR_NONE);
    if (banded) {
      EXPECT_EQ(s.Set(MCODEC_PROP_BITMAP_BANDS, list.data(), 48 * 3), MERR_NONE);
    }
    EXPECT_EQ(s.Set(MCODEC_PROP_REGION, rect, 16), MERR_NONE);
    Bytes y(6 * 8), vu(6 * 4);
    uint8_t* planes[3] = {y.data(), vu.data() + 1, vu.data()};
    int32_t pitches[3] = {6, 6, 6};
    EXPECT_EQ(s.p->pVtbl->Process(s.p, planes, pitches, nullptr, nullptr), MERR_NONE);
    // Luma and chroma are joined so that one comparison covers both.
    y.insert(y.end(), vu.begin(), vu.end());
    return y;
  };
  EXPECT_EQ(run(true), run(false));

  // More bands than rows, or bands that do not cover the rectangle.
  Source s(m.h);
  ASSERT_EQ(s.p->pVtbl->Open(s.p, &whole.bm), MERR_NONE);
  std::vector<MBITMAP> many(13, list[0]);
  // The list of 13 for 12 rows is accepted when set; the refusal comes from Process.
  ASSERT_EQ(s.Set(MCODEC_PROP_BITMAP_BANDS, many.data(), 48 * 13), MERR_NONE);
  Bytes y(96), vu(48);
  uint8_t* planes[3] = {y.data(), vu.data() + 1, vu.data()};
  int32_t pitches[3] = {8, 8, 8};
  EXPECT_EQ(s.p->pVtbl->Process(s.p, planes, pitches, nullptr, nullptr), MERR_INVALID_PARAM);
  // Two bands of 4 rows reach row 8, but with no region set on this source all 12 rows are wanted.
  std::vector<MBITMAP> short2(2, list[0]);
  ASSERT_EQ(s.Set(MCODEC_PROP_BITMAP_BANDS, short2.data(), 48 * 2), MERR_NONE);
  EXPECT_EQ(s.p->pVtbl->Process(s.p, planes, pitches, nullptr, nullptr), MERR_INVALID_PARAM);
}

}  // namespace

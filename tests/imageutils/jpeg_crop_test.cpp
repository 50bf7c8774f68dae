// Cropping a scaled JPEG: a rectangle loaded into a bitmap against the
// same rectangle of a full load at that scale, the rectangle re-encoded
// into a new file (judged by djpeg and identify and compared with the same
// crop), the two odd-rectangle rules, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "codec/mimg_info.h"
#include "fake_palette_decoder.h"
#include "imageutils/mdutils_load.h"
#include "imageutils/mdutils_save.h"
#include "save_support.h"
#include "test_data.h"

namespace {

using namespace save_test;

constexpr uint32_t kBgr24 = 0x16000777u, kNv21 = 0x70000002u;

// Largest difference of two byte strings of one length (256 when the
// lengths differ).
int MaxDiff(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return 256;
  int d = 0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
  return d;
}

// The rectangle of a full load of the image at W x H.
Bytes CropOfFullLoad(QMCM_HANDLE m, const Bytes& jpg, int32_t W, int32_t H, const MRECT& r,
                     uint32_t code) {
  MemStream src(jpg);
  Bitmap full(code, W, H);
  EXPECT_EQ(MdBitmapLoad(m, src.s, 2, full.get()), 0u);
  Bitmap crop(code, r.right - r.left, r.bottom - r.top);
  EXPECT_EQ(MdBitmapCrop(m, full.get(), crop.get(), &r), 0u);
  return PlaneBytes(crop.bm);
}

struct CropCase {
  int32_t W, H;  // scaled image size
  MRECT rect;
};

// Sources: a synthetic 4:2:0 picture and, when the data set is there, two
// camera photos (4:2:0 and 4:2:2).
std::vector<Bytes> Sources(QMCM_HANDLE m, std::vector<std::pair<int32_t, int32_t>>* sizes) {
  std::vector<Bytes> out{SourceJpeg(m, 150, 101)};
  sizes->push_back({150, 101});
  for (const char* name : {"exif/exif-org/olympus-c960.jpg", "exif/exif-org/sony-cybershot.jpg"}) {
    const Bytes b = ReadFile(opta_test::DataPath(name));
    if (b.empty()) continue;
    out.push_back(b);
    sizes->push_back({640, 480});
  }
  return out;
}

// At 1:1 the crop is the full load's rectangle byte for byte (chroma
// included: a rectangle that starts inside a chroma pair takes the pair's
// chroma, as the full load's crop does). Scaled, the two take different
// routes through the decoder's reduction and the bilinear filter: within 2
// per sample, and within 8 for the chroma of a rectangle that starts
// inside a chroma pair (the filter's taps then sit half a chroma sample
// away from the full load's).
TEST(LoadWithCrop, EqualsTheSameRectangleOfAFullLoad) {
  CodecManager m;
  std::vector<std::pair<int32_t, int32_t>> sizes;
  const std::vector<Bytes> sources = Sources(m.h, &sizes);
  for (size_t s = 0; s < sources.size(); ++s) {
    const int32_t iw = sizes[s].first, ih = sizes[s].second;
    const CropCase cases[] = {
        {iw, ih, {0, 0, iw, ih}},       {iw, ih, {16, 16, 80, 64}}, {iw, ih, {10, 6, 71, 50}},
        {iw, ih, {3, 2, 40, 33}},       {iw / 2, ih / 2, {8, 8, 40, 32}},
        {iw / 2, ih / 2, {5, 4, 61, 41}}, {iw * 2 / 3, ih * 2 / 3, {0, 0, 64, 48}},
    };
    for (const CropCase& c : cases) {
      for (uint32_t code : {kBgr24, kNv21}) {
        SCOPED_TRACE(testing::Message() << "source " << s << " at " << c.W << "x" << c.H << " rect "
                                        << c.rect.left << "," << c.rect.top << "," << c.rect.right
                                        << "," << c.rect.bottom << " code " << std::hex << code);
        MemStream src(sources[s]);
        MRECT r = c.rect;
        MBITMAP bm{};
        bm.dwPixelArrayFormat = code;
        ASSERT_EQ(MdBitmapLoadFilewithCrop(m.h, src.s, c.W, c.H, &r, &bm), 0u);
        EXPECT_EQ(bm.lWidth, r.right - r.left);
        EXPECT_EQ(bm.lHeight, r.bottom - r.top);
        const Bytes expected = CropOfFullLoad(m.h, sources[s], c.W, c.H, r, code);
        const Bytes got = PlaneBytes(bm);
        const bool scaled = c.W != iw || c.H != ih;
        // Luma (or RGB) first, then the chroma rows.
        const size_t luma = code == kNv21 ? size_t(bm.lWidth) * bm.lHeight : got.size();
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_LE(MaxDiff(Bytes(got.begin(), got.begin() + luma),
                          Bytes(expected.begin(), expected.begin() + luma)),
                  scaled ? 2 : 0);
        EXPECT_LE(MaxDiff(Bytes(got.begin() + luma, got.end()),
                          Bytes(expected.begin() + luma, expected.end())),
                  !scaled ? 0 : (r.left & 1) ? 8 : 2);
        MdBitmapFree(&bm);
      }
    }
  }
}

TEST(LoadWithCrop, AllOddRectangleLowersLeftAndRight) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 64, 48);
  MemStream src(jpg);
  MRECT r{11, 7, 41, 31};
  MBITMAP bm{};
  bm.dwPixelArrayFormat = kBgr24;
  ASSERT_EQ(MdBitmapLoadFilewithCrop(m.h, src.s, 64, 48, &r, &bm), 0u);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 7);
  EXPECT_EQ(r.right, 40);
  EXPECT_EQ(r.bottom, 31);
  EXPECT_EQ(bm.lWidth, 30);
  EXPECT_EQ(bm.lHeight, 24);
  EXPECT_EQ(PlaneBytes(bm), CropOfFullLoad(m.h, jpg, 64, 48, r, kBgr24));
  MdBitmapFree(&bm);
}

// A caller's planes laid out without padding, each in a block of its own
// between guard bytes: a rectangle starting inside a chroma pair writes
// every chroma column of its rows and nothing before or after them.
TEST(LoadWithCrop, ACallersTightPlanesAreWrittenOnlyInside) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 150, 101);
  constexpr uint32_t kI420 = 0x50001811u;
  constexpr size_t kGuard = 32;
  const MRECT rect{3, 2, 40, 33};
  const int32_t w = 37, h = 31, cw = 19, ch = 16;
  std::vector<Bytes> blocks{Bytes(size_t(w) * h + 2 * kGuard, 0xA5),
                            Bytes(size_t(cw) * ch + 2 * kGuard, 0xA5),
                            Bytes(size_t(cw) * ch + 2 * kGuard, 0xA5)};
  MBITMAP bm{kI420, w, h, {w, cw, cw}, {nullptr, nullptr, nullptr}};
  for (int k = 0; k < 3; ++k) bm.pPlane[k] = blocks[size_t(k)].data() + kGuard;
  MemStream src(jpg);
  MRECT r = rect;
  ASSERT_EQ(MdBitmapLoadFilewithCrop(m.h, src.s, 150, 101, &r, &bm), 0u);
  for (const Bytes& b : blocks) {
    EXPECT_EQ(Bytes(b.begin(), b.begin() + kGuard), Bytes(kGuard, 0xA5));
    EXPECT_EQ(Bytes(b.end() - kGuard, b.end()), Bytes(kGuard, 0xA5));
  }
  EXPECT_EQ(PlaneBytes(bm), CropOfFullLoad(m.h, jpg, 150, 101, rect, kI420));
}

TEST(LoadWithCrop, ATargetOfAnotherSizeTakesTheRectangleResampled) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 96, 64);
  MemStream src(jpg);
  MRECT r{16, 8, 80, 56};
  Bitmap exact(kBgr24, 64, 48), scaled(kBgr24, 40, 30), expected(kBgr24, 40, 30);
  ASSERT_EQ(MdBitmapLoadFilewithCrop(m.h, src.s, 96, 64, &r, exact.get()), 0u);
  ASSERT_EQ(MdBitmapLoadFilewithCrop(m.h, src.s, 96, 64, &r, scaled.get()), 0u);
  ASSERT_EQ(MdBitmapResample(m.h, exact.get(), expected.get()), 0u);
  EXPECT_EQ(PlaneBytes(scaled.bm), PlaneBytes(expected.bm));
}

// Other file types: the whole image is delivered and the rectangle copied
// out of it into the whole target; the caller's rectangle then names the
// target. A test-only palette decoder stands in for a BMP decoder.
TEST(LoadWithCrop, OtherTypesCopyTheRectangleOutOfTheWholeImage) {
  CodecManager m;
  ASSERT_EQ(QMCM_RegisterEx(m.h, fake::kPaletteDecoderId, MCODEC_CLASS_DECODER,
                            MCodec_FileTypeToSubtype(MD_FILETYPE_BMP), MCODEC_PRIORITY_DEFAULT,
                            fake::CreatePalette),
            0u);
  fake::PaletteImage& im = fake::PaletteShared();
  im.id = 25;
  im.width = 6;
  im.height = 3;
  im.palette.assign(256 * 4, 0);
  for (size_t i = 0; i < im.palette.size(); ++i) im.palette[i] = uint8_t(i * 5 + 3);
  im.rows = {5, 0, 7, 9, 2, 2, 1, 3, 0, 4, 8, 8, 6, 6, 11, 6, 12, 6};
  const Bytes bmp = ReadFile(opta_test::SourcePath("tests/codec/fixtures/bmp24.bmp"));
  ASSERT_FALSE(bmp.empty());
  MemStream src(bmp);
  MRECT r{1, 1, 5, 3};
  MBITMAP bm{};
  bm.dwPixelArrayFormat = kBgr24;
  ASSERT_EQ(MdBitmapLoadFilewithCrop(m.h, src.s, 6, 3, &r, &bm), 0u);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 4);
  EXPECT_EQ(r.bottom, 2);
  ASSERT_EQ(bm.lWidth, 4);
  ASSERT_EQ(bm.lHeight, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      const uint8_t index = im.rows[size_t((y + 1) * 6 + x + 1)];
      const uint8_t* p = bm.pPlane[0] + y * bm.lPitch[0] + x * 3;
      for (int k = 0; k < 3; ++k) EXPECT_EQ(p[k], im.palette[index * 4u + k]) << x << "," << y;
    }
  MdBitmapFree(&bm);
  // A YUV target is refused for other types.
  MBITMAP nv21{};
  nv21.dwPixelArrayFormat = kNv21;
  MRECT again{1, 1, 5, 3};
  EXPECT_EQ(MdBitmapLoadFilewithCrop(m.h, src.s, 6, 3, &again, &nv21), 2u);
}

TEST(LoadWithCrop, Refusals) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 64, 48);
  MemStream src(jpg);
  MStreamSeek(src.s, MSTREAM_SEEK_BEGIN, 5);
  Bitmap bm(kBgr24, 16, 16);
  MRECT ok{0, 0, 16, 16}, empty{4, 4, 4, 10}, outside{50, 40, 70, 50};
  EXPECT_EQ(MdBitmapLoadFilewithCrop(m.h, src.s, 64, 48, &empty, bm.get()), 2u);
  EXPECT_EQ(MdBitmapLoadFilewithCrop(m.h, src.s, 64, 48, &outside, bm.get()), 2u);
  EXPECT_EQ(MdBitmapLoadFilewithCrop(m.h, src.s, 0, 48, &ok, bm.get()), 2u);
  EXPECT_EQ(MdBitmapLoadFilewithCrop(m.h, src.s, 64, 48, nullptr, bm.get()), 2u);
  EXPECT_EQ(MdBitmapLoadFilewithCrop(m.h, src.s, 64, 48, &ok, nullptr), 2u);
  MemStream text(Bytes(64, 'x'));
  EXPECT_EQ(MdBitmapLoadFilewithCrop(m.h, text.s, 64, 48, &ok, bm.get()), 2u);
  EXPECT_EQ(MStreamTell(src.s), 5);
  const std::string missing = ::testing::TempDir() + "missing.jpg";
  EXPECT_EQ(MdBitmapLoadFilewithCrop2(m.h, missing.c_str(), 64, 48, &ok, bm.get()), 0x1008u);
}

// The crop re-encoded at quality 90 stays within JPEG's loss of the same
// crop of a full load.
TEST(JpgFileCrop, WritesACleanJpegOfTheRectangle) {
  CodecManager m;
  std::vector<std::pair<int32_t, int32_t>> sizes;
  const std::vector<Bytes> sources = Sources(m.h, &sizes);
  for (size_t s = 0; s < sources.size(); ++s) {
    const int32_t iw = sizes[s].first, ih = sizes[s].second;
    const CropCase cases[] = {{iw, ih, {16, 16, 112, 80}}, {iw, ih, {6, 3, 77, 58}},
                              {iw / 2, ih / 2, {8, 8, 72, 48}}};
    for (const CropCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "source " << s << " at " << c.W << "x" << c.H << " rect "
                                      << c.rect.left << "," << c.rect.top);
      MemStream src(sources[s]), out;
      MRECT r = c.rect;
      ASSERT_EQ(MdBitmapJpgFileCrop(m.h, src.s, c.W, c.H, &r, 2, out.s), 0u);
      const int32_t w = r.right - r.left, h = r.bottom - r.top;
      const Rgb decoded = JudgeJpeg(out.bytes(), w, h);
      const Bytes expected = CropOfFullLoad(m.h, sources[s], c.W, c.H, r, kBgr24);
      Rgb want;
      want.w = w;
      want.h = h;
      want.channels = 3;
      for (size_t i = 0; i + 2 < expected.size(); i += 3)
        want.px.insert(want.px.end(), {expected[i + 2], expected[i + 1], expected[i]});
      EXPECT_GT(Psnr(decoded, want), 32);
    }
  }
}

TEST(JpgFileCrop, AllOddRectangleLowersRightAndBottom) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 64, 48);
  MemStream src(jpg), out;
  MRECT r{1, 1, 9, 9};
  ASSERT_EQ(MdBitmapJpgFileCrop(m.h, src.s, 64, 48, &r, 2, out.s), 0u);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.right, 8);
  EXPECT_EQ(r.bottom, 8);
  JudgeJpeg(out.bytes(), 7, 7);
}

TEST(JpgFileCrop, Refusals) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 64, 48);
  MemStream src(jpg), out;
  MRECT ok{0, 0, 32, 32}, outside{0, 0, 65, 32};
  EXPECT_EQ(MdBitmapJpgFileCrop(m.h, src.s, 64, 48, &outside, 2, out.s), 2u);
  EXPECT_EQ(MdBitmapJpgFileCrop(m.h, src.s, 64, 48, &ok, 4, out.s), 2u);
  EXPECT_EQ(MdBitmapJpgFileCrop(m.h, src.s, 64, -1, &ok, 2, out.s), 2u);
  EXPECT_EQ(MdBitmapJpgFileCrop(m.h, src.s, 64, 48, &ok, 2, nullptr), 2u);
  MemStream text(Bytes(64, 'x'));
  EXPECT_EQ(MdBitmapJpgFileCrop(m.h, text.s, 64, 48, &ok, 2, out.s), 2u);
  // No BMP or PNG encoder is registered: a failure, and nothing written.
  MStreamSeek(src.s, MSTREAM_SEEK_BEGIN, 3);
  EXPECT_NE(MdBitmapJpgFileCrop(m.h, src.s, 64, 48, &ok, 1, out.s), 0u);
  EXPECT_NE(MdBitmapJpgFileCrop(m.h, src.s, 64, 48, &ok, 8, out.s), 0u);
  EXPECT_EQ(MStreamGetSize(out.s), 0);
  EXPECT_EQ(MStreamTell(src.s), 3);
}

TEST(JpgFileCrop, PathFormsReplaceOnlyWithACompleteFile) {
  CodecManager m;
  const std::string path = TempPath("crop.jpg");
  ASSERT_TRUE(WriteFile(path, SourceJpeg(m.h, 64, 48)));
  MRECT bad{0, 0, 65, 48};
  EXPECT_EQ(MdBitmapJpgFileCrop2(m.h, path.c_str(), 64, 48, &bad, 2, path.c_str()), 2u);
  const Bytes before = ReadFile(path);
  EXPECT_EQ(before.size(), SourceJpeg(m.h, 64, 48).size());
  // Cropped onto itself: the new file replaces the old one once complete.
  MRECT r{8, 8, 40, 40};
  ASSERT_EQ(MdBitmapJpgFileCrop2(m.h, path.c_str(), 64, 48, &r, 2, path.c_str()), 0u);
  JudgeJpeg(ReadFile(path), 32, 32);
  EXPECT_TRUE(ReadFile(path + ".partial").empty());
  const std::string missing = ::testing::TempDir() + "missing.jpg";
  EXPECT_EQ(MdBitmapJpgFileCrop2(m.h, missing.c_str(), 64, 48, &r, 2, path.c_str()), 0x1006u);
  const std::string nowhere = ::testing::TempDir() + "no_such_folder/x.jpg";
  EXPECT_EQ(MdBitmapJpgFileCrop2(m.h, path.c_str(), 32, 32, &r, 2, nowhere.c_str()), 0x1007u);
  std::remove(path.c_str());
}

}  // namespace

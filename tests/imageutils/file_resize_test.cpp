// Re-encoding to a byte budget: on camera photos of the data set the file
// fits its budget, decodes cleanly at the asked size (djpeg, identify) and
// stays close to a plain load at that size; a budget of 0 encodes once at
// quality 90; a budget nothing fits writes nothing; the path form replaces
// its destination only with a complete file.
#include <gtest/gtest.h>

#include <string>

#include "imageutils/mdutils_load.h"
#include "imageutils/mdutils_stepwise.h"
#include "save_support.h"
#include "test_data.h"

namespace {

using namespace save_test;

constexpr uint32_t kBgr24 = 0x16000777u;

struct ResizeCase {
  const char* file;
  int32_t w, h;
  double share;  // of the size at quality 90: the budget
};

// What a plain load of the source at the output size looks like, as RGB.
Rgb PlainLoad(QMCM_HANDLE m, const Bytes& jpg, int32_t w, int32_t h) {
  MemStream src(jpg);
  Bitmap bm(kBgr24, w, h);
  EXPECT_EQ(MdBitmapLoad(m, src.s, 2, bm.get()), 0u);
  return FromBgr(bm.bm);
}

TEST(FileResize, PhotosFitTheirBudgetAndDecode) {
  OPTA_REQUIRE_DATA("exif");
  CodecManager m;
  // Small photos take the direct search, large ones the sampled estimate
  // and the fine search; 4:2:0, 4:2:2 and 4:4:0 sources.
  const ResizeCase cases[] = {
      {"exif/Canon_40D.jpg", 100, 68, 0.8},
      {"exif/Canon_40D.jpg", 61, 41, 0.9},
      {"exif/exif-org/olympus-c960.jpg", 320, 240, 0.6},
      {"exif/exif-org/olympus-c960.jpg", 640, 480, 0.5},
      {"exif/exif-org/sony-cybershot.jpg", 480, 360, 0.7},
      {"exif/tests/22-canon_tags.jpg", 800, 600, 0.6},
      {"exif/tests/87_OSError.jpg", 372, 560, 0.5},
      {"exif/Reconyx_HC500_Hyperfire.jpg", 1024, 768, 0.45},
      {"exif/hdr/iphone_hdr_YES.jpg", 816, 612, 0.55},
  };
  for (const ResizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file << " to " << c.w << "x" << c.h);
    const Bytes jpg = ReadFile(opta_test::DataPath(c.file));
    ASSERT_FALSE(jpg.empty());
    // The budget: a share of the file one encode at quality 90 makes.
    MemStream first(jpg), at90;
    ASSERT_EQ(MdFileResizeStream(m.h, first.s, c.w, c.h, 0, at90.s), 0u);
    const uint32_t budget = uint32_t(double(MStreamGetSize(at90.s)) * c.share);
    MemStream src(jpg), out;
    ASSERT_EQ(MdFileResizeStream(m.h, src.s, c.w, c.h, budget, out.s), 0u);
    const Bytes result = out.bytes();
    EXPECT_LE(result.size(), budget);
    EXPECT_EQ(MStreamTell(src.s), 0);
    const Rgb decoded = JudgeJpeg(result, c.w, c.h);
    EXPECT_GT(Psnr(decoded, PlainLoad(m.h, jpg, c.w, c.h)), 27);
  }
}

TEST(FileResize, BudgetZeroEncodesOnceAtQuality90) {
  CodecManager m;
  // A large picture: a budget every quality fits ends at quality 90 too,
  // through the estimate and one full re-encode.
  const Bytes jpg = SourceJpeg(m.h, 480, 320);
  MemStream a(jpg), b(jpg), outZero, outAll;
  ASSERT_EQ(MdFileResizeStream(m.h, a.s, 240, 160, 0, outZero.s), 0u);
  ASSERT_EQ(MdFileResizeStream(m.h, b.s, 240, 160, 0x7FFFFFFF, outAll.s), 0u);
  EXPECT_EQ(outZero.bytes(), outAll.bytes());
  JudgeJpeg(outZero.bytes(), 240, 160);
}

TEST(FileResize, LowerBudgetsGiveSmallerFiles) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 480, 320);
  size_t previous = SIZE_MAX;
  for (const uint32_t budget : {60000u, 9000u, 6000u, 4500u}) {
    SCOPED_TRACE(budget);
    MemStream src(jpg), out;
    const MERR_CODE res = MdFileResizeStream(m.h, src.s, 240, 160, budget, out.s);
    if (res == 2u) {
      EXPECT_EQ(MStreamGetSize(out.s), 0);  // nothing of quality 40 fits
      continue;
    }
    ASSERT_EQ(res, 0u);
    const size_t size = size_t(MStreamGetSize(out.s));
    EXPECT_LE(size, budget);
    EXPECT_LE(size, previous);
    previous = size;
  }
}

TEST(FileResize, NothingFitsNothingWritten) {
  CodecManager m;
  for (const int32_t side : {40, 400}) {  // the direct search and the estimate
    SCOPED_TRACE(side);
    const Bytes jpg = SourceJpeg(m.h, side, side);
    MemStream src(jpg), out;
    EXPECT_EQ(MdFileResizeStream(m.h, src.s, side, side, 100, out.s), 2u);
    EXPECT_EQ(MStreamGetSize(out.s), 0);
  }
}

TEST(FileResize, Refusals) {
  CodecManager m;
  const Bytes jpg = SourceJpeg(m.h, 64, 48);
  MemStream src(jpg), out;
  EXPECT_EQ(MdFileResizeStream(m.h, src.s, 0, 48, 1000, out.s), 2u);
  EXPECT_EQ(MdFileResizeStream(m.h, src.s, 64, -3, 1000, out.s), 2u);
  EXPECT_EQ(MdFileResizeStream(m.h, src.s, 70000, 48, 1000, out.s), 2u);
  EXPECT_EQ(MdFileResizeStream(nullptr, src.s, 64, 48, 1000, out.s), 2u);
  EXPECT_EQ(MdFileResizeStream(m.h, src.s, 64, 48, 1000, nullptr), 2u);
  MemStream text(Bytes(64, 'x'));
  EXPECT_NE(MdFileResizeStream(m.h, text.s, 64, 48, 1000, out.s), 0u);
  EXPECT_EQ(MStreamGetSize(out.s), 0);
}

TEST(FileResize, PathFormReplacesOnlyWithACompleteFile) {
  CodecManager m;
  const std::string path = TempPath("resize.jpg");
  const Bytes original = SourceJpeg(m.h, 320, 240);
  ASSERT_TRUE(WriteFile(path, original));
  // Nothing fits: the file stays as it was, no temporary is left.
  EXPECT_EQ(MdFileResize(m.h, path.c_str(), 160, 120, 50, path.c_str()), 2u);
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_TRUE(ReadFile(path + ".partial").empty());
  // Resized onto itself.
  ASSERT_EQ(MdFileResize(m.h, path.c_str(), 160, 120, 6000, path.c_str()), 0u);
  const Bytes result = ReadFile(path);
  EXPECT_LE(result.size(), 6000u);
  JudgeJpeg(result, 160, 120);
  const std::string missing = ::testing::TempDir() + "missing.jpg";
  EXPECT_EQ(MdFileResize(m.h, missing.c_str(), 160, 120, 6000, path.c_str()), 0x1008u);
  const std::string nowhere = ::testing::TempDir() + "no_such_folder/x.jpg";
  EXPECT_EQ(MdFileResize(m.h, path.c_str(), 80, 60, 6000, nowhere.c_str()), 0x1007u);
  std::remove(path.c_str());
}

}  // namespace

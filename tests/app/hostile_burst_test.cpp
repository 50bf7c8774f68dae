// Hostile bursts through the request driver in input mode 1: bursts of
// real face-free photos (street frames made into JPEG files with an EXIF
// thumbnail and a "zqbd" blur block) with broken photos among them. A
// broken photo fails the request with its step's code and no callback, or
// the request goes on where nothing it needs is broken; the same instance
// then serves a good burst.
#include "init_parameter.h"
#include "logic_wrapper.h"
#include "photo_decode.h"
#include "platform/mmem.h"
#include "platform/merror.h"
#include "test_data.h"

#include "exif_fixture_builder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using exif_test::Bytes;
using opta_app::CLogicWrapper;
using opta_app::tag_GLOBAL_REFERENCE;
using opta_app::tag_INIT_PARAMETER;

constexpr int kBurst = 5;
constexpr const char* kFrames = "bursts/street_frames_320x240/";

Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Be16(size_t v) { return {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 0xFF)}; }

// The 16-byte blur record {width, height, format, sharpness}, little-endian.
Bytes BlurRecord(uint32_t sharpness) {
  const uint32_t words[4] = {320, 240, 0x802, sharpness};
  Bytes b(16);
  std::memcpy(b.data(), words, 16);
  return b;
}

// An APP4 segment with a "zqbd" block: declared length, then the bytes.
Bytes BlurSegment(const Bytes& record, size_t declared) {
  Bytes p = {'z', 'q', 'b', 'd'};
  exif_test::Append(p, Be16(declared));
  exif_test::Append(p, record);
  return exif_test::Segment(0xE4, p);
}

// A camera-style file: SOI, an APP1 with the given EXIF payload (none
// when empty), the blur segment (none when empty), then the photo's own
// JPEG after its SOI.
Bytes PhotoWithExif(const Bytes& jpeg, const Bytes& exifPayload, const Bytes& blurSegment) {
  Bytes out = {0xFF, 0xD8};
  if (!exifPayload.empty()) exif_test::Append(out, exif_test::ExifApp1(exifPayload));
  exif_test::Append(out, blurSegment);
  exif_test::Append(out, Bytes(jpeg.begin() + 2, jpeg.end()));
  return out;
}

// EXIF with an orientation, a maker and IFD1 holding `thumbnail`.
Bytes Exif(const Bytes& thumbnail) {
  exif_test::TiffBuilder tiff;
  tiff.Short(exif_test::kIfd0, 0x0112, {1});
  tiff.Text(exif_test::kIfd0, 0x010F, std::string("optasnap test\0", 14));
  tiff.Long(exif_test::kIfd1, 0x0103, {6});
  tiff.Thumbnail(thumbnail);
  return tiff.Build();
}

// The same file with `thumbnail` in IFD1 (no EXIF at all when empty).
Bytes Photo(const Bytes& jpeg, const Bytes& thumbnail, const Bytes& blurSegment) {
  return PhotoWithExif(jpeg, thumbnail.empty() ? Bytes{} : Exif(thumbnail), blurSegment);
}

struct CallbackLog {
  int calls = 0;
  long msg = -1, best = -1, num = -1;
};

CallbackLog& Calls() {
  static CallbackLog log;
  return log;
}

void RecordCallback(void*, long msg, long best, long num, int*) {
  CallbackLog& c = Calls();
  c.calls++;
  c.msg = msg;
  c.best = best;
  c.num = num;
}

class HostileBurstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!opta_test::PathExists(opta_test::DataPath(kFrames))) GTEST_SKIP() << "shared data not present: " << kFrames;
    char tmpl[] = "/tmp/opta_hostile_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = std::string(tmpl) + "/";
    for (int i = 0; i < kBurst; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, "%sframe_%06d.jpg", kFrames, 100 + 3 * i);
      frames_.push_back(ReadFile(opta_test::DataPath(name)));
      ASSERT_GT(frames_.back().size(), 100u) << name;
      good_.push_back(Photo(frames_[i], frames_[i], BlurSegment(BlurRecord(90000 + 1000 * i), 16)));
      paths_.push_back(dir_ + "photo" + std::to_string(i) + ".jpg");
      sides_.push_back(dir_ + "photo" + std::to_string(i) + ".bin");
    }
    Calls() = CallbackLog{};
  }

  void TearDown() override {
    for (const auto& p : paths_) std::remove(p.c_str());
    for (const auto& p : sides_) std::remove(p.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
  }

  void WriteGoodBurst() {
    for (int i = 0; i < kBurst; ++i) {
      WriteFile(paths_[i], good_[i]);
      WriteFile(sides_[i], BlurRecord(90000 + 1000 * i));
    }
  }

  // Init record over the burst's paths; side files when blurFromJpeg is 0.
  tag_INIT_PARAMETER Params(bool blurFromJpeg) {
    pathPtrs_.clear();
    sidePtrs_.clear();
    for (auto& p : paths_) pathPtrs_.push_back(&p[0]);
    for (auto& s : sides_) sidePtrs_.push_back(&s[0]);
    tag_INIT_PARAMETER p;
    std::memset(&p, 0, sizeof p);
    p.m_lPhotoCount = kBurst;
    p.m_ppInputPath = pathPtrs_.data();
    p.m_ppBinOutPath = sidePtrs_.data();
    p.m_bReadBlurFromJPG = blurFromJpeg ? 1 : 0;
    p.mModeSelect = opta_app::kModeJpegPaths;
    return p;
  }

  // One good request on the wrapper: 0 and one callback with the burst.
  void ExpectGoodRequest(CLogicWrapper& w) {
    Calls() = CallbackLog{};
    EXPECT_EQ(w.Process(), 0);
    EXPECT_EQ(Calls().calls, 1);
    EXPECT_EQ(Calls().msg, 1);
    EXPECT_EQ(Calls().num, kBurst);
    EXPECT_GE(Calls().best, 0);
    EXPECT_LT(Calls().best, kBurst);
  }

  std::string dir_;
  std::vector<Bytes> frames_, good_;
  std::vector<std::string> paths_, sides_;
  std::vector<char*> pathPtrs_, sidePtrs_;
  tag_GLOBAL_REFERENCE global_{};
};

struct HostileCase {
  const char* name;
  bool blurFromJpeg;
  // Breaks the burst on disk (the good burst is written first).
  std::function<void()> breakIt;
  long code;  // the request's result; 0: it goes on and succeeds
};

TEST_F(HostileBurstTest, BrokenPhotosFailTheRequestAndTheInstanceGoesOn) {
  const Bytes& f2 = frames_[2];
  const Bytes blur2 = BlurSegment(BlurRecord(92000), 16);
  const Bytes good2 = good_[2];
  // Offset of the thumbnail's scan data in photo 2: after the SOS header
  // of the first copy of the frame (the thumbnail comes first).
  size_t sos = 0;
  for (size_t k = 2; k + 1 < good2.size(); ++k) {
    if (good2[k] == 0xFF && good2[k + 1] == 0xDA) {
      sos = k;
      break;
    }
  }
  ASSERT_GT(sos, 0u);
  // Whose code the request returns: the EXIF library's "field absent" at
  // the thumbnail-size query (no EXIF, no thumbnail that can be sized);
  // the decoder's 2 for a photo without a blur block, 4 for a file that
  // does not open, 1 for a side file that does not open or is empty; the
  // scorer's 2 for a blur record that is not 16 bytes (every photo was
  // decoded, the engine refuses the burst).
  const HostileCase cases[] = {
      {"photo truncated inside its EXIF thumbnail", true,
       [&] { WriteFile(paths_[2], Bytes(good2.begin(), good2.begin() + sos + 40)); },
       MERR_FIELD_ABSENT},
      {"photo truncated in its own scan data (the thumbnail and block are whole)", true,
       [&] { WriteFile(paths_[2], Bytes(good2.begin(), good2.end() - 600)); }, 0},
      {"thumbnail's header overwritten", true,
       [&] {
         Bytes b = Photo(f2, Bytes(f2.size(), 0x5A), blur2);
         WriteFile(paths_[2], b);
       },
       MERR_FIELD_ABSENT},
      {"thumbnail's scan data overwritten: decoded as far as it goes, the rest filled", true,
       [&] {
         Bytes th = f2;
         for (size_t k = th.size() / 2; k < th.size() - 2; ++k) th[k] = static_cast<uint8_t>(k * 37);
         WriteFile(paths_[2], Photo(f2, th, blur2));
       },
       0},
      // IFD1's thumbnail pointer and length past the end of the APP1.
      {"thumbnail offset outside the EXIF segment", true,
       [&] {
         exif_test::TiffBuilder tiff;
         tiff.Short(exif_test::kIfd0, 0x0112, {1});
         tiff.Long(exif_test::kIfd1, 0x0103, {6});
         tiff.Raw(exif_test::kIfd1, 0x0201, 4, 1, 0xFFFFFF00u);
         tiff.Raw(exif_test::kIfd1, 0x0202, 4, 1, static_cast<uint32_t>(f2.size()));
         WriteFile(paths_[2], PhotoWithExif(f2, tiff.Build(), blur2));
       },
       MERR_FIELD_ABSENT},
      {"thumbnail's header claims 30000 x 30000", true,
       [&] {
         Bytes th = f2;
         for (size_t k = 2; k + 9 < th.size(); ++k) {
           if (th[k] == 0xFF && th[k + 1] == 0xC0) {
             th[k + 5] = th[k + 7] = 30000 >> 8;
             th[k + 6] = th[k + 8] = 30000 & 0xFF;
             break;
           }
         }
         WriteFile(paths_[2], Photo(f2, th, blur2));
       },
       MERR_UNSUPPORTED},
      {"no EXIF at all", true, [&] { WriteFile(paths_[2], Photo(f2, {}, blur2)); }, MERR_FIELD_ABSENT},
      {"no blur block", true, [&] { WriteFile(paths_[2], Photo(f2, f2, {})); }, MERR_INVALID_PARAM},
      {"blur block of 12 bytes", true,
       [&] {
         Bytes rec = BlurRecord(92000);
         rec.resize(12);
         WriteFile(paths_[2], Photo(f2, f2, BlurSegment(rec, 12)));
       },
       MERR_INVALID_PARAM},
      {"blur block's length past its segment: the bytes present are taken", true,
       [&] { WriteFile(paths_[2], Photo(f2, f2, BlurSegment(BlurRecord(92000), 4000))); },
       0},
      {"zero-byte file", true, [&] { WriteFile(paths_[2], {}); }, MERR_FIELD_ABSENT},
      {"path that does not exist", true, [&] { std::remove(paths_[2].c_str()); }, MERR_FILE_OPEN},
      {"side file missing", false, [&] { std::remove(sides_[2].c_str()); }, MERR_FAILED},
      {"side file of 12 bytes", false,
       [&] {
         Bytes rec = BlurRecord(92000);
         rec.resize(12);
         WriteFile(sides_[2], rec);
       },
       MERR_INVALID_PARAM},
      {"zero-byte side file", false, [&] { WriteFile(sides_[2], {}); }, MERR_FAILED},
      {"two broken photos: the first in thread order gives the code", true,
       [&] {
         WriteFile(paths_[1], Photo(frames_[1], frames_[1], {}));
         std::remove(paths_[3].c_str());
       },
       MERR_INVALID_PARAM},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteGoodBurst();
    c.breakIt();
    tag_INIT_PARAMETER p = Params(c.blurFromJpeg);
    CLogicWrapper w;
    ASSERT_EQ(w.Init(&p), 0);
    w.setGlobalParamter(&global_);
    w.setCallbackInterface(RecordCallback);
    Calls() = CallbackLog{};
    const long rc = w.Process();
    if (c.code == 0) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(Calls().calls, 1);
    } else {
      EXPECT_EQ(rc, c.code);
      EXPECT_EQ(Calls().calls, 0);
    }
    // The same instance, the burst mended on disk: the next request works.
    WriteGoodBurst();
    ExpectGoodRequest(w);
    EXPECT_EQ(w.Uninit(), 0);
  }
}

// Inputs the fuzzers found, replayed through the photo decoder as a
// request runs it (blur records from the files).
TEST(PhotoDecodeRegressions, FuzzFoundPhotos) {
  const struct {
    const char* fixture;
    MERR_CODE code;
  } cases[] = {
      // A 16 x 16 thumbnail whose frame header claims 30000 x 30000: it
      // once took a 1.3 GB block and seconds of decoding.
      {"tests/app/fixtures/huge_thumbnail.jpg", MERR_UNSUPPORTED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::string path = opta_test::SourcePath(c.fixture);
    ASSERT_TRUE(opta_test::PathExists(path));
    char* paths[1] = {&path[0]};
    tag_INIT_PARAMETER p;
    std::memset(&p, 0, sizeof p);
    p.m_lPhotoCount = 1;
    p.m_ppInputPath = paths;
    p.m_bReadBlurFromJPG = 1;
    p.mModeSelect = opta_app::kModeJpegPaths;
    opta_app::CPhotoDecode d;
    ASSERT_EQ(d.Init(&p), MERR_NONE);
    QSVL_OFFSCREEN* images = nullptr;
    PREPROCESSOR_BLUR_DATA* blur = nullptr;
    EXPECT_EQ(d.Processing(&images, &blur), c.code);
    EXPECT_EQ(d.Images()[0].ppu8Plane[0], nullptr);
    MMemFree(nullptr, d.BlurData()[0].pBuf);
    d.Uninit();
  }
}

}  // namespace

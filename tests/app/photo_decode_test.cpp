// The photo decoder over real files: the sample burst (thumbnails and
// "zqbd" blur records in the files), camera photos of the shared data with
// side-file blur records, the thread plan, failures per photo, dumps, and
// the request driver's repeated mode-1 requests.
#include "app_log.h"
#include "app_test_support.h"
#include "blur_block_reader.h"
#include "exif_thumbnail_reader.h"
#include "logic_wrapper.h"
#include "codec/mcodec_plugin.h"
#include "photo_decode.h"
#include "platform/mmem.h"
#include "test_data.h"

#include <gtest/gtest.h>
#if OPTA_HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace opta_app;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir() {
  char tmpl[] = "/tmp/opta_decode_XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d != nullptr ? std::string(d) + "/" : std::string("/tmp/");
}

std::string SamplePath(int k) {
  char name[64];
  std::snprintf(name, sizeof name, "samples/burst/burst_%02d.jpg", k);
  return opta_test::SourcePath(name);
}

// An init record over the given paths; side files when sides is not empty.
struct Params {
  std::vector<std::string> paths, sides;
  std::vector<char*> pathPtrs, sidePtrs;
  tag_INIT_PARAMETER rec{};
  Params(std::vector<std::string> p, std::vector<std::string> s) : paths(std::move(p)), sides(std::move(s)) {
    for (auto& x : paths) pathPtrs.push_back(&x[0]);
    for (auto& x : sides) sidePtrs.push_back(&x[0]);
    rec.m_lPhotoCount = static_cast<int64_t>(paths.size());
    rec.m_ppInputPath = pathPtrs.data();
    rec.m_ppBinOutPath = sides.empty() ? nullptr : sidePtrs.data();
    rec.m_bReadBlurFromJPG = sides.empty() ? 1 : 0;
    rec.mModeSelect = kModeJpegPaths;
  }
};

void FreeResults(CPhotoDecode& d) {
  for (int64_t i = 0; i < d.PhotoCount(); ++i) {
    MMemFree(nullptr, d.Images()[i].ppu8Plane[0]);
    d.Images()[i].ppu8Plane[0] = nullptr;
    MMemFree(nullptr, d.BlurData()[i].pBuf);
    d.BlurData()[i].pBuf = nullptr;
  }
}

// The thumbnail's JPEG bytes as the EXIF reader hands them out, and its
// size from the EXIF record. Without a component manager the file
// information step fails after the bytes were handed out; the bytes are
// what is needed here.
std::vector<uint8_t> Thumbnail(const std::string& path, int64_t* w = nullptr, int64_t* h = nullptr) {
  MStream* s = MStreamOpenFromFileS(path.c_str(), MSTREAM_MODE_READ);
  CExifData exif;
  uint8_t* thumb = nullptr;
  int size = 0;
  if (s != nullptr && exif.Init(nullptr) == MERR_NONE) exif.GetExifThumbnail(s, &thumb, size);
  if (s != nullptr) MStreamClose(s);
  std::vector<uint8_t> out(thumb, thumb + (thumb != nullptr ? size : 0));
  MMemFree(nullptr, thumb);
  if (w != nullptr) *w = exif.ThumbnailWidth();
  if (h != nullptr) *h = exif.ThumbnailHeight();
  return out;
}

// Each decoding thread's manager holds the JPEG decoder and encoder.
TEST(PhotoDecode, ManagerRegistersTheJpegPair) {
  QMCM_HANDLE manager = createQMCM();
  ASSERT_NE(manager, nullptr);
  for (uint32_t cls : {MCODEC_CLASS_DECODER, MCODEC_CLASS_ENCODER}) {
    uint32_t ids[MCODEC_MAX_CANDIDATES] = {};
    EXPECT_EQ(MdUtilsFindCodecComponents(manager, cls | MCODEC_SUBTYPE_JPEG, ids, MCODEC_MAX_CANDIDATES), MERR_NONE);
    EXPECT_EQ(ids[0], cls == MCODEC_CLASS_DECODER ? MCODEC_COMPID_JPEG_DECODER : MCODEC_COMPID_JPEG_ENCODER);
    void* component = nullptr;
    ASSERT_EQ(QMCM_CreateComponent(manager, ids[0], &component), MERR_NONE);
    MCODEC_PLUGIN* plugin = static_cast<MCODEC_PLUGIN*>(component);
    uint32_t id = 0;
    plugin->pVtbl->GetComponentID(plugin, &id);
    EXPECT_EQ(id, ids[0]);
    plugin->pVtbl->Destroy(plugin);
  }
  destroyQMCM(manager);
}

TEST(PhotoDecode, ThreadPlan) {
  const struct {
    int64_t n;
    std::vector<int64_t> counts;
  } cases[] = {{1, {1}}, {3, {1, 1, 1}}, {5, {1, 1, 1, 1, 1}}, {7, {2, 2, 1, 1, 1}}, {12, {3, 3, 2, 2, 2}}, {0, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    tag_INIT_PARAMETER rec{};
    rec.m_lPhotoCount = c.n;
    CPhotoDecode d;
    ASSERT_EQ(d.Init(&rec), MERR_NONE);
    ASSERT_EQ(d.ThreadCount(), static_cast<int64_t>(c.counts.size()));
    for (size_t k = 0; k < c.counts.size(); ++k) EXPECT_EQ(d.PiecesPerThread()[k], c.counts[k]);
  }
  CPhotoDecode d;
  EXPECT_EQ(d.Init(nullptr), MERR_INVALID_PARAM);
  QSVL_OFFSCREEN* img = nullptr;
  EXPECT_EQ(d.Processing(&img, nullptr), MERR_INVALID_PARAM);
}

// The sample burst: 160 x 90 NV21 frames from the thumbnails, the blur
// records as stored, and the frames against libjpeg-turbo's decode of the
// same thumbnail bytes (full-range planes mapped to limited range).
TEST(PhotoDecode, SampleBurstFromBlurBlocks) {
  std::vector<std::string> paths;
  for (int k = 0; k < 8; ++k) paths.push_back(SamplePath(k));
  Params p(paths, {});
  CPhotoDecode d;
  ASSERT_EQ(d.Init(&p.rec), MERR_NONE);
  QSVL_OFFSCREEN* img = nullptr;
  PREPROCESSOR_BLUR_DATA* blur = nullptr;
  ASSERT_EQ(d.Processing(&img, &blur), MERR_NONE);
  ASSERT_EQ(img, d.Images());
  int worst = 0;
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const QSVL_OFFSCREEN& f = img[k];
    EXPECT_EQ(f.u32PixelArrayFormat, QSVL_FORMAT_NV21);
    EXPECT_EQ(f.i32Width, 160);
    EXPECT_EQ(f.i32Height, 90);
    EXPECT_EQ(f.ppu8Plane[1], f.ppu8Plane[0] + 160 * 90);
    EXPECT_EQ(f.ppu8Plane[2], nullptr);
    EXPECT_EQ(f.pi32Pitch[0], 160);
    EXPECT_EQ(f.pi32Pitch[1], 160);
    EXPECT_EQ(f.pi32Pitch[2], 160);
    ASSERT_EQ(blur[k].size, 16);
    const std::vector<uint8_t> file = ReadFile(paths[k]);
    const uint8_t tag[] = {'z', 'q', 'b', 'd', 0, 16};
    auto at = std::search(file.begin(), file.end(), std::begin(tag), std::end(tag));
    ASSERT_NE(at, file.end());
    EXPECT_TRUE(std::equal(blur[k].pBuf, blur[k].pBuf + 16, at + 6));
#if OPTA_HAVE_TURBOJPEG
    std::vector<uint8_t> thumb = Thumbnail(paths[k]);
    ASSERT_FALSE(thumb.empty());
    tjhandle tj = tjInitDecompress();
    std::vector<uint8_t> y(160 * 90), u(80 * 45), v(80 * 45);
    unsigned char* planes[3] = {y.data(), u.data(), v.data()};
    ASSERT_EQ(tjDecompressToYUVPlanes(tj, thumb.data(), thumb.size(), planes, 160, nullptr, 90, 0), 0);
    tjDestroy(tj);
    for (int i = 0; i < 160 * 90; ++i) {
      const int want = 16 + (y[i] * 219 + 127) / 255;
      worst = std::max(worst, std::abs(want - f.ppu8Plane[0][i]));
    }
    for (int i = 0; i < 80 * 45; ++i) {
      const int wantV = 16 + (v[i] * 224 + 127) / 255;
      const int wantU = 16 + (u[i] * 224 + 127) / 255;
      worst = std::max(worst, std::abs(wantV - f.ppu8Plane[1][2 * i]));
      worst = std::max(worst, std::abs(wantU - f.ppu8Plane[1][2 * i + 1]));
    }
#endif
  }
  EXPECT_LE(worst, 2) << "largest difference from libjpeg-turbo's planes in limited range";
  std::printf("sample burst: largest sample difference from libjpeg-turbo = %d\n", worst);
  FreeResults(d);
}

// Camera photos with thumbnails of several sizes and samplings, their blur
// records in side files; spread over five threads (7 photos: 2, 2, 1, 1, 1).
TEST(PhotoDecode, CameraPhotosWithSideFiles) {
  // 4:2:0 and 4:2:2 thumbnails, odd widths and heights.
  const char* names[] = {"exif/Canon_40D.jpg", "exif/Nikon_D70.jpg", "exif/Canon_PowerShot_S40.jpg",
                         "exif/Olympus_C8080WZ.jpg", "exif/Konica_Minolta_DiMAGE_Z3.jpg",
                         "exif/Canon_40D_photoshop_import.jpg", "exif/Kodak_CX7530.jpg"};
  for (const char* n : names) OPTA_REQUIRE_DATA(n);
  const std::string dir = TempDir();
  std::vector<std::string> paths, sides;
  for (size_t k = 0; k < std::size(names); ++k) {
    paths.push_back(opta_test::DataPath(names[k]));
    sides.push_back(dir + std::to_string(k) + ".blur");
    std::vector<uint8_t> rec(16, static_cast<uint8_t>(k + 1));
    WriteFile(sides.back(), rec);
  }
  Params p(paths, sides);
  CPhotoDecode d;
  ASSERT_EQ(d.Init(&p.rec), MERR_NONE);
  QSVL_OFFSCREEN* img = nullptr;
  PREPROCESSOR_BLUR_DATA* blur = nullptr;
  ASSERT_EQ(d.Processing(&img, &blur), MERR_NONE);
  for (size_t k = 0; k < paths.size(); ++k) {
    SCOPED_TRACE(names[k]);
    // The thumbnail's own size, as libjpeg-turbo reads its header.
    int64_t tw = 0, th = 0;
    std::vector<uint8_t> thumb = Thumbnail(paths[k], &tw, &th);
    ASSERT_FALSE(thumb.empty());
    EXPECT_EQ(img[k].i32Width, tw);
    EXPECT_EQ(img[k].i32Height, th);
#if OPTA_HAVE_TURBOJPEG
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    ASSERT_EQ(tjDecompressHeader3(tj, thumb.data(), thumb.size(), &w, &h, &sub, &cs), 0);
    tjDestroy(tj);
    EXPECT_EQ(img[k].i32Width, w);
    EXPECT_EQ(img[k].i32Height, h);
    std::printf("%s: thumbnail %dx%d sampling %d\n", names[k], w, h, sub);
#endif
    EXPECT_EQ(img[k].u32PixelArrayFormat, QSVL_FORMAT_NV21);
    EXPECT_EQ(img[k].pi32Pitch[0], (img[k].i32Width + 1) & ~1);
    ASSERT_EQ(blur[k].size, 16);
    EXPECT_EQ(blur[k].pBuf[0], k + 1);
  }
  FreeResults(d);
}

// One failing photo fails its thread's run and the request with its code.
TEST(PhotoDecode, FailuresPerPhoto) {
  OPTA_REQUIRE_DATA("exif/Fujifilm_FinePix_E500.jpg");
  const std::string dir = TempDir();
  const std::string good = SamplePath(0);
  // The sample photo without its APP4 segment.
  std::vector<uint8_t> bytes = ReadFile(good);
  const uint8_t app4[] = {0xFF, 0xE4};
  auto at = std::search(bytes.begin(), bytes.end(), std::begin(app4), std::end(app4));
  ASSERT_NE(at, bytes.end());
  const size_t len = (static_cast<size_t>(at[2]) << 8 | at[3]) + 2;
  bytes.erase(at, at + static_cast<std::ptrdiff_t>(len));
  WriteFile(dir + "noblock.jpg", bytes);
  // A photo with EXIF but without a thumbnail: the JPEG stream alone.
  const struct {
    const char* name;
    std::vector<std::string> paths;
    std::vector<std::string> sides;
    MERR_CODE rc;
  } cases[] = {
      {"no blur block", {good, dir + "noblock.jpg"}, {}, MERR_INVALID_PARAM},
      {"missing file", {good, dir + "absent.jpg"}, {}, MERR_FILE_OPEN},
      {"no EXIF thumbnail", {good, opta_test::SourcePath("tests/app/fixtures/no_thumbnail.jpg")}, {}, MERR_FIELD_ABSENT},
      {"camera photo without a thumbnail", {good, opta_test::DataPath("exif/Fujifilm_FinePix_E500.jpg")}, {},
       MERR_FIELD_ABSENT},
      {"missing side file", {good, good}, {dir + "absent.blur", dir + "absent.blur"}, MERR_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Params p(c.paths, c.sides);
    CPhotoDecode d;
    ASSERT_EQ(d.Init(&p.rec), MERR_NONE);
    QSVL_OFFSCREEN* img = nullptr;
    PREPROCESSOR_BLUR_DATA* blur = nullptr;
    EXPECT_EQ(d.Processing(&img, &blur), c.rc);
    EXPECT_EQ(img, nullptr);
    FreeResults(d);
  }
}

// The driver in mode 1: every request decodes again (dumps show it), the
// previous request's buffers are released (the sanitizer lane sees any
// leak), and the engine's answer comes back unchanged.
TEST(PhotoDecode, RepeatedRequestsThroughTheDriver) {
  const std::string dir = TempDir();
  std::vector<std::string> paths;
  for (int k = 0; k < 3; ++k) paths.push_back(SamplePath(k));
  Params p(paths, {});
  std::snprintf(p.rec.m_szDumpPath, sizeof p.rec.m_szDumpPath, "%s", dir.c_str());
  std::snprintf(g_DumpPath, sizeof g_DumpPath, "%s", dir.c_str());
  g_EnableDump = 1;
  opta_app_test::FaceAnalysisOff faceOff;
  CLogicWrapper w;
  ASSERT_EQ(w.Init(&p.rec), MERR_NONE);
  const long first = w.Process();
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(ReadFile(dir + std::to_string(k) + "_160x90.nv21").size(), 160u * 90 * 3 / 2);
    EXPECT_EQ(ReadFile(dir + std::to_string(k) + ".bin").size(), 16u);
    std::remove((dir + std::to_string(k) + ".bin").c_str());
  }
  // Frames reach the engine; it answers 3 while its later stages are
  // pending, and the same again on the second request.
  RecordProperty("engine_code_mode1", static_cast<int>(first));
  EXPECT_EQ(w.Process(), first);
  EXPECT_EQ(ReadFile(dir + "2.bin").size(), 16u);
  w.Uninit();
  g_EnableDump = 0;
  g_DumpPath[0] = '\0';
}

}  // namespace

// Hostile input: every file of the malformed set and truncations of a
// valid file create and decode to an error code or a defined result,
// without a memory fault (checked in the sanitizer lane) or a hang (the
// test's time limit); a frame claiming far more MCUs than its data holds
// is stepped over in work independent of the claim.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decoder_context.h"
#include "jpeg_test_util.h"
#include "test_data.h"

namespace {

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> out;
  DIR* dp = opendir(dir.c_str());
  if (dp == nullptr) return out;
  while (dirent* e = readdir(dp)) {
    std::string n = e->d_name;
    if (e->d_type != DT_DIR && n != "README.md") out.push_back(dir + "/" + n);
  }
  closedir(dp);
  std::sort(out.begin(), out.end());
  return out;
}

// The files of the malformed set and of its imagetestsuite folder.
std::vector<std::string> MalformedSet() {
  std::vector<std::string> files = FilesIn(opta_test::DataPath("jpeg/malformed"));
  std::vector<std::string> more = FilesIn(opta_test::DataPath("jpeg/malformed/imagetestsuite"));
  files.insert(files.end(), more.begin(), more.end());
  return files;
}

bool KnownCode(qjlJpgResult r) {
  return r == JPG_OK || r == JPG_ERR_PARAM || r == JPG_ERR_NO_MEMORY || r == JPG_ERR_UNSUPPORTED ||
         r == JPG_ERR_STREAM;
}

TEST(DecoderMalformed, EveryFileEndsInACodeWithoutFault) {
  OPTA_REQUIRE_DATA("jpeg/malformed");
  const std::vector<std::string> files = MalformedSet();
  int ok = 0, refused = 0;
  for (const std::string& f : files) {
    std::vector<uint8_t> bytes = jpeg_test::ReadFile(f);
    for (uint32_t scale : {1u, 8u}) {
      qjlJpgResult r = jpeg_test::DecodeInBands(bytes.data(), bytes.size(), scale, 8192);
      EXPECT_TRUE(KnownCode(r)) << f << " gave " << std::hex << r;
      (r == JPG_OK ? ok : refused) += scale == 1;
    }
  }
  std::printf("%zu malformed files: %d decoded to a defined result, %d refused\n", files.size(), ok, refused);
  EXPECT_GT(files.size(), 100u);
}

// The set against libjpeg-turbo's djpeg (exit 0, or 2 for a file read
// with warnings): the library decodes at least as many of its files.
TEST(DecoderMalformed, DecodesAtLeastAsManyAsDjpeg) {
  OPTA_REQUIRE_DATA("jpeg/malformed");
  if (std::system("command -v djpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "djpeg not installed";
  const std::vector<std::string> files = MalformedSet();
  int library = 0, djpeg = 0;
  for (const std::string& f : files) {
    std::vector<uint8_t> bytes = jpeg_test::ReadFile(f);
    library += jpeg_test::DecodeInBands(bytes.data(), bytes.size(), 1, 1u << 30) == JPG_OK;
    const int status = std::system(("djpeg -outfile /dev/null '" + f + "' >/dev/null 2>&1").c_str());
    djpeg += WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2);
  }
  std::printf("%zu malformed files: the library decodes %d, djpeg %d\n", files.size(), library, djpeg);
  EXPECT_GE(library, djpeg);
}

// Every file with an index built in one pass and MCUs read through it:
// a damaged file whose data runs into a second frame header of another
// kind must keep the decoding mode of its first one.
TEST(DecoderMalformed, IndexBuildAndMcuReadsEndInACode) {
  OPTA_REQUIRE_DATA("jpeg/malformed");
  for (const std::string& f : MalformedSet()) {
    std::vector<uint8_t> bytes = jpeg_test::ReadFile(f);
    jpeg_test::DecoderOnMemory dec(bytes);
    if (dec.result() != JPG_OK) continue;
    uint32_t grid[2] = {0, 0}, mcu[2] = {8, 8}, mode = 0, budget = uint32_t(bytes.size() * 4);
    qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_GRID, grid, 8);
    qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_SIZE, mcu, 8);
    const size_t plane = size_t(mcu[0]) * mcu[1];
    std::vector<uint8_t> out(plane * 3, 0);
    qjlJpgMcuPlanes planes{{out.data(), out.data() + plane, out.data() + 2 * plane},
                           {int32_t(mcu[0]), int32_t(mcu[0]), int32_t(mcu[0])}};
    qjlJpgDecoderGetProp(dec.get(), QJL_PROP_DECODE_MODE, &mode, 4);
    if (mode != 0 || grid[0] == 0 || grid[1] == 0 || uint64_t(grid[0]) * grid[1] > (1u << 22) ||
        qjlJpgDecoderSetProp(dec.get(), QJL_PROP_INDEX_BUDGET, &budget, 4) != JPG_OK)
      continue;
    EXPECT_TRUE(KnownCode(qjlJpgDecoderGetProp(dec.get(), QJL_PROP_BUILD_INDEX, &budget, 4))) << f;
    for (uint32_t at : {grid[0] * grid[1] - 1, grid[0] * grid[1] / 2, 0u}) {
      qjlJpgMcuRequest req{QJL_MCU_PIXELS, 1, at % grid[0], at / grid[0], &planes};
      EXPECT_TRUE(KnownCode(qjlJpgDecoderReadMCUs(dec.get(), &req))) << f << " MCU " << at;
    }
  }
}

// Every prefix of a small file (headers and data cut at each byte).
TEST(DecoderMalformed, EveryTruncationOfAValidFile) {
  std::vector<uint8_t> bytes = jpeg_test::ReadFile(opta_test::SourcePath("tests/jpeg/fixtures/restart_3mcu_64x48.jpg"));
  ASSERT_FALSE(bytes.empty());
  for (size_t n = 0; n <= bytes.size(); ++n) {
    qjlJpgResult r = jpeg_test::DecodeInBands(bytes.data(), n, 1, 1000);
    EXPECT_TRUE(r == JPG_OK || r == JPG_ERR_STREAM) << n << " bytes: " << std::hex << r;
  }
}

// A tiny grey file with a restart marker after every MCU (16 x 16, four
// MCUs of data), its frame header changed to claim another size.
std::vector<uint8_t> RestartEveryMcu(uint32_t width, uint32_t height) {
  std::vector<uint8_t> b = jpeg_test::ReadFile(opta_test::SourcePath("tests/jpeg/replay/grey_rst1_claims_65304x65506.jpg"));
  for (size_t i = 0; i + 8 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      b[i + 5] = uint8_t(height >> 8), b[i + 6] = uint8_t(height);
      b[i + 7] = uint8_t(width >> 8), b[i + 8] = uint8_t(width);
      break;
    }
  }
  return b;
}

// The same with the bytes from one marker up to the next one cut out (a
// restart interval's data lost with its marker).
std::vector<uint8_t> WithoutSegment(std::vector<uint8_t> b, uint8_t marker) {
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    if (b[i] != 0xFF || b[i + 1] != marker) continue;
    size_t j = i + 2;
    while (j + 1 < b.size() && !(b[j] == 0xFF && b[j + 1] != 0x00)) ++j;
    b.erase(b.begin() + ptrdiff_t(i), b.begin() + ptrdiff_t(j));
    break;
  }
  return b;
}

uint64_t Stepped(qjlJpgDecoder d) { return static_cast<qjl::Decoder*>(d)->mcusStepped; }

TEST(DecoderMalformed, HugeClaimedFrameWithRestartsIsSteppedOverInBoundedWork) {
  const std::vector<uint8_t> bytes = RestartEveryMcu(65304, 65506);
  ASSERT_GT(bytes.size(), 100u);
  jpeg_test::DecoderOnMemory dec(bytes);
  ASSERT_EQ(dec.result(), JPG_OK);
  uint32_t grid[2] = {0, 0};
  qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_GRID, grid, 8);
  ASSERT_EQ(grid[0], 8163u);
  ASSERT_EQ(grid[1], 8189u);
  // The last whole MCU: past the data it is mid-grey.
  std::vector<uint8_t> out(64, 0);
  qjlJpgMcuPlanes planes{{out.data(), out.data(), out.data()}, {8, 8, 8}};
  qjlJpgMcuRequest req{QJL_MCU_PIXELS, 1, grid[0] - 1, grid[1] - 2, &planes};
  EXPECT_EQ(qjlJpgDecoderReadMCUs(dec.get(), &req), JPG_OK);
  EXPECT_EQ(out, std::vector<uint8_t>(64, 128));
  EXPECT_LT(Stepped(dec.get()), 16u);
  // Back to the middle (from the scan's start again), then an index built
  // in one pass over all 67 million claimed MCUs.
  req = {QJL_MCU_PIXELS, 1, grid[0] / 2, grid[1] / 2, &planes};
  EXPECT_EQ(qjlJpgDecoderReadMCUs(dec.get(), &req), JPG_OK);
  uint32_t budget = 1u << 16;
  ASSERT_EQ(qjlJpgDecoderSetProp(dec.get(), QJL_PROP_INDEX_BUDGET, &budget, 4), JPG_OK);
  EXPECT_EQ(qjlJpgDecoderGetProp(dec.get(), QJL_PROP_BUILD_INDEX, &budget, 4), JPG_OK);
  EXPECT_LT(Stepped(dec.get()), 64u);
}

// Stepping over MCUs past the data's end (forward and back, with and
// without an index) gives what decoding every MCU in order gives, also
// where a lost interval makes the data resume at a later restart.
TEST(DecoderMalformed, SteppingPastTheDataMatchesTheWholeDecode) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool alsoIndexed;  // an index entry does not keep the marker a lost interval leaves pending
  };
  const std::vector<Case> cases = {
      {"claims 128 x 96", RestartEveryMcu(128, 96), true},
      {"claims 72 x 40", RestartEveryMcu(72, 40), true},
      {"second interval lost", WithoutSegment(RestartEveryMcu(64, 48), 0xD0), false},
      {"third interval lost", WithoutSegment(RestartEveryMcu(40, 24), 0xD1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const jpeg_test::Decoded whole = jpeg_test::DecodeAll(c.bytes);
    ASSERT_EQ(whole.decodeResult, JPG_OK);
    for (bool indexed : {false, true}) {
      if (indexed && !c.alsoIndexed) continue;
      jpeg_test::DecoderOnMemory dec(c.bytes);
      ASSERT_EQ(dec.result(), JPG_OK);
      uint32_t grid[2] = {0, 0};
      qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_GRID, grid, 8);
      if (indexed) {
        uint32_t budget = 4096;
        ASSERT_EQ(qjlJpgDecoderSetProp(dec.get(), QJL_PROP_INDEX_BUDGET, &budget, 4), JPG_OK);
        ASSERT_EQ(qjlJpgDecoderGetProp(dec.get(), QJL_PROP_BUILD_INDEX, &budget, 4), JPG_OK);
      }
      const uint32_t total = grid[0] * grid[1];
      for (uint32_t i = 0; i < total; ++i) {
        const uint32_t at = (i * 37 + 5) % total;  // forward and back in uneven steps
        bool match = false;
        EXPECT_EQ(jpeg_test::ReadMcuAndCompare(dec.get(), whole, at % grid[0], at / grid[0], &match), JPG_OK);
        EXPECT_TRUE(match) << "MCU " << at << (indexed ? " with the index" : "");
      }
    }
  }
}

}  // namespace

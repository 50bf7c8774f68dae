// Decoder output against libjpeg-turbo: every sequential file of the
// shared data and every EXIF thumbnail within 1 of its accurate integer
// transform at full scale, and reduced scales within 1 of a box average
// of the exact inverse transform.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jpeg_test_util.h"
#include "libjpeg_oracle.h"
#include "test_data.h"

namespace {

using jpeg_test::Decoded;
using jpeg_test::OracleImage;

void CollectJpegs(const std::string& dir, bool recurse, std::vector<std::string>* files) {
  DIR* dp = opendir(dir.c_str());
  if (dp == nullptr) return;
  while (dirent* e = readdir(dp)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    if (e->d_type == DT_DIR) {
      if (recurse) CollectJpegs(path, true, files);
    } else if (name.size() > 4 && (name.substr(name.size() - 4) == ".jpg" || name.substr(name.size() - 4) == ".JPG")) {
      files->push_back(path);
    }
  }
  closedir(dp);
}

std::vector<std::string> JpegFilesIn(const std::string& dir, bool recurse = false) {
  std::vector<std::string> files;
  CollectJpegs(dir, recurse, &files);
  std::sort(files.begin(), files.end());
  return files;
}



struct Sample {
  std::string name;
  std::vector<uint8_t> bytes;
};

const std::vector<Sample>& SequentialSamples() {
  static const std::vector<Sample> samples = [] {
  std::vector<Sample> out;
  for (const char* dir : {"jpeg/reference", "jpeg/basic", "jpeg/reference/mozilla"}) {
    for (const std::string& f : JpegFilesIn(opta_test::DataPath(dir))) out.push_back({f, jpeg_test::ReadFile(f)});
  }
  // Committed fixtures: every sampling, odd sizes, restart intervals.
  for (const std::string& f : JpegFilesIn(opta_test::SourcePath("tests/jpeg/fixtures")))
    out.push_back({f, jpeg_test::ReadFile(f)});
  for (const std::string& f : JpegFilesIn(opta_test::DataPath("exif"), true)) {
    std::vector<uint8_t> t = jpeg_test::ExifThumbnail(f);
    if (!t.empty()) out.push_back({f + " [thumbnail]", t});
  }
  return out;
  }();
  return samples;
}

// Files the decoder refuses by design: arithmetic coding, lossless, four components
// (JPG_ERR_UNSUPPORTED); a stream error for what is not a JPEG file at
// all, and for a Motion-JPEG frame that leaves out its Huffman tables.
bool ExpectedRefusal(const std::string& name, qjlJpgResult r, bool libjpegOk) {
  if (r == JPG_ERR_UNSUPPORTED) return true;
  return r == JPG_ERR_STREAM && (!libjpegOk || name.find("mjpeg.jpg") != std::string::npos);
}

TEST(DecoderOracle, FullScaleWithinOneOfAccurateIntegerTransform) {
  OPTA_REQUIRE_DATA("jpeg/reference");
  int decoded = 0, refused = 0, thumbs = 0;
  for (const Sample& s : SequentialSamples()) {
    OracleImage ref = jpeg_test::LibjpegRawDecode(s.bytes);
    Decoded got = jpeg_test::DecodeAll(s.bytes);
    if (got.createResult != JPG_OK) {
      EXPECT_TRUE(ExpectedRefusal(s.name, got.createResult, ref.ok)) << s.name << " create " << std::hex
                                                                    << got.createResult;
      ++refused;
      continue;
    }
    ASSERT_TRUE(ref.ok) << s.name << ": " << ref.error;
    EXPECT_EQ(got.decodeResult, JPG_OK) << s.name;
    // A progressive file cut short: where its last scan ends the two
    // decoders fill in differently (the scan is cut at the block that ran
    // out; libjpeg-turbo decodes that block on from zero bits).
    if (s.name.find("partial_progressive") != std::string::npos) continue;
    int diff = jpeg_test::MaxPlaneDiff(got.planes, ref.planes);
    EXPECT_GE(diff, 0) << s.name << " plane shapes differ";
    EXPECT_LE(diff, 1) << s.name;
    ++decoded;
    if (s.name.find("[thumbnail]") != std::string::npos) ++thumbs;
  }
  std::printf("full scale: %d decoded (%d thumbnails), %d refused\n", decoded, thumbs, refused);
  EXPECT_GT(thumbs, 40);
}

// The reduced transforms read only the frequencies u, v < 8 / scale; the
// box average of the exact transform of those coefficients is the
// reference. Against the box average of all 64 frequencies the figures
// are printed (higher frequencies alias into the pixel averages).
TEST(DecoderOracle, ReducedScalesWithinOneOfBoxAverage) {
  OPTA_REQUIRE_DATA("jpeg/reference");
  for (uint32_t scale : {2u, 4u, 8u}) {
    int files = 0, worst = 0, worstFull = 0;
    long overFull = 0, samples = 0;
    for (const Sample& s : SequentialSamples()) {
      Decoded got = jpeg_test::DecodeAll(s.bytes, scale);
      if (got.createResult != JPG_OK) continue;
      EXPECT_EQ(got.decodeResult, JPG_OK) << s.name;
      OracleImage band = jpeg_test::ExactScaledDecode(s.bytes, scale, true);
      OracleImage full = jpeg_test::ExactScaledDecode(s.bytes, scale, false);
      ASSERT_TRUE(band.ok && full.ok) << s.name;
      int diff = jpeg_test::MaxPlaneDiff(got.planes, band.planes);
      EXPECT_GE(diff, 0) << s.name << " plane shapes differ at 1/" << scale;
      EXPECT_LE(diff, 1) << s.name << " at 1/" << scale;
      worst = std::max(worst, diff);
      for (size_t k = 0; k < got.planes.size(); ++k)
        for (size_t i = 0; i < got.planes[k].data.size(); ++i) {
          int d = std::abs(int(got.planes[k].data[i]) - int(full.planes[k].data[i]));
          worstFull = std::max(worstFull, d);
          overFull += d > 1;
          ++samples;
        }
      ++files;
    }
    std::printf("scale 1/%u: %d files, worst %d against the band-limited box average; against all frequencies "
                "%ld of %ld samples differ by more than 1 (worst %d)\n",
                scale, files, worst, overFull, samples, worstFull);
  }
}

// Coefficient reads (MCU kind 1) give the quantised coefficients that
// libjpeg-turbo reads, block by block in MCU order.
TEST(DecoderOracle, CoefficientReadsMatchLibjpeg) {
  for (const char* f : {"s420_17x17.jpg", "s422_33x21.jpg", "grey_17x17.jpg", "restart_rows_227x149.jpg"}) {
    std::vector<uint8_t> bytes = jpeg_test::ReadFile(opta_test::SourcePath(std::string("tests/jpeg/fixtures/") + f));
    jpeg_test::OracleCoefficients ref = jpeg_test::LibjpegCoefficients(bytes);
    ASSERT_TRUE(ref.ok) << f;
    jpeg_test::DecoderOnMemory dec(bytes);
    ASSERT_EQ(dec.result(), JPG_OK) << f;
    uint32_t grid[2], blocksPerMcu = jpeg_test::Prop32(dec.get(), QJL_PROP_MCU_BLOCKS);
    qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_GRID, grid, 8);
    long compared = 0;
    for (uint32_t row = 0; row < grid[1]; ++row) {
      std::vector<int16_t> coefs(size_t(blocksPerMcu) * 64 * grid[0], 0);
      qjlJpgMcuPlanes out{{reinterpret_cast<uint8_t*>(coefs.data()), nullptr, nullptr}, {0, 0, 0}};
      qjlJpgMcuRequest req{QJL_MCU_COEFS, grid[0], 0, row, &out};
      ASSERT_EQ(qjlJpgDecoderReadMCUs(dec.get(), &req), JPG_OK);
      for (uint32_t col = 0; col < grid[0]; ++col) {
        uint32_t b = 0;
        for (size_t k = 0; k < ref.blocks.size(); ++k) {
          const uint32_t h = ref.hSamp[k], v = ref.vSamp[k];
          for (uint32_t by = 0; by < v; ++by)
            for (uint32_t bx = 0; bx < h; ++bx, ++b) {
              uint32_t X = col * h + bx, Y = row * v + by;
              if (X >= ref.widthInBlocks[k] || Y >= ref.heightInBlocks[k]) continue;
              const int16_t* want = ref.blocks[k].data() + (size_t(Y) * ref.widthInBlocks[k] + X) * 64;
              const int16_t* got = coefs.data() + (size_t(col) * blocksPerMcu + b) * 64;
              for (int i = 0; i < 64; ++i) ASSERT_EQ(got[i], want[i]) << f << " mcu " << col << "," << row << " block " << b;
              ++compared;
            }
        }
      }
    }
    EXPECT_GT(compared, 0) << f;
  }
}

}  // namespace

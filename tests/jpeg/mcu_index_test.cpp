// The MCU index of sequential files: recorded while decoding or in one
// pass, sized by a budget, handed out as a blob and loaded back (also
// into a copy of the file whose data moved); MCUs read through it equal
// the whole decode; blobs that do not fit the file are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cjpeg_fixtures.h"
#include "jpeg_test_util.h"
#include "test_data.h"

namespace {

using jpeg_test::Decoded;
using jpeg_test::DecodeAll;

std::vector<uint8_t> Fixture(const std::string& name) {
  return jpeg_test::ReadFile(opta_test::SourcePath("tests/jpeg/fixtures/" + name));
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// A decoder with an index interval (0: none) over bytes it holds.
class Indexed {
 public:
  Indexed(std::vector<uint8_t> bytes, uint32_t interval)
      : bytes_(std::move(bytes)), dec_(bytes_, 0, interval), d_(dec_.get()) {}
  qjlJpgDecoder get() const { return d_; }
  qjlJpgResult result() const { return dec_.result(); }
  qjlJpgResult Build() {
    uint8_t any[4];
    return qjlJpgDecoderGetProp(d_, QJL_PROP_BUILD_INDEX, any, 4);
  }
  qjlJpgResult Blob(std::vector<uint8_t>* out) {
    qjlJpgIndexInfo info{0, nullptr};
    qjlJpgResult r = qjlJpgDecoderGetProp(d_, QJL_PROP_MCU_INDEX, &info, sizeof(info));
    if (r == JPG_OK) out->assign(static_cast<uint8_t*>(info.blob), static_cast<uint8_t*>(info.blob) + info.size);
    return r;
  }
  qjlJpgResult Load(std::vector<uint8_t> blob) {
    qjlJpgIndexInfo info{uint32_t(blob.size()), blob.data()};
    return qjlJpgDecoderSetProp(d_, QJL_PROP_MCU_INDEX, &info, sizeof(info));
  }
  qjlJpgResult Budget(uint32_t bytes) { return qjlJpgDecoderSetProp(d_, QJL_PROP_INDEX_BUDGET, &bytes, 4); }

 private:
  std::vector<uint8_t> bytes_;
  jpeg_test::DecoderOnMemory dec_;
  qjlJpgDecoder d_;
};

// Every MCU in a scattered order (backwards, forwards, row ends) equals
// the whole decode.
void ExpectScatteredReadsMatch(qjlJpgDecoder d, const Decoded& whole, const std::string& what) {
  uint32_t grid[2];
  qjlJpgDecoderGetProp(d, QJL_PROP_MCU_GRID, grid, 8);
  const uint32_t total = grid[0] * grid[1];
  for (uint32_t i = 0; i < total; ++i) {
    const uint32_t m = (i * 7919u + total / 2) % total;
    bool match = false;
    ASSERT_EQ(jpeg_test::ReadMcuAndCompare(d, whole, m % grid[0], m / grid[0], &match), JPG_OK) << what;
    ASSERT_TRUE(match) << what << " MCU " << m % grid[0] << "," << m / grid[0];
  }
}

std::vector<uint8_t> WithLongerApp1(const std::vector<uint8_t>& bytes, size_t extra) {
  std::vector<uint8_t> out(bytes.begin(), bytes.begin() + 2);
  const size_t len = extra + 2;
  out.insert(out.end(), {0xFF, 0xE1, uint8_t(len >> 8), uint8_t(len & 0xFF)});
  for (size_t i = 0; i < extra; ++i) out.push_back(uint8_t(i * 31));
  out.insert(out.end(), bytes.begin() + 2, bytes.end());
  return out;
}

// Decodes up to `lines` rows into planes of its own.
qjlJpgResult Scanlines(qjlJpgDecoder d, uint32_t lines) {
  std::vector<jpeg_test::Plane> planes = jpeg_test::AllocPlanes(d, 1);
  uint8_t* p[3] = {};
  int32_t pitch[3] = {};
  for (size_t k = 0; k < planes.size(); ++k) {
    p[k] = planes[k].data.data();
    pitch[k] = int32_t(planes[k].width);
  }
  return qjlJpgDecoderScanlines(d, p, pitch, nullptr, &lines);
}

const char* const kFiles[] = {"restart_rows_227x149.jpg", "s420_17x17.jpg", "s422_33x21.jpg", "grey_17x17.jpg",
                              "restart_3mcu_64x48.jpg", "y22_c12_33x21.jpg"};

TEST(McuIndex, RecordedByDecodingOrInOnePassAndReadThrough) {
  for (const char* f : kFiles) {
    std::vector<uint8_t> bytes = Fixture(f);
    Decoded whole = DecodeAll(bytes);
    for (uint32_t interval : {1u, 3u, 1000u}) {
      // Handed out only once every entry is recorded.
      Indexed byDecode(bytes, interval);
      ASSERT_EQ(byDecode.result(), JPG_OK) << f;
      std::vector<uint8_t> blob;
      EXPECT_EQ(byDecode.Blob(&blob), JPG_ERR_NO_INDEX) << f;
      std::vector<jpeg_test::Plane> planes = jpeg_test::AllocPlanes(byDecode.get(), 1);
      uint8_t* p[3] = {};
      int32_t pitch[3] = {};
      for (size_t k = 0; k < planes.size(); ++k) {
        p[k] = planes[k].data.data();
        pitch[k] = int32_t(planes[k].width);
      }
      uint32_t lines = whole.height;
      ASSERT_EQ(qjlJpgDecoderScanlines(byDecode.get(), p, pitch, nullptr, &lines), JPG_OK);
      std::vector<uint8_t> decoded, built;
      ASSERT_EQ(byDecode.Blob(&decoded), JPG_OK) << f;
      ExpectScatteredReadsMatch(byDecode.get(), whole, std::string(f) + " recorded");

      Indexed onePass(bytes, interval);
      ASSERT_EQ(onePass.Build(), JPG_OK) << f;
      ASSERT_EQ(onePass.Blob(&built), JPG_OK) << f;
      EXPECT_EQ(built, decoded) << f << " interval " << interval;
      // After the one-pass build scanlines deliver nothing.
      lines = whole.height;
      EXPECT_EQ(qjlJpgDecoderScanlines(onePass.get(), p, pitch, nullptr, &lines), JPG_OK);
      EXPECT_EQ(lines, 0u);
      ExpectScatteredReadsMatch(onePass.get(), whole, std::string(f) + " one pass");
    }
  }
}

// The entropy data cut short (a marker where the data stops): the index
// built in one pass equals the one recorded while decoding pixels, and
// MCUs read through it equal the whole decode.
TEST(McuIndex, DataCutShortRecordsTheEndForTheRest) {
  for (const char* f : {"restart_rows_227x149.jpg", "restart_3mcu_64x48.jpg", "plain_64x48.jpg", "s444_33x21.jpg"}) {
    std::vector<uint8_t> bytes = Fixture(f);
    size_t sos = bytes.size() - 2;
    while (sos > 0 && !(bytes[sos] == 0xFF && bytes[sos + 1] == 0xDA)) --sos;
    const size_t data = sos + 2 + (size_t(bytes[sos + 2]) << 8 | bytes[sos + 3]);
    bytes.resize(data + (bytes.size() - data) / 2);
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    Decoded whole = DecodeAll(bytes);
    ASSERT_GT(whole.height, 0u) << f;
    for (uint32_t interval : {1u, 3u}) {
      Indexed byDecode(bytes, interval);
      ASSERT_EQ(byDecode.result(), JPG_OK) << f;
      ASSERT_EQ(Scanlines(byDecode.get(), whole.height), JPG_OK) << f;
      Indexed onePass(bytes, interval);
      ASSERT_EQ(onePass.Build(), JPG_OK) << f;
      std::vector<uint8_t> decoded, built;
      ASSERT_EQ(byDecode.Blob(&decoded), JPG_OK) << f;
      ASSERT_EQ(onePass.Blob(&built), JPG_OK) << f;
      EXPECT_EQ(built, decoded) << f << " interval " << interval;
      ExpectScatteredReadsMatch(onePass.get(), whole, std::string(f) + " cut, interval " + std::to_string(interval));
    }
  }
}

// A tiny file whose frame claims 65304 x 65506 with data for a few MCUs:
// indexing it and reading its last MCU come through, and that MCU's two
// rows inside the frame are grey.
TEST(McuIndex, HugeClaimedFrameWithLittleData) {
  const std::string path = "tests/codec/replay/fuzz_midec_region/grey_claims_65304x65506.jpg";
  Indexed dec(jpeg_test::ReadFile(opta_test::SourcePath(path)), 1000);
  ASSERT_EQ(dec.result(), JPG_OK);
  ASSERT_EQ(dec.Build(), JPG_OK);
  uint32_t grid[2];
  ASSERT_EQ(qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_GRID, grid, 8), JPG_OK);
  EXPECT_EQ(grid[0], 8163u);
  EXPECT_EQ(grid[1], 8189u);
  std::vector<uint8_t> blob;
  EXPECT_EQ(dec.Blob(&blob), JPG_OK);
  std::vector<uint8_t> pixels(64, 0);
  qjlJpgMcuPlanes out{{pixels.data(), nullptr, nullptr}, {8, 0, 0}};
  qjlJpgMcuRequest req{QJL_MCU_PIXELS, 1, grid[0] - 1, grid[1] - 1, &out};
  ASSERT_EQ(qjlJpgDecoderReadMCUs(dec.get(), &req), JPG_OK);
  std::vector<uint8_t> want(64, 0);
  std::fill(want.begin(), want.begin() + 16, 128);
  EXPECT_EQ(pixels, want);
}

// A blob kept beside the file still fits after the bytes before the scan
// grew; reads through it equal the whole decode of the original.
TEST(McuIndex, LoadedBlobPositionsAfterTheDataMoved) {
  for (const char* f : kFiles) {
    std::vector<uint8_t> bytes = Fixture(f);
    Decoded whole = DecodeAll(bytes);
    Indexed source(bytes, 2);
    ASSERT_EQ(source.Build(), JPG_OK);
    std::vector<uint8_t> blob;
    ASSERT_EQ(source.Blob(&blob), JPG_OK);
    for (size_t extra : {0u, 1u, 333u, 4097u}) {
      Indexed moved(WithLongerApp1(bytes, extra), 0);
      ASSERT_EQ(moved.Load(blob), JPG_OK) << f << " +" << extra;
      std::vector<uint8_t> back;
      ASSERT_EQ(moved.Blob(&back), JPG_OK);
      EXPECT_EQ(back, blob);
      ExpectScatteredReadsMatch(moved.get(), whole, std::string(f) + " moved by " + std::to_string(extra));
    }
  }
}

TEST(McuIndex, BlobsThatDoNotFitTheFileAreRefused) {
  std::vector<uint8_t> bytes = Fixture("restart_rows_227x149.jpg");
  Indexed source(bytes, 2);
  ASSERT_EQ(source.Build(), JPG_OK);
  std::vector<uint8_t> blob;
  ASSERT_EQ(source.Blob(&blob), JPG_OK);
  const uint32_t n = Le32(blob, 8);
  struct Case {
    const char* what;
    std::vector<uint8_t> blob;
  };
  auto edited = [&](size_t at, uint8_t delta) {
    std::vector<uint8_t> b = blob;
    b[at] = uint8_t(b[at] + delta);
    return b;
  };
  std::vector<Case> cases = {
      {"wrong magic", edited(0, 1)},
      {"another interval", edited(4, 1)},
      {"one byte short", std::vector<uint8_t>(blob.begin(), blob.end() - 1)},
      {"second entry moved", edited(16 + 4, 3)},
      {"last entry moved", edited(16 + 4 * (n - 1), 5)},
      {"second entry predictor", edited(16 + 4 * n + 2 * 3, 1)},
      {"header only", std::vector<uint8_t>(blob.begin(), blob.begin() + 16)},
  };
  {
    // Entries out of stream order.
    std::vector<uint8_t> b = blob;
    std::memcpy(b.data() + 16 + 4 * 5, blob.data() + 16 + 4 * 6, 4);
    std::memcpy(b.data() + 16 + 4 * 6, blob.data() + 16 + 4 * 5, 4);
    cases.push_back({"entries swapped", b});
  }
  for (const Case& c : cases) {
    Indexed target(bytes, 0);
    EXPECT_EQ(target.Load(c.blob), JPG_ERR_UNSUPPORTED) << c.what;
    std::vector<uint8_t> none;
    EXPECT_EQ(target.Blob(&none), JPG_ERR_NO_INDEX) << c.what;
  }
  // The file cut inside its scan: the later entries lie past its end.
  Indexed shortened(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() * 2 / 3)), 0);
  ASSERT_EQ(shortened.result(), JPG_OK);
  EXPECT_EQ(shortened.Load(blob), JPG_ERR_UNSUPPORTED);
  // A refused blob leaves the index already held.
  Indexed held(bytes, 0);
  ASSERT_EQ(held.Load(blob), JPG_OK);
  EXPECT_EQ(held.Load(edited(16 + 4, 3)), JPG_ERR_UNSUPPORTED);
  std::vector<uint8_t> back;
  ASSERT_EQ(held.Blob(&back), JPG_OK);
  EXPECT_EQ(back, blob);
  // Another file of the same geometry.
  std::vector<uint8_t> other = jpeg_test::Cjpeg("-quality 60 -restart 1", 227, 149, false);
  if (!other.empty()) {
    Indexed otherFile(other, 0);
    ASSERT_EQ(otherFile.result(), JPG_OK);
    EXPECT_EQ(otherFile.Load(blob), JPG_ERR_UNSUPPORTED);
  }
  // Progressive files have no index.
  Indexed progressive(Fixture("progressive_17x17.jpg"), 0);
  EXPECT_EQ(progressive.Load(blob), JPG_ERR_UNSUPPORTED);
}

TEST(McuIndex, BudgetChoosesTheInterval) {
  std::vector<uint8_t> bytes = Fixture("restart_rows_227x149.jpg");  // 4:2:0: P = 15, R = 10, C = 3
  Decoded whole = DecodeAll(bytes);
  uint32_t grid[2];
  {
    Indexed probe(bytes, 0);
    qjlJpgDecoderGetProp(probe.get(), QJL_PROP_MCU_GRID, grid, 8);
  }
  const uint32_t perColumn = grid[1] * 2 * (3 + 2);
  struct Case {
    uint32_t budget, interval;
  } cases[] = {{0, grid[0]}, {perColumn - 1, grid[0]}, {perColumn, grid[0]}, {2 * perColumn, grid[0] / 2},
               {5 * perColumn, grid[0] / 5}, {1u << 30, 1}};
  for (const Case& c : cases) {
    Indexed d(bytes, 0);
    ASSERT_EQ(d.Budget(c.budget), JPG_OK);
    ASSERT_EQ(d.Build(), JPG_OK);
    std::vector<uint8_t> blob;
    ASSERT_EQ(d.Blob(&blob), JPG_OK);
    EXPECT_EQ(Le32(blob, 4), c.interval) << c.budget;
    const uint32_t n = (grid[0] + c.interval - 1) / c.interval * grid[1];
    EXPECT_EQ(blob.size(), 16 + 4 * n + 2 * n * 3) << c.budget;
  }
  // A finer budget over a complete index makes a second one, handed out
  // once it is complete; a coarser one changes nothing.
  Indexed d(bytes, 5);
  ASSERT_EQ(d.Build(), JPG_OK);
  ASSERT_EQ(d.Budget(1), JPG_OK);  // interval P: coarser
  std::vector<uint8_t> blob;
  ASSERT_EQ(d.Blob(&blob), JPG_OK);
  EXPECT_EQ(Le32(blob, 4), 5u);
  ASSERT_EQ(d.Budget(1u << 30), JPG_OK);  // interval 1
  ASSERT_EQ(d.Blob(&blob), JPG_OK);
  EXPECT_EQ(Le32(blob, 4), 5u);
  ASSERT_EQ(d.Build(), JPG_OK);
  ASSERT_EQ(d.Blob(&blob), JPG_OK);
  EXPECT_EQ(Le32(blob, 4), 1u);
  ExpectScatteredReadsMatch(d.get(), whole, "second index");
  // Still recording: a budget with another interval starts afresh.
  Indexed recording(bytes, 5);
  ASSERT_EQ(recording.Budget(2 * perColumn), JPG_OK);
  ASSERT_EQ(recording.Build(), JPG_OK);
  ASSERT_EQ(recording.Blob(&blob), JPG_OK);
  EXPECT_EQ(Le32(blob, 4), grid[0] / 2);
  // No index record: nothing to build.
  Indexed none(bytes, 0);
  uint8_t any[4];
  EXPECT_EQ(qjlJpgDecoderGetProp(none.get(), QJL_PROP_BUILD_INDEX, any, 4), JPG_ERR_PARAM);
}

// 4:2:0 at 1,024 x 768 with interval 8: 384 entries, 3,856 bytes.
TEST(McuIndex, BlobSizeOfACameraThumbnailGrid) {
  std::vector<uint8_t> bytes = jpeg_test::Cjpeg("-sample 2x2 -quality 75", 1024, 768, false);
  if (bytes.empty()) GTEST_SKIP() << "cjpeg is not installed";
  Indexed d(bytes, 8);
  ASSERT_EQ(d.Build(), JPG_OK);
  std::vector<uint8_t> blob;
  ASSERT_EQ(d.Blob(&blob), JPG_OK);
  EXPECT_EQ(blob.size(), 3856u);
  EXPECT_EQ(Le32(blob, 0), 0x18100C0Du);
  EXPECT_EQ(Le32(blob, 8), 384u);
  EXPECT_EQ(Le32(blob, 12), 384u * 3);
}

}  // namespace

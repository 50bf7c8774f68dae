// Progressive and multi-scan decoding without an oracle: MCU reads in any
// order against the whole decode, row-by-row calls, the scan cap, scans
// cut short, and extended sequential frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg_test_util.h"
#include "multiscan_cases.h"
#include "test_data.h"

namespace {

using jpeg_test::Decoded;
using jpeg_test::DecodeAll;
using jpeg_test::DecoderOnMemory;

std::vector<uint8_t> Fixture(const std::string& name) {
  return jpeg_test::ReadFile(opta_test::SourcePath("tests/jpeg/fixtures/" + name));
}

// Offsets of every SOS marker.
std::vector<size_t> ScanOffsets(const std::vector<uint8_t>& b) {
  std::vector<size_t> out;
  for (size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xDA) out.push_back(i);
  return out;
}

TEST(MultiScan, DecodeModeAndRowByRowCallsMatchOneCall) {
  const auto& cases = jpeg_test::MultiScanCases();
  if (cases.empty()) GTEST_SKIP() << "cjpeg and jpegtran are not installed";
  for (const auto& c : cases) {
    DecoderOnMemory dec(c.bytes);
    ASSERT_EQ(dec.result(), JPG_OK) << c.name;
    const uint32_t mode = jpeg_test::Prop32(dec.get(), QJL_PROP_DECODE_MODE);
    EXPECT_EQ(mode, c.name.find("-scans") != std::string::npos && c.name.find("refinements") == std::string::npos ? 2u : 1u)
        << c.name;
    uint32_t mcu[2];
    qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_SIZE, mcu, 8);
    for (uint32_t scale : {1u, 4u}) {
      Decoded whole = DecodeAll(c.bytes, scale), rows = DecodeAll(c.bytes, scale, mcu[1]);
      ASSERT_EQ(whole.planes.size(), rows.planes.size());
      for (size_t k = 0; k < whole.planes.size(); ++k) EXPECT_EQ(whole.planes[k].data, rows.planes[k].data) << c.name;
    }
  }
}

// Random access restarts every scan when it goes back; forwards it
// decodes through.
TEST(MultiScan, McuReadsInAnyOrderMatchTheWholeDecode) {
  const auto& cases = jpeg_test::MultiScanCases();
  if (cases.empty()) GTEST_SKIP() << "cjpeg and jpegtran are not installed";
  for (const auto& c : cases) {
    Decoded whole = DecodeAll(c.bytes);
    DecoderOnMemory dec(c.bytes);
    uint32_t grid[2];
    qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_GRID, grid, 8);
    const uint32_t order[][2] = {{grid[0] - 1, grid[1] - 1}, {0, 0}, {grid[0] / 2, grid[1] / 2}, {1, 0},
                                 {grid[0] - 1, 0}, {0, grid[1] - 1}, {grid[0] / 2, grid[1] / 2}};
    for (const auto& at : order) {
      bool match = false;
      ASSERT_EQ(jpeg_test::ReadMcuAndCompare(dec.get(), whole, at[0], at[1], &match), JPG_OK) << c.name;
      EXPECT_TRUE(match) << c.name << " MCU " << at[0] << "," << at[1];
    }
  }
}

TEST(MultiScan, ReadRequestsOfTheBufferedPath) {
  DecoderOnMemory dec(Fixture("progressive_17x17.jpg"));
  ASSERT_EQ(dec.result(), JPG_OK);
  std::vector<uint8_t> buf(16 * 16 * 3 * 2);
  qjlJpgMcuPlanes out{{buf.data(), buf.data() + 256, buf.data() + 512}, {16, 16, 16}};
  qjlJpgMcuRequest stream{QJL_MCU_STREAM, 1, 0, 0, &out};
  EXPECT_EQ(qjlJpgDecoderReadMCUs(dec.get(), &stream), JPG_ERR_UNSUPPORTED);
  qjlJpgMcuRequest none{QJL_MCU_NONE, 1, 0, 0, &out};
  EXPECT_EQ(qjlJpgDecoderReadMCUs(dec.get(), &none), JPG_ERR_UNSUPPORTED);
  qjlJpgMcuRequest outside{QJL_MCU_PIXELS, 1, 0, 9, &out};
  EXPECT_EQ(qjlJpgDecoderReadMCUs(dec.get(), &outside), JPG_ERR_PARAM);
  // No MCU index for a buffered file: the interval is written back as 0,
  // a budget does nothing, a one-pass build has no index to build.
  uint32_t budget = 4096;
  EXPECT_EQ(qjlJpgDecoderSetProp(dec.get(), QJL_PROP_INDEX_BUDGET, &budget, 4), JPG_OK);
  uint8_t any[4];
  EXPECT_EQ(qjlJpgDecoderGetProp(dec.get(), QJL_PROP_BUILD_INDEX, any, 4), JPG_ERR_PARAM);
  std::vector<uint8_t> bytes = Fixture("progressive_17x17.jpg");
  jpeg_test::MemStream ms{bytes.data(), bytes.size(), 0};
  qjlJpgCreateParam p{};
  p.stream = &ms;
  p.streamFn = jpeg_test::MemStreamFn;
  p.indexInterval = 2;
  qjlJpgDecoder d = nullptr;
  ASSERT_EQ(qjlJpgDecoderCreate(&d, &p), JPG_OK);
  EXPECT_EQ(p.indexInterval, 0u);
  qjlJpgDecoderDestroy(d);
}

// A file that repeats a scan a thousand times costs no more than one that
// holds as many scans as the cap: the scans past it are skipped. The
// probe is a second copy of the first (DC) scan, which drops the DC
// refinement when it is decoded.
TEST(MultiScan, ScansPastTheCapAreSkipped) {
  std::vector<uint8_t> base = Fixture("progressive_17x17.jpg");
  std::vector<size_t> scans = ScanOffsets(base);
  ASSERT_GE(scans.size(), 2u);
  const size_t last = scans.back(), eoi = base.size() - 2;
  std::vector<uint8_t> lastScan(base.begin() + long(last), base.begin() + long(eoi));
  std::vector<uint8_t> firstScan(base.begin() + long(scans[0]), base.begin() + long(scans[0] + 27));
  auto withScans = [&](size_t before, bool probe, size_t after) {
    std::vector<uint8_t> b(base.begin(), base.begin() + long(eoi));
    for (size_t i = scans.size(); i < before; ++i) b.insert(b.end(), lastScan.begin(), lastScan.end());
    if (probe) b.insert(b.end(), firstScan.begin(), firstScan.end());
    for (size_t i = 0; i < after; ++i) b.insert(b.end(), lastScan.begin(), lastScan.end());
    b.push_back(0xFF);
    b.push_back(0xD9);
    return b;
  };
  Decoded atCap = DecodeAll(withScans(256, false, 0)), probeSkipped = DecodeAll(withScans(256, true, 1000));
  Decoded underCap = DecodeAll(withScans(255, false, 0)), probeRead = DecodeAll(withScans(255, true, 0));
  ASSERT_EQ(probeSkipped.createResult, JPG_OK);
  ASSERT_EQ(probeSkipped.decodeResult, JPG_OK);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(atCap.planes[k].data, probeSkipped.planes[k].data);
  EXPECT_NE(underCap.planes[0].data, probeRead.planes[0].data);
}

// A scan cut short leaves the image as the earlier scans made it from the
// block where its data ends; every prefix of the file decodes or fails
// cleanly.
TEST(MultiScan, TruncatedScansDecodeWhatTheyHold) {
  std::vector<uint8_t> base = Fixture("progressive_17x17.jpg");
  std::vector<size_t> scans = ScanOffsets(base);
  const size_t last = scans.back();
  // Without the last scan (EOI right after the previous one) and with the
  // last scan cut after its header: the same picture.
  std::vector<uint8_t> without(base.begin(), base.begin() + long(last));
  without.insert(without.end(), {0xFF, 0xD9});
  std::vector<uint8_t> cut(base.begin(), base.begin() + long(last) + 2 + 8);
  Decoded a = DecodeAll(without), b = DecodeAll(cut), full = DecodeAll(base);
  ASSERT_EQ(b.createResult, JPG_OK);
  EXPECT_EQ(b.decodeResult, JPG_OK);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(a.planes[k].data, b.planes[k].data);
  EXPECT_NE(a.planes[0].data, full.planes[0].data);
  // The data ending inside a segment after the scans: the scans read make
  // the image.
  std::vector<uint8_t> segmentCut(base.begin(), base.end() - 2);
  segmentCut.insert(segmentCut.end(), {0xFF, 0xE5, 0x03, 0xE8, 0x01, 0x02});
  Decoded c = DecodeAll(segmentCut);
  ASSERT_EQ(c.createResult, JPG_OK);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(c.planes[k].data, full.planes[k].data);
  for (size_t n = 0; n <= base.size(); ++n) {
    qjlJpgResult r = jpeg_test::DecodeInBands(base.data(), n, n % 2 == 0 ? 1 : 8, 1000);
    EXPECT_TRUE(r == JPG_OK || r == JPG_ERR_STREAM) << n << " bytes: " << std::hex << r;
  }
}

// Table selectors a scan does not code with (the DC ones of AC scans,
// both of DC refinements) and the band fields of a sequential scan are
// not held against a file: it decodes as if they were right. A selector
// a scan does use stays checked.
TEST(MultiScan, FieldsAScanDoesNotUseAreNotHeldAgainstIt) {
  struct Case {
    const char* file;
    bool progressive;
  };
  for (const Case c : {Case{"progressive_17x17.jpg", true}, Case{"refine_444_45x29.jpg", true},
                       Case{"plain_64x48.jpg", false}}) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> base = Fixture(c.file);
    std::vector<uint8_t> damaged = base, used = base;
    bool usedDamaged = false;
    for (size_t at : ScanOffsets(base)) {
      const size_t n = base[at + 4], bands = at + 5 + 2 * n;
      const uint8_t ss = base[bands], ah = base[bands + 2] >> 4;
      if (!c.progressive) {
        damaged[bands] = 5, damaged[bands + 1] = 9, damaged[bands + 2] = 0x21;
        continue;
      }
      for (size_t i = 0; i < n; ++i) {
        uint8_t& sel = damaged[at + 6 + 2 * i];
        if (ss > 0) sel = uint8_t(0xF0 | (sel & 15));
        if (ss == 0 && ah > 0) sel = 0xFF;
        if (ss == 0 && ah == 0 && !usedDamaged) {
          used[at + 6 + 2 * i] |= 0xF0;
          usedDamaged = true;
        }
      }
    }
    ASSERT_NE(damaged, base);
    const Decoded want = DecodeAll(base), got = DecodeAll(damaged);
    ASSERT_EQ(got.createResult, JPG_OK);
    EXPECT_EQ(got.decodeResult, JPG_OK);
    for (size_t k = 0; k < want.planes.size(); ++k) EXPECT_EQ(got.planes[k].data, want.planes[k].data) << k;
    if (usedDamaged) {
      EXPECT_EQ(DecodeAll(used).createResult, JPG_ERR_STREAM);
    }
  }
}

// An extended sequential frame (SOF1) reads like a baseline frame.
TEST(MultiScan, ExtendedSequentialFrameDecodesLikeBaseline) {
  std::vector<uint8_t> base = Fixture("restart_rows_227x149.jpg");
  std::vector<uint8_t> ext = base;
  for (size_t i = 2; i + 1 < ext.size(); ++i)
    if (ext[i] == 0xFF && ext[i + 1] == 0xC0) {
      ext[i + 1] = 0xC1;
      break;
    }
  Decoded a = DecodeAll(base), b = DecodeAll(ext);
  ASSERT_EQ(b.createResult, JPG_OK);
  EXPECT_EQ(b.decodeResult, JPG_OK);
  for (size_t k = 0; k < a.planes.size(); ++k) EXPECT_EQ(a.planes[k].data, b.planes[k].data);
}

}  // namespace

namespace {

// At 1/8 the AC scans are not read; going back to an earlier row at full
// scale starts every scan again, with its detail.
TEST(MultiScan, EighthScaleThenFullScaleAfterGoingBack) {
  std::vector<uint8_t> bytes = Fixture("prog_restart_45x29.jpg");
  Decoded whole = DecodeAll(bytes);
  DecoderOnMemory dec(bytes);
  uint32_t scale = 8;
  ASSERT_EQ(qjlJpgDecoderSetProp(dec.get(), QJL_PROP_SCALE, &scale, 4), JPG_OK);
  std::vector<uint8_t> y(64 * 64, 0), cb(64 * 64, 0), cr(64 * 64, 0);
  uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
  int32_t pitches[3] = {64, 64, 64};
  uint32_t lines = 16;
  ASSERT_EQ(qjlJpgDecoderScanlines(dec.get(), planes, pitches, nullptr, &lines), JPG_OK);
  scale = 1;
  ASSERT_EQ(qjlJpgDecoderSetProp(dec.get(), QJL_PROP_SCALE, &scale, 4), JPG_OK);
  for (uint32_t column : {0u, 2u}) {
    bool match = false;
    ASSERT_EQ(jpeg_test::ReadMcuAndCompare(dec.get(), whole, column, 0, &match), JPG_OK);
    EXPECT_TRUE(match) << column;
  }
}

}  // namespace

// The encoding pipeline over a recording encoder plug-in that answers
// every offered colour with the one the test chose: what reaches the plug-in on the direct path,
// the 1-bit threshold path and the post-process path, band by band.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/mcodec.h"
#include "codec/mcolor_ids.h"
#include "fake_plugin_object.h"

namespace {

constexpr uint32_t kRecorderId = 0x81002FF1u;
constexpr uint32_t kOneBitColor = 22;

struct Call {
  const uint8_t* plane0;
  int32_t pitch0;
  int32_t lines;
  std::vector<uint8_t> firstRows;  // pitch0 bytes of every row of plane 0
};

struct Recorder : fake::PluginObject<Recorder, kRecorderId> {
  uint32_t width = 0;
};

std::vector<Call>* g_calls = nullptr;
uint32_t g_pluginColor = 0;

MERR_CODE Open(MCODEC_PLUGIN* p, void* info) {
  Recorder::Self(p)->width = static_cast<MCODEC_ENCODE_INFO*>(info)->dwWidth;
  return MERR_NONE;
}
MERR_CODE GetProp(MCODEC_PLUGIN*, uint32_t, void*, int32_t) { return MERR_UNSUPPORTED; }
MERR_CODE SetProp(MCODEC_PLUGIN*, uint32_t id, void* buf, int32_t size) {
  if (id == MCODEC_PROP_ENCODE_COLOR && size == 4) std::memcpy(buf, &g_pluginColor, 4);
  return MERR_NONE;
}
MERR_CODE Process(MCODEC_PLUGIN*, uint8_t* planes[3], int32_t pitches[3], uint32_t*, int32_t* lines) {
  Call c{planes[0], pitches[0], *lines, {}};
  c.firstRows.assign(planes[0], planes[0] + size_t(pitches[0]) * size_t(*lines));
  g_calls->push_back(c);
  return MERR_NONE;
}

MERR_CODE CreateRecorder(QMCM_HANDLE, void** out) { return Recorder::Create(out, Open, GetProp, SetProp, Process); }

class EncodePipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = &calls_;
    QMCM_Create(nullptr, &mgr_);
    QMCM_RegisterEx(mgr_, kRecorderId, MCODEC_CLASS_ENCODER, 2, 3, CreateRecorder);
  }
  void TearDown() override {
    if (h_ != nullptr) MCodec_Destroy(h_);
    QMCM_Destroy(mgr_);
    g_calls = nullptr;
  }
  // A handle whose plug-in takes `pluginColor` while the caller gives
  // `callerColor`.
  void Create(uint32_t callerColor, uint32_t pluginColor, uint32_t w, uint32_t h) {
    g_pluginColor = pluginColor;
    MCODEC_ENCODE_INFO info{nullptr, w, h, callerColor, {0, 0}};
    ASSERT_EQ(MCodec_EncodeCreate(mgr_, &info, 0, kRecorderId, &h_), MERR_NONE);
    ASSERT_EQ(info.dwColorID, pluginColor);
  }
  QMCM_HANDLE mgr_ = nullptr;
  MCODEC_HANDLE h_ = nullptr;
  std::vector<Call> calls_;
};

TEST_F(EncodePipeline, SameColourTakesTheCallersRows) {
  Create(MCOLOR_GRAY8, MCOLOR_GRAY8, 8, 5);
  std::vector<uint8_t> px(8 * 5, 7);
  uint8_t* planes[3] = {px.data(), nullptr, nullptr};
  int32_t pitches[3] = {8, 0, 0};
  int32_t lines = 5;
  ASSERT_EQ(MCodec_EncodeScanlines(h_, planes, pitches, &lines), MERR_NONE);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].plane0, px.data());
  EXPECT_EQ(calls_[0].lines, 5);
}

// Packed rows (pitch = 3 x width) thresholded at the caller's pitch:
// white 1, black 0, mid grey 128 1, 127 0; bands of 32 and 1 rows.
TEST_F(EncodePipeline, RgbToOneBitThresholdsAtTheCallersPitch) {
  const uint32_t w = 11, h = 33;
  Create(MCOLOR_RGB24_RGB, kOneBitColor, w, h);
  std::vector<uint8_t> px(size_t(w) * 3 * h, 0);
  auto set = [&](uint32_t x, uint32_t y, uint8_t v) {
    std::memset(&px[(size_t(y) * w + x) * 3], v, 3);
  };
  for (uint32_t y = 0; y < h; ++y) {
    set(y % w, y, 255);            // one white pixel moving right row by row
    set((y + 5) % w, y, 128);      // mid grey
    set((y + 8) % w, y, 127);      // just below
  }
  uint8_t* planes[3] = {px.data(), nullptr, nullptr};
  int32_t pitches[3] = {int32_t(w * 3), 0, 0};
  int32_t lines = int32_t(h);
  ASSERT_EQ(MCodec_EncodeScanlines(h_, planes, pitches, &lines), MERR_NONE);
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].lines, 32);
  EXPECT_EQ(calls_[1].lines, 1);
  const int32_t pitch = ((w + 31) >> 5) * 4;
  for (const Call& c : calls_) EXPECT_EQ(c.pitch0, pitch);
  for (uint32_t y = 0; y < h; ++y) {
    const Call& c = calls_[y / 32];
    const uint8_t* row = c.firstRows.data() + size_t(y % 32) * size_t(pitch);
    for (uint32_t x = 0; x < w; ++x) {
      const bool bit = (row[x >> 3] >> (7 - (x & 7))) & 1;
      const bool want = x == y % w || x == (y + 5) % w;
      EXPECT_EQ(bit, want) << "x " << x << " y " << y;
    }
  }
}

// RGB rows into a planar 4:2:0 plug-in: bands of at most 32 rows whose
// luma pitch is the row rounded up to 16 bytes; 4:2:0 grey stays grey.
TEST_F(EncodePipeline, PostProcessBandsOf32Rows) {
  for (const auto& wh : {std::pair<uint32_t, uint32_t>{20, 33}, {7, 5}}) {
    calls_.clear();
    if (h_ != nullptr) MCodec_Destroy(h_);
    h_ = nullptr;
    Create(MCOLOR_RGB24_RGB, MCOLOR_YUV420, wh.first, wh.second);
    std::vector<uint8_t> px(size_t(wh.first) * 3 * wh.second, 200);
    uint8_t* planes[3] = {px.data(), nullptr, nullptr};
    int32_t pitches[3] = {int32_t(wh.first * 3), 0, 0};
    int32_t lines = int32_t(wh.second);
    ASSERT_EQ(MCodec_EncodeScanlines(h_, planes, pitches, &lines), MERR_NONE);
    int32_t total = 0;
    for (const Call& c : calls_) {
      EXPECT_LE(c.lines, 32);
      EXPECT_EQ(c.pitch0, int32_t((wh.first + 15) / 16 * 16));
      for (int32_t y = 0; y < c.lines; ++y)
        for (uint32_t x = 0; x < wh.first; ++x) EXPECT_EQ(c.firstRows[size_t(y) * size_t(c.pitch0) + x], 200);
      total += c.lines;
    }
    EXPECT_EQ(total, int32_t(wh.second));
    EXPECT_EQ(calls_.size(), size_t((wh.second + 31) / 32));
  }
}

}  // namespace

// Loading through MIDec: a photo's rows in reported chunks equal the
// MCodec loader's; cancelling and refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "codec/mimg_info.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_load.h"
#include "imageutils/mdutils_midec_load.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "test_data.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Pixels relies on this format's layout: it reads planes 0 and 2 and no other.
constexpr uint32_t kNv21 = 0x70000002u;

// Serves both as the log of callback calls and as the script for stopping. The default cancelAfter
// of -1 never equals a call count, so such a load runs to its end.
struct Progress {
  std::vector<uint32_t> events, values;
  int cancelAfter = -1;  // chunks before the cancel word is set
  MERR_CODE answer = 0;
};

// The call is logged before the count is compared, so cancelAfter = 1 stops at the first chunk and
// that chunk is still in the log.
MERR_CODE Record(uint32_t event, uint32_t value, void* user, int64_t* cancel) {
  Progress* p = static_cast<Progress*>(user);
  p->events.push_back(event);
  p->values.push_back(value);
  if (static_cast<int>(p->events.size()) == p->cancelAfter) {
    *cancel = 1;
    return p->answer;
  }
  return 0;
}

class MIDecLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = opta_test::DataPath("exif/Canon_PowerShot_S40.jpg");  // 480 x 360
    // A skip here leaves mgr_ and stream_ null while TearDown still runs, which is why it checks
    // both.
    if (!opta_test::PathExists(path)) GTEST_SKIP() << "shared data absent";
    std::ifstream in(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    QMCM_Create(nullptr, &mgr_);
    QMCM_RegisterEx(mgr_, MCODEC_COMPID_JPEG_DECODER, MCODEC_CLASS_DECODER, MCODEC_SUBTYPE_JPEG,
                    MCODEC_PRIORITY_DEFAULT, MDecoder_QJL2Create);
    // The stream is opened over the bytes_ member, so the buffer outlives it: TearDown closes the
    // stream before the fixture's members are destroyed.
    stream_ = MStreamOpenFromMemoryBlock(bytes_.data(), static_cast<int64_t>(bytes_.size()));
  }
  void TearDown() override {
    if (stream_ != nullptr) MStreamClose(stream_);
    if (mgr_ != nullptr) QMCM_Destroy(mgr_);
  }
  // Copies whole pitches, so row padding takes part in the comparison too. With both pitches at
  // 480, a 480 x 360 picture would give 172800 + 86400 = 259200 bytes.
  Bytes Pixels(const MBITMAP& bm) {
    Bytes out(bm.pPlane[0], bm.pPlane[0] + bm.lPitch[0] * bm.lHeight);
    out.insert(out.end(), bm.pPlane[2], bm.pPlane[2] + bm.lPitch[2] * bm.lHeight / 2);
    return out;
  }
  Bytes bytes_;
  QMCM_HANDLE mgr_ = nullptr;
  MStream* stream_ = nullptr;
};

TEST_F(MIDecLoad, ChunksAreReportedAndMatchTheMCodecLoader) {
  MBITMAP viaMCodec{kNv21, 0, 0, {0, 0, 0}, {nullptr, nullptr, nullptr}};
  ASSERT_EQ(MdBitmapLoad(mgr_, stream_, 0, &viaMCodec), 0u);
  // A non-zero start shows two things: the load finds the picture wherever the stream stands, and
  // the position is put back rather than rewound to 0.
  MStreamSeek(stream_, MSTREAM_SEEK_BEGIN, 7);
  Progress progress;
  MBITMAP viaMIDec{kNv21, 0, 0, {0, 0, 0}, {nullptr, nullptr, nullptr}};
  ASSERT_EQ(MdUtilsLoadWithCallBack(mgr_, stream_, 0, &viaMIDec, Record, &progress), 0u);
  EXPECT_EQ(MStreamTell(stream_), 7);  // the position at entry
  ASSERT_EQ(viaMIDec.lWidth, 480);
  ASSERT_EQ(viaMIDec.lHeight, 360);
  EXPECT_EQ(Pixels(viaMIDec), Pixels(viaMCodec));
  // Values are running row totals, not chunk sizes: 32, 64 and so on to 352, then 360 for the last
  // 8 rows, twelve in all.
  std::vector<uint32_t> want;
  for (uint32_t rows = 32; rows < 360; rows += 32) want.push_back(rows);
  want.push_back(360);
  EXPECT_EQ(progress.values, want);
  EXPECT_EQ(progress.events, std::vector<uint32_t>(want.size(), MDLOAD_EVENT_PROGRESS));
  // Without a callback, and through MdUtilsLoad, the same pixels.
  MBITMAP plain{kNv21, 0, 0, {0, 0, 0}, {nullptr, nullptr, nullptr}};
  // Names the file type where the earlier loads pass 0; both must give the same pixels.
  ASSERT_EQ(MdUtilsLoadWithCallBack(mgr_, stream_, MD_FILETYPE_JPEG, &plain, nullptr, nullptr), 0u);
  EXPECT_EQ(Pixels(plain), Pixels(viaMCodec));
  MBITMAP load{kNv21, 0, 0, {0, 0, 0}, {nullptr, nullptr, nullptr}};
  ASSERT_EQ(MdUtilsLoad(mgr_, stream_, 0, &load), 0u);
  EXPECT_EQ(Pixels(load), Pixels(viaMCodec));
  for (MBITMAP* bm : {&viaMCodec, &viaMIDec, &plain, &load}) MdBitmapFree(bm);
}

TEST_F(MIDecLoad, CancelEndsWithTheCallbacksResult) {
  // With MERR_NONE the cancel word alone has to stop the load, and the result then equals that of
  // a finished one; only the progress values tell them apart.
  for (MERR_CODE answer : {MERR_NONE, MERR_USER_CANCEL}) {
    Progress progress;
    progress.cancelAfter = 1;
    progress.answer = answer;
    MBITMAP bm{kNv21, 0, 0, {0, 0, 0}, {nullptr, nullptr, nullptr}};
    EXPECT_EQ(MdUtilsLoadWithCallBack(mgr_, stream_, 0, &bm, Record, &progress), answer);
    // A single entry proves that no chunk was reported after the cancel.
    EXPECT_EQ(progress.values, std::vector<uint32_t>{32});
    MdBitmapFree(&bm);
  }
  // A callback that answers non-zero without the cancel word ends it too.
  Progress stop;
  stop.cancelAfter = 2;
  stop.answer = 9;
  MBITMAP bm{kNv21, 0, 0, {0, 0, 0}, {nullptr, nullptr, nullptr}};
  EXPECT_EQ(MdUtilsLoadWithCallBack(mgr_, stream_, 0, &bm, Record, &stop), 9u);
  MdBitmapFree(&bm);
}

TEST_F(MIDecLoad, Refusals) {
  // One bitmap serves all the calls; its plane must still be null after the failed loads, so there
  // is nothing to free.
  MBITMAP bm{kNv21, 0, 0, {0, 0, 0}, {nullptr, nullptr, nullptr}};
  EXPECT_EQ(MdUtilsLoad(mgr_, nullptr, 0, &bm), MERR_INVALID_PARAM);
  EXPECT_EQ(MdUtilsLoad(mgr_, stream_, 0, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(MdUtilsLoad(mgr_, stream_, 16, &bm), MERR_INVALID_PARAM);
  EXPECT_EQ(MdUtilsLoadWithCallBack(mgr_, stream_, 16, &bm, nullptr, nullptr), MERR_INVALID_PARAM);
  // SWF goes through MIDec, where no decoder for it is registered.
  EXPECT_NE(MdUtilsLoad(mgr_, stream_, 256, &bm), 0u);
  EXPECT_EQ(bm.pPlane[0], nullptr);
  // A path that cannot be opened has its own code, distinct from the one for bad arguments.
  EXPECT_EQ(MdUtilsLoad2(mgr_, "no_such_folder/none.jpg", 0, &bm), MERR_FILE_OPEN);
}

}  // namespace

// The trained smile tables compiled into the library: the smile engine
// starts on them at every level as the selection engine creates it, the
// state table has the single positive-threshold stage the 30 / 80
// decision reads, and on held-out GENKI-4K photos (numbers that are
// multiples of 5, never trained on) the face detector and the smile
// detector together tell smiling faces from others.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../common/test_data.h"
#include "../jpeg/jpeg_test_util.h"
#include "cascade_table_writer.h"
#include "cascade_tables.h"
#include "platform/mmem.h"
#include "smile_patch_maker.h"
#include "smileblink/qsmbd_detectors.h"

namespace {

constexpr size_t kSmilePoolBytes = 409600;  // what the selection engine lays the pool over

TEST(SmileTablesTest, EngineStartsOnTheTrainedTablesAtEveryLevel) {
  std::vector<uint8_t> buffer(kSmilePoolBytes);
  for (uint32_t level = 0; level <= 4; ++level)
    for (uint32_t kid = 0; kid <= 1; ++kid) {
      SCOPED_TRACE(testing::Message() << "level " << level << " kid " << kid);
      MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
      ASSERT_NE(pool, nullptr);
      void* engine = nullptr;
      QSSD_PARAM param{sizeof(QSSD_PARAM), level, kid};
      ASSERT_EQ(QSSD_InitSmileEngine_ForTarmin(pool, &engine, &param), MERR_NONE);
      EXPECT_EQ(QSSD_UninitSmileEngine_ForTarmin(engine), MERR_NONE);
      MMemMgrDestroy(pool);
    }
}

TEST(SmileTablesTest, StateTableIsOneStageWithAPositiveThreshold) {
  const qsmbd::CascadeTableBytes t = qsmbd::QSMBD_TrainedCascadeTable(qsmbd::kTableSmileState);
  ASSERT_NE(t.words, nullptr);
  smileblink_tools::CascadeTable table;
  std::string why;
  ASSERT_TRUE(smileblink_tools::ReadCascadeTable(reinterpret_cast<const uint8_t*>(t.words), t.size, &table, &why))
      << why;
  ASSERT_EQ(table.stages.size(), 1u);
  EXPECT_GT(table.stages[0].threshold, 0);
}

// Grey (luma) of a JPEG file, or empty.
std::vector<uint8_t> LoadGrey(const std::string& path, uint32_t* w, uint32_t* h) {
  const std::vector<uint8_t> bytes = jpeg_test::ReadFile(path);
  if (bytes.empty()) return {};
  jpeg_test::Decoded d = jpeg_test::DecodeAll(bytes);
  if (d.createResult != JPG_OK || d.decodeResult != JPG_OK || d.planes.empty()) return {};
  *w = d.planes[0].width;
  *h = d.planes[0].height;
  return d.planes[0].data;
}

int32_t SmileValue(const std::vector<uint8_t>& canvas, int32_t side, const MRECT& face) {
  std::vector<uint8_t> buffer(kSmilePoolBytes);
  MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
  std::vector<uint8_t> chroma;
  QSVL_OFFSCREEN img = smileblink_tools::GreyAsSkinNv21(canvas.data(), side, side, &chroma);
  void* engine = nullptr;
  QSSD_PARAM param{sizeof(QSSD_PARAM), 1, 1};
  int32_t value = -2;
  if (QSSD_InitSmileEngine_ForTarmin(pool, &engine, &param) == MERR_NONE) {
    MRECT rect = face;
    uint32_t code = 1;
    QSMBD_FACEINPUT in{&rect, &code, 1};
    QSMBD_RESULT res{};
    if (QSSD_SmileDetect_STATICIMG_ForTarmin(engine, &img, &in, &res, nullptr, nullptr) == MERR_NONE)
      value = res.i32FoundCount > 0 && res.pi32Values[0] != -1 ? res.pi32Values[0] : 0;
    QSSD_UninitSmileEngine_ForTarmin(engine);
  }
  MMemMgrDestroy(pool);
  return value;
}

TEST(SmileTablesTest, HeldOutPhotosSmilingAgainstNot) {
  OPTA_REQUIRE_DATA("smile/genki4k/labels.txt");
  std::vector<int> label;
  {
    std::ifstream f(opta_test::DataPath("smile/genki4k/labels.txt"));
    for (std::string l; std::getline(f, l);) label.push_back(l.empty() ? -1 : l[0] - '0');
  }
  // The first 40 held-out photos of each kind the face detector finds,
  // judged upright (the detector calls a few of these tight crops half
  // profiles, which the smile detector would skip).
  smileblink_tools::PatchMaker maker;
  int judged[2] = {0, 0}, right[2] = {0, 0};
  for (int n = 5; n <= 4000 && (judged[0] < 40 || judged[1] < 40); n += 5) {
    const int smile = label[static_cast<size_t>(n - 1)];
    if (smile < 0 || judged[smile] >= 40) continue;
    char name[64];
    std::snprintf(name, sizeof name, "smile/genki4k/%d/file%04d.jpg", smile, n);
    if (!opta_test::PathExists(opta_test::DataPath(name))) continue;
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> grey = LoadGrey(opta_test::DataPath(name), &w, &h);
    ASSERT_EQ(w, 64u) << name;
    ASSERT_EQ(h, 64u) << name;
    smileblink_tools::FacePatches p;
    if (!maker.Make(grey.data(), 64, 2, 40, &p)) continue;
    const int32_t v = SmileValue(maker.canvas(), 64 * 2 + 2 * 40, p.face);
    ASSERT_TRUE(v == 0 || v == 30 || v == 80) << name << " gave " << v;
    ++judged[smile];
    right[smile] += (v > 0) == (smile == 1);
  }
  ASSERT_EQ(judged[0], 40);
  ASSERT_EQ(judged[1], 40);
  const double balanced = (right[0] / 40.0 + right[1] / 40.0) / 2;
  std::printf("not smiling kept at 0: %d of 40, smiling found: %d of 40, balanced %.3f\n", right[0], right[1],
              balanced);
  EXPECT_GE(balanced, 0.80) << "not smiling kept at 0: " << right[0] << ", smiling found: " << right[1];
}

}  // namespace

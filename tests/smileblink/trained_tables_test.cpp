// The trained tables compiled into the library: each one present walks
// exactly to its length with the window and stage count its detector
// needs, and loads; every table is present, so the blink engine starts.
#include <gtest/gtest.h>

#include <string>

#include "cascade_table_writer.h"
#include "cascade_tables.h"
#include "smileblink/qsmbd_detectors.h"

namespace {

// What a table has to look like; a row marked required makes a missing table a failure.
struct Expected {
  const char* name;
  uint32_t width, height;
  size_t stages;
  bool required;
};

// Every row is marked required, so taking a table out of the library makes the first test fail.
constexpr Expected kTables[] = {
    {qsmbd::kTableSmile26, 20, 14, 10, true},    {qsmbd::kTableSmile27, 20, 14, 9, true},
    {qsmbd::kTableSmile28, 20, 14, 8, true},     {qsmbd::kTableSmile30, 20, 14, 8, true},
    {qsmbd::kTableKidSmile, 20, 14, 8, true},    {qsmbd::kTableSmileState, 20, 14, 1, true},
    {qsmbd::kTableYawMouth, 20, 14, 12, true},  {qsmbd::kTableEyeOpen, 19, 12, 10, true},
    {qsmbd::kTableEyeClose, 24, 17, 11, true},
};

TEST(TrainedTablesTest, PresentTablesWalkToTheirLengthAndLoad) {
  for (const Expected& e : kTables) {
    SCOPED_TRACE(e.name);
    const qsmbd::CascadeTableBytes t = qsmbd::QSMBD_TrainedCascadeTable(e.name);
    // A lookup without words means the table is absent. That fails a required row, and the loop
    // then moves on because there is nothing to read.
    if (!t.words) {
      EXPECT_FALSE(e.required);
      continue;
    }
    smileblink_tools::CascadeTable table;
    std::string why;
    ASSERT_TRUE(smileblink_tools::ReadCascadeTable(reinterpret_cast<const uint8_t*>(t.words), t.size,
                                                   &table, &why))
        << why;
    EXPECT_EQ(table.width, e.width);
    EXPECT_EQ(table.height, e.height);
    EXPECT_EQ(table.stages.size(), e.stages);
    size_t features = 0;
    for (const auto& s : table.stages) features += s.features.size();
    // The size is fully determined by the counts: 20 bytes of header, 60 for each stage and 208
    // for each feature. A one-stage table is therefore 80 bytes plus its features.
    EXPECT_EQ(t.size, 20u + 60u * table.stages.size() + 208u * features);
    EXPECT_TRUE(qsmbd::QSMBD_CheckCascadeTable(t, static_cast<int32_t>(e.width),
                                               static_cast<int32_t>(e.height),
                                               static_cast<int32_t>(e.stages)));
    // One byte short no longer walks.
    EXPECT_FALSE(qsmbd::QSMBD_CheckCascadeTable({t.words, t.size - 4}, static_cast<int32_t>(e.width),
                                                static_cast<int32_t>(e.height), 1));
  }
  // An unknown name and a null name both come back without words, so a caller can test that one
  // field.
  EXPECT_EQ(qsmbd::QSMBD_TrainedCascadeTable("no such table").words, nullptr);
  EXPECT_EQ(qsmbd::QSMBD_TrainedCascadeTable(nullptr).words, nullptr);
}

TEST(TrainedTablesTest, BlinkEngineStartsOnTheTrainedTables) {
  void* engine = nullptr;
  // The assertion stops the test when the start fails, so the uninit call only sees an engine that
  // was really created.
  ASSERT_EQ(QSBD_InitBlinkEngine_ForTarmin(nullptr, &engine), MERR_NONE);
  EXPECT_EQ(QSBD_UninitBlinkEngine_ForTarmin(engine), MERR_NONE);
}

}  // namespace

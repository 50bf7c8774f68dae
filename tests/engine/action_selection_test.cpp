// Action and sequence selection over synthetic change masks: objects
// moving left to right and top to bottom, too few frames, two objects in a
// frame, an oversized object, and the box tests.
#include "engine/action_selection.h"
#include "engine/engine_images.h"
#include "engine_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using opta_engine::PreprocessorContext;

struct Rect {
  int x, y, w, h;
};

class ActionScene {
 public:
  ActionScene(int n, int W, int H) : arena(8 << 17) {
    pool = MMemMgrCreate(arena.data(), arena.size() * 8);
    ctx = static_cast<PreprocessorContext*>(MMemAlloc(pool, sizeof(PreprocessorContext)));
    std::memset(ctx, 0, sizeof *ctx);
    ctx->mainPool = pool;
    ctx->frameCount = n;
    ctx->halfWidth = W;
    ctx->halfHeight = H;
    ctx->frames[0].i32Width = 4 * W;
    for (int f = 0; f < n; ++f) {
      ImagePreprocess_CreateImage_QOD(&ctx->maskA[f], W, H, 0x701, pool);
      ImagePreprocess_CreateImage_QOD(&ctx->maskB[f], W, H, 0x701, pool);
      std::memset(ctx->maskA[f]->ppu8Plane[0], 0, size_t(ctx->maskA[f]->pi32Pitch[0]) * H);
      std::memset(ctx->maskB[f]->ppu8Plane[0], 0, size_t(ctx->maskB[f]->pi32Pitch[0]) * H);
      ctx->aligned[f] = 1;
      ctx->validRect[f] = MRECT{0, 0, 2 * W, 2 * H};
    }
    PREPROCESSOR_SenEnablePortait(0);
  }
  ~ActionScene() { PREPROCESSOR_SenEnablePortait(1); }
  void Paint(int f, Rect r) {
    for (QSVL_OFFSCREEN* m : {ctx->maskA[f], ctx->maskB[f]})
      for (int y = r.y; y < r.y + r.h; ++y) std::memset(m->ppu8Plane[0] + y * m->pi32Pitch[0] + r.x, 255, r.w);
  }
  MERR_CODE Select() {
    count = 10;
    std::vector<uint8_t> priv(PREPROCESSOR_ActionPrivateDataSize(ctx));
    MERR_CODE rc = PREPROCESSOR_ActionSelect(ctx, priv.data(), listA, listB, &count, MRECT{1, 2, 3, 4}, &flags, &many);
    if (priv.size() >= 12 + 16 * count + 24) std::memcpy(&direction, priv.data() + 28 + 16 * count, 4);
    return rc;
  }
  std::vector<uint64_t> arena;
  MMEM_POOL pool;
  PreprocessorContext* ctx;
  uint32_t listA[10] = {}, listB[10] = {}, count = 0, flags = 0, many = 0, direction = 99;
};

TEST(ActionSelect, ObjectMovingLeftToRight) {
  ActionScene s(12, 200, 90);
  for (int f = 0; f < 12; ++f) s.Paint(f, Rect{15 + 14 * f, 40, 12, 10});
  ASSERT_EQ(s.Select(), MERR_NONE);
  EXPECT_EQ(s.flags, 3u);  // action and sequence lists valid
  EXPECT_EQ(s.count, 10u);
  EXPECT_EQ(s.direction, 1u);
  EXPECT_EQ(s.many, 1u);   // 12 frames show the object
  uint32_t prevA = 0, prevS = 0, newPositions = 0;
  for (uint32_t i = 0; i < s.count; ++i) {
    const uint32_t a = s.listA[i] & 0xFFFF, seq = s.listA[i] >> 16;
    if (i > 0) {
      EXPECT_GT(a, prevA);
      EXPECT_GT(seq, prevS);
    }
    prevA = a;
    prevS = seq;
    newPositions += s.listB[i] & 0xFFFF;
  }
  // The object moves 14 pixels a frame and is 12 wide: entries within the
  // margin of an earlier position are not new, the first one always is.
  EXPECT_EQ(s.listB[0] & 0xFFFF, 1u);
  EXPECT_GE(newPositions, 4u);
  // The boxes that go to the scorer hold the object's last column and row.
  const MRECT b = s.ctx->objectBoxes[3][0];
  EXPECT_EQ(b.left, 15 + 42);
  EXPECT_EQ(b.right, 15 + 42 + 11);
  EXPECT_EQ(b.bottom, 49);
  EXPECT_EQ(s.ctx->objectAreas[3], 120);
}

TEST(ActionSelect, ObjectMovingTopToBottomIsVertical) {
  ActionScene s(12, 90, 200);
  for (int f = 0; f < 12; ++f) s.Paint(f, Rect{40, 15 + 14 * f, 10, 12});
  ASSERT_EQ(s.Select(), MERR_NONE);
  EXPECT_EQ(s.flags & 1u, 1u);
  EXPECT_EQ(s.direction, 0u);
}

TEST(ActionSelect, TooFewFramesOrNoMotion) {
  ActionScene four(4, 100, 60);
  for (int f = 0; f < 4; ++f) four.Paint(f, Rect{10 + 15 * f, 20, 10, 10});
  ASSERT_EQ(four.Select(), MERR_NONE);
  EXPECT_EQ(four.count, 0u);
  EXPECT_EQ(four.flags, 0u);

  ActionScene still(8, 100, 60);
  ASSERT_EQ(still.Select(), MERR_NONE);
  EXPECT_EQ(still.count, 0u);
  EXPECT_EQ(still.flags, 0u);
}

TEST(ActionSelect, SecondObjectCountsOnlyWhenLargeEnough) {
  ActionScene s(6, 200, 100);
  for (int f = 0; f < 6; ++f) s.Paint(f, Rect{10 + 25 * f, 10, 10, 10});  // area 100
  s.Paint(2, Rect{100, 70, 13, 2});                                      // area 26: 100 < 4 x 26
  s.Paint(3, Rect{100, 70, 5, 5});                                       // area 25: not
  ASSERT_EQ(s.Select(), MERR_NONE);
  EXPECT_EQ(s.ctx->objectAreas[2], 126);
  EXPECT_EQ(s.ctx->objectAreas[3], 100);
}

TEST(ActionSelect, OversizedObjectLeavesOnlyTheSequence) {
  ActionScene s(10, 100, 100);
  // 60 wide and 40 high: over half the width and a quarter of the height.
  for (int f = 0; f < 10; ++f) s.Paint(f, Rect{4 + 3 * f, 30, 60, 40});
  ASSERT_EQ(s.Select(), MERR_NONE);
  EXPECT_EQ(s.flags & 1u, 0u);  // no action shot
}

TEST(BoxTests, CrossedTooLargeAndInsideValid) {
  int32_t crossed = -1;
  // Gap of 5 columns between two boxes on one row: crossed when marginA > 5.
  const MRECT a{0, 0, 10, 10}, b{15, 0, 25, 10};
  MRECT u = ImagePreprocess_IsCrossed(a, b, 6, 0, 1, &crossed);
  EXPECT_EQ(crossed, 1);
  EXPECT_EQ(u.right, 25);
  ImagePreprocess_IsCrossed(a, b, 5, 0, 1, &crossed);
  EXPECT_EQ(crossed, 0);
  // Across the motion the margin is marginA + marginB.
  const MRECT c{0, 15, 10, 25};
  ImagePreprocess_IsCrossed(a, c, 1, 5, 1, &crossed);
  EXPECT_EQ(crossed, 1);
  ImagePreprocess_IsCrossed(a, c, 1, 5, -1, &crossed);
  EXPECT_EQ(crossed, 0);

  int32_t big = -1;
  const MRECT wide{0, 0, 51, 26};
  PREPROCESSOR_IsObjectTooLarge(&wide, 100, 100, 1, &big);
  EXPECT_EQ(big, 1);
  PREPROCESSOR_IsObjectTooLarge(&wide, 100, 100, 0, &big);
  EXPECT_EQ(big, 0);

  const MRECT valid{0, 0, 200, 100};
  const MRECT inside{3, 3, 96, 40}, touching{1, 3, 96, 40};
  EXPECT_EQ(PREPROCESSOR_IsObjectInsideValid(&inside, &valid, 1), 1);
  EXPECT_EQ(PREPROCESSOR_IsObjectInsideValid(&touching, &valid, 1), 0);
}

}  // namespace

#include "scorer_run.h"

namespace {

TEST(MovingObjectInfo, BoxesGoToTheScorerWithExclusiveEnds) {
  ActionScene s(12, 200, 90);
  for (int f = 0; f < 12; ++f) s.Paint(f, Rect{15 + 14 * f, 40, 12, 10});
  ASSERT_EQ(s.Select(), MERR_NONE);
  ASSERT_EQ(opta_engine::SetMoveObjectInfo(s.ctx), MERR_NONE);
  const QOPC_MOVINGOBJECT& mo = s.ctx->movingObjects;
  EXPECT_EQ(mo.count, 12);
  EXPECT_EQ(mo.maskWidth, 200);
  EXPECT_EQ(mo.maskPitch, s.ctx->maskA[0]->pi32Pitch[0]);
  const QOPC_MOVINGFRAME& f3 = mo.frames[3];
  EXPECT_EQ(f3.left, 57);
  EXPECT_EQ(f3.right, 57 + 12);  // one past the last column
  EXPECT_EQ(f3.bottom, 50);
  EXPECT_EQ(f3.mask, s.ctx->maskA[3]->ppu8Plane[0]);
}

}  // namespace

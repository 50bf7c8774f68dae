// Point and rectangle helpers with exclusive right and bottom edges, and
// fitting a rectangle into a frame.
#include "platform/qdk_geometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Checks the point and rectangle helpers against coordinates worked out by hand, with null
// arguments tested beside the normal cases. Rectangles are compared edge by edge through Eq, and
// EXPECT_RECT adds the actual edges to a failure message. Several tests reuse one rectangle, so a
// check there depends on the edits before it and their order matters.
bool Eq(const MRECT& a, const MRECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Evaluates r several times, so pass a plain variable and not a call with side effects.
#define EXPECT_RECT(r, l, t, rr, b) EXPECT_TRUE(Eq((r), MRECT{l, t, rr, b})) \
  << (r).left << "," << (r).top << "," << (r).right << "," << (r).bottom

TEST(Geometry, PointsAndSimpleRectangleEdits) {
  MPOINT p;
  QDK_PointSet(&p, 3, 4);
  QDK_PointOffset(&p, -5, 10);
  EXPECT_EQ(QDK_PointIsEqual(&p, -2, 14), 1);
  EXPECT_EQ(QDK_PointIsEqual(&p, -2, 13), 0);
  EXPECT_EQ(QDK_PointIsEqual(nullptr, 0, 0), 0);
  QDK_PointSet(nullptr, 1, 1);
  QDK_PointOffset(nullptr, 1, 1);

  MRECT r;
  QDK_SetRect(&r, 10, 20, 5, 2);
  // Both axes are reversed here: left 10 and right 5 swap, and so do top 20 and bottom 2.
  QDK_NormalizeRect(&r);
  EXPECT_RECT(r, 5, 2, 10, 20);
  QDK_OffsetRect(&r, 1, -2);
  EXPECT_RECT(r, 6, 0, 11, 18);
  // Each edge moves outward by its own amount: 6-1=5, 0-2=-2, 11+3=14 and 18+4=22.
  QDK_InflateRect(&r, 1, 2, 3, 4);
  EXPECT_RECT(r, 5, -2, 14, 22);
  EXPECT_EQ(QDK_GetRectWidth(&r), 9);
  EXPECT_EQ(QDK_GetRectHeight(&r), 24);
  MSIZE sz = QDK_GetRectSize(&r);
  EXPECT_EQ(sz.width, 9);
  EXPECT_EQ(sz.height, 24);
  QDK_SetRectEmpty(&r);
  EXPECT_EQ(QDK_IsRectNull(&r), 1);
  EXPECT_EQ(QDK_IsRectEmpty(&r), 1);
  // Offsets wrap instead of overflowing.
  QDK_SetRect(&r, INT_MAX, 0, INT_MAX, 0);
  QDK_OffsetRect(&r, 1, 0);
  EXPECT_EQ(r.left, INT_MIN);
}

TEST(Geometry, EdgesAreExclusive) {
  const MRECT r{0, 0, 10, 5};
  struct Case { int32_t x, y, in; };
  for (const Case& c : {Case{0, 0, 1}, Case{9, 4, 1}, Case{10, 4, 0}, Case{9, 5, 0}, Case{-1, 0, 0}})
    EXPECT_EQ(QDK_PtInRect(&r, c.x, c.y), c.in) << c.x << "," << c.y;
  EXPECT_EQ(QDK_PtInRect(nullptr, 0, 0), 0);

  // A zero height or a left edge beyond the right one makes a rectangle empty. A null rectangle
  // needs more than that: line is empty but not null, as its right edge is 10.
  const MRECT line{0, 0, 10, 0}, flipped{5, 5, 4, 9};
  EXPECT_EQ(QDK_IsRectEmpty(&r), 0);
  EXPECT_EQ(QDK_IsRectEmpty(&line), 1);
  EXPECT_EQ(QDK_IsRectEmpty(&flipped), 1);
  // A null pointer counts as empty, yet not as a null rectangle.
  EXPECT_EQ(QDK_IsRectEmpty(nullptr), 1);
  EXPECT_EQ(QDK_IsRectNull(&line), 0);
  EXPECT_EQ(QDK_IsRectNull(nullptr), 0);

  MPOINT tl = QDK_RectTopLeft(&r), br = QDK_RectBottomRight(&r), c = QDK_RectCenterPoint(&r);
  EXPECT_EQ(tl.x, 0);
  EXPECT_EQ(br.x, 10);
  EXPECT_EQ(br.y, 5);
  EXPECT_EQ(c.x, 5);
  EXPECT_EQ(c.y, 2);
  const MRECT neg{-5, -3, 0, 0};
  // The midpoints are -2.5 and -1.5; rounding toward zero would give -2 and -1.
  c = QDK_RectCenterPoint(&neg);
  EXPECT_EQ(c.x, -3);  // arithmetic shift rounds down
  EXPECT_EQ(c.y, -2);
  const MRECT huge{INT_MAX - 1, INT_MAX - 3, INT_MAX, INT_MAX};
  // The sum of the two edges does not fit in 32 bits. The midpoint INT_MAX - 0.5 rounds down to
  // INT_MAX - 1.
  c = QDK_RectCenterPoint(&huge);
  EXPECT_EQ(c.x, INT_MAX - 1);
  // For a null rectangle the checked point coordinates are -1, while width and height are 0.
  EXPECT_EQ(QDK_RectCenterPoint(nullptr).x, -1);
  EXPECT_EQ(QDK_RectTopLeft(nullptr).y, -1);
  EXPECT_EQ(QDK_RectBottomRight(nullptr).x, -1);
  EXPECT_EQ(QDK_GetRectWidth(nullptr), 0);
  EXPECT_EQ(QDK_GetRectSize(nullptr).height, 0);
}

TEST(Geometry, IntersectionUnionAndEquality) {
  const MRECT a{0, 0, 10, 10}, b{10, 0, 20, 10}, c{5, 5, 15, 8}, zero{0, 0, 0, 0}, d{5, 5, 10, 10};
  MRECT out{1, 1, 1, 1};
  EXPECT_EQ(QDK_IntersectRect(&out, &a, &b), 0);  // touching edges share nothing
  EXPECT_RECT(out, 0, 0, 0, 0);
  EXPECT_EQ(QDK_IntersectRect(&out, &a, &c), 1);
  EXPECT_RECT(out, 5, 5, 10, 8);
  // Refilled with ones to show that a null input leaves the output untouched, whereas the disjoint
  // pair above cleared it to zeros.
  out = MRECT{1, 1, 1, 1};
  EXPECT_EQ(QDK_IntersectRect(&out, &a, nullptr), 0);
  EXPECT_RECT(out, 1, 1, 1, 1);

  // Skipping zero would give {5,5,10,10}; its corner at the origin pulls the union out to
  // {0,0,10,10}.
  EXPECT_EQ(QDK_UnionRect(&out, &zero, &d), 1);  // the empty input is not skipped
  EXPECT_RECT(out, 0, 0, 10, 10);
  EXPECT_EQ(QDK_UnionRect(&out, &a, &b), 1);
  EXPECT_RECT(out, 0, 0, 20, 10);
  const MRECT e1{3, 3, 3, 9}, e2{4, 4, 4, 9};
  // Both inputs have no width, but their union is one pixel wide, so the call returns 1.
  EXPECT_EQ(QDK_UnionRect(&out, &e1, &e2), 1);  // raw coordinates: {3,3,4,9}
  EXPECT_RECT(out, 3, 3, 4, 9);
  EXPECT_EQ(QDK_UnionRect(&out, &zero, &zero), 0);
  EXPECT_EQ(QDK_UnionRect(nullptr, &a, &b), 0);

  MRECT a2 = a;
  EXPECT_EQ(QDK_EqualRect(&a, &a2), 1);
  EXPECT_EQ(QDK_EqualRect(&a, &d), 0);
  EXPECT_EQ(QDK_EqualRect(&a, nullptr), 0);
}

TEST(Geometry, FitInFrame) {
  struct Case {
    MRECT frame, r, expect;
    // Scale in thousandths: 800 pixels fitted into 400 give 500, and 1000 means unscaled.
    uint32_t ratio;
  };
  // First row: the width scales by 400/800, the height becomes 600 * 500 / 1000 = 300, and
  // centring puts the top at (400 - 300) / 2 = 50. In the third row nothing is scaled, and the
  // frame's own origin is added: 10 + 25 = 35 and 20 + 75 = 95.
  const Case cases[] = {
      {{0, 0, 400, 400}, {0, 0, 800, 600}, {0, 50, 400, 350}, 500},      // spans the width
      {{0, 0, 400, 400}, {0, 0, 600, 800}, {50, 0, 350, 400}, 500},      // spans the height
      {{10, 20, 110, 220}, {0, 0, 50, 50}, {35, 95, 85, 145}, 1000},     // fits: centred
      {{0, 0, 100, 100}, {7, 7, 107, 107}, {0, 0, 100, 100}, 1000},      // equal size
      {{0, 0, 100, 10}, {0, 0, 100000, 1}, {0, 4, 100, 5}, 1},           // 1 px side: top moved back
      {{0, 0, 10, 100}, {0, 0, 1, 100000}, {4, 0, 5, 100}, 1},
      {{0, 0, 100, 10}, {0, 0, 200000, 1}, {0, 4, 100, 5}, 0},           // ratio 0: still 1 px
  };
  for (const Case& c : cases) {
    MRECT r = c.r;
    // A value that no row expects, so a call that fails to store the ratio is noticed.
    uint32_t ratio = 12345;
    ASSERT_EQ(QDK_GetFitinSize(&c.frame, &r, &ratio), MERR_NONE);
    EXPECT_RECT(r, c.expect.left, c.expect.top, c.expect.right, c.expect.bottom);
    EXPECT_EQ(ratio, c.ratio);
  }
  MRECT r{0, 0, 10, 10};
  const MRECT frame{0, 0, 5, 5}, empty{0, 0, 0, 5};
  EXPECT_EQ(QDK_GetFitinSize(nullptr, &r, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(QDK_GetFitinSize(&empty, &r, nullptr), MERR_INVALID_PARAM);
  MRECT bad = empty;
  EXPECT_EQ(QDK_GetFitinSize(&frame, &bad, nullptr), MERR_INVALID_PARAM);
  // Fits 10x10 into 5x5 and must still update the rectangle when no ratio is wanted.
  EXPECT_EQ(QDK_GetFitinSize(&frame, &r, nullptr), MERR_NONE);  // ratio is optional
  EXPECT_RECT(r, 0, 0, 5, 5);
}

}  // namespace

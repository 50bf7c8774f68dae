// Point and rectangle helpers of the utility kit (right and bottom
// exclusive). Sums and differences wrap in 32 bits, as unsigned
// arithmetic does, instead of overflowing.
#include "platform/qdk_geometry.h"

#include <algorithm>

namespace {

inline int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t Sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline bool Empty(const MRECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Writes the result of an intersection or union: zeroed when empty.
int32_t Store(MRECT* out, const MRECT& r) {
  if (Empty(r)) {
    *out = MRECT{0, 0, 0, 0};
    return 0;
  }
  *out = r;
  return 1;
}

}  // namespace

extern "C" {

void QDK_PointSet(MPOINT* pt, int32_t x, int32_t y) {
  if (pt == nullptr) return;
  pt->x = x;
  pt->y = y;
}

void QDK_PointOffset(MPOINT* pt, int32_t dx, int32_t dy) {
  if (pt == nullptr) return;
  pt->x = Add(pt->x, dx);
  pt->y = Add(pt->y, dy);
}

int32_t QDK_PointIsEqual(const MPOINT* pt, int32_t x, int32_t y) {
  return pt != nullptr && pt->x == x && pt->y == y ? 1 : 0;
}

void QDK_SetRect(MRECT* rc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (rc == nullptr) return;
  *rc = MRECT{left, top, right, bottom};
}

void QDK_SetRectEmpty(MRECT* rc) { QDK_SetRect(rc, 0, 0, 0, 0); }

void QDK_OffsetRect(MRECT* rc, int32_t dx, int32_t dy) { QDK_InflateRect(rc, Sub(0, dx), Sub(0, dy), dx, dy); }

void QDK_InflateRect(MRECT* rc, int32_t l, int32_t t, int32_t r, int32_t b) {
  if (rc == nullptr) return;
  rc->left = Sub(rc->left, l);
  rc->top = Sub(rc->top, t);
  rc->right = Add(rc->right, r);
  rc->bottom = Add(rc->bottom, b);
}

void QDK_NormalizeRect(MRECT* rc) {
  if (rc == nullptr) return;
  if (rc->left > rc->right) std::swap(rc->left, rc->right);
  if (rc->top > rc->bottom) std::swap(rc->top, rc->bottom);
}

int32_t QDK_PtInRect(const MRECT* rc, int32_t x, int32_t y) {
  return rc != nullptr && rc->left <= x && x < rc->right && rc->top <= y && y < rc->bottom ? 1 : 0;
}

int32_t QDK_IsRectEmpty(const MRECT* rc) { return rc == nullptr || Empty(*rc) ? 1 : 0; }

int32_t QDK_IsRectNull(const MRECT* rc) {
  return rc != nullptr && rc->left == 0 && rc->top == 0 && rc->right == 0 && rc->bottom == 0 ? 1 : 0;
}

int32_t QDK_GetRectWidth(const MRECT* rc) { return rc == nullptr ? 0 : Sub(rc->right, rc->left); }

int32_t QDK_GetRectHeight(const MRECT* rc) { return rc == nullptr ? 0 : Sub(rc->bottom, rc->top); }

MSIZE QDK_GetRectSize(const MRECT* rc) { return MSIZE{QDK_GetRectWidth(rc), QDK_GetRectHeight(rc)}; }

MPOINT QDK_RectTopLeft(const MRECT* rc) { return rc == nullptr ? MPOINT{-1, -1} : MPOINT{rc->left, rc->top}; }

MPOINT QDK_RectBottomRight(const MRECT* rc) {
  return rc == nullptr ? MPOINT{-1, -1} : MPOINT{rc->right, rc->bottom};
}

MPOINT QDK_RectCenterPoint(const MRECT* rc) {
  if (rc == nullptr) return MPOINT{-1, -1};
  // The 64-bit sum cannot overflow; >> 1 of it is the arithmetic shift.
  int64_t cx = (static_cast<int64_t>(rc->left) + rc->right) >> 1;
  int64_t cy = (static_cast<int64_t>(rc->top) + rc->bottom) >> 1;
  return MPOINT{static_cast<int32_t>(cx), static_cast<int32_t>(cy)};
}

int32_t QDK_IntersectRect(MRECT* out, const MRECT* a, const MRECT* b) {
  if (out == nullptr || a == nullptr || b == nullptr) return 0;
  return Store(out, MRECT{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                          std::min(a->bottom, b->bottom)});
}

int32_t QDK_UnionRect(MRECT* out, const MRECT* a, const MRECT* b) {
  if (out == nullptr || a == nullptr || b == nullptr) return 0;
  return Store(out, MRECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                          std::max(a->bottom, b->bottom)});
}

int32_t QDK_EqualRect(const MRECT* a, const MRECT* b) {
  if (a == nullptr || b == nullptr) return 0;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom ? 1 : 0;
}

MERR_CODE QDK_GetFitinSize(const MRECT* frame, MRECT* r, uint32_t* ratio) {
  if (frame == nullptr || r == nullptr || Empty(*frame) || Empty(*r)) return MERR_INVALID_PARAM;
  const int64_t w = static_cast<int64_t>(r->right) - r->left, h = static_cast<int64_t>(r->bottom) - r->top;
  const int64_t fw = static_cast<int64_t>(frame->right) - frame->left;
  const int64_t fh = static_cast<int64_t>(frame->bottom) - frame->top;
  int64_t left, top, right, bottom, per_mille;
  if (w <= fw && h <= fh) {
    left = frame->left + ((fw - w) >> 1);
    top = frame->top + ((fh - h) >> 1);
    right = left + w;
    bottom = top + h;
    per_mille = 1000;
  } else {
    const int64_t rx = fw * 1000 / w, ry = fh * 1000 / h;
    if (rx <= ry) {
      const int64_t nh = h * rx / 1000;
      left = frame->left;
      right = frame->right;
      top = frame->top + ((fh - nh) >> 1);
      bottom = top + nh;
      if (nh == 0) --top;  // keep a side of one pixel
      per_mille = rx;
    } else {
      const int64_t nw = w * ry / 1000;
      top = frame->top;
      bottom = frame->bottom;
      left = frame->left + ((fw - nw) >> 1);
      right = left + nw;
      if (nw == 0) --left;
      per_mille = ry;
    }
  }
  *r = MRECT{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
             static_cast<int32_t>(bottom)};
  if (ratio != nullptr) *ratio = static_cast<uint32_t>(per_mille);
  return MERR_NONE;
}

}  // extern "C"

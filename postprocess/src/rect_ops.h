// Rectangle operations of the processing driver; right and bottom are
// exclusive.
#ifndef OPTASNAP_POSTPROCESS_RECT_OPS_H
#define OPTASNAP_POSTPROCESS_RECT_OPS_H

#include "platform/qdk_geometry.h"

// Edits rectangles in place for clipping and orientation changes, and reads the size and position
// of channel masks.
inline int32_t ClampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Clamps the x coordinates into [bound.left, bound.right] and the y
// coordinates into [bound.top, bound.bottom].
inline void MPPClipRect(MRECT* r, const MRECT* bound) {
  // A rectangle wholly outside collapses onto the edge: 120..150 clipped to 0..100 becomes
  // 100..100, which RectEmpty reports as empty.
  r->left = ClampTo(r->left, bound->left, bound->right);
  r->right = ClampTo(r->right, bound->left, bound->right);
  r->top = ClampTo(r->top, bound->top, bound->bottom);
  r->bottom = ClampTo(r->bottom, bound->top, bound->bottom);
}

inline void RectCopy(MRECT* dst, const MRECT* src) { *dst = *src; }

inline void MSwapRect(MRECT* r) { *r = {r->top, r->left, r->bottom, r->right}; }

inline void FlipUpDownRect(const MRECT* frame, MRECT* r) {
  // Held in a local because the next line still needs the old top. In a frame of 0..100, rows
  // 10..30 become 70..90.
  const int32_t top = frame->top + frame->bottom - r->bottom;
  r->bottom = frame->top + frame->bottom - r->top;
  r->top = top;
}

inline void MFlipLeftRightRect(const MRECT* frame, MRECT* r) {
  const int32_t left = frame->left + frame->right - r->right;
  r->right = frame->left + frame->right - r->left;
  r->left = left;
}

// Inverted rectangles count as empty too.
inline bool RectEmpty(const MRECT& r) { return r.left >= r.right || r.top >= r.bottom; }

inline uint32_t MGetMaskSize(uint32_t mask) { return static_cast<uint32_t>(__builtin_popcount(mask)); }
inline uint32_t MGetMaskPos(uint32_t mask) {
  // __builtin_ctz is undefined for zero, hence the test. Mask 0x7E0 gives position 5 and size 6.
  return mask == 0 ? 0 : static_cast<uint32_t>(__builtin_ctz(mask));
}

#endif

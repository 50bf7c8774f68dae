// The wrapping 32-bit arithmetic shared by the scalar and vector inverse
// transforms: sums and products wrap, shifts are arithmetic, and the final
// sample takes bits 11..26 as a signed 16-bit value clamped to 0..255.
#pragma once

#include <cstdint>

namespace qjl {

constexpr int32_t kLevelShift = 0x40000;  // 128 << 11

inline int32_t WAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t WSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t WMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t M8(int32_t x, int32_t c) { return WMul(x, c) >> 8; }

// First step of the 8x8, 4x4 and 2x2 transforms.
inline int32_t Dequant(int16_t coef, int32_t dq) { return WMul(coef, dq) >> 6; }

// Final sample of the 8x8 and 4x4 transforms.
inline uint8_t FinalSample(int32_t v) {
  int16_t s = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v >> 11) & 0xFFFFu));
  return static_cast<uint8_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
}

// Clamp of a full 32-bit value (2x2 and 1x1 transforms).
inline uint8_t Clamp32(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace qjl

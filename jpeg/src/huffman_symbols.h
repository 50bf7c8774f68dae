// Reading Huffman symbols and the value bits that follow them from the bit
// reader, shared by the sequential and the progressive block decoders.
// Callers top the accumulator up (FillBits) before each symbol.
#pragma once

#include <cstdint>

#include "bit_reader.h"

namespace qjl {

// 1 - 2^s: added to an s-bit value whose top bit is 0.
constexpr int32_t kExtend[16] = {0,     -1,    -3,    -7,     -15,    -31,    -63,    -127,
                                 -255,  -511,  -1023, -2047,  -4095,  -8191,  -16383, -32767};

inline uint32_t DecodeSymbol(JpgBitReader* r, const uint16_t* t) {
  uint32_t e = t[(r->acc >> (r->nbits - 8)) & 0xFF];
  if (e < 0x4000) {
    r->nbits -= static_cast<int32_t>(e & 63);
    return e >> 6;
  }
  r->nbits -= 8;
  uint32_t n = e & 63;
  uint32_t e2 = t[(e >> 6) + ((r->acc >> (r->nbits - int32_t(n))) & ((1u << n) - 1))];
  r->nbits -= static_cast<int32_t>(e2 & 63);
  return e2 >> 6;
}

inline uint32_t GetBits(JpgBitReader* r, uint32_t s) {
  if (s == 0) return 0;
  uint32_t v = static_cast<uint32_t>((r->acc >> (r->nbits - int32_t(s))) & ((1u << s) - 1));
  r->nbits -= static_cast<int32_t>(s);
  return v;
}

inline int32_t ReceiveExtend(JpgBitReader* r, uint32_t s) {
  if (s == 0) return 0;
  int32_t v = static_cast<int32_t>(GetBits(r, s));
  if (v < (1 << (s - 1))) v += kExtend[s];
  return v;
}

// True when the last symbol took bits that lie beyond the entropy data.
inline bool RanOut(JpgBitReader* r) {
  if (r->nbits >= r->pad) return false;
  r->dataEnded = true;
  return true;
}

}  // namespace qjl

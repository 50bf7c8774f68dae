// The integer arithmetic of one cascade window, shared by the window
// classifiers and by the cascade trainer, so that training computes every
// feature value, normalisation factor and bin with the very code the
// detectors run: rectangle sums are four-corner differences of a 16-bit
// integral with 64-cell rows taken mod 2^16 (halved sums, doubled back,
// for the eyes' Compress integral), combinations and the factor step wrap
// in 32 bits, shifts are arithmetic. A trainer builds the integrals with
// qf_numeric.h, binds a cascade holding its candidate features (loader,
// one-time set-up and packing of hid_cascade.h) and reads WindowFactor and
// WindowFeatureBin for every sample window.
#pragma once

#include <cstdint>
#include <cstring>

#include "hid_cascade.h"
#include "integer_sqrt.h"

namespace qsmbd {

constexpr int32_t kIntegralRow = 64;  // cells per row of every bound 16-bit integral
constexpr int32_t kLutBins = 48;
constexpr int32_t kFeatureKinds = 13;
constexpr int32_t kFactorNumerator = 134217728;  // 2^27

// 32-bit two's-complement arithmetic without undefined overflow.
inline int32_t Wrap32(uint32_t v) { return static_cast<int32_t>(v); }
inline int32_t AddWrap(int32_t a, int32_t b) {
  return Wrap32(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t MulWrap(int32_t a, int32_t b) {
  return Wrap32(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Packed feature word: six 5-bit fields.
struct PackedFeature {
  int32_t x1, x2, y1, y2, w, h;
};

inline uint32_t PackFeatureFields(int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t w,
                                  int32_t h) {
  return (static_cast<uint32_t>(x1) & 31u) | ((static_cast<uint32_t>(x2) & 31u) << 5) |
         ((static_cast<uint32_t>(y1) & 31u) << 10) | ((static_cast<uint32_t>(y2) & 31u) << 15) |
         ((static_cast<uint32_t>(w) & 31u) << 20) | ((static_cast<uint32_t>(h) & 31u) << 25);
}

inline PackedFeature UnpackFeature(uint32_t word) {
  return {static_cast<int32_t>(word & 31u),         static_cast<int32_t>((word >> 5) & 31u),
          static_cast<int32_t>((word >> 10) & 31u), static_cast<int32_t>((word >> 15) & 31u),
          static_cast<int32_t>((word >> 20) & 31u), static_cast<int32_t>((word >> 25) & 31u)};
}

// Packs one 8-byte geometry record of the given kind (0..12).
inline uint32_t PackGeometry(int32_t kind, const uint8_t* g) {
  switch (kind) {
    case 0: case 1: case 4:
      return PackFeatureFields(g[0], 0, g[1], 0, g[6], g[7]);
    case 2:
      return PackFeatureFields(g[4] - g[6], 0, g[5], 0, g[6], g[7]);
    case 3:
      return PackFeatureFields(g[4], 0, g[5] - g[7], 0, g[6], g[7]);
    case 5: case 6:
      return PackFeatureFields(g[0], g[4], g[1], g[5], g[2], g[3]);
    case 7: case 9: case 11:
      return PackFeatureFields(g[0], g[4], g[1], g[1], g[6], g[7]);
    default:  // 8, 10, 12
      return PackFeatureFields(g[0], g[0], g[1], g[5], g[6], g[7]);
  }
}

// Sum of columns x..x+w-1 and rows y..y+h-1 from the integral cell at base,
// mod 2^16.
inline int32_t RectSum16(const uint16_t* base, int32_t x, int32_t y, int32_t w, int32_t h) {
  const uint16_t* tl = base + x + y * kIntegralRow;
  const uint16_t* bl = tl + h * kIntegralRow;
  return static_cast<uint16_t>(tl[0] - tl[w] - bl[0] + bl[w]);
}

// Weighted rectangle combination of a feature kind, in raw integral units
// (half sums for a Compress integral; callers double them).
inline int32_t FeatureValue(int32_t kind, uint32_t word, const uint16_t* base) {
  const PackedFeature f = UnpackFeature(word);
  const int32_t w = f.w, h = f.h;
  switch (kind) {
    case 0:
      return 2 * RectSum16(base, f.x1, f.y1, w, h) - RectSum16(base, f.x1, f.y1, 2 * w, h);
    case 1:
      return 2 * RectSum16(base, f.x1, f.y1, w, h) - RectSum16(base, f.x1, f.y1, w, 2 * h);
    case 2:
      return 3 * RectSum16(base, f.x1 + w, f.y1, w, h) - RectSum16(base, f.x1, f.y1, 3 * w, h);
    case 3:
      return 3 * RectSum16(base, f.x1, f.y1 + h, w, h) - RectSum16(base, f.x1, f.y1, w, 3 * h);
    case 4:
      return 2 * RectSum16(base, f.x1, f.y1, w, h) + 2 * RectSum16(base, f.x1 + w, f.y1 + h, w, h) -
             RectSum16(base, f.x1, f.y1, 2 * w, 2 * h);
    case 5:
      return RectSum16(base, f.x2, f.y2, w, h) - RectSum16(base, f.x1, f.y1, w, h);
    case 6:
      return RectSum16(base, f.x2, f.y2, h, w) - RectSum16(base, f.x1, f.y1, w, h);
    case 7:
      return 3 * RectSum16(base, f.x2, f.y2, w, h) - RectSum16(base, f.x1, f.y1, 3 * w, h);
    case 8:
      return 3 * RectSum16(base, f.x2, f.y2, w, h) - RectSum16(base, f.x1, f.y1, w, 3 * h);
    case 9:
      return 4 * RectSum16(base, f.x2, f.y2, w, h) - RectSum16(base, f.x1, f.y1, 4 * w, h);
    case 10:
      return 4 * RectSum16(base, f.x2, f.y2, w, h) - RectSum16(base, f.x1, f.y1, w, 4 * h);
    case 11:
      return 2 * RectSum16(base, f.x2, f.y2, w, h) - RectSum16(base, f.x1, f.y1, 2 * w, h);
    default:  // 12
      return 2 * RectSum16(base, f.x2, f.y2, w, h) - RectSum16(base, f.x1, f.y1, w, 2 * h);
  }
}

// Normalisation factor 2^27 / floor(sqrt(area * q - s * s)) of a window
// whose normalisation area sums to s (already doubled for a Compress
// integral) with squares q; 0 for a flat window (variance zero or below).
inline int32_t NormalisationFactor(int32_t area, int32_t s, int32_t q) {
  const int64_t v = static_cast<int64_t>(area) * q - static_cast<int64_t>(s) * s;
  if (v <= 0) return 0;
  const uint32_t r = v < (int64_t(1) << 32) ? FloorSqrt32(static_cast<uint32_t>(v))
                                            : QSMBD_qfSqrt64(static_cast<uint64_t>(v));
  // Both sides are positive and below 2^32: the 32-bit quotient is the same.
  return static_cast<int32_t>(static_cast<uint32_t>(kFactorNumerator) / r);
}

// Bin scale of the plain-integral (smile) classifier: (scale * 48) / 47.
inline int32_t SmileBinScale(int32_t scale) { return MulWrap(scale, 48) / 47; }

// Bin 0..47 of a feature value (doubled for a Compress integral) under its
// bin pair {offset, binScale} and the window's factor.
inline int32_t FeatureBin(int32_t offset, int32_t binScale, int32_t value, int32_t factor) {
  const int32_t t = AddWrap(offset, MulWrap(value, factor)) >> 14;
  const int32_t bin = MulWrap(t, binScale) >> 20;
  return bin < 0 ? 0 : (bin > kLutBins - 1 ? kLutBins - 1 : bin);
}

// FeatureBin's bin as a byte offset into a 48-entry int32 lookup table,
// the clamp done by a table: the product p = t x binScale (32-bit wrapping)
// read unsigned, u = p >> 20, is the bin p >> 20 itself for a value 0 ..
// 2047 and the bin plus 4096 for a negative one, so entry u is four times
// the clamped bin. The same bin as FeatureBin for every argument.
struct BinClampTable {
  uint8_t byteOffset[4096];
};
constexpr BinClampTable MakeBinClampTable() {
  BinClampTable t{};
  for (int32_t u = 0; u < 4096; ++u) {
    const int32_t bin = u < 2048 ? u : u - 4096;
    t.byteOffset[u] = static_cast<uint8_t>(4 * (bin < 0 ? 0 : (bin > kLutBins - 1 ? kLutBins - 1 : bin)));
  }
  return t;
}
inline constexpr BinClampTable kBinClamp = MakeBinClampTable();

// The lookup value of FeatureBin's bin in a 48-entry table.
inline int32_t FeatureLutValue(const int32_t* lut, int32_t offset, int32_t binScale, int32_t value,
                               int32_t factor) {
  const int32_t t = AddWrap(offset, MulWrap(value, factor)) >> 14;
  const uint32_t u = static_cast<uint32_t>(MulWrap(t, binScale)) >> 20;
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(lut) + kBinClamp.byteOffset[u], sizeof(v));
  return v;
}

// The window's cell in the bound 16-bit integral.
inline const uint16_t* WindowBase(const qfHidCascade* c, qfWindowPos pos) {
  return reinterpret_cast<const uint16_t*>(c->sum.data) + pos.x + pos.y * c->sum.width;
}

// Normalisation factor of the window at pos from the cascade's corner
// pointers (compress: the bound 16-bit integral holds half sums); 0 for a
// flat window.
inline int32_t WindowFactor(const qfHidCascade* c, qfWindowPos pos, bool compress) {
  const ptrdiff_t sumCell = pos.x + static_cast<ptrdiff_t>(pos.y) * c->sum.width;
  const ptrdiff_t sqCell = pos.x + static_cast<ptrdiff_t>(pos.y) * c->sqSum.width;
  int32_t s = static_cast<uint16_t>(c->sumCorner[0][sumCell] - c->sumCorner[1][sumCell] -
                                    c->sumCorner[2][sumCell] + c->sumCorner[3][sumCell]);
  const int32_t q = Wrap32(static_cast<uint32_t>(c->sqCorner[0][sqCell]) -
                           static_cast<uint32_t>(c->sqCorner[1][sqCell]) -
                           static_cast<uint32_t>(c->sqCorner[2][sqCell]) +
                           static_cast<uint32_t>(c->sqCorner[3][sqCell]));
  if (compress) s *= 2;
  return NormalisationFactor(c->normArea, s, q);
}

// Bin of one packed feature at the window whose integral cell is base:
// plain integral with the smile bin scale, or Compress integral with the
// value doubled and the scale as stored.
template <bool kCompress>
inline int32_t WindowFeatureBin(int32_t kind, uint32_t word, const uint16_t* base, int32_t offset,
                                int32_t scale, int32_t factor) {
  const int32_t v = FeatureValue(kind, word, base);
  return kCompress ? FeatureBin(offset, scale, 2 * v, factor)
                   : FeatureBin(offset, SmileBinScale(scale), v, factor);
}

}  // namespace qsmbd

// Internals of the tracker, for the feature-track object and the tests.
#pragma once

#include "platform/simd.h"
#include "registration/feature_track.h"

namespace opta_reg {

// Every level present, of one size per level across the four pyramids.
bool PyramidUsable(ImageU8* const* ref, ImageS8* const* dx, ImageS8* const* dy, ImageU8* const* cur,
                   int32_t levels);
// One point (arguments already checked); -1 when lost, else the
// descriptor distance (0 without descriptors).
int32_t TrackPoint(ImageU8* const* ref, ImageS8* const* dx, ImageS8* const* dy, ImageU8* const* cur,
                   int32_t levels, int32_t radius, float x, float y, float* x_out, float* y_out,
                   const BriefDescriptor* ref_desc, BriefDescriptor* cur_desc, int32_t* det_out);

// Window sums of one row, added to *sgx and *sgy (scalar twins here, NEON
// and SSE4.1 twins in optical_flow_neon.cpp and optical_flow_sse41.cpp
// with the same sums):
//   CoarseWindowRow: e = ref[u] - cur[u]
//   FineWindowRow:   e = 16 ref[u] - the bilinear sample of cur0/cur1 at
//                    (u + fx / 16, fy / 16) in 1/16 grey levels
// with sums of e gx[u] and e gy[u] over u = 0..n-1.
void CoarseWindowRow(const uint8_t* ref, const uint8_t* cur, const int8_t* gx, const int8_t* gy, int32_t n,
                     int64_t* sgx, int64_t* sgy);
// The e of one column. The fine sample uses weights that never go
// negative: top and bottom are at most 16 x 255 and the column blend
// (16 - fy) top + fy bottom + 8 at most 65288, so every step stays in 16
// unsigned bits and loops over it vectorise in 16-bit lanes (the same
// values as 16 top + fy (bottom - top) for fx and fy in 0 .. 15).
inline int16_t CoarseError(const uint8_t* ref, const uint8_t* cur, int32_t u) {
  return int16_t(int16_t(ref[u]) - int16_t(cur[u]));
}
struct FineWeights {
  uint16_t x0, x1, y0, y1;
  FineWeights(int32_t fx, int32_t fy)
      : x0(uint16_t(16 - fx)), x1(uint16_t(fx)), y0(uint16_t(16 - fy)), y1(uint16_t(fy)) {}
};
inline int16_t FineError(const uint8_t* ref, const uint8_t* cur0, const uint8_t* cur1, int32_t u,
                         const FineWeights& w) {
  const uint16_t top = uint16_t(w.x0 * cur0[u] + w.x1 * cur0[u + 1]);
  const uint16_t bottom = uint16_t(w.x0 * cur1[u] + w.x1 * cur1[u + 1]);
  const uint16_t s = uint16_t(uint16_t(w.y0 * top + w.y1 * bottom + 8) >> 4);
  return int16_t(16 * ref[u] - s);  // within +-4080
}
void FineWindowRow(const uint8_t* ref, const uint8_t* cur0, const uint8_t* cur1, const int8_t* gx, const int8_t* gy,
                   int32_t n, int32_t fx, int32_t fy, int64_t* sgx, int64_t* sgy);
#if OPTA_HAVE_NEON
void CoarseWindowRow_Neon(const uint8_t* ref, const uint8_t* cur, const int8_t* gx, const int8_t* gy, int32_t n,
                          int64_t* sgx, int64_t* sgy);
void FineWindowRow_Neon(const uint8_t* ref, const uint8_t* cur0, const uint8_t* cur1, const int8_t* gx,
                        const int8_t* gy, int32_t n, int32_t fx, int32_t fy, int64_t* sgx, int64_t* sgy);
// The twins the tracker calls: the vector ones where the build has them.
constexpr auto kCoarseWindowRow = CoarseWindowRow_Neon;
constexpr auto kFineWindowRow = FineWindowRow_Neon;
#elif OPTA_HAVE_SSE41
void CoarseWindowRow_Sse41(const uint8_t* ref, const uint8_t* cur, const int8_t* gx, const int8_t* gy, int32_t n,
                           int64_t* sgx, int64_t* sgy);
void FineWindowRow_Sse41(const uint8_t* ref, const uint8_t* cur0, const uint8_t* cur1, const int8_t* gx,
                         const int8_t* gy, int32_t n, int32_t fx, int32_t fy, int64_t* sgx, int64_t* sgy);
constexpr auto kCoarseWindowRow = CoarseWindowRow_Sse41;
constexpr auto kFineWindowRow = FineWindowRow_Sse41;
#else
constexpr auto kCoarseWindowRow = CoarseWindowRow;
constexpr auto kFineWindowRow = FineWindowRow;
#endif

}  // namespace opta_reg

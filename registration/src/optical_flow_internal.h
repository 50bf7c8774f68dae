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

// Internals of the crop-and-downscale kernels: source layouts, the crop
// trim and geometry checks shared by the dispatcher and the direct entry
// points, the unchecked kernels, and the row primitives that have a
// vector twin.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/merror.h"
#include "platform/qdk_geometry.h"
#include "platform/qsvl_offscreen.h"
#include "platform/simd.h"

namespace opta_reg {

enum class SourceLayout { kUyvy, kI420, kI422H, kI444, kGrey, kNv12, kNv21 };

// Largest factor of a layout's kernel family.
constexpr int MaxFactor(SourceLayout layout) {
  return (layout == SourceLayout::kI444 || layout == SourceLayout::kGrey) ? 8 : 14;
}

// Layout of a source format code; false for a format without kernels.
bool LayoutOfFormat(uint32_t format, SourceLayout* layout);

// The crop (the caller's, or the whole frame for null) trimmed to whole
// 2k x 2k blocks, left and top kept. Computed in 64 bits so that hostile
// rectangles cannot overflow. Returns false when the trimmed crop is empty.
struct Crop {
  int64_t left, top, right, bottom;  // inclusive
  int64_t Width() const { return right - left + 1; }
  int64_t Height() const { return bottom - top + 1; }
};
bool TrimCrop(const QSVL_OFFSCREEN& src, const MRECT* rect, int k, Crop* crop);

// Checks a non-empty trimmed crop against the source planes the layout
// reads and the destination planes the kernel writes: MERR_NONE or
// MERR_INVALID_PARAM.
MERR_CODE CheckGeometry(SourceLayout layout, const QSVL_OFFSCREEN& src,
                        const QSVL_OFFSCREEN& dst, const Crop& crop, int k);

// Runs the kernel of (layout, k) on a checked, trimmed, non-empty crop.
void RunKernel(SourceLayout layout, int k, const QSVL_OFFSCREEN& src,
               QSVL_OFFSCREEN& dst, const Crop& crop);

// Family runners (k within the family's range).
void ResampleGrey(int k, const uint8_t* src, ptrdiff_t src_pitch, uint8_t* dst,
                  ptrdiff_t dst_pitch, const Crop& crop);
void ResampleUyvy(int k, const QSVL_OFFSCREEN& src, QSVL_OFFSCREEN& dst, const Crop& crop);
void ResampleYuv420(int k, SourceLayout layout, const QSVL_OFFSCREEN& src,
                    QSVL_OFFSCREEN& dst, const Crop& crop);
void ResampleI422H(int k, const QSVL_OFFSCREEN& src, QSVL_OFFSCREEN& dst, const Crop& crop);

// Fixed-point divisions of the kernels. The ninth and the twelfth come out
// one low on positive multiples of the divisor; that bias is intended.
constexpr uint32_t Div9(uint32_t sum) { return (sum * 116508u) >> 20; }
constexpr uint32_t Div12(uint32_t sum) { return (sum * 87381u) >> 20; }
constexpr uint32_t Div3(uint32_t x) { return (x * 349526u) >> 20; }

// Row primitives. Each has a scalar twin and, where the build has the
// vector path, a NEON or SSE4.1 twin with the same bytes; the kernels call
// the k-named one chosen below.
//   HalveRow:          out[i] = (a[2i] + a[2i+1] + b[2i] + b[2i+1]) >> 2
//   DecimateRow4:      out[i] = (a[4i] + a[4i+2] + b[4i] + b[4i+2]) >> 2
//   DecimateRow8:      out[i] = Div9 of the taps 8i, 8i+3, 8i+6 of a, b, c
//   SplitPairsRow:     even[i] = src[2i], odd[i] = src[2i+1]
//   ReplicatePairsRow: even[2i] = even[2i+1] = src[2i], odd likewise src[2i+1]
//   ReplicateRow:      out[2i] = out[2i+1] = src[i]
//   UyvyCopyRow:       n macropixels U Y0 V Y1 to y[2w], y[2w+1], u and v twice
// n counts outputs, except for the two pair functions and UyvyCopyRow,
// where it counts source pairs and macropixels.
void HalveRow(const uint8_t* a, const uint8_t* b, uint8_t* out, int n);
void DecimateRow4(const uint8_t* a, const uint8_t* b, uint8_t* out, int n);
void DecimateRow8(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n);
void SplitPairsRow(const uint8_t* src, uint8_t* even, uint8_t* odd, int n);
void ReplicatePairsRow(const uint8_t* src, uint8_t* even, uint8_t* odd, int n);
void ReplicateRow(const uint8_t* src, uint8_t* out, int n);
void UyvyCopyRow(const uint8_t* src, uint8_t* y, uint8_t* u, uint8_t* v, int n);

#if OPTA_HAVE_NEON
void HalveRow_Neon(const uint8_t* a, const uint8_t* b, uint8_t* out, int n);
void DecimateRow4_Neon(const uint8_t* a, const uint8_t* b, uint8_t* out, int n);
void DecimateRow8_Neon(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n);
void SplitPairsRow_Neon(const uint8_t* src, uint8_t* even, uint8_t* odd, int n);
void ReplicatePairsRow_Neon(const uint8_t* src, uint8_t* even, uint8_t* odd, int n);
void ReplicateRow_Neon(const uint8_t* src, uint8_t* out, int n);
void UyvyCopyRow_Neon(const uint8_t* src, uint8_t* y, uint8_t* u, uint8_t* v, int n);
// The twins the kernels call: the vector ones where the build has them.
constexpr auto kHalveRow = HalveRow_Neon;
constexpr auto kDecimateRow4 = DecimateRow4_Neon;
constexpr auto kDecimateRow8 = DecimateRow8_Neon;
constexpr auto kSplitPairsRow = SplitPairsRow_Neon;
constexpr auto kReplicatePairsRow = ReplicatePairsRow_Neon;
constexpr auto kReplicateRow = ReplicateRow_Neon;
constexpr auto kUyvyCopyRow = UyvyCopyRow_Neon;
#elif OPTA_HAVE_SSE41
void HalveRow_Sse41(const uint8_t* a, const uint8_t* b, uint8_t* out, int n);
void DecimateRow4_Sse41(const uint8_t* a, const uint8_t* b, uint8_t* out, int n);
void DecimateRow8_Sse41(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n);
void ReplicateRow_Sse41(const uint8_t* src, uint8_t* out, int n);
constexpr auto kHalveRow = HalveRow_Sse41;
constexpr auto kDecimateRow4 = DecimateRow4_Sse41;
constexpr auto kDecimateRow8 = DecimateRow8_Sse41;
constexpr auto kReplicateRow = ReplicateRow_Sse41;
// The compiler vectorises these three scalar twins as well as a twin would.
constexpr auto kSplitPairsRow = SplitPairsRow;
constexpr auto kReplicatePairsRow = ReplicatePairsRow;
constexpr auto kUyvyCopyRow = UyvyCopyRow;
#else
constexpr auto kHalveRow = HalveRow;
constexpr auto kDecimateRow4 = DecimateRow4;
constexpr auto kDecimateRow8 = DecimateRow8;
constexpr auto kSplitPairsRow = SplitPairsRow;
constexpr auto kReplicatePairsRow = ReplicatePairsRow;
constexpr auto kReplicateRow = ReplicateRow;
constexpr auto kUyvyCopyRow = UyvyCopyRow;
#endif

}  // namespace opta_reg

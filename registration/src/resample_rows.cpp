// Scalar row primitives of the resampling kernels. They are the reference
// for the NEON twins in resample_rows_neon.cpp, which give the same bytes.
#include "resample_internal.h"

namespace opta_reg {

// Plain loops that keep no state and write nothing when n is zero or negative. In the averages n
// counts outputs; elsewhere it counts source samples, pairs or macropixels. The SIMD twins finish
// their rows here, so any change in rounding must be made in them too.
void HalveRow(const uint8_t* a, const uint8_t* b, uint8_t* out, int n) {
  for (int i = 0; i < n; ++i)
    out[i] = static_cast<uint8_t>((a[2 * i] + a[2 * i + 1] + b[2 * i] + b[2 * i + 1]) >> 2);
}

void DecimateRow4(const uint8_t* a, const uint8_t* b, uint8_t* out, int n) {
  for (int i = 0; i < n; ++i)
    out[i] = static_cast<uint8_t>((a[4 * i] + a[4 * i + 2] + b[4 * i] + b[4 * i + 2]) >> 2);
}

void DecimateRow8(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    const int x = 8 * i;
    // The bytes promote to int, so the sum of nine, at most 9 * 255 = 2295, cannot wrap.
    const uint32_t sum = a[x] + a[x + 3] + a[x + 6] + b[x] + b[x + 3] + b[x + 6] +
                         c[x] + c[x + 3] + c[x + 6];
    out[i] = static_cast<uint8_t>(Div9(sum));
  }
}

void SplitPairsRow(const uint8_t* src, uint8_t* even, uint8_t* odd, int n) {
  for (int i = 0; i < n; ++i) {
    even[i] = src[2 * i];
    odd[i] = src[2 * i + 1];
  }
}

void ReplicatePairsRow(const uint8_t* src, uint8_t* even, uint8_t* odd, int n) {
  for (int i = 0; i < n; ++i) {
    even[2 * i] = even[2 * i + 1] = src[2 * i];
    odd[2 * i] = odd[2 * i + 1] = src[2 * i + 1];
  }
}

void ReplicateRow(const uint8_t* src, uint8_t* out, int n) {
  for (int i = 0; i < n; ++i) out[2 * i] = out[2 * i + 1] = src[i];
}

void UyvyCopyRow(const uint8_t* src, uint8_t* y, uint8_t* u, uint8_t* v, int n) {
  for (int w = 0; w < n; ++w) {
    const uint8_t* m = src + 4 * w;
    // One U and one V serve both pixels of a macropixel, so n macropixels fill 2 * n bytes in each
    // plane.
    u[2 * w] = u[2 * w + 1] = m[0];
    y[2 * w] = m[1];
    v[2 * w] = v[2 * w + 1] = m[2];
    y[2 * w + 1] = m[3];
  }
}

}  // namespace opta_reg

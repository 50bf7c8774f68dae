// Fuzzes the tracker and the descriptor with hostile points (anywhere,
// NaN, huge) and radii on small random pyramids.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "registration/feature_track.h"

// Builds a reference and a current pyramid from the input, describes the points on the reference
// and tracks them into the current one. The size check leaves at least four bytes after the
// header.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  // Ranges: w 8 to 67, h 8 to 57, 1 to 3 levels, radius 0 to 23. The smallest level is still 2 x
  // 2.
  const int w = 8 + data[0] % 60, h = 8 + data[1] % 50, levels = 1 + data[2] % 3, radius = data[3] % 24;
  data += 4;
  size -= 4;
  ImageU8* ref[3] = {};
  ImageU8* cur[3] = {};
  ImageS8* dx[3] = {};
  ImageS8* dy[3] = {};
  // Sized for level 0, the widest, so it serves the narrower levels too.
  std::vector<uint32_t> scratch(3 * size_t(w));
  for (int l = 0; l < levels; ++l) {
    ref[l] = ImagePreprocess_CreateImageU8(nullptr, w >> l, h >> l);
    cur[l] = ImagePreprocess_CreateImageU8(nullptr, w >> l, h >> l);
    dx[l] = ImagePreprocess_CreateImageS8(nullptr, w >> l, h >> l);
    dy[l] = ImagePreprocess_CreateImageS8(nullptr, w >> l, h >> l);
  }
  // Fills the row padding as well; one pitch serves both images because they are created with the
  // same size.
  for (int i = 0; i < ref[0]->pitch * h; ++i) {
    ref[0]->data[i] = uint8_t(size ? data[i % size] * 7 + i : i);
    cur[0]->data[i] = uint8_t(size ? data[(i + 3) % size] * 5 + i : i);
  }
  // Each pass writes the reference and current images of the next level, so the order must be
  // upwards from 0. The last level has no successor and passes null.
  for (int l = 0; l < levels; ++l) {
    ImagePreprocess_CalcDownSampleAndDxDy(scratch.data(), ref[l], dx[l], dy[l], l + 1 < levels ? ref[l + 1] : nullptr);
    if (l + 1 < levels) ImagePreprocess_CalcDownSample(scratch.data(), cur[l], cur[l + 1]);
  }
  std::vector<float> x, y;
  for (size_t i = 0; i + 8 <= size && x.size() < 32; i += 8) {
    float a, b;
    std::memcpy(&a, data + i, 4);
    std::memcpy(&b, data + i + 4, 4);
    // Folds the point into -2 to w + 2: for w = 60, 130 becomes 130 mod 64 - 2 = 0. NaN and
    // infinity both come out as NaN.
    if ((data[i] & 3) == 0) {  // mostly points inside the image
      a = std::fmod(std::fabs(a), float(w + 4)) - 2;
      b = std::fmod(std::fabs(b), float(h + 4)) - 2;
    }
    x.push_back(a);
    y.push_back(b);
  }
  const int n = int(x.size());
  if (n > 0) {
    std::vector<float> xo(n), yo(n);
    std::vector<int32_t> res(n);
    std::vector<BriefDescriptor> rd(n), cd(n);
    // Converting NaN or an out-of-range float to an integer is undefined, so the descriptor gets 0
    // or a clamped value here, while the tracker below receives the raw floats.
    for (int i = 0; i < n; ++i)
      ImagePreprocess_ExtractBriefDescriptor(ref[0]->data, ref[0]->pitch, w, h,
                                             std::isfinite(x[i]) ? int32_t(std::fmax(std::fmin(x[i], 1e6f), -1e6f)) : 0,
                                             std::isfinite(y[i]) ? int32_t(std::fmax(std::fmin(y[i], 1e6f), -1e6f)) : 0,
                                             rd[i].bits);
    ImagePreprocess_GrayOpticalFlow(ref, dx, dy, cur, levels, radius, x.data(), y.data(), n, xo.data(), yo.data(),
                                    res.data(), rd.data(), cd.data());
  }
  for (int l = 0; l < levels; ++l) {
    ImagePreprocess__FreeImageU8(nullptr, ref[l]);
    ImagePreprocess__FreeImageU8(nullptr, cur[l]);
    ImagePreprocess__FreeImageS8(nullptr, dx[l]);
    ImagePreprocess__FreeImageS8(nullptr, dy[l]);
  }
  return 0;
}

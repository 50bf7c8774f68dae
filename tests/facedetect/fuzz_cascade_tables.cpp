// Fuzzes the cascade table validator and, for every table it accepts, the
// loaders and evaluators: a valid LUT Haar or sparse table is edited by the
// input's bytes (flips at chosen offsets, truncation or extension), and
// whatever validates must load, bind and evaluate windows of every scale and
// rotation class without a fault.
#include <cstdint>
#include <cstring>
#include <vector>

#include "cascade_tables.h"
#include "qf_cascade.h"
#include "qf_haar_eval.h"
#include "qf_integral.h"
#include "qf_sparse_eval.h"

using namespace facedetect;
using namespace facedetect_tables;

namespace {

HaarRect R(int x, int y, int w, int h) { return HaarRect{uint8_t(x), uint8_t(y), uint8_t(w), uint8_t(h)}; }

// The five features span both LUT blocks' kinds and two stages, so edits to the table's bytes can
// hit counts, rectangles, bin words, LUTs or thresholds.
std::vector<uint8_t> HaarSeed() {
  HaarCascadeSpec spec;
  const HaarFeatureSpec f[] = {
      {2, R(2, 3, 8, 5), R(2, 3, 4, 5), {}, -100000, 70000, {}},
      {6, R(4, 4, 10, 8), R(4, 4, 5, 4), R(9, 8, 5, 4), 5000, 60000, {}},
      {7, R(3, 3, 5, 4), R(8, 7, 5, 4), {}, -3, 90000, {}},
      {8, R(9, 1, 3, 7), R(2, 8, 7, 3), {}, 77, 50000, {}},
      {12, R(7, 2, 4, 16), R(7, 14, 4, 4), {}, -900000, 80000, {}},
  };
  // With LUT entries from -1200 to 1150 the lowest sum of three features is -3600, so a threshold
  // of -3000 lets nearly the whole range pass and evaluation reaches the second stage.
  spec.stages.push_back(HaarStageSpec{-3000, {f[0], f[1], f[2]}});
  spec.stages.push_back(HaarStageSpec{-2000, {f[3], f[4]}});
  // The LUTs are filled in the stages' own copies, because push_back has already copied the
  // entries of f.
  for (auto& st : spec.stages)
    for (auto& feat : st.features)
      for (int i = 0; i < 48; ++i) feat.lut[i] = static_cast<int16_t>(i * 50 - 1200);
  return WriteHaarTable(spec);
}

std::vector<uint8_t> SparseSeed() {
  SparseCascadeSpec spec;
  SparseFeatureSpec a;
  a.positive = {{1, 2, 0}};
  a.negative = {{12, 3, 3}};
  a.bin_offset = 8192;
  a.bin_scale = 300000;
  SparseFeatureSpec b;
  b.positive = {{0, 0, 2}, {14, 7, 2}, {3, 3, 1}};
  b.negative = {{16, 16, 2}, {19, 19, 0}, {5, 10, 1}};
  b.bin_offset = -4000000;
  b.bin_scale = 200000;
  // Both LUTs must be filled before the stages below copy a and b; the ramp runs from -900 in bin
  // 0 to 980 in bin 47.
  for (int i = 0; i < 48; ++i) a.lut[i] = b.lut[i] = static_cast<int16_t>(i * 40 - 900);
  spec.stages.push_back(SparseStageSpec{-500, {a, b}});
  spec.stages.push_back(SparseStageSpec{100, {b}});
  return WriteSparseTable(spec);
}

// The sparse window index packs y above ten bits of x, which equals an element offset only when a
// row holds 1024 elements.
constexpr int kW = 50, kH = 50, kRow = 1024;

// The table has to stay alive until the release, since the loaded stages point at LUTs inside it.
void RunHaar(const std::vector<uint8_t>& table, const uint8_t* img) {
  qfHaarCascade* c = fpqf_LoadLUTHidCascade(nullptr, nullptr, table.data(), 5);
  if (!c) return;
  std::vector<int32_t> sum((kW + 1) * (kH + 1)), sq((kW + 1) * (kH + 1));
  std::vector<int16_t> s16((kW + 1) * (kH + 1));
  qfImage src{32, kW, kH, QF_DEPTH_8U, 1, kW, const_cast<uint8_t*>(img)};
  qfImage is{32, kW + 1, kH + 1, QF_DEPTH_32S, 1, 4 * (kW + 1), reinterpret_cast<uint8_t*>(sum.data())};
  qfImage iq{32, kW + 1, kH + 1, QF_DEPTH_32S, 1, 4 * (kW + 1), reinterpret_cast<uint8_t*>(sq.data())};
  // The 16-bit image is bound to the cascade but stays zero here; only the 32-bit sums and squares
  // are computed.
  qfImage i16{32, kW + 1, kH + 1, QF_DEPTH_16S, 1, 2 * (kW + 1), reinterpret_cast<uint8_t*>(s16.data())};
  fpqf_qfIntegral_smallrect(&src, &is, &iq);
  if (fpqf_qfInitialCascade(c, &is, &iq, &i16)) {
    // 2.0736 is 1.2 to the fourth power, so scale 0 is the largest. The window sides become 41,
    // 35, 29, 24 and 20, all within the 50-pixel image.
    double f = 2.0736;
    for (int s = 0; s < 5; ++s, f /= 1.2) {
      qfSetImagesForHaarClassifierCascade(c, f);
      const int n = static_cast<int>(f * 20 + 0.5);
      for (int y = 0; y + n <= kH; y += 9)
        for (int x = 0; x + n <= kW; x += 9)
          for (int cls = 1; cls <= 4; ++cls) {
            int32_t score;
            qfRunLUTHaarClassifierCascade(c, qfPackPoint(x, y), cls, s, &score);
          }
    }
  }
  fpqf_ReleaseLUTHidCascade(nullptr, &c);
}

void RunSparse(const std::vector<uint8_t>& table, const uint8_t* img) {
  qfSparseCascade* c = fpqf_LoadLUTHidSparseCascade(nullptr, nullptr, table.data(), 5);
  if (!c) return;
  // The row stride is far wider than the image, and the buffers hold two rows more than the kH + 1
  // rows the image headers declare.
  std::vector<uint16_t> s16(kRow * (kH + 3));
  std::vector<uint32_t> sq(kRow * (kH + 3));
  std::vector<int32_t> s32((kW + 1) * (kH + 1));
  iqfIntegralImage_8u16u_32s_C1R_Sparse_32shift(img, kW, s16.data(), 2 * kRow, sq.data(), 4 * kRow,
                                                qfSize{kW, kH});
  qfImage i16{32, kW + 1, kH + 1, QF_DEPTH_16S, 1, 2 * kRow, reinterpret_cast<uint8_t*>(s16.data())};
  qfImage iq{32, kW + 1, kH + 1, QF_DEPTH_32S, 1, 4 * kRow, reinterpret_cast<uint8_t*>(sq.data())};
  qfImage i32{32, kW + 1, kH + 1, QF_DEPTH_32S, 1, 4 * (kW + 1), reinterpret_cast<uint8_t*>(s32.data())};
  std::vector<uint8_t> planes(4 * kW * kH);
  std::memcpy(planes.data(), img, kW * kH);
  qfImage level[4];
  qfImage* ptrs[4];
  // Plane 0 is the image itself; levels 1 to 3 are derived from the 16-bit integral, which
  // therefore has to be computed first.
  for (int l = 0; l < 4; ++l) {
    level[l] = qfImage{32, kW, kH, QF_DEPTH_8U, 1, kW, planes.data() + l * kW * kH};
    ptrs[l] = &level[l];
    if (l) fpqf_ComputeimgpyramidbasedonIntegral(&level[l], &i16, kW, kH, l, 0, 0);
  }
  if (qfInitialSparseCascade_32shift(c, &i32, &iq, &i16, ptrs)) {
    qfSetImagesForSparseClassifierCascade(c, nullptr, 1.0);
    std::vector<qfSparseWindow> windows;
    // Starts of 0, 7, 14, 21 and 28 on each axis give 25 windows; x = 7, y = 14 packs to 14343.
    for (int y = 0; y + 20 <= kH; y += 7)
      for (int x = 0; x + 20 <= kW; x += 7) windows.push_back({static_cast<uint32_t>((y << 10) | x), 0});
    // This pass covers the whole window list before the first classifier call on it.
    fpqf_ComputeSparseInvVar_32shift(c, 4, windows.data(), windows.size());
    for (const qfSparseWindow& w : windows)
      for (int cls = 1; cls <= 4; ++cls) {
        int32_t score;
        runSparseClassifier_32shift(c, &w, cls, &score, 0);
        runSparseClassifier_32shift(c, &w, cls, &score, 1);
      }
  }
  fpqf_ReleaseSparseCascade(nullptr, &c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Bytes 0 and 1 are read unconditionally below, and the image fill takes a remainder by size.
  if (size < 2) return 0;
  const bool sparse = data[0] & 1;
  // A second byte of 0x85 cuts five bytes and 0x03 appends three bytes of value 3. A cut leaves at
  // least one byte because the remainder is below the table's size.
  std::vector<uint8_t> table = sparse ? SparseSeed() : HaarSeed();
  // data[1]: truncate (top bit set) or extend by the low bits.
  if (data[1] & 0x80)
    table.resize(table.size() - (data[1] & 0x7F) % table.size());
  else
    table.resize(table.size() + (data[1] & 0x0F), data[1]);
  // Then (offset, xor) byte pairs.
  for (size_t i = 2; i + 1 < size && !table.empty(); i += 2) table[data[i] * 7 % table.size()] ^= data[i + 1];
  const TableReport r = sparse ? ValidateSparseTable(table.data(), table.size())
                               : ValidateHaarTable(table.data(), table.size());
  // The loaders take a bare pointer without a length, so only tables whose size the validator has
  // checked may go on.
  if (!r.ok) return 0;
  uint8_t img[kW * kH];
  // The input also shapes the image: pixels whose index is a multiple of four depend on the index
  // alone, the others add one to three times an input byte, modulo 256.
  for (int i = 0; i < kW * kH; ++i) img[i] = static_cast<uint8_t>(i * 37 + data[i % size] * (i & 3));
  if (sparse)
    RunSparse(table, img);
  else
    RunHaar(table, img);
  return 0;
}

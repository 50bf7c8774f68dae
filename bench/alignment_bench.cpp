// Alignment of one frame at a 320 x 240 working size, as the engine's
// per-frame job does it: scale the NV21 frame to planar 4:4:4, track the
// reference corners, fit the RANSAC displacement grid, warp onto the
// reference and halve. Also the grid fit and the warp on their own. Uses
// two street frames (decoded with djpeg) when present, else a shifted
// synthetic pair.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "registration/block_warp.h"
#include "registration/feature_track.h"
#include "registration/image_resample.h"
#include "registration/motion_model.h"

namespace {

// Times the alignment of one frame as a whole and two of its parts alone. Setup loads or makes a
// frame pair, scales the reference and builds the track from it, all outside the timed loops. The
// order of calls is fixed: the current frame is scaled and matched, Fit turns the match results in
// the track into the grid dx, dy, and Warp reads that grid.
constexpr int W = 320, H = 240;

struct Nv21 {
  std::vector<uint8_t> y = std::vector<uint8_t>(W * H), uv = std::vector<uint8_t>(W * H / 2, 128);
  QSVL_OFFSCREEN Desc() { return QSVL_OFFSCREEN{QSVL_FORMAT_NV21, W, H, {y.data(), uv.data(), nullptr, nullptr}, {W, W, 0, 0}}; }
};

// Three full-size planes held back to back in p; at 320 x 240 they start at bytes 0, 76800 and
// 153600. Desc hands out pointers into p, so a descriptor lasts only while p is not reallocated.
struct I444 {
  int w, h;
  std::vector<uint8_t> p;
  explicit I444(int w_, int h_) : w(w_), h(h_), p(size_t(w_) * h_ * 3) {}
  QSVL_OFFSCREEN Desc() {
    const size_t n = size_t(w) * h;
    return QSVL_OFFSCREEN{QSVL_FORMAT_I444, w, h, {p.data(), p.data() + n, p.data() + 2 * n, nullptr}, {w, w, w, 0}};
  }
};

bool Decode(const std::string& jpg, std::vector<uint8_t>* px) {
  const std::string cmd = "djpeg -grayscale -pnm '" + jpg + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  int w = 0, h = 0, maxval = 0;
  // The fgetc takes the single whitespace byte between the header and the pixels. Any size other
  // than W x H is refused, because px is sized for exactly that.
  bool ok = std::fscanf(p, "P5 %d %d %d", &w, &h, &maxval) == 3 && std::fgetc(p) != EOF && w == W && h == H;
  if (ok) ok = std::fread(px->data(), 1, px->size(), p) == px->size();
  pclose(p);
  return ok;
}

void Pair(Nv21* a, Nv21* b) {
  const std::string dir = std::string(OPTASNAP_DATA_DIR) + "/bursts/street_frames_320x240/";
  if (Decode(dir + "frame_000100.jpg", &a->y) && Decode(dir + "frame_000101.jpg", &b->y)) return;
  std::mt19937 rng(1);
  for (auto& v : a->y) v = uint8_t(rng());
  // Pixel x takes column (x + 317) % 320, so x = 3 gets column 0: a shift of 3 pixels to the right
  // that wraps round.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b->y[y * W + x] = a->y[y * W + (x + 317) % W];
}

struct Setup {
  Nv21 ref, cur;
  I444 refWork{W, H}, workA{W, H}, workB{W, H}, half{W / 2, H / 2};
  TFeatureTrack* track = nullptr;
  int cells = 0;
  std::vector<float> dx, dy, scratch;
  Setup() {
    Pair(&ref, &cur);
    QSVL_OFFSCREEN r = ref.Desc(), rw = refWork.Desc();
    ImagePreprocess_ScaleCropImage(&r, &rw, nullptr, 1);
    track = ImagePreprocess_CreateTrackMT(nullptr, &rw, 5, 4, 8, 256, 4, nullptr, nullptr);
    // Grid nodes for 128-pixel cells, one more than the cells in each direction: 320 gives 3 + 1
    // and 240 gives 2 + 1, so 12 nodes. The shift must agree with the 7 passed in Fit and Warp.
    cells = (((W + 127) >> 7) + 1) * (((H + 127) >> 7) + 1);
    dx.resize(cells);
    dy.resize(cells);
    scratch.resize(size_t(track ? track->pointCount : 1) * 20 + 20);
  }
  ~Setup() { ImagePreprocess__FreeTrack(nullptr, track); }
  // Packs four arrays of n floats into scratch and leaves the rest as work space: with 100 points
  // scratch has 2020 floats, of which 400 are input. It needs a non-null track that has already
  // been matched.
  int32_t Fit() {
    const int n = track->pointCount;
    float* s = scratch.data();
    std::memcpy(s, track->refX, n * 4);
    std::memcpy(s + n, track->refY, n * 4);
    std::memcpy(s + 2 * n, track->workerX[0], n * 4);
    std::memcpy(s + 3 * n, track->workerY[0], n * 4);
    return ImagePreprocess_CalcPerspectiveGrid(s + 4 * n, s, s + n, s + 2 * n, s + 3 * n,
                                               reinterpret_cast<const uint32_t*>(track->workerResults[0]), n, W, H, 7,
                                               dx.data(), dy.data());
  }
  void Warp() {
    QSVL_OFFSCREEN a = workA.Desc(), b = workB.Desc();
    // b already points into workB, so refWork and workB must stay the same size: a copy that
    // needed more room would move the storage.
    workB.p = refWork.p;
    int32_t valid[4];
    ImagePreprocess_AlignImageWithBlock(&a, &b, dx.data(), dy.data(), 7, nullptr, valid);
  }
};

void BM_AlignFrame320x240(benchmark::State& state) {
  Setup s;
  if (!s.track) {
    state.SkipWithError("no track");
    return;
  }
  for (auto _ : state) {
    QSVL_OFFSCREEN c = s.cur.Desc(), a = s.workA.Desc(), b = s.workB.Desc(), h = s.half.Desc();
    ImagePreprocess_ScaleCropImage(&c, &a, nullptr, 1);
    ImagePreprocess_GlobalMatchMT(s.track, &a, nullptr, nullptr, 0, 0);
    benchmark::DoNotOptimize(s.Fit());
    s.Warp();
    ImagePreprocess_ScaleCropImage(&b, &h, nullptr, 2);
    benchmark::DoNotOptimize(s.half.p.data());
  }
}
BENCHMARK(BM_AlignFrame320x240)->Unit(benchmark::kMicrosecond);

// Scales and tracks the current frame once, for the part benchmarks.
bool Tracked(Setup& s, benchmark::State& state) {
  if (!s.track) {
    state.SkipWithError("no track");
    return false;
  }
  QSVL_OFFSCREEN c = s.cur.Desc(), a = s.workA.Desc();
  ImagePreprocess_ScaleCropImage(&c, &a, nullptr, 1);
  ImagePreprocess_GlobalMatchMT(s.track, &a, nullptr, nullptr, 0, 0);
  return true;
}

void BM_PerspectiveGrid(benchmark::State& state) {
  Setup s;
  if (!Tracked(s, state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(s.Fit());
}
BENCHMARK(BM_PerspectiveGrid)->Unit(benchmark::kMicrosecond);

void BM_BlockWarpI444_320x240(benchmark::State& state) {
  Setup s;
  if (!Tracked(s, state)) return;
  // Fitted once outside the loop, so the timing covers the warp and its copy of the reference
  // alone.
  s.Fit();
  for (auto _ : state) {
    s.Warp();
    benchmark::DoNotOptimize(s.workB.p.data());
  }
}
BENCHMARK(BM_BlockWarpI444_320x240)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Registration of one 320 x 240 frame pair: building the track on the
// reference (pyramid, gradients, corners, descriptors) and tracking its
// corners into the next frame. Uses two street frames from the shared
// data (decoded with djpeg) when present, else a textured synthetic pair.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "registration/feature_track.h"

namespace {

// A packed 8-bit grey image. Desc() returns a view that points into px, so the Frame must outlive
// it and px must not be resized meanwhile.
struct Frame {
  int w = 320, h = 240;
  std::vector<uint8_t> px;
  QSVL_OFFSCREEN Desc() {
    QSVL_OFFSCREEN d{};
    d.u32PixelArrayFormat = QSVL_FORMAT_GRAY;
    d.i32Width = w;
    d.i32Height = h;
    d.ppu8Plane[0] = px.data();
    d.pi32Pitch[0] = w;
    return d;
  }
};

bool Decode(const std::string& jpg, Frame* f) {
  const std::string cmd = "djpeg -grayscale -pnm '" + jpg + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  int maxval = 0;
  // The fgetc consumes the single whitespace byte that ends the PGM header; without it every pixel
  // would shift by one. When djpeg cannot run the output is empty, the scan fails and the caller
  // falls back.
  const bool ok = std::fscanf(p, "P5 %d %d %d", &f->w, &f->h, &maxval) == 3 && std::fgetc(p) != EOF;
  if (ok) {
    f->px.resize(size_t(f->w) * f->h);
    const size_t got = std::fread(f->px.data(), 1, f->px.size(), p);
    pclose(p);
    return got == f->px.size();
  }
  pclose(p);
  return false;
}

void Pair(Frame* a, Frame* b) {
  const std::string dir = std::string(OPTASNAP_DATA_DIR) + "/bursts/street_frames_320x240/";
  if (Decode(dir + "frame_000100.jpg", a) && Decode(dir + "frame_000101.jpg", b)) return;
  // The fallback frames are identical, so the synthetic pair has texture but no motion.
  std::mt19937 rng(1);
  a->px.resize(320 * 240);
  for (auto& v : a->px) v = uint8_t(rng());
  b->px = a->px;
}

void BM_CreateTrack(benchmark::State& state) {
  Frame a, b;
  Pair(&a, &b);
  QSVL_OFFSCREEN d = a.Desc();
  for (auto _ : state) {
    // Creation and release are both timed, since each iteration builds a fresh track.
    TFeatureTrack* t = ImagePreprocess_CreateTrackMT(nullptr, &d, 5, 4, 8, 256, 4, nullptr, nullptr);
    benchmark::DoNotOptimize(t);
    ImagePreprocess__FreeTrack(nullptr, t);
  }
}

void BM_TrackFrame(benchmark::State& state) {
  Frame a, b;
  Pair(&a, &b);
  QSVL_OFFSCREEN da = a.Desc(), db = b.Desc();
  // Built once outside the loop, so only the matching is timed; every iteration reuses this track.
  TFeatureTrack* t = ImagePreprocess_CreateTrackMT(nullptr, &da, 5, 4, 8, 256, 4, nullptr, nullptr);
  int tracked = 0;
  for (auto _ : state) {
    tracked = ImagePreprocess_GlobalMatchMT(t, &db, nullptr, nullptr, 0, 0);
    benchmark::DoNotOptimize(tracked);
  }
  // Must be read before the track is freed below.
  state.counters["points"] = t->pointCount;
  state.counters["tracked"] = tracked;
  ImagePreprocess__FreeTrack(nullptr, t);
}

}  // namespace

BENCHMARK(BM_CreateTrack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

// The face detector on real 640 x 480 video frames with the embedded tables,
// created as the selection engine creates it, beside OpenCV's res10 SSD on
// the same frame with one thread (timed by tools/bench/res10_ssd_time.py,
// which this benchmark runs): a full search of one frame, and the mean call
// of a burst at the engine's refresh interval (a full search, then tracking
// calls), and a full search with the skin gate open everywhere. The
// `ratio_to_res10` counter is the detector's time over the SSD's.
// Frames come from the shared data set through ffmpeg; run pinned to one
// core (taskset -c N), the SSD script inherits the pinning.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "facedetect/qfd_face_detector.h"
#include "platform/mmem.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr const char* kClip = "videos/webcam_man_glasses_dim_640x480.mp4";
// Frames of the clip the benchmark runs on (the man's face in view).
constexpr int32_t kFrames[] = {100, 250, 400};
// The selection engine's detector settings and refresh interval.
constexpr int32_t kOrientPriority = 8, kScale = 16, kMaxFaces = 10, kRefresh = 8;
constexpr size_t kPoolBytes = 48u << 20;
// A skin-toned chroma pair (V, U).
constexpr uint8_t kSkinV = 155, kSkinU = 110;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// One frame of the clip as NV21, or empty when ffmpeg or the data is missing.
std::vector<uint8_t> ReadFrame(int32_t frame) {
  const std::string cmd = "ffmpeg -v error -i " + Quoted(std::string(OPTASNAP_DATA_DIR) + "/" + kClip) +
                          " -vf " + Quoted("select=eq(n\\," + std::to_string(frame) + ")") +
                          " -frames:v 1 -f rawvideo -pix_fmt nv21 - 2>/dev/null";
  std::vector<uint8_t> bytes(static_cast<size_t>(kWidth) * kHeight * 3 / 2);
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {};
  const size_t n = fread(bytes.data(), 1, bytes.size(), p);
  pclose(p);
  if (n != bytes.size()) return {};
  return bytes;
}

// Median milliseconds of the SSD on a frame of the clip; 0 when it cannot run.
double Res10Milliseconds(int32_t frame) {
  const std::string cmd = std::string("/usr/bin/python3 ") + Quoted(std::string(OPTASNAP_SOURCE_DIR) + "/tools/bench/res10_ssd_time.py") +
                          " " + Quoted(OPTASNAP_DATA_DIR) + " " + kClip + " " + std::to_string(frame) + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 0;
  double ms = 0;
  int faces = 0;
  if (fscanf(p, "%lf %d", &ms, &faces) != 2) ms = 0;
  pclose(p);
  return ms;
}

// skin_everywhere: the frame's chroma replaced by a skin tone, so that the
// skin gate opens on every window (the detector's slowest case).
void RunRealFrame(benchmark::State& state, int32_t refresh, bool skin_everywhere) {
  const int32_t frame = kFrames[state.range(0)];
  std::vector<uint8_t> nv21 = ReadFrame(frame);
  if (nv21.empty()) {
    state.SkipWithError("no frame (ffmpeg or the shared data missing)");
    return;
  }
  if (skin_everywhere)
    for (size_t i = static_cast<size_t>(kWidth) * kHeight; i + 1 < nv21.size(); i += 2)
      nv21[i] = kSkinV, nv21[i + 1] = kSkinU;
  std::vector<uint8_t> buffer(kPoolBytes);
  MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
  QFD_ENGINE engine = nullptr;
  if (QFD_InitialFaceEngine(pool, &engine, kOrientPriority, kScale, kMaxFaces) != 0) {
    state.SkipWithError("engine creation failed");
    return;
  }
  QSVL_OFFSCREEN img{};
  img.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  img.i32Width = kWidth;
  img.i32Height = kHeight;
  img.ppu8Plane[0] = nv21.data();
  img.pi32Pitch[0] = kWidth;
  img.ppu8Plane[1] = nv21.data() + static_cast<size_t>(kWidth) * kHeight;
  img.pi32Pitch[1] = kWidth;
  MRECT rects[kMaxFaces];
  int32_t orient[kMaxFaces], score[kMaxFaces], nb[kMaxFaces];
  QFD_FACERES res{rects, 0, orient, score, nb};
  int32_t r = refresh;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    QFD_StillImageFaceDetection(pool, engine, &img, &res, nullptr, nullptr, 0, &r);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(res.i32FaceCount);
  }
  QFD_UninitialFaceEngine(pool, engine);
  MMemMgrDestroy(pool);
  state.counters["faces"] = res.i32FaceCount;
  const double ms = state.iterations() > 0 ? 1000.0 * seconds / static_cast<double>(state.iterations()) : 0;
  const double ssd = Res10Milliseconds(frame);
  state.counters["detector_ms"] = ms;
  state.counters["res10_ms"] = ssd;
  if (ssd > 0) state.counters["ratio_to_res10"] = ms / ssd;
}

void BM_RealFrameFullSearch(benchmark::State& state) { RunRealFrame(state, 1, false); }
void BM_RealFrameBurstCalls(benchmark::State& state) { RunRealFrame(state, kRefresh, false); }
void BM_RealFrameFullSearchSkinEverywhere(benchmark::State& state) { RunRealFrame(state, 1, true); }

BENCHMARK(BM_RealFrameFullSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealFrameBurstCalls)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealFrameFullSearchSkinEverywhere)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

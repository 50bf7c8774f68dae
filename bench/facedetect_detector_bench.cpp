// Speed of one face detection call on a 640 x 480 I420 frame with two
// planted patterns: a full search (refresh interval 1) and the tracking
// calls between full searches (refresh interval 8), with tables that
// accept the pattern.
#include <benchmark/benchmark.h>

#include <vector>

#include "detector_test_support.h"
#include "platform/mmem.h"

namespace {

using namespace detector_test;

void RunDetection(benchmark::State& state, int32_t refresh, bool all_skin) {
  std::vector<uint8_t> buffer(64 << 20);
  MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
  InstallTables(false);
  QFD_ENGINE engine = nullptr;
  if (QFD_InitialFaceEngine(pool, &engine, 8, 16, 10) != 0) {
    state.SkipWithError("engine creation failed");
    return;
  }
  Scene sc(640, 480);
  sc.Plant(100, 100, 120);
  sc.Plant(400, 200, 160);
  if (all_skin) sc.Skin(0, 0, 640, 480);
  Faces f;
  for (auto _ : state) {
    sc.Refresh();
    int32_t r = refresh;
    QFD_StillImageFaceDetection(pool, engine, &sc.img, &f.res, nullptr, nullptr, 0, &r);
    benchmark::DoNotOptimize(f.res.i32FaceCount);
  }
  state.counters["faces"] = f.res.i32FaceCount;
  QFD_UninitialFaceEngine(pool, engine);
  RemoveTables();
  MMemMgrDestroy(pool);
}

void BM_FullSearch(benchmark::State& state) { RunDetection(state, 1, false); }
void BM_FullSearchAllSkin(benchmark::State& state) { RunDetection(state, 1, true); }
void BM_TrackingCalls(benchmark::State& state) { RunDetection(state, 8, false); }

BENCHMARK(BM_FullSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullSearchAllSkin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackingCalls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

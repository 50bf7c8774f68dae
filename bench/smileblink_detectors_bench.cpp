// Smile and blink detection of one face, worst case: cascades of the
// trained tables' sizes whose every stage passes but the last, so every
// window runs every stage, nothing ever groups, and each smile face goes
// through all three passes and each blink face through both eyes' full
// searches with all their near misses re-checked.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cascade_table_writer.h"
#include "cascade_tables.h"
#include "platform/mmem.h"
#include "smileblink/qsmbd_detectors.h"

namespace {

// Makes a random but repeatable cascade for a w x h window. The words returned hold the serialized
// table followed by one extra word with its length in bytes, which Source reads back.
std::vector<uint32_t> Table(int w, int h, int stages, int features, uint32_t seed) {
  std::mt19937 rng(seed);
  smileblink_tools::CascadeTable t;
  t.width = static_cast<uint32_t>(w);
  t.height = static_cast<uint32_t>(h);
  t.stages.resize(static_cast<size_t>(stages));
  for (int s = 0; s < stages; ++s) {
    auto& st = t.stages[static_cast<size_t>(s)];
    // Lookup values lie between -1000 and 999, so a stage of a few dozen features stays far inside
    // the limits of 2^30: the early stages let every window through and the last one rejects it. A
    // table with a single stage has just the rejecting one.
    st.threshold = s == stages - 1 ? (1 << 30) : -(1 << 30);
    // The division drops the remainder, so the total can fall a little below the requested count:
    // 475 features over 10 stages give 47 each, 470 in all.
    for (int i = 0; i < features / stages; ++i) {
      smileblink_tools::CascadeFeature f;
      f.kind = static_cast<int>(rng() % 2);
      // Sizes are limited so that a doubled feature still fits the window. For w = 19, f.w is 1 to
      // 8; at 8, x1 is 0 to 3 and 3 + 16 = 19.
      f.w = 1 + static_cast<int>(rng() % static_cast<uint32_t>((w - 2) / 2));
      f.h = 1 + static_cast<int>(rng() % static_cast<uint32_t>((h - 2) / 2));
      f.x1 = static_cast<int>(rng() % static_cast<uint32_t>(w + 1 - 2 * f.w));
      f.y1 = static_cast<int>(rng() % static_cast<uint32_t>(h + 1 - 2 * f.h));
      f.offset = 1 << 26;
      f.scale = 6000;
      for (int32_t& v : f.lut) v = static_cast<int32_t>(rng() % 2000) - 1000;
      st.features.push_back(f);
    }
  }
  const std::vector<uint8_t> bytes = smileblink_tools::WriteCascadeTable(t);
  std::vector<uint32_t> words(bytes.size() / 4 + 1);
  std::memcpy(words.data(), bytes.data(), bytes.size());
  words.back() = static_cast<uint32_t>(bytes.size());
  return words;
}

std::map<std::string, std::vector<uint32_t>>& Tables() {
  static std::map<std::string, std::vector<uint32_t>> tables;
  // Filled on the first call and left unchanged afterwards, so the pointers Source hands out stay
  // valid until the program ends.
  if (tables.empty()) {
    using namespace qsmbd;
    tables[kTableSmile26] = Table(20, 14, 10, 475, 1);
    tables[kTableKidSmile] = Table(20, 14, 8, 166, 2);
    tables[kTableSmileState] = Table(20, 14, 1, 67, 3);
    tables[kTableYawMouth] = Table(20, 14, 12, 593, 4);
    tables[kTableEyeOpen] = Table(19, 12, 10, 364, 5);
    tables[kTableEyeClose] = Table(24, 17, 11, 553, 6);
  }
  return tables;
}

// Looks a table up by the name the engine asks for. The size returned is the stored byte count,
// which leaves out the extra word at the end; an unknown name gives a null pointer and size 0.
qsmbd::CascadeTableBytes Source(const char* name) {
  auto it = Tables().find(name);
  if (it == Tables().end()) return {nullptr, 0};
  return {it->second.data(), it->second.back()};
}

// A noise frame with one face in it. The view points into the object's own pixel vector, so a
// copied Scene would still refer to the pixels of the first one.
struct Scene {
  Scene() : px(640 * 480) {
    std::mt19937 rng(7);
    for (uint8_t& p : px) p = static_cast<uint8_t>(rng());
    view.u32PixelArrayFormat = QSVL_FORMAT_NV21;
    view.i32Width = 640;
    view.i32Height = 480;
    view.ppu8Plane[0] = px.data();
    view.pi32Pitch[0] = 640;
  }
  std::vector<uint8_t> px;
  QSVL_OFFSCREEN view{};
  MRECT face{200, 120, 399, 319};
  uint32_t code = 1;
};

// Smile and blink engines share these three signatures, which lets OneFace drive either of them.
typedef MERR_CODE (*InitFn)(MMEM_POOL, void**);
typedef MERR_CODE (*DetectFn)(void*, QSVL_OFFSCREEN*, QSMBD_FACEINPUT*, QSMBD_RESULT*,
                              QSMBD_CancelCallback, void*);
typedef MERR_CODE (*UninitFn)(void*);

// One engine in the pool the selection engine gives it; the face's code is
// the benchmark's argument.
void OneFace(benchmark::State& state, InitFn init, DetectFn detect, UninitFn uninit) {
  // The source is set before the engine is created and cleared at the end, so the engine can get
  // its tables from it during its whole life.
  qsmbd::QSMBD_SetCascadeTableSource(Source);
  // The pool works inside this buffer, so teardown runs inwards out: engine, then pool, then the
  // vector when the function returns.
  std::vector<uint8_t> buffer(409600);
  MMEM_POOL pool = MMemMgrCreate(buffer.data(), buffer.size());
  void* engine = nullptr;
  // After a failed creation there is no engine to run or release, but the pool and the table
  // source are still cleaned up below.
  if (init(pool, &engine) != MERR_NONE) {
    state.SkipWithError("engine creation");
  } else {
    Scene s;
    s.code = static_cast<uint32_t>(state.range(0));
    QSMBD_FACEINPUT in{&s.face, &s.code, 1};
    for (auto _ : state) {
      // A zeroed result for every pass, so that no detection starts from the output of the one
      // before.
      QSMBD_RESULT out{};
      benchmark::DoNotOptimize(detect(engine, &s.view, &in, &out, nullptr, nullptr));
    }
    uninit(engine);
  }
  MMemMgrDestroy(pool);
  qsmbd::QSMBD_SetCascadeTableSource(nullptr);
}

// Fits the smile engine's creation to InitFn by supplying its parameter block. The blink engine's
// own function already has that shape and is passed directly.
MERR_CODE SmileInit(MMEM_POOL pool, void** engine) {
  QSSD_PARAM param{12, 1, 1};
  return QSSD_InitSmileEngine_ForTarmin(pool, engine, &param);
}

void BM_SmileOneFace(benchmark::State& state) {
  OneFace(state, SmileInit, QSSD_SmileDetect_STATICIMG_ForTarmin, QSSD_UninitSmileEngine_ForTarmin);
}
BENCHMARK(BM_SmileOneFace)->Arg(1)->Arg(5);

void BM_BlinkOneFace(benchmark::State& state) {
  OneFace(state, QSBD_InitBlinkEngine_ForTarmin, QSBD_BlinkDetect_ForTarmin,
          QSBD_UninitBlinkEngine_ForTarmin);
}
BENCHMARK(BM_BlinkOneFace)->Arg(1)->Arg(5);

}  // namespace
BENCHMARK_MAIN();

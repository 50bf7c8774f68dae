// One photo-selection request as the app makes it, through the request
// driver (CLogicWrapper: Init once, then Process per request), for bursts
// of 2, 5, 10 and 20 photos cut from the shared clips, in input mode 1
// (JPEG paths) and input mode 2 (NV21 frames in memory, at the full frame
// size and at the thumbnail size that mode 1 decodes).
//
// Per request it reports, in milliseconds averaged over the iterations:
//   whole            the request (Process), steady clock
//   cpu_all          CPU time of every thread of the process during it
//   decode, blur_set, engine
//                    the driver's step timings from its log lines
//   blur_read        the decoder's per-photo blur-block reads, summed
//   faces ... scorer the engine's stages (span of each stage's calls)
//   face_detect      span of the face detector's runs; face_engines, blink,
//                    smile: summed over their calls (engine set-up included)
//   engine_other     engine minus its stages (its own bookkeeping)
// and the memory of the worst request:
//   heap_peak_MiB    peak live heap of the process (arena included)
//   heap_request_MiB peak minus what was live when the request began
//   arena_touched_MiB   pages of the 150 MiB arena ever touched (mincore)
//   rss_peak_MiB     the process's VmHWM since the benchmark began
// and the threads a request starts (threads_started) with their mean and longest
// start delay (thread_wait_ms, thread_wait_max_ms: create call to first
// instruction), beside load1, the one-minute load average when the benchmark ended
// (the machine is shared). Init's two timed steps are init_decoder and
// init_engine. The label holds the best index and the selection.
// OPTA_ROAD_FACE_ANALYSIS=0 turns the engine's face analysis off for the
// run (the app's default is on); OPTA_ROAD_DATA and OPTA_ROAD_CACHE move
// the shared data and the burst cache.
#include "road_bursts.h"
#include "road_engine_stages.h"
#include "road_heap_counter.h"
#include "road_thread_counter.h"

#include "androidshim/log_capture.h"
#include "app_log.h"
#include "engine/preprocessor.h"
#include "init_parameter.h"
#include "logic_wrapper.h"

#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using opta_app::CLogicWrapper;
using opta_app::tag_INIT_PARAMETER;
using road_bench::BurstSource;

enum class Input { kJpegPaths, kFrames, kThumbFrames };

const char* InputName(Input in) {
  switch (in) {
    case Input::kJpegPaths: return "jpeg";
    case Input::kFrames: return "frames";
    case Input::kThumbFrames: return "thumb_frames";
  }
  return "?";
}

constexpr double kMiB = 1024.0 * 1024.0;

std::string Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0' ? v : fallback;
}

const std::vector<BurstSource>& Bursts() {
  return road_bench::RoadBursts(Env("OPTA_ROAD_DATA", OPTASNAP_DATA_DIR), Env("OPTA_ROAD_CACHE", ROAD_BURST_CACHE));
}

double LoadAverage() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

// VmHWM of /proc/self/status in bytes; restarted by ResetPeakRss.
double PeakRssBytes() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) * 1024.0;
  return 0;
}

// User and system CPU time of the whole process, in milliseconds.
double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void ResetPeakRss() {
  std::ofstream f("/proc/self/clear_refs");
  f << "5";
}

// Resident bytes of [p, p + size): the arena's pages the engine touched.
double ResidentBytes(void* p, size_t size) {
  if (p == nullptr) return 0;
  const long page = sysconf(_SC_PAGESIZE);
  uintptr_t start = reinterpret_cast<uintptr_t>(p) & ~static_cast<uintptr_t>(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(p) + size;
  std::vector<unsigned char> vec((end - start + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(start), end - start, vec.data()) != 0) return 0;
  size_t resident = 0;
  for (unsigned char v : vec) resident += v & 1;
  return static_cast<double>(resident) * page;
}

// "<step> cost time = <n>ms" lines of the driver, by step name (summed
// when a step is logged more than once, as the per-photo ones are).
std::map<std::string, double> StepTimes(const std::vector<androidshim::LogEntry>& log) {
  std::map<std::string, double> out;
  static const std::string kMark = " cost time = ";
  for (const auto& e : log) {
    const size_t at = e.text.rfind(kMark);
    if (at == std::string::npos) continue;
    out[e.text.substr(0, at)] += std::atof(e.text.c_str() + at + kMark.size());
  }
  return out;
}

struct Answer {
  long best = -1;
  std::vector<int> select;
};

Answer& LastAnswer() {
  static Answer a;
  return a;
}

void OnResult(void*, long, long best, long num, int* select) {
  LastAnswer().best = best;
  LastAnswer().select.assign(select, select + std::max(0L, num));
}

// What the Java side would hand over for the first n photos of a burst.
struct Request {
  tag_INIT_PARAMETER param{};
  std::vector<char*> paths;
  std::vector<QSVL_OFFSCREEN> frames;
  std::vector<PREPROCESSOR_BLUR_DATA> blur;
  std::vector<std::vector<uint8_t>> blurCopies;

  Request(const BurstSource& src, Input in, int n) {
    std::memset(&param, 0, sizeof param);
    param.m_bLog = 1;
    param.m_bReadBlurFromJPG = 1;
    param.m_lPhotoCount = n;
    for (int i = 0; i < n; ++i) paths.push_back(const_cast<char*>(src.photos[i].jpegPath.c_str()));
    if (in == Input::kJpegPaths) {
      param.mModeSelect = opta_app::kModeJpegPaths;
      param.m_ppInputPath = paths.data();
      param.mRawWidth = src.photos[0].frame.width;
      param.mRawHeight = src.photos[0].frame.height;
      return;
    }
    param.mModeSelect = opta_app::kModeFramesInMemory;
    frames.resize(n);
    blur.resize(n);
    blurCopies.resize(n);
    for (int i = 0; i < n; ++i) {
      const road_bench::Nv21Image& img = in == Input::kFrames ? src.photos[i].frame : src.photos[i].thumbnail;
      frames[i] = road_bench::Nv21Descriptor(img);
      blurCopies[i] = src.photos[i].blur;
      blur[i].pBuf = blurCopies[i].data();
      blur[i].size = static_cast<int64_t>(blurCopies[i].size());
    }
    param.mRawWidth = frames[0].i32Width;
    param.mRawHeight = frames[0].i32Height;
    param.mRawImgPtr = static_cast<int64_t>(reinterpret_cast<intptr_t>(frames.data()));
    param.mRawBlurPtr = static_cast<int64_t>(reinterpret_cast<intptr_t>(blur.data()));
  }
};

// Per-request sums over the iterations.
struct Totals {
  double whole = 0, cpu = 0, decode = 0, blurSet = 0, engine = 0, blurRead = 0;
  double stage[road_bench::kStageCount] = {};
  double heapPeak = 0, heapRequest = 0;
  double threads = 0, threadWaitNs = 0, threadWaitMaxNs = 0;
};

void BM_Request(benchmark::State& state, int sourceIndex, Input in, int n) {
  const BurstSource& src = Bursts()[sourceIndex];
  if (!src.available) {
    state.SkipWithError(("burst not made: " + src.reason).c_str());
    return;
  }
  Request req(src, in, n);
  androidshim::SetLogQuiet(true);
  opta_app::g_EnableLog = 1;
  PREPROCESSOR_SenEnablePortait(Env("OPTA_ROAD_FACE_ANALYSIS", "1") == "0" ? 0 : 1);
  road_bench::InstallEngineStageClock();
  road_bench::HeapWatchSize(opta_app::kArenaSize);

  CLogicWrapper wrapper;
  androidshim::StartLogCapture();
  const long initRc = wrapper.Init(&req.param);
  std::map<std::string, double> initSteps = StepTimes(androidshim::StopLogCapture());
  if (initRc != 0) {
    state.SkipWithError(("CLogicWrapper::Init failed with result code " + std::to_string(initRc)).c_str());
    opta_app::g_EnableLog = 0;
    return;
  }
  opta_app::tag_GLOBAL_REFERENCE global{};
  wrapper.setGlobalParamter(&global);
  wrapper.setCallbackInterface(OnResult);
  void* arena = road_bench::HeapLastBlockOfSize(opta_app::kArenaSize);
  ResetPeakRss();

  Totals t;
  long failure = 0;
  for (auto _ : state) {
    road_bench::ResetEngineStageClock();
    road_bench::ResetThreadStarts();
    LastAnswer() = Answer{};
    androidshim::StartLogCapture();
    const int64_t liveBefore = road_bench::HeapLiveBytes();
    road_bench::HeapResetPeak();
    const double cpu0 = ProcessCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    const long rc = wrapper.Process();
    const auto t1 = std::chrono::steady_clock::now();
    const double cpu1 = ProcessCpuMs();
    const int64_t peak = road_bench::HeapPeakBytes();
    const std::map<std::string, double> steps = StepTimes(androidshim::StopLogCapture());
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    if (rc != 0) {
      failure = rc;
      break;
    }
    auto step = [&](const char* name) {
      auto it = steps.find(name);
      return it == steps.end() ? 0.0 : it->second;
    };
    t.whole += seconds * 1e3;
    t.cpu += cpu1 - cpu0;
    t.decode += step("CLogicWrapper::Process m_pPhotoDecode->Processing");
    t.blurSet += step("CLogicWrapper::Process PREPROCESSOR_SetPreprocessorBlurData");
    t.engine += step("CLogicWrapper::Process PREPROCESSOR_GetOptasnapArray");
    t.blurRead += step("CPhotoDecode::Decode GetBlurDataFromJPG");
    for (int s = 0; s < road_bench::kStageCount; ++s) {
      const road_bench::StageTime st = road_bench::EngineStageTime(s);
      const bool summed = s == road_bench::kStageBlink || s == road_bench::kStageSmile ||
                          s == road_bench::kStageFaceEngines;
      t.stage[s] += static_cast<double>(summed ? st.sumNs : st.spanNs) / 1e6;
    }
    const road_bench::ThreadStarts ts = road_bench::ThreadStartsSoFar();
    t.threads += static_cast<double>(ts.count);
    t.threadWaitNs += static_cast<double>(ts.delaySumNs);
    t.threadWaitMaxNs = std::max(t.threadWaitMaxNs, static_cast<double>(ts.delayMaxNs));
    t.heapPeak = std::max(t.heapPeak, static_cast<double>(peak));
    t.heapRequest = std::max(t.heapRequest, static_cast<double>(peak - liveBefore));
  }
  const double rssPeak = PeakRssBytes();
  const double arenaTouched = ResidentBytes(arena, opta_app::kArenaSize);
  wrapper.Uninit();
  road_bench::RemoveEngineStageClock();
  opta_app::g_EnableLog = 0;
  if (failure != 0) {
    state.SkipWithError(("request failed with result code " + std::to_string(failure)).c_str());
    return;
  }

  const double k = state.iterations() > 0 ? 1.0 / static_cast<double>(state.iterations()) : 0.0;
  state.counters["whole"] = t.whole * k;
  state.counters["cpu_all"] = t.cpu * k;
  state.counters["decode"] = t.decode * k;
  state.counters["blur_set"] = t.blurSet * k;
  state.counters["engine"] = t.engine * k;
  state.counters["blur_read"] = t.blurRead * k;
  double staged = 0;
  for (int s = 0; s < road_bench::kStageCount; ++s) {
    state.counters[road_bench::EngineStageName(s)] = t.stage[s] * k;
    if (road_bench::EngineStageIsTopLevel(s)) staged += t.stage[s] * k;
  }
  state.counters["engine_other"] = t.engine * k - staged;
  state.counters["init_decoder"] = initSteps["CLogicWrapper::Init m_pPhotoDecode->Init"];
  state.counters["init_engine"] = initSteps["CLogicWrapper::Init PREPROCESSOR_Init"];
  state.counters["heap_peak_MiB"] = t.heapPeak / kMiB;
  state.counters["heap_request_MiB"] = t.heapRequest / kMiB;
  state.counters["arena_MiB"] = static_cast<double>(opta_app::kArenaSize) / kMiB;
  state.counters["arena_touched_MiB"] = arenaTouched / kMiB;
  state.counters["rss_peak_MiB"] = rssPeak / kMiB;
  state.counters["threads_started"] = t.threads * k;
  state.counters["thread_wait_ms"] = t.threads > 0 ? t.threadWaitNs / t.threads / 1e6 : 0.0;
  state.counters["thread_wait_max_ms"] = t.threadWaitMaxNs / 1e6;
  state.counters["load1"] = LoadAverage();
  std::ostringstream label;
  label << "best=" << LastAnswer().best << " select=";
  for (size_t i = 0; i < LastAnswer().select.size(); ++i) label << (i ? "," : "") << LastAnswer().select[i];
  state.SetLabel(label.str());
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const char* sources[] = {"street", "faces"};
  const Input inputs[] = {Input::kJpegPaths, Input::kFrames, Input::kThumbFrames};
  const int sizes[] = {2, 5, 10, 20};
  for (int s = 0; s < 2; ++s)
    for (Input in : inputs)
      for (int n : sizes) {
        const std::string name = std::string("road/") + sources[s] + "/" + InputName(in) + "/" + std::to_string(n);
        benchmark::RegisterBenchmark(name.c_str(), BM_Request, s, in, n)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.5);
      }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

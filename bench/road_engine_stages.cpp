// Timing forwards for the selection engine's stage table (see the header).
// Each forward notes the steady clock around the real entry point; stages
// called from worker threads accumulate in atomics.
#include "road_engine_stages.h"

#include "engine_stages.h"

#include <atomic>
#include <chrono>
#include <limits>

namespace road_bench {
namespace {

using opta_engine::EngineStages;

// Measures engine stages by swapping the engine's function table for one whose entries time the
// call and pass it on. InstallEngineStageClock saves the engine's table in Real and hands over
// Timed; each Forward then opens a Span, which adds to the Slot of its stage when the call
// returns. EngineStageTime reads the slots, and ResetEngineStageClock clears them between
// measurements. Installing does not reset anything.
struct Slot {
  std::atomic<int64_t> calls{0};
  std::atomic<int64_t> sumNs{0};
  std::atomic<int64_t> firstNs{std::numeric_limits<int64_t>::max()};
  std::atomic<int64_t> lastNs{0};
};

Slot* Slots() {
  static Slot slots[kStageCount];
  return slots;
}

EngineStages& Real() {
  static EngineStages real{};
  return real;
}

// Static because the engine is given its address and calls through it after the install function
// has returned.
EngineStages& Timed() {
  static EngineStages timed{};
  return timed;
}

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class Span {
 public:
  explicit Span(int stage) : slot_(Slots()[stage]), start_(NowNs()) {}
  ~Span() {
    // Read before any bookkeeping, so the atomic updates are not charged to the stage.
    const int64_t end = NowNs();
    slot_.calls.fetch_add(1);
    slot_.sumNs.fetch_add(end - start_);
    int64_t v = slot_.firstNs.load();
    // Lowers the minimum without a lock. A failed exchange reloads v, and the loop ends once
    // another thread has stored an earlier start.
    while (start_ < v && !slot_.firstNs.compare_exchange_weak(v, start_)) {
    }
    v = slot_.lastNs.load();
    while (end > v && !slot_.lastNs.compare_exchange_weak(v, end)) {
    }
  }
  Span(const Span&) = delete;
  Span& operator=(const Span&) = delete;

 private:
  Slot& slot_;
  int64_t start_;
};

// Forward for the table member M, accounted to stage S.
template <int S, auto M>
struct Forward;
// Takes the return and argument types from the member pointer, so each forward gets exactly the
// signature of its table entry.
template <int S, typename R, typename... A, R (*EngineStages::*M)(A...)>
struct Forward<S, M> {
  static R Call(A... a) {
    // Lives until the real call has returned, which also works for entries returning void.
    Span span(S);
    return (Real().*M)(a...);
  }
};

// Indexed by EngineStage, so the order must follow the enum.
constexpr const char* kNames[kStageCount] = {"faces",  "reference", "align", "background", "masks", "action",
                                             "moving", "scorer",    "face_engines", "face_detect", "blink", "smile"};

}  // namespace

const char* EngineStageName(int stage) { return stage >= 0 && stage < kStageCount ? kNames[stage] : "?"; }

// Relies on the enum listing the top-level stages first; the later ones run inside kStageFaces and
// would be counted twice.
bool EngineStageIsTopLevel(int stage) { return stage >= kStageFaces && stage <= kStageScorer; }

void InstallEngineStageClock() {
  // Must come first. With the forwards still in place, Real would receive them and each forward
  // would call itself without end.
  opta_engine::SetStagesForTesting(nullptr);
  Real() = opta_engine::Stages();
  EngineStages& t = Timed();
  // Entries not replaced below keep going straight to the engine.
  t = Real();
  t.faceInfoArray = Forward<kStageFaces, &EngineStages::faceInfoArray>::Call;
  t.initProcessFrame = Forward<kStageReference, &EngineStages::initProcessFrame>::Call;
  t.alignScaleImageArray = Forward<kStageAlignment, &EngineStages::alignScaleImageArray>::Call;
  t.backImageBatch = Forward<kStageBackground, &EngineStages::backImageBatch>::Call;
  t.getMaskI444 = Forward<kStageMasks, &EngineStages::getMaskI444>::Call;
  t.actionSelect = Forward<kStageAction, &EngineStages::actionSelect>::Call;
  t.setMoveObjectInfo = Forward<kStageMovingObjects, &EngineStages::setMoveObjectInfo>::Call;
  t.runScorer = Forward<kStageScorer, &EngineStages::runScorer>::Call;
  t.faceEngineInit = Forward<kStageFaceEngines, &EngineStages::faceEngineInit>::Call;
  t.faceEngineUninit = Forward<kStageFaceEngines, &EngineStages::faceEngineUninit>::Call;
  t.detectFaces = Forward<kStageFaceDetect, &EngineStages::detectFaces>::Call;
  t.blinkInit = Forward<kStageBlink, &EngineStages::blinkInit>::Call;
  t.blinkDetect = Forward<kStageBlink, &EngineStages::blinkDetect>::Call;
  t.blinkUninit = Forward<kStageBlink, &EngineStages::blinkUninit>::Call;
  t.smileInit = Forward<kStageSmile, &EngineStages::smileInit>::Call;
  t.smileDetect = Forward<kStageSmile, &EngineStages::smileDetect>::Call;
  t.smileUninit = Forward<kStageSmile, &EngineStages::smileUninit>::Call;
  opta_engine::SetStagesForTesting(&t);
}

void RemoveEngineStageClock() { opta_engine::SetStagesForTesting(nullptr); }

// The fields are cleared one by one, so call this while no stage is running.
void ResetEngineStageClock() {
  for (int s = 0; s < kStageCount; ++s) {
    Slot& slot = Slots()[s];
    slot.calls = 0;
    slot.sumNs = 0;
    slot.firstNs = std::numeric_limits<int64_t>::max();
    slot.lastNs = 0;
  }
}

StageTime EngineStageTime(int stage) {
  StageTime t{0, 0, 0};
  if (stage < 0 || stage >= kStageCount) return t;
  const Slot& slot = Slots()[stage];
  t.calls = slot.calls.load();
  t.sumNs = slot.sumNs.load();
  // Without calls firstNs still holds its maximum, so the span is given as 0. Two workers busy
  // from 100 to 180 and from 120 to 200 give a sum of 160 and a span of 100.
  t.spanNs = t.calls > 0 ? slot.lastNs.load() - slot.firstNs.load() : 0;
  return t;
}

}  // namespace road_bench

// Wall-clock accounting of the selection engine's stages inside one
// request: the benchmark puts timing forwards in front of the engine's
// stage entry points (the table the engine's tests use for doubles) and
// reads, per stage, the summed time of its calls and the span from the
// first call's start to the last call's end.
#pragma once

#include <cstdint>

namespace road_bench {

enum EngineStage : int {
  kStageFaces,          // face, smile and blink analysis of all frames
  kStageReference,      // reference frame set-up
  kStageAlignment,      // every frame aligned to the reference
  kStageBackground,     // background codebook
  kStageMasks,          // per-frame change masks (four workers)
  kStageAction,         // action and sequence selection
  kStageMovingObjects,  // moving-object information for the scorer
  kStageScorer,         // the scorer's run
  kStageFaceEngines,    // inside kStageFaces: face-detector engines made and released
  kStageFaceDetect,     // inside kStageFaces: the face detector per frame (four workers)
  kStageBlink,          // inside kStageFaces: blink engines and runs per face
  kStageSmile,          // inside kStageFaces: smile engines and runs per face
  kStageCount
};

// Short names for counters and tables.
const char* EngineStageName(int stage);
// True for the stages that run one after another on the request's path
// (their spans add up to the engine's time, less its own bookkeeping).
bool EngineStageIsTopLevel(int stage);

struct StageTime {
  int64_t calls;
  int64_t sumNs;   // summed over calls (over threads for worker stages)
  int64_t spanNs;  // first start to last end
};

// Puts the timing forwards in place (idempotent); Remove restores the
// engine's own table.
void InstallEngineStageClock();
void RemoveEngineStageClock();
void ResetEngineStageClock();
StageTime EngineStageTime(int stage);

}  // namespace road_bench

// How the smile preview follows faces from one frame to the next: matching
// a face to a tracked one, the pass schedule of a face, saving it back into
// the track and compacting the track after a frame.
#pragma once

#include <cstdint>

#include "smile_engine.h"

namespace qsmbd {

constexpr int32_t kNoTrackedFace = -1;

// The first unmatched tracked face that the face overlaps, flagged as
// matched, and its schedule restored into the configuration and its counts
// and carried windows into the working entry; kNoTrackedFace (with a fresh
// schedule and an empty working entry) when none overlaps.
int32_t ResumeTrackedFace(SmileTrack* track, SmileConfig* config, const MRECT& face);

// The face found nothing in this frame: the next frame searches the next
// scales of its pass, or the first scales of the next pass.
void AdvanceSchedule(SmileConfig* config);

// The working entry after a search that found no group: the last positive
// windows are carried into the next frame unless the pass's schedule ends
// here; a face that had a result before restarts its pass.
void EndSearchWithoutGroup(SmileTrack* track, SmileConfig* config, const qfSeq* list,
                           int32_t positives);

// Stores the face, the schedule and the working entry into entry `matched`,
// or into a free entry when it matched none (not stored when none is free).
void SaveTrackedFace(SmileTrack* track, const SmileConfig& config, int32_t matched,
                     const MRECT& face);

// After a frame: the stored entries move to the front, the others are
// forgotten, and every flag is cleared.
void CompactTrack(SmileTrack* track);

// After a frame that ended early: every flag is cleared and the entries
// stay where they are.
void ReleaseTrackFlags(SmileTrack* track);

}  // namespace qsmbd

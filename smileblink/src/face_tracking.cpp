// The smile preview's track of faces: matching, the pass schedule, the
// windows carried from one frame to the next, and the compaction of the
// track after each frame.
#include "face_tracking.h"

#include <cstring>

namespace qsmbd {

namespace {

// Copies everything but the matched flag, which callers set themselves. The working entry lives in
// the same arrays, so this also serves to store it.
void CopyEntry(SmileTrack* t, int32_t to, int32_t from) {
  t->faces[to] = t->faces[from];
  t->counter[to] = t->counter[from];
  t->pass[to] = t->pass[from];
  t->resultCount[to] = t->resultCount[from];
  t->carriedCount[to] = t->carriedCount[from];
  std::memcpy(t->carried[to], t->carried[from], sizeof t->carried[to]);
}

void ClearWorkingCarried(SmileTrack* t) {
  t->carriedCount[kWorkingEntry] = 0;
  std::memset(t->carried[kWorkingEntry], 0, sizeof t->carried[kWorkingEntry]);
}

// The entry an unmatched face is stored in, flagged; kNoTrackedFace when
// there is none.
int32_t FreeEntry(SmileTrack* t) {
  int32_t start = 0;
  // While the last ordinary entry is unflagged, new faces go only behind the tracked ones, so
  // older entries stay available for faces still to be matched. Once it is flagged, the search
  // starts at 0 and may overwrite an unmatched older entry.
  if (!t->matched[kWorkingEntry - 1]) {
    if (t->tracked > kWorkingEntry - 1) return kNoTrackedFace;
    start = t->tracked;
  }
  for (int32_t i = start; i < kWorkingEntry; ++i) {
    if (!t->matched[i]) {
      t->matched[i] = 1;
      return i;
    }
  }
  return kNoTrackedFace;
}

}  // namespace

int32_t ResumeTrackedFace(SmileTrack* t, SmileConfig* c, const MRECT& face) {
  for (int32_t j = 0; j < t->tracked; ++j) {
    // Skipping flagged entries keeps two faces of one frame from resuming the same track.
    if (t->matched[j] || !QSMBD_isValidOverlapping(t->faces[j], face)) continue;
    t->matched[j] = 1;
    c->scheduleCounter = t->counter[j];
    c->pass = t->pass[j];
    // The mask is not stored per face but looked up again from pass and counter, so both must be
    // restored first.
    c->scaleMask = c->scaleSchedule[c->pass][c->scheduleCounter];
    t->resultCount[kWorkingEntry] = t->resultCount[j];
    t->carriedCount[kWorkingEntry] = t->carriedCount[j];
    std::memcpy(t->carried[kWorkingEntry], t->carried[j], sizeof t->carried[j]);
    return j;
  }
  c->scheduleCounter = 0;
  c->pass = kPassSmile;
  c->scaleMask = kFirstScaleMask;
  t->resultCount[kWorkingEntry] = 0;
  ClearWorkingCarried(t);
  return kNoTrackedFace;
}

void AdvanceSchedule(SmileConfig* c) {
  // With a schedule length of 3, counters 0 and 1 step on within the pass, and 2 wraps to 0 and
  // moves to the next pass.
  if (++c->scheduleCounter < c->scheduleLength[c->pass]) return;
  c->scheduleCounter = 0;
  ++c->pass;
  if (!c->kidSwitch && c->pass == kPassKidSmile) c->pass = kPassTurnedWide;
  if (c->pass > kPassTurnedMirrored) c->pass = kPassSmile;
}

void EndSearchWithoutGroup(SmileTrack* t, SmileConfig* c, const qfSeq* list, int32_t positives) {
  const int32_t results = 0;  // no group was found
  if (t->resultCount[kWorkingEntry] == results) {
    // This was the pass's last step, so the next frame starts another pass and the windows are
    // dropped. On earlier steps without positives, the windows already carried stay untouched.
    if (c->scheduleCounter + 1 == c->scheduleLength[c->pass]) {
      ClearWorkingCarried(t);
    } else if (positives > 0) {
      // Taking the tail of the list favours this frame's windows, since the runner pushes the
      // carried ones in front.
      const int32_t n = list->total < kCarriedRoom ? list->total : kCarriedRoom;
      for (int32_t i = 0; i < n; ++i) {
        const qfRect* r =
            static_cast<const qfRect*>(QSMBD_qfGetSeqElem(list, list->total - n + i, nullptr));
        t->carried[kWorkingEntry][i] = {r->x, r->y, r->x + r->width - 1, r->y + r->height - 1};
      }
      t->carriedCount[kWorkingEntry] = n;
    }
  } else {
    // The face lost its result: its pass starts again from its first scales
    // (the schedule advances once more after an empty search).
    ClearWorkingCarried(t);
    // Steps back to the end of the preceding pass so that AdvanceSchedule lands on counter 0 of
    // the present one; from kPassSmile the wrap past kPassTurnedMirrored does the same.
    c->pass = c->pass == kPassSmile ? kPassTurnedMirrored : c->pass - 1;
    c->scheduleCounter = c->scheduleLength[c->pass] - 1;
  }
  t->resultCount[kWorkingEntry] = results;
}

void SaveTrackedFace(SmileTrack* t, const SmileConfig& c, int32_t matched, const MRECT& face) {
  const int32_t j = matched != kNoTrackedFace ? matched : FreeEntry(t);
  if (j == kNoTrackedFace) return;
  t->faces[kWorkingEntry] = face;
  t->counter[kWorkingEntry] = c.scheduleCounter;
  t->pass[kWorkingEntry] = c.pass;
  CopyEntry(t, j, kWorkingEntry);
}

// Fills gaps from the back, so order is not kept: flags 0 1 0 1 move entry 3 to 0 and leave two
// entries in front.
void CompactTrack(SmileTrack* t) {
  int32_t stored = 0;
  for (int32_t flag : t->matched) stored += flag != 0;
  int32_t last = kTrackRoom - 1;
  for (int32_t i = 0; i < last; ++i) {
    if (t->matched[i]) continue;
    while (last > i && !t->matched[last]) --last;
    if (last == i) break;
    CopyEntry(t, i, last);
    t->matched[i] = 1;
    t->matched[last] = 0;
    --last;
  }
  t->tracked = stored;
  ReleaseTrackFlags(t);
}

void ReleaseTrackFlags(SmileTrack* t) { std::memset(t->matched, 0, sizeof t->matched); }

}  // namespace qsmbd

// The moving-object clean-up's entry points: the private data it leaves,
// the choice of the reference frame and its candidates, and the check
// that re-derives the candidates' changes against their own background
// and confirms that enough of the reference's change can be removed and
// that none of it lies on a face.
#include "engine/halvex_select.h"

#include "engine/background_codebook.h"
#include "engine/binary_morphology.h"
#include "halvex_internal.h"

#include <algorithm>
#include <cstring>

namespace opta_engine {

namespace {

constexpr uint32_t kHalvexPrivateBytes = 4u * PREPROCESSOR_HALVEX_PRIVATE_WORDS;
constexpr int32_t kMinBurstForChoice = 5;  // the engine picks a reference in bursts of at least 5
constexpr int32_t kCheckDilation = 2;
constexpr int32_t kPersistentFrames = 4;   // a change in this many candidates is the background's own
constexpr int32_t kPersistSmallLimit = 10, kPersistLargeArea = 330, kPersistDivisor = 30;
constexpr int32_t kFreeSmallLimit = 10, kFreeLargeArea = 329, kFreeDivisor = 30, kFreeCap = 100;
constexpr int32_t kFreedShareDivisor = 8;
constexpr int32_t kFaceWidthsLimit = 4;
constexpr uint32_t kMaskRowBits = 8;
constexpr uint32_t kModeEngineReference = 0, kModeFixedReference = 1;

// A finished request left masks and small images of one size for every
// frame (alignment may have skipped some: their flags are 0).
bool RequestFinished(const PreprocessorContext* c) {
  if (c->frameCount < 1 || c->frameCount > kMaxFrames || c->halfWidth < 1 || c->halfHeight < 1) return false;
  for (int32_t f = 0; f < c->frameCount; ++f) {
    const QSVL_OFFSCREEN* m = c->maskA[f];
    if (m == nullptr || m->ppu8Plane[0] == nullptr || m->i32Width != c->halfWidth || m->i32Height != c->halfHeight ||
        m->pi32Pitch[0] != c->maskA[0]->pi32Pitch[0] || m->pi32Pitch[0] < c->halfWidth)
      return false;
    const QSVL_OFFSCREEN* s = c->smallImages[f];
    if (c->aligned[f] && (s == nullptr || s->i32Width != c->halfWidth || s->i32Height != c->halfHeight))
      return false;
  }
  return true;
}

// Candidates all 4:4:4 of the first one's size, with their planes.
bool CandidatesUsable(QSVL_OFFSCREEN* const* images, int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    const QSVL_OFFSCREEN* im = images[k];
    if (im == nullptr || im->u32PixelArrayFormat != QSVL_FORMAT_I444 || im->i32Width != images[0]->i32Width ||
        im->i32Height != images[0]->i32Height || im->i32Width < 1 || im->i32Height < 1)
      return false;
    for (int p = 0; p < 3; ++p)
      if (im->ppu8Plane[p] == nullptr || im->pi32Pitch[p] < im->i32Width) return false;
  }
  return true;
}

// The check's work record: the candidates' background, the map each
// candidate's change is drawn into, the codebook that makes the
// background, and a work copy of a label record.
// The map has no row padding: its pitch is the width.
struct FrameSelector {
  MMEM_POOL pool;
  int32_t w, h;
  PoolImage background;
  uint8_t* map = nullptr;
  IMAGEPREPROCESS_CODEBOOK* codebook = nullptr;
  LabelRecord work;
  FrameSelector(MMEM_POOL p, int32_t width, int32_t height) : pool(p), w(width), h(height) {}
  ~FrameSelector() {
    ImagePreprocess__FreeCodeBook(pool, codebook);
    MMemFree(pool, map);
  }
  bool Create() {
    return background.Create(pool, w, h, QSVL_FORMAT_I444) &&
           (map = static_cast<uint8_t*>(MMemAlloc(pool, static_cast<uint64_t>(w) * static_cast<uint64_t>(h)))) !=
               nullptr &&
           (codebook = ImagePreprocess_CreateCodeBook(pool, w, h)) != nullptr &&
           work.Init(pool, w, h, w, kHalvexRegionRoom);
  }
};

// The candidates' re-derived changes, one label record each.
struct CandidateChanges {
  LabelRecord records[kHalvexMaxCandidates];
  int32_t n = 0;
};

bool DeriveChanges(FrameSelector* sel, QSVL_OFFSCREEN* const* images, int32_t n, CandidateChanges* out) {
  const int32_t none[2] = {0, 0};
  uint8_t* map = sel->map;
  for (int32_t k = 0; k < n; ++k) {
    if (!out->records[k].Init(sel->pool, sel->w, sel->h, sel->w, kHalvexRegionRoom)) return false;
    MERR_CODE status = MERR_NONE;
    GetFrameDiffMap_Optimized2(sel->pool, images[k], sel->background.image, map, none, &status);
    if (status != MERR_NONE) return false;
    ImagePreprocess_DilateK_QAP(map, sel->w, sel->w, images[k]->i32Height, kCheckDilation);
    if (ImagePreprocess_TRegionLabel_RegionLabel(sel->pool, &out->records[k].lab, map, 4, 255, 1) < 0) return false;
    out->n = k + 1;
  }
  return true;
}

// 255 where at least four candidates changed.
uint8_t* PersistenceMap(const FrameSelector& sel, const CandidateChanges& ch) {
  const size_t pixels = static_cast<size_t>(sel.w) * static_cast<size_t>(sel.h);
  uint8_t* p = static_cast<uint8_t*>(MMemAlloc(sel.pool, pixels));
  if (p == nullptr) return nullptr;
  std::memset(p, 0, pixels);
  for (int32_t k = 0; k < ch.n; ++k)
    for (size_t q = 0; q < pixels; ++q)
      if (ch.records[k].lab.map[q] > 0) ++p[q];
  ThresholdMask(p, sel.w, sel.h, sel.w, nullptr, kPersistentFrames, 1);
  return p;
}

int32_t PersistentPixels(const uint8_t* persistence, int32_t w, const TRegionLabel& lab, int32_t r) {
  const MRECT box = ExclusiveBox(lab.regions[r]);
  const int16_t id = static_cast<int16_t>(r + 1);
  int32_t n = 0;
  for (int32_t y = box.top; y < box.bottom; ++y)
    for (int32_t x = box.left; x < box.right; ++x) {
      const size_t q = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
      n += (lab.map[q] == id && persistence[q] != 0) ? 1 : 0;
    }
  return n;
}

// Region r of candidate k shows background in some other candidate
// (scanned from the last one down).
bool RegionFreed(FrameSelector* sel, CandidateChanges* ch, int32_t k, int32_t r) {
  const TRegionLabel& ref = ch->records[k].lab;
  const int32_t area = ref.regions[r].area;
  const int32_t limit = area > kFreeLargeArea ? std::min(area / kFreeDivisor, kFreeCap) : kFreeSmallLimit;
  for (int32_t j = ch->n - 1; j >= 0; --j) {
    if (j == k) continue;
    ImagePreprocess_CopyRegionAllItems(&sel->work.lab, &ch->records[j].lab);
    HalvexDropEnclosedRegions(sel->pool, &sel->work.lab, &ref);
    if (static_cast<uint32_t>(ImagePreprocess_CountRegionOverlap(&ref, r, &sel->work.lab)) <
        static_cast<uint32_t>(limit))
      return true;
  }
  return false;
}

// The candidate whose change can best be removed; -1 when none.
int32_t BestCandidate(FrameSelector* sel, CandidateChanges* ch, const uint8_t* persistence, int32_t position) {
  int64_t bestRemaining = int64_t{sel->w} * sel->h, bestTotal = 0;
  int32_t best = -1;
  const int32_t first = position < 0 ? 0 : position, last = position < 0 ? ch->n - 1 : position;
  for (int32_t k = first; k <= last; ++k) {
    const TRegionLabel& lab = ch->records[k].lab;
    int64_t total = 0, freed = 0;
    for (int32_t r = 0; r < lab.count; ++r) {
      const int32_t area = lab.regions[r].area;
      total += area;
      const int32_t persistLimit = area < kPersistLargeArea ? kPersistSmallLimit : area / kPersistDivisor;
      if (PersistentPixels(persistence, sel->w, lab, r) > persistLimit) continue;
      if (RegionFreed(sel, ch, k, r)) freed += area;
    }
    if (freed < total / kFreedShareDivisor) continue;
    const int64_t remaining = total - freed;
    if ((remaining < bestRemaining && total >= 1) || (remaining == bestRemaining && total >= 1 && total < bestTotal)) {
      best = k;
      bestRemaining = remaining;
      bestTotal = total;
    }
  }
  return bestTotal > 0 ? best : -1;
}

// The burst frame a candidate image stands for: the select calls hand in
// the request's own small images; any other image has no face record.
int32_t FrameOfImage(const PreprocessorContext* c, const QSVL_OFFSCREEN* image) {
  for (int32_t f = 0; f < c->frameCount; ++f)
    if (c->smallImages[f] == image) return f;
  return -1;
}

// A changed region, taken to frame pixels, overlaps one of the frame's
// faces on both axes and is smaller than four of that face's widths.
bool ChangeOnFace(const PreprocessorContext* c, int32_t frame, const TRegionLabel& lab) {
  if (c->faceRecords == nullptr || frame < 0 || c->halfWidth < 1) return false;
  const int32_t* rec = reinterpret_cast<const int32_t*>(c->faceRecords->records +
                                                        static_cast<size_t>(frame) * kFaceRecordBytes);
  const int32_t faces = std::clamp(rec[kFaceEntries * kFaceEntryWords], 0, kFaceEntries);
  const int64_t fw = c->frameWidth, wh = c->halfWidth;
  for (int32_t r = 0; r < lab.count; ++r) {
    const MRECT b = ExclusiveBox(lab.regions[r]);
    const int64_t L = b.left * fw / wh, T = b.top * fw / wh, R = b.right * fw / wh, B = b.bottom * fw / wh;
    const int64_t S = std::max(b.bottom - b.top, b.right - b.left) * fw / wh;
    for (int32_t k = 0; k < faces; ++k) {
      const int32_t* face = rec + k * kFaceEntryWords;
      const int64_t fl = face[0], ft = face[1], fr = face[2], fb = face[3];
      if (std::max(B, fb) - std::min(T, ft) < (fb - ft) + (B - T) &&
          std::max(R, fr) - std::min(L, fl) < (fr - fl) + (R - L) && S < kFaceWidthsLimit * (fr - fl))
        return true;
    }
  }
  return false;
}

void CheckCandidates(PreprocessorContext* c, int32_t position, QSVL_OFFSCREEN* const* images, int32_t n,
                     int32_t* found) {
  *found = 0;
  if (images == nullptr || n < 1 || n > kHalvexMaxCandidates || images[0] == nullptr ||
      !CandidatesUsable(images, n) || position >= n)
    return;
  FrameSelector sel(c->mainPool, images[0]->i32Width, images[0]->i32Height);
  if (!sel.Create() ||
      ImagePreprocess_CodeBook_GetBackImageBatch(sel.codebook, images, n, sel.background.image) != MERR_NONE)
    return;
  CandidateChanges ch;
  if (!DeriveChanges(&sel, images, n, &ch)) return;
  uint8_t* persistence = PersistenceMap(sel, ch);
  if (persistence == nullptr) return;
  const int32_t best = BestCandidate(&sel, &ch, persistence, position);
  MMemFree(sel.pool, persistence);
  if (best < 0) return;
  const TRegionLabel& lab = ch.records[best].lab;
  if (lab.count > 0 && ChangeOnFace(c, FrameOfImage(c, images[best]), lab)) return;
  *found = 1;
}

void WritePrivateData(const PreprocessorContext* c, uint32_t mode, uint32_t* privateData) {
  const uint32_t words[PREPROCESSOR_HALVEX_PRIVATE_WORDS] = {
      static_cast<uint32_t>(c->halfWidth), static_cast<uint32_t>(c->halfHeight),
      (static_cast<uint32_t>(c->halfWidth) + kMaskRowBits - 1) / kMaskRowBits, mode,
      static_cast<uint32_t>(c->frameWidth), static_cast<uint32_t>(c->frameHeight)};
  std::memcpy(privateData, words, sizeof words);
}

// The check over the chosen candidates' small images, and the private
// data when an object qualifies.
MERR_CODE ConfirmChoice(PreprocessorContext* c, int32_t position, uint32_t mode, uint32_t* privateData,
                        const int32_t* frames, uint32_t* count, uint32_t* found) {
  if (*found && *count > static_cast<uint32_t>(kHalvexMaxCandidates)) *found = 0;
  if (*found) {
    QSVL_OFFSCREEN* images[kHalvexMaxCandidates] = {};
    for (uint32_t k = 0; k < *count; ++k) images[k] = c->smallImages[frames[k]];
    int32_t checked = 0;
    CheckCandidates(c, position, images, static_cast<int32_t>(*count), &checked);
    *found = checked ? 1u : 0u;
  }
  if (!*found) {
    *count = 0;
    return MERR_UNSUPPORTED;
  }
  WritePrivateData(c, mode, privateData);
  return MERR_NONE;
}

}  // namespace

}  // namespace opta_engine

using namespace opta_engine;

extern "C" {

uint32_t PREPROCESSOR_HalvexPrivateDataSize(PREPROCESSOR) { return kHalvexPrivateBytes; }

MERR_CODE PREPROCESSOR_HalvexSelect(PREPROCESSOR handle, uint32_t* privateData, int32_t* frames, uint32_t* count,
                                    uint32_t* found) {
  if (handle == nullptr || privateData == nullptr || frames == nullptr || count == nullptr || found == nullptr)
    return MERR_INVALID_PARAM;
  PreprocessorContext* c = static_cast<PreprocessorContext*>(handle);
  *count = 0;
  *found = 0;
  if (!RequestFinished(c) || c->frameCount < kMinBurstForChoice) return MERR_UNSUPPORTED;
  HalvexChooseFrames(c, frames, count, found);
  return ConfirmChoice(c, -1, kModeEngineReference, privateData, frames, count, found);
}

MERR_CODE PREPROCESSOR_HalvexSelect_FixRefImg(PREPROCESSOR handle, uint32_t* privateData, uint32_t reference,
                                              int32_t* frames, uint32_t* count, uint32_t* found) {
  if (handle == nullptr || privateData == nullptr || frames == nullptr || count == nullptr || found == nullptr)
    return MERR_INVALID_PARAM;
  PreprocessorContext* c = static_cast<PreprocessorContext*>(handle);
  *count = 0;
  *found = 0;
  if (!RequestFinished(c) || reference > static_cast<uint32_t>(kMaxFrames)) return MERR_UNSUPPORTED;
  HalvexChooseFramesFixedRef(c, static_cast<int32_t>(reference), frames, count, found);
  return ConfirmChoice(c, 0, kModeFixedReference, privateData, frames, count, found);
}

MERR_CODE PREPROCESSOR_HalvexCheck(PREPROCESSOR handle, int32_t position, QSVL_OFFSCREEN** images, int32_t n,
                                   int32_t* found) {
  if (handle == nullptr || found == nullptr) return MERR_INVALID_PARAM;
  CheckCandidates(static_cast<PreprocessorContext*>(handle), position, images, n, found);
  return MERR_NONE;
}

}  // extern "C"

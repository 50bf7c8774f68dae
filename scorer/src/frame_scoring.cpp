// Frame scoring and selection: checks a burst, measures every frame
// (global and moving-region sharpness, faces, eyes, smiles), turns the
// measures into one score per frame and picks the best frame and the N
// best. The f32 steps and fused multiply-adds are kept exactly, since
// they decide ties between frames.
#include <cmath>
#include <cstring>

#include "scorer/qopc_image.h"
#include "scorer_context.h"

namespace {

// A record is 412 bytes: ten entries of ten words fill words 0 to 99, and the face count follows
// in word 100.
constexpr int64_t kFaceRecordWords = 103;  // one frame's face record, i32 words
constexpr int64_t kFaceEntryWords = 10;
constexpr int64_t kFaceCountWord = 100;

bool ScoredFormat(uint32_t f) {
  return f == QSVL_FORMAT_I420 || f == QSVL_FORMAT_I422H || f == QSVL_FORMAT_NV12 ||
         f == QSVL_FORMAT_NV21;
}

// Assembling the value byte by byte fixes the order as little-endian and allows any alignment of
// p. The memcpy carries the sign bit over unchanged.
int32_t LoadI32(const uint8_t* p) {
  const uint32_t v = p[0] | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  int32_t s;
  std::memcpy(&s, &v, sizeof(s));
  return s;
}

// Sharpness x 10000, rounded half up in one fused step, truncated.
int64_t SharpnessUnits(float s) { return static_cast<int64_t>(std::fmaf(s, 10000.0f, 0.5f)); }

// Checks of one frame's face record against the frame size.
bool FacesValid(const QOPC_FACE* f, int64_t W, int64_t H, bool eyeSeen, bool smileSeen) {
  // A frame without faces passes even when its arrays are null.
  if (f->count <= 0) return true;
  if (f->rects == nullptr || f->orientation == nullptr) return false;
  // Once an earlier frame with faces supplied eye or smile data, later frames with faces must
  // supply it too, so their scores are counted on the same basis.
  if ((eyeSeen && f->eye == nullptr) || (smileSeen && f->smile == nullptr)) return false;
  for (int64_t j = 0; j < f->count; ++j) {
    const MRECT& r = f->rects[j];
    // Rectangles must be non-empty; right and bottom are exclusive, so they may equal W and H.
    if (!(0 <= r.left && r.left < r.right && r.right <= W && 0 <= r.top && r.top < r.bottom &&
          r.bottom <= H))
      return false;
    // The unsigned cast lets one comparison cover both ends, since a negative value would become
    // huge.
    if (static_cast<uint64_t>(f->orientation[j]) > 16) return false;
    if (f->eye != nullptr && static_cast<uint64_t>(f->eye[j]) > 2) return false;
    if (f->smile != nullptr && static_cast<uint64_t>(f->smile[j]) > 3) return false;
  }
  return true;
}

}  // namespace

// All arrays are slices of one block that starts at arrays[0], so only that pointer is freed.
// Clearing the rest makes a repeated call do nothing.
void ReleaseFrameArrays(QOPC_CONTEXT* ctx) {
  if (ctx->arrays[0] != nullptr) MMemFree(ctx->pool, ctx->arrays[0]);
  for (int i = 0; i < kArrCount; ++i) ctx->arrays[i] = nullptr;
}

// All frames are checked before the context is changed. Then the moving regions are prepared, the
// per-frame arrays allocated and the frames measured in order; RankImages later reads what is left
// in the context. params, and blur when given, must hold n entries.
MERR_CODE EvaluateImageList(QOPC_CONTEXT* ctx, const QSVL_OFFSCREEN* frames,
                            const QOPC_PARAM* params, const PREPROCESSOR_BLUR_DATA* blur,
                            int64_t n) {
  if (ctx == nullptr || frames == nullptr || params == nullptr || n < 1) return MERR_INVALID_PARAM;
  // The frame counter indexes the per-frame arrays: a context that has
  // already scored frames cannot take a second burst.
  if (ctx->framesDone != 0) return MERR_BAD_STATE;
  const int64_t W = frames[0].i32Width, H = frames[0].i32Height;
  if ((W & 1) || (H & 1) || params[0].face == nullptr) return MERR_INVALID_PARAM;
  // The first frame decides whether alignment data is required of every frame.
  const bool alignMode = params[0].align != nullptr;
  bool eyeSeen = false, smileSeen = false;
  for (int64_t k = 0; k < n; ++k) {
    const QSVL_OFFSCREEN& fr = frames[k];
    if (!ScoredFormat(fr.u32PixelArrayFormat) || fr.i32Width != W || fr.i32Height != H)
      return MERR_INVALID_PARAM;
    // refIndex must name a frame of this same burst.
    if (alignMode && (params[k].align == nullptr || params[k].align->refIndex < 0 ||
                      params[k].align->refIndex >= n))
      return MERR_INVALID_PARAM;
    const QOPC_FACE* f = params[k].face;
    if (f == nullptr || !FacesValid(f, W, H, eyeSeen, smileSeen)) return MERR_INVALID_PARAM;
    if (f->count > 0) {
      eyeSeen = eyeSeen || f->eye != nullptr;
      smileSeen = smileSeen || f->smile != nullptr;
    }
  }

  if (ctx->movingRects == nullptr) {
    if (AllocMovingBlock(ctx, n) != MERR_NONE) return MERR_NO_MEMORY;
  } else {
    // In mode 1 the regions belong to particular frames, so their number must equal n; otherwise
    // enough capacity will do. maskWidth must be positive because it is the divisor below.
    if (ctx->movingMode == 1) {
      if (ctx->movingCount != n || ctx->maskWidth <= 0) return MERR_INVALID_PARAM;
    } else if (ctx->movingCapacity < n) {
      return MERR_INVALID_PARAM;
    }
    if (ctx->movingMode == 1) {
      // Mask pixels to frame pixels, one factor for both axes.
      const float f = static_cast<float>(W) / static_cast<float>(ctx->maskWidth);
      auto scale = [f](int32_t v, int64_t limit) {
        // Rounds to the nearest pixel and limits the result to the frame. With W = 4000 and a mask
        // 400 wide the factor is 10, so 37 becomes 370.
        int64_t s = static_cast<int64_t>(std::fmaf(static_cast<float>(v), f, 0.5f));
        return static_cast<int32_t>(s < 0 ? 0 : (s > limit ? limit : s));
      };
      for (int64_t k = 0; k < n; ++k) {
        if (ctx->movingFlags[k] != 1) continue;
        MRECT& r = ctx->movingRects[k];
        // The rectangle is overwritten in place: from here on it is in frame pixels, the unit that
        // the sharpness call and the border test in RankImages work with.
        r = MRECT{scale(r.left, W), scale(r.top, H), scale(r.right, W), scale(r.bottom, H)};
      }
    }
  }

  if (static_cast<uint64_t>(n) > UINT64_MAX / (kArrCount * sizeof(int64_t))) return MERR_NO_MEMORY;
  // The zero fill matters: EvaluateFrame increments the counters from zero and reads a zero region
  // sharpness as "none measured".
  int64_t* block = static_cast<int64_t*>(ScorerAllocZeroed(ctx->pool, kArrCount * n * sizeof(int64_t)));
  if (block == nullptr) return MERR_NO_MEMORY;
  // With n = 5, array 2 starts at element 10 of the block.
  for (int i = 0; i < kArrCount; ++i) ctx->arrays[i] = block + i * n;
  ctx->frameWidth = W;
  ctx->frameHeight = H;

  // Supplied sharpness replaces the global measurement. It has to be stored before any frame is
  // evaluated, because EvaluateFrame also uses it as the fallback for the moving region.
  ctx->blurGiven = blur != nullptr ? 1 : 0;
  if (blur != nullptr)
    for (int64_t k = 0; k < n; ++k)
      ctx->arrays[kArrG][k] = LoadI32(blur[k].pBuf + offsetof(QOPC_BLURINFO, sharpness));

  for (int64_t k = 0; k < n; ++k) {
    const MERR_CODE rc = EvaluateFrame(ctx, &frames[k], params[k].face);
    // Frames finished before a failure stay counted in framesDone, and their arrays stay allocated
    // until ReleaseFrameArrays.
    if (rc != MERR_NONE) return rc;
  }
  return MERR_NONE;
}

// framesDone is both the slot to fill and the count of finished frames, so frames must arrive in
// burst order. It advances only on success. The arrays and moving flags must already be set up.
MERR_CODE EvaluateFrame(QOPC_CONTEXT* ctx, const QSVL_OFFSCREEN* frame, const QOPC_FACE* face) {
  const int64_t k = ctx->framesDone;
  if (!ScoredFormat(frame->u32PixelArrayFormat)) return MERR_INVALID_PARAM;
  int64_t* const* a = ctx->arrays;
  float s = 0.0f;
  if (ctx->movingFlags[k] == 1) {
    const MERR_CODE rc = imgEvaluateSharpness(ctx->pool, frame, &s, &ctx->movingRects[k]);
    if (rc != MERR_NONE) return rc;
    a[kArrR][k] = SharpnessUnits(s);
  }
  if (ctx->blurGiven == 0) {
    const MERR_CODE rc = imgEvaluateSharpness(ctx->pool, frame, &s, nullptr);
    if (rc != MERR_NONE) return rc;
    a[kArrG][k] = SharpnessUnits(s);
  }
  // Without a moving region, or with one measuring 0, the global value stands in, so this must
  // follow both measurements.
  if (a[kArrR][k] == 0) a[kArrR][k] = a[kArrG][k];
  if (face->count > 0) {
    a[kArrFaces][k] = face->count;
    for (int64_t j = 0; j < face->count; ++j) {
      // Counts orientations 13 to 16: smaller values wrap to huge unsigned numbers and fail the
      // test.
      if (static_cast<uint64_t>(face->orientation[j] - 13) <= 3) ++a[kArrProfile][k];
      if (face->eye != nullptr) {
        // Undetermined eyes raise neither counter; RankImages recovers their number from the face
        // count.
        a[kArrOpen][k] += face->eye[j] == QOPC_EYE_OPEN;
        a[kArrClosed][k] += face->eye[j] == QOPC_EYE_CLOSED;
      }
      if (face->smile != nullptr) {
        a[kArrSmile][k] += face->smile[j] == QOPC_SMILE_SMILE;
        a[kArrBigSmile][k] += face->smile[j] == QOPC_SMILE_BIG;
      }
    }
  }
  ++ctx->framesDone;
  return MERR_NONE;
}

// Decodes the stored face records into ordinary parameters and hands them to EvaluateImageList.
// The decoded data and the parameters are temporary and released before returning.
MERR_CODE EvaluateImageListWithFaces(QOPC_CONTEXT* ctx, const QSVL_OFFSCREEN* frames,
                                     const QOPC_BUFFER* block,
                                     const PREPROCESSOR_BLUR_DATA* blur, int64_t n) {
  if (ctx == nullptr || frames == nullptr || block == nullptr || n < 1 || block->data == nullptr)
    return MERR_INVALID_PARAM;
  Preprocessor_Data* data = nullptr;
  MERR_CODE rc = ReadProcessorData(ctx->pool, &data, block->data, static_cast<int32_t>(block->size));
  if (rc != MERR_NONE) return rc;
  // One record is read per frame, so the counts must agree.
  if (data->frameCount != static_cast<uint64_t>(n)) {
    FreeProcessorData(ctx->pool, &data);
    return MERR_INVALID_PARAM;
  }
  QOPC_PARAM* params = static_cast<QOPC_PARAM*>(ScorerAllocZeroed(ctx->pool, n * sizeof(QOPC_PARAM)));
  if (params == nullptr || allocParamsFace(ctx->pool, params, n) != MERR_NONE) {
    if (params != nullptr) MMemFree(ctx->pool, params);
    FreeProcessorData(ctx->pool, &data);
    return MERR_NO_MEMORY;
  }
  rc = MERR_NONE;
  for (int64_t k = 0; k < n && rc == MERR_NONE; ++k) {
    const uint8_t* rec = data->faceRecords + k * kFaceRecordWords * 4;
    QOPC_FACE* f = params[k].face;
    const int32_t count = LoadI32(rec + kFaceCountWord * 4);
    // The record holds ten face entries: a larger count cannot be read.
    if (count > QOPC_MAX_FACES) {
      rc = MERR_INVALID_PARAM;
      break;
    }
    // A zero or negative count skips the loop below and is later treated as no faces.
    f->count = count;
    for (int32_t j = 0; j < count; ++j) {
      const uint8_t* e = rec + j * kFaceEntryWords * 4;
      // Words 0 to 3 are the rectangle, word 4 the orientation, word 5 the smile and word 6 the
      // eye state.
      f->rects[j] = MRECT{LoadI32(e), LoadI32(e + 4), LoadI32(e + 8), LoadI32(e + 12)};
      f->orientation[j] = static_cast<uint32_t>(LoadI32(e + 16));
      const int32_t smile = LoadI32(e + 20), eye = LoadI32(e + 24);
      // Unknown eye and smile codes become "undetermined" rather than rejecting the burst.
      f->eye[j] = eye == 0 ? QOPC_EYE_CLOSED : (eye == 1 ? QOPC_EYE_OPEN : QOPC_EYE_UNDETERMINED);
      f->smile[j] = smile == 30   ? QOPC_SMILE_SMILE
                    : smile == 80 ? QOPC_SMILE_BIG
                    : smile == 0  ? QOPC_SMILE_NONE
                                  : QOPC_SMILE_UNDETERMINED;
    }
  }
  if (rc == MERR_NONE) rc = EvaluateImageList(ctx, frames, params, blur, n);
  FreeProcessorData(ctx->pool, &data);
  freeParamsFace(ctx->pool, params, n);
  MMemFree(ctx->pool, params);
  return rc;
}

// Rescales in place so that the largest value lands just under 10000: {50, 200} becomes {2499,
// 9999}, since the added 0.0001 and the truncation keep it from reaching 10000. That small term
// also prevents a division by zero when the maximum is 0.
void NormalizeScores(int64_t* v, int64_t count) {
  if (count < 1) return;
  int64_t max = v[0];
  for (int64_t i = 1; i < count; ++i)
    if (v[i] > max) max = v[i];
  // Dividing by a negative maximum would turn the values positive and reverse their order, so an
  // all-negative list becomes zeros.
  if (max < 0) {
    for (int64_t i = 0; i < count; ++i) v[i] = 0;
    return;
  }
  const double denom = static_cast<double>(max) + 0.0001;
  for (int64_t i = 0; i < count; ++i)
    v[i] = static_cast<int64_t>(static_cast<double>(static_cast<float>(v[i])) / denom * 10000.0);
}

// Works on the frames counted in framesDone and overwrites the stored sharpness and area values
// with normalized ones. result->indices must have room for N entries, and N is lowered when fewer
// frames exist.
MERR_CODE RankImages(QOPC_CONTEXT* ctx, QOPC_RESULT* result) {
  int64_t N = result->N;
  if (N <= 0 || result->indices == nullptr) return MERR_INVALID_PARAM;
  const int64_t count = ctx->framesDone;
  if (count < 1 || ctx->arrays[0] == nullptr) return MERR_INVALID_PARAM;
  if (N > count) {
    N = count;
    result->N = N;
  }
  int64_t* const* a = ctx->arrays;
  NormalizeScores(a[kArrG], count);
  NormalizeScores(a[kArrR], count);
  const bool moving = ctx->movingMode == 1;
  int64_t* area = ctx->movingAreas;
  if (moving) {
    NormalizeScores(area, count);
    for (int64_t k = 0; k < count; ++k) {
      // Large and small regions are snapped to the ends of the scale. Areas 900, 500 and 100
      // normalize to 9999, 5555 and 1111, then become 10000, 5555 and 0.
      if (static_cast<float>(area[k]) > 8000.0f)
        area[k] = 10000;
      else if (static_cast<float>(area[k]) < 2000.0f)
        area[k] = 0;
    }
  }
  const int64_t W = ctx->frameWidth, H = ctx->frameHeight;
  // The border band is a tenth of each side. It truncates to 0 for very small frames, which is why
  // the divisions below test it first.
  const int64_t mx = static_cast<int64_t>(static_cast<float>(W) * 0.1f);
  const int64_t my = static_cast<int64_t>(static_cast<float>(H) * 0.1f);

  int64_t* score = a[kArrScore];
  for (int64_t k = 0; k < count; ++k) {
    float pen = 0.0f;
    if (moving) {
      // How deep the rectangle reaches into the border band on each side,
      // as a fraction of the band's width.
      const MRECT& r = ctx->movingRects[k];
      float s = 0.0f;
      if (mx > 0) {
        if (r.left < mx) s = static_cast<float>(mx - r.left) / static_cast<float>(mx);
        if (r.right > W - mx) s += static_cast<float>(r.right - (W - mx)) / static_cast<float>(mx);
      }
      if (my > 0) {
        if (r.top < my) s += static_cast<float>(my - r.top) / static_cast<float>(my);
        if (r.bottom > H - my) s += static_cast<float>(r.bottom - (H - my)) / static_cast<float>(my);
      }
      // Each side contributes a quarter, so a region reaching fully through one band costs 2500.
      // In a frame 4000 wide the band is 400, and left = 100 gives 0.75 and a penalty of 1875.
      pen = (s * 0.25f) * 10000.0f;
    }
    const int64_t nf = a[kArrFaces][k], op = a[kArrOpen][k], cl = a[kArrClosed][k];
    // cl + op - nf is minus the number of faces with undetermined eyes, costing 100 each. Two
    // faces, one open-eyed and smiling and one with closed eyes, give -10000 + 500 + 0 + 500 +
    // 1000 = -8000.
    const int64_t face = -10000 * cl + 500 * op + 100 * (cl + op - nf) + 500 * a[kArrSmile][k] +
                         1000 * a[kArrBigSmile][k] + 500 * nf - 300 * a[kArrProfile][k];
    const int64_t sum = static_cast<int64_t>(static_cast<float>(a[kArrG][k]) * 0.8f) + face +
                        static_cast<int64_t>(static_cast<float>(a[kArrR][k]) * 1.2f) + 10000 +
                        (moving ? area[k] : 0);
    // The bonus far exceeds the sharpness and area terms, so a frame with faces normally ranks
    // above one without, even with several closed eyes.
    const float bonus = nf >= 1 ? 1000000.0f : 0.0f;
    score[k] = static_cast<int64_t>((static_cast<float>(sum) - pen) + bonus);
  }

  // The strict comparison keeps the earliest frame on a tie.
  int64_t best = 0;
  for (int64_t k = 1; k < count; ++k)
    if (score[k] > score[best]) best = k;
  result->best = best;
  int64_t* out = result->indices;
  if (N <= 1) {
    out[0] = best;
    return MERR_NONE;
  }

  // One zeroed block holds three arrays: a working copy of the scores, the frame index behind each
  // entry, and the marks of chosen frames.
  int64_t* t = static_cast<int64_t*>(ScorerAllocZeroed(ctx->pool, 3 * count * sizeof(int64_t)));
  if (t == nullptr) return MERR_NO_MEMORY;
  int64_t* pos = t + count;
  int64_t* chosen = pos + count;
  for (int64_t i = 0; i < count; ++i) {
    t[i] = score[i];
    pos[i] = i;
  }
  // A partial selection sort that stops after N picks. Scores {5, 9, 7} with N = 2 pick frame 1,
  // then frame 2.
  for (int64_t k = 0; k < N; ++k) {
    int64_t m = k;
    for (int64_t i = k + 1; i < count; ++i)
      if (t[i] > t[m]) m = i;
    if (m != k) {
      // The displaced entry moves into the freed slot m. Slot k needs no update, because later
      // rounds start beyond it.
      t[m] = t[k];
      out[k] = pos[m];
      pos[m] = pos[k];
    } else {
      out[k] = pos[k];
    }
    chosen[out[k]] = 1;
  }
  // The picks are rewritten in ascending frame order, so indices does not show their ranking; the
  // top frame is found in result->best.
  int64_t j = 0;
  for (int64_t i = 0; i < count; ++i)
    if (chosen[i] != 0) out[j++] = i;
  MMemFree(ctx->pool, t);
  return MERR_NONE;
}

// The background codebook: per-pixel colour clusters over the aligned
// half-size frames, the background image from the most frequent cluster,
// the optional per-pixel threshold image, and the four-band workers.
#include "engine/background_codebook.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/mthread.h"

namespace {

// Learns which colours keep coming back at each pixel of a run of I444 frames and paints the
// background from the most frequent one. Update puts each frame pixel into one of a few clusters,
// held as a count plus Y, U and V sums, and BuildBackImage reads out the rounded mean of the
// fullest cluster. Work is split by rows into bands that share the codebook but no cells, so the
// four threads take no locks. Within a band, updates come first, then the background, then the
// thresholds. Counts persist between calls until CleanData clears them.
constexpr int32_t kCodewords = 5;
constexpr int32_t kWorkers = 4;
// Also the limit that keeps the sums within 16 bits: 255 samples of value 255 add up to 65025.
constexpr uint8_t kMaxCount = 255;

struct Band {
  int32_t first, end;  // rows first..end-1
};

// Gives the first rem bands one extra row, so the bands cover top..bottom without gap or overlap.
// Ten rows over four bands give q = 2 and rem = 2, hence rows 0..2, 3..5, 6..7 and 8..9. With
// fewer rows than bands the last bands are empty (first == end).
Band BandRows(const IMAGEPREPROCESS_CODEBOOK* cb, int32_t band, int32_t bands) {
  const int32_t rows = cb->bottom - cb->top;
  const int32_t q = rows / bands, rem = rows - q * bands;
  const int32_t first = cb->top + q * band + std::min(band, rem);
  return Band{first, first + q + (band < rem ? 1 : 0)};
}

// The size must equal the codebook's, because cells and pixels are addressed with the same x and
// y. Chroma rows need the full width too, as I444 does not subsample them.
bool ImageFits(const IMAGEPREPROCESS_CODEBOOK* cb, const QSVL_OFFSCREEN* im) {
  if (im == nullptr || im->u32PixelArrayFormat != QSVL_FORMAT_I444 || im->i32Width != cb->width ||
      im->i32Height != cb->height)
    return false;
  for (int p = 0; p < 3; ++p)
    if (im->ppu8Plane[p] == nullptr || im->pi32Pitch[p] < cb->width) return false;
  return true;
}

bool BandUsable(const IMAGEPREPROCESS_CODEBOOK* cb, int32_t band, int32_t bands) {
  return cb != nullptr && bands >= 1 && band >= 0 && band < bands;
}

// Rounds to nearest by adding half the count: sum 31 over 2 samples gives (31 + 1) / 2 = 16. The
// count must not be zero, so callers test it first.
inline int32_t Mean(uint32_t sum, uint32_t count) { return static_cast<int32_t>((sum + count / 2) / count); }

inline const uint8_t* Row(const QSVL_OFFSCREEN* im, int p, int32_t y) {
  return im->ppu8Plane[p] + static_cast<ptrdiff_t>(y) * im->pi32Pitch[p];
}
inline uint8_t* Row(QSVL_OFFSCREEN* im, int p, int32_t y) {
  return im->ppu8Plane[p] + static_cast<ptrdiff_t>(y) * im->pi32Pitch[p];
}

// For each pixel, slot ends as -2 when a cluster took the sample, as an index when an empty
// codeword was met, and as -1 when all K are taken and none matches. The first cluster within
// tolerance wins, not the nearest one.
void UpdateBand(IMAGEPREPROCESS_CODEBOOK* cb, const QSVL_OFFSCREEN* frame, Band b) {
  const int32_t K = cb->codewords;
  for (int32_t y = b.first; y < b.end; ++y) {
    const uint8_t *py = Row(frame, 0, y), *pu = Row(frame, 1, y), *pv = Row(frame, 2, y);
    for (int32_t x = cb->left; x < cb->right; ++x) {
      // The K codewords of one pixel are adjacent, so a step in x moves K cells and a step in y
      // moves stride cells.
      const size_t base = static_cast<size_t>(y) * cb->stride + static_cast<size_t>(x) * K;
      uint8_t* cnt = cb->counts + base;
      uint16_t *sy = cb->sumY + base, *su = cb->sumU + base, *sv = cb->sumV + base;
      const int32_t Y = py[x], U = pu[x], V = pv[x];
      int32_t slot = -1;
      for (int32_t k = 0; k < K; ++k) {
        // Codewords fill from index 0 and are not emptied singly, so the first zero count means
        // there is nothing further to compare.
        if (cnt[k] == 0) {
          slot = k;
          break;
        }
        if (std::abs(Mean(sy[k], cnt[k]) - Y) <= cb->toleranceY && std::abs(Mean(su[k], cnt[k]) - U) <= cb->toleranceU &&
            std::abs(Mean(sv[k], cnt[k]) - V) <= cb->toleranceV) {
          // A full count stops growing; the cluster's mean stays as it is.
          if (cnt[k] < kMaxCount) {
            cnt[k] = static_cast<uint8_t>(cnt[k] + 1);
            sy[k] = static_cast<uint16_t>(sy[k] + Y);
            su[k] = static_cast<uint16_t>(su[k] + U);
            sv[k] = static_cast<uint16_t>(sv[k] + V);
          }
          slot = -2;
          break;
        }
      }
      if (slot == -2) continue;
      // No room left: the cluster with the fewest samples gives way, the lowest index on a tie.
      // Counts 9, 3, 7, 3, 5 give slot 1.
      if (slot == -1) {
        slot = 0;
        for (int32_t k = 1; k < K; ++k)
          if (cnt[k] < cnt[slot]) slot = k;
      }
      // Assigning rather than adding starts the cluster afresh, which drops the replaced colour
      // and also covers new cells, whose sums were not initialised.
      cnt[slot] = 1;
      sy[slot] = static_cast<uint16_t>(Y);
      su[slot] = static_cast<uint16_t>(U);
      sv[slot] = static_cast<uint16_t>(V);
    }
  }
}

void BuildBand(const IMAGEPREPROCESS_CODEBOOK* cb, QSVL_OFFSCREEN* image, Band b) {
  const int32_t K = cb->codewords;
  for (int32_t y = b.first; y < b.end; ++y) {
    uint8_t *oy = Row(image, 0, y), *ou = Row(image, 1, y), *ov = Row(image, 2, y);
    for (int32_t x = cb->left; x < cb->right; ++x) {
      const size_t base = static_cast<size_t>(y) * cb->stride + static_cast<size_t>(x) * K;
      const uint8_t* cnt = cb->counts + base;
      // Nothing was learned here. The pixel is zeroed in all three planes, and Mean is spared a
      // division by zero.
      if (cnt[0] == 0) {
        oy[x] = ou[x] = ov[x] = 0;
        continue;
      }
      int32_t best = 0;
      // The strict comparison keeps the lower index on a tie.
      for (int32_t k = 1; k < K && cnt[k] != 0; ++k)
        if (cnt[k] > cnt[best]) best = k;
      oy[x] = static_cast<uint8_t>(Mean(cb->sumY[base + best], cnt[best]));
      ou[x] = static_cast<uint8_t>(Mean(cb->sumU[base + best], cnt[best]));
      ov[x] = static_cast<uint8_t>(Mean(cb->sumV[base + best], cnt[best]));
    }
  }
}

// Per-pixel change thresholds from the frames that agree with the background.
void ThresholdBand(const IMAGEPREPROCESS_CODEBOOK* cb, QSVL_OFFSCREEN* const* frames, int32_t n,
                   const QSVL_OFFSCREEN* bg, QSVL_OFFSCREEN* thr, Band b) {
  // With 20 frames strong is 10 and weak is 6: 11 or more agreeing frames give measured
  // thresholds, 7 to 10 give the plain tolerances, fewer give 128. Below 8 frames the steps are 4
  // and 3, so with one or two frames each pixel gets 128.
  const int32_t strong = n < 8 ? 3 : n / 2, weak = n < 8 ? 2 : n / 4 + 1;
  for (int32_t y = b.first; y < b.end; ++y) {
    for (int32_t x = cb->left; x < cb->right; ++x) {
      int32_t m = 0, S[3] = {0, 0, 0};
      const int32_t ref[3] = {Row(bg, 0, y)[x], Row(bg, 1, y)[x], Row(bg, 2, y)[x]};
      for (int32_t f = 0; f < n; ++f) {
        const int32_t d[3] = {std::abs(Row(frames[f], 0, y)[x] - ref[0]), std::abs(Row(frames[f], 1, y)[x] - ref[1]),
                              std::abs(Row(frames[f], 2, y)[x] - ref[2])};
        // A frame that leaves the background in one channel is skipped whole, so passing objects
        // do not widen the threshold.
        if (d[0] > cb->toleranceY || d[1] > cb->toleranceU || d[2] > cb->toleranceV) continue;
        ++m;
        for (int p = 0; p < 3; ++p) S[p] += d[p];
      }
      int32_t t[3];
      if (n >= 1 && m > strong) {
        // Half the mean distance, rounded, taken over m - 2; m > strong >= 3 keeps the divisor
        // positive. With m = 10, S = 90 gives (8 + 90) / 16 = 6, while S = 40 gives 3, which the
        // floor below lifts to 4 for Y.
        for (int p = 0; p < 3; ++p) t[p] = ((m - 2) + S[p]) / (2 * (m - 2));
        t[0] = std::max(t[0], 4);
        t[1] = std::max(t[1], 2);
        t[2] = std::max(t[2], 2);
      } else if (n >= 1 && m > weak) {
        t[0] = cb->toleranceY, t[1] = cb->toleranceU, t[2] = cb->toleranceV;
      } else {
        t[0] = t[1] = t[2] = 128;
      }
      for (int p = 0; p < 3; ++p) Row(thr, p, y)[x] = static_cast<uint8_t>(std::min(t[p], 255));
    }
  }
}

// One worker's orders. The pointers are borrowed from the caller, and the jobs of one call differ
// only in band.
struct CodeBookJob {
  uint32_t bands;
  uint32_t band;
  uint32_t n;
  QSVL_OFFSCREEN* const* frames;
  IMAGEPREPROCESS_CODEBOOK* codebook;
  QSVL_OFFSCREEN* background;
  QSVL_OFFSCREEN* threshold;
};

// The thresholds read background pixels that this same band has just written, so no worker waits
// for another. The status codes can be dropped because the caller checks the codebook and the
// images before it starts a thread.
void* CodeBookThreadProc(void* arg) {
  const CodeBookJob* j = static_cast<const CodeBookJob*>(arg);
  for (uint32_t f = 0; f < j->n; ++f)
    ImagePreprocess_CodeBook_Update(j->codebook, j->frames[f], static_cast<int32_t>(j->band),
                                    static_cast<int32_t>(j->bands));
  ImagePreprocess_CodeBook_BuildBackImage(j->codebook, j->background, static_cast<int32_t>(j->band),
                                          static_cast<int32_t>(j->bands));
  if (j->threshold)
    ThresholdBand(j->codebook, j->frames, static_cast<int32_t>(j->n), j->background, j->threshold,
                  BandRows(j->codebook, static_cast<int32_t>(j->band), static_cast<int32_t>(j->bands)));
  return nullptr;
}

}  // namespace

extern "C" {

IMAGEPREPROCESS_CODEBOOK* ImagePreprocess_CreateCodeBook(MMEM_POOL pool, int32_t width, int32_t height) {
  // The upper bound keeps stride, at most 5 << 20, within int32_t.
  if (width < 1 || height < 1 || width > (1 << 20) || height > (1 << 20)) return nullptr;
  auto* cb = static_cast<IMAGEPREPROCESS_CODEBOOK*>(MMemAlloc(pool, sizeof(IMAGEPREPROCESS_CODEBOOK)));
  if (!cb) return nullptr;
  // Null pointers let ImagePreprocess__FreeCodeBook take a half-built codebook after a failed
  // allocation; top and left also get their 0 here.
  std::memset(cb, 0, sizeof *cb);
  cb->codewords = kCodewords;
  cb->toleranceY = 15;
  cb->toleranceU = 8;
  cb->toleranceV = 8;
  // The width is rounded up to a multiple of 4 pixels: 10 pixels take 12 * 5 = 60 cells per row.
  cb->stride = ((width + 3) >> 2) * 4 * kCodewords;
  cb->width = width;
  cb->height = height;
  cb->right = width;
  cb->bottom = height;
  const size_t cells = static_cast<size_t>(height) * static_cast<size_t>(cb->stride);
  cb->counts = static_cast<uint8_t*>(MMemAlloc(pool, cells));
  cb->sumY = static_cast<uint16_t*>(MMemAlloc(pool, cells * 2));
  cb->sumU = static_cast<uint16_t*>(MMemAlloc(pool, cells * 2));
  cb->sumV = static_cast<uint16_t*>(MMemAlloc(pool, cells * 2));
  if (!cb->counts || !cb->sumY || !cb->sumU || !cb->sumV) {
    ImagePreprocess__FreeCodeBook(pool, cb);
    return nullptr;
  }
  // Clearing the counts is enough, since a zero count keeps the sums of that cell from being read.
  std::memset(cb->counts, 0, cells);
  return cb;
}

void ImagePreprocess__FreeCodeBook(MMEM_POOL pool, IMAGEPREPROCESS_CODEBOOK* cb) {
  if (!cb) return;
  if (cb->counts) MMemFree(pool, cb->counts);
  if (cb->sumY) MMemFree(pool, cb->sumY);
  if (cb->sumU) MMemFree(pool, cb->sumU);
  if (cb->sumV) MMemFree(pool, cb->sumV);
  MMemFree(pool, cb);
}

// Forgets what was learned but keeps the memory. Call it between unrelated runs, or the old counts
// still weigh in the next background.
MERR_CODE ImagePreprocess_CodeBook_CleanData(IMAGEPREPROCESS_CODEBOOK* cb) {
  if (!cb) return MERR_INVALID_PARAM;
  for (int32_t y = cb->top; y < cb->bottom; ++y)
    std::memset(cb->counts + static_cast<size_t>(y) * cb->stride, 0, static_cast<size_t>(cb->stride));
  cb->framesAdded = 0;
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_CodeBook_Update(IMAGEPREPROCESS_CODEBOOK* cb, const QSVL_OFFSCREEN* frame, int32_t band,
                                          int32_t bands) {
  if (!BandUsable(cb, band, bands) || !ImageFits(cb, frame)) return MERR_INVALID_PARAM;
  UpdateBand(cb, frame, BandRows(cb, band, bands));
  // Band 0 alone counts the frame, so a frame split over several bands counts once and a single
  // worker writes the field.
  if (band == 0) cb->framesAdded += 1;
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_CodeBook_BuildBackImage(const IMAGEPREPROCESS_CODEBOOK* cb, QSVL_OFFSCREEN* image,
                                                  int32_t band, int32_t bands) {
  if (!BandUsable(cb, band, bands) || !ImageFits(cb, image)) return MERR_INVALID_PARAM;
  BuildBand(cb, image, BandRows(cb, band, bands));
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_CodeBook_SetFrame(IMAGEPREPROCESS_CODEBOOK* cb, const QSVL_OFFSCREEN* frame) {
  return ImagePreprocess_CodeBook_Update(cb, frame, 0, 1);
}

MERR_CODE ImagePreprocess_CodeBook_GetBackImage(const IMAGEPREPROCESS_CODEBOOK* cb, QSVL_OFFSCREEN* image) {
  return ImagePreprocess_CodeBook_BuildBackImage(cb, image, 0, 1);
}

// Adds the frames to whatever the codebook already holds; with n = 0 the background comes from
// earlier updates alone. A null threshold skips that step.
MERR_CODE ImagePreprocess_CodeBook_GetBackImageAndThreshold(IMAGEPREPROCESS_CODEBOOK* cb,
                                                            QSVL_OFFSCREEN* const* frames, int32_t n,
                                                            QSVL_OFFSCREEN* background, QSVL_OFFSCREEN* threshold) {
  if (!cb || n < 0 || (n > 0 && !frames) || !ImageFits(cb, background) || (threshold && !ImageFits(cb, threshold)))
    return MERR_INVALID_PARAM;
  for (int32_t f = 0; f < n; ++f)
    if (!ImageFits(cb, frames[f])) return MERR_INVALID_PARAM;
  CodeBookJob jobs[kWorkers];
  // Zero marks a thread that was not started, which the waiting loop below relies on.
  MTHREAD threads[kWorkers] = {};
  MERR_CODE rc = MERR_NONE;
  for (int32_t w = 0; w < kWorkers; ++w) {
    jobs[w] = CodeBookJob{kWorkers, static_cast<uint32_t>(w), static_cast<uint32_t>(n), frames, cb, background,
                          threshold};
    threads[w] = QMOR_MThreadCreate(CodeBookThreadProc, &jobs[w]);
    if (threads[w] == 0) {
      rc = MERR_THREAD_CREATE;
      break;
    }
  }
  // Started workers are waited for even after a failed creation, because they read jobs, which
  // lives on this stack. Bands that got no worker keep their old pixels.
  for (int32_t w = 0; w < kWorkers; ++w)
    if (threads[w] != 0) QMOR_MWaitForSingleThread(threads[w], 10000000);
  return rc;
}

MERR_CODE ImagePreprocess_CodeBook_GetBackImageBatch(IMAGEPREPROCESS_CODEBOOK* cb, QSVL_OFFSCREEN* const* frames,
                                                     int32_t n, QSVL_OFFSCREEN* background) {
  return ImagePreprocess_CodeBook_GetBackImageAndThreshold(cb, frames, n, background, nullptr);
}

}  // extern "C"

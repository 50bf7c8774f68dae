// Decodes a bound cascade's packed words into the records of a prepared
// cascade and runs its stages over a window: the arithmetic of the window
// classifiers (cascade_window_eval.h), with each feature's corners, weight
// and bin scale looked up instead of unpacked and recomputed per window.
#include "prepared_cascade.h"

#include "cascade_window_eval.h"

namespace qsmbd {

namespace {

int16_t Cell(int32_t x, int32_t y) { return static_cast<int16_t>(x + y * kIntegralRow); }

void Corners(int16_t* out, int32_t x, int32_t y, int32_t w, int32_t h) {
  out[0] = Cell(x, y);
  out[1] = Cell(x + w, y);
  out[2] = Cell(x, y + h);
  out[3] = Cell(x + w, y + h);
}

// The rectangles of one packed feature of the given kind (the value table
// of the classifiers: b is the weighted rectangle, a the subtracted one).
PreparedFeature Decode(int32_t kind, uint32_t word) {
  const PackedFeature f = UnpackFeature(word);
  const int32_t w = f.w, h = f.h;
  PreparedFeature p{};
  auto set = [&](int32_t bx, int32_t by, int32_t bw, int32_t bh, int32_t m, int32_t aw, int32_t ah) {
    Corners(p.b, bx, by, bw, bh);
    Corners(p.a, f.x1, f.y1, aw, ah);
    p.m = static_cast<int16_t>(m);
  };
  switch (kind) {
    case 0: set(f.x1, f.y1, w, h, 2, 2 * w, h); break;
    case 1: set(f.x1, f.y1, w, h, 2, w, 2 * h); break;
    case 2: set(f.x1 + w, f.y1, w, h, 3, 3 * w, h); break;
    case 3: set(f.x1, f.y1 + h, w, h, 3, w, 3 * h); break;
    case 4:
      set(f.x1, f.y1, w, h, 2, 2 * w, 2 * h);
      p.cTop = Cell(f.x1 + 2 * w, f.y1 + h);
      p.cLeft = Cell(f.x1 + w, f.y1 + 2 * h);
      break;
    case 5: set(f.x2, f.y2, w, h, 1, w, h); break;
    case 6: set(f.x2, f.y2, h, w, 1, w, h); break;
    case 7: set(f.x2, f.y2, w, h, 3, 3 * w, h); break;
    case 8: set(f.x2, f.y2, w, h, 3, w, 3 * h); break;
    case 9: set(f.x2, f.y2, w, h, 4, 4 * w, h); break;
    case 10: set(f.x2, f.y2, w, h, 4, w, 4 * h); break;
    case 11: set(f.x2, f.y2, w, h, 2, 2 * w, h); break;
    default: set(f.x2, f.y2, w, h, 2, w, 2 * h); break;  // 12
  }
  return p;
}

inline int32_t Rect(const uint16_t* p, int16_t tl, int16_t tr, int16_t bl, int16_t br) {
  return static_cast<uint16_t>(p[tl] - p[tr] - p[bl] + p[br]);
}

// The lookup values of records [f, end) summed with 32-bit wrap-around.
template <bool kQuad>
inline uint32_t Accumulate(const PreparedFeature* f, const PreparedFeature* end, const int32_t* lut,
                           const uint16_t* base, uint32_t factor) {
  uint32_t s = 0;
  for (; f < end; ++f, lut += kLutBins) {
    int32_t v = f->m * Rect(base, f->b[0], f->b[1], f->b[2], f->b[3]) -
                Rect(base, f->a[0], f->a[1], f->a[2], f->a[3]);
    if (kQuad) v += 2 * Rect(base, f->b[3], f->cTop, f->cLeft, f->a[3]);
    s += static_cast<uint32_t>(FeatureLutValue(lut, f->offset, f->binScale, v, static_cast<int32_t>(factor)));
  }
  return s;
}

}  // namespace

void PreparedCascade::Prepare(const qfHidCascade* c, bool compress) {
  cascade_ = c;
  compress_ = compress;
  usable_ = false;
  stageCount_ = 0;
  if (!c || c->stageCount < 0 || c->stageCount > kMaxStages) return;
  int32_t n = 0;
  for (int32_t i = 0; i < c->stageCount; ++i) {
    const qfHidStage& st = c->stages[i];
    PreparedStage& ps = stages_[i];
    ps.threshold = st.threshold;
    ps.first = n;
    ps.luts = st.luts;
    // The features in the order the classifiers take them: kind by kind,
    // never past the stage's count.
    int32_t k = 0;
    for (int32_t kind = 0; kind < kFeatureKinds; ++kind) {
      if (kind == 4) ps.quadFrom = n;
      for (int32_t j = 0; j < st.kindCount[kind] && k < st.count; ++j, ++k) {
        if (n >= capacity_) return;
        PreparedFeature& p = features_[n++];
        p = Decode(kind, st.packed[k]);
        p.offset = st.bins[k].offset;
        p.binScale = compress ? st.bins[k].scale : SmileBinScale(st.bins[k].scale);
      }
      if (kind == 4) ps.quadTo = n;
    }
    ps.end = n;
  }
  stageCount_ = c->stageCount;
  usable_ = true;
}

int32_t PreparedCascade::RunStages(const uint16_t* base, int32_t factor, int32_t first,
                                   int32_t last, int64_t* acc) const {
  // A Compress integral's doubled values: 2v x factor = v x 2 factor mod 2^32.
  const uint32_t fac = static_cast<uint32_t>(factor) * (compress_ ? 2u : 1u);
  for (int32_t i = first; i < last; ++i) {
    const PreparedStage& st = stages_[i];
    const PreparedFeature* f = features_;
    const int32_t* quadLuts = st.luts + static_cast<ptrdiff_t>(st.quadFrom - st.first) * kLutBins;
    const int32_t* tailLuts = st.luts + static_cast<ptrdiff_t>(st.quadTo - st.first) * kLutBins;
    const int32_t sum = Wrap32(Accumulate<false>(f + st.first, f + st.quadFrom, st.luts, base, fac) +
                               Accumulate<true>(f + st.quadFrom, f + st.quadTo, quadLuts, base, fac) +
                               Accumulate<false>(f + st.quadTo, f + st.end, tailLuts, base, fac));
    if (sum <= st.threshold) return i + 1;
    *acc += static_cast<int64_t>(sum) - st.threshold;
  }
  return -1;
}

}  // namespace qsmbd

// Validation and read-back of cascade tables: walks a table stage by stage
// exactly to its size and checks what the loaders and evaluators take on
// trust (counts, feature shapes and arrangements, window bounds at every
// scale, levels, table entries, and a mirrored table's agreement with its
// base).
#include <cstring>

#include "cascade_tables.h"
#include "qf_cascade.h"
#include "qf_haar_eval.h"

namespace facedetect_tables {

namespace {
// Four 32-bit words: model word, stage count, width and height.
constexpr size_t kHeader = 16;
// The limit, 4194304, applies to the running total over all stages and is checked before a stage's
// records are stored.
constexpr int64_t kMaxFeatures = 1 << 22;

// A cursor over the table bytes. Apart from ReadLut, the read methods do not check the length, so
// a matching Has call must come first. Values are copied with memcpy because the words need not be
// aligned, and they are taken in the machine's own byte order.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Comparing with the remaining length avoids the overflow that pos_ + n could have. The
  // subtraction cannot wrap as long as every read was covered by a check, since pos_ then never
  // passes size_.
  bool Has(size_t n) const { return n <= size_ - pos_; }
  uint32_t U32() {
    uint32_t v;
    std::memcpy(&v, data_ + pos_, 4);
    pos_ += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint16_t U16() {
    uint16_t v;
    std::memcpy(&v, data_ + pos_, 2);
    pos_ += 2;
    return v;
  }
  HaarRect Rect() {
    HaarRect r{data_[pos_], data_[pos_ + 1], data_[pos_ + 2], data_[pos_ + 3]};
    pos_ += 4;
    return r;
  }
  // Checks its own length and leaves both the table and the position untouched when too few bytes
  // remain.
  bool ReadLut(Lut* lut) {
    if (!Has(2 * kBins)) return false;
    for (int i = 0; i < kBins; ++i) (*lut)[i] = static_cast<int16_t>(U16());
    return true;
  }
  size_t pos() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Kinds 2 and 6 keep their lookup tables in the first block of a stage, which a mirrored table
// also carries. The other kinds use the second block, which a mirrored table leaves out.
bool InBlock1Kind(int kind) { return kind == 2 || kind == 6; }

// Keeps only the first message, and returns false so that a caller can report and leave in one
// statement.
bool Fail(TableReport* r, const std::string& msg) {
  r->ok = false;
  if (r->error.empty()) r->error = msg;
  return false;
}

std::string Where(size_t stage, size_t feature) {
  return "stage " + std::to_string(stage) + " feature " + std::to_string(feature) + ": ";
}

// Refuses only -32768, the one 16-bit value whose negation does not fit in 16 bits.
bool LutOk(const Lut& lut) {
  for (int16_t v : lut)
    if (v < -32767) return false;
  return true;
}

// The bytes are widened to int before the addition, so 250 + 10 is compared as 260 and does not
// wrap to 4. The coordinates are unsigned and need no lower bound.
bool Inside(const HaarRect& r, int32_t w, int32_t h) {
  return r.w >= 1 && r.h >= 1 && r.x + r.w <= w && r.y + r.h <= h;
}
bool Same(const HaarRect& a, const HaarRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// The rectangles of each kind and the arrangements the binding supports.
std::string HaarShapeError(const HaarFeatureSpec& f, int32_t w, int32_t h) {
  const HaarRect& A = f.a;
  const HaarRect& B = f.b;
  const HaarRect& C = f.c;
  // The window test comes first, so the arrangement checks below work on non-empty rectangles. C
  // is read only for kind 6.
  if (!Inside(A, w, h) || !Inside(B, w, h) || (f.kind == 6 && !Inside(C, w, h)))
    return "rectangle outside the window";
  switch (f.kind) {
    case 2:
      // Multiplying B instead of halving A also rules out odd widths: an A of width 6 needs a B of
      // width 3, and no B fits width 7.
      return B.x == A.x && B.y == A.y && B.h == A.h && 2 * B.w == A.w ? "" : "B is not A's left half";
    case 3:
      return B.x == A.x && B.y == A.y && B.w == A.w && 2 * B.h == A.h ? "" : "B is not A's top half";
    case 4:
      // With A at x 2 and width 9, B has to start at 5 and be 3 wide.
      return 3 * B.w == A.w && B.x == A.x + B.w && B.y == A.y && B.h == A.h ? ""
                                                                              : "B is not A's middle third across x";
    case 5:
      return 3 * B.h == A.h && B.y == A.y + B.h && B.x == A.x && B.w == A.w ? ""
                                                                              : "B is not A's middle third across y";
    case 6:
      // B is the upper left quarter and C the lower right. For A at (4, 2), 8 wide and 6 high, B
      // is (4, 2) and C is (8, 5), both 4 x 3.
      return A.w % 2 == 0 && A.h % 2 == 0 && Same(B, HaarRect{A.x, A.y, uint8_t(A.w / 2), uint8_t(A.h / 2)}) &&
                     Same(C, HaarRect{uint8_t(A.x + A.w / 2), uint8_t(A.y + A.h / 2), uint8_t(A.w / 2),
                                      uint8_t(A.h / 2)})
                 ? ""
                 : "not a 2 x 2 checkerboard";
    case 7: {
      if (A.w != B.w || A.h != B.h) return "A and B differ in size";
      // A shared column, a shared row or a vertical offset of half the height is accepted at once;
      // otherwise B must touch a lower corner of A. For A at (4, 4), 4 wide and 6 high, B may be
      // at (8, 7) or (8, 10), but not at (9, 10).
      if (B.x == A.x || B.y == A.y || B.y - A.y == (A.h >> 1)) return "";
      const bool below = B.y == A.y + A.h;
      const bool corner = B.x == A.x + A.w || B.x + B.w == A.x;
      return below && corner ? "" : "arrangement the binding does not support";
    }
    case 8: {
      if (B.w != A.h || B.h != A.w) return "B is not A transposed";
      // A square equals its own transpose, so it is refused here. For A at (6, 2), 3 wide and 5
      // high, B is 5 x 3 and must start at y 7 and at x 9 or 1.
      if (A.w == A.h) return "A is square";
      const bool below = B.y == A.y + A.h;
      const bool corner = B.x == A.x + A.w || B.x + B.w == A.x;
      return below && corner ? "" : "B does not meet A at a lower corner";
    }
    case 9:
      // B may sit at either end but not in the middle, which is kind 4. For A at x 3 and width 9,
      // B starts at 3 or 9.
      return 3 * B.w == A.w && B.h == A.h && B.y == A.y && (B.x == A.x || B.x == A.x + 2 * B.w)
                 ? ""
                 : "B is not A's first or last third across x";
    case 10:
      return 3 * B.h == A.h && B.w == A.w && B.x == A.x && (B.y == A.y || B.y == A.y + 2 * B.h)
                 ? ""
                 : "B is not A's first or last third across y";
    case 11:
      // For A at x 0 and width 8, B is 2 wide and starts at 0 or 6.
      return 4 * B.w == A.w && B.h == A.h && B.y == A.y && (B.x == A.x || B.x == A.x + 3 * B.w)
                 ? ""
                 : "B is not A's first or last quarter across x";
    case 12:
      return 4 * B.h == A.h && B.w == A.w && B.x == A.x && (B.y == A.y || B.y == A.y + 3 * B.h)
                 ? ""
                 : "B is not A's first or last quarter across y";
    default:
      return "unknown kind";
  }
}

// Every rectangle read at every scale must stay inside the N x N window, or
// the rotation classes would clamp it differently.
std::string HaarScaleError(const HaarFeatureSpec& f, int32_t w, int32_t scale_count) {
  // The scaling function takes packed rectangles, so the three are converted once and then reused
  // for every scale.
  facedetect::qfHaarFeature feature{};
  auto pack = [](const HaarRect& r) {
    // x goes in the lowest byte, then y, width and height, so (1, 2, 3, 4) becomes 0x04030201. The
    // height is made unsigned first so that the shift cannot reach a sign bit that would spread
    // into the upper half.
    return static_cast<uint64_t>(r.x | (r.y << 8) | (r.w << 16) | (static_cast<uint32_t>(r.h) << 24));
  };
  feature.rect[0] = pack(f.a);
  feature.rect[1] = pack(f.b);
  feature.rect[2] = pack(f.c);
  for (int32_t s = 0; s < scale_count; ++s) {
    const double factor = facedetect::qfHaarScaleFactor(scale_count, s);
    // The window side is rounded to the nearest pixel: a factor of 1.25 on a window of 20 gives
    // 25.
    const int32_t n = static_cast<int32_t>(factor * w + 0.5);
    facedetect::qfHaarGeometry g;
    if (!facedetect::qfHaarScaledGeometry(f.kind, feature, factor, &g)) return "unknown kind";
    // Only the rectangles the geometry reports are tested, each as x, y, width, height. Rounding
    // may push one over the edge at one scale although it fits at another, so passing the unscaled
    // test is not enough.
    for (int32_t i = 0; i < g.rect_count; ++i) {
      const int32_t* r = g.rect[i];
      if (r[0] < 0 || r[1] < 0 || r[2] < 1 || r[3] < 1 || r[0] + r[2] > n || r[1] + r[3] > n)
        return "leaves the " + std::to_string(n) + "-pixel window at scale index " + std::to_string(s);
    }
  }
  return "";
}

// Wraps the feature in a cascade of its own so that the mirroring rule stays in MirrorHaarCascade
// alone. With a single feature, reordering cannot change which one comes back.
HaarFeatureSpec MirrorOf(const HaarFeatureSpec& f, int32_t w) {
  HaarCascadeSpec one;
  one.width = w;
  one.stages.resize(1);
  one.stages[0].features.push_back(f);
  return MirrorHaarCascade(one).stages[0].features[0];
}

// The common header of both formats: model word, stage count, square window;
// a mirrored table repeats its base's.
template <typename Spec>
bool ParseHeader(Reader* in, const Spec* base, Spec* out, int32_t* stages, TableReport* r) {
  // These four reads rely on the caller having checked the size against kHeader.
  out->model_word = in->U32();
  *stages = in->I32();
  out->width = in->I32();
  out->height = in->I32();
  // The count is limited before the resize below, so a damaged table cannot ask for a huge
  // allocation.
  if (*stages < 0 || *stages > 4096) return Fail(r, "stage count out of range");
  if (out->width < 3 || out->width > 32 || out->height != out->width)
    return Fail(r, "window must be square, 3 to 32 pixels");
  if (base && (base->stages.size() != static_cast<size_t>(*stages) || base->width != out->width ||
               base->model_word != out->model_word))
    return Fail(r, "mirrored header differs from its base");
  // Stages already present would be kept by the resize and later get more features appended, so
  // out has to come in without any.
  out->stages.resize(static_cast<size_t>(*stages));
  return true;
}

// The walk must end exactly at the table's size.
bool Finish(const Reader& in, size_t size, int32_t stages, TableReport* r) {
  // The position and stage count are recorded before the comparison, so a report on a table with
  // surplus bytes still shows where the walk ended.
  r->walked = in.pos();
  r->stages = stages;
  if (in.pos() != size)
    return Fail(r, "walk ends at byte " + std::to_string(in.pos()) + " of " + std::to_string(size));
  r->ok = true;
  return true;
}

// Each stage is read in a fixed order: header, feature records grouped by kind, first block of
// lookup tables, second block. Its features are checked only after that. With a base, the second
// block is not in the table and is taken from the base. On failure, out may hold the stages read
// so far.
bool ParseHaar(const uint8_t* table, size_t size, const HaarCascadeSpec* base, int32_t scale_count,
               HaarCascadeSpec* out, TableReport* r) {
  *r = TableReport{};
  if (!table || size < kHeader) return Fail(r, "shorter than the 16-byte header");
  Reader in(table, size);
  int32_t stages;
  if (!ParseHeader(&in, base, out, &stages, r)) return false;
  for (int32_t i = 0; i < stages; ++i) {
    const std::string at = "stage " + std::to_string(i) + ": ";
    // 52 bytes are thirteen words: the feature count, eleven kind counts and the threshold.
    if (!in.Has(52)) return Fail(r, at + "truncated stage header");
    const int32_t n = in.I32();
    int32_t counts[11];
    // Eleven 32-bit counts could overflow an int32_t, so they are added in 64 bits.
    int64_t sum = 0;
    for (int32_t& c : counts) {
      c = in.I32();
      if (c < 0) return Fail(r, at + "negative kind count");
      sum += c;
    }
    HaarStageSpec& st = out->stages[i];
    st.threshold = in.I32();
    if (n < 0 || sum != n) return Fail(r, at + "kind counts do not sum to the feature count");
    if (r->features + n > kMaxFeatures) return Fail(r, at + "too many features");
    std::vector<HaarFeatureSpec> base_features;
    if (base) {
      // The base's features are put in table order so that index j means the same feature on both
      // sides. Indexing its stages is valid because ParseHeader has already compared the stage
      // counts.
      base_features = HaarFeaturesInTableOrder(base->stages[i]);
      if (base->stages[i].threshold != st.threshold || base_features.size() != static_cast<size_t>(n))
        return Fail(r, at + "threshold or feature count differs from the base");
    }
    for (int k = 0; k < 11; ++k)
      for (int32_t j = 0; j < counts[k]; ++j) {
        HaarFeatureSpec f;
        // The records are grouped by ascending kind, with index 0 standing for kind 2 and index 10
        // for kind 12.
        f.kind = k + 2;
        // Two rectangles and two words take 16 bytes; the third rectangle of kind 6 adds 4.
        if (!in.Has(f.kind == 6 ? 20 : 16)) return Fail(r, at + "truncated feature records");
        f.a = in.Rect();
        f.b = in.Rect();
        if (f.kind == 6) f.c = in.Rect();
        f.bin_offset = in.I32();
        f.bin_scale = in.U32();
        st.features.push_back(f);
      }
    for (HaarFeatureSpec& f : st.features)
      if (InBlock1Kind(f.kind) && !in.ReadLut(&f.lut)) return Fail(r, at + "truncated LUT block 1");
    for (size_t j = 0; j < st.features.size(); ++j) {
      HaarFeatureSpec& f = st.features[j];
      if (InBlock1Kind(f.kind)) continue;
      if (base) {
        // The copy goes by position before the kinds have been compared. A mismatch is still
        // caught, because the mirror check below rejects a feature whose kind differs from the
        // base's.
        f.lut = base_features[j].lut;
      } else if (!in.ReadLut(&f.lut)) {
        return Fail(r, at + "truncated LUT block 2");
      }
    }
    for (size_t j = 0; j < st.features.size(); ++j) {
      const HaarFeatureSpec& f = st.features[j];
      // The checks run from shape to scale to table to mirror, and each later one is skipped once
      // a problem has been found, so the message names the first one.
      std::string e = HaarShapeError(f, out->width, out->height);
      if (e.empty()) e = HaarScaleError(f, out->width, scale_count);
      if (e.empty() && !LutOk(f.lut)) e = "table entry -32768";
      if (e.empty() && base) {
        // The rectangles must be the exact mirror image. The bin words must equal the base's
        // except for kinds 2 and 6, which come with their own tables and may differ.
        const HaarFeatureSpec& b = base_features[j];
        const HaarFeatureSpec m = MirrorOf(b, out->width);
        if (b.kind != f.kind || !Same(m.a, f.a) || !Same(m.b, f.b) || (f.kind == 6 && !Same(m.c, f.c)))
          e = "not the mirror of the base's feature";
        else if (!InBlock1Kind(f.kind) && (b.bin_offset != f.bin_offset || b.bin_scale != f.bin_scale))
          e = "bin words differ from the base's";
      }
      if (!e.empty()) return Fail(r, Where(i, j) + e);
    }
    r->features += n;
  }
  return Finish(in, size, stages, r);
}

// The order within a stage is header, point lists, bin words, lookup tables. A mirrored table ends
// its stage after the point lists and takes the rest from the base.
bool ParseSparse(const uint8_t* table, size_t size, const SparseCascadeSpec* base,
                 SparseCascadeSpec* out, TableReport* r) {
  *r = TableReport{};
  if (!table || size < kHeader) return Fail(r, "shorter than the 16-byte header");
  Reader in(table, size);
  int32_t stages;
  if (!ParseHeader(&in, base, out, &stages, r)) return false;
  for (int32_t i = 0; i < stages; ++i) {
    const std::string at = "stage " + std::to_string(i) + ": ";
    // 24 bytes are six words: feature count, threshold and four size counts.
    if (!in.Has(24)) return Fail(r, at + "truncated stage header");
    const int32_t n = in.I32();
    SparseStageSpec& st = out->stages[i];
    st.threshold = in.I32();
    uint32_t counts[4];
    int64_t sum = 0;
    // The counts are unsigned, so a negative one reads as a huge value and fails the sum test.
    // Four of them cannot overflow the 64-bit sum.
    for (uint32_t& c : counts) {
      c = in.U32();
      sum += c;
    }
    if (n < 0 || sum != n) return Fail(r, at + "size counts do not sum to the feature count");
    if (r->features + n > kMaxFeatures) return Fail(r, at + "too many features");
    std::vector<SparseFeatureSpec> base_features;
    if (base) {
      base_features = SparseFeaturesInTableOrder(base->stages[i]);
      if (base->stages[i].threshold != st.threshold || base_features.size() != static_cast<size_t>(n))
        return Fail(r, at + "threshold or feature count differs from the base");
    }
    // Entry k - 1 counts the features with k points on each side, so a feature always has equally
    // long lists.
    for (int k = 1; k <= 4; ++k)
      for (uint32_t j = 0; j < counts[k - 1]; ++j) {
        // Two sides of k points at two bytes each make 4k bytes.
        if (!in.Has(4u * k)) return Fail(r, at + "truncated point list");
        SparseFeatureSpec f;
        for (int side = 0; side < 2; ++side)
          for (int p = 0; p < k; ++p) {
            // The low five bits are x, the next five y and the rest the level: 0x0443 gives x 3, y
            // 2, level 1.
            const uint16_t w = in.U16();
            SparsePoint pt{static_cast<uint8_t>(w & 31), static_cast<uint8_t>((w >> 5) & 31),
                           static_cast<uint8_t>(w >> 10)};
            (side == 0 ? f.positive : f.negative).push_back(pt);
          }
        st.features.push_back(f);
      }
    if (base) {
      for (size_t j = 0; j < st.features.size(); ++j) {
        st.features[j].bin_offset = base_features[j].bin_offset;
        st.features[j].bin_scale = base_features[j].bin_scale;
        st.features[j].lut = base_features[j].lut;
      }
    } else {
      // The feature limit above keeps this product well within 32 bits.
      if (!in.Has(8u * static_cast<uint32_t>(n))) return Fail(r, at + "truncated bin words");
      for (SparseFeatureSpec& f : st.features) {
        f.bin_offset = in.I32();
        f.bin_scale = in.U32();
      }
      for (SparseFeatureSpec& f : st.features)
        if (!in.ReadLut(&f.lut)) return Fail(r, at + "truncated lookup tables");
    }
    for (size_t j = 0; j < st.features.size(); ++j) {
      const SparseFeatureSpec& f = st.features[j];
      std::string e;
      for (const auto* side : {&f.positive, &f.negative})
        for (const SparsePoint& p : *side) {
          // The level can be as high as 63, and the mask keeps the shift defined until the next
          // line rejects anything above 3. A point covers a square of 1, 2, 4 or 8 pixels; at
          // level 2 in a window of 20, x may be 16 at most.
          const int s = 1 << (p.level & 15);
          if (p.level > 3) e = "level above 3";
          else if (p.x + s > out->width || p.y + s > out->height) e = "block outside the window";
        }
      if (e.empty() && !LutOk(f.lut)) e = "table entry -32768";
      if (e.empty() && base) {
        const SparseFeatureSpec& b = base_features[j];
        // The lengths are compared first because the loop indexes the base's lists with this
        // feature's count. The points must also be in the same order as in the base.
        bool mirror = b.positive.size() == f.positive.size();
        for (size_t p = 0; mirror && p < f.positive.size(); ++p) {
          const SparsePoint* bp[2] = {&b.positive[p], &b.negative[p]};
          const SparsePoint* fp[2] = {&f.positive[p], &f.negative[p]};
          // The mirrored x is the width minus x minus the block side: in a window of 20, a level 1
          // block at 3 must be at 15.
          for (int side = 0; side < 2; ++side)
            mirror = mirror && fp[side]->y == bp[side]->y && fp[side]->level == bp[side]->level &&
                     fp[side]->x == out->width - bp[side]->x - (1 << bp[side]->level);
        }
        if (!mirror) e = "not the mirror of the base's feature";
      }
      if (!e.empty()) return Fail(r, Where(i, j) + e);
    }
    r->features += n;
  }
  return Finish(in, size, stages, r);
}
}  // namespace

bool ReadHaarTable(const uint8_t* table, size_t size, const uint8_t* base, size_t base_size,
                   HaarCascadeSpec* out, TableReport* report) {
  TableReport local;
  TableReport* r = report ? report : &local;
  HaarCascadeSpec base_spec;
  if (base) {
    // The base has to pass the same checks as a table of its own first. Both parses share one
    // report, which the second one resets, so after success it describes only the requested table.
    if (!ParseHaar(base, base_size, nullptr, 5, &base_spec, r)) {
      r->error = "base: " + r->error;
      return false;
    }
  }
  // Reading uses a fixed scale count of 5; ValidateHaarTable lets the caller choose it.
  return ParseHaar(table, size, base ? &base_spec : nullptr, 5, out, r);
}

bool ReadSparseTable(const uint8_t* table, size_t size, const uint8_t* base, size_t base_size,
                     SparseCascadeSpec* out, TableReport* report) {
  TableReport local;
  TableReport* r = report ? report : &local;
  SparseCascadeSpec base_spec;
  if (base) {
    if (!ParseSparse(base, base_size, nullptr, &base_spec, r)) {
      r->error = "base: " + r->error;
      return false;
    }
  }
  return ParseSparse(table, size, base ? &base_spec : nullptr, out, r);
}

TableReport ValidateHaarTable(const uint8_t* table, size_t size, const uint8_t* base,
                              size_t base_size, int32_t scale_count) {
  TableReport r;
  HaarCascadeSpec base_spec, spec;
  // This is tested before any parsing, because a count below 1 would skip the scale checks
  // altogether.
  if (scale_count < 1 || scale_count > 64) {
    Fail(&r, "scale count out of range");
    return r;
  }
  if (base && !ParseHaar(base, base_size, nullptr, scale_count, &base_spec, &r)) {
    r.error = "base: " + r.error;
    return r;
  }
  ParseHaar(table, size, base ? &base_spec : nullptr, scale_count, &spec, &r);
  return r;
}

TableReport ValidateSparseTable(const uint8_t* table, size_t size, const uint8_t* base,
                                size_t base_size) {
  TableReport r;
  SparseCascadeSpec spec;
  // The return value can be dropped because the report's ok field carries the same result.
  ReadSparseTable(table, size, base, base_size, &spec, &r);
  return r;
}

}  // namespace facedetect_tables

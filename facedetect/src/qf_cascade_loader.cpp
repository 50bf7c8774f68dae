// Loaders of the compiled-in cascade tables: they copy the stage headers,
// feature rectangles and bin words into records in the engine's pool, keep
// pointers to the lookup tables and point lists inside the table, and lay out
// the blocks that binding fills with integral-image offsets. A mirrored table
// is loaded on top of its base and shares the base's tables.
#include <cstring>

#include "qf_cascade.h"
#include "qf_cascade_math.h"

namespace facedetect {

namespace {
constexpr int32_t kHeaderBytes = 16;
// A stage header is the i32 count, eleven i32 kind counts and the i32 threshold: 4 + 44 + 4 = 52
// bytes, which puts the threshold at byte 48.
constexpr int32_t kHaarStageHeader = 52;
constexpr int32_t kSparseStageHeader = 24;
constexpr int32_t kLutBytes = QF_LUT_BINS * 2;
constexpr int32_t kSparseParamBytes = 8;
// Sanity limits that keep every size computation far from overflow.
constexpr int32_t kMaxStages = 1 << 12;
// Bounds the running total as well as single counts. With 64 scales and at most 6 offsets per
// feature, the largest block is 16 x 64 x 6 x 2^22 bytes, about 24 GiB, which still fits the
// 64-bit size.
constexpr int64_t kMaxFeatures = 1 << 22;
constexpr int32_t kMaxScales = 64;

// An empty request becomes 8 bytes, so a cascade whose stages hold no features does not depend on
// how the pool treats size 0. The release routines rely on the zero fill: fields not yet set read
// as null in a half-built record.
void* AllocZero(MMEM_POOL pool, uint64_t bytes) {
  void* p = MMemAlloc(pool, bytes ? bytes : 8);
  if (p) std::memset(p, 0, bytes ? bytes : 8);
  return p;
}

void Free(MMEM_POOL pool, void* p) {
  if (p) MMemFree(pool, p);
}

// A side of at least 3 leaves one pixel of inner box once the 2 border pixels are taken off. Zero
// stages are accepted and give a cascade without shared blocks.
bool HeaderOk(int32_t stages, int32_t w, int32_t h, int32_t scale_count) {
  return stages >= 0 && stages <= kMaxStages && w >= 3 && w <= 255 && h >= 3 && h <= 255 &&
         scale_count >= 1 && scale_count <= kMaxScales;
}

// area[S-1-k] = trunc((W-2) f + 0.5) x trunc((H-2) f + 0.5), f = 1.2^k.
uint32_t* AreaTable(MMEM_POOL pool, int32_t w, int32_t h, int32_t scale_count) {
  uint32_t* area = static_cast<uint32_t*>(AllocZero(pool, 8u * scale_count));
  if (!area) return nullptr;
  double f = 1.0;
  // For W = 20, square, and 3 scales: 18 x 18 = 324 goes to area[2], 22 x 22 = 484 to area[1] and
  // 26 x 26 = 676 to area[0].
  for (int32_t k = 0; k < scale_count; ++k) {
    const uint32_t qw = static_cast<uint32_t>((w - 2) * f + 0.5);
    const uint32_t qh = static_cast<uint32_t>((h - 2) * f + 0.5);
    area[scale_count - 1 - k] = qw * qh;
    f *= 1.2;
  }
  return area;
}

// The record, area table and stage array of either cascade kind from the
// common header. A mirrored table shares data stage by stage with its base,
// so both must agree on their shape. The LUT Haar area table is square (W
// both ways), the sparse one rectangular.
template <typename Cascade, typename Stage>
Cascade* NewCascade(MMEM_POOL pool, const Cascade* base, const uint8_t* table, int32_t scale_count,
                    bool square, void (*release)(MMEM_POOL, Cascade**)) {
  if (!table) return nullptr;
  const int32_t stages = qfLoadI32(table + 4);
  const int32_t w = qfLoadI32(table + 8);
  const int32_t h = qfLoadI32(table + 12);
  if (!HeaderOk(stages, w, h, scale_count)) return nullptr;
  // The stage loops later index base->stages with this table's stage number, so an unequal count
  // would read past the base's array.
  if (base && (base->count != stages || base->W != w || base->H != h)) return nullptr;
  Cascade* c = static_cast<Cascade*>(AllocZero(pool, sizeof(Cascade)));
  if (!c) return nullptr;
  std::memcpy(&c->modelWord, table, 4);
  c->count = stages;
  c->scaleCount = scale_count;
  c->W = w;
  c->H = h;
  c->area = AreaTable(pool, w, square ? w : h, scale_count);
  c->stages = static_cast<Stage*>(AllocZero(pool, sizeof(Stage) * static_cast<uint64_t>(stages)));
  // Both allocations are tried before the check. The release accepts either one missing, because
  // null fields are skipped and zeroed stages own nothing.
  if (!c->area || !c->stages) {
    release(pool, &c);
    return nullptr;
  }
  return c;
}
}  // namespace

// Stage 0 has start index 0 in each shared block, so its pointers are the block addresses to free.
// Tables are left alone: lut1 and lut2 point into them, so they must outlive the cascade, and a
// mirrored cascade also needs its base's table.
void fpqf_ReleaseLUTHidCascade(MMEM_POOL pool, qfHaarCascade** cascade) {
  if (!cascade || !*cascade) return;
  qfHaarCascade* c = *cascade;
  if (c->stages) {
    if (c->count > 0) {
      qfHaarStage& s0 = c->stages[0];
      Free(pool, s0.features);
      Free(pool, s0.bins);
      // This slot and the offset pointer below lie inside stage 0's pointer block, so both must be
      // read before the loop frees that block.
      if (s0.descriptors[0]) Free(pool, *s0.descriptors[0]);
      if (s0.offsets[0]) Free(pool, s0.offsets[0][0]);
    }
    for (int32_t i = 0; i < c->count; ++i) Free(pool, c->stages[i].offsets[0]);
    Free(pool, c->stages);
  }
  Free(pool, c->area);
  Free(pool, c);
  *cascade = nullptr;
}

// Two passes walk the table with the same strides: the first checks counts and totals them, the
// second hands out slices of blocks sized from those totals. Nothing is written into the shared
// blocks until all stages have passed the checks.
qfHaarCascade* fpqf_LoadLUTHidCascade(MMEM_POOL pool, const qfHaarCascade* base,
                                      const uint8_t* table, int32_t scale_count) {
  qfHaarCascade* c = NewCascade<qfHaarCascade, qfHaarStage>(pool, base, table, scale_count, true,
                                                            fpqf_ReleaseLUTHidCascade);
  if (!c) return nullptr;
  const int32_t stages = c->count;

  // First pass: stage headers, and the totals of features F and offsets O.
  const uint8_t* p = table + kHeaderBytes;
  int64_t total_features = 0;
  int64_t total_offsets = 0;
  for (int32_t i = 0; i < stages; ++i) {
    qfHaarStage& st = c->stages[i];
    st.count = qfLoadI32(p);
    st.threshold = qfLoadI32(p + 48);
    int64_t sum = 0;
    int64_t record_bytes = 0;
    bool ok = st.count >= 0 && st.count <= kMaxFeatures;
    // Stops at the first bad count, so a negative or huge value never reaches a later size or
    // pointer step; the failure path below then drops the cascade.
    for (int k = 0; k < QF_HAAR_KINDS && ok; ++k) {
      st.kindCount[k] = qfLoadI32(p + 4 + 4 * k);
      ok = st.kindCount[k] >= 0 && st.kindCount[k] <= kMaxFeatures;
      sum += st.kindCount[k];
      record_bytes += static_cast<int64_t>(st.kindCount[k]) * kHaarRecordBytes[k];
      total_offsets += static_cast<int64_t>(st.kindCount[k]) * kHaarOffsetsPerKind[k];
    }
    if (ok && base) {
      const qfHaarStage& bs = base->stages[i];
      ok = bs.count == st.count && std::memcmp(bs.kindCount, st.kindCount, sizeof(st.kindCount)) == 0;
    }
    total_features += st.count;
    // The second pass fills features by kind counts but moves to the next stage's slice by
    // st.count. If the two differed, stages would overlap or run past the block.
    if (!ok || sum != st.count || total_features > kMaxFeatures) {
      fpqf_ReleaseLUTHidCascade(pool, &c);
      return nullptr;
    }
    // Indexes 0 and 4 are kinds 2 and 6, the kinds whose tables form LUT block 1.
    const int64_t block1 = st.kindCount[0] + st.kindCount[4];
    // With one kind-2 and one kind-3 feature the step is 52 + 32 + 96 = 180 bytes, plus 96 for
    // block 2 when the table has no base.
    p += kHaarStageHeader + record_bytes + kLutBytes * block1;
    if (!base) p += kLutBytes * (st.count - block1);
  }

  // Shared blocks, one allocation each; the first stage holds their starts.
  const uint64_t F = static_cast<uint64_t>(total_features);
  const uint64_t O = static_cast<uint64_t>(total_offsets);
  const uint64_t S = static_cast<uint64_t>(scale_count);
  qfHaarFeature* features = nullptr;
  qfBinPair* bins = nullptr;
  uint32_t* descriptors = nullptr;
  int32_t* offsets = nullptr;
  if (stages > 0) {
    // Bytes per feature: 24 for three packed rectangles, 8 for a bin pair, 16 for one descriptor
    // in each of 4 classes. Offsets take 4 bytes for each class, scale and offset, hence 16 x S x
    // O.
    features = static_cast<qfHaarFeature*>(AllocZero(pool, 24 * F));
    bins = static_cast<qfBinPair*>(AllocZero(pool, 8 * F));
    descriptors = static_cast<uint32_t*>(AllocZero(pool, 16 * F));
    offsets = static_cast<int32_t*>(AllocZero(pool, 16 * S * O));
    // Until every stage has its pointer block, stage 0 holds the blocks for
    // the release.
    c->stages[0].features = features;
    c->stages[0].bins = bins;
    if (!features || !bins || !descriptors || !offsets) {
      // The release reaches these two only through stage 0's pointer block, which does not exist
      // yet, so they are freed by hand.
      Free(pool, descriptors);
      Free(pool, offsets);
      fpqf_ReleaseLUTHidCascade(pool, &c);
      return nullptr;
    }
  }

  // Second pass: pointer blocks, rectangles, bin pairs and LUT pointers.
  p = table + kHeaderBytes;
  uint64_t feature_start = 0;
  uint64_t offset_start = 0;
  for (int32_t i = 0; i < stages; ++i) {
    qfHaarStage& st = c->stages[i];
    // Holds 4 x S offset pointers of 8 bytes, then 4 descriptor slots: for S = 12 the slots start
    // at byte 384 of 416. The layout relies on 8-byte pointers.
    uint8_t* block = static_cast<uint8_t*>(AllocZero(pool, (S + 1) * 32));
    if (!block) {
      // Once stage 0 has its pointer block the release finds the descriptors and offsets itself;
      // freeing them here for a later stage would free them twice.
      if (i == 0) {
        Free(pool, descriptors);
        Free(pool, offsets);
      }
      // Stages without a pointer block are skipped by the release.
      for (int32_t j = i; j < stages; ++j) c->stages[j].offsets[0] = nullptr;
      fpqf_ReleaseLUTHidCascade(pool, &c);
      return nullptr;
    }
    for (int cls = 0; cls < 4; ++cls) {
      int32_t** per_scale = reinterpret_cast<int32_t**>(block + cls * S * 8);
      // The block is ordered by class, then scale, then stage. With S = 2, O = 10 and offset_start
      // = 3, class index 1 at scale 1 starts at 20 + 10 + 3 = 33.
      for (uint64_t s = 0; s < S; ++s) per_scale[s] = offsets + cls * S * O + s * O + offset_start;
      st.offsets[cls] = per_scale;
      uint32_t** slot = reinterpret_cast<uint32_t**>(block + 32 * S + 8 * cls);
      *slot = descriptors + cls * F + feature_start;
      st.descriptors[cls] = slot;
    }
    st.features = features + feature_start;
    st.bins = bins + feature_start;
    const uint8_t* rec = p + kHaarStageHeader;
    uint64_t f = 0;
    for (int k = 0; k < QF_HAAR_KINDS; ++k) {
      // Index 4 is kind 6, the one kind with rectangle C; for the others rect[2] keeps its zero
      // fill.
      const int rects = k == 4 ? 3 : 2;
      for (int32_t n = 0; n < st.kindCount[k]; ++n, ++f) {
        qfHaarFeature& feat = st.features[f];
        for (int r = 0; r < rects; ++r) {
          uint32_t word;
          std::memcpy(&word, rec + 4 * r, 4);
          feat.rect[r] = word;
        }
        // 8192 - w, wrapping in 32 bits as the evaluator's arithmetic does:
        // a hostile table's w must not overflow the subtraction.
        st.bins[f].offset = static_cast<int32_t>(8192u - static_cast<uint32_t>(qfLoadI32(rec + 4 * rects)));
        st.bins[f].scale = qfLoadI32(rec + 4 * rects + 4);
        rec += kHaarRecordBytes[k];
        // Sets where the next stage's slice begins. The per-kind count must equal the number of
        // entries the geometry builder emits, because binding advances by that number when it
        // writes.
        offset_start += kHaarOffsetsPerKind[k];
      }
    }
    const int32_t block1 = st.kindCount[0] + st.kindCount[4];
    st.lut1 = rec;
    rec += static_cast<int64_t>(kLutBytes) * block1;
    if (base) {
      // Copies the pointer, not the tables, so the base record itself is not needed for this
      // afterwards.
      st.lut2 = base->stages[i].lut2;
    } else {
      st.lut2 = rec;
      rec += static_cast<int64_t>(kLutBytes) * (st.count - block1);
    }
    p = rec;
    feature_start += static_cast<uint64_t>(st.count);
  }
  return c;
}

// Both offset sets are single blocks starting at stage 0, and stages own no pointer blocks.
// Points, bins and tables lie in table memory and are not freed.
void fpqf_ReleaseSparseCascade(MMEM_POOL pool, qfSparseCascade** cascade) {
  if (!cascade || !*cascade) return;
  qfSparseCascade* c = *cascade;
  if (c->stages) {
    if (c->count > 0) {
      Free(pool, c->stages[0].offsets[0]);
      Free(pool, c->stages[0].offsets2[0]);
    }
    Free(pool, c->stages);
  }
  Free(pool, c->area);
  Free(pool, c);
  *cascade = nullptr;
}

// One pass over the table is enough, since point words stay in place and just the total of points
// is needed to size the two offset sets.
qfSparseCascade* fpqf_LoadLUTHidSparseCascade(MMEM_POOL pool, const qfSparseCascade* base,
                                              const uint8_t* table, int32_t scale_count) {
  qfSparseCascade* c = NewCascade<qfSparseCascade, qfSparseStage>(pool, base, table, scale_count, false,
                                                                  fpqf_ReleaseSparseCascade);
  if (!c) return nullptr;
  const int32_t stages = c->count;

  const uint8_t* p = table + kHeaderBytes;
  int64_t total_points = 0;
  int64_t total_features = 0;
  for (int32_t i = 0; i < stages; ++i) {
    qfSparseStage& st = c->stages[i];
    st.count = qfLoadI32(p);
    st.threshold = qfLoadI32(p + 4);
    int64_t sum = 0;
    int64_t points = 0;
    for (int k = 0; k < QF_SPARSE_SIZES; ++k) {
      std::memcpy(&st.n[k], p + 8 + 4 * k, 4);
      // The counts are unsigned and added in 64 bits, so huge values cannot wrap round to match
      // st.count.
      sum += st.n[k];
      points += static_cast<int64_t>(st.n[k]) * (k + 1);
    }
    total_features += st.count;
    bool ok = st.count >= 0 && sum == st.count && total_features <= kMaxFeatures;
    if (ok && base) {
      const qfSparseStage& bs = base->stages[i];
      ok = bs.count == st.count && std::memcmp(bs.n, st.n, sizeof(st.n)) == 0;
    }
    if (!ok) {
      fpqf_ReleaseSparseCascade(pool, &c);
      return nullptr;
    }
    st.points = p + kSparseStageHeader;
    // Each point per side costs two u16 words, one positive and one negative. A 1-point and a
    // 3-point feature give points = 4, so 24 + 16 = 40 bytes.
    p += kSparseStageHeader + 4 * points;
    if (base) {
      st.bins = base->stages[i].bins;
      st.luts = base->stages[i].luts;
    } else {
      st.bins = p;
      st.luts = p + static_cast<int64_t>(kSparseParamBytes) * st.count;
      // An unmirrored stage adds 8 + 96 = 104 bytes per feature, all parameter pairs first and
      // then all tables.
      p += static_cast<int64_t>(kSparseParamBytes + kLutBytes) * st.count;
    }
    total_points += 2 * points;
  }

  if (stages > 0) {
    const uint64_t P = static_cast<uint64_t>(total_points);
    int32_t* set1 = static_cast<int32_t*>(AllocZero(pool, 16 * P));
    int32_t* set2 = static_cast<int32_t*>(AllocZero(pool, 16 * P));
    // Stored before the null check so that the release frees whichever set was obtained.
    c->stages[0].offsets[0] = set1;
    c->stages[0].offsets2[0] = set2;
    if (!set1 || !set2) {
      fpqf_ReleaseSparseCascade(pool, &c);
      return nullptr;
    }
    uint64_t start = 0;
    for (int32_t i = 0; i < stages; ++i) {
      qfSparseStage& st = c->stages[i];
      for (int cls = 0; cls < 4; ++cls) {
        // Classes lie P entries apart and stages follow one another within a class, so stage 0,
        // class index 0 keeps the block address the release needs.
        st.offsets[cls] = set1 + cls * P + start;
        st.offsets2[cls] = set2 + cls * P + start;
      }
      // Must advance by the same 2 x points that was added to total_points, or the last stages
      // would pass the end of the sets.
      start += 2 * (st.n[0] + 2 * st.n[1] + 3 * st.n[2] + 4 * st.n[3]);
    }
  }
  return c;
}

}  // namespace facedetect

// Grouping of the multi-view search: raw windows into faces, association
// of grouped faces with the faces of earlier calls, LUT verification of new
// faces on a cut-out, and the final grouping, rescue and fill-up.
#include <algorithm>
#include <cstring>

#include "fd_search.h"
#include "qf_haar_eval.h"
#include "qf_integral.h"

namespace facedetect {

namespace {

constexpr int kHeader = 96;

qfSeq* NewSeq(FDSearch* q, int32_t elem) { return fpqf_qfCreateSeq(0, kHeader, elem, q->storage, q->pool); }

void Push(FDSearch* q, qfSeq* seq, const FDDetection& d) { fpqf_qfSeqPush(seq, &d, q->pool); }

// Appends in order, then empties the source. The two sequences must differ: the loop rereads
// from->total, so pushing a sequence onto itself would never end.
void MoveAll(FDSearch* q, qfSeq* from, qfSeq* to) {
  for (int32_t i = 0; i < from->total; ++i) Push(q, to, *FDAt(from, i));
  fpqf_qfClearSeq(from);
}

int32_t* FlagAt(qfSeq* flags, int32_t i) { return reinterpret_cast<int32_t*>(fpqf_qfGetSeqElem(flags, i, nullptr)); }

// One shared flag sequence serves every stage, with entry i describing element i of whichever
// sequence is being worked on. Each reset throws away the previous meaning, so finish with one set
// of flags before starting the next.
void ResetFlags(FDSearch* q, int32_t n) {
  fpqf_qfClearSeq(q->flags);
  const int32_t zero = 0;
  for (int32_t i = 0; i < n; ++i) fpqf_qfSeqPush(q->flags, &zero, q->pool);
}

int SameFacePredicate(const void* a, const void* b, void*) {
  return FDIsSameFace(static_cast<const FDDetection*>(a), static_cast<const FDDetection*>(b));
}

// Edges are exclusive here (x + width), so windows that merely touch overlap by 0. The 64-bit
// result leaves room for the multiplication by num in GroupLeftovers.
int64_t Overlap(const FDDetection& a, const FDDetection& b) {
  const int64_t w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const int64_t h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return (w > 0 && h > 0) ? w * h : 0;
}

inline int64_t Area(const FDDetection& d) { return static_cast<int64_t>(d.width) * d.height; }

// Labels the detections of `seq` into overlap groups and leaves one
// representative per group in `reps` (group order); the overlap test is
// num x overlap > 3 x area.
void GroupLeftovers(FDSearch* q, qfSeq* seq, qfSeq* reps, int32_t num, int32_t k) {
  // Here the flags are group labels from 1 upward, with 0 meaning not yet labelled. They still
  // hold labels on return, so a caller must reset them before using them as eligibility flags. The
  // representatives are appended to reps, which the caller has to empty first and which must not
  // be seq itself.
  const int32_t n = seq->total;
  ResetFlags(q, n);
  int32_t next = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (*FlagAt(q->flags, i) != 0) continue;
    *FlagAt(q->flags, i) = ++next;
    // Passes repeat until none adds a member, because a window labelled late in a pass may reach
    // neighbours of its own. Groups are therefore chains: if A overlaps B and B overlaps C, all
    // three share a label even when A and C are apart.
    for (bool changed = true; changed;) {
      changed = false;
      for (int32_t a = 0; a < n; ++a) {
        if (*FlagAt(q->flags, a) != next) continue;
        const FDDetection& da = *FDAt(seq, a);
        for (int32_t b = 0; b < n; ++b) {
          if (*FlagAt(q->flags, b) != 0) continue;
          const FDDetection& db = *FDAt(seq, b);
          const int64_t big = std::max(Area(da), Area(db)), small = std::min(Area(da), Area(db));
          // The integer division admits area ratios just below 5: widths 44 and 20 give 1936 / 400
          // = 4 and may group, while 45 and 20 give 2025 / 400 = 5 and do not. Empty windows are
          // rejected first, which also avoids dividing by zero.
          if (small <= 0 || big / small > 4) continue;
          const int64_t ov = num * Overlap(da, db);
          // Passing against either area is enough, so in effect the smaller window decides. Two
          // 20-wide windows shifted by 7 overlap by 260: with num 5, 1300 > 1200 groups them; with
          // num 4, 1040 does not.
          if (ov > 3 * Area(da) || ov > 3 * Area(db)) {
            *FlagAt(q->flags, b) = next;
            changed = true;
          }
        }
      }
    }
  }
  for (int32_t g = 1; g <= next; ++g) {
    int32_t best = -1;
    for (int32_t i = 0; i < n; ++i) {
      if (*FlagAt(q->flags, i) != g) continue;
      const FDDetection& d = *FDAt(seq, i);
      if (best < 0) {
        best = i;
        continue;
      }
      const FDDetection& b = *FDAt(seq, best);
      // The neighbour count decides first. On a tie, class 1 ignores the score and moves to a
      // later window at most 24 wide, while the other classes take the higher score and keep the
      // earlier window when scores are equal too.
      if (d.neighbours > b.neighbours) {
        best = i;
      } else if (d.neighbours == b.neighbours) {
        if (k == 1 ? d.width <= 24 : d.score > b.score) best = i;
      }
    }
    if (best >= 0) Push(q, reps, *FDAt(seq, best));
  }
}

// Flags of representatives (in q->flags): 1 eligible, 0 not, 2 placed.
// Clears the flag of each representative that lies inside one of more
// than four times its area (the bottom test adds the larger one's width).
void DropContained(FDSearch* q, qfSeq* reps) {
  // Only the eligibility flag changes; the representative stays in the sequence. A container
  // counts even if its own flag is already 0, so the result does not depend on the order of the
  // scan.
  const int32_t m = reps->total;
  for (int32_t a = 0; a < m; ++a) {
    const FDDetection& da = *FDAt(reps, a);
    for (int32_t b = 0; b < m; ++b) {
      if (b == a) continue;
      const FDDetection& db = *FDAt(reps, b);
      if (Area(db) > 4 * Area(da) && da.x > db.x && da.y > db.y && da.x + da.width < db.x + db.width &&
          da.y + da.height < db.y + db.height + db.width) {
        *FlagAt(q->flags, a) = 0;
        break;
      }
    }
  }
}

// The eligible representative chosen by the output priority (highest
// score, nearest (cx, cy) by city-block distance, or largest); the first
// of equals; -1 when none is left.
int32_t ChooseEligible(FDSearch* q, qfSeq* reps, int32_t priority, int32_t cx, int32_t cy) {
  int32_t best = -1;
  int64_t best_value = 0;
  for (int32_t i = 0; i < reps->total; ++i) {
    if (*FlagAt(q->flags, i) != 1) continue;
    const FDDetection& d = *FDAt(reps, i);
    // Every priority is turned into a value where larger is better, which is why the distance is
    // negated. A priority that is neither size nor centre falls back to the score.
    int64_t v = priority == kOutBySize ? d.width : d.score;
    if (priority == kOutByCentre)
      v = -(static_cast<int64_t>(std::abs(d.x + (d.width >> 1) - cx)) + std::abs(d.y + (d.width >> 1) - cy));
    // The best < 0 test lets the first eligible entry in whatever its value, since distances make
    // the values zero or negative.
    if (best < 0 || v > best_value) {
      best = i;
      best_value = v;
    }
  }
  return best;
}

// The caller must have checked that count is below capacity. The rectangle's right and bottom are
// inclusive, so x 10 and width 20 give right 29. Three or more neighbours count as verification
// enough, and FDVerifyCandidates then passes the face over.
void AppendFace(FDFaceList* list, const FDDetection& d) {
  const int32_t i = list->count++;
  list->state[i] = 1;
  list->rects[i] = MRECT{d.x, d.y, d.x + d.width - 1, d.y + d.height - 1};
  list->pose[i] = d.pose;
  list->score[i] = d.score;
  list->neighbours[i] = d.neighbours;
  list->verified[i] = d.neighbours > 2 ? 1 : 0;
}

// The list mapped to the caller's coordinates and handed to the callback.
void ReportToCallback(FDSearch* q) {
  FDState* s = q->state;
  QFD_FACERES* out = &s->out;
  fpqf_qfFDExpSmooth(s, q->list, out);
  float fx = s->zoom, fy = s->zoom;
  if (s->pixelFormat == QSVL_FORMAT_NV21) {
    // For NV21 the longer side gets its own factor, relative to a 4:3 shape: 1280 x 720 gives fx =
    // 3 x 1280 / (4 x 720) = 1.333 times the zoom, while 640 x 480 leaves it equal to the zoom.
    const float W = static_cast<float>(s->width), H = static_cast<float>(s->height);
    if (W > H)
      fx = 3.0f * s->zoom * W / (4.0f * H);
    else
      fy = 3.0f * s->zoom * H / (4.0f * W);
  }
  for (int32_t i = 0; i < out->i32FaceCount; ++i) {
    MRECT& r = out->prtFaces[i];
    r.left = static_cast<int32_t>(r.left * fx);
    r.right = static_cast<int32_t>(r.right * fx);
    r.top = static_cast<int32_t>(r.top * fy);
    r.bottom = static_cast<int32_t>(r.bottom * fy);
  }
  // In FDFinishSearch this runs before the LUT verification, so the callback can be shown faces
  // that are dropped later in the same call. Its return value is not used.
  q->callback(out, q->userData);
}

// Compares the newest element with the earlier ones, latest first, and returns 1 with the averaged
// window when it forms a pair. Height serves as a label meanwhile: 0 just pushed, positive still
// unpaired, -1 already merged. That is why the same-face test must look at widths alone.
int32_t GroupSeqElement(FDSearch* q, qfSeq* seq, FDDetection* out) {
  const int32_t n = seq->total;
  FDDetection* fresh = FDAt(seq, n - 1);
  if (n == 1) {
    fresh->height = q->labelCounter++;
    return 0;
  }
  for (int32_t j = n - 2; j >= 0; --j) {
    FDDetection* m = FDAt(seq, j);
    if (!FDIsSameFace(m, fresh)) continue;
    if (m->height == 0) break;
    // The match already belongs to a merged pair, so the new window joins it without producing a
    // second result.
    if (m->height < 0) {
      fresh->height = -1;
      return 0;
    }
    m->height = fresh->height = -1;
    // This is the average of two values, rounded to nearest with halves up: 10 and 13 give (46 +
    // 2) >> 2 = 12.
    const int32_t w = ((m->width + fresh->width) * 2 + 2) >> 2;
    *out = FDDetection{std::max(m->score, fresh->score), m->pose, ((m->x + fresh->x) * 2 + 2) >> 2,
                       ((m->y + fresh->y) * 2 + 2) >> 2, w, w, 2};
    return 1;
  }
  fresh->height = q->labelCounter++;
  return 0;
}

struct VerifyScale {
  double factor;
  int32_t index;
};
// The factors are powers of 1.2 applied to a 20-pixel window, giving sides 29, 35, 24, 41 and 20
// in this order. VerifyFace zooms the face to about 29 pixels, so the side expected to fit is
// tried first and a genuine face tends to end the search early.
constexpr VerifyScale kVerifyScales[5] = {{1.44, 2}, {1.728, 1}, {1.2, 3}, {2.0736, 0}, {1.0, 4}};

// Cuts a 50 x 50 patch around the face, scans it with the LUT cascade of the face's pose and
// accepts once two hits agree as the same face. One hit alone is not enough. On success the merged
// window replaces the face's rectangle. The class's sequence holds the hits and must be empty on
// entry, or hits of another face could pair with these.
bool VerifyFace(FDSearch* q, int32_t i, int32_t k) {
  FDState* s = q->state;
  FDFaceList* list = q->list;
  qfSeq* cls = q->cls[k - 1];
  const int32_t code = list->pose[i];
  // Undoes the pose coding: for class 2, code 31 is the grouped frontal and gives cascade 0, and
  // 34 gives cascade 2. A code of another class falls outside 0 to 4 and fails the face.
  const int32_t lut = code == FDGroupedFrontalCode(k) ? kPoseFrontal : code - FDPoseCode(k, kPoseFrontal);
  if (lut < 0 || lut >= kPoseCount) return false;
  qfHaarCascade* c = s->lut[lut];
  const MRECT r = list->rects[i];
  // Source pixels per patch pixel: a face 58 wide gives 2, so the patch covers 100 source pixels.
  // The floor of 1 keeps faces narrower than 29 from being enlarged.
  const float z = std::max(1.0f, static_cast<float>(r.right - r.left + 1) / 29.0f);
  const int32_t cx = (r.left + r.right + 1) >> 1, cy = (r.top + r.bottom + 1) >> 1;
  ZoomFDYUV420Y_bilinear_rect(z, s->verify->imageData, s->verify->widthStep, s->grey->imageData,
                              s->grey->widthStep, s->detW, s->detH, 50, 50, cx, cy);
  // The cascades read these sums, so they must be rebuilt from the new patch before the scan.
  fpqf_qfIntegral_smallrect(s->verify, s->sum51, s->sq51);
  const int32_t z1024 = static_cast<int32_t>(z * 1024);
  q->labelCounter = 1;
  for (const VerifyScale& vs : kVerifyScales) {
    qfSetImagesForHaarClassifierCascade(c, vs.factor);
    const int32_t side = static_cast<int32_t>(20 * vs.factor + 0.5);
    // Keeps the window's centre within a quarter side of the patch centre and the window inside
    // the patch. Side 29 scans corners 5 to 17; side 41 is held to 0 to 8 by the patch edges.
    const int32_t lo = std::max(0, 25 - (side >> 2) - (side >> 1) + 1);
    const int32_t hi = std::min(25 + (side >> 2) - (side >> 1), 50 - side);
    const int32_t step = vs.index <= 1 ? 1536 : 1024;
    // Positions are in 1/1024 pixel so that the two largest windows can move by 1.5 pixels: side
    // 41 visits corners 0, 2, 3, 5, 6 and 8 after rounding.
    for (int32_t py = lo * 1024; py < hi * 1024; py += step) {
      const int32_t wy = (py + 512) >> 10;
      for (int32_t px = lo * 1024; px < hi * 1024; px += step) {
        const int32_t wx = (px + 512) >> 10;
        int32_t score = 0;
        if (qfRunLUTHaarClassifierCascade(c, qfPackPoint(wx, wy), k, vs.index, &score) <= 0) continue;
        // Maps the hit back around the face centre: with zoom 2, corner 11 lands at cx - 28 and
        // side 29 becomes width 58. The height starts at 0, the unlabelled mark that
        // GroupSeqElement expects.
        FDDetection d{score, code, cx + ((z1024 * (wx - 25) + 512) >> 10),
                      cy + ((z1024 * (wy - 25) + 512) >> 10), (side * z1024 + 512) >> 10, 0, 1};
        // The corner is clamped first because the width is then cut to what remains from it. With
        // detW 320, x 290 and width 40, the width becomes 29. The lower edge is tested with the
        // width already cut.
        d.x = std::max(d.x, 0);
        d.y = std::max(d.y, 0);
        if (d.x + d.width >= s->detW) d.width = s->detW - 1 - d.x;
        if (d.y + d.width >= s->detH && s->detH - 1 - d.y < d.width) d.width = s->detH - 1 - d.y;
        if (!fpqf_qfSeqPush(cls, &d, q->pool)) return false;
        FDDetection merged{};
        if (GroupSeqElement(q, cls, &merged)) {
          MRECT m{merged.x, merged.y, merged.x + 2 * (merged.width >> 1), merged.y + 2 * (merged.width >> 1)};
          m.left = std::max(m.left, 0);
          m.top = std::max(m.top, 0);
          m.right = std::min(m.right, s->detW - 1);
          m.bottom = std::min(m.bottom, s->detH - 1);
          list->rects[i] = m;
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

// Centres must lie within a quarter of the larger width on both axes, and the larger width must
// stay below one and a half times the smaller: 20 matches 29 but not 30. Height is ignored, since
// it may hold a label.
int32_t FDIsSameFace(const FDDetection* a, const FDDetection* b) {
  const int32_t ax = a->x + (a->width >> 1), ay = a->y + (a->width >> 1);
  const int32_t bx = b->x + (b->width >> 1), by = b->y + (b->width >> 1);
  const int32_t L = std::max(a->width, b->width), S = std::min(a->width, b->width);
  return (std::abs(ax - bx) <= (L >> 2) && std::abs(ay - by) <= (L >> 2) && L < ((3 * S) >> 1)) ? 1 : 0;
}

// Has to succeed before any other grouping step, as they all use these sequences unchecked.
// q->pool must already be set. The first sequence that cannot be created ends the set-up with
// false.
bool FDCreateSearchSequences(FDSearch* q, qfMemStorage* storage) {
  q->storage = storage;
  const int32_t det = static_cast<int32_t>(sizeof(FDDetection));
  for (auto& r : q->raw)
    if (!(r = NewSeq(q, det))) return false;
  for (auto& c : q->cls)
    if (!(c = NewSeq(q, det))) return false;
  for (auto& c : q->split)
    if (!(c = NewSeq(q, det))) return false;
  for (auto& row : q->survivor)
    for (auto& c : row)
      if (!(c = NewSeq(q, static_cast<int32_t>(sizeof(qfSparseWindow))))) return false;
  q->aside = NewSeq(q, det);
  q->tracked = NewSeq(q, 16);
  q->work = NewSeq(q, det);
  q->work2 = NewSeq(q, det);
  q->flags = NewSeq(q, 4);
  return q->aside && q->tracked && q->work && q->work2 && q->flags;
}

// Merges windows of class k that show the same face. Groups of two or more go to cls as one
// averaged window and their members are used up; lone windows and those of other classes return to
// raw. cls is appended to, not cleared.
void FDGroupPoseDetections(FDSearch* q, qfSeq* raw, qfSeq* cls, int32_t k) {
  fpqf_qfClearSeq(q->work);
  fpqf_qfClearSeq(q->work2);
  for (int32_t i = 0; i < raw->total; ++i) {
    const FDDetection& d = *FDAt(raw, i);
    const bool inClass = d.pose >= FDGroupedFrontalCode(k) && d.pose <= FDPoseCode(k, kPoseRollNeg);
    Push(q, inClass ? q->work : q->work2, d);
  }
  fpqf_qfClearSeq(raw);
  const int32_t n = q->work->total;
  if (n > 0) {
    qfSeq* labels = nullptr;
    const int groups = fpqf_qfPartitionSeq(q->pool, q->work, q->storage, &labels, SameFacePredicate, nullptr, 0);
    for (int g = 0; g < groups && labels; ++g) {
      int64_t sx = 0, sy = 0, sw = 0;
      int32_t count = 0, best = 0, code = 0, last = -1;
      for (int32_t i = 0; i < n; ++i) {
        if (*reinterpret_cast<const int32_t*>(fpqf_qfGetSeqElem(labels, i, nullptr)) != g) continue;
        const FDDetection& d = *FDAt(q->work, i);
        if (count == 0 || d.score > best) best = d.score;
        ++count;
        sx += d.x;
        sy += d.y;
        sw += d.width;
        // Once one member is frontal, the group keeps the grouped frontal code. Without a frontal
        // member it carries the pose of its last member.
        if (code != FDGroupedFrontalCode(k))
          code = d.pose == FDPoseCode(k, kPoseFrontal) ? FDGroupedFrontalCode(k) : d.pose;
        last = i;
      }
      if (count == 1) {
        Push(q, raw, *FDAt(q->work, last));
      } else if (count >= 2) {
        // Rounded mean in integers: x values 10, 11 and 13 give (68 + 3) / 6 = 11. The group size
        // becomes the neighbour count, which later decides eligibility and whether verification
        // can be skipped.
        const int32_t w = static_cast<int32_t>((2 * sw + count) / (2 * count));
        Push(q, cls, FDDetection{best, code, static_cast<int32_t>((2 * sx + count) / (2 * count)),
                                 static_cast<int32_t>((2 * sy + count) / (2 * count)), w, w, count});
      }
    }
  }
  fpqf_qfClearSeq(q->work);
  MoveAll(q, q->work2, raw);
}

// First moves faces already in the list onto matching detections, then fills free places from the
// detections nobody claimed. The class comes from curClass, so the caller must set it beforehand.
// On return cls holds what was neither claimed nor placed, with overlapping leftovers reduced to
// one representative unless the list was already full.
void FDDataAssociation(FDSearch* q, qfSeq* cls) {
  FDState* s = q->state;
  FDFaceList* list = q->list;
  const int32_t k = s->curClass;
  const int32_t n = cls->total;
  ResetFlags(q, n);
  bool reported = false;
  for (int32_t f = 0; f < list->count; ++f) {
    MRECT r = list->rects[f];
    int32_t side = r.right - r.left + 1;
    if (list->verified[f]) {
      // A verified face gets a margin of a twentieth of its side at one edge chosen by the class,
      // so a detection centred slightly beyond it still matches. Side 60 adds 3 pixels.
      const int32_t e = side / 20;
      if (k == 1) r.bottom += e;
      if (k == 2) r.right += e;
      if (k == 3) r.left += e;
      side = r.right - r.left + 1;
    }
    int32_t match = -1, best = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (*FlagAt(q->flags, j)) continue;
      const FDDetection& d = *FDAt(cls, j);
      const int32_t cx = d.x + (d.width >> 1), cy = d.y + (d.width >> 1);
      if (cx < r.left || cx > r.right || cy < r.top || cy > r.bottom) continue;
      *FlagAt(q->flags, j) = 1;
      // The score is discounted by how far the areas differ. Equal widths keep it whole, 1.5 times
      // the side leaves 0.6875 of it, and twice the side turns it negative, which rules the
      // detection out as a match. It stays claimed all the same and cannot become a new face.
      const float ratio = static_cast<float>(d.width) * d.width / (static_cast<float>(side) * side) - 1.0f;
      const int32_t weight = static_cast<int32_t>((1.0f - ratio * ratio / 5.0f) * d.score);
      if (weight > 0 && (match < 0 || weight > best)) {
        match = j;
        best = weight;
      }
    }
    if (match < 0) continue;
    FDDetection d = *FDAt(cls, match);
    const int64_t s2 = static_cast<int64_t>(side) * side, w2 = static_cast<int64_t>(d.width) * d.width;
    // When the areas differ by more than a factor of 2, only the position is trusted: the face
    // keeps its old side, centred on the detection and shifted to fit the image. Side 40 against
    // width 25 is such a case, 1600 > 1250.
    if (s2 > 2 * w2 || w2 > 2 * s2) {
      d.x = d.x + (d.width >> 1) - (side >> 1);
      d.y = d.y + (d.width >> 1) - (side >> 1);
      d.width = d.height = side;
      d.x = std::max(0, std::min(d.x, s->detW - side));
      d.y = std::max(0, std::min(d.y, s->detH - side));
    }
    list->rects[f] = MRECT{d.x, d.y, d.x + d.width - 1, d.y + d.height - 1};
    list->state[f] = 1;
    reported = true;
  }
  fpqf_qfClearSeq(q->work);
  for (int32_t j = 0; j < n; ++j)
    if (!*FlagAt(q->flags, j)) Push(q, q->work, *FDAt(cls, j));
  fpqf_qfClearSeq(cls);
  if (list->count >= s->faceCap) {
    MoveAll(q, q->work, cls);
  } else {
    GroupLeftovers(q, q->work, cls, 5, k);
    fpqf_qfClearSeq(q->work);
    const int32_t m = cls->total;
    ResetFlags(q, m);
    // Class 1 representatives are all eligible; the other classes need at least two neighbours.
    for (int32_t a = 0; a < m; ++a) *FlagAt(q->flags, a) = (k == 1 || FDAt(cls, a)->neighbours >= 2) ? 1 : 0;
    DropContained(q, cls);
    while (list->count < s->faceCap && list->count < list->capacity) {
      const int32_t best = ChooseEligible(q, cls, s->outPriority, s->detW >> 1, s->detH >> 1);
      if (best < 0) break;
      AppendFace(list, *FDAt(cls, best));
      *FlagAt(q->flags, best) = 2;  // placed
      reported = true;
    }
    for (int32_t i = 0; i < m; ++i)
      if (*FlagAt(q->flags, i) != 2) Push(q, q->work, *FDAt(cls, i));
    fpqf_qfClearSeq(cls);
    MoveAll(q, q->work, cls);
  }
  if (q->callback && reported) ReportToCallback(q);
}

// Checks the faces that are live but not yet verified, using the current class's sequence as
// scratch space, so its contents are lost. A rejected face stays in the list with state 0 until
// FDFinishSearch compacts it, which keeps the indices stable during the loop.
void FDVerifyCandidates(FDSearch* q) {
  const int32_t k = q->state->curClass;
  FDFaceList* list = q->list;
  qfSeq* cls = q->cls[k - 1];
  fpqf_qfClearSeq(cls);
  for (int32_t i = 0; i < list->count; ++i) {
    if (!list->state[i] || list->verified[i]) continue;
    if (!VerifyFace(q, i, k)) {
      list->state[i] = 0;
      list->rects[i] = MRECT{0, 0, 0, 0};
    }
    list->verified[i] = 1;
    fpqf_qfClearSeq(cls);
  }
}

// Closes a search: groups the raw windows, updates the list, verifies new faces, marks the windows
// the kept faces explain, compacts the list and fills free places from the rest. The order
// matters, since marking must see the verified rectangles and the fill-up needs both the marks and
// the final count.
MERR_CODE FDFinishSearch(FDSearch* q) {
  FDState* s = q->state;
  FDFaceList* list = q->list;
  for (int p = 1; p < kPoseCount; ++p) MoveAll(q, q->raw[p], q->raw[0]);
  qfSeq* raw = q->raw[0];
  if (FDSearchesSeveralClasses(s->priority) && s->lockState == kLockNone) {
    for (int32_t i = 0; i < raw->total; ++i) {
      const FDDetection& d = *FDAt(raw, i);
      // Class 1 below class 2's grouped frontal code, class 2 below class 3's,
      // class 3 the rest.
      const int32_t band = d.pose < FDGroupedFrontalCode(2) ? 0 : (d.pose < FDGroupedFrontalCode(3) ? 1 : 2);
      Push(q, q->split[band], d);
    }
    fpqf_qfClearSeq(raw);
    for (int32_t c = 1; c <= 3; ++c) {
      qfSeq* part = q->split[c - 1];
      if (s->lockState == kLockByGrouping) {
        MoveAll(q, part, raw);
        continue;
      }
      // Set before the calls below because FDDataAssociation reads the class from the state.
      s->curClass = c;
      FDGroupPoseDetections(q, part, q->cls[c - 1], c);
      FDDataAssociation(q, q->cls[c - 1]);
      if (q->cls[c - 1]->total > 0) {
        s->lockState = kLockByGrouping;
        MoveAll(q, part, q->aside);
      } else {
        MoveAll(q, part, raw);
      }
    }
  } else {
    const int32_t k = s->curClass;
    fpqf_qfClearSeq(q->split[0]);
    for (int32_t i = 0; i < raw->total; ++i) {
      const FDDetection& d = *FDAt(raw, i);
      Push(q, FDInClassBand(d.pose, k) ? q->split[0] : q->work2, d);
    }
    fpqf_qfClearSeq(raw);
    FDGroupPoseDetections(q, q->split[0], q->cls[k - 1], k);
    FDDataAssociation(q, q->cls[k - 1]);
    MoveAll(q, q->split[0], raw);
    MoveAll(q, q->work2, raw);
  }
  FDVerifyCandidates(q);
  // Must come before the flags are reset, so that these windows get flags too.
  if (s->lockState == kLockByGrouping) MoveAll(q, q->aside, raw);

  // Rescue: the raw windows inside each kept face (widened by side / 20 at
  // its class's edge) are used up. A face dropped by the verification has
  // its rectangle zeroed by then, and no raw window has its centre at
  // (0, 0) (every window is at least 20 wide and starts at x, y >= 0), so a
  // dropped face uses up no window: the windows inside it stay free for the
  // fill-up, which alone can put the best of them (score 101 or more) in the
  // dropped face's place.
  ResetFlags(q, raw->total);
  for (int32_t f = 0; f < list->count; ++f) {
    if (!list->state[f]) continue;
    MRECT r = list->rects[f];
    const int32_t e = (r.right - r.left + 1) / 20;
    const int32_t k = FDClassOfPoseCode(list->pose[f]);
    if (k == 2) r.right += e;
    if (k == 3) r.left += e;
    if (k == 1) r.bottom += e;
    for (int32_t i = 0; i < raw->total; ++i) {
      const FDDetection& d = *FDAt(raw, i);
      const int32_t cx = d.x + (d.width >> 1), cy = d.y + (d.width >> 1);
      if (cx >= r.left && cx <= r.right && cy >= r.top && cy <= r.bottom) *FlagAt(q->flags, i) = 1;
    }
  }
  // Compacts in place. kept never passes f, so no entry is overwritten before it has been read. A
  // field added to the face list has to be copied here as well.
  int32_t kept = 0;
  for (int32_t f = 0; f < list->count; ++f) {
    if (!list->state[f]) continue;
    if (kept != f) {
      list->rects[kept] = list->rects[f];
      list->state[kept] = list->state[f];
      list->verified[kept] = list->verified[f];
      list->pose[kept] = list->pose[f];
      list->score[kept] = list->score[f];
      list->neighbours[kept] = list->neighbours[f];
    }
    ++kept;
  }
  list->count = kept;

  // Fill-up from the unused raw windows.
  if (list->count != s->faceCap && (!s->trackingCall || list->count == 0)) {
    fpqf_qfClearSeq(q->work2);
    for (int32_t i = 0; i < raw->total; ++i)
      if (!*FlagAt(q->flags, i)) Push(q, q->work2, *FDAt(raw, i));
    fpqf_qfClearSeq(q->work);
    GroupLeftovers(q, q->work2, q->work, 4, s->curClass);
    const int32_t m = q->work->total;
    ResetFlags(q, m);
    // Single raw windows have had no grouping to support them, so a minimum score stands in for
    // the neighbour test used in FDDataAssociation.
    for (int32_t a = 0; a < m; ++a) *FlagAt(q->flags, a) = FDAt(q->work, a)->score >= 101 ? 1 : 0;
    DropContained(q, q->work);
    while (list->count < s->faceCap && list->count < list->capacity) {
      const int32_t best = ChooseEligible(q, q->work, s->outPriority, s->D >> 1, s->D >> 1);
      if (best < 0) break;
      FDDetection d = *FDAt(q->work, best);
      AppendFace(list, d);
      // Undoes the shortcut AppendFace takes on neighbours: the face has not been through the LUT
      // check, and 0 leaves it open to a later FDVerifyCandidates.
      list->verified[list->count - 1] = 0;
      *FlagAt(q->flags, best) = 2;
    }
  }
  // Empties the sequences for the next search. The flags need no clearing, as ResetFlags does that
  // before each use.
  for (auto* r : q->raw) fpqf_qfClearSeq(r);
  for (auto* c : q->cls) fpqf_qfClearSeq(c);
  for (auto* c : q->split) fpqf_qfClearSeq(c);
  fpqf_qfClearSeq(q->aside);
  fpqf_qfClearSeq(q->tracked);
  fpqf_qfClearSeq(q->work);
  fpqf_qfClearSeq(q->work2);
  return 0;
}

}  // namespace facedetect

// Finds a cascade table by name, checks its shape against its length and
// the window it must serve, and loads it.
#include "cascade_tables.h"

#include <atomic>
#include <cstring>

#include "cascade_window_eval.h"

namespace qsmbd {

namespace {

// Holds the process-wide choice of table source and guards the way from a table name to a loaded
// cascade. A null source means the compiled-in tables; otherwise the installed function answers
// every lookup. Loading runs lookup, check and loader in that order, so the loader receives only
// tables whose counts, length and feature rectangles have been verified. The check walks the table
// stage by stage, using each stage's own counts to find the next one.
std::atomic<CascadeTableSource>& InstalledSource() {
  static std::atomic<CascadeTableSource> source{nullptr};
  return source;
}

// Copying the bytes avoids any alignment or aliasing demand on p; the word is read in the host's
// byte order.
int32_t WordAt(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Right and bottom ends (exclusive) of every rectangle the feature reads.
void FeatureExtent(int32_t kind, const PackedFeature& f, int32_t* right, int32_t* bottom) {
  const int32_t w = f.w, h = f.h;
  int32_t r = 0, b = 0;
  auto take = [&](int32_t x, int32_t y, int32_t rw, int32_t rh) {
    if (x + rw > r) r = x + rw;
    if (y + rh > b) b = y + rh;
  };
  // These rectangles must stay in step with FeatureValue. For kinds 0 to 4 the outer rectangle
  // encloses the inner ones; later kinds place a second rectangle freely, so both are taken. Kind
  // 0 with x1 = 3, y1 = 2, w = 4, h = 5 ends at right 11 and bottom 7.
  switch (kind) {
    case 0: take(f.x1, f.y1, 2 * w, h); break;
    case 1: take(f.x1, f.y1, w, 2 * h); break;
    case 2: take(f.x1, f.y1, 3 * w, h); break;
    case 3: take(f.x1, f.y1, w, 3 * h); break;
    case 4: take(f.x1, f.y1, 2 * w, 2 * h); break;
    case 5: take(f.x1, f.y1, w, h); take(f.x2, f.y2, w, h); break;
    case 6: take(f.x1, f.y1, w, h); take(f.x2, f.y2, h, w); break;
    // The second rectangle is the first turned on its side, hence h and w swapped.
    case 7: take(f.x1, f.y1, 3 * w, h); take(f.x2, f.y2, w, h); break;
    case 8: take(f.x1, f.y1, w, 3 * h); take(f.x2, f.y2, w, h); break;
    case 9: take(f.x1, f.y1, 4 * w, h); take(f.x2, f.y2, w, h); break;
    case 10: take(f.x1, f.y1, w, 4 * h); take(f.x2, f.y2, w, h); break;
    case 11: take(f.x1, f.y1, 2 * w, h); take(f.x2, f.y2, w, h); break;
    default: take(f.x1, f.y1, w, 2 * h); take(f.x2, f.y2, w, h); break;
  }
  *right = r;
  *bottom = b;
}

}  // namespace

void QSMBD_SetCascadeTableSource(CascadeTableSource source) { InstalledSource().store(source); }

CascadeTableBytes QSMBD_FindCascadeTable(const char* name) {
  // Loaded once into a local, so the null test and the call see the same pointer even if another
  // thread installs a new source in between.
  const CascadeTableSource source = InstalledSource().load();
  return source ? source(name) : QSMBD_TrainedCascadeTable(name);
}

bool QSMBD_CheckCascadeTable(CascadeTableBytes table, int32_t winWidth, int32_t winHeight,
                             int32_t minStages) {
  // The length is tested first because the header words are read straight after.
  if (!table.words || table.size < static_cast<uint32_t>(kTableHeaderBytes)) return false;
  const uint8_t* t = reinterpret_cast<const uint8_t*>(table.words);
  const int32_t stages = WordAt(t + 4);
  const int32_t features = WordAt(t + 8);
  if (stages < minStages || stages < 1 || features < 0) return false;
  if (WordAt(t + 12) != winWidth || WordAt(t + 16) != winHeight) return false;
  // Computed in 64 bits so that huge counts cannot wrap round to a length that happens to match.
  const uint64_t expected = kTableHeaderBytes + static_cast<uint64_t>(stages) * kStageHeaderBytes +
                            static_cast<uint64_t>(features) * kFeatureBytes;
  if (expected != table.size) return false;
  uint64_t offset = kTableHeaderBytes;
  int64_t seen = 0;
  for (int32_t i = 0; i < stages; ++i) {
    if (offset + kStageHeaderBytes > table.size) return false;
    const uint8_t* s = t + offset;
    const int32_t n = WordAt(s);
    // Bounding n by the features still unclaimed comes before it is used to compute offsets.
    if (n < 0 || seen + n > features) return false;
    int64_t kinds = 0;
    for (int32_t k = 0; k < kFeatureKinds; ++k) {
      const int32_t c = WordAt(s + 4 + 4 * k);
      if (c < 0) return false;
      kinds += c;
    }
    // The kind counts drive the geometry loop below; their sum equal to n keeps f within the
    // stage's n records.
    if (kinds != n) return false;
    const uint64_t end = offset + kStageHeaderBytes + static_cast<uint64_t>(n) * kFeatureBytes;
    if (end > table.size) return false;
    // Each stage stores 200 bytes for each of its n features, then the 8-byte geometry records.
    // With n = 10, record 3 starts 2000 + 24 bytes after the stage header.
    const uint8_t* geometry = s + kStageHeaderBytes + 200 * static_cast<ptrdiff_t>(n);
    int32_t f = 0;
    for (int32_t kind = 0; kind < kFeatureKinds; ++kind) {
      // Records carry no kind of their own: they lie grouped by kind, so f runs on across kinds.
      for (int32_t j = 0; j < WordAt(s + 4 + 4 * kind); ++j, ++f) {
        int32_t right = 0, bottom = 0;
        // Packing first means the test sees coordinates as cut to 5 bits; a raw 33 counts as 1.
        FeatureExtent(kind, UnpackFeature(PackGeometry(kind, geometry + 8 * f)), &right, &bottom);
        if (right > winWidth || bottom > winHeight) return false;
      }
    }
    seen += n;
    offset = end;
  }
  // Stages that claim fewer features than the header promises are caught here.
  return seen == features && offset == table.size;
}

qfHidCascade* QSMBD_LoadNamedCascade(const char* name, int32_t scaleCount, int32_t winWidth,
                                     int32_t winHeight, int32_t minStages, MMEM_POOL pool) {
  const CascadeTableBytes table = QSMBD_FindCascadeTable(name);
  // An absent table has null words and fails this check, so it needs no test of its own.
  if (!QSMBD_CheckCascadeTable(table, winWidth, winHeight, minStages)) return nullptr;
  return QSMBD_qfLoadHidScaledHaarCascade_SAVEMEM(table.words, scaleCount, pool);
}

}  // namespace qsmbd

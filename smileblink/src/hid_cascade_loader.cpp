// Loads a compiled-in cascade table into one pool block, binds it to the
// engine's integral images and packs each feature's geometry into a word.
#include <cstring>

#include "cascade_window_eval.h"
#include "hid_cascade.h"

namespace qsmbd {

namespace {

// Copying the bytes avoids any alignment or aliasing demand on the pointer.
int32_t ReadWord(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// One block holds the cascade, its stages and the packed words, in that order. Bins, lookup values
// and geometry are not copied but point into the table, which must outlive the cascade.
qfHidCascade* QSMBD_qfLoadHidScaledHaarCascade_SAVEMEM(const void* table, int32_t scaleCount,
                                                        MMEM_POOL pool) {
  if (!table) return nullptr;
  const uint8_t* t = static_cast<const uint8_t*>(table);
  const int32_t stages = ReadWord(t + 4);
  const int32_t features = ReadWord(t + 8);
  if (stages < 0 || features < 0) return nullptr;
  const uint64_t bytes = sizeof(qfHidCascade) + static_cast<uint64_t>(stages) * sizeof(qfHidStage) +
                         static_cast<uint64_t>(features) * sizeof(uint32_t);
  if (bytes > 0x40000000u) return nullptr;
  uint8_t* block = static_cast<uint8_t*>(QSMBD_qfAlloc(static_cast<uint32_t>(bytes), pool));
  if (!block) return nullptr;
  // Leaves the image headers, corner pointers and normArea zero until they are bound.
  std::memset(block, 0, bytes);
  qfHidCascade* c = reinterpret_cast<qfHidCascade*>(block);
  c->stageCount = stages;
  c->featureCount = features;
  c->scaleCount = scaleCount;
  c->winWidth = ReadWord(t + 12);
  c->winHeight = ReadWord(t + 16);
  c->stages = reinterpret_cast<qfHidStage*>(block + sizeof(qfHidCascade));
  uint32_t* words = reinterpret_cast<uint32_t*>(block + sizeof(qfHidCascade) +
                                                static_cast<size_t>(stages) * sizeof(qfHidStage));
  const uint8_t* s = t + kTableHeaderBytes;
  for (int32_t i = 0; i < stages; ++i) {
    qfHidStage& st = c->stages[i];
    st.count = ReadWord(s);
    for (int k = 0; k < 13; ++k) st.kindCount[k] = ReadWord(s + 4 + 4 * k);
    st.threshold = ReadWord(s + 56);
    // A feature takes 8 bytes of bins, 192 of lookup values and 8 of geometry. With n = 3, the
    // lookup values start at 84, the geometry at 660 and the next stage at 684.
    const ptrdiff_t n = st.count;
    st.bins = reinterpret_cast<const qfBinPair*>(s + kStageHeaderBytes);
    st.luts = reinterpret_cast<const int32_t*>(s + kStageHeaderBytes + 8 * n);
    st.geometry = s + kStageHeaderBytes + 200 * n;
    st.packed = words;
    words += n;
    s += kStageHeaderBytes + kFeatureBytes * n;
  }
  return c;
}

// Needs sum and sqSum bound first, and must run again if their data or step changes, because the
// corners are stored as absolute addresses for the window at (0, 0).
void QSMBD_qfOneTimeForSetImages_SaveMem_ResizeImage(qfHidCascade* c) {
  const int32_t w = c->winWidth;
  const int32_t h = c->winHeight;
  // The corners sit one cell inside the window, so a 24 x 20 window is normalised over 22 x 18 =
  // 396 pixels.
  c->normArea = (w - 2) * (h - 2);
  const int32_t cols[4] = {1, w - 1, 1, w - 1};
  const int32_t rows[4] = {1, 1, h - 1, h - 1};
  for (int i = 0; i < 4; ++i) {
    c->sqCorner[i] = reinterpret_cast<const int32_t*>(
        c->sqSum.data + cols[i] * 4 + static_cast<ptrdiff_t>(rows[i]) * c->sqSum.widthStep);
    c->sumCorner[i] = reinterpret_cast<const uint16_t*>(
        c->sum.data + cols[i] * 2 + static_cast<ptrdiff_t>(rows[i]) * c->sum.widthStep);
  }
}

// Features lie sorted by kind, and kindCount gives the run lengths: counts 2, 0, 3 make features 0
// and 1 kind 0 and features 2 to 4 kind 2. Only stages below the current stageCount are packed, so
// call this before a runner lowers it.
void QSMBD_qfSetImagesForHaarClassifierCascade_SaveMem_ResizeImage(qfHidCascade* c) {
  for (int32_t i = 0; i < c->stageCount; ++i) {
    qfHidStage& st = c->stages[i];
    int32_t f = 0;
    for (int32_t kind = 0; kind < kFeatureKinds; ++kind) {
      for (int32_t j = 0; j < st.kindCount[kind] && f < st.count; ++j, ++f)
        st.packed[f] = PackGeometry(kind, st.geometry + 8 * f);
    }
  }
}

}  // namespace qsmbd

// Test-only decoder plug-ins for the codec framework's tests.
#include "fake_planar_decoder.h"

#include <algorithm>
#include <cstring>

#include "codec/mcodec_props.h"

namespace fake {

// Stands in for a block-based JPEG decoder by computing samples from formulas instead of decoding.
// Open checks the stream and plans the full picture, SetProp changes region or scale and plans
// again, GetProp reports the resulting geometry, and Process fills the planes for that plan. The
// plan is kept in each Planar, while the picture size, the counters and the switches sit in one
// static Stats shared by all instances. Plane buffers must be sized from GetProp after the last
// SetProp.
uint8_t Luma(int x, int y) { return static_cast<uint8_t>(x * 7 + y * 13); }
uint8_t ChromaU(int cx, int cy) { return static_cast<uint8_t>(cx * 11 + cy * 5 + 64); }
uint8_t ChromaV(int cx, int cy) { return static_cast<uint8_t>(cx * 3 + cy * 17 + 128); }

Stats& Shared() {
  static Stats stats;
  return stats;
}

std::vector<uint8_t> StreamBytes() { return {0xFF, 0xD8, 'F', 'A', 'K', 'E', 0, 0, 0, 0}; }

namespace {

constexpr int kBlock = 16;

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// base comes first so that the plug-in pointer can be cast to Planar. A is the requested region
// and B the planned one, both in full-resolution pixels; C is the planned one at scale 1/s.
struct Planar {
  MCODEC_PLUGIN base;
  int W = 0, H = 0;
  int s = 1;
  MCODEC_RECT A{}, B{}, C{};
  MCODEC_PROGRESS progress{};
  MCODEC_PLUGIN_VTBL vtbl{};
};

// Takes a rect in scaled pixels and grows it outwards to whole 16-pixel blocks. For an 80 x 48
// picture at s = 2, {10, 5, 20, 12} becomes {20, 10, 40, 24} at full size, then {16, 0, 48, 32},
// which gives C = {8, 0, 24, 16}.
void Plan(Planar* p, MCODEC_RECT r) {
  int l = std::min(r.left * p->s, p->W), t = std::min(r.top * p->s, p->H);
  int rt = std::min(r.right * p->s, p->W), b = std::min(r.bottom * p->s, p->H);
  l = l / kBlock * kBlock;
  t = t / kBlock * kBlock;
  // The outer max keeps the width from going negative when the right edge lies left of the left
  // one; the region is then empty.
  rt = std::max(std::min(CeilDiv(rt, kBlock) * kBlock, p->W), l);
  b = std::max(std::min(CeilDiv(b, kBlock) * kBlock, p->H), t);
  p->C = MCODEC_RECT{l / p->s, t / p->s, CeilDiv(rt, p->s), CeilDiv(b, p->s)};
  // B is scaled back from the rounded C, so it can pass the picture edge: a height of 50 at s = 4
  // gives C.bottom 13 and B.bottom 52.
  p->B = MCODEC_RECT{p->C.left * p->s, p->C.top * p->s, p->C.right * p->s, p->C.bottom * p->s};
}

// Sizes the planes for whole blocks, which is what Process writes. With C 24 x 16 at s = 2 a block
// is 8 wide, so luma is 24 x 16 = 384 bytes and each chroma plane 12 x 8 = 96. Blocks are 16, 8, 4
// or 2 wide, so halving loses nothing.
void Geometry(const Planar* p, uint32_t sizes[3], uint32_t pitches[3]) {
  const int mcu = kBlock / p->s;
  const int w = p->C.right - p->C.left, h = p->C.bottom - p->C.top;
  const uint32_t pitch0 = static_cast<uint32_t>(CeilDiv(w, mcu) * mcu);
  const uint32_t rows = static_cast<uint32_t>(CeilDiv(h, mcu) * mcu);
  pitches[0] = pitch0;
  pitches[1] = pitches[2] = pitch0 / 2;
  sizes[0] = pitch0 * rows;
  sizes[1] = sizes[2] = (pitch0 / 2) * (rows / 2);
}

MERR_CODE Open(MCODEC_PLUGIN* obj, void* source) {
  Planar* p = reinterpret_cast<Planar*>(obj);
  Stats& st = Shared();
  // Counted before the stream check, so a refused stream counts too.
  ++st.opens;
  uint8_t b[6] = {};
  if (!st.acceptAnything) {
    MStream* s = static_cast<MStream*>(source);
    MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
    if (MStreamRead(s, b, 6) != 6 || std::memcmp(b + 2, "FAKE", 4) != 0) return MERR_UNSUPPORTED;
  }
  p->W = st.width;
  p->H = st.height;
  p->A = MCODEC_RECT{0, 0, p->W, p->H};
  Plan(p, p->A);
  // The counts are shared, so opening another decoder clears those of the one before.
  st.rowDecodes.assign(static_cast<size_t>(p->H), 0);
  return MERR_NONE;
}

MERR_CODE Destroy(MCODEC_PLUGIN* obj) {
  ++Shared().destroys;
  delete reinterpret_cast<Planar*>(obj);
  return MERR_NONE;
}

MERR_CODE GetId(MCODEC_PLUGIN*, uint32_t* id) {
  *id = Shared().reportedId;
  return MERR_NONE;
}

MERR_CODE GetProp(MCODEC_PLUGIN* obj, uint32_t id, void* buf, int32_t size) {
  Planar* p = reinterpret_cast<Planar*>(obj);
  // A size other than the exact one is refused and the buffer left untouched.
  auto put = [&](const void* v, int32_t n) {
    if (size != n) return MERR_INVALID_PARAM;
    std::memcpy(buf, v, static_cast<size_t>(n));
    return MERR_NONE;
  };
  uint32_t sizes[3], pitches[3];
  Geometry(p, sizes, pitches);
  switch (id) {
    case MCODEC_PROP_PLUGIN_KIND: { const uint32_t k = 4; return put(&k, 4); }
    case MCODEC_PROP_IMAGE_SIZE: { const uint32_t wh[2] = {static_cast<uint32_t>(p->W), static_cast<uint32_t>(p->H)}; return put(wh, 8); }
    case MCODEC_PROP_SOURCE_COLOR: { const uint32_t c = 15; return put(&c, 4); }
    case MCODEC_PROP_REGION: return put(&p->C, 16);
    case MCODEC_PROP_PROGRESS: return put(&p->progress, 16);
    case MCODEC_PROP_PLANE_SIZES: return put(sizes, 12);
    case MCODEC_PROP_PLANE_PITCHES: return put(pitches, 12);
    case MCODEC_PROP_PALETTE_COUNT:
      if (Shared().paletteCount <= 0) return MERR_UNSUPPORTED;
      return put(&Shared().paletteCount, 4);
    case MCODEC_PROP_PALETTE:
      // A plug-in that trusts the size it is given.
      for (int32_t i = 0; i < size; ++i) static_cast<uint8_t*>(buf)[i] = static_cast<uint8_t>(i);
      return MERR_NONE;
    default: return MERR_INVALID_PARAM;
  }
}

MERR_CODE SetProp(MCODEC_PLUGIN* obj, uint32_t id, void* buf, int32_t size) {
  Planar* p = reinterpret_cast<Planar*>(obj);
  switch (id) {
    case MCODEC_PROP_REGION: {
      if (size != 16) return MERR_NONE;
      std::memcpy(&p->A, buf, 16);
      const MCODEC_RECT& a = p->A;
      // A is at full resolution but Plan expects scaled pixels, so the near edges round down and
      // the far edges up.
      Plan(p, MCODEC_RECT{a.left / p->s, a.top / p->s, CeilDiv(a.right, p->s), CeilDiv(a.bottom, p->s)});
      return MERR_NONE;
    }
    case MCODEC_PROP_OUTPUT_SIZE: {
      uint32_t wh[2];
      std::memcpy(wh, buf, 8);
      // Recorded before the match, so a size that is refused can still be read from Stats.
      Shared().lastOutputSize[0] = wh[0];
      Shared().lastOutputSize[1] = wh[1];
      const MCODEC_RECT& a = p->A;
      // The wanted size has to equal the region at one of the four scales, tried from the largest
      // picture down. For a region of 80 x 48, 40 x 24 selects s = 2, while 30 x 20 matches none.
      for (int s : {1, 2, 4, 8}) {
        if (static_cast<uint32_t>(CeilDiv(a.right, s) - a.left / s) == wh[0] &&
            static_cast<uint32_t>(CeilDiv(a.bottom, s) - a.top / s) == wh[1]) {
          p->s = s;
          Plan(p, MCODEC_RECT{a.left / s, a.top / s, CeilDiv(a.right, s), CeilDiv(a.bottom, s)});
          return MERR_NONE;
        }
      }
      p->s = 1;
      return MERR_UNSUPPORTED;
    }
    case MCODEC_PROP_PROGRESS:
      std::memcpy(&p->progress, buf, 16);
      return MERR_NONE;
    case MCODEC_PROP_ZOOM_REGION:
      Shared().sawZoomRegion = true;
      return MERR_NONE;
    default:
      return MERR_INVALID_PARAM;
  }
}

// Delivers the whole planned region in one call. firstRow is given in full-resolution rows,
// whereas lines counts scaled rows without the block padding.
MERR_CODE Process(MCODEC_PLUGIN* obj, uint8_t* planes[3], int32_t pitches[3], uint32_t* firstRow,
                  int32_t* lines) {
  Planar* p = reinterpret_cast<Planar*>(obj);
  Stats& st = Shared();
  const int s = p->s, mcu = kBlock / s;
  const MCODEC_RECT& c = p->C;
  const int rows = CeilDiv(c.bottom - c.top, mcu) * mcu;  // whole blocks, as a JPEG decoder writes
  const int cols = CeilDiv(c.right - c.left, mcu) * mcu;
  for (int y = 0; y < rows; ++y) {
    // A scaled sample is the formula's value at the matching full-size position, not an average:
    // at s = 2, x = 3 with C.left = 8 reads column 22.
    for (int x = 0; x < cols; ++x)
      planes[0][y * pitches[0] + x] = Luma((c.left + x) * s, (c.top + y) * s);
  }
  for (int y = 0; y < rows / 2; ++y) {
    for (int x = 0; x < cols / 2; ++x) {
      planes[1][y * pitches[1] + x] = ChromaU((c.left / 2 + x) * s, (c.top / 2 + y) * s);
      planes[2][y * pitches[2] + x] = ChromaV((c.left / 2 + x) * s, (c.top / 2 + y) * s);
    }
  }
  // Counts full-resolution rows; the min is needed because B.bottom can exceed the picture height,
  // and with it the vector.
  for (int y = p->B.top; y < std::min(p->B.bottom, p->H); ++y) ++st.rowDecodes[static_cast<size_t>(y)];
  if (p->progress.fnCallback != nullptr) {
    ++st.progressCalls;
    p->progress.fnCallback(50, p->progress.pUser);
  }
  *firstRow = static_cast<uint32_t>(p->B.top);
  *lines = c.bottom - c.top;
  return MERR_NONE;
}

// Replaces Open in CreateRefusing and touches no state, so Stats::opens does not grow.
MERR_CODE Refuse(MCODEC_PLUGIN*, void*) { return 0x77; }

}  // namespace

MERR_CODE CreatePlanar(QMCM_HANDLE, void** out) {
  Planar* p = new Planar();
  p->vtbl.Open = Open;
  p->vtbl.Destroy = Destroy;
  p->vtbl.GetComponentID = GetId;
  p->vtbl.GetProp = GetProp;
  p->vtbl.SetProp = SetProp;
  p->vtbl.Process = Process;
  p->base.pVtbl = &p->vtbl;
  ++Shared().creations;
  *out = p;
  return MERR_NONE;
}

// Goes through CreatePlanar so that creations and destroys are counted as usual; just the Open
// slot differs.
MERR_CODE CreateRefusing(QMCM_HANDLE manager, void** out) {
  MERR_CODE res = CreatePlanar(manager, out);
  Planar* p = static_cast<Planar*>(*out);
  p->vtbl.Open = Refuse;
  return res;
}

}  // namespace fake

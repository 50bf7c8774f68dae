// The JPEG decoder plug-in: the JPEG library behind the codec framework's
// plug-in interface, with the scale choice, the block-aligned region plan,
// delivery through whole-image or block-row reads with the edge fix-ups,
// and the RGB-component path.
#include "jpeg/qjl2_decoder_plugin.h"

#include <cstring>
#include <initializer_list>

#include "codec/mcodec_props.h"
#include "codec/mcodec_utils.h"
#include "codec/mcolor_ids.h"
#include "codec/mmgr.h"
#include "jpeg/qjl_jpeg_decoder.h"
#include "platform/mmem.h"
#include "platform/qdk_utils.h"
#include "qjl2_plugin_support.h"

namespace {

// Edges are half-open: right - left is the width and bottom - top the height. The 16 bytes are
// copied as they are to and from the region property, so the order and size of the fields must
// stay.
struct Rect {
  int32_t left, top, right, bottom;
};

// State of one plug-in object. A is the region the caller asked for in full-size image pixels, C
// is the planned region in output pixels, grown to whole MCUs, and B is C scaled back to full
// size. s is the scale divisor that links them. A change to A, s or C has to be followed by a new
// plan, or the plane sizes no longer fit what is decoded.
struct Qjl2Decoder {
  MCODEC_PLUGIN base;  // first: points at vtbl
  QMCM_HANDLE manager;
  qjlJpgDecoder decoder;
  MMGR* mgr;
  uint32_t precision, components, W, H;
  uint32_t outSize[2];
  Rect A, B, C;
  uint32_t s;
  MCODEC_PROGRESS progress;
  uint32_t colorId;
  uint32_t rgb;
  uint32_t hf, vf;
  uint32_t planeSizes[3];
  uint32_t planePitches[3];
  // One-shot permission to read the whole image in a single call. Open sets it, a plan that covers
  // less than the image clears it, and the first decode uses it up.
  bool whole;
  uint32_t format;
  uint32_t grid[2];
  uint32_t mcu[2];
  MCODEC_PLUGIN_VTBL vtbl;
};

// The cast holds only while base is the first member of Qjl2Decoder; a null obj stays null, which
// the callers test.
Qjl2Decoder* Self(MCODEC_PLUGIN* obj) { return reinterpret_cast<Qjl2Decoder*>(obj); }

MERR_CODE Translate(qjlJpgResult r) {
  return static_cast<MERR_CODE>(MdUtilsDecodeConvertResult(static_cast<int64_t>(r)));
}

// Rounds up, with 0 for a zero divisor: CeilDiv(17, 8) is 3. The sum a + b - 1 has to fit in 32
// bits.
uint32_t CeilDiv(uint32_t a, uint32_t b) { return b != 0 ? (a + b - 1) / b : 0; }
int32_t CeilDivI(int32_t a, int32_t b) { return b > 0 ? (a + b - 1) / b : 0; }
// Division in C++ truncates toward zero, so a negative value is negated, rounded up and negated
// back: -5 over 4 gives -2, not -1.
int32_t FloorDivI(int32_t a, int32_t b) { return b > 0 ? (a >= 0 ? a / b : -CeilDivI(-a, b)) : 0; }
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Named formats map directly. For the others the chroma factors decide, and 0 means that no colour
// ID fits. The IDs returned here are what ChromaFactors and FixEdges switch on, so a new one has
// to be added there too.
uint32_t ColorIdOf(uint32_t format, uint32_t fh, uint32_t fv) {
  switch (format) {
    case QJL_COLOR_420: return MCOLOR_YUV420;
    case QJL_COLOR_422: return MCOLOR_YUV422;
    case QJL_COLOR_440: return MCOLOR_YUV440;
    case QJL_COLOR_444: return MCOLOR_YUV444;
    case QJL_COLOR_GREY: return MCOLOR_GRAY8;
    default: break;
  }
  if (fh == 2 && fv == 1) return MCOLOR_YUV422;
  if (fh == 4 && fv == 1) return MCOLOR_YUV411;
  if (fh == 2 && fv == 4) return 0x50000813u;
  if (fh == 1 && fv == 4) return 0x50000803u;
  if (fh == 3 && fv == 1) return 0x50000820u;
  return 0;
}

// An ID that is not listed leaves *h and *v untouched, so the caller must preset them; Open sets
// both to 1.
void ChromaFactors(uint32_t id, uint32_t* h, uint32_t* v) {
  switch (id) {
    case 15: *h = 2; *v = 2; break;
    case 20: *h = 2; *v = 1; break;
    case 19: *h = 1; *v = 2; break;
    case 21: case 29: *h = 1; *v = 1; break;
    case 42: *h = 4; *v = 1; break;
    case 43: case 0x50000803u: *h = 1; *v = 4; break;
    case 0x50000813u: *h = 2; *v = 4; break;
    case 0x50000820u: *h = 3; *v = 1; break;
    default: break;
  }
}

// Derives plane pitches and sizes from C, rounded up to whole MCUs because decoding writes
// complete blocks. With C 100 x 50, a 16 x 16 MCU, 8 bits and factors of 2, m is 7, the luma pitch
// 112 and hr 64. That makes 7168 bytes of luma and 56 * 32 = 1792 for each chroma plane.
void PlaneGeometry(Qjl2Decoder* d) {
  const uint32_t cw = static_cast<uint32_t>(d->C.right - d->C.left);
  const uint32_t ch = static_cast<uint32_t>(d->C.bottom - d->C.top);
  const uint32_t m = CeilDiv(cw, d->mcu[0]);
  const uint32_t hr = CeilDiv(ch, d->mcu[1]) * d->mcu[1];
  // Bits per row are rounded up to a multiple of 32, so the luma pitch is a multiple of 4 bytes.
  const uint32_t pitch0 = ((m * d->mcu[0] * d->precision + 31) / 32) * 4;
  const uint32_t cpitch = CeilDiv(pitch0, d->hf);
  d->planePitches[0] = pitch0;
  d->planePitches[1] = d->planePitches[2] = cpitch;
  d->planeSizes[0] = pitch0 * hr;
  d->planeSizes[1] = d->planeSizes[2] = cpitch * CeilDiv(hr, d->vf);
}

// Plans the region R (output pixels) on the block grid.
void RegionPlan(Qjl2Decoder* d, Rect r) {
  // Everything is signed from here on, as a caller's region may have negative edges that the
  // clamps bring back to 0.
  const int32_t s = static_cast<int32_t>(d->s);
  const int32_t W = static_cast<int32_t>(d->W), H = static_cast<int32_t>(d->H);
  const int32_t mw = static_cast<int32_t>(d->mcu[0]), mh = static_cast<int32_t>(d->mcu[1]);
  // The region is brought to full-size pixels first, because the MCU grid is defined there. With s
  // = 2, a 16-pixel MCU and W = 100, output columns 10 to 30 become 20 to 60, then 16 to 64, and C
  // ends up as 8 to 32.
  int32_t l = Clamp(r.left * s, 0, W), t = Clamp(r.top * s, 0, H);
  int32_t rt = Clamp(r.right * s, 0, W), b = Clamp(r.bottom * s, 0, H);
  l = l / mw * mw;
  t = t / mh * mh;
  // The last MCU may reach past the image, so the rounded edge is clamped a second time.
  rt = Clamp(CeilDivI(rt, mw) * mw, 0, W);
  b = Clamp(CeilDivI(b, mh) * mh, 0, H);
  // A reversed region collapses to an empty one, which keeps the unsigned widths and heights below
  // from wrapping.
  if (rt < l) rt = l;
  if (b < t) b = t;
  d->C = Rect{l / s, t / s, CeilDivI(rt, s), CeilDivI(b, s)};
  const bool emptyA = d->A.right <= d->A.left || d->A.bottom <= d->A.top;
  // B can end slightly past the image: with W = 101 and s = 2, C.right is 51 and B.right is 102.
  // FixEdges looks for this same overshoot.
  d->B = emptyA ? d->C : Rect{d->C.left * s, d->C.top * s, d->C.right * s, d->C.bottom * s};
  d->outSize[0] = static_cast<uint32_t>(d->C.right - d->C.left);
  d->outSize[1] = static_cast<uint32_t>(d->C.bottom - d->C.top);
  // The flag can only be lost here, never regained: going back to the full region after a partial
  // one still decodes by MCU rows.
  d->whole = d->whole && l == 0 && t == 0 && rt == W && b == H;
  PlaneGeometry(d);
}

// Rounds outwards so that no requested pixel is lost: columns 5 to 18 at s = 4 become 1 to 5.
Rect ScaledA(const Qjl2Decoder* d, int32_t s) {
  return Rect{FloorDivI(d->A.left, s), FloorDivI(d->A.top, s), CeilDivI(d->A.right, s),
              CeilDivI(d->A.bottom, s)};
}

// When the item is missing *value keeps what it had, so the caller's preset acts as the default.
void ReadGlobal(QMCM_HANDLE m, uint32_t id, uint32_t* value) {
  void* p = nullptr;
  if (m != nullptr && QMCM_GetGlobalDataPtr(m, id, &p, 4) == MERR_NONE && p != nullptr)
    std::memcpy(value, p, 4);
}

constexpr uint32_t kStreamCallbackItem = 0x92000007u;

// A pointer-sized item under 0x92000007 is the caller's stream callback,
// called with the source stream as its handle; the 4-byte zoom cap the
// framework reads under the same ID is not one.
qjlJpgStreamFn ReadStreamCallback(QMCM_HANDLE m) {
  qjlJpgStreamFn fn = nullptr;
  // The probe is one byte shorter than a pointer. An item that fits is too small to be a callback
  // and is ignored; only the answer that the buffer is too small leads to the real read.
  uint8_t probe[sizeof fn - 1];
  if (m != nullptr &&
      QMCM_GetGlobalData(m, kStreamCallbackItem, probe, sizeof probe) == MERR_BUFFER_TOO_SMALL)
    QMCM_GetGlobalData(m, kStreamCallbackItem, &fn, sizeof fn);
  return fn;
}

// Creates the library decoder and caches the image's properties in the object. Each step runs only
// if r is still JPG_OK, so the first failure is the one reported. On failure the decoder is
// destroyed and the stream put back, so that Open can be called again.
MERR_CODE Open(MCODEC_PLUGIN* obj, void* source) {
  Qjl2Decoder* d = Self(obj);
  MStream* stream = static_cast<MStream*>(source);
  if (d == nullptr || stream == nullptr) return MERR_INVALID_PARAM;
  // An object holds one decoder at a time; a second Open would leak the first.
  if (d->decoder != nullptr) return MERR_BAD_STATE;
  const int64_t pos = MStreamTell(stream);
  int64_t size = MStreamGetSize(stream);
  if (size < 0) size = 0;
  // The default buffer is the stream size rounded up to 1024 bytes and capped at 0x20000: 5000
  // bytes give 5120, 200000 give 131072. A size that is not known gives 0. The framework's global
  // setting, read below, replaces this value.
  uint32_t bufferSize = static_cast<uint32_t>(((size + 1023) / 1024) * 1024 > 0x20000 ? 0x20000 : ((size + 1023) / 1024) * 1024);
  // The decoder has to start reading where the caller left the stream, wherever the size query
  // left it.
  MStreamSeek(stream, MSTREAM_SEEK_BEGIN, pos);
  qjlJpgCreateParam param;
  std::memset(&param, 0, sizeof param);
  param.stream = stream;
  ReadGlobal(d->manager, QMCM_GD_JPEG_INDEX_INTERVAL, &param.indexInterval);
  ReadGlobal(d->manager, QMCM_GD_JPEG_BUFFER_SIZE, &bufferSize);
  param.bufferSize = bufferSize;
  param.streamFn = ReadStreamCallback(d->manager);
  qjlJpgResult r = qjlJpgDecoderCreate(&d->decoder, &param);
  uint32_t fh = 1, fv = 1;
  if (r == JPG_OK) r = qjlJpgDecoderGetProp(d->decoder, QJL_PROP_COLOR_FORMAT, &d->format, 4);
  if (r == JPG_OK && d->format > QJL_COLOR_OTHER) r = JPG_ERR_UNSUPPORTED;
  // Formats without a name are accepted only for the factor pairs that ColorIdOf knows. The pair 2
  // x 1 is plain 4:2:2 and is renamed, so later tests on format treat it as such.
  if (r == JPG_OK && d->format == QJL_COLOR_OTHER) {
    uint32_t f[2] = {0, 0};
    r = qjlJpgDecoderGetProp(d->decoder, QJL_PROP_CHROMA_FACTOR, f, 8);
    fh = f[0];
    fv = f[1];
    if (r == JPG_OK) {
      if (fh == 2 && fv == 1) {
        d->format = QJL_COLOR_422;
      } else if (!((fh == 4 && fv == 1) || (fh == 2 && fv == 4) || (fh == 1 && fv == 4) ||
                   (fh == 3 && fv == 1))) {
        r = JPG_ERR_UNSUPPORTED;
      }
    }
  }
  uint32_t wh[2] = {0, 0};
  if (r == JPG_OK) r = qjlJpgDecoderGetProp(d->decoder, QJL_PROP_SIZE, wh, 8);
  if (r == JPG_OK) r = qjlJpgDecoderGetProp(d->decoder, QJL_PROP_COMPONENTS, &d->components, 4);
  if (r == JPG_OK) r = qjlJpgDecoderGetProp(d->decoder, QJL_PROP_PRECISION, &d->precision, 4);
  if (r == JPG_OK) r = qjlJpgDecoderGetProp(d->decoder, QJL_PROP_MCU_SIZE, d->mcu, 8);
  if (r == JPG_OK) r = qjlJpgDecoderGetProp(d->decoder, QJL_PROP_MCU_GRID, d->grid, 8);
  // The MCU size is a divisor in RegionPlan and ReadMcuRows, so a zero must not get past this
  // point.
  if (r == JPG_OK && (d->mcu[0] == 0 || d->mcu[1] == 0 || wh[0] == 0 || wh[1] == 0))
    r = JPG_ERR_STREAM;
  MERR_CODE res = Translate(r);
  if (res == MERR_NONE) {
    d->W = wh[0];
    d->H = wh[1];
    // Until a region is planned the output size is the image size rounded up to even numbers: 101
    // becomes 102.
    d->outSize[0] = (d->W + 1) & ~1u;
    d->outSize[1] = (d->H + 1) & ~1u;
    d->A = d->B = d->C = Rect{0, 0, static_cast<int32_t>(d->W), static_cast<int32_t>(d->H)};
    d->s = 1;
    d->colorId = ColorIdOf(d->format, fh, fv);
    d->hf = d->vf = 1;
    ChromaFactors(d->colorId, &d->hf, &d->vf);
    r = qjlJpgDecoderGetProp(d->decoder, QJL_PROP_RGB, &d->rgb, 4);
    res = Translate(r);
    // The interleaving in Scanlines reads all three planes with the same coordinates, so RGB
    // components must not be subsampled.
    if (res == MERR_NONE && d->rgb != 0 && (d->hf != 1 || d->vf != 1)) res = MERR_UNSUPPORTED;
  }
  if (res == MERR_NONE) {
    d->whole = true;
    // Needs C, mcu, precision and the chroma factors, so it comes after all of them are set.
    PlaneGeometry(d);
    return MERR_NONE;
  }
  if (d->decoder != nullptr) {
    qjlJpgDecoderDestroy(d->decoder);
    // A null decoder is how the other methods recognise an object that is not open.
    d->decoder = nullptr;
  }
  MStreamSeek(stream, MSTREAM_SEEK_BEGIN, pos);
  return res;
}

// Works on an object that was never opened as well. The function table lies inside the object, so
// obj must not be used in any way afterwards.
MERR_CODE Destroy(MCODEC_PLUGIN* obj) {
  Qjl2Decoder* d = Self(obj);
  if (d == nullptr) return MERR_INVALID_PARAM;
  if (d->decoder != nullptr) qjlJpgDecoderDestroy(d->decoder);
  qjl2::FreePluginObject(d, d->mgr);
  return MERR_NONE;
}

MERR_CODE GetComponentID(MCODEC_PLUGIN*, uint32_t* id) {
  if (id == nullptr) return MERR_INVALID_PARAM;
  *id = MCODEC_COMPID_JPEG_DECODER;
  return MERR_NONE;
}

// The library's user pointer is the plug-in object, as set up in SetProp. The framework callback's
// answer is handed back unchanged; JpgDecPImage stops with JPG_ERR_CANCELLED on a non-zero one.
uint32_t ForwardProgress(uint32_t percent, void* user) {
  const Qjl2Decoder* d = static_cast<const Qjl2Decoder*>(user);
  if (d->progress.fnCallback == nullptr) return 0;
  return d->progress.fnCallback(static_cast<int32_t>(percent), d->progress.pUser);
}

// The caller's size must match exactly; a larger buffer is refused too.
MERR_CODE Put(void* buf, int32_t size, const void* value, int32_t n) {
  if (buf == nullptr || size != n) return MERR_INVALID_PARAM;
  std::memcpy(buf, value, static_cast<size_t>(n));
  return MERR_NONE;
}

MERR_CODE PutU64(void* buf, int32_t size, uint64_t v) { return Put(buf, size, &v, 8); }

// Most answers come from fields cached by Open or the last plan, so they need no open decoder.
// Only the index properties insist on one.
MERR_CODE GetProp(MCODEC_PLUGIN* obj, uint32_t id, void* buf, int32_t size) {
  Qjl2Decoder* d = Self(obj);
  if (d == nullptr) return MERR_INVALID_PARAM;
  const bool open = d->decoder != nullptr;
  switch (id) {
    case MCODEC_PROP_PLUGIN_KIND: { const uint32_t v = 4; return Put(buf, size, &v, 4); }
    case MCODEC_PROP_IMAGE_SIZE: { const uint32_t v[2] = {d->W, d->H}; return Put(buf, size, v, 8); }
    case MCODEC_PROP_PROGRESS: return Put(buf, size, &d->progress, 16);
    case MCODEC_PROP_BITS: { const uint32_t v = d->precision * d->components; return Put(buf, size, &v, 4); }
    case MCODEC_PROP_REGION: return Put(buf, size, &d->C, 16);
    case MCODEC_PROP_OUTPUT_SIZE: return Put(buf, size, d->outSize, 8);
    case MCODEC_PROP_SOURCE_COLOR: {
      const uint32_t v = d->rgb != 0 ? MCOLOR_RGB24_BGR : d->colorId;
      return Put(buf, size, &v, 4);
    }
    case QJL2_PROP_RESERVED_1501: return MERR_UNSUPPORTED;
    case QJL2_PROP_RANDOM_ACCESS: return PutU64(buf, size, 1);
    case MCODEC_PROP_PLANE_SIZES: return Put(buf, size, d->planeSizes, 12);
    case MCODEC_PROP_PLANE_PITCHES: return Put(buf, size, d->planePitches, 12);
    // Without an open decoder mode stays 0 and the answer is 0.
    case QJL2_PROP_PROGRESSIVE: {
      uint32_t mode = 0;
      if (open) qjlJpgDecoderGetProp(d->decoder, QJL_PROP_DECODE_MODE, &mode, 4);
      return PutU64(buf, size, mode == 1 ? 1 : 0);
    }
    case QJL2_PROP_RGB_COMPONENTS: return PutU64(buf, size, d->rgb);
    // Unlike the properties that go through Put, this one accepts a buffer larger than 8 bytes.
    case QJL2_PROP_ALWAYS_ONE: {
      if (buf == nullptr || size < 8) return MERR_INVALID_PARAM;
      const uint64_t one = 1;
      std::memcpy(buf, &one, 8);
      return MERR_NONE;
    }
    case QJL2_PROP_SMALL_MCU: {
      uint32_t blocks = 0;
      if (open) qjlJpgDecoderGetProp(d->decoder, QJL_PROP_MCU_BLOCKS, &blocks, 4);
      return PutU64(buf, size, blocks < 8 ? 1 : 0);
    }
    case QJL2_PROP_MCU_INDEX:
    case QJL2_PROP_MCU_INDEX_SIZE: {
      if (!open) return MERR_BAD_STATE;
      qjlJpgIndexInfo index{0, nullptr};
      const qjlJpgResult r = qjlJpgDecoderGetProp(d->decoder, QJL_PROP_MCU_INDEX, &index, 16);
      // JPG_ERR_NO_INDEX is passed on untranslated, so a caller can tell a missing index from
      // other failures.
      if (r != JPG_OK) return r == JPG_ERR_NO_INDEX ? r : Translate(r);
      if (id == QJL2_PROP_MCU_INDEX) {
        if (buf == nullptr || size < 8) return MERR_INVALID_PARAM;
        // The caller receives the blob's address as a 64-bit number; the index bytes are not
        // copied here.
        const uint64_t address = reinterpret_cast<uintptr_t>(index.blob);
        std::memcpy(buf, &address, 8);
      } else {
        if (buf == nullptr || size < 4) return MERR_INVALID_PARAM;
        std::memcpy(buf, &index.size, 4);
      }
      return MERR_NONE;
    }
    case QJL2_PROP_BUILD_INDEX: {
      if (!open) return MERR_BAD_STATE;
      const qjlJpgResult r = qjlJpgDecoderGetProp(d->decoder, QJL_PROP_BUILD_INDEX, buf,
                                                  static_cast<uint32_t>(size));
      return r == JPG_ERR_NO_INDEX ? r : Translate(r);
    }
    case QJL2_PROP_MCU_PIXELS: return Put(buf, size, d->mcu, 8);
    default: return MERR_INVALID_PARAM;
  }
}

// Finds the divisor at which region A has the wanted size, trying the smallest first. For A of 101
// x 75, a request for 51 x 38 matches s = 2, as both sides round up.
MERR_CODE ChooseScale(Qjl2Decoder* d, const uint32_t wh[2]) {
  for (uint32_t s : {1u, 2u, 4u, 8u}) {
    const Rect r = ScaledA(d, static_cast<int32_t>(s));
    if (static_cast<uint32_t>(r.right - r.left) == wh[0] &&
        static_cast<uint32_t>(r.bottom - r.top) == wh[1]) {
      uint32_t v = s;
      qjlJpgResult res = qjlJpgDecoderSetProp(d->decoder, QJL_PROP_SCALE, &v, 4);
      // The scale is read back, and the plan uses what the library reports rather than what was
      // asked for.
      if (res == JPG_OK) res = qjlJpgDecoderGetProp(d->decoder, QJL_PROP_SCALE, &v, 4);
      if (res != JPG_OK) return Translate(res);
      d->s = v;
      // With no region set A is empty, and the existing plan is left alone.
      if (d->A.right > d->A.left && d->A.bottom > d->A.top)
        RegionPlan(d, ScaledA(d, static_cast<int32_t>(d->s)));
      return MERR_NONE;
    }
  }
  // No divisor fits: both the library and the object go back to full size.
  uint32_t one = 1;
  qjlJpgDecoderSetProp(d->decoder, QJL_PROP_SCALE, &one, 4);
  d->s = 1;
  return MERR_UNSUPPORTED;
}

// Needs an open decoder, since most settings are passed straight on to it. The size test comes
// before the switch and so applies to ignored properties as well.
MERR_CODE SetProp(MCODEC_PLUGIN* obj, uint32_t id, void* buf, int32_t size) {
  Qjl2Decoder* d = Self(obj);
  if (d == nullptr) return MERR_INVALID_PARAM;
  if (d->decoder == nullptr) return MERR_BAD_STATE;
  if (size < 4) return MERR_INVALID_PARAM;
  switch (id) {
    case MCODEC_PROP_OUTPUT_SIZE: {
      if (buf == nullptr || size != 8) return MERR_INVALID_PARAM;
      uint32_t wh[2];
      std::memcpy(wh, buf, 8);
      return ChooseScale(d, wh);
    }
    case MCODEC_PROP_REGION: {
      // A region of another size is ignored and still reported as success.
      if (size != 16) return MERR_NONE;
      if (buf == nullptr) return MERR_INVALID_PARAM;
      // A is stored unscaled, so ChooseScale can derive the plan again when the scale changes
      // later.
      std::memcpy(&d->A, buf, 16);
      RegionPlan(d, ScaledA(d, static_cast<int32_t>(d->s)));
      return MERR_NONE;
    }
    case MCODEC_PROP_PROGRESS: {
      if (size != 16) return MERR_INVALID_PARAM;
      // A null buffer of the right size removes the callback.
      if (buf == nullptr) {
        d->progress = MCODEC_PROGRESS{};
      } else {
        std::memcpy(&d->progress, buf, 16);
      }
      // The library calls back through a function of its own signature.
      qjlJpgProgressFn fn{d->progress.fnCallback != nullptr ? ForwardProgress : nullptr, d};
      return Translate(qjlJpgDecoderSetProp(d->decoder, QJL_PROP_PROGRESS, &fn, sizeof fn));
    }
    case QJL2_PROP_STREAM:
      if (buf == nullptr || size != 8) return MERR_INVALID_PARAM;
      return Translate(qjlJpgDecoderSetProp(d->decoder, QJL_PROP_STREAM, buf, 8));
    case QJL2_PROP_MCU_INDEX: {
      if (buf == nullptr) return MERR_INVALID_PARAM;
      // The length of the index is taken from the property size.
      qjlJpgIndexInfo index{static_cast<uint32_t>(size), buf};
      return Translate(qjlJpgDecoderSetProp(d->decoder, QJL_PROP_MCU_INDEX, &index, 16));
    }
    case QJL2_PROP_INDEX_BUDGET:
      if (buf == nullptr || size != 4) return MERR_INVALID_PARAM;
      return Translate(qjlJpgDecoderSetProp(d->decoder, QJL_PROP_INDEX_BUDGET, buf, 4));
    case QJL2_PROP_ALWAYS_ONE:
      return MERR_NONE;
    // These IDs are known but cannot be set, which is told apart from an unknown ID below.
    case MCODEC_PROP_PLUGIN_KIND:
    case MCODEC_PROP_IMAGE_SIZE:
    case MCODEC_PROP_BITS:
    case QJL2_PROP_RESERVED_1501:
      return MERR_UNSUPPORTED;
    default:
      return MERR_INVALID_PARAM;
  }
}

// One block-row read per block row of B into the planes, which move down
// by the rows each read delivers.
MERR_CODE ReadMcuRows(Qjl2Decoder* d, uint8_t* planes[3], const int32_t pitches[3]) {
  uint8_t* p[3] = {planes[0], planes[1], planes[2]};
  const uint32_t mw = d->mcu[0], mh = d->mcu[1];
  // B is in full-size pixels, the unit of the MCU grid, so MCU rows and columns follow by division
  // whatever the scale.
  const uint32_t firstRow = static_cast<uint32_t>(d->B.top) / mh;
  uint32_t endRow = CeilDiv(static_cast<uint32_t>(d->B.bottom), mh);
  const uint32_t firstCol = static_cast<uint32_t>(d->B.left) / mw;
  uint32_t endCol = CeilDiv(static_cast<uint32_t>(d->B.right), mw);
  if (endRow > d->grid[1]) endRow = d->grid[1];
  if (endCol > d->grid[0]) endCol = d->grid[0];
  // Output rows per MCU row: an MCU 16 pixels high gives 8 rows at s = 2. The type is signed so
  // that a negative pitch moves the pointers the right way.
  const int64_t rows = mh / d->s;
  int64_t chromaRows = rows;
  if (d->format == QJL_COLOR_420 || d->format == QJL_COLOR_440) chromaRows = rows / 2;
  // The formats without a name that have factors 4 x 1 or 3 x 1 keep all chroma rows; the others
  // accepted by Open have a vertical factor of 4.
  if (d->format == QJL_COLOR_OTHER && d->hf != 4 && d->hf != 3) chromaRows = rows / 4;
  if (d->format == QJL_COLOR_GREY) chromaRows = 0;
  // Rows are requested in ascending order. For files decoded from several scans, going back makes
  // JpgDecPDataLayer restart every scan.
  for (uint32_t row = firstRow; row < endRow; ++row) {
    qjlJpgMcuPlanes out;
    for (int k = 0; k < 3; ++k) {
      out.planes[k] = p[k];
      out.pitches[k] = pitches[k];
    }
    qjlJpgMcuRequest req{QJL_MCU_PIXELS, endCol - firstCol, firstCol, row, &out};
    const qjlJpgResult r = qjlJpgDecoderReadMCUs(d->decoder, &req);
    if (r != JPG_OK) return Translate(r);
    p[0] += rows * pitches[0];
    // A chroma plane the caller left out stays null instead of turning into a stray pointer.
    if (p[1] != nullptr) p[1] += chromaRows * pitches[1];
    if (p[2] != nullptr) p[2] += chromaRows * pitches[2];
  }
  return MERR_NONE;
}

// The row number is widened before the multiplication; in 32 bits it would be unsigned, and a
// negative pitch would go wrong.
void CopyColumn(uint8_t* plane, int32_t pitch, uint32_t to, uint32_t from, uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y) plane[static_cast<int64_t>(y) * pitch + to] = plane[static_cast<int64_t>(y) * pitch + from];
}

void CopyRow(uint8_t* plane, int32_t pitch, uint32_t to, uint32_t from, uint32_t n) {
  std::memmove(plane + static_cast<int64_t>(to) * pitch, plane + static_cast<int64_t>(from) * pitch, n);
}

// Edge fix-ups of odd and padded sizes (columns and rows past the image's
// real samples take their neighbour's value).
void FixEdges(Qjl2Decoder* d, uint8_t* planes[3], const int32_t pitches[3], uint32_t n) {
  const uint32_t Wp = d->outSize[0], Hp = d->outSize[1];
  const uint32_t hf = d->hf, vf = d->vf, id = d->colorId;
  const bool chroma = d->format != QJL_COLOR_GREY && planes[1] != nullptr && planes[2] != nullptr;
  const bool ycc4 = id == 15 || id == 21 || id == 20 || id == 19;
  const bool ycc3 = id == 15 || id == 20 || id == 19;
  // True when the last output column stands partly for source columns past the image, as with W =
  // 101 and C.right * s = 102. At s = 1 C never ends past W.
  if (static_cast<int64_t>(d->W) < static_cast<int64_t>(d->C.right) * d->s && Wp > 1) {
    CopyColumn(planes[0], pitches[0], Wp - 1, Wp - 2, n);
    // Index of the last chroma column: Wp = 51 and hf = 2 give 25, which is filled from 24.
    const uint32_t c = (Wp - 1) / hf;
    if (chroma && ycc4 && c != 0)
      for (int k = 1; k < 3; ++k) CopyColumn(planes[k], pitches[k], c, c - 1, n / vf);
  } else if (chroma && (Wp & 1) != 0 && Wp >= 2 && ycc3) {
    const uint32_t c = Wp / hf;
    if (c != 0)
      for (int k = 1; k < 3; ++k) CopyColumn(planes[k], pitches[k], c, c - 1, n / vf);
  } else if (chroma && id == 42 && Wp > 4 && Wp % 4 != 0) {
    // With Wp = 10, columns 2 and 3 are filled from column 1.
    for (int k = 1; k < 3; ++k)
      for (uint32_t i = 0; i < Wp % 4; ++i) CopyColumn(planes[k], pitches[k], Wp / 4 + i, Wp / 4 - 1, n / vf);
  }
  const uint32_t cw = CeilDiv(Wp, hf);
  if (static_cast<int64_t>(d->H) < static_cast<int64_t>(d->C.bottom) * d->s && Hp > 1) {
    CopyRow(planes[0], pitches[0], Hp - 1, Hp - 2, Wp);
    // Number of chroma rows rounded up: Hp = 75 and vf = 2 give 38, so row 37 is filled from row
    // 36.
    const uint32_t r = CeilDiv(Hp, vf);
    if (chroma && ycc4 && r > 1)
      for (int k = 1; k < 3; ++k) CopyRow(planes[k], pitches[k], r - 1, r - 2, cw);
  } else if (chroma && (Hp & 1) != 0 && ycc3) {
    const uint32_t r = CeilDiv(Hp, vf);
    if (r > 1)
      for (int k = 1; k < 3; ++k) CopyRow(planes[k], pitches[k], r - 1, r - 2, cw);
  } else if (chroma && id == 43 && Hp % 4 != 0) {
    // At least 1, so that base - 1 is a valid row even for images less than 4 rows high. With Hp =
    // 10, rows 2 and 3 are filled from row 1.
    const uint32_t base = Hp / 4 > 1 ? Hp / 4 : 1;
    for (int k = 1; k < 3; ++k)
      for (uint32_t i = 0; i < Hp % 4; ++i) CopyRow(planes[k], pitches[k], base + i, base - 1, cw);
  } else if (chroma && id == 0x50000820u && Wp % 3 != 0) {
    const uint32_t c = Wp / 3;
    if (c != 0)
      for (int k = 1; k < 3; ++k) CopyColumn(planes[k], pitches[k], c, c - 1, n / vf);
  }
}

// Chooses between the single whole-image read and reads by MCU rows.
MERR_CODE DecodeInto(Qjl2Decoder* d, uint8_t* planes[3], int32_t pitches[3]) {
  if (d->whole) {
    // Cleared before the read, whether or not it succeeds. A sequential read continues from where
    // the last one ended, so a repeated call has to go through ReadMcuRows, which names its rows.
    d->whole = false;
    uint32_t lines = static_cast<uint32_t>(d->B.bottom - d->B.top);
    return Translate(qjlJpgDecoderScanlines(d->decoder, planes, pitches, nullptr, &lines));
  }
  return ReadMcuRows(d, planes, pitches);
}

// Delivers the whole planned region in one call. *firstRow is reported in full-size pixels, *rows
// in output rows.
MERR_CODE Scanlines(MCODEC_PLUGIN* obj, uint8_t* planes[3], int32_t pitches[3], uint32_t* firstRow,
                    int32_t* rows) {
  Qjl2Decoder* d = Self(obj);
  if (d == nullptr || planes == nullptr || pitches == nullptr) return MERR_INVALID_PARAM;
  if (d->decoder == nullptr) return MERR_BAD_STATE;
  const uint32_t n = static_cast<uint32_t>(d->C.bottom - d->C.top);
  if (firstRow != nullptr) *firstRow = static_cast<uint32_t>(d->B.top);
  if (rows != nullptr) *rows = static_cast<int32_t>(n);
  if (d->rgb == 0) {
    MERR_CODE res = DecodeInto(d, planes, pitches);
    if (res == MERR_NONE) FixEdges(d, planes, pitches, n);
    return res;
  }
  // Components R, G, B: decode into three planes, then interleave.
  const uint32_t pw = (d->outSize[0] + 7) & ~7u;
  uint32_t ph = (d->outSize[1] + 7) & ~7u;
  // Reads write complete MCU rows, which can be more than the height rounded to 8. With n = 20 and
  // an MCU 16 pixels high at s = 1, ph is 24 but 32 rows are written.
  const uint32_t blockRows = CeilDiv(n, d->mcu[1] / d->s) * (d->mcu[1] / d->s);
  if (ph < blockRows) ph = blockRows;
  // Computed in 64 bits, as pw * ph may not fit in 32.
  const uint64_t planeBytes = static_cast<uint64_t>(pw) * ph;
  uint8_t* tmp = static_cast<uint8_t*>(MMemAlloc(nullptr, planeBytes * 3));
  if (tmp == nullptr) return MERR_NO_MEMORY;
  uint8_t* tp[3] = {tmp, tmp + planeBytes, tmp + 2 * planeBytes};
  int32_t tpitch[3] = {static_cast<int32_t>(pw), static_cast<int32_t>(pw), static_cast<int32_t>(pw)};
  MERR_CODE res = DecodeInto(d, tp, tpitch);
  if (res == MERR_NONE) {
    FixEdges(d, tp, tpitch, n);
    // The y < ph test keeps the loop inside the temporary planes.
    for (uint32_t y = 0; y < d->outSize[1] && y < ph; ++y) {
      uint8_t* out = planes[0] + static_cast<int64_t>(y) * pitches[0];
      for (uint32_t x = 0; x < d->outSize[0]; ++x) {
        // The third component goes first, giving the B, G, R byte order that GetProp reports as
        // the source colour. Only planes[0] of the caller is written, three bytes per pixel.
        out[3 * x] = tp[2][y * pw + x];
        out[3 * x + 1] = tp[1][y * pw + x];
        out[3 * x + 2] = tp[0][y * pw + x];
      }
    }
  }
  // Reached after a failed decode as well, so the temporary planes are released on both paths.
  MMemFree(nullptr, tmp);
  return res;
}

}  // namespace

// Builds an object that is not open yet. Decoder, A and progress are not set here although later
// calls test them, so the memory from NewPluginObject has to arrive zeroed.
MERR_CODE MDecoder_QJL2Create(QMCM_HANDLE manager, void** out) {
  if (manager == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  void* object = nullptr;
  MMGR* mgr = nullptr;
  const MERR_CODE res = qjl2::NewPluginObject(manager, sizeof(Qjl2Decoder), &object, &mgr);
  if (res != MERR_NONE) return res;
  Qjl2Decoder* d = static_cast<Qjl2Decoder*>(object);
  d->mgr = mgr;
  d->vtbl.Open = Open;
  d->vtbl.Destroy = Destroy;
  d->vtbl.GetComponentID = GetComponentID;
  d->vtbl.GetVersion = qjl2::GetPluginVersion;
  d->vtbl.GetProp = GetProp;
  d->vtbl.SetProp = SetProp;
  d->vtbl.Process = Scanlines;
  // The table is part of the object, so the object must not be copied or moved once this pointer
  // is set.
  d->base.pVtbl = &d->vtbl;
  // Kept for Open, which reads the framework's global settings through it.
  d->manager = manager;
  *out = d;
  return MERR_NONE;
}

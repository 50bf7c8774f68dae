// The JPEG encoder plug-in: the JPEG library's encoder behind the codec
// framework's plug-in interface. Open creates the encoder on the encode
// info's stream in the layout of the accepted input colour; properties
// set quality, APP data, the preview, the MCU index and attacher mode;
// the rows go straight to the encoder, which ends the stream when the
// plug-in is destroyed.
#include "jpeg/qjl2_encoder_plugin.h"

#include <cstring>

#include "codec/mcodec_props.h"
#include "codec/mcodec_utils.h"
#include "codec/mcolor_ids.h"
#include "codec/mmgr.h"
#include "jpeg/qjl_jpeg_encoder.h"
#include "qjl2_plugin_support.h"

namespace {

constexpr uint32_t kColorYuyv = 8;  // packed Y0 Cb Y1 Cr
constexpr uint32_t kBufferGranule = 1024;
constexpr uint32_t kMinBuffer = 0x4000;
constexpr uint32_t kMaxBuffer = 0x10000;
constexpr uint32_t kRoundingQualityMode = 1;

// The framework holds this object as an MCODEC_PLUGIN*, and Self casts it back, so base has to
// stay the first member. base.pVtbl points at the vtbl inside the same object, which therefore
// must not be copied or moved once created.
struct Qjl2Encoder {
  MCODEC_PLUGIN base;  // first: points at vtbl
  QMCM_HANDLE manager;
  // Null until an Open succeeds and again after one that fails. The other methods test it to tell
  // whether they may reach the library, and return MERR_BAD_STATE or skip the call when it is
  // null.
  qjlJpgEncoder encoder;
  // Kept in the object because ForwardProgress reads it afresh at each call, with the object
  // itself as its user pointer.
  MCODEC_PROGRESS progress;
  // Zero until an Open gets past the colour check; GetProp reports them whether or not an encoder
  // exists.
  uint32_t width, height;
  MMGR* mgr;
  MCODEC_PLUGIN_VTBL vtbl;
};

// A null plug-in pointer comes out as null, which is what the callers' tests on e rely on.
Qjl2Encoder* Self(MCODEC_PLUGIN* obj) { return reinterpret_cast<Qjl2Encoder*>(obj); }

MERR_CODE Translate(qjlJpgResult r) {
  return static_cast<MERR_CODE>(MdUtilsEncodeConvertResult(static_cast<int64_t>(r)));
}

struct InputMode {
  uint32_t color, layout, sampling;
};

// Each accepted colour keeps its own chroma sampling in the output; packed YUYV and planar YUV422
// differ in layout but both encode as 4:2:2. Open and SetInputColor share this table, so a new row
// changes what both accept.
const InputMode kInputModes[] = {
    {kColorYuyv, QJL_LAYOUT_YUYV, QJL_SAMPLING_422},  {MCOLOR_YUV420, QJL_LAYOUT_I420, QJL_SAMPLING_420},
    {MCOLOR_YUV440, QJL_LAYOUT_I440, QJL_SAMPLING_440}, {MCOLOR_YUV422, QJL_LAYOUT_I422, QJL_SAMPLING_422},
    {MCOLOR_YUV444, QJL_LAYOUT_I444, QJL_SAMPLING_444}, {MCOLOR_GRAY8, QJL_LAYOUT_GREY, QJL_SAMPLING_GREY},
};

// The result points into the static table and needs no release. On null the callers differ: Open
// refuses the colour, SetInputColor puts 4:2:0 in its place.
const InputMode* FindInputMode(uint32_t color) {
  for (const InputMode& m : kInputModes)
    if (m.color == color) return &m;
  return nullptr;
}

// Output buffer: two fifths of a byte per pixel in whole kilobytes, kept
// between 16 and 64 KiB.
uint32_t BufferSize(uint32_t width, uint32_t height) {
  // The product is taken in 64 bits because 60000 x 60000 x 2 no longer fits in 32. For 300 x 200
  // this gives 24000, rounded up to 24 KiB (24576); 640 x 480 gives 122880, which is cut to 65536.
  uint64_t n = uint64_t(width) * height * 2 / 5;
  n = (n + kBufferGranule - 1) / kBufferGranule * kBufferGranule;
  if (n < kMinBuffer) n = kMinBuffer;
  if (n > kMaxBuffer) n = kMaxBuffer;
  return static_cast<uint32_t>(n);
}

// May be called again on the same object. Each successful call makes a new encoder, and this code
// carries over no property set on the previous one, so callers set quality, progress and the rest
// after Open.
MERR_CODE Open(MCODEC_PLUGIN* obj, void* source) {
  Qjl2Encoder* e = Self(obj);
  if (e == nullptr) return MERR_INVALID_PARAM;
  // The old encoder goes before the new info is looked at, so even an Open that is then refused
  // ends the previous image.
  if (e->encoder != nullptr) qjlJpgEncoderDestroy(e->encoder);
  // Cleared at once, since the returns below would otherwise leave a destroyed handle for Destroy
  // to destroy a second time.
  e->encoder = nullptr;
  const MCODEC_ENCODE_INFO* info = static_cast<const MCODEC_ENCODE_INFO*>(source);
  if (info == nullptr) return MERR_INVALID_PARAM;
  const InputMode* mode = FindInputMode(info->dwColorID);
  if (mode == nullptr) return MERR_UNSUPPORTED;
  e->width = info->dwWidth;
  e->height = info->dwHeight;
  qjlJpgEncCreateParam p;
  // Creation parameters not assigned below reach the library as zero.
  std::memset(&p, 0, sizeof p);
  p.stream = info->pStream;
  p.width = info->dwWidth;
  p.height = info->dwHeight;
  p.bufferSize = BufferSize(info->dwWidth, info->dwHeight);
  p.layout = mode->layout;
  p.sampling = mode->sampling;
  qjlJpgEncoder enc = nullptr;
  const qjlJpgResult r = qjlJpgEncoderCreate(&enc, &p);
  // On failure e->encoder is still null, so later rows and properties get MERR_BAD_STATE, and
  // another Open may be tried.
  if (r != JPG_OK) return Translate(r);
  uint32_t qualityMode = kRoundingQualityMode;
  qjlJpgEncoderSetProp(enc, QJL_ENC_PROP_QUALITY_MODE, &qualityMode, 4);
  e->encoder = enc;
  return MERR_NONE;
}

// The object is gone after this call whatever it returns; an error here tells of the encoder's own
// shutdown, not of a plug-in that still exists.
MERR_CODE Destroy(MCODEC_PLUGIN* obj) {
  Qjl2Encoder* e = Self(obj);
  if (e == nullptr) return MERR_INVALID_PARAM;
  MERR_CODE res = MERR_NONE;
  // The encoder goes first because its progress hook holds a pointer to this object, which has to
  // outlive it.
  if (e->encoder != nullptr) res = Translate(qjlJpgEncoderDestroy(e->encoder));
  qjl2::FreePluginObject(e, e->mgr);
  return res;
}

MERR_CODE GetComponentID(MCODEC_PLUGIN*, uint32_t* id) {
  if (id == nullptr) return MERR_INVALID_PARAM;
  *id = MCODEC_COMPID_JPEG_ENCODER;
  return MERR_NONE;
}

// Adapts the library's unsigned percentage to the framework callback's signed one and hands the
// callback's answer back unchanged; without a callback the answer is 0.
uint32_t ForwardProgress(uint32_t percent, void* user) {
  const Qjl2Encoder* e = static_cast<const Qjl2Encoder*>(user);
  if (e->progress.fnCallback == nullptr) return 0;
  return e->progress.fnCallback(static_cast<int32_t>(percent), e->progress.pUser);
}

// The caller's size must match exactly; a larger buffer is refused too, and nothing is written on
// a mismatch.
MERR_CODE Put(void* buf, int32_t size, const void* value, int32_t n) {
  if (size != n) return MERR_INVALID_PARAM;
  std::memcpy(buf, value, static_cast<size_t>(n));
  return MERR_NONE;
}

// The library fills this struct directly through QJL_ENC_PROP_INDEX_BLOB, so the order and types
// of its fields are part of that call.
struct IndexBlob {
  uint32_t size;
  uint8_t* blob;
};

MERR_CODE GetIndexBlob(const Qjl2Encoder* e, IndexBlob* out) {
  if (e->encoder == nullptr) return MERR_BAD_STATE;
  return Translate(qjlJpgEncoderGetProp(e->encoder, QJL_ENC_PROP_INDEX_BLOB, out, sizeof *out));
}

MERR_CODE GetProp(MCODEC_PLUGIN* obj, uint32_t id, void* buf, int32_t size) {
  Qjl2Encoder* e = Self(obj);
  if (e == nullptr || buf == nullptr) return MERR_INVALID_PARAM;
  switch (id) {
    case MCODEC_PROP_PLUGIN_KIND: {
      const uint32_t v = MCODEC_PLUGIN_KIND_BLOCK;
      return Put(buf, size, &v, 4);
    }
    case MCODEC_PROP_IMAGE_SIZE: {
      const uint32_t v[2] = {e->width, e->height};
      return Put(buf, size, v, 8);
    }
    case QJL2E_PROP_MCU_INDEX:
    case QJL2E_PROP_MCU_INDEX_SIZE: {
      IndexBlob index{};
      // The state is tested before the size here, so before Open even a wrongly sized request gets
      // MERR_BAD_STATE.
      const MERR_CODE res = GetIndexBlob(e, &index);
      if (res != MERR_NONE) return res;
      if (id == QJL2E_PROP_MCU_INDEX) {
        // Widened to 64 bits so that the property is 8 bytes on 32-bit targets as well. The caller
        // receives the address of the index, not a copy of its bytes.
        const uint64_t address = reinterpret_cast<uintptr_t>(index.blob);
        return Put(buf, size, &address, 8);
      }
      return Put(buf, size, &index.size, 4);
    }
    case QJL2E_PROP_PROGRESS:
      return Put(buf, size, &e->progress, sizeof e->progress);
    case QJL2E_PROP_SCALED_SIZE: {
      if (size != 8) return MERR_INVALID_PARAM;
      if (e->encoder == nullptr) return MERR_BAD_STATE;
      return Translate(qjlJpgEncoderGetProp(e->encoder, QJL_ENC_PROP_SCALED_SIZE, buf, 8));
    }
    // Ids that are known but cannot be read answer MERR_UNSUPPORTED, which sets them apart from
    // unknown ids and their MERR_INVALID_PARAM.
    case QJL2E_PROP_RESERVED_2001:
    case MCODEC_PROP_ENCODE_COLOR:
    case MCODEC_PROP_JPEG_QUALITY:
    case MCODEC_PROP_EXTRA_APP_DATA:
      return MERR_UNSUPPORTED;
    default:
      return MERR_INVALID_PARAM;
  }
}

// Forwards a value to the encoder; before Open there is none to take it.
MERR_CODE ToEncoder(const Qjl2Encoder* e, uint32_t id, void* buf, uint32_t size) {
  if (e->encoder == nullptr) return MERR_BAD_STATE;
  return Translate(qjlJpgEncoderSetProp(e->encoder, id, buf, size));
}

// The input colour the framework offers: one outside the table is
// rewritten to 4:2:0 in the caller's buffer.
MERR_CODE SetInputColor(Qjl2Encoder* e, void* buf, int32_t size) {
  // The buffer is both read and perhaps rewritten below, so it must hold a full 32-bit colour id.
  if (size < 4) return MERR_INVALID_PARAM;
  uint32_t color;
  std::memcpy(&color, buf, 4);
  const InputMode* mode = FindInputMode(color);
  uint32_t sampling = QJL_SAMPLING_420;
  if (mode == nullptr) {
    color = MCOLOR_YUV420;
    std::memcpy(buf, &color, 4);
  } else {
    sampling = mode->sampling;
  }
  // Before Open the call serves as a negotiation: it succeeds without an encoder, and the caller
  // reads the buffer back to learn which colour to open with. With an encoder, only the sampling
  // is passed on.
  if (e->encoder == nullptr) return MERR_NONE;
  return ToEncoder(e, QJL_ENC_PROP_SAMPLING, &sampling, 4);
}

MERR_CODE SetProgress(Qjl2Encoder* e, void* buf) {
  // SetProp has already matched the size to this struct. The copy is made even when no encoder
  // exists and the call ends in MERR_BAD_STATE.
  std::memcpy(&e->progress, buf, sizeof e->progress);
  // The library calls back through a function of its own signature.
  qjlJpgProgressFn fn{e->progress.fnCallback != nullptr ? ForwardProgress : nullptr, e};
  return ToEncoder(e, QJL_ENC_PROP_PROGRESS, &fn, sizeof fn);
}

// Clears the restart setting before passing the attacher value. If the clearing fails, the
// attacher value is not sent; if the second step fails, restart stays at 0.
MERR_CODE SetAttacher(Qjl2Encoder* e, void* buf) {
  uint32_t none = 0;
  const MERR_CODE res = ToEncoder(e, QJL_ENC_PROP_RESTART, &none, 4);
  if (res != MERR_NONE) return res;
  return ToEncoder(e, QJL_ENC_PROP_ATTACHER, buf, 4);
}

MERR_CODE SetProp(MCODEC_PLUGIN* obj, uint32_t id, void* buf, int32_t size) {
  Qjl2Encoder* e = Self(obj);
  if (e == nullptr || buf == nullptr) return MERR_INVALID_PARAM;
  // A negative size becomes 0 rather than a huge unsigned length. This matters for the APP data,
  // whose size is not checked against a fixed value.
  const uint32_t bytes = size > 0 ? static_cast<uint32_t>(size) : 0;
  switch (id) {
    case MCODEC_PROP_ENCODE_COLOR:
      return SetInputColor(e, buf, size);
    case MCODEC_PROP_JPEG_QUALITY:
      if (size != 4) return MERR_INVALID_PARAM;
      return ToEncoder(e, QJL_ENC_PROP_QUALITY, buf, 4);
    case MCODEC_PROP_EXTRA_APP_DATA:
      return ToEncoder(e, QJL_ENC_PROP_APP_DATA, buf, bytes);
    case QJL2E_PROP_PROGRESS:
      // A wrong size gives MERR_UNSUPPORTED for progress, the index settings and the attacher, but
      // MERR_INVALID_PARAM for quality, scale and planes; callers can see the difference.
      if (size != sizeof e->progress) return MERR_UNSUPPORTED;
      return SetProgress(e, buf);
    case QJL2E_PROP_SCALE:
      if (size != 4) return MERR_INVALID_PARAM;
      return ToEncoder(e, QJL_ENC_PROP_SCALE, buf, 4);
    case QJL2E_PROP_SCALED_PLANES:
      if (size != sizeof(qjlJpgEncPlanes)) return MERR_INVALID_PARAM;
      return ToEncoder(e, QJL_ENC_PROP_SCALED_PLANES, buf, bytes);
    case QJL2E_PROP_INDEX_INTERVAL:
      if (size != 4) return MERR_UNSUPPORTED;
      return ToEncoder(e, QJL_ENC_PROP_INDEX, buf, 4);
    case QJL2E_PROP_INDEX_BUDGET:
      if (size != 4) return MERR_UNSUPPORTED;
      return ToEncoder(e, QJL_ENC_PROP_INDEX_BUDGET, buf, 4);
    case QJL2E_PROP_ATTACHER:
      if (size != 4) return MERR_UNSUPPORTED;
      return SetAttacher(e, buf);
    case QJL2E_PROP_RESERVED_2001:
    case QJL2E_PROP_SCALED_SIZE:
      return MERR_UNSUPPORTED;
    default:
      return MERR_INVALID_PARAM;
  }
}

// lines is read and written: the caller passes the number of rows offered and gets back the count
// the library leaves in n. On an error it keeps its old value. The unnamed argument is ignored.
MERR_CODE Scanlines(MCODEC_PLUGIN* obj, uint8_t* planes[3], int32_t pitches[3], uint32_t*,
                    int32_t* lines) {
  Qjl2Encoder* e = Self(obj);
  if (e == nullptr || lines == nullptr) return MERR_INVALID_PARAM;
  if (e->encoder == nullptr) return MERR_BAD_STATE;
  // Tested while still signed, as -1 would turn into 4294967295 rows in the cast below.
  if (*lines < 1) return MERR_INVALID_PARAM;
  uint32_t first = 0;
  uint32_t n = static_cast<uint32_t>(*lines);
  const MERR_CODE res = Translate(qjlJpgEncoderScanlines(e->encoder, planes, pitches, &first, &n));
  if (res == MERR_NONE) *lines = static_cast<int32_t>(n);
  return res;
}

}  // namespace

// Builds the object without an encoder: the zeroed memory leaves encoder and the progress callback
// null until Open and SetProp fill them. *out is written only on success.
MERR_CODE MEncoder_QJL2Create(QMCM_HANDLE manager, void** out) {
  if (manager == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  void* object = nullptr;
  MMGR* mgr = nullptr;
  const MERR_CODE res = qjl2::NewPluginObject(manager, sizeof(Qjl2Encoder), &object, &mgr);
  if (res != MERR_NONE) return res;
  Qjl2Encoder* e = static_cast<Qjl2Encoder*>(object);
  // Destroy needs this MMGR to find the memory context the object is returned to.
  e->mgr = mgr;
  e->vtbl.Open = Open;
  e->vtbl.Destroy = Destroy;
  e->vtbl.GetComponentID = GetComponentID;
  e->vtbl.GetVersion = qjl2::GetPluginVersion;
  e->vtbl.GetProp = GetProp;
  e->vtbl.SetProp = SetProp;
  e->vtbl.Process = Scanlines;
  e->base.pVtbl = &e->vtbl;
  e->manager = manager;
  *out = e;
  return MERR_NONE;
}

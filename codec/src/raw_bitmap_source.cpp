// The raw-bitmap source plug-in: reports a bitmap's size and colour,
// takes a crop rectangle and copies the rectangle's rows into the
// caller's planes, from one bitmap or from a vertical list of bands.
#include "codec/mbitmap_source.h"

#include <cstring>

#include "codec/mcodec_props.h"
#include "codec/mcolor_ids.h"
#include "codec/mmgr.h"
#include "platform/mmem.h"
#include "platform/qdk_utils.h"

namespace {

// Presents a bitmap in memory as a decoder plug-in. MDecoder_MBitmapCreate builds the object and
// its method table, Open records the bitmap and resets the crop to the whole image, and SetProp
// can then narrow the crop or switch to a list of bands. Process plans the copy for each plane,
// checks that the bands cover the crop and only then copies. Bitmaps and band records are
// borrowed, so they must stay alive until the last Process call. Bands must be set after Open,
// which clears them.
constexpr uint32_t kBandRecordBytes = sizeof(MBITMAP);
static_assert(kBandRecordBytes == 48, "band records are 48 bytes");
constexpr uint32_t kPluginKind = 4;
constexpr uint32_t kVersionMajor = 2, kVersionMinor = 0, kVersionBuild = 2;
constexpr const char* kVersionLabel = "01252007";

// `base` must stay the first member, because Self casts the plug-in pointer directly to this type.
struct BitmapSource {
  MCODEC_PLUGIN base;
  QMCM_HANDLE manager;
  const MBITMAP* bitmap;  // the caller's; in band-list mode the first band
  // Zero after Open; used as a divisor only while bandList is nonzero, when it is at least 1.
  uint32_t bandCount;
  uint64_t bandList;
  int32_t width;
  int32_t height;
  uint32_t bits;  // bits per pixel of plane 0
  MMGR* mgr;
  MCODEC_RECT crop;
  MCODEC_PLUGIN_VTBL vtbl;
};

BitmapSource* Self(MCODEC_PLUGIN* obj) { return reinterpret_cast<BitmapSource*>(obj); }

bool IsSemiPlanar(uint32_t code) { return (code >> 28) == 7; }

// The interleaved chroma plane of a semi-planar bitmap: NV21 keeps it
// under plane 2, NV12 under plane 1.
int ChromaPlaneOf(uint32_t code) { return (code & 0xFu) == 2 ? 2 : 1; }

// How the crop rectangle's rows are copied from one plane.
struct PlaneCopy {
  int plane;        // index into the source and destination planes
  uint32_t bytes;   // bytes per row
  int32_t offset;   // byte offset of the rectangle's first column
  int32_t rowDiv;   // vertical factor: image rows per plane row
};

// The copies of the rectangle's planes; 0 planes for an unknown code.
uint32_t PlanCopies(const BitmapSource* s, PlaneCopy copies[3]) {
  uint32_t h = 1, v = 1, bits = 0, planes = 0;
  const uint32_t code = s->bitmap->dwPixelArrayFormat;
  if (MdUtilsFormatColorID(code, &h, &v, &bits, &planes) != MERR_NONE) return 0;
  const int32_t left = s->crop.left;
  const uint32_t w = static_cast<uint32_t>(s->crop.right - left);
  const uint32_t bytesPerPixel = bits / 8;
  // Plane 0 takes a row length rounded up to whole bytes: 5 pixels of 24 bits are 15 bytes, and
  // left = 2 starts at byte 6.
  copies[0] = PlaneCopy{0, (w * bits + 7) / 8, left * static_cast<int32_t>(bytesPerPixel), 1};
  // Formats reported with fewer than three planes end here, before the semi-planar test.
  if (planes < 3) return 1;
  if (IsSemiPlanar(code)) {
    // One interleaved chroma row of w bytes, starting on a pair.
    copies[1] = PlaneCopy{ChromaPlaneOf(code), w, left & ~1, static_cast<int32_t>(v)};
    return 2;
  }
  // Width and offset are both divided by the horizontal factor: with h = 2, 8 bits, w = 10 and
  // left = 6, each chroma row is 5 bytes from byte 3.
  for (int k = 1; k < 3; ++k) {
    copies[k] = PlaneCopy{k, (w / h) * bits / 8,
                          static_cast<int32_t>((static_cast<uint32_t>(left) / h) * bytesPerPixel),
                          static_cast<int32_t>(v)};
  }
  return 3;
}

// Copies one plane's rows of the rectangle, band by band.
void CopyPlane(const BitmapSource* s, const PlaneCopy& c, uint8_t* dst, int32_t dstPitch) {
  const MBITMAP* bands = s->bitmap;
  // Bands are taken to be equally high. A height of 96 in 4 bands gives 24 rows each, or 12 in a
  // plane with rowDiv 2, so plane row 30 is row 6 of band 2.
  const int32_t bandRows = s->bandList != 0 ? s->height / static_cast<int32_t>(s->bandCount) : s->height;
  const int32_t first = s->crop.top / c.rowDiv;
  const int32_t rows = (s->crop.bottom - s->crop.top) / c.rowDiv;
  const int32_t planeBandRows = bandRows / c.rowDiv;
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t row = first + r;
    const int32_t band = planeBandRows > 0 ? row / planeBandRows : 0;
    const MBITMAP& b = bands[band];
    // Nothing is bounds-checked here; BandsCover must have accepted the crop first.
    const uint8_t* src = b.pPlane[c.plane] +
                         static_cast<ptrdiff_t>(row - band * planeBandRows) * b.lPitch[c.plane] +
                         c.offset;
    std::memcpy(dst + static_cast<ptrdiff_t>(r) * dstPitch, src, c.bytes);
  }
}

// Whether every band holds its rows and planes for the rectangle.
bool BandsCover(const BitmapSource* s, uint32_t planes, const PlaneCopy copies[3]) {
  const uint32_t count = s->bandList != 0 ? s->bandCount : 1;
  // Division drops leftover rows: height 100 in 3 bands covers 99 rows, so a crop with bottom 100
  // is refused.
  const int32_t bandRows = s->height / static_cast<int32_t>(count);
  if (bandRows <= 0 || s->crop.bottom > bandRows * static_cast<int32_t>(count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const MBITMAP& b = s->bitmap[i];
    // Width is needed only up to the crop's right edge, but each band must have its full share of
    // rows, even bands the crop does not touch.
    if (b.lWidth < s->crop.right || b.lHeight < bandRows) return false;
    for (uint32_t k = 0; k < planes; ++k) {
      if (b.pPlane[copies[k].plane] == nullptr) return false;
    }
  }
  return true;
}

MERR_CODE Open(MCODEC_PLUGIN* obj, void* source) {
  BitmapSource* s = Self(obj);
  const MBITMAP* bitmap = static_cast<const MBITMAP*>(source);
  if (s == nullptr || bitmap == nullptr) return MERR_INVALID_PARAM;
  uint32_t bits = 0;
  // The format is checked before any field changes, so a failed Open leaves the earlier bitmap and
  // crop in place.
  const MERR_CODE res = MdUtilsFormatColorID(bitmap->dwPixelArrayFormat, nullptr, nullptr, &bits, nullptr);
  if (res != MERR_NONE) return res;
  s->bitmap = bitmap;
  s->bandCount = 0;
  s->bandList = 0;
  s->width = bitmap->lWidth;
  s->height = bitmap->lHeight;
  s->bits = bits;
  s->crop = MCODEC_RECT{0, 0, s->width, s->height};
  return MERR_NONE;
}

MERR_CODE Destroy(MCODEC_PLUGIN* obj) {
  BitmapSource* s = Self(obj);
  if (s == nullptr) return MERR_INVALID_PARAM;
  MMEM_POOL pool = nullptr;
  // The pool must be fetched before MMgrUninit, since the object itself is freed to it afterwards.
  MMgrGetMemContext(s->mgr, &pool);
  MMgrUninit(s->mgr);
  MMemFree(pool, s);
  return MERR_NONE;
}

MERR_CODE GetComponentID(MCODEC_PLUGIN*, uint32_t* id) {
  if (id == nullptr) return MERR_INVALID_PARAM;
  *id = MCODEC_COMPID_BITMAP_DECODER;
  return MERR_NONE;
}

MERR_CODE GetVersion(MCODEC_PLUGIN*, uint32_t* major, uint32_t* minor, uint32_t* build, char* text,
                     uint32_t size) {
  if (major != nullptr) *major = kVersionMajor;
  if (minor != nullptr) *minor = kVersionMinor;
  if (build != nullptr) *build = kVersionBuild;
  if (text != nullptr) QDK_FormatVersionInfo(kVersionMajor, kVersionMinor, kVersionBuild, kVersionLabel, text, size);
  return MERR_NONE;
}

MERR_CODE GetProp(MCODEC_PLUGIN* obj, uint32_t id, void* buffer, int32_t size) {
  BitmapSource* s = Self(obj);
  if (s == nullptr || buffer == nullptr) return MERR_INVALID_PARAM;
  // The buffer size must match exactly; a larger buffer is refused as well.
  auto put = [&](const void* value, int32_t n) {
    if (size != n) return MERR_INVALID_PARAM;
    std::memcpy(buffer, value, static_cast<size_t>(n));
    return MERR_NONE;
  };
  const int32_t wh[2] = {s->width, s->height};
  switch (id) {
    case MCODEC_PROP_PLUGIN_KIND:
      return put(&kPluginKind, 4);
    case MCODEC_PROP_IMAGE_SIZE: case MCODEC_PROP_OUTPUT_SIZE:
      return put(wh, 8);
    case MCODEC_PROP_BITS:
      return put(&s->bits, 4);
    case MCODEC_PROP_REGION:
      return put(&s->crop, 16);
    case MCODEC_PROP_SOURCE_COLOR: {
      if (s->bitmap == nullptr) return MERR_INVALID_PARAM;
      // The bitmap holds a new-style code, but this property answers with the old-style id.
      const uint32_t old = MdUtilsNewColorID2Old(s->bitmap->dwPixelArrayFormat);
      return put(&old, 4);
    }
    default:
      return MERR_INVALID_PARAM;
  }
}

MERR_CODE SetCrop(BitmapSource* s, const void* buffer, int32_t size) {
  if (size != 16) return MERR_INVALID_PARAM;
  MCODEC_RECT r;
  std::memcpy(&r, buffer, 16);
  // Only the outer limits are tested, so an empty rectangle is stored and Process later copies
  // nothing.
  if (r.left < 0 || r.top < 0 || r.right > s->width || r.bottom > s->height) return MERR_INVALID_PARAM;
  s->crop = r;
  return MERR_NONE;
}

MERR_CODE SetProp(MCODEC_PLUGIN* obj, uint32_t id, void* buffer, int32_t size) {
  BitmapSource* s = Self(obj);
  if (s == nullptr || size <= 3 || buffer == nullptr) return MERR_INVALID_PARAM;
  switch (id) {
    case MCODEC_PROP_REGION:
      return SetCrop(s, buffer, size);
    // Known but read-only properties answer MERR_UNSUPPORTED, while unknown ids answer
    // MERR_INVALID_PARAM.
    case MCODEC_PROP_PLUGIN_KIND: case MCODEC_PROP_IMAGE_SIZE: case MCODEC_PROP_BITS:
      return MERR_UNSUPPORTED;
    case MCODEC_PROP_OUTPUT_SIZE: {
      if (size != 8) return MERR_INVALID_PARAM;
      int32_t wh[2];
      std::memcpy(wh, buffer, 8);
      // There is no scaling, so the image's own size is the only output size accepted.
      return wh[0] == s->width && wh[1] == s->height ? MERR_NONE : MERR_UNSUPPORTED;
    }
    case MCODEC_PROP_BITMAP_BANDS:
      // Sizes of 3 or less were refused above, so a multiple of 48 means at least one band; 144
      // bytes make 3.
      if (size % static_cast<int32_t>(kBandRecordBytes) != 0) return MERR_INVALID_PARAM;
      // Replaces only the bitmap pointer. Size, depth and crop remain from Open, so Open must have
      // been given the height of all bands together.
      s->bitmap = static_cast<const MBITMAP*>(buffer);
      s->bandCount = static_cast<uint32_t>(size) / kBandRecordBytes;
      s->bandList = 1;
      return MERR_NONE;
    default:
      return MERR_INVALID_PARAM;
  }
}

// Copies the whole crop rectangle at once; the row arguments are unused.
MERR_CODE Process(MCODEC_PLUGIN* obj, uint8_t* planes[3], int32_t pitches[3], uint32_t*, int32_t*) {
  BitmapSource* s = Self(obj);
  if (s == nullptr || s->bitmap == nullptr || planes == nullptr || pitches == nullptr)
    return MERR_INVALID_PARAM;
  PlaneCopy copies[3];
  const uint32_t n = PlanCopies(s, copies);
  if (n == 0) return MERR_UNSUPPORTED;
  // Comes before the coverage and plane checks, so an empty crop succeeds even with null
  // destination planes.
  if (s->crop.right <= s->crop.left || s->crop.bottom <= s->crop.top) return MERR_NONE;
  if (!BandsCover(s, n, copies)) return MERR_INVALID_PARAM;
  // All destination planes are checked before the first copy, so a missing one leaves the output
  // untouched.
  for (uint32_t k = 0; k < n; ++k) {
    if (planes[copies[k].plane] == nullptr) return MERR_INVALID_PARAM;
  }
  // The source plane's index also picks the destination, so chroma read from plane 2 is written to
  // plane 2.
  for (uint32_t k = 0; k < n; ++k) CopyPlane(s, copies[k], planes[copies[k].plane], pitches[copies[k].plane]);
  return MERR_NONE;
}

// The entries are positional and must follow the order of MCODEC_PLUGIN_VTBL.
constexpr MCODEC_PLUGIN_VTBL kMethods = {Open, Destroy, GetComponentID, GetVersion, GetProp, SetProp, Process,
                                         nullptr, nullptr};

}  // namespace

MERR_CODE MDecoder_MBitmapCreate(QMCM_HANDLE manager, void** out) {
  if (manager == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  MMEM_POOL pool = nullptr;
  void* iram = nullptr;
  QMCM_GetGlobalData(manager, QMCM_GD_MEMCONTEXT, &pool, sizeof pool);
  QMCM_GetGlobalData(manager, QMCM_GD_IRAMMGR, &iram, sizeof iram);
  BitmapSource* s = static_cast<BitmapSource*>(MMemAlloc(pool, sizeof(BitmapSource)));
  if (s == nullptr) return MERR_NO_MEMORY;
  MMemSet(s, 0, sizeof(BitmapSource));
  // The object carries its own copy of the table and points to it, so it must stay at its
  // allocated address.
  s->vtbl = kMethods;
  s->base.pVtbl = &s->vtbl;
  s->manager = manager;
  const bool ready = MMgrInit(pool, &s->mgr) == MERR_NONE;
  if (!ready) {
    // Only the block itself is freed here: Destroy asks the memory manager for the pool, and that
    // manager was not set up.
    MMemFree(pool, s);
    return MERR_NO_MEMORY;
  }
  // Optional: without this manager the source is still created.
  if (iram != nullptr) MMgrSetIramMgr(s->mgr, iram);
  *out = s;
  return MERR_NONE;
}

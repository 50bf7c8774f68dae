// The MExif handle: creation, initialisation from a JPEG source (EXIF
// record, compressed thumbnail and its pixel size), field reads by
// identifier with the pseudo identifiers, and release.
#include <cstring>

#include "exif/mexif_field_copy.h"
#include "exif/mexif_private_blocks.h"
#include "exif/mexif_writer.h"
#include "exif_readers.h"
#include "exif_writers.h"
#include "mexif_handle.h"

namespace opta_exif {
namespace {

MExifHandle* AsHandle(MEXIF_HANDLE h) { return static_cast<MExifHandle*>(h); }

// Takes the address of the handle's own pointer so that it is nulled along with the release; the
// lock calls refuse to build again while that pointer is set.
void ReleaseLocked(uint8_t** bytes) {
  MMemFree(nullptr, *bytes);
  *bytes = nullptr;
}

// A thumbnail set: the bytes must be a JPEG whose frame can be read,
// and small enough to fit an APP1 beside a blank record.
MERR_CODE SetThumbnail(MExifHandle* h, const uint8_t* bytes, int32_t size) {
  if (size < 0) return MERR_INVALID_PARAM;
  // A null pointer skips the size limit because it asks for removal, whatever the size says.
  if (bytes != nullptr && static_cast<uint32_t>(size) > MEXIF_MAX_THUMBNAIL_SIZE) return MERR_INVALID_PARAM;
  // The old thumbnail goes before the new bytes are read, so bytes must not point into it, and a
  // failure further down leaves the handle with no thumbnail at all.
  MMemFree(nullptr, h->thumbnail);
  h->thumbnail = nullptr;
  h->thumbnailSize = h->thumbnailWidth = h->thumbnailHeight = 0;
  h->thumbnailSet = 0;
  if (bytes == nullptr || size == 0) {
    h->exifChanged = 0;
    return MERR_NONE;
  }
  MemoryByteSource src(bytes, static_cast<uint64_t>(size));
  uint32_t width = 0, height = 0;
  const MERR_CODE r = GetInfoFromJpeg(src, &width, &height, nullptr, nullptr);
  if (r != MERR_NONE) return r;
  auto* copy = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<uint64_t>(size)));
  if (copy == nullptr) return MERR_NO_MEMORY;
  std::memcpy(copy, bytes, static_cast<size_t>(size));
  h->thumbnail = copy;
  h->thumbnailSize = static_cast<uint32_t>(size);
  h->thumbnailWidth = width;
  h->thumbnailHeight = height;
  h->thumbnailSet = 1;
  h->exifChanged = 1;
  return MERR_NONE;
}

// Keeps a heap copy of the caller's bytes. Null or zero size removes what is held, and a negative
// size is refused without touching it.
MERR_CODE SetExternData(MExifHandle* h, const uint8_t* bytes, int32_t size) {
  if (size < 0) return MERR_INVALID_PARAM;
  if (bytes == nullptr || size == 0) {
    MMemFree(nullptr, h->externData);
    h->externData = nullptr;
    h->externSize = 0;
    h->exifChanged = 0;
    return MERR_NONE;
  }
  // The copy is made before the old data are freed: running out of memory leaves the old data in
  // place, and bytes may even point into them.
  auto* copy = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<uint64_t>(size)));
  if (copy == nullptr) return MERR_NO_MEMORY;
  std::memcpy(copy, bytes, static_cast<size_t>(size));
  MMemFree(nullptr, h->externData);
  h->externData = copy;
  h->externSize = static_cast<uint32_t>(size);
  h->exifChanged = 1;
  return MERR_NONE;
}

}  // namespace

// Expects a handle with no record or thumbnail, since the pointers are overwritten without being
// freed. MExif_UnInit brings a used handle to that state.
MERR_CODE InitHandleFromSource(MExifHandle* h, ByteSource& src) {
  // A JPEG without an EXIF APP1 simply leaves the record null.
  MEXIF_INFO* info = nullptr;
  if (GetExifInfo(src, &info, 1) == MERR_NONE) h->info = info;

  // A failure to find or copy the thumbnail is not an error either: the
  // handle then holds none. The reader's heap copy becomes the handle's.
  uint8_t* thumbnail = nullptr;
  int32_t size = 0;
  if (GetThumbnailData(src, &thumbnail, &size) != MERR_NONE || thumbnail == nullptr || size < 1) {
    MMemFree(nullptr, thumbnail);
    return MERR_NONE;
  }
  h->thumbnail = thumbnail;
  h->thumbnailSize = static_cast<uint32_t>(size);
  MemoryByteSource thumb(thumbnail, h->thumbnailSize);
  uint32_t width = 0, height = 0;
  // A thumbnail whose frame cannot be read is still kept, with width and height left at 0.
  // SetThumbnail is stricter and refuses such bytes.
  if (GetInfoFromJpeg(thumb, &width, &height, nullptr, nullptr) == MERR_NONE) {
    h->thumbnailWidth = width;
    h->thumbnailHeight = height;
  }
  return MERR_NONE;
}

}  // namespace opta_exif

using namespace opta_exif;

// Only the handle itself comes from the caller's pool; the thumbnail, extern data and locked
// buffers are allocated and freed with a null pool. The pool is stored so that MExif_Destroy can
// return the handle to it.
MERR_CODE MExif_Create(MMEM_POOL pool, MEXIF_HANDLE* out) {
  if (out == nullptr) return MERR_INVALID_PARAM;
  *out = nullptr;
  auto* h = static_cast<MExifHandle*>(MMemAlloc(pool, sizeof(MExifHandle)));
  if (h == nullptr) return MERR_NO_MEMORY;
  // The zero fill is what makes the handle empty: null pointers and zero sizes are read everywhere
  // as "nothing held".
  std::memset(h, 0, sizeof *h);
  h->pool = pool;
  *out = h;
  return MERR_NONE;
}

// Empties the handle but does not free it, so it can be filled again. Bytes handed out by a lock
// stay valid across this call, and the source stream is merely forgotten, as it belongs to the
// caller.
MERR_CODE MExif_UnInit(MEXIF_HANDLE handle) {
  MExifHandle* h = AsHandle(handle);
  if (h == nullptr) return MERR_INVALID_PARAM;
  MeFreeExifInfo(h->info);
  MMemFree(nullptr, h->thumbnail);
  MMemFree(nullptr, h->externData);
  MeFreeExtExifInfo(static_cast<MEXIF_EXTINFO*>(h->extInfo));
  MExifHandle cleared{};
  cleared.pool = h->pool;
  cleared.lockedApp1 = h->lockedApp1;  // released by unlock only
  cleared.lockedTrailer = h->lockedTrailer;
  *h = cleared;
  return MERR_NONE;
}

MERR_CODE MExif_Destroy(MEXIF_HANDLE handle) {
  MExifHandle* h = AsHandle(handle);
  if (h == nullptr) return MERR_NONE;
  // The handle must be freed last: the two unlocks release buffers that MExif_UnInit deliberately
  // leaves, and h->pool, which it also preserves, is needed for the final free.
  MExif_UnInit(h);
  MExif_UnLockExifData(h);
  MExif_UnLockExtExifData(h);
  MMemFree(h->pool, h);
  return MERR_NONE;
}

MERR_CODE MExif_InitBlank(MEXIF_HANDLE handle) {
  MExifHandle* h = AsHandle(handle);
  if (h == nullptr) return MERR_INVALID_PARAM;
  // An existing record is kept with its fields, so the call can be repeated; MExif_SetFieldData
  // relies on this.
  if (h->info != nullptr) return MERR_NONE;
  void* record = nullptr;
  const MERR_CODE r = MeCreateExifInfo(&record, 1);
  h->info = static_cast<MEXIF_INFO*>(record);
  return r;
}

// Pseudo identifiers are answered from the handle itself and work without an EXIF record. Other
// identifiers go to the record and give MERR_BAD_STATE when there is none.
MERR_CODE MExif_GetFieldData(MEXIF_HANDLE handle, uint32_t id, void* buffer, uint32_t* size) {
  MExifHandle* h = AsHandle(handle);
  if (h == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  switch (id) {
    case QME_EXIF_HAS_EXIF: {
      const uint64_t has = h->info != nullptr ? 1 : 0;
      return MeCopyFixedField(&has, 8, buffer, size);
    }
    case QME_EXIF_THUMBNAIL_SIZE: {
      // Two 32-bit numbers, width first, 8 bytes in all; a 160 by 120 thumbnail gives {160, 120},
      // and an unknown size gives {0, 0}.
      const uint32_t wh[2] = {h->thumbnailWidth, h->thumbnailHeight};
      return MeCopyFixedField(wh, 8, buffer, size);
    }
    case QME_EXIF_COMPRESSED_THUMBNAIL:
      return MeCopyHeldBytes(h->thumbnail, h->thumbnailSize, buffer, size);
    case QME_EXIF_APP2_BLOCK1:
    case QME_EXIF_EXTERN_DATA:
      return MeCopyHeldBytes(h->externData, h->externSize, buffer, size);
    case QME_EXIF_EXT_DATA:
    case QME_EXIF_EXT_DATA_SIZE:
      if (h->extInfo == nullptr) return MERR_INVALID_PARAM;
      return MeGetExtExifFieldData(static_cast<MEXIF_EXTINFO*>(h->extInfo), id, buffer, size);
    default:
      if (h->info == nullptr) return MERR_BAD_STATE;
      return MeGetExifFieldData(h->info, id, buffer, size);
  }
}

// Only marks the tag as deleted; a later successful MExif_SetFieldData of the same identifier
// clears the mark.
MERR_CODE MExif_DeleteFieldData(MEXIF_HANDLE handle, uint32_t id) {
  MExifHandle* h = AsHandle(handle);
  if (h == nullptr) return MERR_INVALID_PARAM;
  return MeSetDeleteTagFlag(h->info, id, 1);
}

MERR_CODE MExif_SetFieldData(MEXIF_HANDLE handle, uint32_t id, const void* buffer, int32_t size) {
  MExifHandle* h = AsHandle(handle);
  if (h == nullptr) return MERR_INVALID_PARAM;
  // Both records are created before the identifier is looked at, so even a refused identifier
  // leaves a blank record behind, and QME_EXIF_HAS_EXIF then reads 1.
  MERR_CODE r = MExif_InitBlank(h);
  if (r == MERR_NONE && h->extInfo == nullptr) {
    MEXIF_EXTINFO* ext = nullptr;
    r = MeCreateExtExifInfo(&ext);
    h->extInfo = ext;
  }
  if (r != MERR_NONE) return r;
  switch (id) {
    case QME_EXIF_HAS_EXIF:
    case QME_EXIF_THUMBNAIL_SIZE:
    case QME_EXIF_APP2_BLOCK1:
      return MERR_UNSUPPORTED;
    case QME_EXIF_COMPRESSED_THUMBNAIL:
      r = SetThumbnail(h, static_cast<const uint8_t*>(buffer), size);
      break;
    case QME_EXIF_EXTERN_DATA:
      r = SetExternData(h, static_cast<const uint8_t*>(buffer), size);
      break;
    case QME_EXIF_EXT_DATA:
    case QME_EXIF_EXT_DATA_SIZE:
      r = MeSetExtExifFieldData(static_cast<MEXIF_EXTINFO*>(h->extInfo), id, buffer, size);
      if (r == MERR_NONE) h->extChanged = 1;
      break;
    default:
      // A negative size has to stop here, because the cast below would turn -1 into 4294967295.
      if (size < 0) return MERR_INVALID_PARAM;
      r = MeSetExifFieldData(h->info, id, buffer, static_cast<uint32_t>(size));
      if (r == MERR_NONE) h->exifChanged = 1;
      break;
  }
  if (r != MERR_NONE) return r;
  return MeSetDeleteTagFlag(h->info, id, 0);
}

// The built APP1 stays the handle's property: the caller must not free it, and it lasts until
// MExif_UnLockExifData or MExif_Destroy.
MERR_CODE MExif_LockExifData(MEXIF_HANDLE handle, uint8_t** bytes, uint32_t* size) {
  MExifHandle* h = AsHandle(handle);
  if (h == nullptr || size == nullptr || bytes == nullptr) return MERR_INVALID_PARAM;
  *bytes = nullptr;
  *size = 0;
  if (h->lockedApp1 != nullptr) return MERR_BAD_STATE;  // one lock at a time
  // Without a record the call succeeds with null bytes and size 0, so callers must check the
  // pointer as well as the result.
  if (h->info == nullptr) return MERR_NONE;
  uint8_t* built = nullptr;
  int32_t builtSize = 0;
  const uint8_t* externData = h->externData;
  const int32_t externSize = externData != nullptr ? static_cast<int32_t>(h->externSize) : 0;
  const MERR_CODE r = BuildExifApp1(h->info, h->thumbnail, h->thumbnailSize, externData, externSize, &built,
                                    &builtSize);
  if (r != MERR_NONE) return r;
  h->lockedApp1 = built;
  *bytes = built;
  *size = static_cast<uint32_t>(builtSize);
  return MERR_NONE;
}

MERR_CODE MExif_UnLockExifData(MEXIF_HANDLE handle) {
  if (handle != nullptr) ReleaseLocked(&AsHandle(handle)->lockedApp1);
  return MERR_NONE;
}

// Works like MExif_LockExifData, but for the trailer and with its own slot, so both locks can be
// held at the same time.
MERR_CODE MExif_LockExtExifData(MEXIF_HANDLE handle, uint8_t** bytes, uint32_t* size) {
  MExifHandle* h = AsHandle(handle);
  if (h == nullptr || size == nullptr || bytes == nullptr) return MERR_INVALID_PARAM;
  *bytes = nullptr;
  *size = 0;
  if (h->lockedTrailer != nullptr) return MERR_BAD_STATE;
  if (h->extInfo == nullptr) return MERR_NONE;
  uint8_t* built = nullptr;
  uint32_t builtSize = 0;
  const MERR_CODE r = MeMakeExtExifData(static_cast<MEXIF_EXTINFO*>(h->extInfo), &built, &builtSize);
  if (r != MERR_NONE) return r;
  h->lockedTrailer = built;
  *bytes = built;
  *size = builtSize;
  return MERR_NONE;
}

MERR_CODE MExif_UnLockExtExifData(MEXIF_HANDLE handle) {
  if (handle != nullptr) ReleaseLocked(&AsHandle(handle)->lockedTrailer);
  return MERR_NONE;
}

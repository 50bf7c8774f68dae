// The MExif handle: creation, initialisation from a JPEG source (EXIF
// record, compressed thumbnail and its pixel size), field reads by
// identifier with the pseudo identifiers, and release.
#include <cstring>

#include "exif_readers.h"
#include "mexif_handle.h"

namespace opta_exif {
namespace {

MExifHandle* AsHandle(MEXIF_HANDLE h) { return static_cast<MExifHandle*>(h); }

// Fixed-size pseudo fields: a null buffer asks for the size, any other
// size than the field's gives 2.
MERR_CODE GetFixed(const void* value, uint32_t bytes, void* buffer, uint32_t* size) {
  if (buffer == nullptr) {
    *size = bytes;
    return MERR_NONE;
  }
  if (*size != bytes) return MERR_INVALID_PARAM;
  std::memcpy(buffer, value, bytes);
  return MERR_NONE;
}

// Byte fields held by the handle (thumbnail, extern data).
MERR_CODE GetBytes(const uint8_t* bytes, uint32_t held, void* buffer, uint32_t* size) {
  if (buffer == nullptr) {
    *size = bytes == nullptr ? 0 : held;
    return MERR_NONE;
  }
  if (bytes == nullptr || held == 0 || *size < held) return MERR_INVALID_PARAM;
  std::memcpy(buffer, bytes, held);
  *size = held;
  return MERR_NONE;
}

// The lock calls build APP1 or trailer bytes, which this build does not
// carry: they answer 3 with no bytes.
MERR_CODE NotBuiltHere(MEXIF_HANDLE handle, uint8_t** bytes, uint32_t* size) {
  if (handle == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  if (bytes != nullptr) *bytes = nullptr;
  *size = 0;
  return MERR_UNSUPPORTED;
}

void ReleaseLocked(uint8_t** bytes) {
  MMemFree(nullptr, *bytes);
  *bytes = nullptr;
}

}  // namespace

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
  if (GetInfoFromJpeg(thumb, &width, &height, nullptr, nullptr) == MERR_NONE) {
    h->thumbnailWidth = width;
    h->thumbnailHeight = height;
  }
  return MERR_NONE;
}

}  // namespace opta_exif

using namespace opta_exif;

MERR_CODE MExif_Create(MMEM_POOL pool, MEXIF_HANDLE* out) {
  if (out == nullptr) return MERR_INVALID_PARAM;
  *out = nullptr;
  auto* h = static_cast<MExifHandle*>(MMemAlloc(pool, sizeof(MExifHandle)));
  if (h == nullptr) return MERR_NO_MEMORY;
  std::memset(h, 0, sizeof *h);
  h->pool = pool;
  *out = h;
  return MERR_NONE;
}

MERR_CODE MExif_UnInit(MEXIF_HANDLE handle) {
  MExifHandle* h = AsHandle(handle);
  if (h == nullptr) return MERR_INVALID_PARAM;
  MeFreeExifInfo(h->info);
  MMemFree(nullptr, h->thumbnail);
  MMemFree(nullptr, h->externData);
  // The trailer record is only ever made by the trailer reader and the
  // field writes, which this build does not carry: extInfo stays null.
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
  MExif_UnInit(h);
  MExif_UnLockExifData(h);
  MExif_UnLockExtExifData(h);
  MMemFree(h->pool, h);
  return MERR_NONE;
}

MERR_CODE MExif_InitBlank(MEXIF_HANDLE handle) {
  MExifHandle* h = AsHandle(handle);
  if (h == nullptr) return MERR_INVALID_PARAM;
  if (h->info != nullptr) return MERR_NONE;
  void* record = nullptr;
  const MERR_CODE r = MeCreateExifInfo(&record, 1);
  h->info = static_cast<MEXIF_INFO*>(record);
  return r;
}

MERR_CODE MExif_GetFieldData(MEXIF_HANDLE handle, uint32_t id, void* buffer, uint32_t* size) {
  MExifHandle* h = AsHandle(handle);
  if (h == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  switch (id) {
    case QME_EXIF_HAS_EXIF: {
      const uint64_t has = h->info != nullptr ? 1 : 0;
      return GetFixed(&has, 8, buffer, size);
    }
    case QME_EXIF_THUMBNAIL_SIZE: {
      const uint32_t wh[2] = {h->thumbnailWidth, h->thumbnailHeight};
      return GetFixed(wh, 8, buffer, size);
    }
    case QME_EXIF_COMPRESSED_THUMBNAIL:
      return GetBytes(h->thumbnail, h->thumbnailSize, buffer, size);
    case QME_EXIF_APP2_BLOCK1:
    case QME_EXIF_EXTERN_DATA:
      return GetBytes(h->externData, h->externSize, buffer, size);
    case QME_EXIF_EXT_DATA:
    case QME_EXIF_EXT_DATA_SIZE:
      return MERR_INVALID_PARAM;  // no trailer record is ever loaded here
    default:
      if (h->info == nullptr) return MERR_BAD_STATE;
      return MeGetExifFieldData(h->info, id, buffer, size);
  }
}

MERR_CODE MExif_DeleteFieldData(MEXIF_HANDLE handle, uint32_t id) {
  MExifHandle* h = AsHandle(handle);
  if (h == nullptr) return MERR_INVALID_PARAM;
  return MeSetDeleteTagFlag(h->info, id, 1);
}

MERR_CODE MExif_SetFieldData(MEXIF_HANDLE handle, uint32_t, const void*, int32_t) {
  return handle == nullptr ? MERR_INVALID_PARAM : MERR_UNSUPPORTED;
}

MERR_CODE MExif_LockExifData(MEXIF_HANDLE handle, uint8_t** bytes, uint32_t* size) {
  return NotBuiltHere(handle, bytes, size);
}

MERR_CODE MExif_UnLockExifData(MEXIF_HANDLE handle) {
  if (handle != nullptr) ReleaseLocked(&AsHandle(handle)->lockedApp1);
  return MERR_NONE;
}

MERR_CODE MExif_LockExtExifData(MEXIF_HANDLE handle, uint8_t** bytes, uint32_t* size) {
  return NotBuiltHere(handle, bytes, size);
}

MERR_CODE MExif_UnLockExtExifData(MEXIF_HANDLE handle) {
  if (handle != nullptr) ReleaseLocked(&AsHandle(handle)->lockedTrailer);
  return MERR_NONE;
}

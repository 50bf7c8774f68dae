// CExifData's write side: the thumbnail re-made from the photo (or from a
// caller's bitmap) and encoded as JPEG, the stored field deletions and
// changes, and the APP1 written back into the photo's stream in place.
// Field changes go through the MExif handle this class owns.
#include "app_log.h"
#include "codec/mcodec.h"
#include "codec/mcolor_ids.h"
#include "codec/mimg_info.h"
#include "exif_thumbnail_reader.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_save.h"
#include "photo_bitmap.h"
#include "platform/mmem.h"
#include "postprocess/mpp_process.h"

namespace opta_app {
namespace {

// The layout in which thumbnails are re-made.
constexpr uint32_t kThumbnailFormat = 0x37000777u;
constexpr int32_t kThumbnailQuality = 75;
constexpr int64_t kGrowChunk = 4096;

}  // namespace

// Encodes into a memory stream that starts empty, then copies the result into a heap block of its
// exact size, which outlives the stream. *bytes and *size are written only on success, so callers
// set them to null and 0 beforehand. The bitmap's format field is changed during the call, so no
// other thread may use the same bitmap meanwhile.
MERR_CODE CExifData::EncodingJpeg(uint8_t** bytes, uint32_t* size, MBITMAP* bitmap) {
  if (bytes == nullptr || size == nullptr || bitmap == nullptr) return MERR_INVALID_PARAM;
  MStream* stream = MStreamOpenFromMemoryBlock(nullptr, kGrowChunk);
  if (stream == nullptr) return MERR_FAILED;
  MStreamSetSize(stream, 0);
  // NV21 is encoded as its full-range twin; the caller's code comes back.
  const uint32_t format = bitmap->dwPixelArrayFormat;
  if (format == kMpafNv21) bitmap->dwPixelArrayFormat = kMpafNv21Bt601;
  MERR_CODE rc = m_hQMCM == nullptr ? MERR_INVALID_PARAM
                                     : MdBitmapSaveEx(m_hQMCM, stream, MD_FILETYPE_JPEG, bitmap,
                                                      kThumbnailQuality, bitmap->dwPixelArrayFormat);
  // Put back before rc is looked at, so the caller's bitmap has its own format again after a
  // failed encoding too.
  bitmap->dwPixelArrayFormat = format;
  if (rc != MERR_NONE) {
    OPTA_LOGE("CExifData::EncodingJpeg MdBitmapSaveEx error, res = %d", static_cast<int>(rc));
  } else {
    const int64_t n = MStreamGetSize(stream);
    // A stream size of zero or below, or one above INT32_MAX, skips the allocation and ends as
    // MERR_NO_MEMORY, the same code as a failed allocation.
    uint8_t* out = n > 0 && n <= INT32_MAX ? static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<uint64_t>(n))) : nullptr;
    if (out == nullptr) {
      rc = MERR_NO_MEMORY;
    } else if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, 0) != 0 ||
               MStreamRead(stream, out, static_cast<uint64_t>(n)) != static_cast<uint64_t>(n)) {
      // The block has not been handed out yet, so it is freed here and the caller's outputs stay
      // untouched.
      MMemFree(nullptr, out);
      rc = MERR_STREAM_READ;
    } else {
      *bytes = out;
      *size = static_cast<uint32_t>(n);
    }
  }
  MStreamClose(stream);
  return rc;
}

// The handle is created from formats and sizes alone; planes and pitches come in with MPProcess.
// Both bitmaps must therefore have their format, size, planes and pitches set by the caller, as
// nothing is allocated here.
MERR_CODE CExifData::PostProcess(MBITMAP* source, MBITMAP* destination) {
  if (source == nullptr || destination == nullptr) return MERR_INVALID_PARAM;
  const MPP_IMAGEINFO dst{destination->dwPixelArrayFormat, destination->lWidth, destination->lHeight, {}};
  const MPP_IMAGEINFO src{source->dwPixelArrayFormat, source->lWidth, source->lHeight, {}};
  MPP_PARAM param{};
  param.dwResample = 1;
  param.dwBandRows = 3;
  param.dwBlockMode = 1;
  param.dwAspect = MPP_ASPECT_FIT;
  MPP_HANDLE pp = nullptr;
  MERR_CODE rc = MPPCreate(&dst, &src, &param, &pp);
  if (rc != MERR_NONE) return rc;
  rc = MPProcess(pp, destination->pPlane, nullptr, destination->lPitch, source->pPlane, source->lPitch);
  // Runs before rc is returned, so the handle is released whether or not the processing succeeded.
  MPPDestroy(pp);
  return rc;
}

// The thumbnail at its present size from the large bitmap (the caller's,
// or the photo decoded from the stream), as JPEG bytes.
MERR_CODE CExifData::RemakeThumbnail(MStream* photo, MBITMAP* source, uint8_t** bytes, uint32_t* size) {
  MBITMAP thumbnail{};
  thumbnail.dwPixelArrayFormat = kThumbnailFormat;
  thumbnail.lWidth = static_cast<int32_t>(m_nThumbnailWidth);
  thumbnail.lHeight = static_cast<int32_t>(m_nThumbnailHeight);
  MERR_CODE rc = MBitmapAlloc(thumbnail);
  if (rc != MERR_NONE) {
    OPTA_LOGE("CExifData::SetExifData malloc pBitmap failed.");
    return rc;
  }
  // Zeroed so that a null first plane means there is nothing to free at the end. With a caller's
  // source it stays that way, and the caller's bitmap is never released here.
  MBITMAP decoded{};
  MBITMAP* large = source;
  if (large == nullptr) {
    decoded.dwPixelArrayFormat = kThumbnailFormat;
    // This size comes from the file information, so a null source relies on an earlier GetExifData
    // or GetExifThumbnail having filled m_stImgInfo. The photo is decoded at full size and scaled
    // down afterwards, which needs memory for the whole picture.
    decoded.lWidth = static_cast<int32_t>(m_stImgInfo.dwWidth);
    decoded.lHeight = static_cast<int32_t>(m_stImgInfo.dwHeight);
    rc = MBitmapAlloc(decoded);
    if (rc != MERR_NONE) OPTA_LOGE("CExifData::SetExifData MBitmapAlloc pLargeBitmap failed.");
    if (rc == MERR_NONE) {
      rc = MdBitmapLoad(m_hQMCM, photo, MD_FILETYPE_JPEG, &decoded);
      if (rc != MERR_NONE) OPTA_LOGE("CExifData::SetExifData MdBitmapLoad pLargeBitmap failed.");
    }
    large = &decoded;
  }
  // From here each step runs only while rc is MERR_NONE, and a failure falls through to the frees
  // below. That is why large may point at a bitmap whose allocation failed: it is not used then.
  if (rc == MERR_NONE) {
    rc = PostProcess(large, &thumbnail);
    if (rc != MERR_NONE) OPTA_LOGE("CExifData::SetExifData PostProcess error, ret = %d", static_cast<int>(rc));
  }
  if (rc == MERR_NONE) {
    rc = EncodingJpeg(bytes, size, &thumbnail);
    if (rc != MERR_NONE) OPTA_LOGE("CExifData::SetExifData EncodingJpeg error, ret = %d", static_cast<int>(rc));
  }
  if (decoded.pPlane[0] != nullptr) MBitmapFree(decoded);
  // Always allocated at this point, since a failed allocation returned at the top.
  MBitmapFree(thumbnail);
  return rc;
}

// Prepares the whole record on the handle first and touches the photo's stream last, so a failure
// before MExif_AddExifToJpegFile leaves the stream unwritten. The handle may then hold part of the
// changes, which is why both callers release it on failure. The writer argument only selects the
// log texts.
MERR_CODE CExifData::WriteRecord(MStream* photo, const uint8_t* thumbnail, uint32_t thumbnailSize, Writer writer) {
  const bool exifData = writer == Writer::kExifData;
  // A handle that has read nothing yet reads the photo's record first: the
  // APP1 written back replaces the photo's, which must not lose its fields.
  uint64_t hasExif = 0;
  uint32_t flagSize = sizeof hasExif;
  MERR_CODE rc = MExif_GetFieldData(m_hExif, QME_EXIF_HAS_EXIF, &hasExif, &flagSize);
  if (rc == MERR_NONE && hasExif == 0) rc = MExif_InitFromStream(m_hExif, photo);
  if (rc != MERR_NONE) return rc;
  // Null when SetExifData found no thumbnail size; the record's thumbnail field is then left
  // alone.
  if (thumbnail != nullptr) {
    rc = MExif_SetFieldData(m_hExif, QME_EXIF_COMPRESSED_THUMBNAIL, thumbnail, static_cast<int32_t>(thumbnailSize));
    if (rc != MERR_NONE) {
      if (exifData) OPTA_LOGE("CExifData::SetExifData MExif_SetFieldData error, ret = %d", static_cast<int>(rc));
      else OPTA_LOGE("CExifData::SetThumbnailExifData  MExif_SetFieldData QME_EXIF_COMPRESSED_THUMBNAIL failed");
      return rc;
    }
  }
  // Deletions come before changes, so a tag that is in both lists ends up with its new value
  // instead of missing.
  for (int64_t i = 0; i < m_lDeleteCount; ++i) {
    rc = MExif_DeleteFieldData(m_hExif, m_pDeleteFields[i]);
    if (rc != MERR_NONE) {
      if (exifData)
        OPTA_LOGE("CExifData::SetExifData MExif_DeleteFieldData error, ret = %d, field = %d", static_cast<int>(rc),
                  static_cast<int>(m_pDeleteFields[i]));
      else OPTA_LOGE("CExifData::SetThumbnailExifData  MExif_DeleteFieldData failed");
      return rc;
    }
  }
  // A field's value is written as its first two bytes, through the MExif
  // handle this class holds.
  for (int64_t i = 0; i < m_lModifyCount; ++i) {
    // Takes the two bytes at the value's address: on a little-endian machine these are its low 16
    // bits, so 6 and 0x10006 both write 6.
    rc = MExif_SetFieldData(m_hExif, m_pModifyFields[i].id, &m_pModifyFields[i].value, 2);
    if (rc != MERR_NONE) {
      if (exifData)
        OPTA_LOGE("CExifData::SetExifData MdExifSetFieldData error, ret = %d, field = %d", static_cast<int>(rc),
                  static_cast<int>(m_pModifyFields[i].id));
      else OPTA_LOGE("CExifData::SetThumbnailExifData  MdExifSetFieldData  failed");
      return rc;
    }
  }
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  rc = MExif_LockExifData(m_hExif, &bytes, &size);
  if (rc == MERR_NONE && bytes == nullptr) rc = MERR_BAD_STATE;  // nothing loaded to write
  if (rc != MERR_NONE) {
    if (exifData) OPTA_LOGE("CExifData::SetExifData MExif_LockExifData error, ret = %d", static_cast<int>(rc));
    else OPTA_LOGE("CExifData::SetThumbnailExifData  MExif_LockExifData  failed");
    return rc;
  }
  // The bytes belong to the locked handle and are not freed through this pointer; ReleaseHandle
  // unlocks them and clears both members.
  m_pExifBytes = bytes;
  m_lExifSize = size;
  rc = MExif_AddExifToJpegFile(photo, bytes, size);
  if (rc != MERR_NONE) {
    if (exifData) OPTA_LOGE("CExifData::SetExifData MExif_AddExifToJpegFile error, ret = %d", static_cast<int>(rc));
    else OPTA_LOGE("CExifData::SetThumbnailExifData  MExif_AddExifToJpegFile  failed :%d", static_cast<int>(rc));
  }
  return rc;
}

// Makes the thumbnail anew, if there is one, and hands its JPEG bytes to WriteRecord. The source
// may be null, in which case the stream is decoded.
MERR_CODE CExifData::SetExifData(MStream* photo, MBITMAP* source) {
  OPTA_LOGD("CExifData::SetExifData in hMemStream = 0x%p , pSrcBitmap = 0x%p", static_cast<void*>(photo),
            static_cast<void*>(source));
  if (photo == nullptr) {
    OPTA_LOGE("CExifData::SetExifData hMemStream MERR_INVALID_PARAM");
    return MERR_INVALID_PARAM;
  }
  if (m_hExif == nullptr) return MERR_BAD_STATE;
  OPTA_LOGD("CExifData::SetExifData m_nThumbnailWidth = %d , m_nThumbnailHeight = %d",
            static_cast<int>(m_nThumbnailWidth), static_cast<int>(m_nThumbnailHeight));
  uint8_t* thumbnail = nullptr;
  uint32_t size = 0;
  MERR_CODE rc = MERR_NONE;
  // The size is the one an earlier read stored. While either side is 0 nothing is re-made,
  // thumbnail stays null and source is not used.
  if (m_nThumbnailWidth != 0 && m_nThumbnailHeight != 0) rc = RemakeThumbnail(photo, source, &thumbnail, &size);
  if (rc == MERR_NONE) rc = WriteRecord(photo, thumbnail, size, Writer::kExifData);
  // The JPEG bytes are owned here, not by WriteRecord, so this one call covers success and failure
  // alike.
  MMemFree(nullptr, thumbnail);
  // After a failure further calls return MERR_BAD_STATE until Init is called, and as Init also
  // empties the field lists, deletions and changes must then be given again.
  if (rc != MERR_NONE) ReleaseHandle();
  return rc;
}

// The bitmap is encoded at its own size, without scaling and without a look at m_nThumbnailWidth
// or m_nThumbnailHeight, so a caller that wants the present size scales it beforehand, for
// instance with PostProcess.
MERR_CODE CExifData::SetThumbnailExifData(MStream* photo, MBITMAP* thumbnailBitmap) {
  if (photo == nullptr || thumbnailBitmap == nullptr) return MERR_INVALID_PARAM;
  // Checked before encoding, so an object without a handle does no work.
  if (m_hExif == nullptr) return MERR_BAD_STATE;
  uint8_t* thumbnail = nullptr;
  uint32_t size = 0;
  MERR_CODE rc = EncodingJpeg(&thumbnail, &size, thumbnailBitmap);
  OPTA_LOGD("EncodingJpeg JepgDataSize:%ld", static_cast<long>(size));
  if (rc != MERR_NONE) OPTA_LOGE("CExifData::SetThumbnailExifData  EncodingJpeg failed");
  if (rc == MERR_NONE) rc = WriteRecord(photo, thumbnail, size, Writer::kThumbnailExifData);
  MMemFree(nullptr, thumbnail);
  if (rc != MERR_NONE) ReleaseHandle();
  return rc;
}

// Unlocks first, because the handle must still exist for that. Thumbnail size, file information
// and field lists are left in place; Uninit clears those. The null test lets Uninit follow a
// failed write that has already released the handle.
void CExifData::ReleaseHandle() {
  if (m_hExif == nullptr) return;
  MExif_UnLockExifData(m_hExif);
  MExif_Destroy(m_hExif);
  m_hExif = nullptr;
  m_pExifBytes = nullptr;
  m_lExifSize = 0;
}

}  // namespace opta_app

// CExifData's read side: every field read asks for the size first, then
// copies the field into a buffer of exactly that size.
#include "exif_thumbnail_reader.h"

#include "app_log.h"
#include "exif/mexif_info.h"
#include "platform/mmem.h"

#include <cstring>

namespace opta_app {

uint16_t DegreeOfOrientation(uint32_t orientation, bool* supported) {
  *supported = true;
  switch (orientation) {
    case 1: return 0;
    case 3: return 180;
    case 6: return 90;
    case 8: return 270;
    // In EXIF 2, 4, 5 and 7 are mirrored orientations, which a rotation alone cannot express;
    // ReadOrientation logs them and goes on with 0 degrees.
    default: *supported = false; return 0;
  }
}

CExifData::CExifData() { ResetMember(); }

CExifData::~CExifData() { Uninit(); }

// Overwrites the members without releasing anything, so on an object in use it must come after the
// frees, as in Uninit. The constructor depends on it for every member's first value.
void CExifData::ResetMember() {
  m_hQMCM = nullptr;
  m_hExif = nullptr;
  m_pExifBytes = nullptr;
  m_lExifSize = 0;
  m_nThumbnailWidth = 0;
  m_nThumbnailHeight = 0;
  m_stImgInfo = MD_IMGFILE_INFO{};
  m_pDeleteFields = nullptr;
  m_lDeleteCount = 0;
  m_pModifyFields = nullptr;
  m_lModifyCount = 0;
  m_wDegree = 0;
}

// Starting with Uninit drops the previous handle, manager and both field lists, so DeleteFields
// and ModifyFields have to be called after Init. A null manager is accepted here, but EncodingJpeg
// later refuses to work without one. After a failed create the handle is null and the reads answer
// MERR_BAD_STATE.
MERR_CODE CExifData::Init(QMCM_HANDLE manager) {
  Uninit();
  if (manager != nullptr) m_hQMCM = manager;
  const MERR_CODE rc = MExif_Create(nullptr, &m_hExif);
  if (rc != MERR_NONE) {
    MExif_Destroy(m_hExif);
    m_hExif = nullptr;
  }
  return rc;
}

// The handle and the lists are released before ResetMember, which would otherwise wipe the only
// pointers to them.
void CExifData::Uninit() {
  ReleaseHandle();
  MMemFree(nullptr, m_pDeleteFields);
  MMemFree(nullptr, m_pModifyFields);
  ResetMember();
}

// Asks for the field's size, then for its value, and accepts only a pair of nonzero dimensions.
MERR_CODE CExifData::ReadThumbnailSize() {
  uint32_t size = 0;
  MERR_CODE rc = MExif_GetFieldData(m_hExif, QME_EXIF_THUMBNAIL_SIZE, nullptr, &size);
  if (rc != MERR_NONE) {
    OPTA_LOGE("CExifData::GetExifData MExif_GetFieldData QME_EXIF_THUMBNAIL_SIZE (1) res = %d", static_cast<int>(rc));
    return rc;
  }
  uint32_t wh[2] = {0, 0};
  // The value is {u32 width, u32 height}; any other size is not read into it.
  if (size != sizeof wh) {
    rc = MERR_INVALID_PARAM;
  } else {
    rc = MExif_GetFieldData(m_hExif, QME_EXIF_THUMBNAIL_SIZE, wh, &size);
    // The EXIF library answers {0, 0} for a photo without a thumbnail; the
    // photo then has no thumbnail to decode, as an absent field.
    if (rc == MERR_NONE && (wh[0] == 0 || wh[1] == 0)) rc = MERR_FIELD_ABSENT;
  }
  if (rc != MERR_NONE) {
    OPTA_LOGE("CExifData::GetExifData MExif_GetFieldData QME_EXIF_THUMBNAIL_SIZE (2) res = %d", static_cast<int>(rc));
    return rc;
  }
  OPTA_LOGD("MExif_GetFieldData QME_EXIF_THUMBNAIL_SIZE lsize = %ld", static_cast<long>(size));
  // Stored only after every check has passed. SetExifData takes two nonzero values here as the
  // sign that there is a thumbnail to make again.
  m_nThumbnailWidth = static_cast<int32_t>(wh[0]);
  m_nThumbnailHeight = static_cast<int32_t>(wh[1]);
  return MERR_NONE;
}

// Returns no code because orientation never fails a read: a missing or odd-sized field is logged
// and counts as orientation 1, which is 0 degrees.
void CExifData::ReadOrientation() {
  uint32_t orientation = 0;
  uint32_t size = 0;
  uint8_t value[8] = {};
  MERR_CODE rc = MExif_GetFieldData(m_hExif, QME_TAGID_ORIENTATION, nullptr, &size);
  // The size bound keeps the second call within the 8 bytes of value; an empty or larger field is
  // not fetched.
  if (rc == MERR_NONE) rc = (size >= 1 && size <= sizeof value) ? MExif_GetFieldData(m_hExif, QME_TAGID_ORIENTATION, value, &size)
                                                                 : MERR_INVALID_PARAM;
  if (rc != MERR_NONE) {
    OPTA_LOGE("CExifData::GetExifData MExif_GetFieldData QME_TAGID_ORIENTATION (1) res = %d", static_cast<int>(rc));
    orientation = 1;
  } else if (size >= 4) {
    std::memcpy(&orientation, value, 4);
  } else if (size >= 2) {
    // Goes through a 16-bit variable so that the number comes out right in either byte order; a
    // two-byte 6 becomes orientation 6 and so 90 degrees. A three-byte field also lands here and
    // gives its first two bytes.
    uint16_t v16 = 0;
    std::memcpy(&v16, value, 2);
    orientation = v16;
  } else {
    orientation = value[0];
  }
  OPTA_LOGD("CExifData::GetExifData MExif_GetFieldData QME_TAGID_ORIENTATION dwDegree = %ld", static_cast<long>(orientation));
  bool supported = true;
  m_wDegree = DegreeOfOrientation(orientation, &supported);
  if (!supported) OPTA_LOGE("CExifData::GetExifData MExif_GetFieldData QME_TAGID_ORIENTATION not support");
}

// Needs a handle from Init; after a failed write has released it, Init must run again. A photo
// without a usable thumbnail size ends both GetExifThumbnail and GetExifData at this step, before
// orientation and file information are read.
MERR_CODE CExifData::ReadRecord(MStream* photo) {
  if (m_hExif == nullptr) return MERR_BAD_STATE;
  const MERR_CODE rc = MExif_InitFromStream(m_hExif, photo);
  if (rc != MERR_NONE) {
    OPTA_LOGE("CExifData::GetExifData MExif_InitFromStream res = %d", static_cast<int>(rc));
    return rc;
  }
  return ReadThumbnailSize();
}

// Fills m_stImgInfo, from which GetImgInfo answers and RemakeThumbnail takes the size for decoding
// the photo. The trace lines use the error level, so they show up on successful reads too.
MERR_CODE CExifData::ReadFileInfo(MStream* photo, bool traced) {
  if (traced)
    OPTA_LOGE("CExifData::GetExifData before MdGetImgFileInfo, m_hQMCM = %p, hStream = %p", static_cast<void*>(m_hQMCM),
              static_cast<void*>(photo));
  const MERR_CODE rc = MdGetImgFileInfo(m_hQMCM, photo, &m_stImgInfo);
  if (traced) OPTA_LOGE("CExifData::GetExifData after MdGetImgFileInfo res = %d", static_cast<int>(rc));
  if (rc != MERR_NONE) {
    OPTA_LOGE("CExifData::GetExifData MdGetImgFileInfo res = %d", static_cast<int>(rc));
    return rc;
  }
  OPTA_LOGD("CExifData::GetExifData m_nThumbnailWidth = %d, m_nThumbnailHeight = %d", static_cast<int>(m_nThumbnailWidth),
            static_cast<int>(m_nThumbnailHeight));
  return MERR_NONE;
}

MERR_CODE CExifData::GetExifThumbnail(MStream* photo, uint8_t** thumbnail, int& size) {
  if (photo == nullptr || thumbnail == nullptr) {
    OPTA_LOGD("CExifData::GetExifData MERR_INVALID_PARAM ,hStream = %p, ppThumbnailBuf = %p", static_cast<void*>(photo),
              static_cast<void*>(thumbnail));
    return MERR_INVALID_PARAM;
  }
  *thumbnail = nullptr;
  size = 0;
  MERR_CODE rc = ReadRecord(photo);
  if (rc != MERR_NONE) return rc;

  uint32_t bytes = 0;
  rc = MExif_GetFieldData(m_hExif, QME_EXIF_COMPRESSED_THUMBNAIL, nullptr, &bytes);
  // An empty thumbnail counts as absent, and so does one above 0x7FFFFFFF bytes, whose count would
  // not fit the int handed back in size.
  if (rc == MERR_NONE && (bytes < 1 || bytes > 0x7FFFFFFFu)) rc = MERR_FIELD_ABSENT;
  if (rc != MERR_NONE) {
    OPTA_LOGE("CExifData::GetExifData MExif_GetFieldData QME_EXIF_THUMBNAIL (1) res = %d", static_cast<int>(rc));
    return rc;
  }
  auto* buf = static_cast<uint8_t*>(MMemAlloc(nullptr, bytes));
  if (buf == nullptr) return MERR_NO_MEMORY;
  rc = MExif_GetFieldData(m_hExif, QME_EXIF_COMPRESSED_THUMBNAIL, buf, &bytes);
  if (rc != MERR_NONE) {
    OPTA_LOGE("CExifData::GetExifData MExif_GetFieldData QME_EXIF_COMPRESSED_THUMBNAIL (2) res = %d", static_cast<int>(rc));
    MMemFree(nullptr, buf);
    return rc;
  }
  *thumbnail = buf;
  size = static_cast<int>(bytes);
  OPTA_LOGD("MExif_GetFieldData QME_EXIF_COMPRESSED_THUMBNAIL, pThumbnailBuf = %p, lsize = %d", static_cast<void*>(buf),
            size);

  ReadOrientation();

  // The buffer already belongs to the caller at this point. If this last step fails, the result is
  // nonzero while *thumbnail is set, and the caller must still free it.
  return ReadFileInfo(photo, true);
}

MERR_CODE CExifData::GetExifData(MStream* photo) {
  if (photo == nullptr) {
    OPTA_LOGD("CExifData::GetExifData MERR_INVALID_PARAM ,hStream = %p", static_cast<void*>(photo));
    return MERR_INVALID_PARAM;
  }
  MERR_CODE rc = ReadRecord(photo);
  if (rc != MERR_NONE) return rc;
  ReadOrientation();
  return ReadFileInfo(photo, false);
}

// Answers from what the last read stored; before any read it gives three zeros and MERR_NONE.
// Width and height are not exchanged for 90 or 270 degrees, so a caller that turns the picture
// swaps them itself.
MERR_CODE CExifData::GetImgInfo(long* width, long* height, long* degree) const {
  if (width == nullptr || height == nullptr || degree == nullptr) {
    OPTA_LOGD("CExifData::GetImgInfo MERR_INVALID_PARAM");
    return MERR_INVALID_PARAM;
  }
  *width = static_cast<long>(m_stImgInfo.dwWidth);
  *height = static_cast<long>(m_stImgInfo.dwHeight);
  *degree = m_wDegree;
  return MERR_NONE;
}

namespace {

// Copies the caller's items before freeing the old list, so a failure leaves the stored list and
// its count as they were. The new list replaces the old one and is never appended to it.
template <typename T>
MERR_CODE ReplaceList(T*& list, int64_t& count, const T* items, long n) {
  if (items == nullptr || n < 1) return MERR_INVALID_PARAM;
  // Keeps the byte count below 2 GB and the multiplication from overflowing: for 4-byte tags the
  // limit is 536870911 items.
  if (static_cast<uint64_t>(n) > 0x7FFFFFFFu / sizeof(T)) return MERR_NO_MEMORY;
  auto* copy = static_cast<T*>(MMemAlloc(nullptr, static_cast<uint64_t>(n) * sizeof(T)));
  if (copy == nullptr) return MERR_NO_MEMORY;
  MMemCpy(copy, items, static_cast<uint64_t>(n) * sizeof(T));
  MMemFree(nullptr, list);
  list = copy;
  count = n;
  return MERR_NONE;
}

}  // namespace

// Only stores the tags; the photo changes when SetExifData or SetThumbnailExifData runs. The list
// is kept after a write and applied again by the next one, and since an empty list is refused,
// Uninit or Init is the way to drop it.
MERR_CODE CExifData::DeleteFields(const uint32_t* tags, long count) {
  return ReplaceList(m_pDeleteFields, m_lDeleteCount, tags, count);
}

MERR_CODE CExifData::ModifyFields(const FieldValue* fields, long count) {
  return ReplaceList(m_pModifyFields, m_lModifyCount, fields, count);
}

}  // namespace opta_app

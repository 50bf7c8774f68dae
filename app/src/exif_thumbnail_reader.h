// CExifData: one photo's EXIF handle on the photo-selection road. Reads the
// embedded thumbnail's JPEG bytes and size, the photo's orientation as a
// rotation in degrees and the photo's image-file information; keeps the
// lists of fields to delete or change for a later write.
#pragma once

#include "exif/mexif.h"
#include "imageutils/mdutils_load.h"
#include "platform/merror.h"
#include "platform/mstream.h"
#include "platform/qmcm.h"

#include <cstdint>

namespace opta_app {

struct FieldValue {
  uint32_t id;
  uint64_t value;  // only the first two bytes are written into the field
};

class CExifData {
 public:
  CExifData();
  virtual ~CExifData();
  CExifData(const CExifData&) = delete;
  CExifData& operator=(const CExifData&) = delete;

  MERR_CODE Init(QMCM_HANDLE manager);
  void Uninit();
  void ResetMember();
  // The thumbnail's JPEG bytes (heap, the caller frees them with
  // MMemFree) and their count, then orientation and file information.
  MERR_CODE GetExifThumbnail(MStream* photo, uint8_t** thumbnail, int& size);
  // The same reads without the thumbnail bytes.
  MERR_CODE GetExifData(MStream* photo);
  MERR_CODE GetImgInfo(long* width, long* height, long* degree) const;
  MERR_CODE DeleteFields(const uint32_t* tags, long count);
  MERR_CODE ModifyFields(const FieldValue* fields, long count);

  int64_t ThumbnailWidth() const { return m_nThumbnailWidth; }
  int64_t ThumbnailHeight() const { return m_nThumbnailHeight; }

 private:
  // The stream's EXIF record and the thumbnail's size.
  MERR_CODE ReadRecord(MStream* photo);
  MERR_CODE ReadThumbnailSize();
  // The photo's file information; traced adds the road's two trace lines.
  MERR_CODE ReadFileInfo(MStream* photo, bool traced);
  void ReadOrientation();

  QMCM_HANDLE m_hQMCM;
  MEXIF_HANDLE m_hExif;
  uint8_t* m_pExifBytes;
  int64_t m_lExifSize;
  int64_t m_nThumbnailWidth;
  int64_t m_nThumbnailHeight;
  MD_IMGFILE_INFO m_stImgInfo;
  uint32_t* m_pDeleteFields;
  int64_t m_lDeleteCount;
  FieldValue* m_pModifyFields;
  int64_t m_lModifyCount;
  uint16_t m_wDegree;
};

// Rotation in degrees of an EXIF orientation value: 1 -> 0, 3 -> 180,
// 6 -> 90, 8 -> 270; *supported is false (and 0 given) for other values.
uint16_t DegreeOfOrientation(uint32_t orientation, bool* supported);

}  // namespace opta_app

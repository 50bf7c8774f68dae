// CExifData: one photo's EXIF handle on the photo-selection road. Reads the
// embedded thumbnail's JPEG bytes and size, the photo's orientation as a
// rotation in degrees and the photo's image-file information; keeps the
// lists of fields to delete or change, and writes them back into the
// photo's stream with a re-encoded thumbnail (exif_thumbnail_writer.cpp).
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

  // Write side. SetExifData re-makes the thumbnail at its present size
  // from source (null: the photo decoded from the stream) when the photo
  // has one, applies the stored deletions and changes, and writes the
  // APP1 back into the stream. SetThumbnailExifData does the same with
  // the given thumbnail bitmap. A handle that has read nothing yet reads
  // the photo's record first, so its other fields are kept. After a
  // success the APP1 bytes stay locked on the handle until Uninit; a
  // failure releases the handle.
  MERR_CODE SetExifData(MStream* photo, MBITMAP* source);
  MERR_CODE SetThumbnailExifData(MStream* photo, MBITMAP* thumbnail);
  // The bitmap as JPEG bytes at quality 75 (heap, MMemFree): 0; 1 no
  // memory stream; 2 null; 4 no memory; or the encoder's code.
  MERR_CODE EncodingJpeg(uint8_t** bytes, uint32_t* size, MBITMAP* bitmap);
  // The whole source converted and scaled into the destination (nearest,
  // aspect kept): 0 or the post-process library's code.
  MERR_CODE PostProcess(MBITMAP* source, MBITMAP* destination);

  int64_t ThumbnailWidth() const { return m_nThumbnailWidth; }
  int64_t ThumbnailHeight() const { return m_nThumbnailHeight; }

 private:
  // The stream's EXIF record and the thumbnail's size.
  MERR_CODE ReadRecord(MStream* photo);
  MERR_CODE ReadThumbnailSize();
  // The photo's file information; traced adds the road's two trace lines.
  MERR_CODE ReadFileInfo(MStream* photo, bool traced);
  void ReadOrientation();
  // Steps shared by both writes: the new thumbnail bytes, the deletions,
  // the changes, the lock and the in-place write.
  enum class Writer { kExifData, kThumbnailExifData };
  MERR_CODE WriteRecord(MStream* photo, const uint8_t* thumbnail, uint32_t thumbnailSize, Writer writer);
  // Unlocks and destroys the EXIF handle.
  void ReleaseHandle();
  MERR_CODE RemakeThumbnail(MStream* photo, MBITMAP* source, uint8_t** bytes, uint32_t* size);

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

// JPEG encoding in bands for callers that split the work: each call
// encodes a run of rows as a part in attacher mode; the parts are then
// joined into one file (joining a tail is not provided).
#include <new>

#include "codec/mcolor_ids.h"
#include "codec/mimg_info.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_save.h"
#include "imageutils/mdutils_transform.h"
#include "result_codes.h"
#include "save_internals.h"

struct _tag_MDMULTITHREAD_ENCODER {
  uint32_t width;
  uint32_t height;
  uint32_t quality;
};

namespace {

constexpr int32_t kLowestQuality = 3;
constexpr uint32_t kAttacherOn = 1;

MERR_CODE EncodePart(QMCM_HANDLE manager, MDMULTITHREAD_ENCODER enc, MStream* stream,
                     MBITMAP* image, const uint32_t* firstRow, const uint32_t* rows) {
  if (manager == nullptr || enc == nullptr || stream == nullptr || image == nullptr ||
      firstRow == nullptr || rows == nullptr || image->pPlane[0] == nullptr)
    return MERR_INVALID_PARAM;
  // The rows asked for must lie inside the image, and its rows must be
  // as wide as the part the encoder writes.
  if (image->lWidth < 1 || image->lHeight < 1 ||
      static_cast<uint64_t>(image->lWidth) < enc->width ||
      static_cast<uint64_t>(*firstRow) + *rows > static_cast<uint64_t>(image->lHeight) ||
      *rows > enc->height)
    return MERR_INVALID_PARAM;
  uint32_t vf = 1;
  if (MdUtilsFormatColorID(image->dwPixelArrayFormat, nullptr, &vf, nullptr, nullptr) != MERR_NONE ||
      vf == 0)
    vf = 1;
  uint8_t* planes[3] = {image->pPlane[0], image->pPlane[1], image->pPlane[2]};
  planes[0] += static_cast<int64_t>(*firstRow) * image->lPitch[0];
  for (int k = 1; k < 3; ++k)
    if (planes[k] != nullptr) planes[k] += static_cast<int64_t>(*firstRow / vf) * image->lPitch[k];

  opta_imageutils::Encoder encoder;
  const uint32_t colour = MdUtilPixelFormatNew2Old(image->dwPixelArrayFormat);
  MERR_CODE res = encoder.Create(manager, stream, enc->width, enc->height, colour, MD_FILETYPE_JPEG);
  const int32_t quality = static_cast<int32_t>(enc->quality);
  if (res == MERR_NONE) res = encoder.Set(MCODEC_PROP_JPEG_QUALITY, &quality, 4);
  if (res == MERR_NONE) res = encoder.Set(MCODEC_PROP_JPEG_ATTACHER, &kAttacherOn, 4);
  if (res == MERR_NONE) res = encoder.Encode(planes, image->lPitch, static_cast<int32_t>(*rows));
  return res;
}

}  // namespace

MERR_CODE MdMultiThread_CreateEncoder(uint32_t width, uint32_t height, uint32_t fileType,
                                      int32_t quality, MDMULTITHREAD_ENCODER* encoder) {
  if (encoder == nullptr) return MERR_INVALID_PARAM;
  *encoder = nullptr;
  if (fileType != MD_FILETYPE_JPEG || quality < 0 || quality > 100) return MERR_INVALID_PARAM;
  MDMULTITHREAD_ENCODER e = new (std::nothrow) _tag_MDMULTITHREAD_ENCODER;
  if (e == nullptr) return MERR_NO_MEMORY;
  e->width = width;
  e->height = height;
  e->quality = static_cast<uint32_t>(quality < kLowestQuality ? kLowestQuality : quality);
  *encoder = e;
  return MERR_NONE;
}

MERR_CODE MdMultiThread_Encode(QMCM_HANDLE manager, MDMULTITHREAD_ENCODER encoder, MStream* stream,
                               MBITMAP* image, uint32_t* firstRow, uint32_t* rows) {
  return opta_imageutils::Narrow(EncodePart(manager, encoder, stream, image, firstRow, rows),
                                 opta_imageutils::kSaveResults);
}

MERR_CODE MdMultiThread_AttachStream(MDMULTITHREAD_ENCODER encoder, MStream* destination,
                                     MStream* main, MStream* tail) {
  if (encoder == nullptr || destination == nullptr || main == nullptr) return MERR_INVALID_PARAM;
  if (tail != nullptr) return MdUtilsJpgAttachStream(destination, main, tail);
  // The main part is taken whole, however long it is.
  return MdUtilCopyStream(main, destination);
}

MERR_CODE MdMultiThread_DestoryEncoder(MDMULTITHREAD_ENCODER encoder) {
  if (encoder == nullptr) return MERR_INVALID_PARAM;
  delete encoder;
  return MERR_NONE;
}

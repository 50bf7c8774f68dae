// Saving MBITMAPs as image files through the codec framework's encoders.
#include "codec/mcolor_ids.h"
#include "codec/mimg_info.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_save.h"
#include "imageutils/mdutils_transform.h"
#include "result_codes.h"
#include "save_internals.h"

namespace {

using opta_imageutils::Encoder;
using opta_imageutils::Narrow;

constexpr int32_t kDefaultQuality = 90;
constexpr int32_t kLowestQuality = 3;
// Held in 64 bits because the BMP property is set with a size of 8, while the JPEG quality and the
// input colour are 4-byte values.
constexpr uint64_t kBmpEncodeOption = 1;

// One encoder over all rows of a bitmap whose pixels are in the file's
// own format.
MERR_CODE Encode(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MBITMAP* bitmap,
                 int32_t quality) {
  // The encoder is created with the code that MdUtilPixelFormatNew2Old returns, not with the
  // bitmap's own code. The same value is set again below as the input colour, so input and file
  // agree.
  const uint32_t colour = MdUtilPixelFormatNew2Old(bitmap->dwPixelArrayFormat);
  Encoder enc;
  MERR_CODE res = enc.Create(manager, stream, static_cast<uint32_t>(bitmap->lWidth),
                             static_cast<uint32_t>(bitmap->lHeight), colour, fileType);
  if (res != MERR_NONE) return res;
  if (fileType == MD_FILETYPE_JPEG) {
    // The upper limit of 100 has been checked by Save, so just the floor is applied here: a
    // quality of 1 is encoded as 3, while 90 passes unchanged.
    const int32_t q = quality < kLowestQuality ? kLowestQuality : quality;
    res = enc.Set(MCODEC_PROP_JPEG_QUALITY, &q, 4);
  } else if (fileType == MD_FILETYPE_BMP) {
    res = enc.Set(MCODEC_PROP_BMP_ENCODE_OPT, &kBmpEncodeOption, 8);
  }
  uint32_t input = colour;
  if (res == MERR_NONE) res = enc.Set(MCODEC_PROP_ENCODE_COLOR, &input, 4);
  // Reached when creation and the property calls have succeeded. All lHeight rows go in with this
  // one call.
  if (res == MERR_NONE) res = enc.Encode(bitmap->pPlane, bitmap->lPitch, bitmap->lHeight);
  return res;
}

// Checks the arguments, then encodes either the bitmap itself or a converted copy. The order of
// the checks decides the result: a bitmap with zero width gives MERR_UNSUPPORTED even if its first
// plane is null as well.
MERR_CODE Save(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MBITMAP* bitmap,
               int32_t quality, uint32_t pixelFormat) {
  if (manager == nullptr || stream == nullptr || bitmap == nullptr || fileType == 0)
    return MERR_INVALID_PARAM;
  if (fileType == MD_FILETYPE_GIF || fileType == MD_FILETYPE_WBMP) return MERR_UNSUPPORTED;
  // The quality range matters for JPEG alone. A BMP saved with quality 500 passes, since Encode
  // does not read the value for that type.
  if (fileType == MD_FILETYPE_JPEG && (quality > 100 || quality < 0)) return MERR_INVALID_PARAM;
  if (bitmap->lWidth < 1 || bitmap->lHeight < 1) return MERR_UNSUPPORTED;
  if (bitmap->pPlane[0] == nullptr) return MERR_INVALID_PARAM;
  if (pixelFormat == bitmap->dwPixelArrayFormat)
    return Encode(manager, stream, fileType, bitmap, quality);
  // The encoder takes its input colour once, when it is created: a file
  // of another format is made from a copy of the bitmap in that format.
  MBITMAP copy{};
  // Format and size are set before MdBitmapAlloc, which builds the planes from them. The size must
  // equal the source's, because MdBitmapColorConvert refuses bitmaps of different dimensions.
  copy.dwPixelArrayFormat = pixelFormat;
  copy.lWidth = bitmap->lWidth;
  copy.lHeight = bitmap->lHeight;
  MERR_CODE res = MdBitmapAlloc(&copy);
  if (res == MERR_NONE) res = MdBitmapColorConvert(manager, bitmap, &copy);
  if (res == MERR_NONE) res = Encode(manager, stream, fileType, &copy, quality);
  // Reached after a failed allocation or conversion too, which is why copy starts zeroed. It must
  // stay after Encode, which reads the copy's planes.
  MdBitmapFree(&copy);
  return res;
}

MERR_CODE SavePath(QMCM_HANDLE manager, const char* path, uint32_t fileType, MBITMAP* bitmap,
                   int32_t quality, uint32_t pixelFormat) {
  if (path == nullptr) return MERR_INVALID_PARAM;
  // The remaining arguments are checked by Save inside the callback, once there is a stream to
  // write to. A null path is refused before WriteFileInPlace is called.
  return opta_imageutils::WriteFileInPlace(path, [&](MStream* out) {
    return Save(manager, out, fileType, bitmap, quality, pixelFormat);
  });
}

}  // namespace

MERR_CODE MdBitmapSaveEx(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MBITMAP* bitmap,
                         int32_t quality, uint32_t pixelFormat) {
  return Narrow(Save(manager, stream, fileType, bitmap, quality, pixelFormat),
                opta_imageutils::kSaveResults);
}

MERR_CODE MdBitmapSave(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MBITMAP* bitmap) {
  // The 0 merely avoids reading through a null bitmap. Save refuses the null pointer before it
  // looks at the pixel format, so the 0 never selects a format.
  const uint32_t own = bitmap != nullptr ? bitmap->dwPixelArrayFormat : 0;
  return MdBitmapSaveEx(manager, stream, fileType, bitmap, kDefaultQuality, own);
}

MERR_CODE MdBitmapSaveEx2(QMCM_HANDLE manager, const char* path, uint32_t fileType,
                          MBITMAP* bitmap, int32_t quality, uint32_t pixelFormat) {
  return Narrow(SavePath(manager, path, fileType, bitmap, quality, pixelFormat),
                opta_imageutils::kSaveResults);
}

MERR_CODE MdBitmapSave2(QMCM_HANDLE manager, const char* path, uint32_t fileType,
                        MBITMAP* bitmap) {
  // Same guard as in MdBitmapSave: a null bitmap travels on with format 0 and is refused further
  // down.
  const uint32_t own = bitmap != nullptr ? bitmap->dwPixelArrayFormat : 0;
  return MdBitmapSaveEx2(manager, path, fileType, bitmap, kDefaultQuality, own);
}

// Image-file information with the WBMP name check, the GIF frame probe
// and a fallback to asking a decoder.
#include "codec/mcodec.h"
#include "codec/mcolor_ids.h"
#include "codec/mimg_info.h"
#include "mimg_info_internal.h"

using namespace opta_codec;

// Answers from the stream's header first and asks a decoder only when a manager was passed and the
// header gave no type or named an SVG. Before that choice the header's answer is corrected: a WBMP
// match is dropped if the file name disagrees, and a GIF's extra becomes 3 for two or more frames
// and 2 otherwise. Apart from the early returns for a null stream and a failed GIF probe, fileType
// is written even when the result is an error.
MERR_CODE MImgGetFileInfoWithFileName(QMCM_HANDLE manager, MStream* stream, const char* fileName,
                                      uint32_t* fileType, int32_t* size, uint32_t* extra,
                                      uint32_t* bits) {
  if (stream == nullptr) return MERR_INVALID_PARAM;
  uint32_t type = 0;
  MERR_CODE res = MdUtilsGetImgInfoEx(stream, &type, size, extra, bits);
  // Two leading zero bytes can be enough for the sniffer to say WBMP, so a contrary name overrules
  // it. Clearing type while setting an error also opens the way to the decoder below.
  if (type == MD_FILETYPE_WBMP && fileName != nullptr && !WbmpNameAgrees(fileName)) {
    type = 0;
    res = MERR_UNSUPPORTED;
  }
  if (type == MD_FILETYPE_GIF && res == MERR_NONE && extra != nullptr) {
    bool several = false;
    const MERR_CODE probe = IsGifAnimated(stream, &several);
    if (probe != MERR_NONE) return probe;
    *extra = several ? 3 : 2;
  }
  const bool fallback = manager != nullptr && ((type == 0 && res != MERR_NONE) ||
                                               (type == MD_FILETYPE_SVG && res == MERR_NONE));
  if (fallback) {
    MCODEC_HANDLE dec = nullptr;
    if (type == MD_FILETYPE_SVG) {
      res = MCodec_CreateDecoderEx(manager, stream, MD_FILETYPE_SVG, 0, nullptr, 0, &dec);
    } else {
      type = 0;
      // Decoder creation starts from offset 0, and the caller's position is put back whether or
      // not it succeeded.
      const int64_t pos = MStreamTell(stream);
      MStreamSeek(stream, MSTREAM_SEEK_BEGIN, 0);
      res = MCodec_CreateDecoderExWithFileName(manager, stream, fileName, 0, 0, nullptr, 0, &dec);
      MStreamSeek(stream, MSTREAM_SEEK_BEGIN, pos);
    }
    if (res == MERR_NONE) {
      if (type != MD_FILETYPE_SVG) type = MD_FILETYPE_DECODER;
      if (size != nullptr || extra != nullptr || bits != nullptr) {
        MCODEC_SIZE wh{0, 0};
        MCodec_GetProp(dec, MCODEC_PROP_IMAGE_SIZE, &wh, 8);
        if (size != nullptr) {
          size[0] = static_cast<int32_t>(wh.width);
          size[1] = static_cast<int32_t>(wh.height);
        }
        if (extra != nullptr) *extra = 1;
        uint32_t color = 0;
        MCodec_GetProp(dec, MCODEC_PROP_SOURCE_COLOR, &color, 4);
        uint32_t b = 0;
        MdUtilsFormatOldColorID(color, nullptr, nullptr, &b, nullptr);
        if (bits != nullptr) *bits = b;
      }
      MCodec_Destroy(dec);
    }
  }
  if (fileType != nullptr) *fileType = type;
  return res;
}

MERR_CODE MImgGetFileInfo(QMCM_HANDLE manager, MStream* stream, uint32_t* fileType, int32_t* size,
                          uint32_t* extra, uint32_t* bits) {
  return MImgGetFileInfoWithFileName(manager, stream, nullptr, fileType, size, extra, bits);
}

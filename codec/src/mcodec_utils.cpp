// Translation of the JPEG library's result codes, the framework's version
// getter and its release mark.
#include "codec/mcodec_utils.h"

#include "codec/jpeg_result_codes.h"
#include "platform/qdk_utils.h"

// JPG_ERR_STREAM is the one code that depends on direction: it becomes a read error when isDecode
// is nonzero and a write error when it is 0. JPG_ERR_WRITE is a write error both ways. A code not
// listed is returned unchanged, so callers may see values outside the MERR set.
int64_t MdUtilsConvertResult(int64_t code, int64_t isDecode) {
  switch (code) {
    case JPG_OK:
      return MERR_NONE;
    case JPG_ERR_PARAM:
    case JPG_ERR_RANGE:
      return MERR_INVALID_PARAM;
    case JPG_ERR_NO_MEMORY:
      return MERR_NO_MEMORY;
    case JPG_ERR_UNSUPPORTED:
      return MERR_UNSUPPORTED;
    case JPG_ERR_STREAM:
      return isDecode != 0 ? MERR_STREAM_READ : MERR_STREAM_WRITE;
    case JPG_ERR_WRITE:
      return MERR_STREAM_WRITE;
    case JPG_ERR_CANCELLED:
      return MERR_FAILED;
    default:
      return code;
  }
}

int64_t MdUtilsDecodeConvertResult(int64_t code) { return MdUtilsConvertResult(code, 1); }

int64_t MdUtilsEncodeConvertResult(int64_t code) { return MdUtilsConvertResult(code, 0); }

MERR_CODE MdUtilsJpgEncoderAttachStream(void*, void*, void*, void*, void*) {
  return MERR_UNSUPPORTED;
}

// Each output is optional. Without a text buffer the call succeeds at once; with one, the
// formatter's result is returned. The three numbers appear twice and must be changed together.
MERR_CODE MdQMIMGCODEC_GetVersionInfo(uint32_t* major, uint32_t* minor, uint32_t* build,
                                      char* text, uint32_t textSize) {
  if (major != nullptr) *major = 4;
  if (minor != nullptr) *minor = 0;
  if (build != nullptr) *build = 1;
  if (text == nullptr) return MERR_NONE;
  return QDK_FormatVersionInfo(4, 0, 1, "qmimgcodec_basalith_0_97_20140619", text, textSize);
}

void Label_qmimgcodec_4_0_42_02162011(void) {}

// Entries of the image utilities that answer with the codec framework's
// own services.
#include "codec/mcolor_ids.h"
#include "codec/mcodec_utils.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_transform.h"

uint32_t MdUtilPixelFormatNew2Old(uint32_t code) { return MdUtilsNewColorID2Old(code); }

MERR_CODE MdUtilsJpgAttachStream(MStream* destination, MStream* main, MStream* tail) {
  return MdUtilsJpgEncoderAttachStream(destination, main, tail, nullptr, nullptr);
}

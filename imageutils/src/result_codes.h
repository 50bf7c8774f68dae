/* The lists of result codes that the image utilities' functions may
   return, and the narrowing helper applied to each result. */
#ifndef OPTASNAP_IMAGEUTILS_RESULT_CODES_H
#define OPTASNAP_IMAGEUTILS_RESULT_CODES_H

#include "imageutils/mdutils_bitmap.h"

namespace opta_imageutils {

constexpr int64_t kLoadResults[] = {2, 4, 3, 0x1005, 0x1006, 0x1008};
constexpr int64_t kFileInfoResults[] = {2, 4, 3, 0x1005, 0x1006};
constexpr int64_t kFileFormatResults[] = {2, 4, 0x1005, 0x1006};
constexpr int64_t kTransformResults[] = {2, 4, 3};
constexpr int64_t kMaskResults[] = {2, 3};

template <uint32_t N>
MERR_CODE Narrow(MERR_CODE code, const int64_t (&list)[N]) {
  return MdUtilConvertErrorCode(code, list, N);
}

}  // namespace opta_imageutils

#endif

// Result narrowing and the module's version getter and release mark.
#include "result_codes.h"

#include "platform/qdk_utils.h"

// Lets a result through when it is zero or listed, and reports the module version 4.0.1 through
// whichever outputs the caller supplies.
MERR_CODE MdUtilConvertErrorCode(MERR_CODE code, const int64_t* list, uint32_t count) {
  if (code == MERR_NONE) return MERR_NONE;
  if (list == nullptr || count == 0) return code;
  for (uint32_t i = 0; i < count; ++i) {
    if (list[i] == static_cast<int64_t>(code)) return code;
  }
  // The first entry stands for every unlisted code, so list order matters: with {2, 4, 3}, 3 stays
  // 3 but 7 becomes 2.
  return static_cast<MERR_CODE>(list[0]);
}

MERR_CODE MdUTILS_GetVersionInfo(uint32_t* major, uint32_t* minor, uint32_t* build, char* text,
                                 uint32_t size) {
  if (major != nullptr) *major = 4;
  if (minor != nullptr) *minor = 0;
  if (build != nullptr) *build = 1;
  if (text == nullptr) return MERR_NONE;
  return QDK_FormatVersionInfo(4, 0, 1, "utils_basalith_0_97_20140619", text, size);
}

void Label_mdutils_4_0_48_05122011(void) {}

// Version getters of the platform modules (kernel, streams, component
// manager and utility kit).
#include "platform/mstream.h"
#include "platform/qdk_utils.h"
#include "platform/qmcm.h"

#include <cstring>

namespace {

constexpr int64_t kCodebase = 3;
constexpr char kVersionText[] = "kelvora_mpstream_3.0.0.1";
constexpr char kDateText[] = "08/26/2014";
constexpr char kNoticeText[] = "Kelvora platform utilities 2014.";
static_assert(sizeof kNoticeText == MPKERNEL_NOTICE_TEXT_BYTES, "the notice line has 32 characters");

constexpr uint32_t kInfoMajor = 1;
constexpr uint32_t kInfoMinor = 2;
constexpr uint32_t kInfoBuild = 0;
constexpr char kInfoLabel[] = "01302007";

void FillNumbers(MPKERNEL_VERSION* v) {
  v->lCodebase = kCodebase;
  v->lMajor = 0;
  v->lMinor = 0;
  v->lBuild = 1;
}

// Writes text into a field of bytes bytes, padded with zero bytes.
void WriteField(char* dst, const char* text, size_t text_len, size_t bytes) {
  if (dst == nullptr) return;
  std::memset(dst, 0, bytes);
  std::memcpy(dst, text, text_len);
}

MERR_CODE FillModuleVersion(MPKERNEL_VERSION* v) {
  if (v == nullptr) return MERR_INVALID_PARAM;
  FillNumbers(v);
  WriteField(v->pszVersion, kVersionText, sizeof kVersionText - 1, MPKERNEL_VERSION_TEXT_BYTES);
  WriteField(v->pszBuildDate, kDateText, sizeof kDateText - 1, MPKERNEL_DATE_TEXT_BYTES);
  WriteField(v->pszNotice, kNoticeText, sizeof kNoticeText - 1, MPKERNEL_NOTICE_TEXT_BYTES);
  return MERR_NONE;
}

MERR_CODE FillVersionInfo(uint32_t* major, uint32_t* minor, uint32_t* build, char* text, uint32_t size) {
  if (major != nullptr) *major = kInfoMajor;
  if (minor != nullptr) *minor = kInfoMinor;
  if (build != nullptr) *build = kInfoBuild;
  if (text != nullptr) QDK_FormatVersionInfo(kInfoMajor, kInfoMinor, kInfoBuild, kInfoLabel, text, size);
  return MERR_NONE;
}

}  // namespace

extern "C" {

MERR_CODE MPKERNEL_GetVersion(MPKERNEL_VERSION* version) {
  if (version == nullptr) return MERR_INVALID_PARAM;
  FillNumbers(version);
  return MERR_NONE;
}

MERR_CODE MPSTREAM_GetVersion(MPKERNEL_VERSION* version) { return FillModuleVersion(version); }
MERR_CODE QMCM_GetVersion(MPKERNEL_VERSION* version) { return FillModuleVersion(version); }
MERR_CODE QDKUTILS_GetVersion(MPKERNEL_VERSION* version) { return FillModuleVersion(version); }

MERR_CODE QMCM_GetVersionInfo(uint32_t* major, uint32_t* minor, uint32_t* build, char* text, uint32_t size) {
  return FillVersionInfo(major, minor, build, text, size);
}
MERR_CODE QDKUTILS_GetVersionInfo(uint32_t* major, uint32_t* minor, uint32_t* build, char* text,
                                  uint32_t size) {
  return FillVersionInfo(major, minor, build, text, size);
}

}  // extern "C"

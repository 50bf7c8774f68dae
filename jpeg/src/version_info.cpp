// Version getters of the JPEG library: numbers with a date label, and the
// static version record.
#include <cstring>

#include "jpeg/qjl_jpeg.h"

extern "C" qjlJpgResult qjlJpgGetVersionInfo(uint32_t* major, uint32_t* minor, uint32_t* build, char* text,
                                             uint32_t size) {
  if (major != nullptr) *major = 4;
  if (minor != nullptr) *minor = 2;
  if (build != nullptr) *build = 0;
  if (text == nullptr) return JPG_OK;
  if (size < 9) return JPG_ERR_PARAM;
  std::memset(text, 0, 9);
  std::memcpy(text, "09172010", 8);
  return JPG_OK;
}

namespace {

char kVersionText[] = "kelvora_vantrelle_4.0.0.90";
char kNoticeText[] = "Kelvora JPEG codec library 2010.";

// Constant-initialised: pointers to the arrays above, no constructor runs.
MPKERNEL_VERSION kVersionRecord = {4, 0, 0, 90, kVersionText, nullptr, kNoticeText};

}  // namespace

extern "C" const MPKERNEL_VERSION* KLV_JPEG_GetVersion(void) { return &kVersionRecord; }

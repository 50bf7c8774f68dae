// Test support for the photo road: a component manager with the JPEG
// decoder plug-in registered, and a JPEG file's EXIF thumbnail bytes as
// the EXIF interface hands them out.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/mcodec_plugin.h"
#include "exif/mexif.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "platform/qmcm.h"

namespace imageutils_test {

struct JpegManager {
  QMCM_HANDLE h = nullptr;
  JpegManager() {
    QMCM_Create(nullptr, &h);
    QMCM_RegisterEx(h, MCODEC_COMPID_JPEG_DECODER, MCODEC_CLASS_DECODER, 2, 3,
                    MDecoder_QJL2Create);
  }
  ~JpegManager() { QMCM_Destroy(h); }
  JpegManager(const JpegManager&) = delete;
  JpegManager& operator=(const JpegManager&) = delete;
};

// Empty when the file has no thumbnail (or one above maxBytes).
inline std::vector<uint8_t> ThumbnailBytes(MStream* s, uint32_t maxBytes = 1u << 20) {
  std::vector<uint8_t> out;
  MEXIF_HANDLE ex = nullptr;
  if (s == nullptr || MExif_Create(nullptr, &ex) != 0) return out;
  uint32_t n = 0;
  if (MExif_InitFromStream(ex, s) == 0 &&
      MExif_GetFieldData(ex, QME_EXIF_COMPRESSED_THUMBNAIL, nullptr, &n) == 0 && n > 0 &&
      n <= maxBytes) {
    out.resize(n);
    if (MExif_GetFieldData(ex, QME_EXIF_COMPRESSED_THUMBNAIL, out.data(), &n) != 0 ||
        n > out.size())
      out.clear();
    else
      out.resize(n);
  }
  MExif_Destroy(ex);
  return out;
}

}  // namespace imageutils_test

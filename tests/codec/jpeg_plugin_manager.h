// A component manager with the JPEG decoder plug-in registered, released
// with the object: the MIDec and region-path tests and fuzz targets
// decode real files through it.
#pragma once

#include "codec/mcodec_plugin.h"
#include "jpeg/qjl2_decoder_plugin.h"

namespace codec_test {

struct JpegPluginManager {
  QMCM_HANDLE h = nullptr;
  JpegPluginManager() {
    QMCM_Create(nullptr, &h);
    QMCM_RegisterEx(h, MCODEC_COMPID_JPEG_DECODER, MCODEC_CLASS_DECODER, MCODEC_SUBTYPE_JPEG,
                    MCODEC_PRIORITY_DEFAULT, MDecoder_QJL2Create);
  }
  ~JpegPluginManager() { QMCM_Destroy(h); }
  JpegPluginManager(const JpegPluginManager&) = delete;
  JpegPluginManager& operator=(const JpegPluginManager&) = delete;
};

}  // namespace codec_test

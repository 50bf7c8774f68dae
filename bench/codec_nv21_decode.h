// How the camera-thumbnail benchmarks decode a JPEG through the codec
// framework and the JPEG plug-in into NV21 (plane 2 the V U plane, plane 1
// one byte after it), at the image's size divided by div.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/mcodec.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "postprocess/mpaf_formats.h"

namespace bench_codec {

// A component manager with the JPEG decoder registered.
inline QMCM_HANDLE JpegManager() {
  QMCM_HANDLE mgr = nullptr;
  QMCM_Create(nullptr, &mgr);
  QMCM_RegisterEx(mgr, MCODEC_COMPID_JPEG_DECODER, MCODEC_CLASS_DECODER, 2, 3, MDecoder_QJL2Create);
  return mgr;
}

// False when no decoder takes the bytes.
inline bool DecodeNv21(QMCM_HANDLE mgr, const uint8_t* bytes, size_t size, uint32_t div,
                       std::vector<uint8_t>* y, std::vector<uint8_t>* vu) {
  MStream* s = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(bytes), static_cast<int64_t>(size));
  MCODEC_HANDLE h = nullptr;
  if (MCodec_DecodeCreate(mgr, s, 0, &h) != 0) {
    MStreamClose(s);
    return false;
  }
  MCODEC_SIZE img{};
  MCodec_GetProp(h, MCODEC_PROP_IMAGE_SIZE, &img, 8);
  MCODEC_SIZE z{img.width / div, img.height / div};
  MCODEC_RECT r{0, 0, static_cast<int32_t>(z.width), static_cast<int32_t>(z.height)};
  uint32_t color = MPAF_OTHERS_NV21;
  MCodec_SetProp(h, MCODEC_PROP_ZOOM_REGION, &r, 16);
  MCodec_SetProp(h, MCODEC_PROP_OUTPUT_SIZE, &z, 8);
  MCodec_SetProp(h, MCODEC_PROP_COLOR, &color, 4);
  const uint32_t vpitch = (z.width + 1) & ~1u;
  y->resize(size_t(z.width) * z.height);
  vu->resize(size_t(vpitch) * ((z.height + 1) / 2));
  uint8_t* planes[3] = {y->data(), vu->data() + 1, vu->data()};
  int32_t pitches[3] = {static_cast<int32_t>(z.width), static_cast<int32_t>(vpitch), static_cast<int32_t>(vpitch)};
  int32_t lines = 0;
  MCodec_DecodeScanlines(h, planes, pitches, nullptr, &lines);
  MCodec_Destroy(h);
  MStreamClose(s);
  return true;
}

}  // namespace bench_codec

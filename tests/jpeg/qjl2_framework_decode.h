// Decodes a JPEG stream through the codec framework and the JPEG decoder
// plug-in into NV21 (the thumbnail road's call sequence), for the plug-in
// tests.
#pragma once

#include <vector>

#include "codec/mcodec.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "postprocess/mpaf_formats.h"

namespace qjl2_test {

struct Nv21 {
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> y, vu;  // VU pitch: w rounded up to even
  void Size(uint32_t w_, uint32_t h_) {
    w = w_;
    h = h_;
    y.assign(size_t(w) * h, 0);
    vu.assign(size_t((w + 1) & ~1u) * ((h + 1) / 2), 0);
  }
  void Planes(uint8_t* p[3], int32_t pitch[3]) {
    p[0] = y.data();
    p[2] = vu.data();
    p[1] = vu.data() + 1;
    pitch[0] = static_cast<int32_t>(w);
    pitch[1] = pitch[2] = static_cast<int32_t>((w + 1) & ~1u);
  }
};

// Zoomed size zw x zh (0: the image's own size); *color receives the
// handle's source colour.
inline MERR_CODE FrameworkDecode(const std::vector<uint8_t>& jpeg, uint32_t zw, uint32_t zh,
                                 Nv21* out, uint32_t* color = nullptr) {
  QMCM_HANDLE mgr = nullptr;
  QMCM_Create(nullptr, &mgr);
  QMCM_RegisterEx(mgr, MCODEC_COMPID_JPEG_DECODER, MCODEC_CLASS_DECODER, 2, 3, MDecoder_QJL2Create);
  std::vector<uint8_t> bytes = jpeg;
  MStream* s = MStreamOpenFromMemoryBlock(bytes.data(), static_cast<int64_t>(bytes.size()));
  MCODEC_HANDLE hd = nullptr;
  MERR_CODE res = MCodec_DecodeCreate(mgr, s, 0, &hd);
  if (res == MERR_NONE) {
    MCODEC_SIZE img{};
    MCodec_GetProp(hd, MCODEC_PROP_IMAGE_SIZE, &img, 8);
    if (color != nullptr) MCodec_GetProp(hd, MCODEC_PROP_COLOR, color, 4);
    MCODEC_SIZE z = zw != 0 ? MCODEC_SIZE{zw, zh} : img;
    out->Size(z.width, z.height);
    MCODEC_RECT r{0, 0, static_cast<int32_t>(z.width), static_cast<int32_t>(z.height)};
    uint32_t nv21 = MPAF_OTHERS_NV21;
    res = MCodec_SetProp(hd, MCODEC_PROP_ZOOM_REGION, &r, 16);
    if (res == MERR_NONE) res = MCodec_SetProp(hd, MCODEC_PROP_OUTPUT_SIZE, &z, 8);
    if (res == MERR_NONE) res = MCodec_SetProp(hd, MCODEC_PROP_COLOR, &nv21, 4);
    uint8_t* planes[3];
    int32_t pitches[3];
    out->Planes(planes, pitches);
    int32_t lines = 0;
    if (res == MERR_NONE) res = MCodec_DecodeScanlines(hd, planes, pitches, nullptr, &lines);
    if (res == MERR_NONE && lines != static_cast<int32_t>(z.height)) res = MERR_FAILED;
    MCodec_Destroy(hd);
  }
  MStreamClose(s);
  QMCM_Destroy(mgr);
  return res;
}

}  // namespace qjl2_test

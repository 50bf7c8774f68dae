// libFuzzer target: file-type detection and the header readers of the
// codec framework over arbitrary bytes. Every header reader runs on the
// bytes whatever the sniffer says, then the public entry points: image
// and EXIF-thumbnail facts, the GIF frame probe and the file information
// with the WBMP name check and the decoder fallback.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "codec/mcodec.h"
#include "codec/mcodec_plugin.h"
#include "codec/mimg_info.h"
#include "image_header_readers.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "mimg_info_internal.h"
#include "platform/mstream.h"
#include "platform/qmcm.h"

namespace {

using opta_codec::HeaderFacts;

void EveryReader(MStream* s) {
  using Reader = MERR_CODE (*)(MStream*, HeaderFacts*);
  constexpr Reader kReaders[] = {opta_codec::ReadBmpHeader,  opta_codec::ReadJpegHeader,
                                 opta_codec::ReadGifHeader,  opta_codec::ReadPngHeader,
                                 opta_codec::ReadWbmpHeader, opta_codec::ReadIcoHeader};
  for (Reader r : kReaders) {
    MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
    HeaderFacts f;
    r(s, &f);
  }
  for (bool bits : {false, true}) {
    MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
    HeaderFacts f;
    opta_codec::ReadTiffHeader(s, bits, &f);
  }
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  bool several = false;
  opta_codec::IsGifAnimated(s, &several);
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  opta_codec::LocateExifThumb(s);
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  MERR_CODE res = MERR_NONE;
  opta_codec::FindSvgTag(s, &res);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t empty = 0;
  MStream* s = MStreamOpenFromMemoryBlock(size > 0 ? const_cast<uint8_t*>(data) : &empty,
                                          static_cast<int64_t>(size));
  if (s == nullptr) return 0;
  EveryReader(s);

  uint32_t type = 0, extra = 0, bits = 0;
  int32_t wh[2] = {0, 0};
  MdUtilsGetImgInfoEx(s, &type, wh, &extra, &bits);
  MdUtilsGetImgInfoEx(s, &type, nullptr, nullptr, nullptr);
  MdUtilsGetThumbImgInfoEx(s, &type, wh, &extra, &bits);
  MdUtilsGetImgInfo(s, &type, wh, &bits);

  QMCM_HANDLE mgr = nullptr;
  if (QMCM_Create(nullptr, &mgr) == 0) {
    QMCM_RegisterEx(mgr, MCODEC_COMPID_JPEG_DECODER, MCODEC_CLASS_DECODER, 2, 3, MDecoder_QJL2Create);
    constexpr const char* kNames[] = {nullptr, "photo.wbmp", "photo.gif", "photo"};
    const char* name = kNames[size % 4];
    MImgGetFileInfoWithFileName(mgr, s, name, &type, wh, &extra, &bits);
    MImgGetFileInfo(mgr, s, &type, nullptr, nullptr, nullptr);
    QMCM_Destroy(mgr);
  }
  MStreamClose(s);
  return 0;
}

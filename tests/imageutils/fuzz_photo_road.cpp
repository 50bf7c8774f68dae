// The photo road under fuzzing: file bytes in, the EXIF thumbnail (or the
// bytes themselves when there is none) through MdGetImgFileInfo and
// MdBitmapLoad into NV21, at the reported size and at a fixed small size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/mcodec_plugin.h"
#include "exif/mexif.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_load.h"
#include "jpeg/qjl2_decoder_plugin.h"

namespace {

std::vector<uint8_t> Thumbnail(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  MStream* s = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
  if (s == nullptr) return out;
  MEXIF_HANDLE ex = nullptr;
  if (MExif_Create(nullptr, &ex) == 0) {
    uint32_t n = 0;
    if (MExif_InitFromStream(ex, s) == 0 &&
        MExif_GetFieldData(ex, QME_EXIF_COMPRESSED_THUMBNAIL, nullptr, &n) == 0 && n > 0 &&
        n <= 1u << 20) {
      out.resize(n);
      if (MExif_GetFieldData(ex, QME_EXIF_COMPRESSED_THUMBNAIL, out.data(), &n) != 0 ||
          n > out.size())
        out.clear();
      else
        out.resize(n);
    }
    MExif_Destroy(ex);
  }
  MStreamClose(s);
  return out;
}

void Load(QMCM_HANDLE mgr, MStream* s, int32_t w, int32_t h) {
  MBITMAP bm{0x70000002u, w, h, {0, 0, 0}, {}};
  if (MdBitmapAlloc(&bm) != 0) return;
  MdBitmapLoad(mgr, s, 2, &bm);
  MdBitmapFree(&bm);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QMCM_HANDLE mgr = nullptr;
  if (QMCM_Create(nullptr, &mgr) != 0) return 0;
  QMCM_RegisterEx(mgr, MCODEC_COMPID_JPEG_DECODER, MCODEC_CLASS_DECODER, 2, 3,
                  MDecoder_QJL2Create);
  std::vector<uint8_t> image = Thumbnail(data, size);
  if (image.empty()) image.assign(data, data + size);
  MStream* s = MStreamOpenFromMemoryBlock(image.data(), static_cast<int64_t>(image.size()));
  if (s != nullptr) {
    MD_IMGFILE_INFO info{};
    // A host sizes its bitmap from the header; it keeps to thumbnail sizes.
    if (MdGetImgFileInfo(mgr, s, &info) == 0 && info.dwFileType == 2 && info.dwWidth >= 1 &&
        info.dwHeight >= 1 && info.dwWidth <= 2048 && info.dwHeight <= 2048) {
      Load(mgr, s, static_cast<int32_t>(info.dwWidth), static_cast<int32_t>(info.dwHeight));
      Load(mgr, s, 64, 48);
    }
    MStreamClose(s);
  }
  QMCM_Destroy(mgr);
  return 0;
}

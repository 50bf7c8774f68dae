// The photo road under fuzzing: file bytes in, the EXIF thumbnail (or the
// bytes themselves when there is none) through MdGetImgFileInfo and
// MdBitmapLoad into NV21, at the reported size and at a fixed small size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_load.h"
#include "road_support.h"

namespace {

void Load(QMCM_HANDLE mgr, MStream* s, int32_t w, int32_t h) {
  MBITMAP bm{0x70000002u, w, h, {0, 0, 0}, {}};
  if (MdBitmapAlloc(&bm) != 0) return;
  MdBitmapLoad(mgr, s, 2, &bm);
  MdBitmapFree(&bm);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imageutils_test::JpegManager manager;
  QMCM_HANDLE mgr = manager.h;
  MStream* file = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
  std::vector<uint8_t> image = imageutils_test::ThumbnailBytes(file);
  if (file != nullptr) MStreamClose(file);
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
  return 0;
}

// The EXIF session under fuzzing: a session opened on the file bytes (in
// a growing memory stream), every field read, the thumbnail decoded and
// re-scaled, a tag and a private block set, and the write-back at
// destroy. A write-back that is refused must leave the bytes as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "imageutils/mdexif.h"
#include "imageutils/mdutils_bitmap.h"
#include "jpeg/qjl2_encoder_plugin.h"
#include "road_support.h"

namespace {

std::vector<uint8_t> Contents(MStream* s) {
  std::vector<uint8_t> out(static_cast<size_t>(MStreamGetSize(s)));
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  if (!out.empty()) MStreamRead(s, out.data(), out.size());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imageutils_test::JpegManager manager;
  QMCM_RegisterEx(manager.h, MCODEC_COMPID_JPEG_ENCODER, MCODEC_CLASS_ENCODER, 2, 3, MEncoder_QJL2Create);
  MStream* s = MStreamOpenFromMemoryBlock(nullptr, 0);
  if (s == nullptr) return 0;
  if (size > 0) MStreamWrite(s, data, size);
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  MDEXIF_SESSION x = nullptr;
  if (MdExifCreate(manager.h, s, &x) == 0) {
    const uint32_t ids[] = {QME_EXIF_HAS_EXIF, QME_EXIF_THUMBNAIL_SIZE, QME_EXIF_COMPRESSED_THUMBNAIL,
                            QME_EXIF_APP2_BLOCK1, QME_EXIF_APP2_BLOCK2, QME_EXIF_EXTERN_DATA,
                            QME_EXIF_EXT_DATA_SIZE, 0x010F, 0x0112, 0x927C};
    for (uint32_t id : ids) {
      uint32_t n = 0;
      if (MdExifGetFieldData(x, id, nullptr, &n) != 0 || n == 0 || n > (1u << 20)) continue;
      std::vector<uint8_t> buf(n);
      MdExifGetFieldData(x, id, buf.data(), &n);
    }
    uint32_t wh[2] = {}, n = 8;
    // Thumbnails keep to the sizes an EXIF APP1 can carry.
    if (MdExifGetFieldData(x, QME_EXIF_THUMBNAIL_SIZE, wh, &n) == 0 && wh[0] >= 1 && wh[1] >= 1 && wh[0] <= 1024 &&
        wh[1] <= 1024) {
      MBITMAP bm{0x70000002u, static_cast<int32_t>(wh[0]), static_cast<int32_t>(wh[1]), {0, 0, 0}, {}};
      if (MdBitmapAlloc(&bm) == 0) {
        n = sizeof bm;
        MdExifGetFieldData(x, QME_EXIF_THUMBNAIL_BITMAP, &bm, &n);
        MdBitmapFree(&bm);
      }
      const uint32_t half[2] = {wh[0] / 2 + 1, wh[1] / 2 + 1};
      MdExifSetFieldData(x, QME_EXIF_THUMBNAIL_SIZE, half, 8);
    }
    const uint16_t orientation = 3;
    MdExifSetFieldData(x, 0x0112, &orientation, 2);
    const uint8_t block[5] = {1, 2, 3, 4, 5};
    MdExifSetFieldData(x, QME_EXIF_APP2_BLOCK2, block, sizeof block);
    // No trailer data were set: a failed destroy is a refused APP1.
    const std::vector<uint8_t> before = Contents(s);
    if (MdExifDestroy(x) != 0 && Contents(s) != before) std::abort();
  }
  MStreamClose(s);
  return 0;
}

// libFuzzer target: a whole MExif initialisation over arbitrary bytes,
// then every getter the photo decoder uses.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "exif/mexif.h"
#include "exif_byte_source.h"
#include "mexif_handle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MEXIF_HANDLE h = nullptr;
  if (MExif_Create(nullptr, &h) != 0) return 0;
  opta_exif::MemoryByteSource src(data, size);
  if (opta_exif::InitHandleFromSource(static_cast<opta_exif::MExifHandle*>(h), src) != 0) MExif_UnInit(h);
  uint32_t n = 0;
  if (MExif_GetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, nullptr, &n) == 0 && n > 0) {
    std::vector<uint8_t> thumb(n);
    MExif_GetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, thumb.data(), &n);
  }
  uint32_t wh[2];
  n = 8;
  MExif_GetFieldData(h, QME_EXIF_THUMBNAIL_SIZE, wh, &n);
  uint16_t orientation;
  n = 2;
  MExif_GetFieldData(h, QME_TAGID_ORIENTATION, &orientation, &n);
  char text[256];
  for (uint32_t id : {0x010Fu, 0x0110u, 0x9286u, 0x927Cu, QME_EXIF_INTEROP_INDEX}) {
    n = 0;
    if (MExif_GetFieldData(h, id, nullptr, &n) == 0 && n <= sizeof text) MExif_GetFieldData(h, id, text, &n);
  }
  MExif_Destroy(h);
  return 0;
}

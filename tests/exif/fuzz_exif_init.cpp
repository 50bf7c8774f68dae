// libFuzzer target: MExif_InitFromStream over arbitrary bytes in a
// memory stream, then every getter the photo decoder uses.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "exif/mexif.h"
#include "platform/mstream.h"

// Runs one input through create, init, query and destroy. The init result is ignored, so the
// getters also run on a handle whose load failed. No value is compared; findings come from crashes
// and sanitizers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t empty = 0;
  // An empty input may come with a null data pointer, so a local byte supplies a real address with
  // length 0.
  MStream* s = MStreamOpenFromMemoryBlock(size > 0 ? const_cast<uint8_t*>(data) : &empty, static_cast<int64_t>(size));
  if (s == nullptr) return 0;
  MEXIF_HANDLE h = nullptr;
  if (MExif_Create(nullptr, &h) != 0) {
    MStreamClose(s);
    return 0;
  }
  MExif_InitFromStream(h, s);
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
    // A value longer than 256 bytes is skipped rather than cut to fit.
    if (MExif_GetFieldData(h, id, nullptr, &n) == 0 && n <= sizeof text) MExif_GetFieldData(h, id, text, &n);
  }
  MExif_Destroy(h);
  MStreamClose(s);
  return 0;
}

// Finds the JPEG thumbnail named by IFD1 of a file's EXIF APP1 segment and
// leaves the stream at its first byte. Every offset is checked in 64 bits
// against the APP1 segment; the thumbnail must start inside it.
#include "mimg_info_internal.h"
#include "stream_bytes.h"

namespace opta_codec {

bool LocateExifThumb(MStream* s) {
  if (s == nullptr) return false;
  if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0) != 0) return false;
  uint8_t b[12];
  if (!ReadExact(s, b, 4)) return false;
  if (b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF) return false;
  uint8_t marker = b[3];
  while (marker != 0xE1) {
    if (marker < 0xE0 || marker > 0xEF) return false;
    uint32_t len;
    if (!ReadBe16(s, &len) || len < 2) return false;
    if (MStreamSeek(s, MSTREAM_SEEK_CURRENT, static_cast<int64_t>(len) - 2) != 0) return false;
    uint8_t c;
    if (!ReadExact(s, &c, 1) || c != 0xFF) return false;
    do {
      if (!ReadExact(s, &c, 1)) return false;
    } while (c == 0xFF);
    marker = c;
  }
  uint32_t app1Len;
  if (!ReadBe16(s, &app1Len) || app1Len < 2) return false;
  if (!ReadExact(s, b, 6)) return false;
  if (b[0] != 'E' || b[1] != 'x' || b[2] != 'i' || b[3] != 'f' || b[4] != 0 || b[5] != 0)
    return false;
  const int64_t base = MStreamTell(s);
  // The TIFF data ends with the segment: its length counts the two length
  // bytes and the six identifier bytes.
  const int64_t tiffLen = static_cast<int64_t>(app1Len) - 8;
  if (tiffLen < 8) return false;
  if (!ReadExact(s, b, 8)) return false;
  const bool be = !(b[0] == 'I' && b[1] == 'I');
  const int64_t ifd0 = Rd32(b + 4, be);
  if (ifd0 < 8 || ifd0 + 2 > tiffLen) return false;
  if (ifd0 != 8 && MStreamSeek(s, MSTREAM_SEEK_CURRENT, ifd0 - 8) != 0) return false;
  if (!ReadExact(s, b, 2)) return false;
  const int64_t count0 = Rd16(b, be);
  const int64_t ifd1At = ifd0 + 2 + count0 * 12;
  if (ifd1At + 4 > tiffLen) return false;
  if (MStreamSeek(s, MSTREAM_SEEK_CURRENT, count0 * 12) != 0) return false;
  if (!ReadExact(s, b, 4)) return false;
  const int64_t ifd1 = Rd32(b, be);
  if (ifd1 == 0 || ifd1 + 2 > tiffLen) return false;
  if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, base + ifd1) != 0) return false;
  if (!ReadExact(s, b, 2)) return false;
  const int64_t count1 = Rd16(b, be);
  if (ifd1 + 2 + count1 * 12 > tiffLen) return false;
  bool found = false;
  int64_t thumbAt = 0;
  for (int64_t i = 0; i < count1; ++i) {
    if (!ReadExact(s, b, 12)) return false;
    const uint32_t tag = Rd16(b, be), type = Rd16(b + 2, be);
    const uint32_t value = type == 3 ? Rd16(b + 8, be) : Rd32(b + 8, be);
    if (tag == 513) {
      thumbAt = base + value;
      // The thumbnail's first bytes must lie inside the segment.
      found = static_cast<int64_t>(value) + 2 <= tiffLen;
    } else if (tag == 514 && value == 0) {
      found = false;
    }
  }
  if (!found) return false;
  return MStreamSeek(s, MSTREAM_SEEK_BEGIN, thumbAt) == 0 && MStreamTell(s) == thumbAt;
}

}  // namespace opta_codec

// Counts the image frames of a GIF stream up to two, skipping colour
// tables, extensions and data sub-blocks.
#include "mimg_info_internal.h"
#include "stream_bytes.h"

namespace opta_codec {

namespace {

// Skips data sub-blocks up to the terminating zero-size block.
MERR_CODE SkipSubBlocks(MStream* s) {
  for (;;) {
    uint8_t n;
    if (!ReadExact(s, &n, 1)) return MERR_STREAM_READ;
    if (n == 0) return MERR_NONE;
    const int64_t at = MStreamTell(s);
    if (at + n > MStreamGetSize(s)) return MERR_STREAM_READ;
    if (MStreamSeek(s, MSTREAM_SEEK_CURRENT, n) != 0) return MERR_BAD_STATE;
  }
}

MERR_CODE SkipColorTable(MStream* s, uint8_t packed) {
  if ((packed & 0x80) == 0) return MERR_NONE;
  const int64_t n = 3 << ((packed & 7) + 1);
  if (MStreamTell(s) + n > MStreamGetSize(s)) return MERR_STREAM_READ;
  return MStreamSeek(s, MSTREAM_SEEK_CURRENT, n) == 0 ? MERR_NONE : MERR_BAD_STATE;
}

MERR_CODE Probe(MStream* s, bool* several) {
  if (MStreamTell(s) != 0 && MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0) != 0) return MERR_BAD_STATE;
  uint8_t b[9];
  if (!ReadExact(s, b, 6) || b[0] != 'G' || b[1] != 'I' || b[2] != 'F') return MERR_BAD_STATE;
  if (!ReadExact(s, b, 4)) return MERR_INVALID_PARAM;
  if (!ReadExact(s, b, 3)) return MERR_STREAM_READ;
  MERR_CODE res = SkipColorTable(s, b[0]);
  if (res != MERR_NONE) return res;
  int frames = 0;
  for (;;) {
    uint8_t intro;
    if (!ReadExact(s, &intro, 1)) return MERR_NONE;
    if (intro == ',') {
      if (!ReadExact(s, b, 9)) return MERR_STREAM_READ;  // 8 bytes of geometry, the packed byte
      if ((res = SkipColorTable(s, b[8])) != MERR_NONE) return res;
      if (!ReadExact(s, b, 1)) return MERR_STREAM_READ;  // LZW code size
      if ((res = SkipSubBlocks(s)) != MERR_NONE) return res;
      if (++frames >= 2) {
        *several = true;
        return MERR_NONE;
      }
    } else if (intro == '!') {
      if (!ReadExact(s, b, 1)) return MERR_STREAM_READ;
      if ((res = SkipSubBlocks(s)) != MERR_NONE) return res;
    } else {
      return MERR_NONE;  // the trailer ';' or anything else ends the probe
    }
  }
}

}  // namespace

MERR_CODE IsGifAnimated(MStream* s, bool* several) {
  if (s == nullptr || several == nullptr) return MERR_INVALID_PARAM;
  *several = false;
  const int64_t pos = MStreamTell(s);
  const MERR_CODE res = Probe(s, several);
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, pos);
  return res;
}

}  // namespace opta_codec

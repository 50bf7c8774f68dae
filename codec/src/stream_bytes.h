// Exact reads and byte-order helpers for the header readers.
#ifndef OPTASNAP_CODEC_SRC_STREAM_BYTES_H
#define OPTASNAP_CODEC_SRC_STREAM_BYTES_H

#include "platform/mstream.h"

namespace opta_codec {

// Assembles bytes one at a time into unsigned values, so results depend neither on the host's byte
// order nor on pointer alignment, and a run-time flag can pick the order. The stream reads succeed
// only when every requested byte arrived.
inline bool ReadExact(MStream* s, void* buf, uint64_t n) { return MStreamRead(s, buf, n) == n; }

inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Be32(const uint8_t* p) {
  // The casts come before the shifts because a byte promotes to signed int, where 0x80 << 24 would
  // not fit.
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
inline uint32_t Le32(const uint8_t* p) {
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t Rd16(const uint8_t* p, bool bigEndian) { return bigEndian ? Be16(p) : Le16(p); }
inline uint32_t Rd32(const uint8_t* p, bool bigEndian) { return bigEndian ? Be32(p) : Le32(p); }

// Reads one big-endian u16; false on a short read.
inline bool ReadBe16(MStream* s, uint32_t* v) {
  uint8_t b[2];
  // A short read leaves *v as it was.
  if (!ReadExact(s, b, 2)) return false;
  *v = Be16(b);
  return true;
}

}  // namespace opta_codec

#endif

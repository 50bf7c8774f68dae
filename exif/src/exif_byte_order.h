// Byte-order helpers of the EXIF writers: the TIFF structures are
// written little-endian, JPEG segment lengths and the trailer length
// big-endian.
#pragma once

#include <cstdint>

namespace opta_exif {

inline void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void PutBe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

inline void PutBe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

inline uint32_t GetLe16(const uint8_t* p) { return uint32_t{p[0]} | (uint32_t{p[1]} << 8); }

inline uint32_t GetLe32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline uint32_t GetBe16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

inline uint32_t GetBe32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Either byte order, for TIFF structures read back from a file.
inline uint32_t GetU16(const uint8_t* p, bool little) { return little ? GetLe16(p) : GetBe16(p); }
inline uint32_t GetU32(const uint8_t* p, bool little) { return little ? GetLe32(p) : GetBe32(p); }
inline void PutU16(uint8_t* p, uint32_t v, bool little) { little ? PutLe16(p, v) : PutBe16(p, v); }
inline void PutU32(uint8_t* p, uint32_t v, bool little) { little ? PutLe32(p, v) : PutBe32(p, v); }

}  // namespace opta_exif

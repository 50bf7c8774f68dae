// Conversion between 16-bit units and UTF-8. Every unit is encoded on its
// own in one to three bytes (no surrogate pairs are formed or decoded);
// MWideCharToMultiByte writes a zero unit as C0 80, so its output never
// ends early and matches the modified UTF-8 of Java's class files and
// JNI strings.
#include "platform/mstring.h"

namespace {

// Limit of the measuring forms (null destination).
constexpr int64_t kMeasureLimit = 0x7FFFFFFF;

// Bytes of the encoding of unit u; zero_as_pair makes u = 0 two bytes.
inline int EncodedLength(uint16_t u, bool zero_as_pair) {
  if (u == 0) return zero_as_pair ? 2 : 1;
  if (u < 0x80) return 1;
  if (u < 0x800) return 2;
  return 3;
}

inline void Encode(uint16_t u, int len, uint8_t* out) {
  if (len == 1) {
    out[0] = static_cast<uint8_t>(u);
  } else if (len == 2) {
    out[0] = static_cast<uint8_t>(0xC0 | (u >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (u & 0x3F));
  } else {
    out[0] = static_cast<uint8_t>(0xE0 | (u >> 12));
    out[1] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (u & 0x3F));
  }
}

// Sequence length that getWideChar takes for lead byte b0.
inline int LeadLength(uint8_t b0) {
  if (b0 < 0x80) return 1;
  return (b0 & 0x20) == 0 ? 2 : 3;
}

}  // namespace

extern "C" {

uint16_t getWideChar(const uint8_t** cursor, uint64_t* bytes) {
  if (cursor == nullptr || *cursor == nullptr) {
    if (bytes != nullptr) *bytes = 0;
    return 0;
  }
  const uint8_t* p = *cursor;
  int len = LeadLength(p[0]);
  uint16_t u;
  if (len == 1) {
    u = p[0];
  } else if (len == 2) {
    u = static_cast<uint16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
  } else {
    u = static_cast<uint16_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
  }
  *cursor = p + len;
  if (bytes != nullptr) *bytes = static_cast<uint64_t>(len);
  return u;
}

int64_t MMultiByteToWideChar(uint32_t, const uint8_t* src, int64_t srcBytes, uint16_t* dst, int64_t dstUnits) {
  if (src == nullptr || dst == nullptr || srcBytes < 1 || dstUnits < 1) return 0;
  int64_t used = 0, written = 0;
  while (written < dstUnits && used < srcBytes) {
    // The length is checked before getWideChar reads the sequence.
    if (used + LeadLength(src[used]) > srcBytes) break;
    const uint8_t* p = src + used;
    uint64_t len = 0;
    dst[written++] = getWideChar(&p, &len);
    used += static_cast<int64_t>(len);
  }
  return written;
}

int64_t MWideCharToMultiByte(uint32_t, const uint16_t* src, int64_t srcUnits, uint8_t* dst, int64_t dstBytes) {
  if (src == nullptr || dst == nullptr || srcUnits < 1 || dstBytes < 1) return 0;
  int64_t len = 0;
  for (int64_t i = 0; i < srcUnits; ++i) {
    int k = EncodedLength(src[i], true);
    if (len + k + 1 > dstBytes) break;  // the unit and the terminator must fit
    Encode(src[i], k, dst + len);
    len += k;
  }
  dst[len] = 0;
  return len;
}

int64_t MUnicodeToUTF8(const uint16_t* src, uint8_t* dst, int64_t dstBytes) {
  if (src == nullptr) return 0;
  const bool measure = dst == nullptr;
  const int64_t limit = measure ? kMeasureLimit : dstBytes;
  if (!measure && dstBytes < 1) return 0;
  int64_t len = 0;
  for (const uint16_t* p = src; *p != 0; ++p) {
    int k = EncodedLength(*p, false);
    if (len + k >= limit) {  // no room left for the terminator
      if (!measure) dst[len] = 0;
      return 0;
    }
    if (!measure) Encode(*p, k, dst + len);
    len += k;
  }
  if (!measure) dst[len] = 0;
  return len;
}

int64_t MUTF8ToUnicode(const uint8_t* src, uint16_t* dst, int64_t dstUnits) {
  if (src == nullptr) return 0;
  const bool measure = dst == nullptr;
  if (!measure) {
    if (src[0] == 0) {
      if (dstUnits >= 1) dst[0] = 0;
      return 0;
    }
    if (dstUnits < 2) return 0;
  }
  const int64_t limit = measure ? kMeasureLimit : dstUnits;
  int64_t n = 0;
  const uint8_t* p = src;
  while (*p != 0) {
    uint8_t b0 = p[0];
    uint16_t u;
    if (b0 < 0x80) {
      u = b0;
      p += 1;
    } else if (b0 >= 0xC0 && b0 <= 0xDF) {
      if (p[1] == 0) return -1;
      u = static_cast<uint16_t>(((b0 & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      if (p[1] == 0 || p[2] == 0) return -1;
      u = static_cast<uint16_t>(((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      p += 3;
    } else {
      return -1;  // a continuation byte or a four-byte lead
    }
    if (n + 1 >= limit) {  // the unit and the terminator must fit
      if (!measure) dst[n] = 0;
      return 0;
    }
    if (!measure) dst[n] = u;
    ++n;
  }
  if (!measure) dst[n] = 0;
  return n;
}

}  // extern "C"

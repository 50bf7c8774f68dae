// 16-bit path names to UTF-8 for fopen, stat and friends.
#include "wide_path.h"

namespace opta_text {

bool WidePathToUtf8(const uint16_t* path, char (&out)[kPathBytes]) {
  if (path == nullptr) return false;
  size_t len = 0;
  for (size_t i = 0; path[i] != 0; ++i) {
    uint32_t cp = path[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (path[i + 1] - 0xDC00u);
      ++i;
    }
    uint8_t bytes[4];
    size_t k;
    if (cp < 0x80) {
      bytes[0] = static_cast<uint8_t>(cp);
      k = 1;
    } else if (cp < 0x800) {
      bytes[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
      bytes[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
      k = 2;
    } else if (cp < 0x10000) {
      bytes[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
      bytes[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      bytes[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
      k = 3;
    } else {
      bytes[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
      bytes[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
      bytes[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      bytes[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
      k = 4;
    }
    if (len + k + 1 > kPathBytes) return false;
    for (size_t j = 0; j < k; ++j) out[len++] = static_cast<char>(bytes[j]);
  }
  out[len] = '\0';
  return true;
}

}  // namespace opta_text

// Decimal text of unsigned numbers and the "major.minor.build.label"
// version text that the modules' version getters share.
#include "platform/qdk_utils.h"

#include <cstring>

extern "C" {

uint32_t QDK_U2Str(uint32_t value, char* buf, uint32_t size) {
  if (buf == nullptr || size == 0) return 0;
  char digits[10];
  uint32_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  uint32_t keep = n < size ? n : size - 1;  // the most significant digits first
  for (uint32_t i = 0; i < keep; ++i) buf[i] = digits[n - 1 - i];
  buf[keep] = '\0';
  return keep;
}

MERR_CODE QDK_FormatVersionInfo(uint32_t major, uint32_t minor, uint32_t build, const char* label,
                                char* buf, uint32_t size) {
  if (label == nullptr || buf == nullptr || size == 0) return MERR_INVALID_PARAM;
  buf[0] = '\0';
  const uint32_t numbers[3] = {major, minor, build};
  uint32_t used = 0;
  for (int i = 0; i < 3; ++i) {
    uint32_t room = size - used;
    uint32_t digits = QDK_U2Str(numbers[i], buf + used, room);
    // Each number must leave room for a dot and a terminator.
    if (room <= digits + 1) return MERR_BUFFER_TOO_SMALL;
    used += digits;
    if (i < 2) buf[used++] = '.', buf[used] = '\0';
  }
  if (label[0] == '\0') return MERR_NONE;
  buf[used++] = '.';
  uint32_t room = size - used;  // at least 1: the build left room for it
  size_t len = std::strlen(label);
  if (len + 1 > room) len = room - 1;
  std::memcpy(buf + used, label, len);
  buf[used + len] = '\0';
  return MERR_NONE;
}

}  // extern "C"

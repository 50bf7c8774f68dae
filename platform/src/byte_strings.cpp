// Byte strings and number parsing under the platform's names, so that
// every module calls one interface; ASCII case changes of byte strings.
#include "platform/mstring.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

extern "C" {

uint64_t MSCsLen(const char* s) { return std::strlen(s); }
char* MSCsCpy(char* dst, const char* src) { return std::strcpy(dst, src); }
// strncpy writes no terminator when src holds n bytes or more, and fills the rest of the n bytes
// with zeros when src is shorter.
char* MSCsNCpy(char* dst, const char* src, uint32_t n) { return std::strncpy(dst, src, n); }
char* MSCsCat(char* dst, const char* src) { return std::strcat(dst, src); }
int32_t MSCsCmp(const char* a, const char* b) { return std::strcmp(a, b); }
int32_t MSCsNCmp(const char* a, const char* b, uint32_t n) { return std::strncmp(a, b, n); }
int32_t MSCsICmp(const char* a, const char* b) { return ::strcasecmp(a, b); }
int32_t MSCsNICmp(const char* a, const char* b, uint32_t n) { return ::strncasecmp(a, b, n); }
char* MSCsStr(const char* s, const char* sub) { return const_cast<char*>(std::strstr(s, sub)); }
// A ch of 0 matches the terminator, so the result is then the end of the string, not null.
char* MSCsChr(const char* s, uint8_t ch) { return const_cast<char*>(std::strchr(s, ch)); }
char* MSCsRChr(const char* s, uint8_t ch) { return const_cast<char*>(std::strrchr(s, ch)); }
uint64_t MSCsToUL(const char* s, char** end, uint32_t base) {
  return std::strtoul(s, end, static_cast<int>(base));
}
int32_t MStoi(const char* s) { return std::atoi(s); }
int64_t MStol(const char* s) { return std::atol(s); }
int64_t MStoi64(const char* s) { return std::atoll(s); }

// No size reaches vsprintf, so dst must have room for the whole text and its terminator. The
// result counts the characters without the terminator.
int32_t MSSprintf(char* dst, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = std::vsprintf(dst, format, args);
  va_end(args);
  return n;
}

// Changes the string in place. 'G' is 71, and 71 - 65 + 97 = 103 is 'g'. Bytes outside A to Z,
// those of multi-byte UTF-8 characters included, stay as they are in any locale.
MERR_CODE MSCsMakeLower(char* s) {
  if (s == nullptr) return MERR_INVALID_PARAM;
  for (; *s != '\0'; ++s)
    if (*s >= 'A' && *s <= 'Z') *s = static_cast<char>(*s - 'A' + 'a');
  return MERR_NONE;
}

MERR_CODE MSCsMakeUpper(char* s) {
  if (s == nullptr) return MERR_INVALID_PARAM;
  for (; *s != '\0'; ++s)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
  return MERR_NONE;
}

}  // extern "C"

// 16-bit strings (one unit per character, zero-terminated): length, copy,
// append, search and ASCII case; widening and narrowing copies between
// bytes and units.
#include "platform/mstring.h"

extern "C" {

uint64_t MWCsLen(const uint16_t* s) {
  if (s == nullptr) return 0;
  uint64_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

uint16_t* MWCsCpy(uint16_t* dst, const uint16_t* src) {
  if (dst == nullptr || src == nullptr) return nullptr;
  if (dst == src) return dst;
  uint16_t* d = dst;
  while ((*d++ = *src++) != 0) {
  }
  return dst;
}

uint16_t* MWCsCat(uint16_t* dst, const uint16_t* src) {
  if (dst == nullptr || src == nullptr) return nullptr;
  MWCsCpy(dst + MWCsLen(dst), src);
  return dst;
}

const uint16_t* MWCsStr(const uint16_t* s, const uint16_t* sub) {
  if (s == nullptr || sub == nullptr) return nullptr;
  uint64_t n = MWCsLen(s), k = MWCsLen(sub);
  if (k > n) return nullptr;
  for (uint64_t i = 0; i + k <= n; ++i) {
    uint64_t j = 0;
    while (j < k && s[i + j] == sub[j]) ++j;
    if (j == k) return s + i;
  }
  return nullptr;
}

MERR_CODE MWCsMakeLower(uint16_t* s) {
  if (s == nullptr) return MERR_INVALID_PARAM;
  for (; *s != 0; ++s)
    if (*s >= 'A' && *s <= 'Z') *s = static_cast<uint16_t>(*s - 'A' + 'a');
  return MERR_NONE;
}

MERR_CODE MWCsMakeUpper(uint16_t* s) {
  if (s == nullptr) return MERR_INVALID_PARAM;
  for (; *s != 0; ++s)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<uint16_t>(*s - 'a' + 'A');
  return MERR_NONE;
}

}  // extern "C"

namespace {

// Copies src into dst element by element through convert; see
// MCharToWChar for the contract.
template <typename From, typename To, typename Convert>
uint64_t CopyTerminated(const From* src, To* dst, uint64_t dstCount, Convert convert) {
  if (dstCount == 0) return 1;
  if (src == nullptr || dst == nullptr) return 0;
  for (uint64_t i = 0; i + 1 < dstCount; ++i) {
    dst[i] = convert(src[i]);
    if (src[i] == 0) return i + 1;
  }
  dst[dstCount - 1] = 0;
  return dstCount;
}

}  // namespace

extern "C" {

uint64_t MCharToWChar(const uint8_t* src, uint16_t* dst, uint64_t dstUnits) {
  return CopyTerminated(src, dst, dstUnits, [](uint8_t b) { return static_cast<uint16_t>(b); });
}

uint64_t MWCharToChar(const uint16_t* src, uint8_t* dst, uint64_t dstBytes) {
  return CopyTerminated(src, dst, dstBytes, [](uint16_t u) { return static_cast<uint8_t>(u & 0xFF); });
}

}  // extern "C"

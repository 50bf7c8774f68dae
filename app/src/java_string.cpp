// UTF-16 units of Java strings to standard UTF-8, surrogate pairs joined
// into four-byte sequences.
#include "java_string.h"

namespace opta_app {

namespace {

// Converts the text of a Java string to UTF-8 in a caller's buffer of fixed size. JavaStringToUtf8
// borrows the units from the JVM and hands them to Utf16ToUtf8, which checks them, joins pairs
// into code points and lets Encode turn each into bytes. Room is checked a whole character at a
// time.
constexpr uint32_t kHighSurrogateFirst = 0xD800;
constexpr uint32_t kLowSurrogateFirst = 0xDC00;
constexpr uint32_t kSurrogateEnd = 0xE000;
constexpr uint32_t kSupplementaryFirst = 0x10000;
constexpr uint32_t kOneByteEnd = 0x80;
constexpr uint32_t kTwoByteEnd = 0x800;
constexpr uint32_t kThreeByteEnd = 0x10000;
constexpr uint32_t kContinuationBits = 6;
constexpr uint32_t kContinuationMask = 0x3F;
constexpr uint8_t kContinuationLead = 0x80;
constexpr uint8_t kTwoByteLead = 0xC0;
constexpr uint8_t kThreeByteLead = 0xE0;
constexpr uint8_t kFourByteLead = 0xF0;
constexpr uint32_t kSurrogatePayloadBits = 10;

bool IsHigh(uint32_t u) { return u >= kHighSurrogateFirst && u < kLowSurrogateFirst; }
bool IsLow(uint32_t u) { return u >= kLowSurrogateFirst && u < kSurrogateEnd; }

// Writes one code point's bytes into out (room for four); returns their count.
size_t Encode(uint32_t cp, uint8_t* out) {
  if (cp < kOneByteEnd) {
    out[0] = static_cast<uint8_t>(cp);
    return 1;
  }
  size_t n = cp < kTwoByteEnd ? 2 : cp < kThreeByteEnd ? 3 : 4;
  const uint8_t lead = n == 2 ? kTwoByteLead : n == 3 ? kThreeByteLead : kFourByteLead;
  // Fills from the last byte back, six bits at a time: 0x20AC gives AC, then 82, and the remaining
  // 2 makes the lead E2.
  for (size_t k = n - 1; k > 0; --k) {
    out[k] = static_cast<uint8_t>(kContinuationLead | (cp & kContinuationMask));
    cp >>= kContinuationBits;
  }
  out[0] = static_cast<uint8_t>(lead | cp);
  return n;
}

}  // namespace

MERR_CODE Utf16ToUtf8(const uint16_t* units, size_t count, char* dst, size_t dstSize) {
  if (dst == nullptr || dstSize == 0 || (units == nullptr && count > 0)) return MERR_INVALID_PARAM;
  size_t len = 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t cp = units[i];
    // A zero unit would end the C string early. A low surrogate seen here has no high one before
    // it, since a valid pair is consumed whole below.
    if (cp == 0 || IsLow(cp)) {
      dst[0] = '\0';
      return MERR_INVALID_PARAM;
    }
    if (IsHigh(cp)) {
      if (i + 1 >= count || !IsLow(units[i + 1])) {
        dst[0] = '\0';
        return MERR_INVALID_PARAM;
      }
      // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = kSupplementaryFirst + ((cp - kHighSurrogateFirst) << kSurrogatePayloadBits) +
           (static_cast<uint32_t>(units[i + 1]) - kLowSurrogateFirst);
      ++i;
    }
    uint8_t bytes[4];
    const size_t n = Encode(cp, bytes);
    // With dstSize 4, a three-byte character fits at len 0 but not at len 1, where the terminator
    // would have no place.
    if (len + n >= dstSize) {
      // No room for this character and the terminator.
      dst[len] = '\0';
      return MERR_BUFFER_TOO_SMALL;
    }
    for (size_t k = 0; k < n; ++k) dst[len + k] = static_cast<char>(bytes[k]);
    len += n;
  }
  dst[len] = '\0';
  return MERR_NONE;
}

MERR_CODE JavaStringToUtf8(JNIEnv* env, jstring str, char* dst, size_t dstSize, jboolean* isCopy) {
  if (str == nullptr) return MERR_NONE;
  const jsize length = env->GetStringLength(str);
  const jchar* chars = env->GetStringChars(str, isCopy);
  if (chars == nullptr) {
    // A failed GetStringChars can leave an exception pending, which would bar the caller from most
    // further JNI calls.
    if (env->ExceptionCheck()) env->ExceptionClear();
    return MERR_NO_MEMORY;
  }
  static_assert(sizeof(jchar) == sizeof(uint16_t), "jchar is a UTF-16 unit");
  const MERR_CODE r =
      Utf16ToUtf8(reinterpret_cast<const uint16_t*>(chars), length > 0 ? static_cast<size_t>(length) : 0, dst, dstSize);
  // Reached whatever the conversion returned, so the borrowed characters are given back on failure
  // too.
  env->ReleaseStringChars(str, chars);
  return r;
}

}  // namespace opta_app

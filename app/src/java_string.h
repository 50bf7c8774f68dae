// Java strings as standard UTF-8. JNI's own UTF functions give modified
// UTF-8, which writes a character outside the Basic Multilingual Plane as
// two three-byte surrogates, so file names with such characters (an emoji
// in a folder name) would not open; the bridge reads the string's UTF-16
// units and encodes them here.
#pragma once

#include "platform/merror.h"

#include <jni.h>

#include <cstddef>
#include <cstdint>

namespace opta_app {

// Encodes `count` UTF-16 units as terminated UTF-8 into dst (dstSize > 0
// bytes, terminator included). MERR_NONE; MERR_INVALID_PARAM for an
// unpaired surrogate or a zero unit (dst then holds an empty text);
// MERR_BUFFER_TOO_SMALL when the text does not fit (dst then holds its
// longest prefix of whole characters).
MERR_CODE Utf16ToUtf8(const uint16_t* units, size_t count, char* dst, size_t dstSize);

// The same for a Java string; 4 when the JVM cannot hand out its
// characters. A null string leaves dst as it is and gives MERR_NONE.
// isCopy, when given, receives whether the JVM copied the characters.
MERR_CODE JavaStringToUtf8(JNIEnv* env, jstring str, char* dst, size_t dstSize, jboolean* isCopy = nullptr);

}  // namespace opta_app

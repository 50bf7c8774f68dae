// Conversion of 16-bit path names to the UTF-8 bytes the file system
// takes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace opta_text {

// Room for a converted path, its terminator included.
constexpr size_t kPathBytes = 256;

// Writes path as UTF-8 into out (kPathBytes bytes); a surrogate pair
// becomes one four-byte sequence, any other unit its own one to three
// bytes. False for a null path or one whose UTF-8 form and terminator do
// not fit: such a path is refused, never cut.
bool WidePathToUtf8(const uint16_t* path, char (&out)[kPathBytes]);

}  // namespace opta_text

// Diagnostic dumps of the app host: decoded frames as raw NV21, blur
// records as their bytes, and appended text lines. File names are the dump
// path used as a prefix (no separator added) and the photo index.
#pragma once

#include "platform/qsvl_offscreen.h"
#include "platform/merror.h"

#include <cstdint>

namespace opta_app {

constexpr int kDumpNameSize = 256;

// "%s%d_%dx%d.nv21" and "%s%d.bin" into a zeroed buffer of kDumpNameSize
// bytes. A name that does not fit is not made: the buffer is left empty,
// an error is logged and false returned, so no dump is written.
bool FormatFrameDumpName(char (&name)[kDumpNameSize], const char* prefix, int index, int width, int height);
bool FormatBlurDumpName(char (&name)[kDumpNameSize], const char* prefix, int index);

// Whether dumps are on: the dump switch is set and the dump path is not empty.
bool DumpsEnabled();

// Writes size bytes to a new file (truncating); nothing for an empty path,
// null bytes or a size below 1.
void DumpData(const char* path, const uint8_t* bytes, int64_t size);

// Writes an NV21 frame: width x height luma bytes, then the VU bytes,
// (width x height x 3) / 2 bytes in all. 0; 2 for a null or empty path, a
// null descriptor, a null plane or a size below 1; 3 for a format other
// than NV21.
MERR_CODE DumpOffscreenImage(const char* path, const QSVL_OFFSCREEN* image);

// Appends the text (cut to fit 300 bytes with its line feed) and a line feed.
void DumpText(const char* path, const char* text);

}  // namespace opta_app

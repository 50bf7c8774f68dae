// Dump files of decoded frames and blur records, and the text dump.
#include "diagnostic_dumps.h"

#include "app_log.h"
#include "platform/mstream.h"

#include <cstdio>
#include <cstring>

namespace opta_app {

namespace {

// snprintf returns the length the whole text needs without its terminator, so 255 characters still
// fit and 256 are refused; a negative count is a formatting failure. Clearing the buffer keeps a
// cut name from being used as the path of some other file.
bool FinishName(char (&name)[kDumpNameSize], int written) {
  if (written < 0 || written >= kDumpNameSize) {
    OPTA_LOGE("dump name too long for %d bytes, dump disabled", kDumpNameSize);
    std::memset(name, 0, sizeof name);
    return false;
  }
  return true;
}

}  // namespace

// With the prefix "/d/", index 2 and a 640 x 480 frame the name is "/d/2_640x480.nv21". A null
// prefix gives an empty name without a log line, and the dump functions below write nothing for an
// empty path.
bool FormatFrameDumpName(char (&name)[kDumpNameSize], const char* prefix, int index, int width, int height) {
  std::memset(name, 0, sizeof name);
  if (prefix == nullptr) return false;
  return FinishName(name, std::snprintf(name, sizeof name, "%s%d_%dx%d.nv21", prefix, index, width, height));
}

bool FormatBlurDumpName(char (&name)[kDumpNameSize], const char* prefix, int index) {
  std::memset(name, 0, sizeof name);
  if (prefix == nullptr) return false;
  return FinishName(name, std::snprintf(name, sizeof name, "%s%d.bin", prefix, index));
}

bool DumpsEnabled() {
  if (g_EnableDump == 0) return false;
  // The lock covers only this look at the path and ends on return, so the answer holds for that
  // moment; a caller that needs the path itself must take the lock again.
  std::lock_guard<std::mutex> hold(g_PathLock);
  return g_DumpPath[0] != '\0';
}

// The size is tested while still signed, since a negative one would become a huge count in the
// cast to uint64_t. A file that does not open is passed over silently.
void DumpData(const char* path, const uint8_t* bytes, int64_t size) {
  if (path == nullptr || path[0] == '\0' || bytes == nullptr || size < 1) return;
  MStream* s = MStreamOpenFromFileS(path, 2);
  if (s == nullptr) return;
  MStreamWrite(s, bytes, static_cast<uint64_t>(size));
  MStreamClose(s);
}

MERR_CODE DumpOffscreenImage(const char* path, const QSVL_OFFSCREEN* image) {
  if (path == nullptr || path[0] == '\0' || image == nullptr) return MERR_INVALID_PARAM;
  if (image->u32PixelArrayFormat != QSVL_FORMAT_NV21) return MERR_UNSUPPORTED;
  const int64_t w = image->i32Width, h = image->i32Height;
  if (w < 1 || h < 1 || image->ppu8Plane[0] == nullptr) return MERR_INVALID_PARAM;
  const int64_t lumaBytes = w * h;
  // The division rounds down: a 3 x 3 frame has 9 luma bytes and 27 / 2 = 13 in all, which leaves
  // 4 for VU.
  const int64_t total = (w * h * 3) / 2;
  const uint8_t* luma = image->ppu8Plane[0];
  const uint8_t* vu = image->ppu8Plane[1];
  // The decoder's frames hold luma and VU back to back with the width as
  // pitch: one write. Other layouts are written row by row from their own
  // planes, which gives the same bytes and reads nothing outside them.
  if (image->pi32Pitch[0] == w && (vu == nullptr || (vu == luma + lumaBytes && image->pi32Pitch[1] == w))) {
    // Only a 1 x 1 frame gets past this without a VU plane: its total, 3 / 2 = 1, is its single
    // luma byte.
    if (vu == nullptr && total > lumaBytes) return MERR_INVALID_PARAM;
    DumpData(path, luma, total);
    return MERR_NONE;
  }
  // The pitch tests also turn away zero and negative pitches, because w is at least 1 here.
  if (vu == nullptr || image->pi32Pitch[0] < w || image->pi32Pitch[1] < w) return MERR_INVALID_PARAM;
  MStream* s = MStreamOpenFromFileS(path, 2);
  if (s == nullptr) return MERR_NONE;
  for (int64_t y = 0; y < h; ++y) MStreamWrite(s, luma + y * image->pi32Pitch[0], static_cast<uint64_t>(w));
  int64_t left = total - lumaBytes;
  // Counts bytes rather than rows, so the last row may be short: the 4 VU bytes of a 3 x 3 frame
  // go out as 3 and then 1.
  for (int64_t y = 0; left > 0; ++y) {
    const int64_t n = left < w ? left : w;
    MStreamWrite(s, vu + y * image->pi32Pitch[1], static_cast<uint64_t>(n));
    left -= n;
  }
  MStreamClose(s);
  return MERR_NONE;
}

void DumpText(const char* path, const char* text) {
  if (path == nullptr || path[0] == '\0' || text == nullptr || text[0] == '\0') return;
  char line[300] = {};
  int n = std::snprintf(line, sizeof line, "%s\n", text);
  if (n < 0) return;
  // n is the length the uncut line needed. For a text of 299 characters it is 300, so n becomes
  // 299 and the line feed overwrites index 298, keeping 298 characters of the text.
  if (n >= static_cast<int>(sizeof line)) {
    n = static_cast<int>(sizeof line) - 1;
    line[n - 1] = '\n';
  }
  MStream* s = MStreamOpenFromFileS(path, 3);
  if (s == nullptr) return;
  MStreamWrite(s, line, static_cast<uint64_t>(n));
  MStreamClose(s);
}

}  // namespace opta_app

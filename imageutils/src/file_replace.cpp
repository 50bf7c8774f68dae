// Puts a newly written file in place of a destination path only once it
// is complete: a temporary beside the destination, renamed over it.
#include <cstdio>
#include <cstring>

#include "platform/mstream.h"
#include "save_internals.h"

namespace opta_imageutils {

namespace {
constexpr char kSuffix[] = ".partial";
}

bool TemporaryPath(const char* path, char* out, size_t size) {
  if (path == nullptr || path[0] == '\0') return false;
  const size_t n = std::strlen(path);
  if (n + sizeof kSuffix > size) return false;
  std::memcpy(out, path, n);
  std::memcpy(out + n, kSuffix, sizeof kSuffix);
  return true;
}

MERR_CODE FinishTemporary(MStream* stream, const char* temporary, const char* path, MERR_CODE res) {
  // A failed close may have lost buffered bytes: the file is not complete.
  const bool closed = MStreamClose(stream) == 1;
  if (res == MERR_NONE && !closed) res = MERR_STREAM_WRITE;
  if (res == MERR_NONE && MStreamFileRenameS(temporary, path) != 1) res = MERR_STREAM_WRITE;
  if (res != MERR_NONE) MStreamFileDeleteS(temporary);
  return res;
}

}  // namespace opta_imageutils

// File operations on paths: size, copy, exists, create, rename, move and
// delete, as counts or 1/0 success flags.
#include "platform/mstream.h"
#include "wide_path.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr uint64_t kFileCopyBlock = 1024;

}  // namespace

extern "C" {

int64_t MStreamFileGetSizeS(const char* path) {
  if (path == nullptr) return -1;
  struct stat st;
  if (::stat(path, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int32_t MStreamFileCopyS(const char* dstPath, const char* srcPath) {
  MStream* src = MStreamOpenFromFileS(srcPath, MSTREAM_MODE_READ);
  if (src == nullptr) return 0;
  MStream* dst = MStreamOpenFromFileS(dstPath, MSTREAM_MODE_WRITE);
  if (dst == nullptr) {
    MStreamClose(src);
    return 0;
  }
  uint8_t block[kFileCopyBlock];
  int32_t ok = 1;
  for (;;) {
    uint64_t got = MStreamRead(src, block, sizeof block);
    if (got == 0) break;
    if (MStreamWrite(dst, block, got) != got) {
      ok = 0;
      break;
    }
  }
  MStreamClose(src);
  // A failed close of the destination loses buffered data.
  if (MStreamClose(dst) == 0) ok = 0;
  return ok;
}

int32_t MStreamFileExistsS(const char* path) {
  MStream* s = MStreamOpenFromFileS(path, MSTREAM_MODE_READ);
  if (s == nullptr) return 0;
  MStreamClose(s);
  return 1;
}

int32_t MStreamFileExistsW(const uint16_t* path) {
  MStream* s = MStreamOpenFromFileW(path, MSTREAM_MODE_READ);
  if (s == nullptr) return 0;
  MStreamClose(s);
  return 1;
}

MStream* MStreamFileCreateS(const char* path) { return MStreamOpenFromFileS(path, MSTREAM_MODE_WRITE); }

MStream* MStreamFileCreateW(const uint16_t* path) { return MStreamOpenFromFileW(path, MSTREAM_MODE_WRITE); }

int32_t MStreamFileRenameS(const char* oldPath, const char* newPath) {
  if (oldPath == nullptr || newPath == nullptr) return 0;
  return std::rename(oldPath, newPath) == 0 ? 1 : 0;
}

int32_t MStreamFileMoveS(const char* newPath, const char* oldPath) {
  return MStreamFileRenameS(oldPath, newPath);
}

int32_t MStreamFileDeleteS(const char* path) {
  if (path == nullptr) return 0;
  return std::remove(path) == 0 ? 1 : 0;
}

}  // extern "C"

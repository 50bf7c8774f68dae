// Path helpers of the utility kit (file extension, directory/name/
// extension split; "/" and "\\" both separate) and the colour-depth
// helpers.
#include "platform/qdk_utils.h"

#include <cstring>

namespace {

constexpr size_t kWorkCopy = 256;

inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

inline void Clear(char* s) {
  if (s != nullptr) s[0] = '\0';
}

}  // namespace

extern "C" {

int32_t QDK_GetColorDepth(int32_t colorCode) { return colorCode == 5 || colorCode == 6 ? 16 : 24; }

int32_t QDK_GetPixelBytes(int32_t colorCode) { return colorCode == 5 || colorCode == 6 ? 2 : 3; }

const char* QDK_GetFileExt(const char* path) {
  if (path == nullptr) return nullptr;
  for (size_t i = std::strlen(path); i-- > 0;) {
    if (IsSeparator(path[i])) return nullptr;
    if (path[i] == '.') return path + i;
  }
  return nullptr;
}

MERR_CODE QDK_SplitFullPath(MMEM_POOL pool, const char* path, char* dir, char* name, char* ext) {
  Clear(dir);
  Clear(name);
  Clear(ext);
  if (path == nullptr) return MERR_INVALID_PARAM;
  const size_t len = strnlen(path, kWorkCopy);
  if (len == 0 || len >= kWorkCopy) return MERR_INVALID_PARAM;
  auto* copy = static_cast<char*>(MMemAlloc(pool, kWorkCopy));
  if (copy == nullptr) return MERR_NO_MEMORY;
  std::memcpy(copy, path, len + 1);

  bool have_ext = false, have_sep = false;
  for (size_t i = len; i-- > 0;) {
    if (IsSeparator(copy[i])) {
      if (name != nullptr && copy[i + 1] != '\0') std::strcpy(name, copy + i + 1);
      if (dir != nullptr) {
        std::memcpy(dir, copy, i + 1);
        dir[i + 1] = '\0';
      }
      have_sep = true;
      break;
    }
    if (copy[i] == '.' && !have_ext) {
      if (ext != nullptr) std::strcpy(ext, copy + i);
      copy[i] = '\0';  // the extension is cut off the work copy
      have_ext = true;
    }
  }
  if (!have_sep && name != nullptr) std::strcpy(name, copy);
  MMemFree(pool, copy);
  return MERR_NONE;
}

}  // extern "C"

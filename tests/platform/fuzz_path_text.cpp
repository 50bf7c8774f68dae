// Fuzz target: the path helpers and the UTF-8 decoders over hostile
// bytes. Inputs live in exact-size heap copies so that any read past
// them is caught; results are checked for consistency (a split path
// joins back to the original, decoded text survives a re-encode).
#include "platform/mstring.h"
#include "platform/qdk_utils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define CHECK(cond) \
  do {              \
    if (!(cond)) std::abort(); \
  } while (0)

namespace {

void CheckPaths(const std::string& text) {
  std::vector<char> path(text.begin(), text.end());
  path.push_back('\0');
  const char* ext = QDK_GetFileExt(path.data());
  CHECK(ext == nullptr || (ext >= path.data() && *ext == '.'));

  char dir[256], name[256], dot[256];
  MERR_CODE rc = QDK_SplitFullPath(nullptr, path.data(), dir, name, dot);
  const size_t len = std::strlen(path.data());
  if (len == 0 || len >= 256) {
    CHECK(rc == MERR_INVALID_PARAM);
    return;
  }
  CHECK(rc == MERR_NONE);
  CHECK(std::string(dir) + name + dot == std::string(path.data()));
  CHECK(ext == nullptr ? dot[0] == '\0' : std::strcmp(ext, dot) == 0);
}

void CheckUtf8(const uint8_t* data, size_t size) {
  // MMultiByteToWideChar over the exact bytes, no terminator.
  std::vector<uint8_t> bytes(data, data + size);
  std::vector<uint16_t> units(size + 1);
  int64_t n = MMultiByteToWideChar(0, bytes.data(), static_cast<int64_t>(bytes.size()), units.data(),
                                   static_cast<int64_t>(units.size()));
  CHECK(n >= 0 && n <= static_cast<int64_t>(size));

  // MUTF8ToUnicode over the text up to its first zero byte.
  std::vector<uint8_t> text(bytes);
  text.push_back(0);
  int64_t measured = MUTF8ToUnicode(text.data(), nullptr, 0);
  std::vector<uint16_t> out(size + 1);
  int64_t m = MUTF8ToUnicode(text.data(), out.data(), static_cast<int64_t>(out.size()));
  CHECK(m == measured || (measured == 0 && m == 0));
  if (m <= 0) return;
  CHECK(out[static_cast<size_t>(m)] == 0);

  // Re-encode both ways and decode again: the same units come back.
  std::vector<uint8_t> enc(static_cast<size_t>(m) * 3 + 1);
  int64_t e = MWideCharToMultiByte(0, out.data(), m, enc.data(), static_cast<int64_t>(enc.size()));
  std::vector<uint16_t> again(static_cast<size_t>(m));
  CHECK(MMultiByteToWideChar(0, enc.data(), e, again.data(), m) == m);
  CHECK(std::memcmp(again.data(), out.data(), static_cast<size_t>(m) * 2) == 0);

  // A decoded C0 80 is a zero unit, which ends the text for MUnicodeToUTF8.
  if (std::find(out.begin(), out.begin() + m, 0) != out.begin() + m) return;
  int64_t u8len = MUnicodeToUTF8(out.data(), nullptr, 0);
  std::vector<uint8_t> std8(static_cast<size_t>(u8len) + 1);
  CHECK(MUnicodeToUTF8(out.data(), std8.data(), static_cast<int64_t>(std8.size())) == u8len);
  std::vector<uint16_t> back(static_cast<size_t>(m) + 1);
  CHECK(MUTF8ToUnicode(std8.data(), back.data(), static_cast<int64_t>(back.size())) == m);
  CHECK(std::memcmp(back.data(), out.data(), static_cast<size_t>(m) * 2) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckPaths(std::string(reinterpret_cast<const char*>(data), size));
  CheckUtf8(data, size);
  return 0;
}

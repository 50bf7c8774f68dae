// Opens JPEG bytes or files as platform streams for the MExif handle in
// the tests.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exif/mexif.h"
#include "platform/mstream.h"

namespace exif_test {

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Initialises the handle from bytes through a memory stream.
inline MERR_CODE InitFromBytes(MEXIF_HANDLE h, const std::vector<uint8_t>& bytes) {
  static uint8_t empty = 0;
  MStream* s = MStreamOpenFromMemoryBlock(bytes.empty() ? &empty : const_cast<uint8_t*>(bytes.data()),
                                          static_cast<int64_t>(bytes.size()));
  if (s == nullptr) return MERR_FILE_OPEN;
  const MERR_CODE r = MExif_InitFromStream(h, s);
  MStreamClose(s);
  return r;
}

// Initialises the handle from a file stream, as the photo decoder does.
inline MERR_CODE InitFromFile(MEXIF_HANDLE h, const std::string& path) {
  MStream* s = MStreamOpenFromFileS(path.c_str(), MSTREAM_MODE_READ);
  if (s == nullptr) return MERR_FILE_OPEN;
  const MERR_CODE r = MExif_InitFromStream(h, s);
  MStreamClose(s);
  return r;
}

}  // namespace exif_test

// Opens a JPEG file for the MExif handle in the tests.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exif/mexif.h"
#include "exif_byte_source.h"
#include "mexif_handle.h"

namespace exif_test {

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Initialises the handle from a file's bytes.
inline MERR_CODE InitFromBytes(MEXIF_HANDLE h, const std::vector<uint8_t>& bytes) {
  if (h == nullptr) return MERR_INVALID_PARAM;
  MExif_UnInit(h);
  opta_exif::MemoryByteSource src(bytes.data(), bytes.size());
  const MERR_CODE r = opta_exif::InitHandleFromSource(static_cast<opta_exif::MExifHandle*>(h), src);
  if (r != MERR_NONE) MExif_UnInit(h);
  return r;
}

inline MERR_CODE InitFromFile(MEXIF_HANDLE h, const std::string& path) { return InitFromBytes(h, ReadFile(path)); }

}  // namespace exif_test

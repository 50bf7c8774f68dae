// How the EXIF benchmark opens a photo for the MExif handle.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exif/mexif.h"
#include "exif_byte_source.h"
#include "mexif_handle.h"

namespace bench_exif {

inline MERR_CODE InitFromPath(MEXIF_HANDLE h, const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  MExif_UnInit(h);
  opta_exif::MemoryByteSource src(bytes.data(), bytes.size());
  return opta_exif::InitHandleFromSource(static_cast<opta_exif::MExifHandle*>(h), src);
}

}  // namespace bench_exif

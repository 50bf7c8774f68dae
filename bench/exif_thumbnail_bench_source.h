// How the EXIF benchmark opens a photo for the MExif handle: a file
// stream, as the photo decoder does.
#pragma once

#include <string>

#include "exif/mexif.h"
#include "platform/mstream.h"

namespace bench_exif {

inline MERR_CODE InitFromPath(MEXIF_HANDLE h, const std::string& path) {
  MStream* s = MStreamOpenFromFileS(path.c_str(), MSTREAM_MODE_READ);
  if (s == nullptr) return MERR_FILE_OPEN;
  const MERR_CODE r = MExif_InitFromStream(h, s);
  MStreamClose(s);
  return r;
}

}  // namespace bench_exif

// The MExif handle record and the stream-free core of its
// initialisation, shared by the interface and its stream entry.
#pragma once

#include <cstdint>

#include "exif/mexif.h"
#include "exif_byte_source.h"

namespace opta_exif {

struct MExifHandle {
  MMEM_POOL pool;            // the pool the handle came from
  MEXIF_INFO* info;          // null: no EXIF loaded
  void* extInfo;             // ext-EXIF trailer record
  uint8_t* thumbnail;        // compressed thumbnail (heap)
  uint32_t thumbnailSize;
  uint32_t thumbnailWidth;   // from the thumbnail's SOF; 0 when unknown
  uint32_t thumbnailHeight;
  uint64_t exifChanged;
  uint64_t thumbnailSet;
  void* stream;              // source stream, the caller's
  uint8_t* externData;       // heap
  uint32_t externSize;
  uint64_t extChanged;
  uint8_t* lockedApp1;
  uint8_t* lockedTrailer;
};

// Fills an emptied handle from a JPEG source: the EXIF record, the
// thumbnail and its pixel size. A source without EXIF or thumbnail
// leaves them empty; the result is 0.
MERR_CODE InitHandleFromSource(MExifHandle* h, ByteSource& src);

}  // namespace opta_exif

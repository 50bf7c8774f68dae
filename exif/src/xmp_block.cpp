// The XMP APP1 that carries the Lumbrix information: its locator, the
// read of its packet and its in-place write. A file without one gets the
// new segment after its EXIF APP1 (and the APP2 chunks that follow it),
// or after SOI and the APP0; a shorter new packet is padded with spaces
// inside its own segment, as XMP allows.
#include <cstring>
#include <vector>

#include "exif/mexif_writer.h"
#include "exif_writers.h"
#include "jpeg_segment_walk.h"
#include "platform/mmem.h"

namespace opta_exif {
namespace {

// The XMP namespace identifier with its terminating zero.
constexpr char kXmpId[] = "http://ns.adobe.com/xap/1.0/";
constexpr uint32_t kXmpIdSize = sizeof kXmpId;  // 29

bool IsXmpSegment(MStream* s, const Segment& seg) {
  if (seg.marker != kMarkerApp1 || seg.size < kSegmentHeadSize + kXmpIdSize) return false;
  uint8_t id[kXmpIdSize];
  if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, static_cast<int64_t>(seg.offset + kSegmentHeadSize)) != 0) return false;
  return MStreamRead(s, id, kXmpIdSize) == kXmpIdSize && std::memcmp(id, kXmpId, kXmpIdSize) == 0;
}

// Index of the XMP segment, -1 when none; the walk's error otherwise.
MERR_CODE FindXmp(MStream* s, std::vector<Segment>* file, int* xmp) {
  uint64_t end = 0;
  const MERR_CODE r = WalkStreamSegments(s, file, &end);
  *xmp = -1;
  if (r != MERR_NONE) return r;
  for (size_t i = 0; i < file->size(); ++i) {
    if (IsXmpSegment(s, (*file)[i])) {
      *xmp = static_cast<int>(i);
      break;
    }
  }
  return MERR_NONE;
}

// After the EXIF APP1 and its APP2 chunks, else after SOI and APP0.
uint64_t XmpInsertionOffset(const std::vector<Segment>& file) {
  const int exif = FindExifSegment(file);
  if (exif < 0) return ExifInsertionOffset(file);
  size_t i = static_cast<size_t>(exif);
  uint64_t end = file[i].offset + file[i].size;
  for (++i; i < file.size() && IsFpxrApp2(file[i]); ++i) end = file[i].offset + file[i].size;
  return end;
}


}  // namespace
}  // namespace opta_exif

using namespace opta_exif;

MERR_CODE MeFindXmpApp1(MStream* stream, uint64_t* found, uint32_t* segmentSize, uint32_t* offset, uint32_t,
                        uint32_t) {
  if (stream == nullptr || found == nullptr || segmentSize == nullptr || offset == nullptr) {
    return MERR_INVALID_PARAM;
  }
  *found = 0;
  *segmentSize = 0;
  *offset = 2;
  std::vector<Segment> file;
  int xmp = -1;
  const MERR_CODE r = FindXmp(stream, &file, &xmp);
  if (r != MERR_NONE || xmp < 0) return r;
  *found = 1;
  *segmentSize = file[xmp].size;
  *offset = static_cast<uint32_t>(file[xmp].offset);
  return MERR_NONE;
}

MERR_CODE MeGetLumbrixInfoFromExif(MStream* stream, uint8_t** packet, int32_t* size) {
  if (stream == nullptr || packet == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  *packet = nullptr;
  *size = 0;
  std::vector<Segment> file;
  int xmp = -1;
  MERR_CODE r = FindXmp(stream, &file, &xmp);
  if (r == MEXIF_ERR_NOT_JPEG) return MERR_UNSUPPORTED;
  if (r != MERR_NONE || xmp < 0) return r;
  const Segment& seg = file[xmp];
  const uint32_t n = seg.size - kSegmentHeadSize - kXmpIdSize;
  if (n == 0) return MERR_NONE;
  auto* copy = static_cast<uint8_t*>(MMemAlloc(nullptr, n));
  if (copy == nullptr) return MERR_NO_MEMORY;
  const int64_t at = static_cast<int64_t>(seg.offset + kSegmentHeadSize + kXmpIdSize);
  if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, at) != 0) r = MERR_STREAM_SEEK;
  else if (MStreamRead(stream, copy, n) != n) r = MERR_STREAM_READ;
  if (r != MERR_NONE) {
    MMemFree(nullptr, copy);
    return r;
  }
  *packet = copy;
  *size = static_cast<int32_t>(n);
  return MERR_NONE;
}

MERR_CODE MeAddLumbrixInfoToJpegFile(MStream* stream, uint8_t* segment, uint32_t size) {
  if (stream == nullptr || segment == nullptr || size < 1) return MERR_INVALID_PARAM;
  std::vector<Segment> fresh;
  const bool whole = WalkMemorySegments(segment, size, &fresh) && fresh.size() == 1 &&
                     fresh[0].marker == kMarkerApp1 && size >= kSegmentHeadSize + kXmpIdSize &&
                     std::memcmp(segment + kSegmentHeadSize, kXmpId, kXmpIdSize) == 0;
  if (!whole) return MERR_INVALID_PARAM;
  PositionKeeper keep(stream);
  std::vector<Segment> file;
  int xmp = -1;
  const MERR_CODE r = FindXmp(stream, &file, &xmp);
  if (r != MERR_NONE) return r;
  const uint64_t offset = xmp >= 0 ? file[xmp].offset : XmpInsertionOffset(file);
  const uint64_t oldSize = xmp >= 0 ? file[xmp].size : 0;
  return ReplaceBlock(stream, offset, oldSize, segment, size, true, PadFill::kSpace);
}

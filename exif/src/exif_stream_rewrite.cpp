// The rewrite of a whole JPEG stream into another with a new EXIF APP1
// built from a record: the source's EXIF APP1 is left out and the new
// one takes its place (or goes after SOI and the APP0 when the source
// has none); every other byte is copied unchanged, so JFIF, XMP, ICC
// profiles and the APP2 chunks stay. The source is never written.
#include <algorithm>
#include <vector>

#include "exif/mexif_jpeg_segments.h"
#include "exif/mexif_writer.h"
#include "exif_writers.h"
#include "jpeg_segment_walk.h"
#include "platform/mmem.h"

namespace opta_exif {
namespace {

constexpr uint32_t kCopyBufferSize = 32768;

MERR_CODE CopyRange(MStream* in, MStream* out, uint64_t from, uint64_t count, uint8_t* buffer, uint32_t size) {
  if (MStreamSeek(in, MSTREAM_SEEK_BEGIN, static_cast<int64_t>(from)) != 0) return MERR_STREAM_SEEK;
  while (count > 0) {
    const uint64_t n = std::min<uint64_t>(count, size);
    if (MStreamRead(in, buffer, n) != n) return MERR_STREAM_READ;
    if (MStreamWrite(out, buffer, n) != n) return MERR_STREAM_WRITE;
    count -= n;
  }
  return MERR_NONE;
}

MERR_CODE Rewrite(MStream* out, MStream* in, const uint8_t* app1, uint32_t app1Size) {
  std::vector<Segment> file;
  uint64_t end = 0;
  MERR_CODE r = WalkStreamSegments(in, &file, &end);
  if (r == MEXIF_ERR_NOT_JPEG) return MERR_UNSUPPORTED;
  if (r != MERR_NONE) return r;
  const int exif = FindExifSegment(file);
  const uint64_t cut = exif >= 0 ? file[exif].offset : ExifInsertionOffset(file);
  const uint64_t resume = exif >= 0 ? cut + file[exif].size : cut;
  const int64_t inSize = MStreamGetSize(in);
  if (inSize < 0 || static_cast<uint64_t>(inSize) < resume) return MERR_STREAM_READ;

  uint32_t bufferSize = kCopyBufferSize;
  uint8_t* buffer = MeAllocHalving(&bufferSize);
  if (buffer == nullptr) return MERR_NO_MEMORY;
  if (MStreamSeek(out, MSTREAM_SEEK_BEGIN, 0) != 0) r = MERR_STREAM_SEEK;
  if (r == MERR_NONE) r = CopyRange(in, out, 0, cut, buffer, bufferSize);
  if (r == MERR_NONE && MStreamWrite(out, app1, app1Size) != app1Size) r = MERR_STREAM_WRITE;
  if (r == MERR_NONE) r = CopyRange(in, out, resume, static_cast<uint64_t>(inSize) - resume, buffer, bufferSize);
  MeFreeWork(buffer);
  return r;
}

}  // namespace
}  // namespace opta_exif

using namespace opta_exif;

MERR_CODE MeSetExifInfo(MStream* out, MStream* in, MEXIF_INFO* record, const uint8_t* thumbnail,
                        uint32_t thumbnailSize) {
  if (out == nullptr || in == nullptr || record == nullptr || record->Kind != 1) return MERR_INVALID_PARAM;
  uint8_t* app1 = nullptr;
  int32_t app1Size = 0;
  MERR_CODE r = BuildExifApp1(record, thumbnail, thumbnailSize, nullptr, 0, &app1, &app1Size);
  if (r != MERR_NONE) return r;
  r = Rewrite(out, in, app1, static_cast<uint32_t>(app1Size));
  MeFreeExifData(app1);
  return r;
}

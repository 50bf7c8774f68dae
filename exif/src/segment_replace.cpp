// In-place replacement of metadata segments inside a JPEG stream: the
// EXIF APP1 (with the APP2 chunks that ride along with it) is put in
// place of the file's own, the tail moving up when the new bytes are
// longer and a padding segment filling the room when they are shorter;
// a file without EXIF gets the new bytes after SOI and its APP0, with
// nothing deleted. Also the reserved-space variant and the locators.
//
// Everything that can refuse the call (the walk of the file's segments,
// the new bytes, the frame size) is checked before the first byte is
// written, so a refused call leaves the stream as it was.
#include <algorithm>
#include <cstring>
#include <vector>

#include "exif/mexif_jpeg_segments.h"
#include "exif/mexif_writer.h"
#include "exif_byte_order.h"
#include "exif_writers.h"
#include "jpeg_segment_walk.h"
#include "platform/mmem.h"

namespace opta_exif {
namespace {

constexpr uint32_t kWorkBufferSize = 32768;
// The smallest segment: marker and a length field of 2.
constexpr uint32_t kEmptySegmentSize = 4;
constexpr uint64_t kMaxSegmentSize = uint64_t{MEXIF_MAX_SEGMENT_LENGTH} + 2;

// A work buffer from MeAllocHalving, released on scope exit.
struct WorkBuffer {
  uint32_t size = kWorkBufferSize;
  uint8_t* data = MeAllocHalving(&size);
  WorkBuffer() = default;
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  ~WorkBuffer() { MeFreeWork(data); }
};


void AppendComment(std::vector<uint8_t>* block, uint64_t segmentSize) {
  const size_t at = block->size();
  block->resize(at + segmentSize, 0);
  (*block)[at] = 0xFF;
  (*block)[at + 1] = kMarkerCom;
  PutBe16(block->data() + at + 2, static_cast<uint32_t>(segmentSize - 2));
}

// Comment segments of `gap` bytes in all; a gap too small for one gets
// the smallest segment, which makes the block longer than the gap.
void AppendPadding(std::vector<uint8_t>* block, uint64_t gap) {
  if (gap < kEmptySegmentSize) {
    AppendComment(block, kEmptySegmentSize);
    return;
  }
  while (gap > 0) {
    uint64_t piece = std::min(gap, kMaxSegmentSize);
    const uint64_t rest = gap - piece;
    if (rest > 0 && rest < kEmptySegmentSize) piece -= kEmptySegmentSize;
    AppendComment(block, piece);
    gap -= piece;
  }
}

MERR_CODE WriteAt(MStream* s, uint64_t offset, const uint8_t* bytes, uint64_t n) {
  if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, static_cast<int64_t>(offset)) != 0) return MERR_STREAM_SEEK;
  return MStreamWrite(s, bytes, n) == n ? MERR_NONE : MERR_STREAM_WRITE;
}

// Lengthens the stream by n zero bytes at its end.
MERR_CODE Extend(MStream* s, uint64_t fileSize, uint64_t n) {
  if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, static_cast<int64_t>(fileSize)) != 0) return MERR_STREAM_SEEK;
  return WriteFill(s, n, 0);
}

}  // namespace

MERR_CODE WriteFill(MStream* stream, uint64_t n, uint8_t value) {
  if (n == 0) return MERR_NONE;
  WorkBuffer work;
  if (work.data == nullptr) return MERR_NO_MEMORY;
  std::memset(work.data, value, work.size);
  while (n > 0) {
    const uint64_t take = std::min<uint64_t>(n, work.size);
    if (MStreamWrite(stream, work.data, take) != take) return MERR_STREAM_WRITE;
    n -= take;
  }
  return MERR_NONE;
}

MERR_CODE MoveTail(MStream* stream, uint64_t from, uint64_t count, uint64_t to) {
  if (count == 0 || from == to) return MERR_NONE;
  WorkBuffer work;
  if (work.data == nullptr) return MERR_NO_MEMORY;
  const bool backwards = to > from;  // towards the end: last chunk first
  uint64_t done = 0;
  while (done < count) {
    const uint64_t n = std::min<uint64_t>(work.size, count - done);
    const uint64_t at = backwards ? count - done - n : done;
    if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, static_cast<int64_t>(from + at)) != 0) return MERR_STREAM_SEEK;
    if (MStreamRead(stream, work.data, n) != n) return MERR_STREAM_READ;
    const MERR_CODE r = WriteAt(stream, to + at, work.data, n);
    if (r != MERR_NONE) return r;
    done += n;
  }
  return MERR_NONE;
}

MERR_CODE ReplaceBlock(MStream* stream, uint64_t offset, uint64_t oldSize, const uint8_t* bytes, uint32_t size,
                       bool stretchLast, PadFill fill) {
  std::vector<Segment> segments;
  if (size == 0 || !WalkMemorySegments(bytes, size, &segments)) return MERR_INVALID_PARAM;
  const int64_t fileSize = MStreamGetSize(stream);
  if (fileSize < 0 || offset + oldSize > static_cast<uint64_t>(fileSize)) return MERR_UNSUPPORTED;
  std::vector<uint8_t> block(bytes, bytes + size);
  if (size < oldSize) {
    const uint64_t gap = oldSize - size;
    const Segment& last = segments.back();
    if (stretchLast && last.marker == kMarkerApp1 && last.size + gap <= kMaxSegmentSize) {
      PutBe16(block.data() + last.offset + 2, static_cast<uint32_t>(last.size + gap - 2));
      block.insert(block.end(), gap, static_cast<uint8_t>(fill));
    } else {
      AppendPadding(&block, gap);
    }
  }
  if (block.size() > oldSize) {
    const uint64_t grow = block.size() - oldSize;
    MERR_CODE r = Extend(stream, static_cast<uint64_t>(fileSize), grow);
    if (r == MERR_NONE) {
      r = MoveTail(stream, offset + oldSize, static_cast<uint64_t>(fileSize) - offset - oldSize,
                   offset + block.size());
    }
    if (r != MERR_NONE) return r;
  }
  return WriteAt(stream, offset, block.data(), block.size());
}

namespace {

// The old block that new EXIF bytes replace: the file's EXIF APP1 and,
// when the new bytes carry APP2 "FPXR" segments of their own, the run of
// such segments right after it. No EXIF: nothing, at the insertion point.
void OldExifBlock(const std::vector<Segment>& file, bool newHasFpxr, uint64_t* offset, uint64_t* size) {
  const int exif = FindExifSegment(file);
  if (exif < 0) {
    *offset = ExifInsertionOffset(file);
    *size = 0;
    return;
  }
  *offset = file[exif].offset;
  uint64_t end = file[exif].offset + file[exif].size;
  for (size_t i = static_cast<size_t>(exif) + 1; newHasFpxr && i < file.size() && IsFpxrApp2(file[i]); ++i) {
    end = file[i].offset + file[i].size;
  }
  *size = end - *offset;
}

bool HasApp0(const std::vector<Segment>& segments) {
  return std::any_of(segments.begin(), segments.end(),
                     [](const Segment& s) { return s.marker == kMarkerApp0; });
}

// Checks new EXIF bytes: whole segments holding an EXIF APP1. Reports
// whether APP2 "FPXR" segments ride along.
// EXIF bytes are a segment list: APPn and COM segments only. Any other
// marker (an EOI or SOS with a made-up length, say) would end or break
// the header it is written into.
bool IsListedMarker(const Segment& s) { return (s.marker >= 0xE0 && s.marker <= 0xEF) || s.marker == 0xFE; }

MERR_CODE CheckExifBytes(const uint8_t* bytes, uint32_t size, bool* hasFpxr) {
  std::vector<Segment> segments;
  if (!WalkMemorySegments(bytes, size, &segments) || FindExifSegment(segments) < 0 ||
      !std::all_of(segments.begin(), segments.end(), IsListedMarker))
    return MERR_INVALID_PARAM;
  *hasFpxr = std::any_of(segments.begin(), segments.end(), IsFpxrApp2);
  return MERR_NONE;
}

// Brings new EXIF bytes in line with the file: its own APP0 stays the
// only one, and the image-size tags take the size of its frame.
MERR_CODE MatchBytesToFile(MStream* stream, const std::vector<Segment>& file, uint8_t* bytes, uint32_t* size) {
  if (HasApp0(file)) *size = MeStripApp0(bytes, *size);
  if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, 0) != 0) return MERR_STREAM_SEEK;
  uint32_t width = 0, height = 0, bits = 0;
  int64_t baseline = 0;
  const MERR_CODE r = MeFindSofInfoChecked(stream, &width, &height, &bits, &baseline);
  if (r != MERR_NONE) return r;
  MeReplaceImageSize(bytes, *size, width, height);
  return MERR_NONE;
}

}  // namespace
}  // namespace opta_exif

using namespace opta_exif;

MERR_CODE MeMoveStreamTail(MStream* stream, uint32_t from, uint32_t count, uint32_t to, uint8_t* buffer,
                           int32_t bufferSize) {
  if (stream == nullptr || buffer == nullptr || bufferSize < 1) return MERR_INVALID_PARAM;
  const uint64_t chunk = static_cast<uint64_t>(bufferSize);
  uint64_t done = 0;
  while (done < count) {
    const uint64_t n = std::min<uint64_t>(chunk, count - done);
    const uint64_t at = to > from ? count - done - n : done;
    if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, static_cast<int64_t>(from + at)) != 0) return MERR_STREAM_SEEK;
    if (MStreamRead(stream, buffer, n) != n) return MERR_STREAM_READ;
    if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, static_cast<int64_t>(to + at)) != 0) return MERR_STREAM_SEEK;
    if (MStreamWrite(stream, buffer, n) != n) return MERR_STREAM_WRITE;
    done += n;
  }
  return MERR_NONE;
}

MERR_CODE MeAddExifToJpegFile(MStream* stream, uint8_t* bytes, uint32_t size) {
  if (stream == nullptr || bytes == nullptr || size < 1) return MERR_INVALID_PARAM;
  PositionKeeper keep(stream);
  std::vector<Segment> file;
  uint64_t end = 0;
  MERR_CODE r = WalkStreamSegments(stream, &file, &end);
  if (r != MERR_NONE) return r;
  bool newHasFpxr = false;
  r = CheckExifBytes(bytes, size, &newHasFpxr);
  if (r == MERR_NONE) r = MatchBytesToFile(stream, file, bytes, &size);
  if (r != MERR_NONE) return r;
  uint64_t offset = 0, oldSize = 0;
  OldExifBlock(file, newHasFpxr, &offset, &oldSize);
  return ReplaceBlock(stream, offset, oldSize, bytes, size, true, PadFill::kZero);
}

MERR_CODE MeAddExifToReservedSpaceInJpegFile(MStream* stream, uint8_t* bytes, uint32_t size) {
  if (stream == nullptr || bytes == nullptr || size < 1) return MERR_INVALID_PARAM;
  std::vector<Segment> file;
  uint64_t end = 0;
  MERR_CODE r = WalkStreamSegments(stream, &file, &end);
  if (r == MEXIF_ERR_NOT_JPEG) return MERR_UNSUPPORTED;
  if (r != MERR_NONE) return r;
  const int reserved = FindExifSegment(file);
  if (reserved < 0) return MERR_UNSUPPORTED;
  bool newHasFpxr = false;
  r = CheckExifBytes(bytes, size, &newHasFpxr);
  if (r == MERR_NONE) r = MatchBytesToFile(stream, file, bytes, &size);
  if (r != MERR_NONE) return r;
  std::vector<Segment> fresh;
  WalkMemorySegments(bytes, size, &fresh);
  const Segment& space = file[reserved];
  if (fresh.size() == 1 && fresh[0].marker == kMarkerApp1 && size <= space.size) {
    // The reserved segment keeps its length; the new payload is written
    // over the start of its payload.
    return WriteAt(stream, space.offset + kSegmentHeadSize, bytes + kSegmentHeadSize, size - kSegmentHeadSize);
  }
  r = ReplaceBlock(stream, space.offset, space.size, bytes, size, true, PadFill::kZero);
  if (r == MERR_NONE && MStreamSeek(stream, MSTREAM_SEEK_END, 0) != 0) r = MERR_STREAM_SEEK;
  return r;
}

MERR_CODE MeFindExifApp1(MStream* stream, uint64_t* found, uint32_t* segmentSize, uint32_t* offset, uint32_t,
                         uint32_t) {
  if (stream == nullptr || found == nullptr || segmentSize == nullptr || offset == nullptr) {
    return MERR_INVALID_PARAM;
  }
  *found = 0;
  *segmentSize = 0;
  *offset = 2;
  std::vector<Segment> file;
  uint64_t end = 0;
  const MERR_CODE r = WalkStreamSegments(stream, &file, &end);
  if (r != MERR_NONE) return r;
  const int exif = FindExifSegment(file);
  if (exif >= 0) {
    *found = 1;
    *segmentSize = file[exif].size;
    *offset = static_cast<uint32_t>(file[exif].offset);
    return MERR_NONE;
  }
  // Not found: the summed size of the other APPn and COM segments before
  // the first DQT.
  for (const Segment& s : file) {
    if (s.marker == kMarkerDqt) break;
    const bool other = (s.marker >= kMarkerApp0 && s.marker <= kMarkerApp15 && s.marker != kMarkerApp1) ||
                       s.marker == kMarkerCom;
    if (other) *segmentSize += s.size;
  }
  return MERR_NONE;
}

MERR_CODE MeFindApp1(MStream* stream) {
  if (stream == nullptr) return MERR_INVALID_PARAM;
  std::vector<Segment> file;
  uint64_t end = 0;
  const MERR_CODE r = WalkStreamSegments(stream, &file, &end);
  if (r == MEXIF_ERR_NOT_JPEG) return MERR_UNSUPPORTED;
  if (r != MERR_NONE) return r;
  for (const Segment& s : file) {
    if (s.marker != kMarkerApp1) continue;
    return MStreamSeek(stream, MSTREAM_SEEK_BEGIN, static_cast<int64_t>(s.offset + 2)) == 0 ? MERR_NONE
                                                                                              : MERR_STREAM_SEEK;
  }
  return MERR_UNSUPPORTED;
}

int32_t MeHasApp0(MStream* stream) {
  if (stream == nullptr) return 0;
  PositionKeeper keep(stream);
  std::vector<Segment> file;
  uint64_t end = 0;
  if (WalkStreamSegments(stream, &file, &end) != MERR_NONE) return 0;
  return HasApp0(file) ? 1 : 0;
}

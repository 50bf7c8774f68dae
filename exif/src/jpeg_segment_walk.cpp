// The segment walk of the EXIF writers over a stream and over bytes in
// memory: every segment between SOI and the first SOS or EOI, with its
// marker, offset and size, checked against the data that is there.
#include "jpeg_segment_walk.h"

#include <cstring>

#include "exif/mexif_writer.h"
#include "exif_byte_order.h"

namespace opta_exif {

bool IsExifId(const uint8_t id[6]) { return std::memcmp(id, "Exif\0\0", 6) == 0; }

// Only four of the six bytes are compared; the other two may hold anything.
bool IsFpxrId(const uint8_t id[6]) { return std::memcmp(id, "FPXR", 4) == 0; }

namespace {

// Markers that stand alone, without a length field.
bool IsStandalone(uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

}  // namespace

// On success *end is the offset of the SOS or EOI marker. On failure it is not set, and the list
// may hold the segments found so far.
MERR_CODE WalkStreamSegments(MStream* stream, std::vector<Segment>* segments, uint64_t* end) {
  segments->clear();
  const int64_t fileSize = MStreamGetSize(stream);
  if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, 0) != 0) return MERR_STREAM_SEEK;
  uint8_t pair[2];
  if (MStreamRead(stream, pair, 2) != 2) return MERR_STREAM_READ;
  if (pair[0] != 0xFF || pair[1] != kMarkerSoi) return MEXIF_ERR_NOT_JPEG;
  uint64_t pos = 2;
  for (;;) {
    if (MStreamRead(stream, pair, 2) != 2) return MERR_STREAM_READ;
    if (pair[0] != 0xFF) return MERR_UNSUPPORTED;
    if (pair[1] == 0xFF) {  // a fill byte before the marker
      // Two bytes were read but only one is consumed, so the stream steps back. In FF FF E1 the
      // second FF then starts the marker, and the segment's offset leaves the fill byte out.
      pos += 1;
      if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, static_cast<int64_t>(pos)) != 0) return MERR_STREAM_SEEK;
      continue;
    }
    if (pair[1] == kMarkerSos || pair[1] == kMarkerEoi) break;
    if (IsStandalone(pair[1])) {
      pos += 2;
      continue;
    }
    // Room for the length and six identifier bytes. A short segment near the end of the file may
    // yield fewer, which is accepted as long as the length itself was read.
    uint8_t head[8] = {};
    const uint64_t got = MStreamRead(stream, head, sizeof head);
    if (got < 2) return MERR_STREAM_READ;
    const uint32_t length = GetBe16(head);
    if (length < 2 || pos + 2 + length > static_cast<uint64_t>(fileSize)) return MERR_UNSUPPORTED;
    Segment s{};
    s.marker = pair[1];
    // A length of 6 leaves 4 identifier bytes; the other two stay zero, so bytes of the next
    // segment are not taken in.
    const uint32_t idBytes = length - 2 < 6 ? length - 2 : 6;
    std::memcpy(s.id, head + 2, idBytes);
    s.offset = pos;
    s.size = length + 2;
    segments->push_back(s);
    pos += s.size;
    // The read above may have stopped short of the segment's end or run past it, so the position
    // is set absolutely.
    if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, static_cast<int64_t>(pos)) != 0) return MERR_STREAM_SEEK;
  }
  *end = pos;
  return MERR_NONE;
}

// The bytes must be whole segments back to back, without SOI or fill bytes, ending exactly at
// size. Empty input is accepted and gives an empty list.
bool WalkMemorySegments(const uint8_t* bytes, uint64_t size, std::vector<Segment>* segments) {
  segments->clear();
  uint64_t pos = 0;
  while (pos < size) {
    if (size - pos < kSegmentHeadSize || bytes[pos] != 0xFF) return false;
    const uint32_t length = GetBe16(bytes + pos + 2);
    if (length < 2 || length + 2 > size - pos) return false;
    Segment s{};
    s.marker = bytes[pos + 1];
    const uint32_t idBytes = length - 2 < 6 ? length - 2 : 6;
    std::memcpy(s.id, bytes + pos + 4, idBytes);
    s.offset = pos;
    s.size = length + 2;
    segments->push_back(s);
    pos += s.size;
  }
  return true;
}

int FindExifSegment(const std::vector<Segment>& segments) {
  for (size_t i = 0; i < segments.size(); ++i) {
    if (IsExifApp1(segments[i])) return static_cast<int>(i);
  }
  return -1;
}

// Skips SOI and the APP0 segments that follow it without a gap. An 18-byte APP0 at offset 2 gives
// 20; without one the result is 2.
uint64_t ExifInsertionOffset(const std::vector<Segment>& segments) {
  uint64_t at = 2;
  for (const Segment& s : segments) {
    if (s.marker != kMarkerApp0 || s.offset != at) break;
    at += s.size;
  }
  return at;
}

}  // namespace opta_exif

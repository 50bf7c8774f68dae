// The segment walk shared by the EXIF writers: the metadata segments of
// a JPEG stream from SOI to its first SOS or EOI, each with its marker,
// offset and total size, and the same walk over segments held in memory.
// Every length is checked against the data that is there.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/merror.h"
#include "platform/mstream.h"

namespace opta_exif {

constexpr uint8_t kMarkerSoi = 0xD8;
constexpr uint8_t kMarkerEoi = 0xD9;
constexpr uint8_t kMarkerSos = 0xDA;
constexpr uint8_t kMarkerDqt = 0xDB;
constexpr uint8_t kMarkerApp0 = 0xE0;
constexpr uint8_t kMarkerApp1 = 0xE1;
constexpr uint8_t kMarkerApp2 = 0xE2;
constexpr uint8_t kMarkerApp15 = 0xEF;
constexpr uint8_t kMarkerCom = 0xFE;

// Marker and length field of a segment.
constexpr uint32_t kSegmentHeadSize = 4;

struct Segment {
  uint8_t marker;
  uint8_t id[6];      // first payload bytes, zero where the payload is shorter
  uint64_t offset;    // position of the segment's 0xFF
  uint32_t size;      // marker, length field and payload
};

// "Exif\0\0", the identifier of the EXIF APP1.
bool IsExifId(const uint8_t id[6]);
// An APP2 "FPXR" segment (extern data chunks and private blocks).
bool IsFpxrId(const uint8_t id[6]);

inline bool IsExifApp1(const Segment& s) { return s.marker == kMarkerApp1 && IsExifId(s.id); }
inline bool IsFpxrApp2(const Segment& s) { return s.marker == kMarkerApp2 && IsFpxrId(s.id); }

// The stream's segments after SOI up to (not including) its first SOS or
// EOI; *end receives the offset where the walk stopped. 0;
// MEXIF_ERR_NOT_JPEG without SOI; 3 for a segment that runs past the end
// or a byte where a marker belongs; 0x1005, 0x1006.
MERR_CODE WalkStreamSegments(MStream* stream, std::vector<Segment>* segments, uint64_t* end);

// The segments of bytes that must consist of whole segments only; false
// when they do not.
bool WalkMemorySegments(const uint8_t* bytes, uint64_t size, std::vector<Segment>* segments);

// Index of the first EXIF APP1, or -1.
int FindExifSegment(const std::vector<Segment>& segments);

// Where new EXIF goes in a file without any: after SOI and the APP0
// segments that follow it (JFIF and its extensions).
uint64_t ExifInsertionOffset(const std::vector<Segment>& segments);

// Restores a stream's position on scope exit (unless it was unknown).
class PositionKeeper {
 public:
  explicit PositionKeeper(MStream* s) : stream_(s), pos_(MStreamTell(s)) {}
  PositionKeeper(const PositionKeeper&) = delete;
  PositionKeeper& operator=(const PositionKeeper&) = delete;
  ~PositionKeeper() {
    if (pos_ >= 0) MStreamSeek(stream_, MSTREAM_SEEK_BEGIN, pos_);
  }

 private:
  MStream* stream_;
  int64_t pos_;
};

}  // namespace opta_exif

// Finds the EXIF APP1 segment of a JPEG source (other APP1 segments,
// such as XMP, are stepped over, and a DQT ends the search) and parses its payload into a new
// MEXIF_INFO record.
#include <cstring>

#include "exif_readers.h"
#include "platform/mmem.h"

namespace opta_exif {
namespace {

bool ReadByte(ByteSource& src, uint8_t* b) { return src.Read(b, 1) == 1; }

bool ReadLength(ByteSource& src, uint32_t* length) {
  uint8_t b[2];
  if (src.Read(b, 2) != 2) return false;
  *length = (uint32_t{b[0]} << 8) | b[1];
  return true;
}

// Positions the source just after the APP1's length and its six
// identifier bytes and stores the segment length; kExifNotFound when no
// EXIF APP1 comes before the first DQT.
MERR_CODE FindExifApp1(ByteSource& src, uint32_t* segmentLength) {
  for (;;) {
    uint8_t b = 0;
    if (!ReadByte(src, &b)) return MERR_STREAM_READ;
    if (b != 0xFF) {
      if (b == 0xDB) return kExifNotFound;
      continue;
    }
    uint8_t marker = 0;
    if (!ReadByte(src, &marker)) return MERR_STREAM_READ;
    if (marker == 0xDB) return kExifNotFound;
    const bool app = marker >= 0xE0 && marker <= 0xEF;
    if (!app && marker != 0xFE) continue;  // scanned through byte by byte
    uint32_t length = 0;
    if (!ReadLength(src, &length)) return MERR_STREAM_READ;
    if (marker == 0xE1) {
      uint8_t id[6];
      if (src.Read(id, 6) != 6) return MERR_STREAM_READ;
      if (std::memcmp(id, "Exif\0\0", 6) == 0) {
        *segmentLength = length;
        return MERR_NONE;
      }
      // Another APP1 (XMP) is stepped over by its length.
      if (length < 8) return kExifNotFound;
      if (src.Seek(kSeekCurrent, int64_t{length} - 8) != 0) return MERR_STREAM_SEEK;
      continue;
    }
    // A length below 2 would step backwards: no valid segment follows.
    if (length < 2) return kExifNotFound;
    if (src.Seek(kSeekCurrent, int64_t{length} - 2) != 0) return MERR_STREAM_SEEK;
  }
}

}  // namespace

MERR_CODE GetExifInfo(ByteSource& src, MEXIF_INFO** out, uint32_t kind) {
  if (out == nullptr) return kExifNotFound;
  *out = nullptr;
  auto* record = static_cast<MEXIF_INFO*>(MMemAlloc(nullptr, sizeof(MEXIF_INFO)));
  if (record == nullptr) return MERR_NO_MEMORY;
  std::memset(record, 0, sizeof *record);
  record->Kind = 1;

  MERR_CODE result = kExifNotFound;
  uint8_t soi[2];
  uint32_t segmentLength = 0;
  if (src.Seek(kSeekBegin, 0) != 0) {
    result = MERR_STREAM_SEEK;
  } else if (src.Read(soi, 2) != 2) {
    result = MERR_STREAM_READ;
  } else if (soi[0] == 0xFF && soi[1] == 0xD8) {
    result = FindExifApp1(src, &segmentLength);
    // The payload follows the length word and "Exif\0\0"; a segment too
    // short to hold them has no payload.
    if (result == MERR_NONE && (segmentLength <= 8 || kind != 1)) result = kExifNotFound;
  }
  if (result == MERR_NONE) {
    const uint32_t length = segmentLength - 8;
    auto* payload = static_cast<uint8_t*>(MMemAlloc(nullptr, length));
    result = kExifNotFound;
    if (payload != nullptr && src.Read(payload, length) == length &&
        MeParseExifIfds(payload, length, record) == 0) {
      result = MERR_NONE;
    }
    MMemFree(nullptr, payload);
  }
  if (result != MERR_NONE) {
    MeFreeExifInfo(record);
    return result;
  }
  *out = record;
  return MERR_NONE;
}

}  // namespace opta_exif

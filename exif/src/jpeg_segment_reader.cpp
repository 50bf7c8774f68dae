// Reading side of the JPEG container: collects the metadata segments of
// a JPEG into one buffer (the segment list), takes the IFD1 thumbnail out
// of the EXIF APP1 and gathers the extern data of the APP2 "FPXR"
// segments. Every length and offset is checked against the bytes that
// are there.
#include <cstring>

#include "exif/mexif_jpeg_segments.h"
#include "exif_readers.h"
#include "platform/mmem.h"

namespace opta_exif {
namespace {

// APP0, APP1, APP2, APP12, APP13, APP14 and comment segments go into the list; the walks step over
// the rest by their length.
bool IsCollected(const uint8_t pair[2]) {
  if (pair[0] != 0xFF) return false;
  switch (pair[1]) {
    case 0xE0: case 0xE1: case 0xE2: case 0xEC: case 0xED: case 0xEE: case 0xFE: return true;
    default: return false;
  }
}

// EOI or SOS. Entropy-coded data follow the SOS segment, so the walk by lengths cannot go on past
// it.
bool IsEnd(const uint8_t pair[2]) { return pair[0] == 0xFF && (pair[1] == 0xD9 || pair[1] == 0xDA); }

uint32_t Be16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

// Reads of a TIFF structure inside [begin, end) of a buffer.
class BoundedTiff {
 public:
  // Both bounds, and the positions passed to the methods below, count from data, not from the TIFF
  // header; callers add the header's position themselves.
  BoundedTiff(const uint8_t* data, uint64_t begin, uint64_t end) : data_(data), begin_(begin), end_(end) {}
  void SetOrder(bool little) { little_ = little; }
  // Comparing n with the room left avoids the overflow that pos + n could have, and testing pos
  // against the end first keeps the subtraction from wrapping. With an end of 100, position 98 has
  // room for 2 bytes but not for 4.
  bool Fits(uint64_t pos, uint64_t n) const { return pos >= begin_ && pos <= end_ && n <= end_ - pos; }
  bool U16(uint64_t pos, uint32_t* v) const {
    if (!Fits(pos, 2)) return false;
    const uint8_t* p = data_ + pos;
    *v = little_ ? (p[0] | (uint32_t{p[1]} << 8)) : ((uint32_t{p[0]} << 8) | p[1]);
    return true;
  }
  bool U32(uint64_t pos, uint32_t* v) const {
    if (!Fits(pos, 4)) return false;
    const uint8_t* p = data_ + pos;
    *v = little_ ? (uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24))
                 : ((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]});
    return true;
  }

 private:
  const uint8_t* data_;
  uint64_t begin_, end_;
  bool little_ = true;
};

// The segment list of a source, released when it goes out of scope.
struct OwnedList {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  OwnedList() = default;
  // Copying is forbidden because two owners would free the same buffer.
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;
  ~OwnedList() { MMemFree(nullptr, data); }
};

}  // namespace

// Walks the segments twice, once to add up their sizes and once to copy them whole, markers and
// lengths included. A null list asks only for the size. A JPEG without such segments gives
// MERR_NONE, a null list and size 0, so callers must test the list too.
MERR_CODE GetExifData(ByteSource& src, uint8_t** list, uint32_t* size) {
  if (size == nullptr) return MERR_INVALID_PARAM;
  if (list != nullptr) *list = nullptr;
  *size = 0;
  uint8_t pair[2];
  if (src.Seek(kSeekBegin, 0) != 0) return MERR_STREAM_SEEK;
  if (src.Read(pair, 2) != 2) return MERR_STREAM_READ;
  if (pair[0] != 0xFF || pair[1] != 0xD8) return MERR_UNSUPPORTED;
  if (src.Read(pair, 2) != 2) return MERR_STREAM_READ;
  // A quantisation table directly after SOI counts as no metadata, and the walk is not started.
  if (pair[0] == 0xFF && pair[1] == 0xDB) return MERR_NONE;
  // Position of the first marker after SOI, whose two bytes have just been read; the copy walk
  // restarts here.
  const int64_t first = src.Tell() - 2;

  // Counting walk. Lengths below 2 cannot describe a segment.
  uint64_t total = 0;
  while (!IsEnd(pair)) {
    uint8_t len[2];
    if (src.Read(len, 2) != 2) return MERR_STREAM_READ;
    const uint32_t length = Be16(len);
    if (length < 2) return MERR_UNSUPPORTED;
    // The length field counts itself but not the marker. A length of 16 means 18 bytes in the
    // list, and 14 bytes to skip from here to the next marker.
    if (IsCollected(pair)) total += length + 2;
    if (src.Seek(kSeekCurrent, int64_t{length} - 2) != 0) return MERR_STREAM_SEEK;
    if (src.Read(pair, 2) != 2) return MERR_STREAM_READ;
  }
  // The size is handed back in 32 bits, so a larger sum is refused before the cast.
  if (total > 0xFFFFFFFFu) return MERR_UNSUPPORTED;
  if (total == 0 || list == nullptr) {
    *size = static_cast<uint32_t>(total);
    return MERR_NONE;
  }

  auto* buffer = static_cast<uint8_t*>(MMemAlloc(nullptr, total));
  if (buffer == nullptr) return MERR_NO_MEMORY;
  MERR_CODE result = MERR_NONE;
  uint64_t written = 0;
  if (src.Seek(kSeekBegin, first) != 0) result = MERR_STREAM_SEEK;
  // Copy walk over the same segments, up to the same end marker.
  while (result == MERR_NONE) {
    if (src.Read(pair, 2) != 2) { result = MERR_STREAM_READ; break; }
    if (IsEnd(pair)) break;
    uint8_t len[2];
    if (src.Read(len, 2) != 2) { result = MERR_STREAM_READ; break; }
    const uint32_t length = Be16(len);
    if (length < 2) { result = MERR_UNSUPPORTED; break; }
    if (!IsCollected(pair)) {
      if (src.Seek(kSeekCurrent, int64_t{length} - 2) != 0) result = MERR_STREAM_READ;
      continue;
    }
    // The buffer was sized by the first walk; this keeps the copy inside it should the source
    // deliver different bytes the second time.
    if (written + length + 2 > total) { result = MERR_UNSUPPORTED; break; }
    std::memcpy(buffer + written, pair, 2);
    std::memcpy(buffer + written + 2, len, 2);
    if (src.Read(buffer + written + 4, length - 2) != length - 2) { result = MERR_STREAM_READ; break; }
    written += length + 2;
  }
  // A shorter second walk would leave the end of the buffer unfilled, so the totals must agree
  // exactly.
  if (result == MERR_NONE && written != total) result = MERR_UNSUPPORTED;
  if (result != MERR_NONE) {
    MMemFree(nullptr, buffer);
    return result;
  }
  *list = buffer;
  *size = static_cast<uint32_t>(total);
  return MERR_NONE;
}

MERR_CODE ThumbnailFromList(const uint8_t* list, uint32_t listSize, uint8_t** thumbnail, int32_t* size) {
  // The EXIF APP1 of the list; the list was built from whole segments,
  // and every step is still checked against its end.
  uint64_t p = 0;
  bool found = false;
  while (p + 4 <= listSize) {
    const uint32_t length = Be16(list + p + 2);
    // Ten bytes are needed: marker, length and the six-byte identifier. Another APP1, such as an
    // XMP packet, does not match and is passed over.
    const bool exif = list[p + 1] == 0xE1 && length >= 6 && p + 10 <= listSize &&
                      std::memcmp(list + p + 4, "Exif\0\0", 6) == 0;
    if (exif) {
      found = true;
      break;
    }
    p += uint64_t{length} + 2;
  }
  if (!found) return MERR_UNSUPPORTED;
  const uint32_t app1Length = Be16(list + p + 2);
  // The length starts counting after the two marker bytes, hence the 2. This end bounds the TIFF
  // reads and the thumbnail below.
  const uint64_t segEnd = p + 2 + app1Length;
  if (segEnd > listSize) return MERR_UNSUPPORTED;
  BoundedTiff tiff(list, p, segEnd);
  if (!tiff.Fits(p + 4, 4) || std::memcmp(list + p + 4, "Exif", 4) != 0) return MERR_UNSUPPORTED;
  // The TIFF header follows the ten bytes of marker, length and identifier. Offsets stored in the
  // TIFF structure count from here.
  const uint64_t base = p + 10;
  if (!tiff.Fits(base, 8)) return MERR_UNSUPPORTED;
  // Must precede the first number read. A mark other than "II" is taken as big-endian.
  tiff.SetOrder(list[base] == 'I' && list[base + 1] == 'I');

  uint32_t ifd0 = 0, count = 0, ifd1 = 0;
  if (!tiff.U32(base + 4, &ifd0)) return MERR_UNSUPPORTED;
  if (!tiff.U16(base + ifd0, &count)) return MERR_UNSUPPORTED;
  // The link to IFD1 follows the 2-byte count and the 12-byte entries. With IFD0 at 8 and 3
  // entries it lies at base + 46.
  if (!tiff.U32(base + ifd0 + 2 + uint64_t{count} * 12, &ifd1)) return MERR_UNSUPPORTED;
  // Zero means that there is no IFD1, and so no thumbnail.
  if (ifd1 == 0 || ifd1 > app1Length) return MERR_UNSUPPORTED;
  if (!tiff.U16(base + ifd1, &count)) return MERR_UNSUPPORTED;

  bool haveStart = false;
  uint64_t start = 0;
  uint32_t length = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t e = base + ifd1 + 2 + uint64_t{i} * 12;
    uint32_t tag = 0, type = 0, value = 0;
    if (!tiff.U16(e, &tag) || !tiff.U16(e + 2, &type)) return MERR_UNSUPPORTED;
    // A SHORT fills only the first two of the four value bytes. Read as four bytes in big-endian
    // order, 0x1234 would come out as 0x12340000.
    const bool ok = type == 3 ? tiff.U16(e + 8, &value) : tiff.U32(e + 8, &value);
    if (!ok) return MERR_UNSUPPORTED;
    if (tag == 0x0201) {
      haveStart = true;
      start = base + value;
    } else if (tag == 0x0202) {
      length = value;
    }
  }
  if (!haveStart) return MERR_UNSUPPORTED;
  // The thumbnail must lie inside the APP1 segment; a missing length
  // runs to the segment's end.
  if (start >= segEnd) return kThumbnailOutside;
  // With 1000 bytes left in the segment, a length of 0 takes all 1000, 600 takes 600, and 1200 is
  // refused.
  const uint64_t available = segEnd - start;
  if (length > available) return kThumbnailOutside;
  const uint64_t take = length == 0 ? available : length;
  if (take > 0x7FFFFFFF) return kThumbnailOutside;
  auto* copy = static_cast<uint8_t*>(MMemAlloc(nullptr, take));
  if (copy == nullptr) return MERR_NO_MEMORY;
  // The thumbnail gets a buffer of its own because GetThumbnailData releases the list on return.
  std::memcpy(copy, list + start, take);
  *thumbnail = copy;
  *size = static_cast<int32_t>(take);
  return MERR_NONE;
}

MERR_CODE GetThumbnailData(ByteSource& src, uint8_t** thumbnail, int32_t* size) {
  if (thumbnail == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  *thumbnail = nullptr;
  *size = 0;
  OwnedList list;
  const MERR_CODE r = GetExifData(src, &list.data, &list.size);
  if (r != MERR_NONE) return r;
  // A null list after success means the JPEG had no collected segments.
  return list.data == nullptr ? MERR_UNSUPPORTED : ThumbnailFromList(list.data, list.size, thumbnail, size);
}

// Joins the chunks in the order of their segments: a checking walk adds up the sizes, a second one
// copies. The outputs stay null and 0 on failure.
MERR_CODE GetExternStreamData(ByteSource& src, uint8_t** data, uint32_t* size) {
  if (data == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  *data = nullptr;
  *size = 0;
  OwnedList owned;
  const MERR_CODE r = GetExifData(src, &owned.data, &owned.size);
  if (r != MERR_NONE) return r;
  const uint8_t* list = owned.data;
  const uint32_t listSize = owned.size;
  // A collected APP2 carries its chunk from byte 17 of the segment on,
  // so its length must be at least 15.
  uint64_t total = 0;
  bool anyApp2 = false;
  MERR_CODE result = MERR_NONE;
  for (uint64_t p = 0; p + 4 <= listSize;) {
    const uint32_t length = Be16(list + p + 2);
    const uint64_t segEnd = p + 2 + length;
    if (segEnd > listSize) { result = MERR_UNSUPPORTED; break; }
    // Unlike ThumbnailFromList, this walk does not pass over an APP1 without the "Exif" identifier
    // but ends with MERR_UNSUPPORTED.
    if (list[p + 1] == 0xE1 && (length < 6 || std::memcmp(list + p + 4, "Exif", 4) != 0)) { result = MERR_UNSUPPORTED; break; }
    if (list[p + 1] == 0xE2) {
      if (length < 15 || std::memcmp(list + p + 4, "FPXR", 4) != 0) { result = MERR_UNSUPPORTED; break; }
      anyApp2 = true;
      // Of the 17 bytes before the chunk, the length counts all but the marker. A length of 1015
      // gives 1000 chunk bytes, and 15 gives none.
      total += length - 15;
    }
    p = segEnd;
  }
  // An empty list also ends here, since the loop never ran.
  if (result == MERR_NONE && (!anyApp2 || total == 0)) result = MERR_UNSUPPORTED;
  uint8_t* out = nullptr;
  if (result == MERR_NONE) {
    out = static_cast<uint8_t*>(MMemAlloc(nullptr, total));
    if (out == nullptr) result = MERR_NO_MEMORY;
  }
  if (result == MERR_NONE) {
    uint64_t written = 0;
    // This walk repeats no checks; it relies on the first one having accepted every segment of the
    // same list.
    for (uint64_t p = 0; p + 4 <= listSize;) {
      const uint32_t length = Be16(list + p + 2);
      if (list[p + 1] == 0xE2) {
        std::memcpy(out + written, list + p + 17, length - 15);
        written += length - 15;
      }
      p += uint64_t{length} + 2;
    }
    *data = out;
    *size = static_cast<uint32_t>(total);
  }
  return result;
}

}  // namespace opta_exif

using namespace opta_exif;

void MeFreeThumbnailData(uint8_t* buffer) { MMemFree(nullptr, buffer); }

void MeFreeExifData(uint8_t* buffer) { MMemFree(nullptr, buffer); }

// Halves the request until an allocation succeeds, so callers must use the returned *size, not the
// one they asked for. If 65536 fails and 32768 succeeds, *size is 32768. After total failure *size
// is 0 and the result null.
uint8_t* MeAllocHalving(uint32_t* size) {
  if (size == nullptr) return nullptr;
  while (*size > 0) {
    auto* p = static_cast<uint8_t*>(MMemAlloc(nullptr, *size));
    if (p != nullptr) return p;
    *size /= 2;
  }
  return nullptr;
}

void MeFreeWork(uint8_t* buffer) { MMemFree(nullptr, buffer); }

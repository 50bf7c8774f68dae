// Patches of EXIF bytes held in memory (whole segments, as the APP1
// writer makes them): removing an APP0, setting the APP1 length, writing
// the frame size into PixelXDimension and PixelYDimension, and swapping
// the IFD1 thumbnail. Every read is checked against the segment it lies
// in.
#include <cstring>

#include "exif/mexif_writer.h"
#include "exif_byte_order.h"
#include "exif_tag_slots.h"
#include "jpeg_segment_walk.h"
#include "platform/mmem.h"

namespace opta_exif {
namespace {

constexpr uint32_t kTiffBaseInApp1 = 10;  // marker, length, "Exif\0\0"
constexpr uint32_t kEntrySize = 12;

// Offset of the first segment with the marker, walking while a whole
// head is there and each length stays inside the bytes; -1 when none.
int64_t FindMarker(const uint8_t* bytes, uint64_t size, uint8_t marker) {
  uint64_t p = 0;
  while (p + kSegmentHeadSize <= size && bytes[p] == 0xFF) {
    const uint32_t length = GetBe16(bytes + p + 2);
    if (length < 2 || p + 2 + length > size) return -1;
    if (bytes[p + 1] == marker) return static_cast<int64_t>(p);
    p += length + 2;
  }
  return -1;
}

// A TIFF structure inside one APP1 segment [begin, end) of a buffer.
class TiffView {
 public:
  TiffView(uint8_t* data, uint64_t app1, uint64_t end)
      : data_(data), base_(app1 + kTiffBaseInApp1), end_(end),
        little_(base_ + 2 <= end && data[base_] == 'I' && data[base_ + 1] == 'I') {}
  bool Fits(uint64_t tiffOffset, uint64_t n) const {
    return base_ + tiffOffset <= end_ && n <= end_ - base_ - tiffOffset;
  }
  bool U16(uint64_t at, uint32_t* v) const {
    if (!Fits(at, 2)) return false;
    *v = GetU16(data_ + base_ + at, little_);
    return true;
  }
  bool U32(uint64_t at, uint32_t* v) const {
    if (!Fits(at, 4)) return false;
    *v = GetU32(data_ + base_ + at, little_);
    return true;
  }
  uint64_t base() const { return base_; }
  bool little() const { return little_; }
  uint8_t* At(uint64_t at) const { return data_ + base_ + at; }

  // TIFF offset of the entry of a tag in the IFD at `ifd`, or 0.
  uint64_t FindEntry(uint32_t ifd, uint32_t tag) const {
    uint32_t count = 0;
    if (!U16(ifd, &count)) return 0;
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t e = uint64_t{ifd} + 2 + uint64_t{i} * kEntrySize;
      uint32_t t = 0;
      if (!Fits(e, kEntrySize) || !U16(e, &t)) return 0;
      if (t == tag) return e;
    }
    return 0;
  }
  // The next-IFD offset of the IFD at `ifd`.
  bool Next(uint32_t ifd, uint32_t* next) const {
    uint32_t count = 0;
    return U16(ifd, &count) && U32(uint64_t{ifd} + 2 + uint64_t{count} * kEntrySize, next);
  }
  // Writes a number into an entry's value field in the entry's type.
  void PutNumber(uint64_t entry, uint32_t v) const {
    uint32_t type = 0;
    U16(entry + 2, &type);
    if (type == kTiffShort) PutU16(At(entry + 8), v, little_);
    else PutU32(At(entry + 8), v, little_);
  }

 private:
  uint8_t* data_;
  uint64_t base_, end_;
  bool little_;
};

bool IsExifApp1At(const uint8_t* bytes, uint64_t app1, uint64_t end) {
  return app1 + kTiffBaseInApp1 <= end && std::memcmp(bytes + app1 + 4, "Exif", 4) == 0;
}

}  // namespace
}  // namespace opta_exif

using namespace opta_exif;

uint32_t MeStripApp0(uint8_t* bytes, uint32_t size) {
  if (bytes == nullptr) return size;
  const int64_t app0 = FindMarker(bytes, size, kMarkerApp0);
  if (app0 < 0) return size;
  const uint32_t segment = GetBe16(bytes + app0 + 2) + 2;
  std::memmove(bytes + app0, bytes + app0 + segment, size - app0 - segment);
  return size - segment;
}

uint32_t MeApp0Length(const uint8_t* bytes, int32_t size) {
  if (bytes == nullptr || size < 1) return 0;
  const int64_t app0 = FindMarker(bytes, static_cast<uint64_t>(size), kMarkerApp0);
  return app0 < 0 ? 0 : GetBe16(bytes + app0 + 2) + 2;
}

int32_t MeSetApp1Length(uint8_t* bytes, uint16_t size) {
  // The APP1 must lie inside the span it is to cover.
  if (bytes == nullptr) return 0;
  const int64_t app1 = FindMarker(bytes, size, kMarkerApp1);
  if (app1 < 0 || size - app1 < kSegmentHeadSize) return 0;
  PutBe16(bytes + app1 + 2, static_cast<uint32_t>(size - app1 - 2));
  return 1;
}

void MeReplaceImageSize(uint8_t* bytes, uint32_t size, uint32_t width, uint32_t height) {
  if (bytes == nullptr) return;
  const int64_t app1 = FindMarker(bytes, size, kMarkerApp1);
  if (app1 < 0) return;
  const uint64_t end = static_cast<uint64_t>(app1) + 2 + GetBe16(bytes + app1 + 2);
  if (!IsExifApp1At(bytes, static_cast<uint64_t>(app1), end)) return;
  TiffView tiff(bytes, static_cast<uint64_t>(app1), end);
  uint32_t ifd0 = 0, exifIfd = 0;
  if (!tiff.U32(4, &ifd0)) return;
  const uint64_t pointer = tiff.FindEntry(ifd0, kTagExifIFDPointer);
  if (pointer == 0 || !tiff.U32(pointer + 8, &exifIfd)) return;
  const uint64_t x = tiff.FindEntry(exifIfd, kTagPixelXDimension);
  const uint64_t y = tiff.FindEntry(exifIfd, kTagPixelYDimension);
  if (x != 0) tiff.PutNumber(x, width);
  if (y != 0) tiff.PutNumber(y, height);
}

MERR_CODE MeReplaceThumbnailInExif(uint8_t** bytes, uint32_t* size, const uint8_t* thumbnail,
                                   uint32_t thumbnailSize) {
  if (bytes == nullptr || *bytes == nullptr || size == nullptr || thumbnail == nullptr) return MERR_UNSUPPORTED;
  uint8_t* old = *bytes;
  const int64_t app1 = FindMarker(old, *size, kMarkerApp1);
  if (app1 < 0) return MERR_UNSUPPORTED;
  const uint64_t app1End = static_cast<uint64_t>(app1) + 2 + GetBe16(old + app1 + 2);
  if (!IsExifApp1At(old, static_cast<uint64_t>(app1), app1End)) return MERR_UNSUPPORTED;
  TiffView tiff(old, static_cast<uint64_t>(app1), app1End);
  uint32_t ifd0 = 0, ifd1 = 0, start = 0;
  if (!tiff.U32(4, &ifd0) || !tiff.Next(ifd0, &ifd1)) return MERR_UNSUPPORTED;
  if (ifd1 == 0 || !tiff.Fits(ifd1, 2)) return MERR_NONE;
  const uint64_t startEntry = tiff.FindEntry(ifd1, kTagJPEGInterchangeFormat);
  if (startEntry == 0) return MERR_NONE;
  if (!tiff.U32(startEntry + 8, &start)) return MERR_UNSUPPORTED;
  const uint64_t thumbAt = tiff.base() + start;
  if (thumbAt >= app1End) return MERR_UNSUPPORTED;
  const uint64_t newApp1Length = thumbAt + thumbnailSize - static_cast<uint64_t>(app1) - 2;
  if (newApp1Length > MEXIF_MAX_SEGMENT_LENGTH) return MERR_UNSUPPORTED;

  const uint64_t after = *size - app1End;
  const uint64_t total = thumbAt + thumbnailSize + after;
  auto* fresh = static_cast<uint8_t*>(MMemAlloc(nullptr, total));
  if (fresh == nullptr) return MERR_NO_MEMORY;
  const uint64_t lengthEntry = tiff.FindEntry(ifd1, kTagJPEGInterchangeFormatLength);
  if (lengthEntry != 0) tiff.PutNumber(lengthEntry, thumbnailSize);
  std::memcpy(fresh, old, thumbAt);
  std::memcpy(fresh + thumbAt, thumbnail, thumbnailSize);
  std::memcpy(fresh + thumbAt + thumbnailSize, old + app1End, after);
  PutBe16(fresh + app1 + 2, static_cast<uint32_t>(newApp1Length));
  MMemFree(nullptr, old);
  *bytes = fresh;
  *size = static_cast<uint32_t>(total);
  return MERR_NONE;
}

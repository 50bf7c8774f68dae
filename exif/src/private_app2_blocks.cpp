// Private blocks in APP2 "FPXR" "QM" segments: a block of data bytes,
// optionally followed by reserve segments of 0xFF bytes up to a larger
// total, written into a caller's buffer and gathered back out of a
// segment list. Every length read from a list is checked against it.
#include <cstring>

#include "exif/mexif_private_blocks.h"
#include "exif_byte_order.h"
#include "jpeg_segment_walk.h"
#include "platform/mmem.h"

namespace opta_exif {
namespace {

constexpr uint32_t kBlockHeadSize = 22;
constexpr uint32_t kChunkMax = 65514;
constexpr uint32_t kIndexAt = 14;
constexpr uint32_t kTotalAt = 16;
constexpr uint32_t kSequenceAt = 20;

uint64_t Segments(uint64_t bytes) { return (bytes + kChunkMax - 1) / kChunkMax; }

uint8_t* WriteSegment(uint8_t* p, uint32_t index, uint32_t total, uint32_t sequence, const uint8_t* data,
                      uint32_t n) {
  p[0] = 0xFF;
  p[1] = kMarkerApp2;
  PutBe16(p + 2, kBlockHeadSize - 2 + n);
  std::memcpy(p + 4, "FPXR\0\0QM\0\0", 10);
  PutLe16(p + kIndexAt, index);
  PutLe32(p + kTotalAt, total);
  PutLe16(p + kSequenceAt, sequence);
  if (data != nullptr) std::memcpy(p + kBlockHeadSize, data, n);
  else std::memset(p + kBlockHeadSize, 0xFF, n);
  return p + kBlockHeadSize + n;
}

// Walks the list's segments; calls visit(segment start, length) for each
// APP2 of the block. false when the list is malformed or holds an APP2
// that is not a private block segment.
template <typename Visit>
bool ForEachBlockSegment(const uint8_t* list, uint32_t listSize, uint32_t index, Visit visit) {
  uint64_t p = 0;
  while (p < listSize) {
    if (listSize - p < kSegmentHeadSize || list[p] != 0xFF) return false;
    const uint32_t length = GetBe16(list + p + 2);
    if (length < 2 || p + 2 + length > listSize) return false;
    if (list[p + 1] == kMarkerApp2) {
      if (length < kBlockHeadSize - 2 || std::memcmp(list + p + 4, "FPXR", 4) != 0) return false;
      if (GetLe16(list + p + kIndexAt) == index) visit(list + p, length);
    }
    p += length + 2;
  }
  return true;
}

}  // namespace
}  // namespace opta_exif

using namespace opta_exif;

MERR_CODE MeWriteExifApp2(uint8_t* destination, uint32_t destinationSize, uint32_t blockIndex, const uint8_t* data,
                          uint32_t size, uint32_t total) {
  if (destination == nullptr || (data == nullptr && size > 0) || total < size) return MERR_INVALID_PARAM;
  const uint64_t dataSegments = Segments(size);
  const uint64_t reserveSegments = Segments(total - size);
  if ((dataSegments + reserveSegments) * kBlockHeadSize + total > destinationSize) return MERR_INVALID_PARAM;
  uint8_t* p = destination;
  uint32_t sequence = 0;
  for (uint32_t done = 0; done < size; done += kChunkMax) {
    const uint32_t n = size - done < kChunkMax ? size - done : kChunkMax;
    p = WriteSegment(p, blockIndex, total, sequence++, data + done, n);
  }
  const uint32_t reserve = total - size;
  for (uint32_t done = 0; done < reserve; done += kChunkMax) {
    const uint32_t n = reserve - done < kChunkMax ? reserve - done : kChunkMax;
    p = WriteSegment(p, 0, total, sequence++, nullptr, n);
  }
  return MERR_NONE;
}

MERR_CODE MeReadExifApp2(const uint8_t* list, uint32_t listSize, uint32_t blockIndex, uint8_t** data,
                         uint32_t* size, uint32_t* total) {
  if (list == nullptr || data == nullptr || size == nullptr || total == nullptr) return MERR_INVALID_PARAM;
  *data = nullptr;
  *size = 0;
  *total = 0;
  uint64_t bytes = 0;
  const auto count = [&](const uint8_t*, uint32_t length) { bytes += length - (kBlockHeadSize - 2); };
  if (!ForEachBlockSegment(list, listSize, blockIndex, count) || bytes == 0) return MERR_UNSUPPORTED;
  auto* out = static_cast<uint8_t*>(MMemAlloc(nullptr, bytes));
  if (out == nullptr) return MERR_NO_MEMORY;
  uint64_t written = 0;
  uint32_t declared = 0;
  const auto copy = [&](const uint8_t* seg, uint32_t length) {
    const uint32_t n = length - (kBlockHeadSize - 2);
    std::memcpy(out + written, seg + kBlockHeadSize, n);
    written += n;
    declared = GetLe32(seg + kTotalAt);
  };
  ForEachBlockSegment(list, listSize, blockIndex, copy);
  // The total a block reserves is never smaller than its data.
  if (declared < bytes) {
    MMemFree(nullptr, out);
    return MERR_UNSUPPORTED;
  }
  *data = out;
  *size = static_cast<uint32_t>(bytes);
  *total = declared;
  return MERR_NONE;
}

// libFuzzer target: the EXIF library's file-level readers over arbitrary
// bytes (segment list, IFD1 thumbnail copy, APP2 extern data, the SOF
// readers), the EXIF record of the first APP1 and every tag slot read
// through the tag access functions, then written back with bytes taken
// from the input and read again.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <cstring>
#include <vector>

#include "exif/mexif_info.h"
#include "exif/mexif_jpeg_segments.h"
#include "exif_tag_slots.h"
#include "platform/mstream.h"

namespace {

MStream* Open(const uint8_t* data, size_t size) {
  static uint8_t empty = 0;
  return MStreamOpenFromMemoryBlock(size > 0 ? const_cast<uint8_t*>(data) : &empty,
                                    static_cast<int64_t>(size));
}

// Reads one field twice: the size query, then into a buffer of that size.
void ReadField(MEXIF_INFO* record, uint32_t id) {
  MeIsTagHas(record, id);
  uint32_t n = 0;
  if (MeGetExifFieldData(record, id, nullptr, &n) != 0 || n == 0 || n > (1u << 20)) return;
  std::vector<uint8_t> buf(n);
  MeGetExifFieldData(record, id, buf.data(), &n);
  // A buffer one byte short must be refused, never overrun.
  if (n > 1) {
    std::vector<uint8_t> shorter(n - 1);
    uint32_t m = n - 1;
    MeGetExifFieldData(record, id, shorter.data(), &m);
  }
}

void RecordReads(MStream* s, const uint8_t* data, size_t size) {
  MEXIF_INFO* record = nullptr;
  if (MeGetExifInfo(s, &record, 1) != 0 || record == nullptr) return;
  bExistGps(record);
  bExistInteroperabilty(record);
  for (const opta_exif::TagSlot& slot : opta_exif::kTagSlots) ReadField(record, slot.id);
  for (uint32_t id : {QME_EXIF_INTEROP_INDEX, QME_EXIF_INTEROP_VERSION, QME_EXIF_THUMB_ORIENTATION})
    ReadField(record, id);
  // Writes: the value bytes come from the input's tail.
  const size_t take = size < 40 ? size : 40;
  const uint8_t* value = data + (size - take);
  for (const opta_exif::TagSlot& slot : opta_exif::kTagSlots) {
    const uint32_t fixed = opta_exif::FixedSize(slot.form);
    const uint32_t n = fixed != 0 ? fixed : static_cast<uint32_t>(take);
    if (n <= take) MeSetExifFieldData(record, slot.id, take > 0 ? value : nullptr, n);
    MeSetDeleteTagFlag(record, slot.id, take & 1);
  }
  MeUpdateTagLengthAll(record);
  for (const opta_exif::TagSlot& slot : opta_exif::kTagSlots) ReadField(record, slot.id);
  MeFreeExifInfo(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MStream* s = Open(data, size);
  if (s == nullptr) return 0;

  uint32_t n = 0;
  if (MeGetExifData(s, nullptr, &n) == 0) {
    uint8_t* list = nullptr;
    MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
    if (MeGetExifData(s, &list, &n) == 0) MeFreeExifData(list);
  }
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  uint8_t* thumb = nullptr;
  int32_t thumbSize = 0;
  if (MeGetThumbnailData(s, &thumb, &thumbSize) == 0) MeFreeThumbnailData(thumb);
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  uint8_t* ext = nullptr;
  if (MeGetExternStreamData(s, &ext, &n) == 0) MeFreeExifData(ext);

  uint32_t w = 0, h = 0, bits = 0;
  int64_t baseline = 0;
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  MeFindSofInfoChecked(s, &w, &h, &bits, &baseline);
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  MeFindSofInfo(s, &w, &h, &bits, &baseline);

  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  RecordReads(s, data, size);
  MStreamClose(s);

  // The IFD parser straight over the bytes, as an APP1 payload.
  MEXIF_INFO* blank = nullptr;
  if (MeCreateExifInfo(reinterpret_cast<void**>(&blank), 1) == 0 && blank != nullptr) {
    std::vector<uint8_t> payload(data, data + size);
    MeParseExifIfds(payload.empty() ? nullptr : payload.data(), static_cast<uint32_t>(payload.size()),
                    blank);
    for (const opta_exif::TagSlot& slot : opta_exif::kTagSlots) ReadField(blank, slot.id);
    MeFreeExifInfo(blank);
  }
  return 0;
}

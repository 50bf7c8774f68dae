// The KLVM block: a little-endian header, a table of entries and the
// data of its two fields, kept at the end of a file with a 20-byte
// footer (the block's header and the distance from the block's first
// byte to the end of the file). Its parser, serialiser, field access,
// footer locator, writer and reader. Every count, offset and length read
// from a block or a footer is checked against the bytes that are there.
#include <cstring>

#include "exif/mexif_private_blocks.h"
#include "exif_byte_order.h"
#include "exif_writers.h"
#include "platform/mmem.h"

namespace opta_exif {
namespace {

constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kFooterSize = 20;
constexpr uint32_t kVersion = 0x0101;
constexpr uint8_t kEoi[2] = {0xFF, 0xD9};

bool HasKlvmHeader(const uint8_t* p) { return std::memcmp(p, "KLVM", 4) == 0 && GetLe16(p + 4) == kHeaderSize; }

struct Field {
  uint32_t id;
  const uint8_t* data;
  uint32_t size;
};

// The fields a record holds, in the order they are written.
int HeldFields(const MEKLVM_INFO* r, Field out[2]) {
  int n = 0;
  if (r->Data1001 != nullptr && r->Size1001 > 0) out[n++] = Field{MEKLVM_FIELD_1, r->Data1001, r->Size1001};
  if (r->Data1002 != nullptr && r->Size1002 > 0) out[n++] = Field{MEKLVM_FIELD_2, r->Data1002, r->Size1002};
  return n;
}

void ReleaseField(uint8_t** data, uint32_t* size) {
  MMemFree(nullptr, *data);
  *data = nullptr;
  *size = 0;
}

MERR_CODE ReplaceField(uint8_t** data, uint32_t* size, const void* buffer, int32_t n) {
  if (buffer == nullptr || n <= 0) {
    ReleaseField(data, size);
    return MERR_NONE;
  }
  auto* copy = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<uint64_t>(n)));
  if (copy == nullptr) return MERR_NO_MEMORY;
  std::memcpy(copy, buffer, static_cast<size_t>(n));
  MMemFree(nullptr, *data);
  *data = copy;
  *size = static_cast<uint32_t>(n);
  return MERR_NONE;
}

bool ReadAt(MStream* s, uint64_t at, void* buffer, uint64_t n) {
  return MStreamSeek(s, MSTREAM_SEEK_BEGIN, static_cast<int64_t>(at)) == 0 && MStreamRead(s, buffer, n) == n;
}

// Footer check: a KLVM header, a distance that leaves room for the
// block's header and the footer inside the stream, and the same header
// at the block's start.
MERR_CODE FindFooter(MStream* s, uint64_t streamSize, uint64_t* offset) {
  *offset = streamSize;
  uint8_t footer[kFooterSize];
  if (streamSize <= kFooterSize || !ReadAt(s, streamSize - kFooterSize, footer, kFooterSize)) return MERR_UNSUPPORTED;
  if (!HasKlvmHeader(footer)) return MERR_UNSUPPORTED;
  const uint32_t distance = GetLe32(footer + kHeaderSize);
  if (distance < kHeaderSize + kFooterSize || distance > streamSize) return MERR_UNSUPPORTED;
  const uint64_t at = streamSize - distance;
  uint8_t head[kHeaderSize];
  if (at == 0 || !ReadAt(s, at, head, kHeaderSize) || !HasKlvmHeader(head)) return MERR_UNSUPPORTED;
  *offset = at;
  return MERR_NONE;
}

}  // namespace
}  // namespace opta_exif

using namespace opta_exif;

MERR_CODE MeCreateKLVMInfo(MEKLVM_INFO** out, const uint8_t* block, uint32_t blockSize) {
  if (out == nullptr) return MERR_INVALID_PARAM;
  *out = static_cast<MEKLVM_INFO*>(MMemAlloc(nullptr, sizeof(MEKLVM_INFO)));
  if (*out == nullptr) return MERR_NO_MEMORY;
  MEKLVM_INFO* r = *out;
  *r = MEKLVM_INFO{};
  if (block == nullptr || blockSize <= kHeaderSize) return MERR_NONE;
  if (!HasKlvmHeader(block)) return MERR_INVALID_PARAM;
  if (GetLe16(block + 6) != kVersion) return MERR_NONE;
  const uint32_t count = GetLe16(block + 8);
  if (kHeaderSize + uint64_t{count} * kEntrySize > blockSize) return MERR_INVALID_PARAM;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = block + kHeaderSize + i * kEntrySize;
    const uint32_t id = GetLe16(e);
    const uint32_t length = GetLe32(e + 4);
    const uint32_t at = GetLe32(e + 8);
    // An entry whose data reach outside the block is left out.
    if (length == 0 || at > blockSize || length > blockSize - at) continue;
    MERR_CODE res = MERR_NONE;
    if (id == MEKLVM_FIELD_1) res = ReplaceField(&r->Data1001, &r->Size1001, block + at, static_cast<int32_t>(length));
    else if (id == MEKLVM_FIELD_2) res = ReplaceField(&r->Data1002, &r->Size1002, block + at, static_cast<int32_t>(length));
    if (res != MERR_NONE) return res;
  }
  return MERR_NONE;
}

MERR_CODE MeGetKLVMFieldData(const MEKLVM_INFO* record, uint32_t id, void* buffer, uint32_t* size) {
  if (record == nullptr) return MERR_INVALID_PARAM;
  const uint8_t* data = nullptr;
  uint32_t held = 0;
  if (id == MEKLVM_FIELD_1) {
    data = record->Data1001;
    held = record->Size1001;
  } else if (id == MEKLVM_FIELD_2) {
    data = record->Data1002;
    held = record->Size1002;
  } else {
    return MERR_NONE;
  }
  if (buffer == nullptr) {
    if (size != nullptr) *size = held;
    return MERR_NONE;
  }
  if (size != nullptr && *size < held) return MERR_INVALID_PARAM;
  if (held > 0) std::memcpy(buffer, data, held);
  if (size != nullptr && id == MEKLVM_FIELD_1) *size = held;
  return MERR_NONE;
}

MERR_CODE MeSetKLVMFieldData(MEKLVM_INFO* record, uint32_t id, const void* buffer, int32_t size) {
  if (record == nullptr) return MERR_INVALID_PARAM;
  if (id == MEKLVM_FIELD_1) return ReplaceField(&record->Data1001, &record->Size1001, buffer, size);
  if (id == MEKLVM_FIELD_2) return ReplaceField(&record->Data1002, &record->Size1002, buffer, size);
  return MERR_NONE;
}

MERR_CODE MeMakeKLVMData(const MEKLVM_INFO* record, uint8_t** block, uint32_t* size) {
  if (block != nullptr) *block = nullptr;
  if (size != nullptr) *size = 0;
  if (record == nullptr || block == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  Field fields[2];
  const int count = HeldFields(record, fields);
  uint64_t total = kHeaderSize + uint64_t{kEntrySize} * count;
  for (int i = 0; i < count; ++i) total += fields[i].size;
  if (total > 0xFFFFFFFFu - kFooterSize) return MERR_INVALID_PARAM;
  *size = static_cast<uint32_t>(total);
  auto* out = static_cast<uint8_t*>(MMemAlloc(nullptr, total));
  if (out == nullptr) return MERR_NO_MEMORY;
  std::memset(out, 0, total);
  std::memcpy(out, "KLVM", 4);
  PutLe16(out + 4, kHeaderSize);
  PutLe16(out + 6, kVersion);
  PutLe16(out + 8, static_cast<uint32_t>(count));
  // Every field is written with its entry, small ones too.
  uint32_t data = kHeaderSize + kEntrySize * count;
  for (int i = 0; i < count; ++i) {
    uint8_t* e = out + kHeaderSize + kEntrySize * i;
    PutLe16(e, fields[i].id);
    PutLe32(e + 4, fields[i].size);
    PutLe32(e + 8, data);
    std::memcpy(out + data, fields[i].data, fields[i].size);
    data += fields[i].size;
  }
  *block = out;
  return MERR_NONE;
}

MERR_CODE MeDestoryKLVMInfo(MEKLVM_INFO* record) {
  if (record == nullptr) return MERR_NONE;
  MMemFree(nullptr, record->Data1001);
  MMemFree(nullptr, record->Data1002);
  MMemFree(nullptr, record);
  return MERR_NONE;
}

MERR_CODE MeFindKLVMFooter(MStream* stream, uint32_t* offset) {
  if (stream == nullptr || offset == nullptr) return MERR_INVALID_PARAM;
  const int64_t size = MStreamGetSize(stream);
  uint64_t at = 0;
  const MERR_CODE r = size < 0 ? MERR_UNSUPPORTED : FindFooter(stream, static_cast<uint64_t>(size), &at);
  *offset = static_cast<uint32_t>(r == MERR_NONE ? at : (size < 0 ? 0 : size));
  return r;
}

MERR_CODE MeAddedKLVMTOStream(MStream* stream, const uint8_t* block, uint32_t size) {
  if (stream == nullptr || block == nullptr || size <= kHeaderSize || !HasKlvmHeader(block)) {
    return MERR_INVALID_PARAM;
  }
  const int64_t signedSize = MStreamGetSize(stream);
  if (signedSize < 0) return MERR_STREAM_READ;
  const uint64_t streamSize = static_cast<uint64_t>(signedSize);
  // The block follows the JPEG's EOI: the one it replaces, or a first
  // block at the end of a stream that ends with EOI. A stream that ends
  // with an ext-EXIF trailer is refused, since the block would hide it.
  uint64_t offset = streamSize;
  FindFooter(stream, streamSize, &offset);
  uint8_t before[2];
  if (offset < 2 || !ReadAt(stream, offset - 2, before, 2) || std::memcmp(before, kEoi, 2) != 0) {
    return MERR_UNSUPPORTED;
  }
  const uint64_t used = offset + size;
  const uint64_t rest = streamSize > used + kFooterSize ? streamSize - used : kFooterSize;
  if (uint64_t{size} + rest > 0xFFFFFFFFu) return MERR_INVALID_PARAM;
  if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, static_cast<int64_t>(offset)) != 0) return MERR_STREAM_SEEK;
  if (MStreamWrite(stream, block, size) != size) return MERR_STREAM_WRITE;
  MERR_CODE r = WriteFill(stream, rest - kFooterSize, 0);
  if (r != MERR_NONE) return r;
  uint8_t footer[kFooterSize];
  std::memcpy(footer, block, kHeaderSize);
  PutLe32(footer + kHeaderSize, static_cast<uint32_t>(size + rest));
  return MStreamWrite(stream, footer, kFooterSize) == kFooterSize ? MERR_NONE : MERR_STREAM_WRITE;
}

MERR_CODE MeReadKLVMFormStream(MStream* stream, uint8_t** block, uint32_t* size) {
  if (stream == nullptr || block == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  *block = nullptr;
  *size = 0;
  const int64_t streamSize = MStreamGetSize(stream);
  uint64_t offset = 0;
  if (streamSize < 0 || FindFooter(stream, static_cast<uint64_t>(streamSize), &offset) != MERR_NONE) {
    return MERR_UNSUPPORTED;
  }
  // The block with its padding and footer fills the rest of the stream.
  const uint64_t room = static_cast<uint64_t>(streamSize) - offset - kFooterSize;
  uint8_t head[kHeaderSize];
  if (!ReadAt(stream, offset, head, kHeaderSize)) return MERR_STREAM_READ;
  uint64_t total = kHeaderSize;
  if (GetLe16(head + 6) == kVersion) {
    const uint32_t count = GetLe16(head + 8);
    for (uint32_t i = 0; i < count && total <= room; ++i) {
      uint8_t e[kEntrySize];
      if (!ReadAt(stream, offset + kHeaderSize + uint64_t{i} * kEntrySize, e, kEntrySize)) return MERR_STREAM_READ;
      total += kEntrySize + uint64_t{GetLe32(e + 4)};
    }
  }
  if (total > room) return MERR_INVALID_PARAM;
  auto* out = static_cast<uint8_t*>(MMemAlloc(nullptr, total));
  if (out == nullptr) return MERR_NO_MEMORY;
  if (!ReadAt(stream, offset, out, total)) {
    MMemFree(nullptr, out);
    return MERR_STREAM_READ;
  }
  *block = out;
  *size = static_cast<uint32_t>(total);
  return MERR_NONE;
}

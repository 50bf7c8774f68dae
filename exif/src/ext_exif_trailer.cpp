// The ext-EXIF trailer: a record of private data appended after the
// JPEG's EOI that ends with its big-endian length and FF EA, its reader,
// its serialiser, its writer and its field access. The length read from
// a file is checked against the stream before anything is allocated.
#include <cstring>

#include "exif/mexif.h"
#include "exif/mexif_jpeg_segments.h"
#include "exif/mexif_private_blocks.h"
#include "exif_byte_order.h"
#include "exif_writers.h"
#include "platform/mmem.h"

namespace opta_exif {
namespace {

constexpr uint8_t kTrailerMarker1 = 0xFF;
constexpr uint8_t kTrailerMarker2 = 0xEA;
constexpr uint32_t kTrailerFixedLength = 10;  // length of a trailer without data
// Two more than kTrailerFixedLength, because the stored length leaves out the two closing marker
// bytes. With 5 data bytes the length is 15 and the trailer takes 17 bytes.
constexpr uint32_t kTrailerTailSize = 12;     // the fields after the data
// Distance from the end of the stream back to the length field: its 4 bytes plus the 2 marker
// bytes.
constexpr uint32_t kLengthFromEnd = 6;
constexpr uint8_t kEoi[2] = {0xFF, 0xD9};
// Keeps length + 2 inside 32 bits and a trailer buffer reasonable.
constexpr uint32_t kMaxTrailerData = 0x7FFFFFF0u;

// Writes *r only on failure. Callers rely on this: they preset *r, or leave it at MERR_NONE and
// test it afterwards.
bool ReadAt(MStream* s, uint64_t at, void* buffer, uint64_t n, MERR_CODE* r) {
  if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, static_cast<int64_t>(at)) != 0) {
    *r = MERR_STREAM_SEEK;
    return false;
  }
  if (MStreamRead(s, buffer, n) != n) {
    *r = MERR_STREAM_READ;
    return false;
  }
  return true;
}

// The record's fields after its data, in file order.
void WriteTail(const MEXIF_EXTINFO* rec, uint8_t* p) {
  // This field is little-endian while the length below is big-endian; the reader in
  // MeGetExtExifInfo must keep the same mix.
  PutLe16(p, rec->FieldC);
  p[2] = rec->FlagB;
  p[3] = rec->FlagA;
  p[4] = static_cast<uint8_t>(rec->Tag[0]);
  p[5] = static_cast<uint8_t>(rec->Tag[1]);
  PutBe32(p + 6, rec->Length);
  p[10] = rec->Marker1;
  p[11] = rec->Marker2;
}

// The length field of a well-formed trailer at the end of the stream:
// 0x1006 when the stream does not end with one or its length runs
// outside the stream.
MERR_CODE TrailerAtEnd(MStream* stream, uint64_t streamSize, uint32_t* length) {
  MERR_CODE r = MERR_STREAM_READ;
  uint8_t tail[kLengthFromEnd];
  // Twelve bytes is the smallest possible trailer, and the test also keeps the subtraction on the
  // next line from wrapping.
  if (streamSize < kTrailerFixedLength + 2) return MERR_STREAM_READ;
  if (!ReadAt(stream, streamSize - kLengthFromEnd, tail, sizeof tail, &r)) return r;
  if (tail[4] != kTrailerMarker1 || tail[5] != kTrailerMarker2) return MERR_STREAM_READ;
  const uint32_t l = GetBe32(tail);
  // The sum is made in 64 bits: a length of 0xFFFFFFFF plus 2 would wrap to 1 in 32 bits and pass.
  // The lower bound lets callers subtract kTrailerFixedLength without underflow.
  if (l < kTrailerFixedLength || uint64_t{l} + 2 > streamSize) return MERR_STREAM_READ;
  *length = l;
  return MERR_NONE;
}

}  // namespace
}  // namespace opta_exif

using namespace opta_exif;

// The new record has no data and a length of 10, so it can be serialised at once, to 12 bytes.
MERR_CODE MeCreateExtExifInfo(MEXIF_EXTINFO** out) {
  if (out == nullptr) return MERR_INVALID_PARAM;
  *out = static_cast<MEXIF_EXTINFO*>(MMemAlloc(nullptr, sizeof(MEXIF_EXTINFO)));
  if (*out == nullptr) return MERR_NO_MEMORY;
  **out = MEXIF_EXTINFO{kTrailerMarker1, kTrailerMarker2, kTrailerFixedLength, {'Q', 'M'}, 1, 0, 1, nullptr};
  return MERR_NONE;
}

// The record owns its Data buffer, so both go together. This also releases a half-filled record
// when reading fails.
void MeFreeExtExifInfo(MEXIF_EXTINFO* record) {
  if (record == nullptr) return;
  MMemFree(nullptr, record->Data);
  MMemFree(nullptr, record);
}

// Works backwards from the end of the stream. In a 1000-byte file with a length of 15, the tail is
// read at 988 and the 5 data bytes at 983. *out stays null unless the whole trailer was read.
MERR_CODE MeGetExtExifInfo(MStream* stream, MEXIF_EXTINFO** out) {
  if (stream == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  *out = nullptr;
  const int64_t size = MStreamGetSize(stream);
  uint32_t length = 0;
  MERR_CODE r = size < 0 ? MERR_STREAM_READ : TrailerAtEnd(stream, static_cast<uint64_t>(size), &length);
  if (r != MERR_NONE) return r;
  MEXIF_EXTINFO* rec = nullptr;
  r = MeCreateExtExifInfo(&rec);
  if (r != MERR_NONE) return r;
  const uint64_t end = static_cast<uint64_t>(size);
  uint8_t tail[kTrailerTailSize];
  const uint32_t dataSize = length - kTrailerFixedLength;
  if (dataSize > 0) {
    rec->Data = static_cast<uint8_t*>(MMemAlloc(nullptr, dataSize));
    if (rec->Data == nullptr) r = MERR_NO_MEMORY;
  }
  // An allocation failure above skips the reads. ReadAt leaves r at MERR_NONE on success, so the
  // one test after this block covers allocation, tail and data.
  if (r == MERR_NONE && ReadAt(stream, end - kTrailerTailSize, tail, sizeof tail, &r)) {
    rec->FieldC = static_cast<uint16_t>(GetLe16(tail));
    rec->FlagB = tail[2];
    rec->FlagA = tail[3];
    rec->Tag[0] = static_cast<char>(tail[4]);
    rec->Tag[1] = static_cast<char>(tail[5]);
    rec->Length = length;
    rec->Marker1 = tail[10];
    rec->Marker2 = tail[11];
    if (dataSize > 0) ReadAt(stream, end - length - 2, rec->Data, dataSize, &r);
  }
  if (r != MERR_NONE) {
    MeFreeExtExifInfo(rec);
    return r;
  }
  *out = rec;
  return MERR_NONE;
}

// The caller receives a newly allocated buffer of Length + 2 bytes, in the form
// MeAddExtExifToJpegFile accepts.
MERR_CODE MeMakeExtExifData(const MEXIF_EXTINFO* record, uint8_t** bytes, uint32_t* size) {
  if (record == nullptr || bytes == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  *bytes = nullptr;
  // The lower bound is tested first, since the subtraction would wrap for a length below 10. The
  // upper bound keeps Length + 2 at 0x7FFFFFFC or less.
  if (record->Length < kTrailerFixedLength || record->Length - kTrailerFixedLength > kMaxTrailerData) {
    return MERR_INVALID_PARAM;
  }
  *size = record->Length + 2;
  auto* out = static_cast<uint8_t*>(MMemAlloc(nullptr, *size));
  if (out == nullptr) return MERR_NO_MEMORY;
  const uint32_t dataSize = record->Length - kTrailerFixedLength;
  // Data declared without bytes to go with them are written as zeros.
  if (record->Data != nullptr) std::memcpy(out, record->Data, dataSize);
  else std::memset(out, 0, dataSize);
  WriteTail(record, out + dataSize);
  *bytes = out;
  return MERR_NONE;
}

MERR_CODE MeAddExtExifToJpegFile(MStream* stream, const uint8_t* bytes, uint32_t size) {
  if (stream == nullptr || bytes == nullptr) return MERR_INVALID_PARAM;
  // The size test comes first so that the reads from the end stay inside the buffer. The embedded
  // length must also agree with size, or a later read from the end of the file would look for the
  // data in the wrong place.
  const bool isTrailer = size >= kTrailerFixedLength + 2 && bytes[size - 2] == kTrailerMarker1 &&
                         bytes[size - 1] == kTrailerMarker2 && GetBe32(bytes + size - kLengthFromEnd) + 2 == size;
  if (!isTrailer) return MERR_INVALID_PARAM;
  uint32_t klvm = 0;
  if (MeFindKLVMFooter(stream, &klvm) == MERR_NONE) return MERR_UNSUPPORTED;  // it would hide that block
  const int64_t fileSize = MStreamGetSize(stream);
  if (fileSize < 2) return MERR_STREAM_READ;
  const uint64_t end = static_cast<uint64_t>(fileSize);
  uint64_t start = end;
  uint32_t oldLength = 0;
  MERR_CODE r = TrailerAtEnd(stream, end, &oldLength);
  if (r == MERR_NONE) {
    // An existing trailer is overwritten from its first byte instead of a second one being added
    // behind it.
    start = end - oldLength - 2;
  } else {
    uint8_t last[2];
    r = MERR_STREAM_READ;
    if (!ReadAt(stream, end - 2, last, 2, &r)) return r;
    // Without an old trailer the file must end in EOI, and the new one is appended right after it.
    if (std::memcmp(last, kEoi, 2) != 0) return MERR_STREAM_READ;
  }
  if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, static_cast<int64_t>(start)) != 0) return MERR_STREAM_SEEK;
  // A shorter new trailer still ends exactly at the old end of the file.
  const uint64_t oldTotal = end - start;
  // Readers locate the trailer from the end of the file, so the fill goes in front. Replacing 30
  // bytes with 17 in a 1000-byte file writes 13 bytes of 0xFF at 970 and the trailer at 983. A
  // longer trailer just extends the file.
  if (oldTotal > size) {
    r = WriteFill(stream, oldTotal - size, 0xFF);
    if (r != MERR_NONE) return r;
  }
  return MStreamWrite(stream, bytes, size) == size ? MERR_NONE : MERR_STREAM_WRITE;
}

// A null buffer asks for the size needed. An identifier other than the two handled here returns
// MERR_NONE and leaves buffer and *size untouched.
MERR_CODE MeGetExtExifFieldData(const MEXIF_EXTINFO* record, uint32_t id, void* buffer, uint32_t* size) {
  if (record == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  const uint32_t dataSize = record->Length >= kTrailerFixedLength ? record->Length - kTrailerFixedLength : 0;
  if (id == QME_EXIF_EXT_DATA) {
    if (buffer == nullptr) {
      *size = dataSize;
      return MERR_NONE;
    }
    // A record can declare a size without holding bytes, after MeSetExtExifFieldData set only the
    // size; there is then nothing to copy.
    if (*size < dataSize || (dataSize > 0 && record->Data == nullptr)) return MERR_INVALID_PARAM;
    if (dataSize > 0) std::memcpy(buffer, record->Data, dataSize);
    return MERR_NONE;
  }
  if (id == QME_EXIF_EXT_DATA_SIZE) {
    if (buffer == nullptr) {
      *size = 4;
      return MERR_NONE;
    }
    if (*size < 4) return MERR_INVALID_PARAM;
    std::memcpy(buffer, &dataSize, 4);
  }
  return MERR_NONE;
}

MERR_CODE MeSetExtExifFieldData(MEXIF_EXTINFO* record, uint32_t id, const void* buffer, int32_t size) {
  if (record == nullptr) return MERR_INVALID_PARAM;
  if (id == QME_EXIF_EXT_DATA) {
    // A null buffer or a size of zero or less clears the data and returns the length to 10.
    if (buffer == nullptr || size <= 0) {
      MMemFree(nullptr, record->Data);
      record->Data = nullptr;
      record->Length = kTrailerFixedLength;
      return MERR_NONE;
    }
    if (static_cast<uint32_t>(size) > kMaxTrailerData) return MERR_INVALID_PARAM;
    auto* copy = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<uint64_t>(size)));
    if (copy == nullptr) return MERR_NO_MEMORY;
    // The copy is made before the old data are freed, so a failed allocation leaves the record
    // unchanged and the buffer may even be the record's own data.
    std::memcpy(copy, buffer, static_cast<size_t>(size));
    MMemFree(nullptr, record->Data);
    record->Data = copy;
    record->Length = static_cast<uint32_t>(size) + kTrailerFixedLength;
    return MERR_NONE;
  }
  if (id == QME_EXIF_EXT_DATA_SIZE) {
    uint32_t declared = 0;
    if (buffer != nullptr && size > 0) {
      if (size < 4) return MERR_INVALID_PARAM;
      std::memcpy(&declared, buffer, 4);
    }
    // The data held bound the size: it may shrink, never outgrow them.
    const uint32_t held = record->Length - kTrailerFixedLength;
    if (declared > kMaxTrailerData || (record->Data != nullptr && declared > held)) return MERR_INVALID_PARAM;
    // Only the length changes; the buffer is kept. With 100 bytes held, declaring 40 sets the
    // length to 50, and a later request for 60 is refused because only 40 now count as held.
    record->Length = declared + kTrailerFixedLength;
  }
  return MERR_NONE;
}

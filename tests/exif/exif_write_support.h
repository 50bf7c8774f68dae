// Growing memory streams over JPEG bytes and an independent segment
// lister, for the tests of the EXIF writers.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "exif/mexif.h"
#include "exif/mexif_jpeg_segments.h"
#include "exif/mexif_private_blocks.h"
#include "exif_fixture_builder.h"
#include "platform/mstream.h"

namespace exif_test {

// A growing memory stream holding a copy of the bytes; closed on scope exit.
class GrowingStream {
 public:
  explicit GrowingStream(const Bytes& bytes) : s_(MStreamOpenFromMemoryBlock(nullptr, 0)) {
    if (!bytes.empty()) MStreamWrite(s_, bytes.data(), bytes.size());
    MStreamSeek(s_, MSTREAM_SEEK_BEGIN, 0);
  }
  GrowingStream(const GrowingStream&) = delete;
  GrowingStream& operator=(const GrowingStream&) = delete;
  ~GrowingStream() { MStreamClose(s_); }
  MStream* get() const { return s_; }
  Bytes Contents() const {
    const int64_t pos = MStreamTell(s_);
    Bytes out(static_cast<size_t>(MStreamGetSize(s_)));
    MStreamSeek(s_, MSTREAM_SEEK_BEGIN, 0);
    if (!out.empty()) MStreamRead(s_, out.data(), out.size());
    MStreamSeek(s_, MSTREAM_SEEK_BEGIN, pos);
    return out;
  }

 private:
  MStream* s_;
};

struct ListedSegment {
  uint8_t marker;
  Bytes bytes;  // the whole segment
  bool IsExif() const { return marker == 0xE1 && bytes.size() >= 10 && std::memcmp(&bytes[4], "Exif\0\0", 6) == 0; }
  // The writers' padding: a comment of zero bytes.
  bool IsPadding() const {
    if (marker != 0xFE) return false;
    for (size_t i = 4; i < bytes.size(); ++i) {
      if (bytes[i] != 0) return false;
    }
    return true;
  }
};

// The segments between SOI and SOS (or EOI), and the offset where they
// stop; false when the header cannot be walked.
inline bool ListSegments(const Bytes& j, std::vector<ListedSegment>* out, size_t* rest) {
  out->clear();
  if (j.size() < 4 || j[0] != 0xFF || j[1] != 0xD8) return false;
  size_t p = 2;
  while (p + 4 <= j.size()) {
    if (j[p] != 0xFF) return false;
    const uint8_t m = j[p + 1];
    if (m == 0xDA || m == 0xD9) {
      *rest = p;
      return true;
    }
    const size_t len = (size_t{j[p + 2]} << 8) | j[p + 3];
    if (len < 2 || p + 2 + len > j.size()) return false;
    out->push_back({m, Bytes(j.begin() + p, j.begin() + p + 2 + len)});
    p += 2 + len;
  }
  return false;
}

// The non-EXIF segments, without the writers' padding.
inline std::vector<Bytes> OtherSegments(const std::vector<ListedSegment>& all) {
  std::vector<Bytes> out;
  for (const ListedSegment& s : all) {
    if (!s.IsExif() && !s.IsPadding()) out.push_back(s.bytes);
  }
  return out;
}

inline int CountExif(const std::vector<ListedSegment>& all) {
  int n = 0;
  for (const ListedSegment& s : all) n += s.IsExif() ? 1 : 0;
  return n;
}

// The bytes of an ext-EXIF trailer carrying dataSize bytes of fill.
inline Bytes TrailerBytes(uint32_t dataSize, uint8_t fill) {
  MEXIF_EXTINFO* rec = nullptr;
  if (MeCreateExtExifInfo(&rec) != 0) return {};
  const Bytes data(dataSize, fill);
  if (dataSize > 0) MeSetExtExifFieldData(rec, QME_EXIF_EXT_DATA, data.data(), static_cast<int32_t>(dataSize));
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  Bytes out;
  if (MeMakeExtExifData(rec, &bytes, &size) == 0) out.assign(bytes, bytes + size);
  MeFreeExifData(bytes);
  MeFreeExtExifInfo(rec);
  return out;
}

// A KLVM block with the two fields (an empty one is left out).
inline Bytes KlvmBytes(const Bytes& field1, const Bytes& field2) {
  MEKLVM_INFO* rec = nullptr;
  if (MeCreateKLVMInfo(&rec, nullptr, 0) != 0) return {};
  MeSetKLVMFieldData(rec, MEKLVM_FIELD_1, field1.data(), static_cast<int32_t>(field1.size()));
  MeSetKLVMFieldData(rec, MEKLVM_FIELD_2, field2.data(), static_cast<int32_t>(field2.size()));
  uint8_t* block = nullptr;
  uint32_t size = 0;
  Bytes out;
  if (MeMakeKLVMData(rec, &block, &size) == 0) out.assign(block, block + size);
  MeFreeExifData(block);
  MeDestoryKLVMInfo(rec);
  return out;
}

}  // namespace exif_test

// libFuzzer target: read, modify and write over hostile files. Each input
// is loaded into an MExif handle, a few fields are set, and the APP1 the
// handle builds is written into a copy of the input in place, into a new
// stream, and as a replaced thumbnail; the XMP, trailer and KLVM writers
// run over the copy too, and the input itself is offered as EXIF bytes,
// a segment list and a KLVM block. A refused write must leave the stream
// as it was; a completed one must keep every non-EXIF segment.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "exif/mexif.h"
#include "exif/mexif_jpeg_segments.h"
#include "exif/mexif_private_blocks.h"
#include "exif/mexif_writer.h"
#include "exif_write_support.h"

namespace {

using exif_test::Bytes;
using exif_test::GrowingStream;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

bool IsXmp(const Bytes& segment) {
  static const char kId[] = "http://ns.adobe.com/xap/1.0/";
  return segment[1] == 0xE1 && segment.size() >= 4 + sizeof kId && std::memcmp(&segment[4], kId, sizeof kId) == 0;
}

std::vector<Bytes> Kept(const std::vector<exif_test::ListedSegment>& all, bool withoutXmp) {
  std::vector<Bytes> kept = exif_test::OtherSegments(all);
  if (withoutXmp) kept.erase(std::remove_if(kept.begin(), kept.end(), IsXmp), kept.end());
  return kept;
}

// Whether every segment of `part` is in `whole`, in the same order.
bool InOrderWithin(const std::vector<Bytes>& part, const std::vector<Bytes>& whole) {
  size_t at = 0;
  for (const Bytes& segment : whole) {
    if (at < part.size() && segment == part[at]) ++at;
  }
  return at == part.size();
}

// Either the stream is unchanged, or the header still walks and keeps
// every segment the original had besides its EXIF (and its XMP, when
// that is what was written). Written bytes that are a segment list of
// their own (the writers take such lists) may add segments among them.
void CheckWrite(MERR_CODE r, const Bytes& before, const Bytes& after, bool xmpWritten = false,
                bool mayAddSegments = false) {
  if (r != 0) {
    Check(after == before);
    return;
  }
  std::vector<exif_test::ListedSegment> a, b;
  size_t restA = 0, restB = 0;
  if (!exif_test::ListSegments(before, &a, &restA)) return;
  Check(exif_test::ListSegments(after, &b, &restB));
  if (mayAddSegments) {
    Check(InOrderWithin(Kept(a, xmpWritten), Kept(b, xmpWritten)));
  } else {
    Check(Kept(a, xmpWritten) == Kept(b, xmpWritten));
  }
  Check(Bytes(before.begin() + restA, before.end()) == Bytes(after.begin() + restB, after.end()));
}

void WriteThroughHandle(const Bytes& input) {
  GrowingStream source(input);
  MEXIF_HANDLE h = nullptr;
  if (MExif_Create(nullptr, &h) != 0) return;
  MExif_InitFromStream(h, source.get());
  const uint16_t orientation = 8;
  MExif_SetFieldData(h, QME_TAGID_ORIENTATION, &orientation, 2);
  MExif_SetFieldData(h, 0x0131, "fuzz", 4);
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  if (MExif_LockExifData(h, &bytes, &size) == 0 && bytes != nullptr) {
    GrowingStream inPlace(input);
    CheckWrite(MExif_AddExifToJpegFile(inPlace.get(), bytes, size), input, inPlace.Contents());
    GrowingStream reserved(input);
    CheckWrite(MExif_AddExifToReservedSpaceInJpegFile(reserved.get(), bytes, size), input, reserved.Contents());
    GrowingStream copy({});
    MEXIF_INFO* info = nullptr;
    if (MeGetExifInfo(source.get(), &info, 1) == 0) {
      MeSetExifInfo(copy.get(), source.get(), info, nullptr, 0);
      MeFreeExifInfo(info);
    }
    auto* own = static_cast<uint8_t*>(MMemAlloc(nullptr, size));
    std::memcpy(own, bytes, size);
    uint32_t ownSize = size;
    const Bytes thumb(input.begin(), input.begin() + (input.size() < 300 ? input.size() : 300));
    MeReplaceThumbnailInExif(&own, &ownSize, thumb.data(), static_cast<uint32_t>(thumb.size()));
    MeFreeExifData(own);
  }
  MExif_UnLockExifData(h);
  MExif_Destroy(h);
}

void EndBlocks(const Bytes& input) {
  static const char kXmp[] = "http://ns.adobe.com/xap/1.0/\0<x/>";
  Bytes xmp = {0xFF, 0xE1, 0, static_cast<uint8_t>(sizeof kXmp + 1)};
  xmp.insert(xmp.end(), kXmp, kXmp + sizeof kXmp - 1);
  GrowingStream s(input);
  CheckWrite(MeAddLumbrixInfoToJpegFile(s.get(), xmp.data(), static_cast<uint32_t>(xmp.size())), input, s.Contents(),
             true);
  uint8_t* packet = nullptr;
  int32_t n = 0;
  if (MeGetLumbrixInfoFromExif(s.get(), &packet, &n) == 0) MeFreeExifData(packet);

  MEXIF_EXTINFO* ext = nullptr;
  if (MeGetExtExifInfo(s.get(), &ext) == 0) MeFreeExtExifInfo(ext);
  const uint8_t trailer[] = {1, 0, 0, 1, 'Q', 'M', 0, 0, 0, 10, 0xFF, 0xEA};
  MeAddExtExifToJpegFile(s.get(), trailer, sizeof trailer);
  uint8_t* block = nullptr;
  uint32_t size = 0;
  if (MeReadKLVMFormStream(s.get(), &block, &size) == 0) {
    MEKLVM_INFO* rec = nullptr;
    MeCreateKLVMInfo(&rec, block, size);
    MeDestoryKLVMInfo(rec);
    MeFreeExifData(block);
  }
  const uint8_t klvm[] = {'K', 'L', 'V', 'M', 16, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  MeAddedKLVMTOStream(s.get(), klvm, sizeof klvm);
}

void InputAsBlocks(const Bytes& input) {
  // The input as EXIF bytes written into a small JPEG.
  Bytes file = exif_test::TinyJpeg(16, 16);
  GrowingStream s(file);
  Bytes bytes = input;
  if (!bytes.empty()) {
    CheckWrite(MeAddExifToJpegFile(s.get(), bytes.data(), static_cast<uint32_t>(bytes.size())), file, s.Contents(),
               false, true);
    MeReplaceImageSize(bytes.data(), static_cast<uint32_t>(bytes.size()), 640, 480);
  }
  uint8_t* data = nullptr;
  uint32_t size = 0, total = 0;
  if (MeReadExifApp2(input.data(), static_cast<uint32_t>(input.size()), 1, &data, &size, &total) == 0) {
    MeFreeExifData(data);
  }
  MEKLVM_INFO* rec = nullptr;
  if (MeCreateKLVMInfo(&rec, input.data(), static_cast<uint32_t>(input.size())) != 2 && rec != nullptr) {
    uint8_t* block = nullptr;
    if (MeMakeKLVMData(rec, &block, &size) == 0) MeFreeExifData(block);
  }
  MeDestoryKLVMInfo(rec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const Bytes input(data, data + size);
  WriteThroughHandle(input);
  EndBlocks(input);
  InputAsBlocks(input);
  return 0;
}

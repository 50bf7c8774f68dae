// The EXIF APP1 writer: turns an MEXIF_INFO record into the bytes of an
// EXIF APP1 segment (a little-endian TIFF structure with IFD0, the Exif
// IFD, the Interoperability and GPS IFDs and, with a thumbnail, IFD1),
// followed by the extern data in APP2 "FPXR" chunks.
//
// Each directory is gathered as a list of entries first, so that the
// layout is computed from exactly what is written. Entries are written
// in ascending tag order and every out-of-line value starts on an even
// offset, as TIFF asks. A MakerNote read from a file keeps its offset
// from the TIFF header where the layout leaves room for it, since many
// maker notes hold offsets of that frame.
#include <algorithm>
#include <cstring>
#include <vector>

#include "exif/mexif_jpeg_segments.h"
#include "exif/mexif_writer.h"
#include "exif_byte_order.h"
#include "exif_readers.h"
#include "exif_tag_slots.h"
#include "jpeg_segment_walk.h"
#include "platform/mmem.h"

namespace opta_exif {
namespace {

constexpr uint32_t kTiffHeaderSize = 8;
constexpr uint32_t kApp1HeadSize = 10;        // marker, length, "Exif\0\0"
constexpr uint32_t kIfdFrameSize = 6;         // entry count and next-IFD offset
constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kInlineBytes = 4;
constexpr uint32_t kThumbnailTailZeros = 20;  // zero bytes after the thumbnail
constexpr uint32_t kMakerNoteSlack = 8;       // zero bytes after the MakerNote
constexpr uint32_t kExternChunkMax = 65518;
constexpr uint32_t kExternHeadSize = 17;
constexpr uint8_t kExternChunkType = 2;
constexpr uint32_t kCodePrefixSize = 8;       // "ASCII\0\0\0" before coded text
constexpr uint32_t kThumbnailResolution = 72;
constexpr uint16_t kThumbnailCompressionJpeg = 6;
constexpr uint16_t kResolutionUnitInch = 2;
constexpr uint16_t kTagCompression = 0x0103;

struct IfdEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  std::vector<uint8_t> value;  // little-endian value bytes
  uint32_t slack;              // zero bytes reserved after an out-of-line value
  uint32_t pinnedAt;           // TIFF offset the value must keep, 0 for none
};

uint32_t Even(uint32_t n) { return (n + 1) & ~1u; }

// One directory being gathered, then written.
class IfdBuilder {
 public:
  void Add(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> value, uint32_t slack = 0) {
    entries_.push_back(IfdEntry{tag, type, count, std::move(value), slack, 0});
  }
  void Short(uint16_t tag, uint32_t v) {
    std::vector<uint8_t> b(2);
    PutLe16(b.data(), v);
    Add(tag, kTiffShort, 1, std::move(b));
  }
  void Long(uint16_t tag, uint32_t v) {
    std::vector<uint8_t> b(4);
    PutLe32(b.data(), v);
    Add(tag, kTiffLong, 1, std::move(b));
  }
  void Rationals(uint16_t tag, uint16_t type, const MEXIF_RATIONAL* r, uint32_t n) {
    std::vector<uint8_t> b(8 * n);
    for (uint32_t i = 0; i < n; ++i) {
      PutLe32(&b[8 * i], r[i].Numerator);
      PutLe32(&b[8 * i + 4], r[i].Denominator);
    }
    Add(tag, type, n, std::move(b));
  }
  void Bytes(uint16_t tag, uint16_t type, const void* p, uint32_t n, uint32_t slack = 0) {
    const auto* c = static_cast<const uint8_t*>(p);
    Add(tag, type, n, std::vector<uint8_t>(c, c + n), slack);
  }
  // A zero-terminated text; count includes the terminator.
  void Ascii(uint16_t tag, const char* text) {
    const uint32_t n = static_cast<uint32_t>(std::strlen(text)) + 1;
    Bytes(tag, kTiffAscii, text, n);
  }
  // UserComment and GPSAreaInformation: the ASCII code, then the text.
  void CodedText(uint16_t tag, const char* text) {
    std::vector<uint8_t> b(kCodePrefixSize, 0);
    std::memcpy(b.data(), "ASCII", 5);
    b.insert(b.end(), text, text + std::strlen(text));
    const uint32_t n = static_cast<uint32_t>(b.size());
    Add(tag, kTiffUndefined, n, std::move(b));
  }

  // Overwrites the value of the LONG entry of a tag.
  void SetLong(uint16_t tag, uint32_t v) {
    for (IfdEntry& e : entries_) {
      if (e.tag == tag) PutLe32(e.value.data(), v);
    }
  }

  uint32_t Count() const { return static_cast<uint32_t>(entries_.size()); }

  // Pins the value of a tag's entry to a TIFF offset.
  void Pin(uint16_t tag, uint32_t at) {
    for (IfdEntry& e : entries_) {
      if (e.tag == tag) e.pinnedAt = at;
    }
  }

  // The directory's size when written at TIFF offset `at`; false when a
  // pinned value cannot keep its offset (the entries reach past it).
  // Pinned values come first in the data area, the others after them; a
  // pinned value that starts at `floor` or later and ends before the
  // directory stays where it is, outside the size.
  bool Size(uint32_t at, uint64_t* size, uint32_t floor = UINT32_MAX) {
    uint64_t data = uint64_t{at} + kIfdFrameSize + kEntrySize * Count();
    for (const IfdEntry* e : DataOrder()) {
      if (e->pinnedAt != 0) {
        if (e->pinnedAt >= floor && PinnedBefore(*e, at)) continue;
        if (data > e->pinnedAt) return false;
        data = e->pinnedAt;
      }
      data = Even(static_cast<uint32_t>(data + e->value.size() + e->slack));
    }
    *size = data - at;
    return true;
  }
  // The even offset after a tag's pinned value (with its slack); 0 when
  // the tag is not pinned.
  uint64_t PinnedEnd(uint16_t tag) const {
    for (const IfdEntry& e : entries_) {
      if (e.tag == tag && e.pinnedAt != 0) return Even(static_cast<uint32_t>(e.pinnedAt + e.value.size() + e.slack));
    }
    return 0;
  }
  // The size of a directory without pinned values.
  uint32_t Size() {
    uint64_t size = 0;
    Size(0, &size);
    return static_cast<uint32_t>(size);
  }

  // Writes the directory at TIFF offset `at` with its data after it.
  void Write(uint8_t* tiff, uint32_t at, uint32_t next) {
    Sort();
    PutLe16(tiff + at, Count());
    PutLe32(tiff + at + 2 + kEntrySize * Count(), next);
    uint32_t data = at + kIfdFrameSize + kEntrySize * Count();
    for (const IfdEntry* entry : DataOrder()) {
      const uint32_t n = static_cast<uint32_t>(entry->value.size());
      if (entry->pinnedAt != 0 && PinnedBefore(*entry, at)) {
        std::memcpy(tiff + entry->pinnedAt, entry->value.data(), n);
        PutLe32(tiff + at + 2 + kEntrySize * IndexOf(entry) + 8, entry->pinnedAt);
        continue;
      }
      if (entry->pinnedAt != 0) data = entry->pinnedAt;
      std::memcpy(tiff + data, entry->value.data(), n);
      PutLe32(tiff + at + 2 + kEntrySize * IndexOf(entry) + 8, data);
      data = Even(data + n + entry->slack);
    }
    for (uint32_t i = 0; i < Count(); ++i) {
      const IfdEntry& entry = entries_[i];
      uint8_t* e = tiff + at + 2 + kEntrySize * i;
      PutLe16(e, entry.tag);
      PutLe16(e + 2, entry.type);
      PutLe32(e + 4, entry.count);
      if (entry.value.size() <= kInlineBytes && !entry.value.empty()) {
        std::memcpy(e + 8, entry.value.data(), entry.value.size());
      }
    }
  }

 private:
  static bool PinnedBefore(const IfdEntry& e, uint32_t at) {
    return uint64_t{e.pinnedAt} + e.value.size() + e.slack <= at;
  }
  void Sort() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const IfdEntry& a, const IfdEntry& b) { return a.tag < b.tag; });
  }
  // The out-of-line values in the order they are laid out: pinned ones
  // first, then the others in entry order.
  std::vector<const IfdEntry*> DataOrder() {
    Sort();
    std::vector<const IfdEntry*> order;
    for (const IfdEntry& e : entries_) {
      if (e.value.size() > kInlineBytes && e.pinnedAt != 0) order.push_back(&e);
    }
    for (const IfdEntry& e : entries_) {
      if (e.value.size() > kInlineBytes && e.pinnedAt == 0) order.push_back(&e);
    }
    return order;
  }
  uint32_t IndexOf(const IfdEntry* e) const { return static_cast<uint32_t>(e - entries_.data()); }
  std::vector<IfdEntry> entries_;
};

bool Flagged(const MEXIF_INFO* r, int slot) { return r->TagDeleteFlag[slot] != 0; }
bool Present(const MEXIF_INFO* r, int slot) { return r->TagLength[slot] != 0; }
bool HasText(const char* s) { return s != nullptr && s[0] != 0; }

// A rational written when its denominator is non-zero (and, with
// `deletable`, when its delete flag is clear).
void AddRational(IfdBuilder& ifd, const MEXIF_INFO* r, int slot, bool deletable) {
  const auto* v = reinterpret_cast<const MEXIF_RATIONAL*>(reinterpret_cast<const uint8_t*>(r) +
                                                          kTagSlots[slot].offset);
  if (v->Denominator == 0 || (deletable && Flagged(r, slot))) return;
  const bool isSigned = slot == kSlotShutterSpeedValue || slot == kSlotBrightnessValue ||
                        slot == kSlotExposureBiasValue;
  ifd.Rationals(static_cast<uint16_t>(kTagSlots[slot].id), isSigned ? kTiffSRational : kTiffRational, v, 1);
}

uint16_t U16Of(const MEXIF_INFO* r, int slot) {
  uint16_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(r) + kTagSlots[slot].offset, 2);
  return v;
}

// A SHORT written when its value is non-zero, or with `orPresent` also
// when its length word marks it present.
void AddShort(IfdBuilder& ifd, const MEXIF_INFO* r, int slot, bool orPresent, bool deletable) {
  const uint16_t v = U16Of(r, slot);
  if (v == 0 && !(orPresent && Present(r, slot))) return;
  if (deletable && Flagged(r, slot)) return;
  ifd.Short(static_cast<uint16_t>(kTagSlots[slot].id), v);
}

IfdBuilder BuildIfd0(const MEXIF_INFO* r) {
  IfdBuilder ifd;
  if (r->ImageWidth != 0) ifd.Short(kTagImageWidth, r->ImageWidth);
  if (r->ImageLength != 0) ifd.Short(kTagImageLength, r->ImageLength);
  if (HasText(r->Make)) ifd.Ascii(kTagMake, r->Make);
  if (HasText(r->Model)) ifd.Ascii(kTagModel, r->Model);
  if (r->Orientation != 0) ifd.Short(kTagOrientation, r->Orientation);
  AddRational(ifd, r, kSlotXResolution, false);
  AddRational(ifd, r, kSlotYResolution, false);
  if (r->ResolutionUnit != 0) ifd.Short(kTagResolutionUnit, r->ResolutionUnit);
  if (HasText(r->Software)) ifd.Ascii(kTagSoftware, r->Software);
  if (r->ImageDescription != nullptr) ifd.Ascii(kTagImageDescription, r->ImageDescription);
  if (r->DateTime[0] != 0) ifd.Bytes(kTagDateTime, kTiffAscii, r->DateTime, sizeof r->DateTime);
  if (r->YCbCrPositioning != 0) ifd.Short(kTagYCbCrPositioning, r->YCbCrPositioning);
  if (r->Copyright != nullptr) ifd.Ascii(kTagCopyright, r->Copyright);
  return ifd;
}

IfdBuilder BuildExifIfd(const MEXIF_INFO* r) {
  IfdBuilder ifd;
  AddRational(ifd, r, kSlotExposureTime, true);
  AddRational(ifd, r, kSlotFNumber, true);
  if (r->ISOSpeedRatings != nullptr && Present(r, kSlotISOSpeedRatings) && !Flagged(r, kSlotISOSpeedRatings)) {
    const uint32_t n = r->TagLength[kSlotISOSpeedRatings];
    std::vector<uint8_t> b(2 * n);
    for (uint32_t i = 0; i < n; ++i) PutLe16(&b[2 * i], r->ISOSpeedRatings[i]);
    ifd.Add(kTagISOSpeedRatings, kTiffShort, n, std::move(b));
  }
  if (r->ExifVersion[0] != 0) ifd.Bytes(kTagExifVersion, kTiffUndefined, r->ExifVersion, 4);
  if (r->DateTimeOriginal[0] != 0) ifd.Bytes(kTagDateTimeOriginal, kTiffAscii, r->DateTimeOriginal, 20);
  if (r->DateTimeDigitized[0] != 0) ifd.Bytes(kTagDateTimeDigitized, kTiffAscii, r->DateTimeDigitized, 20);
  if (r->ImageUniqueID[0] != 0) ifd.Bytes(kTagImageUniqueID, kTiffAscii, r->ImageUniqueID, 33);
  ifd.Bytes(kTagComponentsConfiguration, kTiffUndefined, r->ComponentsConfiguration, 4);
  AddRational(ifd, r, kSlotCompressedBitsPerPixel, false);
  AddRational(ifd, r, kSlotShutterSpeedValue, true);
  AddRational(ifd, r, kSlotApertureValue, true);
  AddRational(ifd, r, kSlotBrightnessValue, true);
  AddRational(ifd, r, kSlotExposureBiasValue, true);
  AddRational(ifd, r, kSlotMaxApertureValue, true);
  AddRational(ifd, r, kSlotSubjectDistance, false);
  if (r->SubjectLocation[1] != 0) {
    std::vector<uint8_t> b(4);
    PutLe16(&b[0], r->SubjectLocation[0]);
    PutLe16(&b[2], r->SubjectLocation[1]);
    ifd.Add(kTagSubjectLocation, kTiffShort, 2, std::move(b));
  }
  AddRational(ifd, r, kSlotFlashEnergy, false);
  if (r->MeteringMode != 0) ifd.Short(kTagMeteringMode, r->MeteringMode);
  AddShort(ifd, r, kSlotLightSource, true, false);
  if (r->FileSource != 0) ifd.Bytes(kTagFileSource, kTiffUndefined, &r->FileSource, 1);
  if (r->SceneType != 0) ifd.Bytes(kTagSceneType, kTiffUndefined, &r->SceneType, 1);
  AddShort(ifd, r, kSlotFlash, true, true);
  AddRational(ifd, r, kSlotExposureIndex, true);
  AddRational(ifd, r, kSlotFocalLength, true);
  if (r->MakerNote != nullptr) {
    // The byte count is taken whole from the length word, never narrowed.
    // The bytes its offsets reach beyond itself follow it, outside the
    // count, as they did in the file.
    const uint32_t n = r->TagLength[kSlotMakerNote];
    std::vector<uint8_t> value(r->MakerNote, r->MakerNote + n);
    if (n > kInlineBytes && r->MakerNoteTail != nullptr) {
      value.insert(value.end(), r->MakerNoteTail, r->MakerNoteTail + r->MakerNoteTailSize);
    }
    ifd.Add(kTagMakerNote, kTiffUndefined, n, std::move(value), kMakerNoteSlack);
  }
  if (r->UserComment != nullptr && !Flagged(r, kSlotUserComment)) ifd.CodedText(kTagUserComment, r->UserComment);
  if (r->FlashpixVersion[0] != 0 || r->FlashpixVersion[1] != 0) {
    ifd.Bytes(kTagFlashpixVersion, kTiffUndefined, r->FlashpixVersion, 4);
  }
  AddShort(ifd, r, kSlotExposureProgram, false, true);
  AddShort(ifd, r, kSlotColorSpace, false, false);
  AddShort(ifd, r, kSlotSensingMethod, false, false);
  AddShort(ifd, r, kSlotPixelXDimension, false, false);
  AddShort(ifd, r, kSlotPixelYDimension, false, false);
  AddShort(ifd, r, kSlotWhiteBalance, true, false);
  if (r->DigitalZoomRatio.Denominator != 0 || Present(r, kSlotDigitalZoomRatio)) {
    ifd.Rationals(kTagDigitalZoomRatio, kTiffRational, &r->DigitalZoomRatio, 1);
  }
  AddShort(ifd, r, kSlotContrast, true, false);
  AddShort(ifd, r, kSlotSaturation, true, false);
  AddShort(ifd, r, kSlotSharpness, true, false);
  AddShort(ifd, r, kSlotSceneCaptureType, true, false);
  AddShort(ifd, r, kSlotExposureMode, true, true);
  AddShort(ifd, r, kSlotCustomRendered, true, false);
  AddShort(ifd, r, kSlotFocalLengthIn35mmFilm, true, false);
  AddShort(ifd, r, kSlotGainControl, true, false);
  return ifd;
}

IfdBuilder BuildInteropIfd(const MEXIF_INFO* r) {
  IfdBuilder ifd;
  if (r->InteroperabilityIndex != nullptr) ifd.Ascii(kInteropIfdIndexTag, r->InteroperabilityIndex);
  ifd.Bytes(kInteropIfdVersionTag, kTiffUndefined, r->InteroperabilityVersion, 4);
  return ifd;
}

IfdBuilder BuildGpsIfd(const MEXIF_INFO* r) {
  IfdBuilder ifd;
  if (Present(r, kSlotGPSVersionID)) ifd.Bytes(kTagGPSVersionID, kTiffByte, r->GPSVersionID, 4);
  const char latRef[2] = {r->GPSLatitudeRef, 0};
  const char lonRef[2] = {r->GPSLongitudeRef, 0};
  if (Present(r, kSlotGPSLatitudeRef)) ifd.Bytes(kTagGPSLatitudeRef, kTiffAscii, latRef, 2);
  if (Present(r, kSlotGPSLatitude)) ifd.Rationals(kTagGPSLatitude, kTiffRational, r->GPSLatitude, 3);
  if (Present(r, kSlotGPSLongitudeRef)) ifd.Bytes(kTagGPSLongitudeRef, kTiffAscii, lonRef, 2);
  if (Present(r, kSlotGPSLongitude)) ifd.Rationals(kTagGPSLongitude, kTiffRational, r->GPSLongitude, 3);
  if (Present(r, kSlotGPSAltitudeRef)) ifd.Bytes(kTagGPSAltitudeRef, kTiffByte, &r->GPSAltitudeRef, 1);
  if (Present(r, kSlotGPSAltitude)) ifd.Rationals(kTagGPSAltitude, kTiffRational, &r->GPSAltitude, 1);
  if (r->GPSAreaInformation != nullptr) ifd.CodedText(kTagGPSAreaInformation, r->GPSAreaInformation);
  return ifd;
}

IfdBuilder BuildIfd1(const MEXIF_INFO* r, uint32_t thumbnailOffset, uint32_t thumbnailSize) {
  IfdBuilder ifd;
  const MEXIF_RATIONAL res{kThumbnailResolution, 1};
  ifd.Long(kTagImageWidth, r->ThumbImageWidth);
  ifd.Long(kTagImageLength, r->ThumbImageLength);
  ifd.Short(kTagCompression, kThumbnailCompressionJpeg);
  ifd.Short(kTagOrientation, r->ThumbOrientation);
  ifd.Rationals(kTagXResolution, kTiffRational, &res, 1);
  ifd.Rationals(kTagYResolution, kTiffRational, &res, 1);
  ifd.Short(kTagResolutionUnit, kResolutionUnitInch);
  ifd.Long(kTagJPEGInterchangeFormat, thumbnailOffset);
  ifd.Long(kTagJPEGInterchangeFormatLength, thumbnailSize);
  return ifd;
}

// The whole layout of one APP1, offsets from the TIFF header.
struct App1Layout {
  IfdBuilder ifd0, exif, interop, gps, ifd1;
  bool hasInterop = false, hasGps = false, hasThumb = false;
  uint32_t x1 = 0, xi = 0, xg = 0, x2 = 0, thumbAt = 0;
  uint64_t tiffSize = 0;
  bool makerNoteMoved = false;  // a MakerNote read from a file left its offset
};

// Lays the blocks out; the two pointer entries are part of IFD0 and the
// Exif IFD, so they are added before the sizes are taken.
void LayOut(const MEXIF_INFO* r, uint32_t thumbnailSize, bool withThumb, App1Layout* l) {
  l->ifd0 = BuildIfd0(r);
  l->exif = BuildExifIfd(r);
  l->hasInterop = bExistInteroperabilty(r) != 0;
  l->hasGps = bExistGps(r) != 0;
  l->hasThumb = withThumb;
  l->interop = BuildInteropIfd(r);  // reserved even when not written
  if (l->hasGps) l->gps = BuildGpsIfd(r);
  l->ifd0.Long(kTagExifIFDPointer, 0);
  if (l->hasGps) l->ifd0.Long(kTagGPSInfoIFDPointer, 0);
  if (l->hasInterop) l->exif.Long(kTagInteroperabilityIFDPointer, 0);
  l->x1 = kTiffHeaderSize + l->ifd0.Size();
  // The MakerNote keeps its offset from the file it came from, where the
  // layout leaves room for that.
  if (r->MakerNoteOffset != 0 && r->MakerNote != nullptr) l->exif.Pin(kTagMakerNote, r->MakerNoteOffset);
  // When the Exif IFD's entries would reach past it, the directory goes
  // after it instead (IFD0 permitting); only then is it moved.
  uint64_t exifSize = 0;
  if (!l->exif.Size(l->x1, &exifSize)) {
    const uint64_t after = l->exif.PinnedEnd(kTagMakerNote);
    if (l->x1 <= r->MakerNoteOffset && after <= UINT32_MAX && l->exif.Size(static_cast<uint32_t>(after), &exifSize, l->x1)) {
      l->x1 = static_cast<uint32_t>(after);
    } else {
      l->exif.Pin(kTagMakerNote, 0);
      l->exif.Size(l->x1, &exifSize);
      l->makerNoteMoved = true;
    }
  }
  l->xi = l->x1 + static_cast<uint32_t>(exifSize);
  l->xg = l->xi + l->interop.Size();
  l->x2 = l->xg + l->gps.Size();
  l->tiffSize = l->x2;
  if (withThumb) {
    l->ifd1 = BuildIfd1(r, 0, thumbnailSize);
    l->thumbAt = l->x2 + l->ifd1.Size();
    l->tiffSize = uint64_t{l->thumbAt} + thumbnailSize + kThumbnailTailZeros;
  }
}

// Gives the pointer entries their values once the offsets are known.
void FillPointers(App1Layout* l) {
  l->ifd0.SetLong(kTagExifIFDPointer, l->x1);
  if (l->hasGps) l->ifd0.SetLong(kTagGPSInfoIFDPointer, l->xg);
  if (l->hasInterop) l->exif.SetLong(kTagInteroperabilityIFDPointer, l->xi);
  if (l->hasThumb) l->ifd1.SetLong(kTagJPEGInterchangeFormat, l->thumbAt);
}

void ExternChunkHead(uint8_t* p, uint32_t chunkSize, uint32_t chunkNumber) {
  p[0] = 0xFF;
  p[1] = kMarkerApp2;
  PutBe16(p + 2, chunkSize + kExternHeadSize - 2);
  std::memcpy(p + 4, "FPXR", 4);
  p[8] = 0;
  p[9] = 0;
  p[10] = kExternChunkType;
  PutLe16(p + 11, chunkNumber);
  std::memset(p + 13, 0, 4);
}

}  // namespace

MERR_CODE BuildExifApp1(MEXIF_INFO* record, const uint8_t* thumbnail, uint32_t thumbnailSize,
                        const uint8_t* externData, int32_t externSize, uint8_t** out, int32_t* outSize) {
  if (record == nullptr || record->Kind != 1 || out == nullptr || outSize == nullptr) return MERR_INVALID_PARAM;
  if (thumbnail != nullptr) {
    MemoryByteSource src(thumbnail, thumbnailSize);
    uint32_t w = 0, h = 0;
    if (GetInfoFromJpeg(src, &w, &h, nullptr, nullptr) == MERR_NONE) {
      record->ThumbImageWidth = w;
      record->ThumbImageLength = h;
    }
  }
  App1Layout l;
  LayOut(record, thumbnailSize, thumbnail != nullptr, &l);
  // Moved, a MakerNote whose offsets may count from the TIFF header
  // would point at the wrong bytes.
  if (l.makerNoteMoved && record->MakerNoteSelfContained == 0) return MEXIF_ERR_MAKERNOTE_MOVED;
  const uint64_t app1Size = kApp1HeadSize + l.tiffSize;
  if (app1Size - 2 > MEXIF_MAX_SEGMENT_LENGTH) return MERR_INVALID_PARAM;
  FillPointers(&l);

  const uint32_t extern32 = externData != nullptr && externSize > 0 ? static_cast<uint32_t>(externSize) : 0;
  const uint64_t chunks = (uint64_t{extern32} + kExternChunkMax - 1) / kExternChunkMax;
  const uint64_t total = app1Size + chunks * kExternHeadSize + extern32;
  if (total > INT32_MAX) return MERR_INVALID_PARAM;
  auto* buffer = static_cast<uint8_t*>(MMemAlloc(nullptr, total));
  if (buffer == nullptr) return MERR_NO_MEMORY;
  std::memset(buffer, 0, total);

  buffer[0] = 0xFF;
  buffer[1] = kMarkerApp1;
  PutBe16(buffer + 2, static_cast<uint32_t>(app1Size - 2));
  std::memcpy(buffer + 4, "Exif\0\0", 6);
  uint8_t* tiff = buffer + kApp1HeadSize;
  std::memcpy(tiff, "II", 2);
  PutLe16(tiff + 2, 42);
  PutLe32(tiff + 4, kTiffHeaderSize);
  l.ifd0.Write(tiff, kTiffHeaderSize, l.hasThumb ? l.x2 : 0);
  l.exif.Write(tiff, l.x1, 0);
  if (l.hasInterop) l.interop.Write(tiff, l.xi, 0);
  if (l.hasGps) l.gps.Write(tiff, l.xg, 0);
  if (l.hasThumb) {
    l.ifd1.Write(tiff, l.x2, 0);
    if (thumbnailSize > 0) std::memcpy(tiff + l.thumbAt, thumbnail, thumbnailSize);
  }

  uint8_t* p = buffer + app1Size;
  for (uint32_t i = 0, done = 0; i < chunks; ++i) {
    const uint32_t n = std::min(kExternChunkMax, extern32 - done);
    ExternChunkHead(p, n, i);
    std::memcpy(p + kExternHeadSize, externData + done, n);
    p += kExternHeadSize + n;
    done += n;
  }
  *out = buffer;
  *outSize = static_cast<int32_t>(total);
  return MERR_NONE;
}

}  // namespace opta_exif

using namespace opta_exif;

MERR_CODE MeMakeExifDataWithExternStream(MEXIF_INFO* record, const uint8_t* thumbnail, uint32_t thumbnailSize,
                                         const uint8_t* externData, int32_t externSize, uint8_t** out,
                                         int32_t* outSize) {
  return BuildExifApp1(record, thumbnail, thumbnailSize, externData, externSize, out, outSize);
}

MERR_CODE MeMakeExifDataEx(MEXIF_INFO* record, const uint8_t* thumbnail, uint32_t thumbnailSize, uint8_t** out,
                           int32_t* outSize) {
  return BuildExifApp1(record, thumbnail, thumbnailSize, nullptr, 0, out, outSize);
}

MERR_CODE MeMakeExifData(MEXIF_INFO* record, uint64_t withThumb, uint8_t** out, int32_t* outSize) {
  // A thumbnail needs its bytes; this form has none to give.
  if (withThumb != 0) return MERR_INVALID_PARAM;
  return BuildExifApp1(record, nullptr, 0, nullptr, 0, out, outSize);
}

MERR_CODE _MakeExif1EX(MEXIF_INFO* record, const uint8_t* thumbnail, uint32_t thumbnailSize,
                       const uint8_t* externData, int32_t externSize, uint8_t** out, int32_t* outSize) {
  return BuildExifApp1(record, thumbnail, thumbnailSize, externData, externSize, out, outSize);
}

MERR_CODE _MakeExif1(MEXIF_INFO* record, const uint8_t* thumbnail, uint32_t thumbnailSize, uint8_t** out,
                     int32_t* outSize) {
  return BuildExifApp1(record, thumbnail, thumbnailSize, nullptr, 0, out, outSize);
}

// TIFF/IFD parser of the EXIF APP1 payload: walks IFD0, the Exif IFD,
// the Interoperability IFD, the GPS IFD and IFD1 and stores every
// supported tag into an MEXIF_INFO record. Every read is checked against
// the payload; a read outside it ends the parse with what was stored so
// far. Also the record's release, its presence tests and its blank form.
#include <cstring>
#include <strings.h>

#include "exif/mexif_info.h"
#include "exif_tag_slots.h"
#include "maker_note_reach.h"
#include "platform/mmem.h"

namespace opta_exif {
namespace {

enum class Ifd { kIfd0, kExif, kInterop, kGps, kIfd1 };

// TIFF type sizes; 0 for the types the parser skips.
uint32_t TypeSize(uint16_t type) {
  switch (type) {
    case kTiffByte: case kTiffAscii: case kTiffUndefined: return 1;
    case kTiffShort: return 2;
    case kTiffLong: case kTiffSLong: return 4;
    case kTiffRational: case kTiffSRational: return 8;
    default: return 0;
  }
}

// A tag number with its two bytes exchanged: some writers store the
// Exif IFD's 0xA000 to 0xA003 so, and the parser accepts them.
constexpr uint16_t BytesExchanged(uint32_t tag) {
  return static_cast<uint16_t>(((tag & 0xFF) << 8) | ((tag >> 8) & 0xFF));
}

// True for the SHORT and LONG types of a number.
bool IsNumberType(uint16_t type) { return type == kTiffShort || type == kTiffLong; }

// One directory entry with its value located: inline in the entry's
// value field (size up to 4) or at its offset.
struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint64_t size;      // count x type size, in 64 bits
  uint64_t field;     // position of the entry's 4-byte value field
  uint64_t location;  // position of the value itself
};

class IfdParser {
 public:
  IfdParser(const uint8_t* data, uint32_t length, MEXIF_INFO* record)
      : data_(data), length_(length), record_(record), little_(length >= 2 && data[0] == 'I' && data[1] == 'I') {}

  // 0, or -1 when a value buffer cannot be allocated.
  int32_t Run();

 private:
  // The outcome of one step: go on, end the parse (bounds), or fail.
  enum class Step { kGo, kStop, kNoMemory };

  bool Fits(uint64_t pos, uint64_t n) const { return pos <= length_ && n <= length_ - pos; }
  uint16_t U16(uint64_t pos) const {
    const uint8_t* p = data_ + pos;
    return little_ ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : static_cast<uint16_t>((p[0] << 8) | p[1]);
  }
  uint32_t U32(uint64_t pos) const {
    const uint8_t* p = data_ + pos;
    return little_ ? (uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24))
                   : ((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]});
  }

  // Parses the IFD at offset; *next receives its next-IFD offset.
  Step ParseIfd(uint32_t offset, Ifd ifd, uint32_t* next);
  Step StoreEntry(const Entry& e, Ifd ifd);
  Step StoreIfd0(const Entry& e);
  Step StoreExif(const Entry& e);
  Step StoreGps(const Entry& e);
  Step StoreInterop(const Entry& e);
  Step StoreIfd1(const Entry& e);

  // Value forms. Each checks what it reads before reading it.
  Step Number(const Entry& e, uint32_t* value) const;
  Step PlainU16(const Entry& e, int slot);
  Step FirstByte(const Entry& e, int slot);
  Step Bytes4(const Entry& e, int slot, uint16_t mark);
  Step Rationals(const Entry& e, int slot);
  Step FixedText(const Entry& e, int slot);
  Step OwnedCopy(const Entry& e, int slot);
  Step IsoSpeed(const Entry& e, int slot);
  Step CodedText(const Entry& e, int slot, bool checkCode);
  Step InteropIndex(const Entry& e, int slot);
  Step Pointer(const Entry& e, int slot);
  Step TextAfterCode(const Entry& e, int slot);
  // The bytes after the MakerNote that its own offsets reach.
  Step KeepMakerNoteTail(const Entry& e);

  void Mark(int slot, uint64_t size) {
    record_->TagLength[slot] = static_cast<uint16_t>(size > 0xFFFF ? 0xFFFF : size);
  }
  void ReplaceBuffer(int slot, void* buffer) {
    MMemFree(nullptr, LoadBuffer(record_, slot));
    StoreBuffer(record_, slot, buffer);
  }

  const uint8_t* data_;
  uint32_t length_;
  MEXIF_INFO* record_;
  bool little_;
};

IfdParser::Step IfdParser::ParseIfd(uint32_t offset, Ifd ifd, uint32_t* next) {
  *next = 0;
  if (!Fits(offset, 2)) return Step::kStop;
  const uint32_t count = U16(offset);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t pos = uint64_t{offset} + 2 + uint64_t{i} * 12;
    if (!Fits(pos, 12)) return Step::kStop;
    Entry e;
    e.tag = U16(pos);
    e.type = U16(pos + 2);
    e.count = U32(pos + 4);
    e.field = pos + 8;
    const uint32_t typeSize = TypeSize(e.type);
    if (typeSize == 0) continue;
    e.size = uint64_t{e.count} * typeSize;
    e.location = e.size <= 4 ? e.field : U32(e.field);
    const Step s = StoreEntry(e, ifd);
    if (s != Step::kGo) return s;
  }
  const uint64_t nextPos = uint64_t{offset} + 2 + uint64_t{count} * 12;
  if (!Fits(nextPos, 4)) return Step::kStop;
  *next = U32(nextPos);
  return Step::kGo;
}

int32_t IfdParser::Run() {
  std::memset(record_, 0, sizeof *record_);
  record_->Kind = 1;
  if (!Fits(4, 4)) return 0;
  // Each of the five directories is parsed once; one that sits at the
  // offset of a directory already parsed is not parsed again, so no chain
  // of offsets can repeat work.
  uint32_t seen[5];
  int seenCount = 0;
  auto parse = [&](uint32_t offset, Ifd ifd, uint32_t* next) {
    for (int i = 0; i < seenCount; ++i) {
      if (seen[i] == offset) {
        *next = 0;
        return Step::kGo;
      }
    }
    seen[seenCount++] = offset;
    return ParseIfd(offset, ifd, next);
  };
  auto result = [](Step s) { return s == Step::kNoMemory ? -1 : 0; };

  uint32_t ifd1 = 0, unused = 0;
  Step s = parse(U32(4), Ifd::kIfd0, &ifd1);
  if (s != Step::kGo) return result(s);
  if (record_->ExifIFDPointer != 0) {
    s = parse(record_->ExifIFDPointer, Ifd::kExif, &unused);
    if (s != Step::kGo) return result(s);
  }
  if (record_->InteroperabilityIFDPointer != 0) {
    s = parse(record_->InteroperabilityIFDPointer, Ifd::kInterop, &unused);
    if (s != Step::kGo) return result(s);
  }
  if (record_->GPSInfoIFDPointer != 0) {
    s = parse(record_->GPSInfoIFDPointer, Ifd::kGps, &unused);
    if (s != Step::kGo) return result(s);
  }
  if (ifd1 != 0) {
    s = parse(ifd1, Ifd::kIfd1, &unused);
    if (s != Step::kGo) return result(s);
  }
  return 0;
}

IfdParser::Step IfdParser::KeepMakerNoteTail(const Entry& e) {
  const uint64_t size = record_->TagLength[kSlotMakerNote];
  const MakerNoteReach reach = FindMakerNoteReach(data_, length_, e.location, size, little_);
  record_->MakerNoteSelfContained = reach.selfContained ? 1 : 0;
  const uint64_t from = e.location + size;
  MMemFree(nullptr, record_->MakerNoteTail);
  record_->MakerNoteTail = nullptr;
  record_->MakerNoteTailSize = 0;
  if (reach.end <= from || !Fits(from, reach.end - from)) return Step::kGo;
  const uint64_t n = reach.end - from;
  auto* tail = static_cast<uint8_t*>(MMemAlloc(nullptr, n));
  if (tail == nullptr) return Step::kNoMemory;
  std::memcpy(tail, data_ + from, n);
  record_->MakerNoteTail = tail;
  record_->MakerNoteTailSize = static_cast<uint32_t>(n);
  return Step::kGo;
}

IfdParser::Step IfdParser::StoreEntry(const Entry& e, Ifd ifd) {
  switch (ifd) {
    case Ifd::kIfd0: return StoreIfd0(e);
    case Ifd::kExif: return StoreExif(e);
    case Ifd::kGps: return StoreGps(e);
    case Ifd::kInterop: return StoreInterop(e);
    case Ifd::kIfd1: return StoreIfd1(e);
  }
  return Step::kGo;
}

IfdParser::Step IfdParser::StoreIfd0(const Entry& e) {
  switch (e.tag) {
    case kTagImageWidth: return PlainU16(e, kSlotImageWidth);
    case kTagImageLength: return PlainU16(e, kSlotImageLength);
    case kTagImageDescription: return OwnedCopy(e, kSlotImageDescription);
    case kTagMake: return OwnedCopy(e, kSlotMake);
    case kTagModel: return OwnedCopy(e, kSlotModel);
    case kTagOrientation: return PlainU16(e, kSlotOrientation);
    case kTagXResolution: return Rationals(e, kSlotXResolution);
    case kTagYResolution: return Rationals(e, kSlotYResolution);
    case kTagResolutionUnit: {  // ResolutionUnit keeps all 32 bits
      uint32_t v = 0;
      if (!IsNumberType(e.type)) return Step::kGo;
      const Step s = Number(e, &v);
      if (s != Step::kGo || e.count == 0) return s;
      record_->ResolutionUnit = v;
      Mark(kSlotResolutionUnit, 1);
      return Step::kGo;
    }
    case kTagSoftware: return OwnedCopy(e, kSlotSoftware);
    case kTagDateTime: return FixedText(e, kSlotDateTime);
    case kTagYCbCrPositioning: return PlainU16(e, kSlotYCbCrPositioning);
    case kTagCopyright: return OwnedCopy(e, kSlotCopyright);
    case kTagExifIFDPointer: return Pointer(e, kSlotExifIFDPointer);
    case kTagGPSInfoIFDPointer: return Pointer(e, kSlotGPSInfoIFDPointer);
    default: return Step::kGo;
  }
}

IfdParser::Step IfdParser::StoreExif(const Entry& e) {
  switch (e.tag) {
    case kTagExposureTime: return Rationals(e, kSlotExposureTime);
    case kTagFNumber: return Rationals(e, kSlotFNumber);
    case kTagExposureProgram: return PlainU16(e, kSlotExposureProgram);
    case kTagISOSpeedRatings: return IsoSpeed(e, kSlotISOSpeedRatings);
    case kTagExifVersion: return Bytes4(e, kSlotExifVersion, 1);
    case kTagDateTimeOriginal: return FixedText(e, kSlotDateTimeOriginal);
    case kTagDateTimeDigitized: return FixedText(e, kSlotDateTimeDigitized);
    case kTagComponentsConfiguration: return Bytes4(e, kSlotComponentsConfiguration, 1);
    case kTagCompressedBitsPerPixel: return Rationals(e, kSlotCompressedBitsPerPixel);
    case kTagShutterSpeedValue: return Rationals(e, kSlotShutterSpeedValue);
    case kTagApertureValue: return Rationals(e, kSlotApertureValue);
    case kTagBrightnessValue: return Rationals(e, kSlotBrightnessValue);
    case kTagExposureBiasValue: return Rationals(e, kSlotExposureBiasValue);
    case kTagMaxApertureValue: return Rationals(e, kSlotMaxApertureValue);
    case kTagSubjectDistance: return Rationals(e, kSlotSubjectDistance);
    case kTagMeteringMode: return PlainU16(e, kSlotMeteringMode);  // low 16 bits in a u32
    case kTagLightSource: return PlainU16(e, kSlotLightSource);
    case kTagFlash: return PlainU16(e, kSlotFlash);
    case kTagFocalLength: return Rationals(e, kSlotFocalLength);
    case kTagMakerNote: {
      const Step s = OwnedCopy(e, kSlotMakerNote);
      if (s != Step::kGo || record_->MakerNote == nullptr) return s;
      record_->MakerNoteOffset = static_cast<uint32_t>(e.location);
      return KeepMakerNoteTail(e);
    }
    case kTagUserComment: return CodedText(e, kSlotUserComment, false);
    case kTagFlashpixVersion: case BytesExchanged(kTagFlashpixVersion): return Bytes4(e, kSlotFlashpixVersion, 1);
    case kTagColorSpace: case BytesExchanged(kTagColorSpace): return PlainU16(e, kSlotColorSpace);
    case kTagPixelXDimension: case BytesExchanged(kTagPixelXDimension): return PlainU16(e, kSlotPixelXDimension);
    case kTagPixelYDimension: case BytesExchanged(kTagPixelYDimension): return PlainU16(e, kSlotPixelYDimension);
    case kTagInteroperabilityIFDPointer: return Pointer(e, kSlotInteroperabilityIFDPointer);
    case kTagFlashEnergy: return Rationals(e, kSlotFlashEnergy);
    case kTagSubjectLocation: {
      if (!IsNumberType(e.type)) return Step::kGo;
      if (!Fits(e.location, 4)) return Step::kStop;
      record_->SubjectLocation[0] = U16(e.location);
      record_->SubjectLocation[1] = U16(e.location + 2);
      Mark(kSlotSubjectLocation, 2);
      return Step::kGo;
    }
    case kTagExposureIndex: return Rationals(e, kSlotExposureIndex);
    case kTagSensingMethod: return PlainU16(e, kSlotSensingMethod);
    case kTagFileSource: return FirstByte(e, kSlotFileSource);
    case kTagSceneType: return FirstByte(e, kSlotSceneType);
    case kTagCustomRendered: return PlainU16(e, kSlotCustomRendered);
    case kTagExposureMode: return PlainU16(e, kSlotExposureMode);
    case kTagWhiteBalance: return PlainU16(e, kSlotWhiteBalance);
    case kTagDigitalZoomRatio: return Rationals(e, kSlotDigitalZoomRatio);
    case kTagFocalLengthIn35mmFilm: return PlainU16(e, kSlotFocalLengthIn35mmFilm);
    case kTagSceneCaptureType: return PlainU16(e, kSlotSceneCaptureType);
    case kTagGainControl: return PlainU16(e, kSlotGainControl);
    case kTagContrast: return PlainU16(e, kSlotContrast);
    case kTagSaturation: return PlainU16(e, kSlotSaturation);
    case kTagSharpness: return PlainU16(e, kSlotSharpness);
    case kTagImageUniqueID: return FixedText(e, kSlotImageUniqueID);
    default: return Step::kGo;  // 0x9290-0x9292 and the rest: not kept
  }
}

IfdParser::Step IfdParser::StoreGps(const Entry& e) {
  switch (e.tag) {
    case kTagGPSVersionID: return Bytes4(e, kSlotGPSVersionID, 4);
    case kTagGPSLatitudeRef: return FirstByte(e, kSlotGPSLatitudeRef);
    case kTagGPSLatitude: return Rationals(e, kSlotGPSLatitude);
    case kTagGPSLongitudeRef: return FirstByte(e, kSlotGPSLongitudeRef);
    case kTagGPSLongitude: return Rationals(e, kSlotGPSLongitude);
    case kTagGPSAltitudeRef: return FirstByte(e, kSlotGPSAltitudeRef);
    case kTagGPSAltitude: return Rationals(e, kSlotGPSAltitude);
    case kTagGPSAreaInformation: return CodedText(e, kSlotGPSAreaInformation, true);
    default: return Step::kGo;
  }
}

IfdParser::Step IfdParser::StoreInterop(const Entry& e) {
  switch (e.tag) {
    case kInteropIfdIndexTag: return InteropIndex(e, kSlotInteroperabilityIndex);
    case kInteropIfdVersionTag: return Bytes4(e, kSlotInteroperabilityVersion, 1);
    default: return Step::kGo;
  }
}

IfdParser::Step IfdParser::StoreIfd1(const Entry& e) {
  uint32_t v = 0;
  switch (e.tag) {
    case kTagImageWidth: case kTagImageLength: case kTagOrientation: {
      if (!IsNumberType(e.type)) return Step::kGo;
      const Step s = Number(e, &v);
      if (s != Step::kGo || e.count == 0) return s;
      if (e.tag == kTagImageWidth) record_->ThumbImageWidth = v;
      else if (e.tag == kTagImageLength) record_->ThumbImageLength = v;
      else record_->ThumbOrientation = static_cast<uint16_t>(v);
      return Step::kGo;
    }
    case kTagJPEGInterchangeFormat: case kTagJPEGInterchangeFormatLength: {
      if (!IsNumberType(e.type)) return Step::kGo;
      const Step s = Number(e, &v);
      if (s != Step::kGo || e.count == 0) return s;
      if (e.tag == kTagJPEGInterchangeFormat) {
        record_->JPEGInterchangeFormat = v;
        Mark(kSlotJPEGInterchangeFormat, e.size);
      } else {
        record_->JPEGInterchangeFormatLength = v;
        Mark(kSlotJPEGInterchangeFormatLength, e.size);
      }
      return Step::kGo;
    }
    default: return Step::kGo;
  }
}

// First SHORT or LONG of the value, wherever it lies.
IfdParser::Step IfdParser::Number(const Entry& e, uint32_t* value) const {
  if (e.count == 0) return Step::kGo;
  const uint32_t n = e.type == kTiffShort ? 2 : 4;
  if (!Fits(e.location, n)) return Step::kStop;
  *value = n == 2 ? U16(e.location) : U32(e.location);
  return Step::kGo;
}

IfdParser::Step IfdParser::PlainU16(const Entry& e, int slot) {
  if (!IsNumberType(e.type)) return Step::kGo;
  uint32_t v = 0;
  const Step s = Number(e, &v);
  if (s != Step::kGo || e.count == 0) return s;
  if (FixedSize(kTagSlots[slot].form) == 4) {
    const uint32_t low = v & 0xFFFF;
    std::memcpy(SlotValue(record_, slot), &low, 4);
  } else {
    const uint16_t low = static_cast<uint16_t>(v);
    std::memcpy(SlotValue(record_, slot), &low, 2);
  }
  Mark(slot, 1);
  return Step::kGo;
}

// One-byte and four-byte codes: the first bytes of the value. A value
// longer than 4 bytes lies at its offset, not in the value field.
IfdParser::Step IfdParser::FirstByte(const Entry& e, int slot) {
  if (!Fits(e.location, 1)) return Step::kStop;
  *SlotValue(record_, slot) = data_[e.location];
  Mark(slot, 1);
  return Step::kGo;
}

IfdParser::Step IfdParser::Bytes4(const Entry& e, int slot, uint16_t mark) {
  if (!Fits(e.location, 4)) return Step::kStop;
  std::memcpy(SlotValue(record_, slot), data_ + e.location, 4);
  Mark(slot, mark);
  return Step::kGo;
}

// The slot's rationals (8 bytes each: one, or three for the GPS
// coordinates) at the value's offset, numerator first.
IfdParser::Step IfdParser::Rationals(const Entry& e, int slot) {
  const uint32_t count = FixedSize(kTagSlots[slot].form) / 8;
  const uint64_t bytes = uint64_t{count} * 8;
  if (e.size < bytes) return Step::kGo;  // not a value of this form
  if (!Fits(e.location, bytes)) return Step::kStop;
  uint8_t* out = SlotValue(record_, slot);
  for (uint32_t i = 0; i < count * 2; ++i) {
    const uint32_t v = U32(e.location + uint64_t{i} * 4);
    std::memcpy(out + i * 4, &v, 4);
  }
  Mark(slot, bytes);
  return Step::kGo;
}

// Dates and the unique ID: copied only when the count is exactly the
// field's size. The last byte is always the terminator, so a text that
// the file did not terminate still reads as a C string.
IfdParser::Step IfdParser::FixedText(const Entry& e, int slot) {
  const uint32_t bytes = FixedSize(kTagSlots[slot].form);
  Mark(slot, bytes);
  if (e.count != bytes) return Step::kGo;
  if (!Fits(e.location, bytes)) return Step::kStop;
  uint8_t* out = SlotValue(record_, slot);
  std::memcpy(out, data_ + e.location, bytes);
  out[bytes - 1] = 0;
  return Step::kGo;
}

// IFD0 strings and the MakerNote: size + 1 bytes, zero-terminated.
IfdParser::Step IfdParser::OwnedCopy(const Entry& e, int slot) {
  if (!Fits(e.location, e.size)) return Step::kStop;
  auto* buffer = static_cast<uint8_t*>(MMemAlloc(nullptr, e.size + 1));
  if (buffer == nullptr) return Step::kNoMemory;
  std::memcpy(buffer, data_ + e.location, e.size);
  buffer[e.size] = 0;
  ReplaceBuffer(slot, buffer);
  Mark(slot, e.size);
  return Step::kGo;
}

IfdParser::Step IfdParser::IsoSpeed(const Entry& e, int slot) {
  if (e.type != kTiffShort) return Step::kGo;
  if (!Fits(e.location, e.size)) return Step::kStop;
  if (e.count == 0) {
    ReplaceBuffer(slot, nullptr);
    Mark(slot, 0);
    return Step::kGo;
  }
  auto* values = static_cast<uint16_t*>(MMemAlloc(nullptr, e.size));
  if (values == nullptr) return Step::kNoMemory;
  for (uint32_t i = 0; i < e.count; ++i) values[i] = U16(e.location + uint64_t{i} * 2);
  ReplaceBuffer(slot, values);
  Mark(slot, e.count);
  return Step::kGo;
}

// Stores the bytes that follow an 8-byte character code as a string.
IfdParser::Step IfdParser::TextAfterCode(const Entry& e, int slot) {
  auto* text = static_cast<uint8_t*>(MMemAlloc(nullptr, e.size - 7));
  if (text == nullptr) return Step::kNoMemory;
  std::memcpy(text, data_ + e.location + 8, e.size - 8);
  text[e.size - 8] = 0;
  ReplaceBuffer(slot, text);
  return Step::kGo;
}

bool IsUnicodeCode(const uint8_t* code) {
  char text[9];
  std::memcpy(text, code, 8);
  text[8] = 0;
  return strcasecmp(text, "Unicode") == 0;
}

// UserComment and GPSAreaInformation: an 8-byte character code, then the
// text. checkCode also bounds the first 8 bytes when the value is shorter.
IfdParser::Step IfdParser::CodedText(const Entry& e, int slot, bool checkCode) {
  if (!Fits(e.location, e.size)) return Step::kStop;
  if (checkCode && !Fits(e.location, 8)) return Step::kStop;
  ReplaceBuffer(slot, nullptr);  // a repeated tag replaces the earlier text
  Mark(slot, e.size);
  if (e.size < 8 || IsUnicodeCode(data_ + e.location)) return Step::kGo;
  return TextAfterCode(e, slot);
}

IfdParser::Step IfdParser::InteropIndex(const Entry& e, int slot) {
  if (!Fits(e.location, e.size) || !Fits(e.location, 8)) return Step::kStop;
  ReplaceBuffer(slot, nullptr);
  Mark(slot, e.size);
  if (IsUnicodeCode(data_ + e.location)) return Step::kGo;
  if (e.size >= 8) return TextAfterCode(e, slot);
  if (e.size > 4) {
    Mark(slot, 0);
    return Step::kGo;
  }
  return OwnedCopy(e, slot);
}

IfdParser::Step IfdParser::Pointer(const Entry& e, int slot) {
  if (!IsNumberType(e.type)) return Step::kGo;
  uint32_t v = 0;
  const Step s = Number(e, &v);
  if (s != Step::kGo || e.count == 0) return s;
  std::memcpy(SlotValue(record_, slot), &v, 4);
  Mark(slot, e.size);
  return Step::kGo;
}

// The thirteen owned buffers of a kind-1 record.
constexpr int kOwnedSlots[] = {
    kSlotMake, kSlotModel, kSlotUserComment, kSlotRelatedSoundFile, kSlotOECF,
    kSlotSpatialFrequencyResponse, kSlotISOSpeedRatings, kSlotSoftware, kSlotImageDescription, kSlotCopyright,
    kSlotMakerNote, kSlotGPSAreaInformation, kSlotInteroperabilityIndex};

}  // namespace
}  // namespace opta_exif

using namespace opta_exif;

int32_t MeParseExifIfds(const uint8_t* payload, uint32_t length, MEXIF_INFO* record) {
  if (record == nullptr) return 0;
  if (payload == nullptr) length = 0;
  IfdParser parser(payload, length, record);
  return parser.Run();
}

void MeFreeExifInfo(MEXIF_INFO* record) {
  if (record == nullptr) return;
  if (record->Kind == 1) {
    for (int slot : kOwnedSlots) {
      MMemFree(nullptr, LoadBuffer(record, slot));
      StoreBuffer(record, slot, nullptr);
    }
    MMemFree(nullptr, record->MakerNoteTail);
  }
  MMemFree(nullptr, record);
}

int32_t bExistGps(const MEXIF_INFO* record) {
  if (record == nullptr) return 0;
  for (int slot = kSlotGPSVersionID; slot <= kSlotGPSAltitude; ++slot) {
    if (record->TagLength[slot] != 0) return 1;
  }
  return 0;
}

int32_t bExistInteroperabilty(const MEXIF_INFO* record) {
  if (record == nullptr) return 0;
  const bool present =
      record->TagLength[kSlotInteroperabilityIndex] != 0 || record->TagLength[kSlotInteroperabilityIFDPointer] != 0;
  return present ? 1 : 0;
}

namespace {

// The library's other record kind: a resolution record.
struct ResolutionRecord {
  uint32_t Kind;
  uint32_t XResolution;
  uint32_t YResolution;
  uint32_t ResolutionUnit;
};

}  // namespace

MERR_CODE MeCreateExifInfo(void** out, int32_t kind) {
  if (out == nullptr) return MERR_INVALID_PARAM;
  *out = nullptr;
  if (kind == 1) {
    auto* record = static_cast<MEXIF_INFO*>(MMemAlloc(nullptr, sizeof(MEXIF_INFO)));
    if (record == nullptr) return MERR_NO_MEMORY;
    std::memset(record, 0, sizeof *record);
    record->Kind = 1;
    std::memcpy(record->ExifVersion, "0210", 4);
    record->ColorSpace = 1;
    std::memcpy(record->ComponentsConfiguration, "0021", 4);
    std::memcpy(record->FlashpixVersion, "0100", 4);
    record->PixelXDimension = 1;
    record->PixelYDimension = 1;
    *out = record;
  } else if (kind == 0) {
    auto* record = static_cast<ResolutionRecord*>(MMemAlloc(nullptr, sizeof(ResolutionRecord)));
    if (record == nullptr) return MERR_NO_MEMORY;
    *record = ResolutionRecord{0, 300, 300, 2};
    *out = record;
  }
  return *out != nullptr ? MERR_NONE : MERR_NO_MEMORY;
}

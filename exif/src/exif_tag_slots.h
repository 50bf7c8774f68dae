// The tag slot table of the EXIF record: for every slot its field
// identifier, the form of its value and where the value lives in
// MEXIF_INFO. The parser, the tag access and the writer index the
// length words and delete flags through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "exif/mexif_info.h"

namespace opta_exif {

// The TIFF value types the parser reads and the writer writes.
enum TiffType : uint16_t {
  kTiffByte = 1,
  kTiffAscii = 2,
  kTiffShort = 3,
  kTiffLong = 4,
  kTiffRational = 5,
  kTiffUndefined = 7,
  kTiffSLong = 9,
  kTiffSRational = 10,
};

enum class SlotForm : uint8_t {
  kU16,              // 2-byte number
  kU32,              // 4-byte number
  kU8,               // one byte
  kChar,             // one reference letter
  kBytes4,           // 4-byte version or configuration code
  kRational,         // 8 bytes
  kRational3,        // 24 bytes: degrees, minutes, seconds
  kText20,           // fixed 20-byte date text
  kText33,           // fixed 33-byte unique ID
  kSubjectLocation,  // two u16
  kString,           // owned zero-terminated buffer
  kMakerNote,        // owned bytes, count in the length word
  kIsoSpeed,         // owned u16 array, count in the length word
  kPointer,          // IFD or thumbnail offset: readable, not settable
  kHiddenPointer,    // GPS IFD offset: neither readable nor settable
};

struct TagSlot {
  uint32_t id;
  SlotForm form;
  uint16_t offset;  // offset of the value inside MEXIF_INFO
};

// Every slot in slot order: the MEXIF_INFO field that holds its value
// (which also names the slot, kSlot<field>, and its field identifier,
// kTag<field>), the identifier and the form of the value. The table, the
// slot names and the identifier names below are all made from this list.
#define OPTA_TAG_SLOT_LIST(X) \
  X(Make, 0x010F, kString) \
  X(Model, 0x0110, kString) \
  X(DateTimeOriginal, 0x9003, kText20) \
  X(DateTimeDigitized, 0x9004, kText20) \
  X(ExifVersion, 0x9000, kBytes4) \
  X(XResolution, 0x011A, kRational) \
  X(YResolution, 0x011B, kRational) \
  X(ResolutionUnit, 0x0128, kU32) \
  X(UserComment, 0x9286, kString) \
  X(RelatedSoundFile, 0xA004, kString) \
  X(OECF, 0x8828, kString) \
  X(SpatialFrequencyResponse, 0xA20C, kString) \
  X(FileSource, 0xA300, kU8) \
  X(SceneType, 0xA301, kU8) \
  X(ISOSpeedRatings, 0x8827, kIsoSpeed) \
  X(Flash, 0x9209, kU16) \
  X(SubjectLocation, 0xA214, kSubjectLocation) \
  X(LightSource, 0x9208, kU16) \
  X(ExposureProgram, 0x8822, kU16) \
  X(ColorSpace, 0xA001, kU16) \
  X(SensingMethod, 0xA217, kU16) \
  X(ShutterSpeedValue, 0x9201, kRational) \
  X(FNumber, 0x829D, kRational) \
  X(ApertureValue, 0x9202, kRational) \
  X(CompressedBitsPerPixel, 0x9102, kRational) \
  X(ExposureTime, 0x829A, kRational) \
  X(FocalLength, 0x920A, kRational) \
  X(BrightnessValue, 0x9203, kRational) \
  X(ExposureBiasValue, 0x9204, kRational) \
  X(MaxApertureValue, 0x9205, kRational) \
  X(SubjectDistance, 0x9206, kRational) \
  X(MeteringMode, 0x9207, kU32) \
  X(FlashEnergy, 0xA20B, kRational) \
  X(ExposureIndex, 0xA215, kRational) \
  X(DateTime, 0x0132, kText20) \
  X(Software, 0x0131, kString) \
  X(Orientation, 0x0112, kU16) \
  X(ImageDescription, 0x010E, kString) \
  X(YCbCrPositioning, 0x0213, kU16) \
  X(Copyright, 0x8298, kString) \
  X(ComponentsConfiguration, 0x9101, kBytes4) \
  X(FlashpixVersion, 0xA000, kBytes4) \
  X(PixelXDimension, 0xA002, kU16) \
  X(PixelYDimension, 0xA003, kU16) \
  X(MakerNote, 0x927C, kMakerNote) \
  X(GPSVersionID, 0x0000, kBytes4) \
  X(GPSLatitudeRef, 0x0001, kChar) \
  X(GPSLatitude, 0x0002, kRational3) \
  X(GPSLongitudeRef, 0x0003, kChar) \
  X(GPSLongitude, 0x0004, kRational3) \
  X(GPSAltitudeRef, 0x0005, kU8) \
  X(GPSAltitude, 0x0006, kRational) \
  X(WhiteBalance, 0xA403, kU16) \
  X(DigitalZoomRatio, 0xA404, kRational) \
  X(Contrast, 0xA408, kU16) \
  X(Saturation, 0xA409, kU16) \
  X(Sharpness, 0xA40A, kU16) \
  X(SceneCaptureType, 0xA406, kU16) \
  X(GPSAreaInformation, 0x001C, kString) \
  X(ExposureMode, 0xA402, kU16) \
  X(InteroperabilityIndex, QME_EXIF_INTEROP_INDEX, kString) \
  X(ExifIFDPointer, 0x8769, kPointer) \
  X(GPSInfoIFDPointer, 0x8825, kHiddenPointer) \
  X(InteroperabilityIFDPointer, 0xA005, kPointer) \
  X(JPEGInterchangeFormat, 0x0201, kPointer) \
  X(JPEGInterchangeFormatLength, 0x0202, kPointer) \
  X(CustomRendered, 0xA401, kU16) \
  X(FocalLengthIn35mmFilm, 0xA405, kU16) \
  X(GainControl, 0xA407, kU16) \
  X(InteroperabilityVersion, QME_EXIF_INTEROP_VERSION, kBytes4) \
  X(ImageWidth, 0x0100, kU16) \
  X(ImageLength, 0x0101, kU16) \
  X(ImageUniqueID, 0xA420, kText33)

enum SlotIndex : int {
#define OPTA_SLOT_INDEX(field, id, form) kSlot##field,
  OPTA_TAG_SLOT_LIST(OPTA_SLOT_INDEX)
#undef OPTA_SLOT_INDEX
  kSlotCount
};
static_assert(kSlotCount == MEXIF_TAG_SLOT_COUNT, "one slot per length word");

#define OPTA_SLOT_TAG(field, id, form) constexpr uint32_t kTag##field = id;
OPTA_TAG_SLOT_LIST(OPTA_SLOT_TAG)
#undef OPTA_SLOT_TAG

constexpr TagSlot kTagSlots[MEXIF_TAG_SLOT_COUNT] = {
#define OPTA_SLOT(field, id, form) TagSlot{id, SlotForm::form, static_cast<uint16_t>(offsetof(MEXIF_INFO, field))},
    OPTA_TAG_SLOT_LIST(OPTA_SLOT)
#undef OPTA_SLOT
};

// The Interoperability IFD's own tag numbers; the record keeps their
// values under the library's identifiers kTagInteroperabilityIndex and
// kTagInteroperabilityVersion.
constexpr uint16_t kInteropIfdIndexTag = 0x0001;
constexpr uint16_t kInteropIfdVersionTag = 0x0002;

// Byte size of a fixed-size value; 0 for the variable and pointer forms.
constexpr uint32_t FixedSize(SlotForm form) {
  switch (form) {
    case SlotForm::kU16: return 2;
    case SlotForm::kU32: return 4;
    case SlotForm::kU8: return 1;
    case SlotForm::kChar: return 1;
    case SlotForm::kBytes4: return 4;
    case SlotForm::kRational: return 8;
    case SlotForm::kRational3: return 24;
    case SlotForm::kText20: return 20;
    case SlotForm::kText33: return 33;
    case SlotForm::kSubjectLocation: return 4;
    default: return 0;
  }
}

// Slot of a field identifier, or -1 when it has none.
inline int FindSlot(uint32_t id) {
  for (int i = 0; i < MEXIF_TAG_SLOT_COUNT; ++i) {
    if (kTagSlots[i].id == id) return i;
  }
  return -1;
}

// The slot's value inside a record.
inline uint8_t* SlotValue(MEXIF_INFO* record, int slot) {
  return reinterpret_cast<uint8_t*>(record) + kTagSlots[slot].offset;
}

// Owned-buffer fields are loaded and stored through memcpy, so that
// char* and uint8_t* fields share one code path.
inline uint8_t* LoadBuffer(const MEXIF_INFO* record, int slot) {
  uint8_t* p = nullptr;
  std::memcpy(&p, reinterpret_cast<const uint8_t*>(record) + kTagSlots[slot].offset, sizeof p);
  return p;
}

inline void StoreBuffer(MEXIF_INFO* record, int slot, void* buffer) {
  std::memcpy(SlotValue(record, slot), &buffer, sizeof buffer);
}

}  // namespace opta_exif

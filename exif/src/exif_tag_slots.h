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

#define OPTA_SLOT(id, form, field) \
  TagSlot { id, SlotForm::form, static_cast<uint16_t>(offsetof(MEXIF_INFO, field)) }

constexpr TagSlot kTagSlots[MEXIF_TAG_SLOT_COUNT] = {
    OPTA_SLOT(0x010F, kString, Make),
    OPTA_SLOT(0x0110, kString, Model),
    OPTA_SLOT(0x9003, kText20, DateTimeOriginal),
    OPTA_SLOT(0x9004, kText20, DateTimeDigitized),
    OPTA_SLOT(0x9000, kBytes4, ExifVersion),
    OPTA_SLOT(0x011A, kRational, XResolution),
    OPTA_SLOT(0x011B, kRational, YResolution),
    OPTA_SLOT(0x0128, kU32, ResolutionUnit),
    OPTA_SLOT(0x9286, kString, UserComment),
    OPTA_SLOT(0xA004, kString, RelatedSoundFile),
    OPTA_SLOT(0x8828, kString, OECF),
    OPTA_SLOT(0xA20C, kString, SpatialFrequencyResponse),
    OPTA_SLOT(0xA300, kU8, FileSource),
    OPTA_SLOT(0xA301, kU8, SceneType),
    OPTA_SLOT(0x8827, kIsoSpeed, ISOSpeedRatings),
    OPTA_SLOT(0x9209, kU16, Flash),
    OPTA_SLOT(0xA214, kSubjectLocation, SubjectLocation),
    OPTA_SLOT(0x9208, kU16, LightSource),
    OPTA_SLOT(0x8822, kU16, ExposureProgram),
    OPTA_SLOT(0xA001, kU16, ColorSpace),
    OPTA_SLOT(0xA217, kU16, SensingMethod),
    OPTA_SLOT(0x9201, kRational, ShutterSpeedValue),
    OPTA_SLOT(0x829D, kRational, FNumber),
    OPTA_SLOT(0x9202, kRational, ApertureValue),
    OPTA_SLOT(0x9102, kRational, CompressedBitsPerPixel),
    OPTA_SLOT(0x829A, kRational, ExposureTime),
    OPTA_SLOT(0x920A, kRational, FocalLength),
    OPTA_SLOT(0x9203, kRational, BrightnessValue),
    OPTA_SLOT(0x9204, kRational, ExposureBiasValue),
    OPTA_SLOT(0x9205, kRational, MaxApertureValue),
    OPTA_SLOT(0x9206, kRational, SubjectDistance),
    OPTA_SLOT(0x9207, kU32, MeteringMode),
    OPTA_SLOT(0xA20B, kRational, FlashEnergy),
    OPTA_SLOT(0xA215, kRational, ExposureIndex),
    OPTA_SLOT(0x0132, kText20, DateTime),
    OPTA_SLOT(0x0131, kString, Software),
    OPTA_SLOT(0x0112, kU16, Orientation),
    OPTA_SLOT(0x010E, kString, ImageDescription),
    OPTA_SLOT(0x0213, kU16, YCbCrPositioning),
    OPTA_SLOT(0x8298, kString, Copyright),
    OPTA_SLOT(0x9101, kBytes4, ComponentsConfiguration),
    OPTA_SLOT(0xA000, kBytes4, FlashpixVersion),
    OPTA_SLOT(0xA002, kU16, PixelXDimension),
    OPTA_SLOT(0xA003, kU16, PixelYDimension),
    OPTA_SLOT(0x927C, kMakerNote, MakerNote),
    OPTA_SLOT(0x0000, kBytes4, GPSVersionID),
    OPTA_SLOT(0x0001, kChar, GPSLatitudeRef),
    OPTA_SLOT(0x0002, kRational3, GPSLatitude),
    OPTA_SLOT(0x0003, kChar, GPSLongitudeRef),
    OPTA_SLOT(0x0004, kRational3, GPSLongitude),
    OPTA_SLOT(0x0005, kU8, GPSAltitudeRef),
    OPTA_SLOT(0x0006, kRational, GPSAltitude),
    OPTA_SLOT(0xA403, kU16, WhiteBalance),
    OPTA_SLOT(0xA404, kRational, DigitalZoomRatio),
    OPTA_SLOT(0xA408, kU16, Contrast),
    OPTA_SLOT(0xA409, kU16, Saturation),
    OPTA_SLOT(0xA40A, kU16, Sharpness),
    OPTA_SLOT(0xA406, kU16, SceneCaptureType),
    OPTA_SLOT(0x001C, kString, GPSAreaInformation),
    OPTA_SLOT(0xA402, kU16, ExposureMode),
    OPTA_SLOT(QME_EXIF_INTEROP_INDEX, kString, InteroperabilityIndex),
    OPTA_SLOT(0x8769, kPointer, ExifIFDPointer),
    OPTA_SLOT(0x8825, kHiddenPointer, GPSInfoIFDPointer),
    OPTA_SLOT(0xA005, kPointer, InteroperabilityIFDPointer),
    OPTA_SLOT(0x0201, kPointer, JPEGInterchangeFormat),
    OPTA_SLOT(0x0202, kPointer, JPEGInterchangeFormatLength),
    OPTA_SLOT(0xA401, kU16, CustomRendered),
    OPTA_SLOT(0xA405, kU16, FocalLengthIn35mmFilm),
    OPTA_SLOT(0xA407, kU16, GainControl),
    OPTA_SLOT(QME_EXIF_INTEROP_VERSION, kBytes4, InteroperabilityVersion),
    OPTA_SLOT(0x0100, kU16, ImageWidth),
    OPTA_SLOT(0x0101, kU16, ImageLength),
    OPTA_SLOT(0xA420, kText33, ImageUniqueID),
};

#undef OPTA_SLOT

// Slot numbers the parser and the tag access name directly.
enum SlotIndex : int {
  kSlotGpsVersionId = 45,
  kSlotGpsAltitude = 51,
  kSlotGpsAreaInformation = 58,
  kSlotInteropIndex = 60,
  kSlotInteropPointer = 63,
  kSlotInteropVersion = 69,
};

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

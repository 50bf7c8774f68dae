// Reads and writes single fields of an MEXIF_INFO record by field
// identifier, keeps the length words in step with what is stored and
// keeps the per-tag delete flags that the APP1 writer consults.
#include <cstring>

#include "exif/mexif_info.h"
#include "exif_tag_slots.h"
#include "platform/mmem.h"

namespace opta_exif {
namespace {

// The largest byte count a length word can carry; variable-size sets
// beyond it are refused so that the stored count never wraps.
constexpr uint32_t kMaxVariableBytes = 0xFFFF;

// A range test on slot numbers, so it depends on the slots from latitude reference to altitude
// staying contiguous in the slot table.
bool IsGpsRefOrValue(int slot) { return slot >= kSlotGPSLatitudeRef && slot <= kSlotGPSAltitude; }

void EnsureGpsVersion(MEXIF_INFO* record) {
  if (record->TagLength[kSlotGPSVersionID] != 0) return;
  const uint8_t version[4] = {2, 2, 0, 0};
  std::memcpy(record->GPSVersionID, version, 4);
  record->TagLength[kSlotGPSVersionID] = 4;
}

// Length without the terminator, capped at what the 16-bit word can hold: "ABC" gives 3, and a
// text of 70000 bytes gives 65535, where a bare cast would give 4464.
uint16_t TextLengthWord(const uint8_t* text) {
  if (text == nullptr) return 0;
  const size_t n = std::strlen(reinterpret_cast<const char*>(text));
  return static_cast<uint16_t>(n > 0xFFFF ? 0xFFFF : n);
}

// Copies a variable-size value out: size query with a null buffer,
// 2 for a buffer smaller than the value.
MERR_CODE CopyOut(const void* value, uint32_t needed, void* buffer, uint32_t* size) {
  if (buffer == nullptr) {
    *size = needed;
    return MERR_NONE;
  }
  // A larger buffer is accepted, and *size is not changed by a copy: a 6-byte value read with
  // *size 10 copies 6 bytes and leaves 10. Callers learn the exact size from the null-buffer
  // query.
  if (*size < needed) return MERR_INVALID_PARAM;
  std::memcpy(buffer, value, needed);
  return MERR_NONE;
}

// A MakerNote set or cleared by a caller has no place in a file yet,
// nor bytes behind it there.
void ForgetMakerNotePlace(MEXIF_INFO* record) {
  // Clears the place and the tail together, since they describe the MakerNote that was just
  // replaced. The tail is owned by the record, so it is freed before its pointer is dropped.
  record->MakerNoteOffset = 0;
  MMemFree(nullptr, record->MakerNoteTail);
  record->MakerNoteTail = nullptr;
  record->MakerNoteTailSize = 0;
  record->MakerNoteSelfContained = 0;
}

}  // namespace
}  // namespace opta_exif

using namespace opta_exif;

int32_t MeIsTagHas(const MEXIF_INFO* record, uint32_t id) {
  if (record == nullptr) return 0;
  const int slot = FindSlot(id);
  // Unknown identifiers and hidden pointers count as present. This lets MeGetExifFieldData go past
  // its absence check and answer MERR_UNSUPPORTED, not MERR_FIELD_ABSENT.
  if (slot < 0 || kTagSlots[slot].form == SlotForm::kHiddenPointer) return 1;
  return record->TagLength[slot] != 0 ? 1 : 0;
}

// Reads one field in two ways. Fixed-size values live in the record and need *size to match
// exactly; variable ones sit in heap buffers and go through CopyOut, which accepts a larger
// buffer. In both, a null buffer asks for the size.
MERR_CODE MeGetExifFieldData(MEXIF_INFO* record, uint32_t id, void* buffer, uint32_t* size) {
  if (record == nullptr || size == nullptr) return MERR_INVALID_PARAM;
  if (!MeIsTagHas(record, id)) return MERR_FIELD_ABSENT;
  const int slot = FindSlot(id);
  if (slot < 0) return MERR_UNSUPPORTED;
  const SlotForm form = kTagSlots[slot].form;
  // Pointer fields can be read as 4-byte values here, although MeSetExifFieldData refuses to write
  // them.
  const uint32_t fixed = form == SlotForm::kPointer ? 4 : FixedSize(form);
  if (fixed != 0) {
    if (buffer == nullptr) {
      *size = fixed;
      return MERR_NONE;
    }
    if (*size != fixed) return MERR_INVALID_PARAM;
    std::memcpy(buffer, SlotValue(record, slot), fixed);
    return MERR_NONE;
  }
  const uint8_t* stored = LoadBuffer(record, slot);
  switch (form) {
    case SlotForm::kString: {
      const uint32_t n = stored == nullptr ? 0 : static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(stored)));
      if (n == 0) {
        *size = 0;
        return MERR_NONE;
      }
      // The terminator is counted here but not in TagLength: "ABC" has the length word 3 and needs
      // a buffer of 4.
      return CopyOut(stored, n + 1, buffer, size);
    }
    case SlotForm::kMakerNote:
      if (stored == nullptr) {
        *size = 0;
        return MERR_NONE;
      }
      return CopyOut(stored, record->TagLength[slot], buffer, size);
    case SlotForm::kIsoSpeed:
      // For this form the length word counts 16-bit values, not bytes. At most two are accepted,
      // so the copy below is at most 4 bytes.
      if (record->TagLength[slot] > 2) return MERR_INVALID_PARAM;
      if (stored == nullptr) {
        *size = 0;
        return MERR_NONE;
      }
      return CopyOut(stored, uint32_t{record->TagLength[slot]} * 2, buffer, size);
    default:
      return MERR_UNSUPPORTED;  // the GPS IFD offset
  }
}

// Writes one field and brings its length word in step. Fixed-size values are overwritten in place;
// variable ones are replaced by a heap copy that the record owns, and a null buffer or zero size
// clears them.
MERR_CODE MeSetExifFieldData(MEXIF_INFO* record, uint32_t id, const void* buffer, uint32_t size) {
  if (record == nullptr) return MERR_INVALID_PARAM;
  // Handled before the slot lookup because this value has its own member in the record and no
  // length word to update.
  if (id == QME_EXIF_THUMB_ORIENTATION) {
    if (buffer == nullptr || size != 2) return MERR_INVALID_PARAM;
    std::memcpy(&record->ThumbOrientation, buffer, 2);
    return MERR_NONE;
  }
  const int slot = FindSlot(id);
  if (slot < 0) return MERR_UNSUPPORTED;
  const SlotForm form = kTagSlots[slot].form;
  if (form == SlotForm::kPointer || form == SlotForm::kHiddenPointer) return MERR_UNSUPPORTED;
  const uint32_t fixed = FixedSize(form);
  if (fixed != 0) {
    if (buffer == nullptr || size != fixed) return MERR_INVALID_PARAM;
    if (IsGpsRefOrValue(slot)) EnsureGpsVersion(record);
    std::memcpy(SlotValue(record, slot), buffer, fixed);
    return MeUpdateTagLength(record, id);
  }
  if (buffer != nullptr && size > 0) {
    if (size > kMaxVariableBytes) return MERR_INVALID_PARAM;
    // One extra byte holds a terminator, so text passed without one can still be measured with
    // strlen: "ABC" with size 3 or with its terminator and size 4 both end with length 3.
    auto* copy = static_cast<uint8_t*>(MMemAlloc(nullptr, uint64_t{size} + 1));
    if (copy == nullptr) return MERR_NO_MEMORY;
    std::memcpy(copy, buffer, size);
    copy[size] = 0;
    // The old buffer is freed after the new one is filled. A failed allocation therefore leaves
    // the stored value as it was, and the caller may pass the stored buffer itself as input.
    MMemFree(nullptr, LoadBuffer(record, slot));
    StoreBuffer(record, slot, copy);
    if (slot == kSlotGPSAreaInformation) EnsureGpsVersion(record);
    // An interoperability index brings a default version "0100" along when none is set. It is
    // stored as four characters without a terminator, and its length word of 1 marks it present.
    if (slot == kSlotInteroperabilityIndex && record->TagLength[kSlotInteroperabilityVersion] == 0) {
      std::memcpy(record->InteroperabilityVersion, "0100", 4);
      record->TagLength[kSlotInteroperabilityVersion] = 1;
    }
    if (form == SlotForm::kMakerNote) {
      // Set here because MeUpdateTagLength cannot derive this length: the bytes may contain zeros,
      // so strlen would stop early.
      record->TagLength[slot] = static_cast<uint16_t>(size);
      ForgetMakerNotePlace(record);  // a new MakerNote goes wherever it fits
    }
    // Bytes become a count of 16-bit values: size 4 stores 2, which the reader turns back into 4
    // bytes.
    if (form == SlotForm::kIsoSpeed) record->TagLength[slot] = static_cast<uint16_t>(size / 2);
  } else {
    MMemFree(nullptr, LoadBuffer(record, slot));
    StoreBuffer(record, slot, nullptr);
    if (form == SlotForm::kMakerNote) ForgetMakerNotePlace(record);
  }
  return MeUpdateTagLength(record, id);
}

MERR_CODE MeUpdateTagLength(MEXIF_INFO* record, uint32_t id) {
  if (record == nullptr) return MERR_INVALID_PARAM;
  if (id == QME_EXIF_THUMB_ORIENTATION) return MERR_NONE;
  const int slot = FindSlot(id);
  if (slot < 0) return MERR_UNSUPPORTED;
  switch (kTagSlots[slot].form) {
    case SlotForm::kPointer:
    case SlotForm::kHiddenPointer:
      return MERR_UNSUPPORTED;
    case SlotForm::kString:
      record->TagLength[slot] = TextLengthWord(LoadBuffer(record, slot));
      return MERR_NONE;
    case SlotForm::kMakerNote:
    case SlotForm::kIsoSpeed:
      return MERR_NONE;
    // Fixed-size values have nothing to measure, so 1 simply marks the field present. Call this
    // after the value is stored.
    default:
      record->TagLength[slot] = 1;
      return MERR_NONE;
  }
}

MERR_CODE MeUpdateTagLengthAll(MEXIF_INFO* record) {
  if (record == nullptr) return MERR_INVALID_PARAM;
  for (int slot = 0; slot < MEXIF_TAG_SLOT_COUNT; ++slot) {
    const uint32_t id = kTagSlots[slot].id;
    // These two identifiers keep their current length word. The other fixed-size slots are marked
    // present by the loop, whatever their value holds.
    if (id == 0xA407 || id == QME_EXIF_INTEROP_VERSION) continue;
    MeUpdateTagLength(record, id);  // pointers answer 3 and are left alone
  }
  return MERR_NONE;
}

// Records the flag alone; the value and its length word stay. An unknown identifier is ignored and
// still answers MERR_NONE.
MERR_CODE MeSetDeleteTagFlag(MEXIF_INFO* record, uint32_t id, uint64_t flag) {
  if (record == nullptr) return MERR_INVALID_PARAM;
  const int slot = FindSlot(id);
  if (slot >= 0) record->TagDeleteFlag[slot] = flag;
  return MERR_NONE;
}

// Old colour IDs and their table to and from pixel-format codes, with the
// plane, chroma-factor and depth descriptions of IDs and codes.
#include "codec/mcolor_ids.h"

#include <cstddef>

namespace {

// One pairing of an old ID with a code. An ID may have several rows, and a code may appear under
// several IDs.
struct ColorIdRow {
  uint32_t oldId;
  uint32_t code;
  uint32_t alternative;  // 1: only used for the code-to-ID direction
  // Zero in each row of the table; a row with another value would be skipped by the ID-to-code
  // lookup.
  uint32_t zero;
};

// Table order matters: both lookups take the first matching row.
constexpr ColorIdRow kColorIdTable[] = {
    {1, 0x16001777u, 0, 0},  {2, 0x16000777u, 0, 0},  {3, 0x16000555u, 0, 0},
    {4, 0x16001555u, 0, 0},  {5, 0x15000454u, 0, 0},  {6, 0x15001454u, 0, 0},
    {7, 0x50001210u, 0, 0},  {7, 0x50000210u, 1, 0},  {8, 0x50001010u, 0, 0},
    {8, 0x50000010u, 1, 0},  {9, 0x50001410u, 0, 0},  {9, 0x50000410u, 1, 0},
    {10, 0x50001610u, 0, 0}, {10, 0x50000610u, 1, 0}, {11, 0x50001210u, 0, 0},
    {11, 0x50000210u, 1, 0}, {12, 0x50001010u, 0, 0}, {12, 0x50000010u, 1, 0},
    {13, 0x50001610u, 0, 0}, {13, 0x50000610u, 1, 0}, {14, 0x50001410u, 0, 0},
    {14, 0x50000410u, 1, 0}, {15, 0x50001811u, 0, 0}, {15, 0x50000811u, 1, 0},
    {17, 0x15000333u, 0, 0}, {33, 0x15001333u, 0, 0}, {19, 0x50001801u, 0, 0},
    {19, 0x50000801u, 1, 0}, {20, 0x50001810u, 0, 0}, {20, 0x50000810u, 1, 0},
    {21, 0x50001800u, 0, 0}, {21, 0x50000800u, 1, 0}, {22, 0x41000000u, 0, 0},
    {23, 0x42000000u, 0, 0}, {24, 0x43000000u, 0, 0}, {25, 0x44000000u, 0, 0},
    {26, 0x61000000u, 0, 0}, {27, 0x62000000u, 0, 0}, {28, 0x63000000u, 0, 0},
    {29, 0x64001000u, 0, 0}, {29, 0x64000000u, 1, 0}, {30, 0x65000000u, 0, 0},
    {32, 0x15000444u, 0, 0}, {31, 0x15001444u, 0, 0}, {36, 0x37001777u, 0, 0},
    {37, 0x37000777u, 0, 0}, {36, 0x37005777u, 0, 0}, {39, 0x50001a11u, 0, 0},
    {39, 0x50000a11u, 1, 0}, {40, 0x50001510u, 0, 0}, {40, 0x50000510u, 1, 0},
    {41, 0x50001710u, 0, 0}, {41, 0x50000710u, 1, 0}, {42, 0x50001830u, 0, 0},
    {42, 0x50000830u, 1, 0}, {43, 0x50001803u, 0, 0}, {43, 0x50000803u, 1, 0},
};
// Adding or removing a row stops the build until this count is changed with it.
static_assert(sizeof(kColorIdTable) / sizeof(kColorIdTable[0]) == 57, "57 rows");

// Skipping null here is what makes the out-pointers of the format functions optional.
void Put(uint32_t* out, uint32_t value) {
  if (out != nullptr) *out = value;
}

// Maps the low 12 bits of a three-plane code to its horizontal and vertical chroma factors.
struct PlanarClass {
  uint32_t cls;
  uint32_t h;
  uint32_t v;
};

// The 0xaXX classes repeat the factors of their 0x8XX counterparts: 0xa11 and 0x811 both give 2
// and 2.
constexpr PlanarClass kPlanarClasses[] = {
    {0x800, 1, 1}, {0x801, 1, 2}, {0x803, 1, 4}, {0x810, 2, 1}, {0x811, 2, 2}, {0x813, 2, 4},
    {0x820, 3, 1}, {0x830, 4, 1}, {0xa00, 1, 1}, {0xa01, 1, 2}, {0xa10, 2, 1}, {0xa11, 2, 2},
};

// Whole codes are compared, so bit 12 may be set or clear but any other variation, such as
// 0x70002002, is refused.
bool IsSemiPlanarCode(uint32_t code) {
  return code == 0x70000002u || code == 0x70001002u || code == 0x70000003u ||
         code == 0x70001003u;
}

}  // namespace

// A value without a row comes back unchanged, so a pixel-format code can be passed in place of an
// old ID. ID 36 has two eligible rows and gets the first, 0x37001777.
uint32_t MdUtilsOldColorID2New(uint32_t oldID) {
  for (const ColorIdRow& row : kColorIdTable) {
    if (row.oldId == oldID && row.alternative == 0 && row.zero == 0) return row.code;
  }
  return oldID;
}

// Not a full inverse of MdUtilsOldColorID2New, since IDs share codes: 11 maps to 0x50001210, which
// maps back to 7 because that row comes first. Unknown codes come back unchanged.
uint32_t MdUtilsNewColorID2Old(uint32_t code) {
  for (const ColorIdRow& row : kColorIdTable) {
    if (row.code == code) return row.oldId;
  }
  return code;
}

// Returns 0 for YUV IDs and for unknown values. ID 7 gives 0 here, although
// MdUtilsFormatOldColorID reports 16 bits for it.
uint32_t MdUtilsGetColorDepth(uint32_t oldID) {
  switch (oldID) {
    case 1: case 2: case 3: case 4:
      return 24;
    case 5: case 6: case 17: case 31: case 32: case 33:
      return 16;
    case 22: case 26:
      return 1;
    case 23: case 27:
      return 2;
    case 24: case 28:
      return 4;
    case 25: case 29:
      return 8;
    case 30:
      return 16;
    case 34: case 35: case 36: case 37:
    case 0x37000777u: case 0x37001777u: case 0x37004777u: case 0x37005777u:
      return 32;
    default:
      return 0;
  }
}

// Results are gathered in locals and stored only at the end, so a refused code leaves the caller's
// variables as they were. MdUtilsFormatOldColorID depends on this to keep its defaults.
MERR_CODE MdUtilsFormatColorIDEx(uint32_t code, uint32_t* hFactor, uint32_t* vFactor,
                                 uint32_t* bits, uint32_t* planes, uint32_t* memoryPlanes) {
  uint32_t h = 1, v = 1, b = 8, p = 1, mp = 1;
  const uint32_t family = code >> 28;
  if (family == 1 || family == 3) {
    // The second hex digit gives the depth: 0x16001777 has 6 and yields 24 bits, 0x37000777 has 7
    // and yields 32.
    switch ((code >> 24) & 0xF) {
      case 4: b = 8; break;
      case 5: b = 16; break;
      case 6: b = 24; break;
      case 7: b = 32; break;
      default: return MERR_UNSUPPORTED;
    }
  } else if (family == 5) {
    // Masking lets 0x50001811 and 0x50000811 share the class 0x811.
    const uint32_t cls = code & 0xFFFu;  // the colour-space bits 12-13 are ignored
    switch (cls) {
      case 0x010: case 0x110: case 0x210: case 0x310:
      case 0x410: case 0x510: case 0x610: case 0x710:
        b = 16;
        break;
      case 0x000: case 0x200: case 0x400: case 0x600:
        b = 24;
        break;
      default: {
        bool found = false;
        for (const PlanarClass& pc : kPlanarClasses) {
          if (pc.cls == cls) {
            h = pc.h;
            v = pc.v;
            p = 3;
            found = true;
            break;
          }
        }
        if (!found) return MERR_UNSUPPORTED;
        break;
      }
    }
  } else if (family == 6) {
    b = 8;
  } else if (family == 7 && IsSemiPlanarCode(code)) {
    h = 2;
    v = 2;
    p = 3;
    mp = 2;
  } else {
    // Codes with a top digit of 4, such as 0x44000000 of ID 25, are among those refused here.
    return MERR_UNSUPPORTED;
  }
  Put(hFactor, h);
  Put(vFactor, v);
  Put(bits, b);
  Put(planes, p);
  Put(memoryPlanes, mp);
  return MERR_NONE;
}

MERR_CODE MdUtilsFormatColorID(uint32_t code, uint32_t* hFactor, uint32_t* vFactor,
                               uint32_t* bits, uint32_t* planes) {
  return MdUtilsFormatColorIDEx(code, hFactor, vFactor, bits, planes, nullptr);
}

// Writes defaults of one 8-bit plane with factors 1 and 1, then overrides what differs for the ID.
// Returns the matching pixel-format code, or the input when it has none.
uint32_t MdUtilsFormatOldColorID(uint32_t oldID, uint32_t* hFactor, uint32_t* vFactor,
                                 uint32_t* bits, uint32_t* planes) {
  Put(hFactor, 1);
  Put(vFactor, 1);
  Put(bits, 8);
  Put(planes, 1);
  // Bits are left at the default 8, the depth of one sample in a plane.
  auto planar = [&](uint32_t h, uint32_t v) {
    Put(hFactor, h);
    Put(vFactor, v);
    Put(planes, 3);
  };
  switch (oldID) {
    case 1: case 2: case 3: case 4:
      Put(bits, 24);
      break;
    case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14:
    case 17: case 30: case 31: case 32: case 33: case 40: case 41:
      Put(bits, 16);
      break;
    case 34: case 35: case 36: case 37:
      Put(bits, 32);
      break;
    case 22: case 26:
      Put(bits, 1);
      break;
    case 23: case 27:
      Put(bits, 2);
      break;
    case 24: case 28:
      Put(bits, 4);
      break;
    // The defaults already describe these IDs.
    case 18: case 25: case 29:
      break;
    case 15: case 39:
      planar(2, 2);
      break;
    case 19:
      planar(1, 2);
      break;
    case 20:
      planar(2, 1);
      break;
    case 21:
      planar(1, 1);
      break;
    case 42:
      planar(4, 1);
      break;
    case 43:
      planar(1, 4);
      break;
    case 0x70000002u: case 0x70000003u: case 0x70001002u: case 0x70001003u:
      planar(2, 2);
      break;
    case 0x50000813u:
      planar(2, 4);
      break;
    // Other values are tried as pixel-format codes. A refusal is ignored on purpose, because the
    // defaults written above then stand: 0x16001777 gives 24 bits, an unknown value 8.
    default:
      (void)MdUtilsFormatColorIDEx(oldID, hFactor, vFactor, bits, planes, nullptr);
      return oldID;
  }
  return MdUtilsOldColorID2New(oldID);
}

// Answers 0 for the remaining IDs, such as the 16-bit single-plane YUV IDs 7 to 14, so a caller
// must handle 0 before using it as a count.
int32_t MUtilsGetColorSpacePanes(int32_t oldID) {
  if ((oldID >= 1 && oldID <= 6) || oldID == 17 || oldID == 18 || (oldID >= 22 && oldID <= 37))
    return 1;
  if (oldID == 15 || oldID == 19 || oldID == 20 || oldID == 21) return 3;
  return 0;
}

// The record is cleared before the ID is examined, so an unsupported ID leaves it zeroed instead
// of holding earlier contents.
MERR_CODE MUtilsFormat2MPixel(uint32_t oldID, MPIXELINFO* info) {
  if (info == nullptr) return MERR_INVALID_PARAM;
  *info = MPIXELINFO{};
  uint32_t bits = 0;
  uint32_t m0 = 0, m1 = 0, m2 = 0;
  switch (oldID) {
    case 1: bits = 24; m0 = 0xFF; m1 = 0xFF00; m2 = 0xFF0000; break;
    case 2: bits = 24; m0 = 0xFF0000; m1 = 0xFF00; m2 = 0xFF; break;
    // Six bits per channel, packed into the low 18 bits of the 24.
    case 3: bits = 24; m0 = 0x3F000; m1 = 0xFC0; m2 = 0x3F; break;
    case 4: bits = 24; m0 = 0x3F; m1 = 0xFC0; m2 = 0x3F000; break;
    // IDs 5 and 6 hold the same three masks with the first and third exchanged, as do 1 and 2, 3
    // and 4, 17 and 33, and 31 and 32.
    case 5: bits = 16; m0 = 0x1F; m1 = 0x7E0; m2 = 0xF800; break;
    case 6: bits = 16; m0 = 0xF800; m1 = 0x7E0; m2 = 0x1F; break;
    case 17: bits = 16; m0 = 0xF; m1 = 0xF0; m2 = 0xF00; break;
    case 18: bits = 8; break;
    case 22: case 23: case 24: case 25:
      bits = oldID == 22 ? 1 : oldID == 23 ? 2 : oldID == 24 ? 4 : 8;
      m0 = m1 = m2 = 255;
      break;
    case 26: bits = 1; break;
    case 27: bits = 2; break;
    case 28: bits = 4; break;
    case 29: bits = 8; break;
    case 30: bits = 16; break;
    case 31: bits = 16; m0 = 0x7C00; m1 = 0x3E0; m2 = 0x1F; break;
    case 32: bits = 16; m0 = 0x1F; m1 = 0x3E0; m2 = 0x7C00; break;
    case 33: bits = 16; m0 = 0xF00; m1 = 0xF0; m2 = 0xF; break;
    case 34: case 35: case 36: case 37: bits = 32; break;
    // Planar colours succeed with a depth of 0, so a zero depth does not signal failure.
    case 15: case 19: case 20: case 21:
    case 0x50000803u: case 0x50000813u: case 0x50000820u:
      bits = 0;
      break;
    default:
      return MERR_UNSUPPORTED;
  }
  info->dwColorID = oldID;
  info->dwBitsPerPixel = bits;
  info->dwMask[0] = m0;
  info->dwMask[1] = m1;
  info->dwMask[2] = m2;
  return MERR_NONE;
}

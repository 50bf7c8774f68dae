// Decoding of MPAF pixel-format codes: the family rules, the format class
// table, the plane-layout table and the exported name table.
#include "pixel_format.h"

#include <cstring>

// Turns a 32-bit pixel-format code into a descriptor, and the descriptor's class into a plane
// layout. The top four bits pick the family: 1 and 3 are RGB, 4 palette, 5 YUV, 6 gray, and 7
// holds codes that serve as their own class. MPPParsePixelFormat sets the class, so it runs first;
// MPPClassifyFormat then copies the class into the layout, where MPPGetPlaneLayout looks it up, so
// that one comes last. The last two share kLayouts, while the exported name tables stand apart and
// are not consulted in parsing.
char g_dwSpaceIDStr[MPAF_NAME_COUNT][MPAF_NAME_LENGTH] = {
    "MPAF_RGB16_R5G6B5",   "MPAF_RGB16_B5G6R5",   "MPAF_RGB24_R8G8B8",
    "MPAF_RGB24_B8G8R8",   "MPAF_RGB32_R8G8B8",   "MPAF_RGB32_A8R8G8B8",
    "MPAF_RGB32_B8G8R8",   "MPAF_RGB32_B8G8R8A8", "MPAF_RGB32_R8G8B8A8",
    "MPAF_RGB32_A8B8G8R8", "MPAF_YUV",            "MPAF_I420",
    "MPAF_I422V",          "MPAF_I422H",          "MPAF_I444",
    "MPAF_OTHERS_NV21",    "MPAF_OTHERS_NV21 | MPAF_BT601_YCBCR",
    "MPAF_OTHERS_NV12",    "MPAF_YUYV",           "MPAF_YVYU",
    "MPAF_UYVY",           "MPAF_GRAY8",
};

// Runs parallel to g_dwSpaceIDStr, so an entry must go in at the same index in both: index 11
// pairs 0x50000811 with MPAF_I420. Listing a code here does not make the parser accept it.
uint32_t g_dwSpaceID[MPAF_NAME_COUNT] = {
    0x15000454u, 0x15001454u, 0x16000777u, 0x16001777u, 0x17000777u, 0x37000777u,
    0x17001777u, 0x37001777u, 0x37004777u, 0x37005777u, 0x50000000u, 0x50000811u,
    0x50000801u, 0x50000810u, 0x50000800u, 0x70000002u, 0x70001002u, 0x70000003u,
    0x50000010u, 0x50000210u, 0x50000410u, 0x64000000u,
};

namespace {

// Families 5, 6 and 7 keep the colour space in these bits. In the RGB families bit 0x1000 gives
// the channel order instead, so ParseRgb does not use this mask.
constexpr uint32_t kColorSpaceBits = 0x3000u;

uint32_t ColorSpaceOf(uint32_t code) {
  switch (code & kColorSpaceBits) {
    case 0x1000u: return MPP_CS_601_FULL;
    case 0x2000u: return MPP_CS_709_LIMITED;
    case 0x3000u: return MPP_CS_709_FULL;
    default: return MPP_CS_601_LIMITED;
  }
}

struct Family5Row {
  uint32_t code;
  uint32_t cls;
};

// Keys are compared whole, with the colour-space bits already cleared. Bit 0x200 puts V ahead of U
// and, in the packed rows, 0x400 puts chroma ahead of luma.
constexpr Family5Row kFamily5[] = {
    {0x50000000u, 576},  {0x50000200u, 577},  {0x50000400u, 578},  {0x50000600u, 579},
    {0x50000010u, 513},  {0x50000210u, 512},  {0x50000410u, 514},  {0x50000610u, 515},
    {0x50000110u, 529},  {0x50000310u, 528},  {0x50000510u, 530},  {0x50000710u, 531},
    {0x50000800u, 1028}, {0x50000801u, 1026}, {0x50000810u, 1027}, {0x50000811u, 1025},
    {0x50000a00u, 772},  {0x50000a01u, 770},  {0x50000a10u, 771},  {0x50000a11u, 769},
};

struct LayoutRow {
  uint32_t cls;
  uint32_t planes;
  uint32_t sampleBytes[3];
  uint32_t hSub[3];  // 0: taken from the descriptor (generic planar)
  uint32_t vSub[3];
  uint32_t chanOffset[3];
  uint32_t packed;
  uint32_t planar;
  uint32_t bits;  // 0: the descriptor's bit count
};

// Each class the parser can assign needs a row here. Semi-planar rows count three planes, with U
// and V each stepping two bytes through the shared pairs. Rows 528 to 531 repeat the offsets of
// 512 to 515, and V-first planar rows repeat the U-first ones, so only the class tells those
// apart.
constexpr LayoutRow kLayouts[] = {
    {256, 1, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, 0, 0, 0},
    {513, 1, {2, 4, 4}, {1, 2, 2}, {1, 1, 1}, {0, 1, 3}, 1, 0, 16},
    {529, 1, {2, 4, 4}, {1, 2, 2}, {1, 1, 1}, {0, 1, 3}, 1, 0, 16},
    {512, 1, {2, 4, 4}, {1, 2, 2}, {1, 1, 1}, {0, 3, 1}, 1, 0, 16},
    {528, 1, {2, 4, 4}, {1, 2, 2}, {1, 1, 1}, {0, 3, 1}, 1, 0, 16},
    {514, 1, {2, 4, 4}, {1, 2, 2}, {1, 1, 1}, {1, 0, 2}, 1, 0, 16},
    {530, 1, {2, 4, 4}, {1, 2, 2}, {1, 1, 1}, {1, 0, 2}, 1, 0, 16},
    {515, 1, {2, 4, 4}, {1, 2, 2}, {1, 1, 1}, {1, 2, 0}, 1, 0, 16},
    {531, 1, {2, 4, 4}, {1, 2, 2}, {1, 1, 1}, {1, 2, 0}, 1, 0, 16},
    {576, 1, {3, 3, 3}, {1, 1, 1}, {1, 1, 1}, {0, 1, 2}, 1, 0, 24},
    {577, 1, {3, 3, 3}, {1, 1, 1}, {1, 1, 1}, {0, 2, 1}, 1, 0, 24},
    {578, 1, {3, 3, 3}, {1, 1, 1}, {1, 1, 1}, {2, 0, 1}, 1, 0, 24},
    {579, 1, {3, 3, 3}, {1, 1, 1}, {1, 1, 1}, {2, 1, 0}, 1, 0, 24},
    {640, 1, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, 0, 1, 8},
    {768, 3, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 1, 8},
    {1024, 3, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 1, 8},
    {769, 3, {1, 1, 1}, {1, 2, 2}, {1, 2, 2}, {0, 0, 0}, 0, 1, 8},
    {1025, 3, {1, 1, 1}, {1, 2, 2}, {1, 2, 2}, {0, 0, 0}, 0, 1, 8},
    {770, 3, {1, 1, 1}, {1, 1, 1}, {1, 2, 2}, {0, 0, 0}, 0, 1, 8},
    {1026, 3, {1, 1, 1}, {1, 1, 1}, {1, 2, 2}, {0, 0, 0}, 0, 1, 8},
    {771, 3, {1, 1, 1}, {1, 2, 2}, {1, 1, 1}, {0, 0, 0}, 0, 1, 8},
    {1027, 3, {1, 1, 1}, {1, 2, 2}, {1, 1, 1}, {0, 0, 0}, 0, 1, 8},
    {772, 3, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, 0, 1, 8},
    {1028, 3, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}, 0, 1, 8},
    {0x70000002u, 3, {1, 2, 2}, {1, 2, 2}, {1, 2, 2}, {0, 0, 0}, 0, 1, 8},
    {0x70000003u, 3, {1, 2, 2}, {1, 2, 2}, {1, 2, 2}, {0, 0, 0}, 0, 1, 8},
    {0x70000004u, 3, {1, 2, 2}, {1, 2, 2}, {1, 1, 1}, {0, 0, 0}, 0, 1, 8},
    {0x70000005u, 3, {1, 2, 2}, {1, 2, 2}, {1, 1, 1}, {0, 0, 0}, 0, 1, 8},
    {0x70000008u, 1, {2, 4, 4}, {1, 2, 2}, {1, 1, 1}, {0, 2, 3}, 1, 0, 16},
    {0x70000009u, 1, {4, 4, 4}, {1, 1, 1}, {1, 1, 1}, {0, 1, 2}, 1, 0, 8},
};

const LayoutRow* FindLayout(uint32_t cls) {
  for (const LayoutRow& row : kLayouts) {
    if (row.cls == cls) return &row;
  }
  return nullptr;
}

// Size 6 at position 5 gives 0x7E0. ParseRgb passes sizes of 1 to 16 that end within 32 bits, so
// the narrowing drops nothing.
uint32_t ChannelMask(uint32_t size, uint32_t first) {
  const uint64_t mask = ((uint64_t{1} << size) - 1) << first;
  return static_cast<uint32_t>(mask);
}

MERR_CODE ParseRgb(MPPFormatDesc* d, uint32_t code) {
  const uint32_t family = code >> 28;
  uint32_t bpp;
  switch ((code >> 24) & 0xFu) {
    case 5: bpp = 16; break;
    case 6: bpp = 24; break;
    case 7: bpp = 32; break;
    default: return MERR_UNSUPPORTED;
  }
  // Each nibble holds a channel width less one, so 0x454 reads as 5, 6 and 5 bits.
  const uint32_t r = ((code >> 8) & 0xFu) + 1;
  const uint32_t g = ((code >> 4) & 0xFu) + 1;
  const uint32_t b = (code & 0xFu) + 1;
  // Channels that do not fit in the pixel describe no real layout.
  if (r + g + b > bpp) return MERR_UNSUPPORTED;
  // Family 3 gives the leftover bits to alpha: 0x37000777 leaves 32 - 24 = 8. Alpha takes the
  // lowest bits, so the colour masks start above it.
  const uint32_t a = family == 3 ? bpp - r - g - b : 0;
  d->cls = MPP_CLASS_RGB;
  d->bitCount = bpp;
  // With the bit clear blue lies lowest: 0x15000454 gives blue 0x1F, green 0x7E0 and red 0xF800.
  // 0x15001454 exchanges the red and blue masks.
  if ((code & 0x1000u) == 0) {
    d->blueMask = ChannelMask(b, a);
    d->greenMask = ChannelMask(g, a + b);
    d->redMask = ChannelMask(r, a + b + g);
  } else {
    d->redMask = ChannelMask(r, a);
    d->greenMask = ChannelMask(g, a + r);
    d->blueMask = ChannelMask(b, a + r + g);
  }
  return MERR_NONE;
}

// The low two nibbles are the chroma factors less one, so 0x50000811 gives 2 across and 2 down.
// Factors and colour space are written before the class is looked up, and so remain set when the
// code is refused.
MERR_CODE ParseYuv(MPPFormatDesc* d, uint32_t code) {
  const uint32_t h = ((code >> 4) & 0xFu) + 1;
  const uint32_t v = (code & 0xFu) + 1;
  d->hSub[0] = 1;
  d->hSub[1] = d->hSub[2] = h;
  d->vSub[0] = 1;
  d->vSub[1] = d->vSub[2] = v;
  d->colorSpace = ColorSpaceOf(code);
  const uint32_t base = code & ~kColorSpaceBits;
  for (const Family5Row& row : kFamily5) {
    if (row.code == base) {
      d->cls = row.cls;
      return MERR_NONE;
    }
  }
  // Planar codes whose factors have no table row get a generic class, and their layout then reads
  // the factors from the descriptor. 0x50000831 gives 4 across, 2 down and class 1024.
  if ((code & 0x800u) != 0 && (code & 0x500u) == 0) {
    d->cls = (code & 0x200u) != 0 ? MPP_CLASS_PLANAR_VFIRST : MPP_CLASS_PLANAR;
    return MERR_NONE;
  }
  return MERR_UNSUPPORTED;
}

MERR_CODE ParseFamily7(MPPFormatDesc* d, uint32_t code) {
  d->colorSpace = ColorSpaceOf(code);
  const uint32_t base = code & ~kColorSpaceBits;
  switch (base) {
    case 0x70000002u:
    case 0x70000003u:
      d->hSub[0] = d->vSub[0] = 1;
      d->hSub[1] = d->hSub[2] = d->vSub[1] = d->vSub[2] = 2;
      break;
    case 0x70000004u:
    case 0x70000005u:
      d->hSub[0] = 1;
      d->hSub[1] = d->hSub[2] = 2;
      d->vSub[0] = d->vSub[1] = d->vSub[2] = 1;
      break;
    // These two leave the descriptor's factors untouched; their layout rows carry their own.
    case 0x70000008u:
    case 0x70000009u:
      break;
    default:
      return MERR_UNSUPPORTED;
  }
  // With the colour-space bits gone, 0x70001002 and 0x70000002 share one class and one layout row.
  d->cls = base;
  return MERR_NONE;
}

}  // namespace

// Writes just the fields its family uses, so the caller should pass a cleared descriptor:
// paletted, for one, is set here but not reset for other families.
MERR_CODE MPPParsePixelFormat(MPPFormatDesc* d, const MPP_IMAGEINFO* info) {
  const uint32_t code = info->dwPixelArrayFormat;
  d->width = info->lWidth;
  d->height = info->lHeight;
  switch (code >> 28) {
    case 1:
    case 3:
      return ParseRgb(d, code);
    case 4:
      d->cls = MPP_CLASS_RGB;
      if (code == MPAF_PAL1) {
        d->bitCount = 1;
      } else if (code == MPAF_PAL4) {
        d->bitCount = 4;
      } else if (code == MPAF_PAL8) {
        d->bitCount = 8;
      } else {
        return MERR_UNSUPPORTED;
      }
      d->paletted = 1;
      // Keeps the pointer and not the entries, so the palette must outlive the descriptor.
      d->palette = info->pPalette;
      return MERR_NONE;
    case 5:
      return ParseYuv(d, code);
    case 6:
      d->cls = MPP_CLASS_GRAY;
      d->colorSpace = ColorSpaceOf(code);
      // The class is already set to gray when the code is refused, so callers must go by the
      // return value.
      return ((code >> 24) & 0xFu) == 4 ? MERR_NONE : MERR_UNSUPPORTED;
    case 7:
      return ParseFamily7(d, code);
    default:
      return MERR_UNSUPPORTED;
  }
}

// Returns 0 for a class without a row, which cannot happen to a class set by a successful parse.
uint32_t MPPClassifyFormat(MPPFormatDesc* d, MPPPlaneLayout* layout) {
  const LayoutRow* row = FindLayout(d->cls);
  layout->cls = d->cls;
  if (row == nullptr) {
    layout->packed = layout->planar = 0;
    layout->bits = 0;
    return 0;
  }
  layout->packed = row->packed;
  layout->planar = row->planar;
  // Only the RGB row has 0 here, because its depth varies with the code.
  layout->bits = row->bits != 0 ? row->bits : d->bitCount;
  d->cls = layout->cls;
  return layout->bits;
}

MERR_CODE MPPGetPlaneLayout(const MPPFormatDesc* d, MPPPlaneLayout* layout, uint32_t factors[6]) {
  const LayoutRow* row = FindLayout(layout->cls);
  if (row == nullptr) return MERR_UNSUPPORTED;
  layout->planeCount = row->planes;
  for (int p = 0; p < 3; ++p) {
    // RGB depths round up to whole bytes: 24 bits give 3, and a 1-bit palette image gives 1.
    layout->sampleBytes[p] = static_cast<int32_t>(
        row->cls == MPP_CLASS_RGB ? (d->bitCount + 7) / 8 : row->sampleBytes[p]);
    layout->chanOffset[p] = row->chanOffset[p];
    // A zero factor occurs only in the two generic planar rows.
    factors[p] = row->hSub[p] != 0 ? row->hSub[p] : d->hSub[p];
    factors[3 + p] = row->vSub[p] != 0 ? row->vSub[p] : d->vSub[p];
  }
  return MERR_NONE;
}

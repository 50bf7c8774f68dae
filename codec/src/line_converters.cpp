// Per-line pixel converters: one row of palette, grey or RGB pixels of an
// old colour ID into another layout, in three variants (plain, fill mode
// that leaves the destination alone under empty source pixels, and icon
// twins that take the alpha from an AND mask). Every pair is a row of
// parameters over one read-pixel/write-pixel kernel.
#include "line_converters.h"

#include <cstddef>
#include <cstring>

namespace {

// Converts a row one pixel at a time along a single path: FindGroup matches the IDs in the
// record's key to a table row, ResolvePair merges that row with the record into a Pair, a read
// function fills a Pixel, and WritePixel reorders, blends and packs it. Plain, fill and icon
// conversion differ only in a few branches on the way. ResolvePair takes swap from the record and
// not from the table, so the value FindLineConverters gives out has to reach the record. Nothing
// is remembered from one row to the next.
enum class Layout : uint8_t { kPalette, kGrey, kRgb24, kRgb565, kRgb555, kRgb444, kRgba32, kArgb32 };
// Shapes of a destination pixel. Channel order is not part of them: IDs 1 and 2 share kRgb24 and
// differ only by the reversal in WritePixel.
enum class Out : uint8_t { kRgb24, kRgb565, kColourAlpha, kAlphaColour, kGrey8, kCopy };
enum class Variant : uint8_t { kPlain, kFill, kIco };

// When a 32-bit source is composited over white into a destination
// without alpha.
enum class Blend : uint8_t { kNever, kWithTransparency, kAlways };

enum PairFlags : uint32_t {
  kHasFill = 1u,      // a fill-mode twin exists
  kHasIco = 2u,       // an icon-mask twin exists
  kFillForward = 4u,  // the fill-mode twin reads the channels unreversed
};

// Pairs for the source IDs srcFirst..srcLast into one destination.
struct PairGroup {
  // The source range is inclusive at both ends.
  uint32_t srcFirst;
  uint32_t srcLast;
  uint32_t dst;
  bool swap;     // the swap flag selected with the converter
  bool reverse;  // the source's channels are put out last first (before swap)
  uint32_t flags;
  // Used by the icon variant as well as the plain one; only fill mode takes fillBlend.
  Blend plainBlend;
  Blend fillBlend;
};

constexpr uint32_t kFill = kHasFill;
constexpr uint32_t kFillIco = kHasFill | kHasIco;
constexpr Blend kNo = Blend::kNever;
constexpr Blend kTr = Blend::kWithTransparency;
constexpr Blend kAll = Blend::kAlways;

// FindGroup takes the first row that matches, so a source and destination pair must stand in one
// row only. Palette entries are stored blue first, which is why a palette row with a net reversal
// yields R, G, B.
constexpr PairGroup kPairs[] = {
    // Palettes of 1, 2, 4 and 8 bits (IDs 22-25).
    {22, 25, 1, false, true, kFill, kNo, kNo},
    {22, 25, 2, true, true, kFill, kNo, kNo},
    {22, 25, 5, false, true, kFill, kNo, kNo},
    {22, 25, 6, true, true, kFill, kNo, kNo},
    {22, 24, 36, false, true, kFillIco, kNo, kNo},
    {22, 24, 37, true, true, kFillIco, kNo, kNo},
    {25, 25, 37, false, false, kFillIco, kNo, kNo},
    {25, 25, 36, true, false, kFillIco, kNo, kNo},
    {25, 25, 34, false, false, kFill, kNo, kNo},
    {25, 25, 35, true, false, kFill, kNo, kNo},
    {25, 25, 18, false, true, 0, kNo, kNo},
    {25, 25, 29, false, true, 0, kNo, kNo},
    {24, 24, 18, false, true, 0, kNo, kNo},
    // Grey of 1, 2, 4, 8 and 16 bits (IDs 26-30).
    {26, 30, 1, false, false, kFill, kNo, kNo},
    {26, 30, 2, false, false, kFill, kNo, kNo},
    {26, 30, 5, false, false, kFill, kNo, kNo},
    {26, 30, 6, false, false, kFill, kNo, kNo},
    {26, 30, 36, false, false, kFill, kNo, kNo},
    {26, 30, 37, false, false, kFill, kNo, kNo},
    {29, 29, 29, false, false, 0, kNo, kNo},
    // 24-bit RGB (1: R, G, B; 2: B, G, R).
    {1, 1, 2, false, true, kFill, kNo, kNo},
    {2, 2, 1, false, true, kFill, kNo, kNo},
    {1, 1, 5, false, false, kFill, kNo, kNo},
    {1, 1, 6, true, false, kFill, kNo, kNo},
    {2, 2, 6, false, false, kFill, kNo, kNo},
    {2, 2, 5, true, false, kFill, kNo, kNo},
    {1, 1, 36, false, false, kFillIco, kNo, kNo},
    {1, 1, 37, true, false, kFillIco, kNo, kNo},
    {2, 2, 37, false, false, kFillIco, kNo, kNo},
    {2, 2, 36, true, false, kFillIco, kNo, kNo},
    {1, 1, 34, true, false, kFill, kNo, kNo},
    {2, 2, 34, false, false, kFill, kNo, kNo},
    {1, 1, 29, false, false, 0, kNo, kNo},
    {2, 2, 29, false, true, 0, kNo, kNo},
    {1, 1, 18, false, false, 0, kNo, kNo},
    {2, 2, 18, true, false, 0, kNo, kNo},
    // 16-bit RGB: 5:6:5 (5, 6), 5:5:5 (31, 32), 4:4:4 (33).
    {5, 5, 1, false, false, 0, kNo, kNo},
    {5, 5, 2, true, false, 0, kNo, kNo},
    {6, 6, 2, false, false, 0, kNo, kNo},
    {6, 6, 1, true, false, 0, kNo, kNo},
    {5, 5, 6, false, true, 0, kNo, kNo},
    {6, 6, 5, false, true, 0, kNo, kNo},
    {5, 5, 29, false, true, 0, kNo, kNo},
    {6, 6, 29, false, false, 0, kNo, kNo},
    {32, 32, 1, false, false, 0, kNo, kNo},
    {32, 32, 2, true, false, 0, kNo, kNo},
    {31, 31, 2, false, false, 0, kNo, kNo},
    {31, 31, 1, true, false, 0, kNo, kNo},
    {32, 32, 5, false, false, 0, kNo, kNo},
    {32, 32, 6, true, false, 0, kNo, kNo},
    {31, 31, 6, false, false, 0, kNo, kNo},
    {31, 31, 5, true, false, 0, kNo, kNo},
    {33, 33, 2, false, true, 0, kNo, kNo},
    {33, 33, 1, true, true, 0, kNo, kNo},
    {33, 33, 6, false, false, 0, kNo, kNo},
    {33, 33, 5, true, false, 0, kNo, kNo},
    // 32-bit with alpha last (36: R, G, B, A; 37: B, G, R, A).
    {36, 36, 1, false, false, kFill, kTr, kTr},
    {37, 37, 2, false, false, kFill, kTr, kTr},
    {36, 36, 2, true, false, kFill, kTr, kTr},
    {37, 37, 1, true, false, kFill, kTr, kTr},
    {36, 36, 5, false, false, kFill, kTr, kTr},
    {36, 36, 6, true, false, kFill, kTr, kTr},
    {37, 37, 6, false, false, kFill, kTr, kTr},
    {37, 37, 5, true, false, kFill, kTr, kTr},
    {36, 36, 37, false, true, kFill, kNo, kNo},
    {37, 37, 36, false, true, kFill, kNo, kNo},
    // 32-bit with alpha first (34).
    {34, 34, 2, false, true, kFill | kFillForward, kTr, kAll},
    {34, 34, 1, true, true, kFill | kFillForward, kTr, kAll},
    {34, 34, 6, false, false, 0, kAll, kNo},
    {34, 34, 5, true, false, 0, kAll, kNo},
    {34, 34, 37, false, true, kFill, kNo, kNo},
};

constexpr uint32_t kOpaque = 255;
constexpr uint32_t kMaxLevel = 255;

// Default palettes of the 1- and 2-bit converters, blue, green, red, alpha.
constexpr uint8_t kDefaultPalette1[2 * 4] = {0, 0, 0, 0, 255, 255, 255, 255};
constexpr uint8_t kDefaultPalette2[4 * 4] = {0x00, 0x00, 0x00, 0x00, 0x40, 0x40, 0x40, 0x40,
                                             0x80, 0x80, 0x80, 0x80, 0xC0, 0xC0, 0xC0, 0xC0};

// Luma weights of the palette grey (divided by 255) and of the RGB grey
// (shifted by 8).
constexpr uint32_t kLumaR = 76, kLumaG = 150, kLumaBPalette = 29, kLumaB = 30;

struct SourceKind {
  Layout layout;
  uint32_t bits;  // bits per pixel
};

// The ID has already been matched against kPairs, so of its sources only 36 and 37 reach the
// default.
SourceKind KindOf(uint32_t id) {
  switch (id) {
    case 22: case 23: case 24: case 25:
      return {Layout::kPalette, MdUtilsGetColorDepth(id)};
    case 26: case 27: case 28: case 29: case 30:
      return {Layout::kGrey, MdUtilsGetColorDepth(id)};
    case 1: case 2:
      return {Layout::kRgb24, 24};
    case 5: case 6:
      return {Layout::kRgb565, 16};
    case 31: case 32:
      return {Layout::kRgb555, 16};
    case 33:
      return {Layout::kRgb444, 16};
    case 34:
      return {Layout::kArgb32, 32};
    default:
      return {Layout::kRgba32, 32};
  }
}

// The source matters only for the one-byte destinations 18 and 29: 29 to 29 is copied, and
// anything else is reduced to grey.
Out OutOf(uint32_t src, uint32_t dst) {
  switch (dst) {
    case 1: case 2:
      return Out::kRgb24;
    case 5: case 6:
      return Out::kRgb565;
    case 36: case 37:
      return Out::kColourAlpha;
    case 34: case 35:
      return Out::kAlphaColour;
    default:
      return src == dst ? Out::kCopy : Out::kGrey8;
  }
}

uint32_t OutBytes(Out out) {
  switch (out) {
    case Out::kRgb24:
      return 3;
    case Out::kRgb565:
      return 2;
    case Out::kColourAlpha: case Out::kAlphaColour:
      return 4;
    default:
      return 1;
  }
}

// The pair's parameters, resolved once per row.
struct Pair {
  SourceKind kind;
  Out out;
  bool reverse;  // after the swap flag
  Blend blend;
  bool transparency;
  // Not a colour to match: Composite compares it with 255 to decide whether alpha means
  // transparency or opacity.
  uint32_t transColor;
  // Has an effect only for palette sources, and only when alpha is 0; PaletteAlpha then inverts
  // the alpha.
  bool alphaSet;
  uint32_t alpha;
  // Four bytes per entry. ResolvePair makes sure it is not null for palette sources; for other
  // layouts it may be null and is not read.
  const uint8_t* palette;
};

// ConvertRow presets a to opaque, writeAlpha to true and empty to false, so the readers set only
// what differs. The 16-bit RGB layouts leave empty alone, and their pairs have no fill-mode twin.
struct Pixel {
  uint8_t c[3];  // colour channels in source order
  uint8_t a;
  bool writeAlpha;  // a 32-bit destination's alpha byte is written
  bool empty;       // fill mode leaves the destination pixel alone
};

// Packed samples of 1, 2 or 4 bits, most significant first.
uint32_t PackedSample(const uint8_t* row, uint32_t i, uint32_t bits) {
  const uint32_t perByte = 8 / bits;
  // Sample 5 at 2 bits is the second one in byte 1: the shift is 8 - 2 * 2 = 4, which selects bits
  // 5 and 4.
  const uint32_t shift = 8 - bits * (i % perByte + 1);
  return (row[i / perByte] >> shift) & ((1u << bits) - 1);
}

// Of a 16-bit grey pixel this returns the first byte, the level; ReadGrey fetches the second one,
// the alpha, itself.
uint32_t Sample(const uint8_t* row, uint32_t i, uint32_t bits) {
  return bits >= 8 ? row[i * (bits / 8)] : PackedSample(row, i, bits);
}

// One and two bits spread over the full range (0, 85, 170, 255), but four bits are only shifted,
// so the brightest level 15 becomes 240.
uint8_t GreyLevel(uint32_t v, uint32_t bits) {
  switch (bits) {
    case 1:
      return static_cast<uint8_t>(v != 0 ? kMaxLevel : 0);
    case 2:
      return static_cast<uint8_t>(v * 85);
    case 4:
      return static_cast<uint8_t>(v << 4);
    default:
      return static_cast<uint8_t>(v);
  }
}

// Alpha of a palette entry in the plain converters.
uint8_t PaletteAlpha(const Pair& p, uint8_t entryAlpha) {
  uint32_t a = p.transparency ? entryAlpha : kOpaque;
  // An alpha set to 0 turns the value round: opaque 255 becomes 0, and an entry's 64 becomes 191
  // when transparency is on.
  if (p.alphaSet && p.alpha == 0) a = kOpaque - a;
  return static_cast<uint8_t>(a);
}

void SetColour(Pixel* px, uint32_t c0, uint32_t c1, uint32_t c2) {
  px->c[0] = static_cast<uint8_t>(c0);
  px->c[1] = static_cast<uint8_t>(c1);
  px->c[2] = static_cast<uint8_t>(c2);
}

// Put together from bytes, low byte first, so neither the host's byte order nor the row's
// alignment matters.
uint32_t Word16(const uint8_t* row, uint32_t i) {
  return static_cast<uint32_t>(row[i * 2]) | static_cast<uint32_t>(row[i * 2 + 1]) << 8;
}

void ReadPalette(const Pair& p, const uint8_t* row, uint32_t i, bool fill, Pixel* px) {
  const uint32_t index = Sample(row, i, p.kind.bits);
  // The index is not checked against the palette's length, so the table must have an entry for
  // each possible index: 256 entries, or 1024 bytes, at 8 bits.
  const uint8_t* e = p.palette + index * 4;
  SetColour(px, e[0], e[1], e[2]);
  // Emptiness goes by index 0, whatever colour that entry has.
  px->empty = index == 0;
  // In fill mode, sources of 2 to 8 bits use the entry's alpha as it is, and write it only with
  // transparency on; otherwise the destination keeps its own alpha byte. One-bit sources follow
  // the plain rule in both modes.
  if (!fill || p.kind.bits == 1) {
    px->a = PaletteAlpha(p, e[3]);
  } else {
    px->a = e[3];
    px->writeAlpha = p.transparency;
  }
}

void ReadGrey(const Pair& p, const uint8_t* row, uint32_t i, bool fill, Pixel* px) {
  const uint32_t bits = p.kind.bits;
  const uint8_t level = GreyLevel(Sample(row, i, bits), bits);
  SetColour(px, level, level, level);
  // Black is the empty level for grey, whatever the second byte of a 16-bit pixel holds.
  px->empty = level == 0;
  if (bits == 16) {
    const uint8_t second = row[i * 2 + 1];
    px->a = p.transparency ? second : static_cast<uint8_t>(kOpaque);
    // A level of 0 with a nonzero second byte still asks for its alpha to be written, which
    // ConvertRow does even though it skips the colour.
    if (fill) px->writeAlpha = p.transparency && (level != 0 || second != 0);
  } else if (fill && bits != 1) {
    // Grey of 2, 4 and 8 bits has no alpha of its own, so filling leaves the destination's alpha
    // byte as it was.
    px->writeAlpha = false;
  }
}

void ReadRgb(const Pair& p, const uint8_t* row, uint32_t i, Pixel* px) {
  switch (p.kind.layout) {
    case Layout::kRgb24: {
      const uint8_t* s = row + i * 3;
      SetColour(px, s[0], s[1], s[2]);
      px->empty = (s[0] | s[1] | s[2]) == 0;
      break;
    }
    case Layout::kRgb565: {
      const uint32_t w = Word16(row, i);
      // Channels are widened by shifting alone, with the low bits left at zero: full red 31
      // becomes 248 and full green 63 becomes 252. WritePixel shifts the same amounts back, so
      // packing into 5:6:5 again loses nothing.
      SetColour(px, (w >> 11) << 3, ((w >> 5) & 0x3F) << 2, (w & 0x1F) << 3);
      break;
    }
    case Layout::kRgb555: {
      const uint32_t w = Word16(row, i);
      SetColour(px, ((w >> 10) & 0x1F) << 3, ((w >> 5) & 0x1F) << 3, (w & 0x1F) << 3);
      break;
    }
    case Layout::kRgb444: {
      const uint32_t w = Word16(row, i);
      SetColour(px, ((w >> 8) & 0xF) << 4, ((w >> 4) & 0xF) << 4, (w & 0xF) << 4);
      break;
    }
    case Layout::kArgb32: {
      const uint8_t* s = row + i * 4;
      SetColour(px, s[1], s[2], s[3]);
      px->a = s[0];
      // Alpha takes no part in the test, so an opaque black pixel counts as empty too.
      px->empty = (s[1] | s[2] | s[3]) == 0;
      break;
    }
    default: {
      const uint8_t* s = row + i * 4;
      SetColour(px, s[0], s[1], s[2]);
      px->a = s[3];
      px->empty = (s[0] | s[1] | s[2]) == 0;
      break;
    }
  }
}

// A 32-bit source pixel over white: with TransColor below 255 the alpha
// byte counts as transparency, at 255 as opacity.
uint8_t Composite(uint8_t c, uint8_t a, uint32_t transColor) {
  const uint32_t toWhite = kMaxLevel - c;
  if (transColor < kOpaque) {
    if (a == 0) return c;
    // The ends are handled apart because the shift by 8 divides by 256: c = 100 with a = 255 would
    // stop at 254 instead of white.
    if (a == kOpaque) return static_cast<uint8_t>(kMaxLevel);
    return static_cast<uint8_t>(c + ((toWhite * a) >> 8));
  }
  if (a == kOpaque) return c;
  if (a == 0) return static_cast<uint8_t>(kMaxLevel);
  // The mirror case, with 255 added before the division. For c = 100 and a = 128 it gives 255 -
  // (155 * 128 + 255) / 256 = 177.
  return static_cast<uint8_t>(kMaxLevel - (toWhite * a + 255) / 256);
}

// Expects red first, so the table's reversal must already be applied. Each weight set matches its
// divisor, 255 for palettes and 256 for RGB, so white stays 255 either way.
uint8_t Grey(const Pair& p, uint32_t r, uint32_t g, uint32_t b) {
  if (p.kind.layout == Layout::kPalette) return static_cast<uint8_t>((kLumaR * r + kLumaG * g + kLumaBPalette * b) / 255);
  return static_cast<uint8_t>((kLumaR * r + kLumaG * g + kLumaB * b) >> 8);
}

// The pixel is passed by value, since it is reordered and blended in place here.
void WritePixel(const Pair& p, Pixel px, uint8_t* d) {
  if (p.reverse) {
    const uint8_t t = px.c[0];
    px.c[0] = px.c[2];
    px.c[2] = t;
  }
  const bool composite = p.blend == Blend::kAlways || (p.blend == Blend::kWithTransparency && p.transparency);
  if (composite) {
    for (uint8_t& c : px.c) c = Composite(c, px.a, p.transColor);
  }
  switch (p.out) {
    case Out::kRgb24:
      std::memcpy(d, px.c, 3);
      break;
    case Out::kRgb565: {
      // The first channel after reordering takes the top five bits, and the low byte is stored
      // first, as Word16 reads it.
      const uint32_t w = (px.c[0] >> 3u) << 11 | (px.c[1] >> 2u) << 5 | (px.c[2] >> 3u);
      d[0] = static_cast<uint8_t>(w);
      d[1] = static_cast<uint8_t>(w >> 8);
      break;
    }
    case Out::kColourAlpha:
      std::memcpy(d, px.c, 3);
      // With writeAlpha off, the destination's fourth byte is left untouched while the colour
      // changes.
      if (px.writeAlpha) d[3] = px.a;
      break;
    case Out::kAlphaColour:
      if (px.writeAlpha) d[0] = px.a;
      std::memcpy(d + 1, px.c, 3);
      break;
    default:
      d[0] = Grey(p, px.c[0], px.c[1], px.c[2]);
      break;
  }
}

// An empty pixel of a 32-bit source only counts when the destination has
// alpha, the source is 34, or the transparency flag is set.
bool EmptyCounts(const Pair& p) {
  if (p.kind.layout != Layout::kRgba32) return true;
  // A black pixel of source 36 going to destination 1 is therefore written as black in fill mode
  // when the transparency flag is clear.
  return p.out == Out::kColourAlpha || p.out == Out::kAlphaColour || p.transparency;
}

// The key holds the source ID in its upper 16 bits and the destination in the lower: 0x00010005 is
// 1 to 5.
const PairGroup* FindGroup(uint32_t key) {
  const uint32_t src = key >> 16, dst = key & 0xFFFFu;
  for (const PairGroup& g : kPairs) {
    if (src >= g.srcFirst && src <= g.srcLast && dst == g.dst) return &g;
  }
  return nullptr;
}

// The parameters of the record's pair for a variant; false when the
// pair's palette is missing.
bool ResolvePair(const MDCONVERTER* r, const PairGroup& g, Variant v, Pair* p) {
  const uint32_t src = r->key >> 16, dst = r->key & 0xFFFFu;
  p->kind = KindOf(src);
  p->out = OutOf(src, dst);
  const bool forward = v == Variant::kFill && (g.flags & kFillForward) != 0;
  // Swap and reversal cancel each other. Palette 22 to 2 has both set, so the entries go out blue
  // first as stored; 22 to 1 has only the reversal and puts red first.
  p->reverse = (g.reverse && !forward) != (r->swap != 0);
  p->blend = v == Variant::kFill ? g.fillBlend : g.plainBlend;
  p->transparency = r->transparency != 0;
  p->transColor = r->transColor;
  p->alphaSet = r->alphaSet != 0;
  p->alpha = r->alpha;
  p->palette = r->srcPalette;
  // A palette in the record takes precedence over the defaults. Sources of 4 and 8 bits have no
  // default, so without one the row ends in MERR_BAD_STATE.
  if (p->kind.layout != Layout::kPalette || p->palette != nullptr) return true;
  if (p->kind.bits == 1) p->palette = kDefaultPalette1;
  if (p->kind.bits == 2) p->palette = kDefaultPalette2;
  return p->palette != nullptr;
}

uint32_t ConvertRow(Variant v, const uint8_t* src, const uint8_t* mask, uint8_t* dst,
                    uint32_t width, const MDCONVERTER* r) {
  if (r == nullptr || src == nullptr || dst == nullptr) return MERR_INVALID_PARAM;
  const PairGroup* g = FindGroup(r->key);
  if (g == nullptr) return MERR_UNSUPPORTED;
  Pair p{};
  if (!ResolvePair(r, *g, v, &p)) return MERR_BAD_STATE;
  // Copied pixels are one byte each, so width is also the byte count; the transparency and alpha
  // settings play no part.
  if (p.out == Out::kCopy) {
    std::memcpy(dst, src, width);
    return MERR_NONE;
  }
  const uint32_t outBytes = OutBytes(p.out);
  const bool fill = v == Variant::kFill;
  for (uint32_t i = 0; i < width; ++i) {
    Pixel px{};
    px.a = static_cast<uint8_t>(kOpaque);
    px.writeAlpha = true;
    switch (p.kind.layout) {
      case Layout::kPalette:
        ReadPalette(p, src, i, fill, &px);
        break;
      case Layout::kGrey:
        ReadGrey(p, src, i, fill, &px);
        break;
      default:
        ReadRgb(p, src, i, &px);
        break;
    }
    uint8_t* d = dst + static_cast<size_t>(i) * outBytes;
    if (fill && px.empty && EmptyCounts(p)) {
      // Skipped grey pixels may still need their alpha: 1-bit grey stores the opaque default, and
      // 16-bit grey its second byte if that is nonzero and transparency is on.
      if (px.writeAlpha && p.out == Out::kColourAlpha && p.kind.layout == Layout::kGrey) d[3] = px.a;
      continue;
    }
    // The mask has one bit per pixel, and a set bit means transparent. It replaces whatever alpha
    // the reader produced.
    if (v == Variant::kIco) px.a = PackedSample(mask, i, 1) != 0 ? 0 : static_cast<uint8_t>(kOpaque);
    WritePixel(p, px, d);
  }
  return MERR_NONE;
}

uint32_t PlainRow(const uint8_t* src, uint8_t* dst, uint32_t width, MDCONVERTER* r) {
  return ConvertRow(Variant::kPlain, src, nullptr, dst, width, r);
}

uint32_t FillRow(const uint8_t* src, uint8_t* dst, uint32_t width, MDCONVERTER* r) {
  return ConvertRow(Variant::kFill, src, nullptr, dst, width, r);
}

uint32_t IcoRow(const uint8_t* src, const uint8_t* mask, uint8_t* dst, uint32_t width,
                MDCONVERTER* r) {
  // ConvertRow reads the mask without a test of its own, and only in the icon variant, so it has
  // to be refused here.
  if (mask == nullptr) return MERR_INVALID_PARAM;
  return ConvertRow(Variant::kIco, src, mask, dst, width, r);
}

}  // namespace

namespace opta_codec {

// Leaves out untouched when the pair is unknown. A pair without a fill or icon twin gets a null
// pointer there, which the caller must test before calling.
bool FindLineConverters(uint32_t key, PairConverters* out) {
  const PairGroup* g = FindGroup(key);
  if (g == nullptr) return false;
  out->line = PlainRow;
  out->fill = (g->flags & kHasFill) != 0 ? FillRow : nullptr;
  out->ico = (g->flags & kHasIco) != 0 ? IcoRow : nullptr;
  out->swap = g->swap;
  return true;
}

}  // namespace opta_codec

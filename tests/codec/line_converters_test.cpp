// Per-line converters: palette, grey and 24-bit rows against ImageMagick's
// decoding of the same pixels, the remaining layouts against hand-worked
// pixels, and the fill-mode and icon twins against their plain converters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "codec/mcc_converter.h"
#include "codec/mcodec.h"
#include "codec/mimg_info.h"
#include "converter_record.h"
#include "fake_palette_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kWidth = 37;  // odd, so packed rows end in a partial byte

// A record for the pair with the palette set; null when the pair has none.
MDCONVERTER* Record(uint32_t s, uint32_t d, const Bytes& palette = {}) {
  // The key holds the source ID in its upper 16 bits and the destination ID in the lower ones, so
  // 25 to 37 is 0x00190025. A record that comes back non-null belongs to the caller, who has to
  // end it with MdUninitConvert.
  MDCONVERTER* r = nullptr;
  if (MdInitConvert(s << 16 | d, &r) != MERR_NONE) return nullptr;
  // An empty palette makes no palette call at all. That is how the default 1-bit and 2-bit
  // palettes and the missing-palette error are reached.
  if (!palette.empty()) {
    EXPECT_EQ(MdSetPallette(r, palette.data(), nullptr), MERR_NONE);
  }
  return r;
}

// Bytes per destination pixel. An ID that is not listed counts as 4 bytes, so a narrower
// destination has to be added here, or the output buffers and the widths derived from them come
// out wrong.
uint32_t OutBytes(uint32_t d) {
  switch (d) {
    case 1: case 2: return 3;
    case 5: case 6: return 2;
    case 18: case 29: return 1;
    default: return 4;
  }
}

// Packed row size rounded up to a whole byte. For 37 pixels that is 5 bytes at 1 bit, 10 at 2 bits
// and 19 at 4 bits, the last byte partly unused in each case.
uint32_t InBytes(uint32_t s, uint32_t width) {
  const uint32_t bits = MdUtilsGetColorDepth(s);
  return (width * bits + 7) / 8;
}

// The output starts out filled with init, so a byte the converter fails to write shows up as a
// mismatch unless the expected value happens to be the same. EXPECT is used because gtest's ASSERT
// macros cannot return from a function with a result.
Bytes Convert(MDCONVERTER* r, const Bytes& src, uint32_t width, uint32_t d, uint8_t init = 0xA5) {
  Bytes out(width * OutBytes(d), init);
  EXPECT_EQ(MdConvertLine(src.data(), out.data(), width, r), MERR_NONE);
  return out;
}

// --- ImageMagick oracle ---------------------------------------------------

std::string TempFile(const std::string& name) {
  // The process ID keeps test processes running at the same time from overwriting each other's
  // files.
  return (std::filesystem::temp_directory_path() /
          ("optasnap_lc_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

// Least significant byte first, the order BMP headers use: 0x01020304 is appended as 04 03 02 01.
void Put32(Bytes* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Palette BMP of 1, 4 or 8 bits from rows packed most significant first
// (as the converters read them), top row first.
Bytes PaletteBmp(const Bytes& rows, uint32_t width, uint32_t height, uint32_t bits, const Bytes& palette) {
  const uint32_t colours = 1u << bits;
  const uint32_t rowBytes = (width * bits + 7) / 8;
  // BMP rows are padded to a multiple of 4 bytes while the converters' rows are not. At 37 pixels
  // of 4 bits rowBytes is 19 and stride is (148 + 31) / 32 * 4 = 20.
  const uint32_t stride = (width * bits + 31) / 32 * 4;
  // Pixel data follows the 14-byte file header, the 40-byte info header and 4 bytes per palette
  // entry: 14 + 40 + 64 = 118 for 16 colours.
  const uint32_t offset = 14 + 40 + colours * 4;
  Bytes b = {'B', 'M'};
  Put32(&b, offset + stride * height);
  Put32(&b, 0);
  Put32(&b, offset);
  for (uint32_t v : {40u, width, height}) Put32(&b, v);
  // Two 16-bit fields, low byte first: the plane count, which BMP fixes at 1, and the bits per
  // pixel.
  b.push_back(1), b.push_back(0), b.push_back(static_cast<uint8_t>(bits)), b.push_back(0);
  for (uint32_t v : {0u, stride * height, 2835u, 2835u, colours, 0u}) Put32(&b, v);
  for (uint32_t i = 0; i < colours; ++i) {
    // Both palettes hold blue, green, red in that order, so three bytes are copied as they stand.
    // The fourth is the alpha for the converters but reserved in a BMP, hence the 0.
    b.insert(b.end(), palette.begin() + i * 4, palette.begin() + i * 4 + 3);
    b.push_back(0);
  }
  // A positive height means the bottom row is stored first. Testing before the decrement lets the
  // unsigned counter run from height - 1 down to 0 without wrapping.
  for (uint32_t y = height; y-- > 0;) {
    Bytes padded(rows.begin() + y * rowBytes, rows.begin() + (y + 1) * rowBytes);
    padded.resize(stride, 0);
    b.insert(b.end(), padded.begin(), padded.end());
  }
  return b;
}

// One-row PGM of grey levels 0..maxval.
Bytes Pgm(const Bytes& levels, uint32_t maxval) {
  // Samples are one byte each even when maxval is 1 or 3. ImageMagick scales them to the full
  // range, so level 1 of 3 becomes 85, and the converters have to agree with that.
  const std::string head = "P5\n" + std::to_string(levels.size()) + " 1\n" + std::to_string(maxval) + "\n";
  Bytes b(head.begin(), head.end());
  b.insert(b.end(), levels.begin(), levels.end());
  return b;
}

// R, G, B bytes of ImageMagick's decoding of the file; empty without it.
Bytes MagickRgb(const Bytes& file, const std::string& ext) {
  // The file goes through a shell command that writes raw pixels to a pipe. Error output is
  // discarded, so a missing or failing convert shows only as an empty result, which callers turn
  // into a skipped test.
  const std::string path = TempFile("in." + ext);
  // The stream is a temporary: its destructor flushes and closes the file at the end of this
  // statement, before convert opens it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                               static_cast<std::streamsize>(file.size()));
  Bytes rgb;
  FILE* p = popen(("convert '" + path + "' -depth 8 rgb:- 2>/dev/null").c_str(), "r");
  if (p != nullptr) {
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) rgb.insert(rgb.end(), buf, buf + n);
    pclose(p);
  }
  std::filesystem::remove(path);
  return rgb;
}

// The destination bytes of an opaque R, G, B pixel: 1 R G B, 2 B G R, 5 and
// 6 5:6:5 with red or blue high, 36 R G B A, 37 B G R A, 34 A B G R, 35 A R G
// B, 18 and 29 grey with the palette or the RGB weights.
Bytes Encode(uint32_t d, uint8_t r, uint8_t g, uint8_t b, bool paletteGrey) {
  // Keeps the top 5, 6 and 5 bits and stores the word low byte first. With hi = 0xFF and the
  // others 0 the word is 0xF800, stored as 00 F8.
  auto pack = [](uint8_t hi, uint8_t mid, uint8_t lo) {
    const uint32_t w = (hi >> 3u) << 11 | (mid >> 2u) << 5 | (lo >> 3u);
    return Bytes{static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
  };
  switch (d) {
    case 1: return {r, g, b};
    case 2: return {b, g, r};
    case 5: return pack(r, g, b);
    case 6: return pack(b, g, r);
    case 36: return {r, g, b, 255};
    case 37: return {b, g, r, 255};
    case 34: return {255, b, g, r};
    case 35: return {255, r, g, b};
    default:
      // The palette weights add up to 255 and are divided by 255, while the RGB weights add up to
      // 256 and are shifted by 8. White is 255 either way, but pure red gives 76 with the first
      // and 19380 >> 8 = 75 with the second, so passing the wrong flag fails by a level.
      return {static_cast<uint8_t>(paletteGrey ? (76 * r + 150 * g + 29 * b) / 255
                                               : (76 * r + 150 * g + 30 * b) >> 8)};
  }
}

// Turns the oracle's R, G, B triples into the row a converter should produce. The bound i + 2
// ignores an incomplete triple at the end instead of reading past it.
Bytes EncodeRow(uint32_t d, const Bytes& rgb, bool paletteGrey) {
  Bytes out;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const Bytes px = Encode(d, rgb[i], rgb[i + 1], rgb[i + 2], paletteGrey);
    out.insert(out.end(), px.begin(), px.end());
  }
  return out;
}

// The standard fixes the output of mt19937 for a given seed, so a failure repeats on any platform.
// The low byte is taken directly because the results of the standard distributions may differ
// between libraries.
Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (uint8_t& v : b) v = static_cast<uint8_t>(rng());
  return b;
}

// One source with several destinations, so that ImageMagick decodes the row once and the result is
// encoded anew for each destination.
struct OracleCase {
  uint32_t src;
  std::vector<uint32_t> dsts;
};

TEST(LineConverters, PaletteRowsMatchImageMagick) {
  const std::vector<OracleCase> cases = {
      {22, {1, 2, 5, 6, 36, 37}}, {24, {1, 2, 5, 6, 36, 37, 18}}, {25, {1, 2, 5, 6, 36, 37, 34, 35, 18, 29}}};
  for (const OracleCase& c : cases) {
    const uint32_t bits = MdUtilsGetColorDepth(c.src);
    Bytes palette = RandomBytes((1u << bits) * 4, c.src);
    // The colours stay random but the alpha is pinned to 255, the value Encode puts into 32-bit
    // pixels. PaletteBmp drops this byte, so the oracle cannot supply it.
    for (size_t i = 3; i < palette.size(); i += 4) palette[i] = 255;
    const Bytes row = RandomBytes(InBytes(c.src, kWidth), c.src + 100);
    const Bytes rgb = MagickRgb(PaletteBmp(row, kWidth, 1, bits, palette), "bmp");
    // GTEST_SKIP returns from the test, so no later source is tried once the oracle gives nothing.
    if (rgb.empty()) GTEST_SKIP() << "ImageMagick is not available";
    ASSERT_EQ(rgb.size(), kWidth * 3u);
    for (uint32_t d : c.dsts) {
      MDCONVERTER* r = Record(c.src, d, palette);
      ASSERT_NE(r, nullptr) << c.src << " to " << d;
      // The true selects the palette weights for 18 and 29; with false some grey pixels would be
      // expected a level off.
      EXPECT_EQ(Convert(r, row, kWidth, d), EncodeRow(d, rgb, true)) << c.src << " to " << d;
      MdUninitConvert(r);
    }
  }
}

TEST(LineConverters, PaletteDecoderThroughTheFrameworkMatchesImageMagick) {
  constexpr uint32_t kRows = 5;
  for (uint32_t src : {22u, 24u, 25u}) {
    // The fake decoder takes its image from this shared state, so ID, size, palette and rows are
    // filled in before a handle is created.
    fake::PaletteShared().id = src;
    fake::PaletteShared().width = kWidth;
    fake::PaletteShared().height = kRows;
    const uint32_t bits = MdUtilsGetColorDepth(src);
    // The palette has 256 entries for each depth. PaletteBmp writes just the first 2, 4 or 16 of
    // them for the smaller ones, which are as many as an index can reach.
    fake::PaletteShared().palette = RandomBytes(256 * 4, src + 7);
    fake::PaletteShared().rows = RandomBytes(InBytes(src, kWidth) * kRows, src + 8);
    const Bytes bmp = PaletteBmp(fake::PaletteShared().rows, kWidth, kRows, bits, fake::PaletteShared().palette);
    const Bytes rgb = MagickRgb(bmp, "bmp");
    if (rgb.empty()) GTEST_SKIP() << "ImageMagick is not available";
    ASSERT_EQ(rgb.size(), kWidth * kRows * 3u);
    for (uint32_t d : {1u, 2u, 5u, 6u, 36u, 37u}) {
      SCOPED_TRACE(::testing::Message() << src << " to " << d);
      // Manager, stream and handle are made anew for each destination, so no property set for one
      // colour carries over to the next.
      QMCM_HANDLE mgr = nullptr;
      ASSERT_EQ(QMCM_Create(nullptr, &mgr), 0u);
      ASSERT_EQ(QMCM_RegisterEx(mgr, fake::kPaletteDecoderId, MCODEC_CLASS_DECODER, MCodec_FileTypeToSubtype(MD_FILETYPE_BMP),
                                MCODEC_PRIORITY_DEFAULT, fake::CreatePalette),
                0u);
      Bytes file = bmp;  // the stream only has to look like a BMP
      MStream* stream = MStreamOpenFromMemoryBlock(file.data(), static_cast<int64_t>(file.size()));
      MCODEC_HANDLE h = nullptr;
      ASSERT_EQ(MCodec_DecodeCreate(mgr, stream, 0, &h), 0u);
      uint32_t colour = d;
      ASSERT_EQ(MCodec_SetProp(h, MCODEC_PROP_COLOR, &colour, 4), 0u);
      Bytes out(kWidth * kRows * OutBytes(d), 0xA5);
      uint8_t* planes[3] = {out.data(), nullptr, nullptr};
      // The pitch is exactly the packed row size, which lets the whole buffer be compared with
      // EncodeRow's unpadded rows in one step.
      int32_t pitches[3] = {static_cast<int32_t>(kWidth * OutBytes(d)), 0, 0};
      uint32_t first = 0;
      // Passed in as the number of rows wanted and read back as the number decoded.
      int32_t lines = kRows;
      ASSERT_EQ(MCodec_DecodeScanlines(h, planes, pitches, &first, &lines), 0u);
      EXPECT_EQ(lines, static_cast<int32_t>(kRows));
      EXPECT_EQ(out, EncodeRow(d, rgb, true));
      // The handle goes before the stream and the manager it was created from.
      MCodec_Destroy(h);
      MStreamClose(stream);
      QMCM_Destroy(mgr);
    }
  }
}

TEST(LineConverters, GreyAndRgbRowsMatchImageMagick) {
  struct GreyCase {
    uint32_t src, bits, maxval;
  };
  const std::vector<uint32_t> dsts = {1, 2, 5, 6, 36, 37};
  // Each entry is a source ID, its bits per pixel and its highest level. The shift and the PGM
  // header both depend on these agreeing: 2 bits go with 3.
  for (const GreyCase& g : {GreyCase{26, 1, 1}, GreyCase{27, 2, 3}, GreyCase{29, 8, 255}}) {
    Bytes levels = RandomBytes(kWidth, g.src);
    Bytes row(InBytes(g.src, kWidth), 0);
    for (uint32_t i = 0; i < kWidth; ++i) {
      // The same level goes into two forms: unpacked for the PGM and packed for the converter. The
      // remainder keeps it within the depth, so it cannot spill into the neighbouring pixel's
      // bits.
      levels[i] = static_cast<uint8_t>(levels[i] % (g.maxval + 1));
      const uint32_t perByte = 8 / g.bits;
      // The first pixel takes the top bits. At 2 bits pixel 1 is shifted by 8 - 2 * 2 = 4 and
      // lands in bits 5 and 4; pixel 4 opens the next byte.
      row[i / perByte] |= static_cast<uint8_t>(levels[i] << (8 - g.bits * (i % perByte + 1)));
    }
    const Bytes rgb = MagickRgb(Pgm(levels, g.maxval), "pgm");
    if (rgb.empty()) GTEST_SKIP() << "ImageMagick is not available";
    for (uint32_t d : dsts) {
      MDCONVERTER* r = Record(g.src, d);
      ASSERT_NE(r, nullptr) << g.src << " to " << d;
      EXPECT_EQ(Convert(r, row, kWidth, d), EncodeRow(d, rgb, false)) << g.src << " to " << d;
      MdUninitConvert(r);
    }
  }
  // 24-bit R, G, B through a PPM; ID 2 is the same row reversed per pixel.
  const Bytes rgbRow = RandomBytes(kWidth * 3, 1);
  const std::string head = "P6\n" + std::to_string(kWidth) + " 1\n255\n";
  Bytes ppm(head.begin(), head.end());
  ppm.insert(ppm.end(), rgbRow.begin(), rgbRow.end());
  const Bytes rgb = MagickRgb(ppm, "ppm");
  // An empty result is a failure here, not a skip: ImageMagick has already decoded the PGM files
  // by this point.
  ASSERT_EQ(rgb.size(), rgbRow.size());
  Bytes bgrRow = rgbRow;
  // Exchanging the first and third byte of each pixel gives the same colours in ID 2's order, so
  // the one decoded row serves as the oracle for both loops.
  for (size_t i = 0; i < bgrRow.size(); i += 3) std::swap(bgrRow[i], bgrRow[i + 2]);
  for (uint32_t d : {2u, 5u, 6u, 36u, 37u, 34u, 29u, 18u}) {
    MDCONVERTER* r = Record(1, d);
    ASSERT_NE(r, nullptr) << d;
    EXPECT_EQ(Convert(r, rgbRow, kWidth, d), EncodeRow(d, rgb, false)) << "1 to " << d;
    MdUninitConvert(r);
  }
  for (uint32_t d : {1u, 5u, 6u, 36u, 37u, 34u, 29u, 18u}) {
    MDCONVERTER* r = Record(2, d);
    ASSERT_NE(r, nullptr) << d;
    EXPECT_EQ(Convert(r, bgrRow, kWidth, d), EncodeRow(d, rgb, false)) << "2 to " << d;
    MdUninitConvert(r);
  }
}

// --- Hand-worked pixels ---------------------------------------------------

struct PixelCase {
  // The input bytes of a short row, the exact bytes wanted, and the text shown when they differ.
  uint32_t src, dst;
  Bytes in;
  Bytes want;
  const char* what;
};

TEST(LineConverters, HandWorkedPixels) {
  // Some rows traced: 00 F8 is the word 0xF800, whose high field 31 widens to 0xF8. As blue it
  // gives 30 * 248 >> 8 = 0x1D, as red 76 * 248 >> 8 = 0x49. 5:5:5 white has green 31, doubled to
  // 62 in the 6-bit field, which makes 0xFFDF and so the bytes DF FF.
  const std::vector<PixelCase> table = {
      {5, 1, {0xFF, 0xFF}, {0xF8, 0xFC, 0xF8}, "5:6:5 white widens by shifting"},
      {5, 2, {0x00, 0xF8}, {0x00, 0x00, 0xF8}, "5:6:5 high field is the first channel"},
      {5, 6, {0x1F, 0x00}, {0x00, 0xF8}, "fields exchanged"},
      {5, 29, {0x00, 0xF8}, {0x1D}, "ID 5 grey weighs its high field as blue"},
      {6, 29, {0x00, 0xF8}, {0x49}, "ID 6 grey weighs its high field as red"},
      {32, 5, {0x00, 0x80}, {0x00, 0x00}, "5:5:5 bit 15 is ignored"},
      {32, 5, {0xFF, 0x7F}, {0xDF, 0xFF}, "5:5:5 green widened by one bit"},
      {32, 1, {0x00, 0x7C}, {0xF8, 0x00, 0x00}, "5:5:5 high field first"},
      {31, 2, {0x00, 0x7C}, {0xF8, 0x00, 0x00}, "5:5:5 with blue high"},
      {33, 2, {0x21, 0x03}, {0x10, 0x20, 0x30}, "4:4:4 low nibble first"},
      {33, 6, {0x21, 0x03}, {0x02, 0x31}, "4:4:4 nibbles widened"},
      {36, 1, {0x10, 0x20, 0x30, 0x80}, {0x10, 0x20, 0x30}, "no transparency flag: a copy"},
      {36, 37, {1, 2, 3, 4}, {3, 2, 1, 4}, "first and third bytes exchanged"},
      {34, 2, {0, 1, 2, 3}, {3, 2, 1}, "34 without the flag: b3 b2 b1"},
      {34, 37, {1, 2, 3, 4}, {4, 3, 2, 1}, "all four bytes reversed"},
      {34, 6, {0xFF, 0x10, 0x10, 0x10}, {0xFF, 0xFF}, "34 to 5:6:5 always composites (alpha 255: white)"},
      {29, 29, {7, 8, 9}, {7, 8, 9}, "grey row copy"},
      {28, 1, {0xF0}, {240, 240, 240}, "4-bit level 15 is 240"},
      {28, 37, {0xF0}, {240, 240, 240, 255}, "4-bit level 15 is 240 with alpha"},
      {30, 36, {0x40, 0x11}, {0x40, 0x40, 0x40, 0xFF}, "16-bit grey: first byte, alpha 255"},
      {23, 1, {0xC0}, {0xC0, 0xC0, 0xC0}, "default 2-bit palette"},
      {22, 37, {0x80}, {0xFF, 0xFF, 0xFF, 0xFF}, "default 1-bit palette"},
  };
  for (const PixelCase& c : table) {
    MDCONVERTER* r = Record(c.src, c.dst);
    ASSERT_NE(r, nullptr) << c.what;
    // The width follows from the expected output, so each want has to be a whole number of
    // destination pixels: 2 bytes for ID 5 are one pixel, 3 bytes for ID 29 are three.
    const uint32_t width = static_cast<uint32_t>(c.want.size() / OutBytes(c.dst));
    EXPECT_EQ(Convert(r, c.in, width, c.dst), c.want) << c.what;
    MdUninitConvert(r);
  }
  // 2-bit grey of width 10.
  MDCONVERTER* r = Record(27, 36);
  ASSERT_NE(r, nullptr);
  // 0x1B holds the levels 0, 1, 2, 3, 0xE4 the same backwards, and 0xE0 starts with 3, 2. A level
  // is worth 85. Ten pixels end in the middle of the third byte, whose low four bits must not
  // produce output.
  const Bytes out = Convert(r, {0x1B, 0xE4, 0xE0}, 10, 36);
  const Bytes levels = {0, 85, 170, 255, 255, 170, 85, 0, 255, 170};
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(out[i * 4], levels[i]) << i;
  MdUninitConvert(r);
}

// With 255 the alpha counts as opacity over white: (16 * 128 + 255 * 127) / 255 = 135.03, or 0x87.
// With 0 it is inverted, so alpha 0 keeps the colour and 128 acts as 127: 34672 / 255 = 135.97,
// which has to be cut to 0x87 and not rounded up.
TEST(LineConverters, CompositingRules) {
  struct Case {
    uint32_t transColor;
    uint8_t alpha;
    uint8_t want;
  };
  // A channel of 0x10 under each rule.
  const std::vector<Case> cases = {{255, 128, 0x87}, {255, 255, 0x10}, {255, 0, 0xFF},
                                   {0, 128, 0x87},   {0, 0, 0x10},     {0, 255, 0xFF}};
  for (const Case& c : cases) {
    MDCONVERTER* r = Record(36, 1);
    ASSERT_NE(r, nullptr);
    // Compositing depends on this flag; without it 36 to 1 just copies the colours, as
    // HandWorkedPixels checks.
    MdSetbTransColorPng(r, 1);
    MdSetTransColor(r, static_cast<uint8_t>(c.transColor));
    const Bytes out = Convert(r, {0x10, 0x10, 0x10, c.alpha}, 1, 1);
    EXPECT_EQ(out, Bytes(3, c.want)) << c.transColor << " " << int(c.alpha);
    MdUninitConvert(r);
  }
}

// 0x40 starts with the bits 0 and 1, so both palette entries are used. Without the flag the alpha
// set on the record is written, here 0. With it the entry's fourth byte is inverted: 0x30 gives
// 0xCF and 0x60 gives 0x9F.
TEST(LineConverters, PaletteAlphaRule) {
  const Bytes palette = {1, 2, 3, 0x30, 4, 5, 6, 0x60};
  MDCONVERTER* r = Record(22, 37, palette);
  ASSERT_NE(r, nullptr);
  MdSetAlpha(r, 1, 0);
  EXPECT_EQ(Convert(r, {0x40}, 2, 37), (Bytes{1, 2, 3, 0, 4, 5, 6, 0}));
  MdSetbTransColorGif(r, 1);  // the transparency flag, without touching the palette
  EXPECT_EQ(Convert(r, {0x40}, 2, 37), (Bytes{1, 2, 3, 0xFF - 0x30, 4, 5, 6, 0xFF - 0x60}));
  MdUninitConvert(r);
}

// The 4-bit and 8-bit sources have no default palette, unlike the smaller ones. The refusal has to
// come before any output is written, which the unchanged 0x5A bytes show; MdConvertRGB, which
// takes no palette, must refuse in the same way.
TEST(LineConverters, MissingPaletteIsRefused) {
  for (uint32_t s : {24u, 25u}) {
    MDCONVERTER* r = Record(s, 37);
    ASSERT_NE(r, nullptr);
    Bytes out(8, 0x5A);
    const Bytes in(2, 1);
    EXPECT_EQ(MdConvertLine(in.data(), out.data(), 2, r), MERR_BAD_STATE);
    EXPECT_EQ(out, Bytes(8, 0x5A));
    EXPECT_EQ(MdConvertRGB(in.data(), out.data(), s, 37, 2), MERR_BAD_STATE);
    MdUninitConvert(r);
  }
}

// --- Fill-mode and icon twins ---------------------------------------------

// Every pair with converters, its fill-mode and icon twins marked.
struct PairInfo {
  uint32_t src, dst;
  bool fill, ico;
};

// Finds the pairs by trying each source and destination ID below 64, so the twin tests pick up new
// pairs within that range without a list to maintain.
std::vector<PairInfo> AllPairs() {
  std::vector<PairInfo> pairs;
  for (uint32_t s = 0; s < 64; ++s) {
    for (uint32_t d = 0; d < 64; ++d) {
      MDCONVERTER* r = nullptr;
      if (MdInitConvert(s << 16 | d, &r) != MERR_NONE) continue;
      // Support is probed by switching fill mode on, which changes the record. It is therefore
      // used for nothing but the icon probe and then released.
      PairInfo p{s, d, MdSetFillMode(r, 1) == MERR_NONE, false};
      // The setter is called before icoFn is read, because icoFn is what tells whether the pair
      // has an icon twin.
      MdSetbICOTransColor(r, 0);
      p.ico = r->icoFn != nullptr;
      MdUninitConvert(r);
      pairs.push_back(p);
    }
  }
  return pairs;
}

// The totals are pinned so that a pair gained or lost by accident fails here, since the twin tests
// would simply loop over whatever is left. Twelve icon twins are six sources times the two
// destinations 36 and 37.
TEST(LineConverters, PairSetIsTheDocumentedOne) {
  const std::vector<PairInfo> pairs = AllPairs();
  EXPECT_EQ(pairs.size(), 111u);
  uint32_t fills = 0, icos = 0;
  for (const PairInfo& p : pairs) {
    fills += p.fill;
    icos += p.ico;
    if (p.ico) {
      EXPECT_TRUE((p.src <= 2 || (p.src >= 22 && p.src <= 25)) && (p.dst == 36 || p.dst == 37))
          << p.src << " to " << p.dst;
    }
  }
  EXPECT_EQ(icos, 12u);
  EXPECT_EQ(fills, 81u);
  MDCONVERTER* r = nullptr;
  // Refused pairs must give MERR_UNSUPPORTED itself, not just some error.
  for (uint32_t key : {3u << 16 | 5u, 17u << 16 | 1u, 35u << 16 | 1u, 29u << 16 | 30u, 15u << 16 | 1u})
    EXPECT_EQ(MdInitConvert(key, &r), MERR_UNSUPPORTED) << std::hex << key;
}

// Source rows with empty pixels (zero bytes) among random ones.
Bytes SourceRow(uint32_t s, uint32_t seed) {
  Bytes row = RandomBytes(InBytes(s, kWidth), seed);
  // These two passes scatter single zero bytes, giving pixels with some channels zero that still
  // must not count as empty.
  for (size_t i = 0; i < row.size(); i += 5) row[i] = 0;
  for (size_t i = 1; i < row.size(); i += 7) row[i] = 0;
  // Depths below 8 divide to 0. Without the lower bound of 1 the loop after this would step by 0
  // and never end.
  const uint32_t pixelBytes = std::max(1u, MdUtilsGetColorDepth(s) / 8);
  // Clears every third pixel completely, which scattered zeros would seldom do for wide pixels.
  // For 24-bit sources these are bytes 0 to 2, 9 to 11 and so on.
  for (size_t i = 0; i + pixelBytes <= row.size(); i += pixelBytes * 3) {
    for (uint32_t k = 0; k < pixelBytes; ++k) row[i + k] = 0;
  }
  return row;
}

// Whether pixel i of the source row is empty for fill mode (the
// transparency flag set).
bool EmptyPixel(uint32_t s, const Bytes& row, uint32_t i) {
  const uint32_t bits = MdUtilsGetColorDepth(s);
  // At 2 bits pixel 5 is in byte 10 / 8 = 1, shifted down by 8 - 2 * (1 + 1) = 4 and masked with
  // 3.
  if (bits < 8) return ((row[i * bits / 8] >> (8 - bits * (i % (8 / bits) + 1))) & ((1u << bits) - 1)) == 0;
  if (bits == 8) return row[i] == 0;
  // The level is the first byte and the second is alpha, so a pixel with level 0 is empty even if
  // its alpha is not.
  if (s == 30) return row[i * 2] == 0;
  const uint32_t n = bits / 8;
  const uint8_t* p = row.data() + i * n;
  // Here the alpha comes first, so the colour bytes are 1 to 3. For the other 32-bit layout it is
  // the fourth byte, which the last line leaves out.
  if (s == 34) return (p[1] | p[2] | p[3]) == 0;
  return (p[0] | p[1] | p[2]) == 0;
}

TEST(LineConverters, FillModeLeavesEmptyPixelsAndOtherwiseConvertsAsPlain) {
  for (const PairInfo& p : AllPairs()) {
    if (!p.fill) continue;
    const Bytes palette = RandomBytes(256 * 4, p.src);
    const Bytes row = SourceRow(p.src, p.src * 64 + p.dst);
    MDCONVERTER* plain = Record(p.src, p.dst, palette);
    MDCONVERTER* fill = Record(p.src, p.dst, palette);
    ASSERT_EQ(MdSetFillMode(fill, 1), MERR_NONE);
    // Both records need the flag: EmptyPixel describes the rule with it set, and the plain output
    // would otherwise follow different alpha rules from the fill output.
    for (MDCONVERTER* r : {plain, fill}) MdSetbTransColorPng(r, 1);
    // Both outputs start from the same random bytes, so an empty pixel that was written, even with
    // zeros, differs from what was there.
    const Bytes before = RandomBytes(kWidth * OutBytes(p.dst), 9);
    Bytes plainOut = before, fillOut = before;
    ASSERT_EQ(MdConvertLine(row.data(), plainOut.data(), kWidth, plain), MERR_NONE);
    ASSERT_EQ(MdConvertLine(row.data(), fillOut.data(), kWidth, fill), MERR_NONE);
    const uint32_t n = OutBytes(p.dst);
    // The alpha byte of a 32-bit destination follows its own rule.
    const bool alphaDst = p.dst >= 34;
    const uint32_t alphaAt = (p.dst == 34 || p.dst == 35) ? 0 : 3;
    // For these pairs the two converters order the channels differently, so visible pixels cannot
    // be compared; the empty ones are still checked.
    const bool forward34 = p.src == 34 && p.dst <= 2;  // fill reads 34's channels unreversed
    for (uint32_t i = 0; i < kWidth; ++i) {
      for (uint32_t k = 0; k < n; ++k) {
        if (alphaDst && k == alphaAt) continue;
        const size_t at = i * n + k;
        if (EmptyPixel(p.src, row, i)) {
          EXPECT_EQ(fillOut[at], before[at]) << p.src << " to " << p.dst << " pixel " << i;
        } else if (!forward34) {
          EXPECT_EQ(fillOut[at], plainOut[at]) << p.src << " to " << p.dst << " pixel " << i;
        }
      }
    }
    MdUninitConvert(plain);
    MdUninitConvert(fill);
  }
}

TEST(LineConverters, FillModeAlphaBytes) {
  // 8-bit palette to 37: index 0 untouched, alpha included; the others take
  // e3 only with the transparency flag.
  Bytes palette(256 * 4, 0x22);
  MDCONVERTER* r = Record(25, 37, palette);
  ASSERT_EQ(MdSetFillMode(r, 1), MERR_NONE);
  Bytes out(8, 0x77);
  const Bytes in = {0, 5};
  MdConvertLine(in.data(), out.data(), 2, r);
  // Index 5 gets its colour, but its alpha byte keeps the 0x77 from before because the flag is
  // off.
  EXPECT_EQ(out, (Bytes{0x77, 0x77, 0x77, 0x77, 0x22, 0x22, 0x22, 0x77}));
  MdSetbTransColorGif(r, 1);
  MdConvertLine(in.data(), out.data(), 2, r);
  // The fill converter writes the palette's fourth byte as it is. The plain one inverts it, as
  // PaletteAlphaRule shows, and would give 0xDD here.
  EXPECT_EQ(out, (Bytes{0x77, 0x77, 0x77, 0x77, 0x22, 0x22, 0x22, 0x22}));
  MdUninitConvert(r);
  // 16-bit grey: a zero level keeps the colour but still writes a non-zero
  // alpha with the transparency flag.
  r = Record(30, 36);
  ASSERT_EQ(MdSetFillMode(r, 1), MERR_NONE);
  MdSetbTransColorPng(r, 1);
  out.assign(8, 0x77);
  // Two pixels of level and alpha: level 0 with alpha 0x40, then both zero. The first changes
  // nothing but the alpha byte and the second changes nothing at all.
  const Bytes grey = {0, 0x40, 0, 0};
  MdConvertLine(grey.data(), out.data(), 2, r);
  EXPECT_EQ(out, (Bytes{0x77, 0x77, 0x77, 0x40, 0x77, 0x77, 0x77, 0x77}));
  MdUninitConvert(r);
  // 24-bit sources write 255; 2-bit grey leaves the alpha alone.
  r = Record(1, 36);
  ASSERT_EQ(MdSetFillMode(r, 1), MERR_NONE);
  out.assign(4, 0x77);
  // The temporary source row lives until the end of the full expression, so its pointer is valid
  // throughout the call.
  MdConvertLine(Bytes{1, 2, 3}.data(), out.data(), 1, r);
  EXPECT_EQ(out, (Bytes{1, 2, 3, 0xFF}));
  MdUninitConvert(r);
  r = Record(27, 37);
  ASSERT_EQ(MdSetFillMode(r, 1), MERR_NONE);
  out.assign(4, 0x77);
  // The top two bits of 0xC0 are level 3, which becomes 255 in each colour channel.
  MdConvertLine(Bytes{0xC0}.data(), out.data(), 1, r);
  EXPECT_EQ(out, (Bytes{0xFF, 0xFF, 0xFF, 0x77}));
  MdUninitConvert(r);
}

TEST(LineConverters, IconTwinsTakeAlphaFromTheMask) {
  for (const PairInfo& p : AllPairs()) {
    if (!p.ico) continue;
    const Bytes palette = RandomBytes(256 * 4, p.src + 3);
    const Bytes row = SourceRow(p.src, p.src + p.dst);
    const Bytes mask = RandomBytes((kWidth + 7) / 8, p.dst);
    MDCONVERTER* r = Record(p.src, p.dst, palette);
    MdSetbICOTransColor(r, 0);
    // The same record supplies the plain row: setting the icon flag leaves MdConvertLine usable,
    // and the mask matters to MdConvertLine_ICO alone.
    const Bytes plain = Convert(r, row, kWidth, p.dst);
    Bytes ico(kWidth * 4, 0xA5);
    ASSERT_EQ(MdConvertLine_ICO(row.data(), mask.data(), ico.data(), kWidth, r), MERR_NONE);
    for (uint32_t i = 0; i < kWidth; ++i) {
      // The mask has one bit per pixel, highest bit first, and a set bit means transparent: pixel
      // 9 is bit 6 of byte 1.
      const bool masked = (mask[i / 8] >> (7 - i % 8)) & 1;
      // Colours are compared for masked pixels too: the mask may change the alpha but must not
      // blank the colour.
      EXPECT_EQ(Bytes(ico.begin() + i * 4, ico.begin() + i * 4 + 3),
                Bytes(plain.begin() + i * 4, plain.begin() + i * 4 + 3))
          << p.src << " to " << p.dst << " pixel " << i;
      EXPECT_EQ(ico[i * 4 + 3], masked ? 0 : 255) << p.src << " to " << p.dst << " pixel " << i;
    }
    MdUninitConvert(r);
  }
  // Mask bits 0101 from a 1-bit palette to 36.
  MDCONVERTER* r = Record(22, 36);
  // The loop above passes 0 to this setter and here it is 1; the mask has to decide the alpha in
  // both cases.
  MdSetbICOTransColor(r, 1);
  Bytes out(16, 0);
  ASSERT_EQ(MdConvertLine_ICO(Bytes{0xF0}.data(), Bytes{0x50}.data(), out.data(), 4, r), MERR_NONE);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(out[i * 4 + 3], i % 2 ? 0 : 255) << i;
  MdUninitConvert(r);
}

}  // namespace

// Quality scaling of the example quantisation tables, the quality band
// code, the quality modes, the rotation of the tables for turned
// coefficient input, and the encoder's Huffman tables: the code lengths
// and symbols it writes into DHT (the example tables, and two short AC
// tables of our own) and the codes built from them.
#include <cstring>

#include "encoder_context.h"

namespace qjl {

// Example tables of T.81 Annex K (K.1 luminance, K.2 chrominance), in
// natural order.
const uint8_t kStdLuminanceQuant[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24,  40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55,  64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const uint8_t kStdChrominanceQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

namespace {

// The example Huffman tables of T.81 Annex K (K.3 to K.6) as DHT carries
// them: a leading 0, the counts of codes of length 1..16, then the symbols.
const uint8_t kBitsDcLuminance[17] = {0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const uint8_t kValDcLuminance[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const uint8_t kBitsDcChrominance[17] = {0, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const uint8_t kValDcChrominance[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// The counts from index 1 on add up to 162, the length of the symbol array: 16 runs times 10
// sizes, plus end of block and ZRL. Changing either array alone would shift every later symbol to
// another code.
const uint8_t kBitsAcLuminance[17] = {0, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
const uint8_t kValAcLuminance[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
const uint8_t kBitsAcChrominance[17] = {0, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const uint8_t kValAcChrominance[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// Short AC tables of 41 symbols: runs 0 to 3 with sizes 1 to 10, and the
// end of block (no ZRL).
const uint8_t kBitsAcLuminanceClip[17] = {0, 0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 4};
// The high half of a symbol is the zero run and the low half the size, so 0x34 is run 3, size 4.
// Four runs times ten sizes plus 0x00 make the 41. A run of four or more zeros before a
// coefficient has no code here, so blocks coded with these tables must not contain one.
const uint8_t kValAcLuminanceClip[41] = {0x00, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x16, 0x15, 0x07, 0x08,
                                         0x14, 0x26, 0x09, 0x0A, 0x25, 0x13, 0x24, 0x34, 0x33, 0x12, 0x23,
                                         0x32, 0x11, 0x17, 0x18, 0x19, 0x1A, 0x22, 0x21, 0x27, 0x28, 0x29,
                                         0x2A, 0x31, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A};
const uint8_t kBitsAcChrominanceClip[17] = {0, 0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 0, 0};
const uint8_t kValAcChrominanceClip[41] = {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12,
                                           0x07, 0x13, 0x22, 0x32, 0x08, 0x14, 0x09, 0x23, 0x33, 0x15, 0x0A,
                                           0x16, 0x24, 0x34, 0x25, 0x17, 0x18, 0x19, 0x1A, 0x26, 0x27, 0x28,
                                           0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A};

// Rounds to the nearest hundredth part and keeps the result in 1..255: zero could not serve as a
// divisor, and 255 is the most an 8-bit table entry holds. At scale 50, base 16 gives 850 / 100 =
// 8.
uint16_t ScaleEntry(uint32_t scale, uint32_t base) {
  uint32_t v = (scale * base + 50) / 100;
  return static_cast<uint16_t>(v == 0 ? 1 : (v > 255 ? 255 : v));
}

// Both callers run this last, once the entries of qt have their new values; a change to qt without
// it would leave the derived scale tables describing the old ones.
void RebuildScaleTables(Encoder* e) {
  JpgEncCreateQuantScale(e);
  JpgEncCreateDeQuantScale(e);
}

}  // namespace

// The tests run from the top down, so each needs only its lower bound: 95 gives 3, 96 to 99 give
// 4. Only exactly 100 gives 5; a larger value falls through to 4.
uint32_t QualityBand(int32_t quality) {
  if (quality == 100) return 5;
  if (quality >= 96) return 4;
  if (quality >= 94) return 3;
  if (quality >= 90) return 2;
  if (quality >= 40) return 1;
  return 0;
}

// Turns the quality into a percentage scale for the example tables: 25 gives 200, 50 gives 100
// (the tables as they are), 75 gives 50, and 100 gives 0, which ScaleEntry lifts to all ones.
// Values outside 1..100 are accepted and take the coarsest or finest scale.
qjlJpgResult JpgSetQuality(Encoder* e, int32_t quality) {
  if (e == nullptr) return JPG_ERR_PARAM;
  e->quality = static_cast<uint32_t>(quality);
  e->band = QualityBand(quality);
  uint32_t s, c;
  if (quality < 1) {
    s = 5000;
    // The chrominance scale stops at 240, which keeps its largest entry, 99, at 238 and so below
    // the clip at 255. The table then keeps its shape at low quality, while luminance goes on to
    // 5000.
    c = 240;
  } else if (quality < 50) {
    s = 5000u / static_cast<uint32_t>(quality);
    c = s < 240 ? s : 240;
  } else if (quality <= 100) {
    s = c = 200u - 2u * static_cast<uint32_t>(quality);
  } else {
    s = c = 0;
  }
  if (e->qt != nullptr) {
    for (int i = 0; i < 64; ++i) {
      // Tables 0 and 1 are rewritten in natural order from the constants, so an earlier rotation
      // is lost and JpgEncRotateDQT has to come after this. Tables 2 and 3 are left alone.
      e->qt[0].q[i] = ScaleEntry(s, kStdLuminanceQuant[i]);
      e->qt[1].q[i] = ScaleEntry(c, kStdChrominanceQuant[i]);
    }
  }
  RebuildScaleTables(e);
  return JPG_OK;
}

qjlJpgResult JpgEncSetQualityMode(Encoder* e, uint32_t mode) {
  if (e == nullptr || mode > 1) return JPG_ERR_PARAM;
  e->qualityMode = mode;
  // The mode and its forward transform change together; a rejected mode leaves both as they were.
  e->fdct = FdctForMode(mode);
  return JPG_OK;
}

// A quarter turn swaps horizontal and vertical frequencies, so the tables are transposed; 90 and
// 270 need the same change, and a half turn needs none. The change is applied to the current
// tables, so a second quarter-turn call undoes the first.
qjlJpgResult JpgEncRotateDQT(Encoder* e, uint32_t degrees) {
  if (e == nullptr) return JPG_ERR_PARAM;
  if (degrees == 0 || degrees == 180) return JPG_OK;
  if (degrees != 90 && degrees != 270) return JPG_ERR_PARAM;
  if (e->qt == nullptr) return JPG_OK;
  // All four tables are transposed, not just the two that JpgSetQuality fills. Starting c at r + 1
  // swaps each pair once; a full loop would swap every pair back.
  for (int t = 0; t < 4; ++t) {
    uint16_t* q = e->qt[t].q;
    for (int r = 0; r < 8; ++r)
      for (int c = r + 1; c < 8; ++c) {
        uint16_t tmp = q[8 * r + c];
        q[8 * r + c] = q[8 * c + r];
        q[8 * c + r] = tmp;
      }
  }
  RebuildScaleTables(e);
  return JPG_OK;
}

// counts holds 17 bytes, of which index 0 is not counted, and values must hold as many symbols as
// the counts add up to. With a total of 0 or above 256 the old symbols stay, and
// JpgEncBuildHuffCode refuses the latter.
void JpgCopyHuffSpec(HuffSpec* spec, const uint8_t* counts, const uint8_t* values) {
  std::memcpy(spec->counts, counts, 17);
  uint32_t total = 0;
  for (int i = 1; i <= 16; ++i) total += counts[i];
  if (total >= 1 && total <= 256) std::memcpy(spec->values, values, total);
  spec->pending = 0;  // new codes to build
}

qjlJpgResult JpgEncBuildHuffCode(HuffSpec* spec, HuffCode* table, uint32_t entries) {
  // Nonzero means the codes are already built, so components that share a table build it once.
  // This path does not touch table, so a spec must be paired with the same table each time.
  if (spec->pending) return JPG_OK;
  uint32_t total = 0;
  for (int len = 1; len <= 16; ++len) {
    total += spec->counts[len];
    // Has to come before the loops below, which write one element per code into arrays of 256.
    if (total > 256) return JPG_ERR_PARAM;
  }
  // Canonical codes (T.81 Annex C): consecutive within a length, shifted
  // left by one between lengths.
  uint16_t codes[256];
  uint8_t lengths[256];
  uint32_t code = 0, n = 0;
  for (uint32_t len = 1; len <= 16; ++len) {
    for (uint32_t i = 0; i < spec->counts[len]; ++i) {
      // The counts ask for more codes than this length has left. For the luminance DC counts, one
      // code of length 2 is 00, the five of length 3 run from 010 to 110, and length 4 starts at
      // 1110.
      if (code >= (1u << len)) return JPG_ERR_PARAM;
      codes[n] = static_cast<uint16_t>(code);
      lengths[n] = static_cast<uint8_t>(len);
      ++n;
      ++code;
    }
    code <<= 1;
  }
  // Zero length marks a symbol without a code. The duplicate test below depends on this clearing,
  // since real lengths start at 1.
  std::memset(table, 0, sizeof(HuffCode) * entries);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t sym = spec->values[i];
    // A symbol the table cannot hold (DC sizes go to 11) or one listed twice.
    if (sym >= entries || table[sym].length != 0) return JPG_ERR_PARAM;
    table[sym] = {lengths[i], codes[i]};
  }
  // Set only after full success; after an error the table may be partly filled, and the next call
  // builds it again.
  spec->pending = 1;
  return JPG_OK;
}

qjlJpgResult JpgEncCreateHuffTable(Encoder* e) {
  if (e == nullptr || e->comps == nullptr) return JPG_ERR_PARAM;
  for (uint32_t c = 0; c < e->numComps; ++c) {
    const EncComponent& comp = e->comps[c];
    // The writer keeps its tables end to end, 12 entries for each DC table and 256 for each AC
    // table; the mask keeps the index within 0..3.
    qjlJpgResult r = JpgEncBuildHuffCode(&e->dcSpec[comp.td & 3], e->writer.dc + 12 * (comp.td & 3), 12);
    if (r != JPG_OK) return r;
    r = JpgEncBuildHuffCode(&e->acSpec[comp.ta & 3], e->writer.ac + 256 * (comp.ta & 3), 256);
    if (r != JPG_OK) return r;
  }
  return JPG_OK;
}

namespace {

// Replaces specs 0 and 1 of both kinds, then builds the codes for those the components use. The
// components must be set up beforehand: without them the specs are stored, but the result is
// JPG_ERR_PARAM.
qjlJpgResult LoadSet(Encoder* e, const uint8_t* ac0, const uint8_t* acv0, const uint8_t* ac1, const uint8_t* acv1) {
  JpgCopyHuffSpec(&e->dcSpec[0], kBitsDcLuminance, kValDcLuminance);
  JpgCopyHuffSpec(&e->acSpec[0], ac0, acv0);
  JpgCopyHuffSpec(&e->dcSpec[1], kBitsDcChrominance, kValDcChrominance);
  JpgCopyHuffSpec(&e->acSpec[1], ac1, acv1);
  return JpgEncCreateHuffTable(e);
}

}  // namespace

qjlJpgResult JpgEncSetStdHuffTables(Encoder* e) {
  return LoadSet(e, kBitsAcLuminance, kValAcLuminance, kBitsAcChrominance, kValAcChrominance);
}

// Keeps the full DC tables and shortens only the AC ones.
qjlJpgResult JpgEncSetClipHuffTables(Encoder* e) {
  return LoadSet(e, kBitsAcLuminanceClip, kValAcLuminanceClip, kBitsAcChrominanceClip, kValAcChrominanceClip);
}

}  // namespace qjl

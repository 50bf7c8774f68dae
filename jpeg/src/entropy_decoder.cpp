// Entropy decoding of sequential JPEG data: two-level Huffman decode
// tables built from DHT segments, the block decoder that fills one
// coefficient block, and resynchronisation at restart markers.
#include <cstring>

#include "decoder_context.h"
#include "huff_table_cache.h"
#include "huffman_symbols.h"

namespace qjl {

const uint8_t kNaturalOrder[80] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

const uint8_t kScaleStoreLimit[4] = {63, 24, 4, 0};


qjlJpgResult BuildHuffDecodeTable(const JpgHuffSpec& spec, bool isDC, uint16_t* table) {
  uint8_t lengths[256];
  uint32_t codes[256];
  uint32_t n = 0;
  for (uint32_t len = 1; len <= 16; ++len) {
    for (uint32_t i = 0; i < spec.counts[len - 1]; ++i) {
      if (n >= 256) return JPG_ERR_PARAM;
      lengths[n++] = static_cast<uint8_t>(len);
    }
  }
  uint32_t code = 0;
  uint32_t k = 0;
  for (uint32_t len = 1; len <= 16; ++len) {
    for (; k < n && lengths[k] == len; ++k) {
      if (code >= (1u << len)) return JPG_ERR_PARAM;  // over-full
      codes[k] = code++;
    }
    code <<= 1;
  }
  for (uint32_t i = 0; i < n; ++i) {
    // A DC category above 15 has no meaning and would read past the
    // sign-extension table.
    if (isDC && spec.values[i] > 15) return JPG_ERR_PARAM;
  }
  std::memset(table, 0, kHuffTableEntries * sizeof(uint16_t));
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t len = lengths[i], c = codes[i];
    if (len <= 8) {
      uint32_t first = c << (8 - len), count = 1u << (8 - len);
      for (uint32_t j = 0; j < count; ++j) table[first + j] = static_cast<uint16_t>(spec.values[i] * 64 + len);
    } else {
      uint32_t prefix = c >> (len - 8);
      if (table[prefix] < len - 8) table[prefix] = static_cast<uint16_t>(len - 8);
    }
  }
  uint32_t next = 256;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t len = lengths[i], c = codes[i];
    if (len <= 8) continue;
    uint32_t prefix = c >> (len - 8);
    if (table[prefix] < 64) {
      uint32_t bits = table[prefix];
      if (next + (1u << bits) > kHuffTableEntries) return JPG_ERR_PARAM;
      table[prefix] = static_cast<uint16_t>(next * 64 + bits);
      next += 1u << bits;
    }
    uint32_t base = table[prefix] >> 6, bits = table[prefix] & 63, extra = len - 8;
    uint32_t first = base + ((c << (bits - extra)) & ((1u << bits) - 1)), count = 1u << (bits - extra);
    if (first + count > kHuffTableEntries) return JPG_ERR_PARAM;
    for (uint32_t j = 0; j < count; ++j) table[first + j] = static_cast<uint16_t>(spec.values[i] * 64 + extra);
  }
  return JPG_OK;
}

namespace {

// Fills the fast look-up from the first level of a built AC table: for
// each code of up to 8 bits whose value bits also fit in the look-up, the
// entries of every value it can carry (the look-up bits past the value
// left free); every other entry stays empty.
void BuildFastAc(const uint16_t* table, FastAc* fast) {
  std::memset(fast, 0, sizeof(FastAc) << kFastAcBits);
  constexpr uint32_t kSpare = kFastAcBits - 8;  // look-up bits past the first level
  for (uint32_t p = 0; p < 256;) {
    const uint32_t e = table[p];
    const uint32_t len = e & 63;
    if (e >= 0x4000 || len == 0) {  // a second-level pointer, or no code
      ++p;
      continue;
    }
    // A code of len bits fills the 2^(8 - len) first-level entries from p.
    const uint32_t sym = e >> 6, size = sym & 15;
    if (size != 0 && len + size <= uint32_t(kFastAcBits)) {
      const uint32_t spare = kFastAcBits - len - size;
      FastAc* out = fast + (p << kSpare);
      for (uint32_t bits = 0; bits < (1u << size); ++bits) {
        int32_t v = static_cast<int32_t>(bits);
        if (v < (1 << (size - 1))) v += kExtend[size];
        const FastAc f{static_cast<int16_t>(v), static_cast<uint8_t>(sym >> 4), static_cast<uint8_t>(len + size)};
        for (uint32_t j = 0; j < (1u << spare); ++j) *out++ = f;
      }
    }
    p += 1u << (8 - len);
  }
}

}  // namespace

qjlJpgResult JpgDecSetHuffTable(Decoder* d, uint32_t number, uint32_t cls) {
  if (number > 3) return JPG_ERR_STREAM;
  auto* node = static_cast<HuffNode*>(AllocZeroed(d->mem, sizeof(HuffNode)));
  // The builders write every entry the decoders read: no zeroing here,
  // and no fast look-up beside a DC table.
  auto* table = static_cast<uint16_t*>(Alloc(d->mem, HuffBlockBytes(cls == 0)));
  if (node == nullptr || table == nullptr) {
    Free(d->mem, node);
    Free(d->mem, table);
    return JPG_ERR_NO_MEMORY;
  }
  node->table = table;
  node->next = d->huffList;
  d->huffList = node;
  const JpgHuffSpec& spec = cls == 0 ? d->dcSpec[number] : d->acSpec[number];
  if (!FindCachedHuffTable(spec, cls == 0, table)) {
    qjlJpgResult res = BuildHuffDecodeTable(spec, cls == 0, table);
    if (res != JPG_OK) return res;
    if (cls != 0) BuildFastAc(table, reinterpret_cast<FastAc*>(table + kHuffTableEntries));
    StoreCachedHuffTable(spec, cls == 0, table);
  }
  if (cls == 0) {
    d->dcTable[number] = table;
    d->reader->dcTable[number] = table;
  } else {
    d->acTable[number] = table;
    d->reader->acTable[number] = table;
  }
  return JPG_OK;
}


qjlJpgResult JpgDecBlock(JpgBitReader* r, int16_t* coef, JpgComponent* comp) {
  comp->lastNz = 0;
  if (r->dataEnded) return JPG_OK;
  const uint16_t* dct = r->dcTable[comp->td & 3];
  const uint16_t* act = r->acTable[comp->ta & 3];
  if (dct == nullptr || act == nullptr) return JPG_ERR_STREAM;

  if (r->nbits < 32) FillBits(r);
  uint32_t t = DecodeSymbol(r, dct);
  int32_t v = ReceiveExtend(r, t);
  if (RanOut(r)) return JPG_OK;
  comp->dcPred = static_cast<int16_t>(static_cast<uint16_t>(comp->dcPred + v));
  coef[0] = static_cast<int16_t>(comp->dcPred);

  const uint32_t limit = r->se;
  const FastAc* fast = FastAcOf(act);
  uint32_t k = 1, last = 0;
  // The bit count and the pad stay in registers over the short codes; the
  // reader holds them again around every call that uses it (the
  // accumulator itself only changes in FillBits). win holds the unread
  // bits at its top: a code is looked up with a fixed shift and shifted
  // out, off the bit count's path. The look-ups run with at least 32 bits
  // held (so win is whole).
  int32_t nbits = r->nbits, pad = r->pad;
  uint64_t win = nbits >= 32 ? r->acc << (64 - nbits) : 0;
  // Coefficients up to the store limit are stored (a run past 63 lands
  // on the extra entries of the natural order and stores at 63).
  while (k <= limit) {
    if (nbits < 32) {
      r->nbits = nbits;
      FillBits(r);
      nbits = r->nbits;
      pad = r->pad;
      win = r->acc << (64 - nbits);
    }
    const FastAc f = fast[win >> (64 - kFastAcBits)];
    if (f.bits != 0) {
      nbits -= f.bits;
      win <<= f.bits;
      if (nbits < pad) {  // ran out, as RanOut finds
        r->nbits = nbits;
        r->dataEnded = true;
        goto done;
      }
      k += f.run;
      coef[kNaturalOrder[k]] = f.value;
      last = k;
      ++k;
      continue;
    }
    r->nbits = nbits;
    uint32_t rs = DecodeSymbol(r, act);
    uint32_t run = rs >> 4, s = rs & 15;
    int32_t val = ReceiveExtend(r, s);
    if (RanOut(r)) goto done;
    nbits = r->nbits;
    win = nbits >= 32 ? r->acc << (64 - nbits) : 0;
    if (s == 0) {
      if (run != 15) goto done;
      k += 16;
      continue;
    }
    k += run;
    coef[kNaturalOrder[k]] = static_cast<int16_t>(val);
    last = k;
    ++k;
  }
  r->nbits = nbits;
  // The rest of the block is parsed to stay in step, and not stored.
  while (k <= 63) {
    if (r->nbits < 32) FillBits(r);
    uint32_t rs = DecodeSymbol(r, act);
    uint32_t run = rs >> 4, s = rs & 15;
    ReceiveExtend(r, s);
    if (RanOut(r)) break;
    if (s == 0) {
      if (run != 15) break;
      k += 16;
      continue;
    }
    k += run + 1;
  }
done:
  comp->lastNz = static_cast<int32_t>(last > 63 ? 63 : last);
  return JPG_OK;
}

void ResyncAtRestart(JpgBitReader* r) {
  AlignToByte(r);
  const uint32_t n = r->expectedRst;
  uint32_t code = r->pendingMarker;
  r->pendingMarker = 0;
  bool found = code != 0 || JpgDecNextMarker(r, &code) == JPG_OK;
  bool advance = false;
  while (found) {
    if (code == 0xD0 + n) {
      advance = true;
      break;
    }
    bool isRst = code >= 0xD0 && code <= 0xD7;
    uint32_t delta = isRst ? (code - 0xD0 + 8 - n) & 7 : 0;
    if (code < 0xC0 || delta == 7 || delta == 6) {
      // Stray bytes, or a marker of an interval already past: look further.
      found = JpgDecNextMarker(r, &code) == JPG_OK;
      continue;
    }
    if (!isRst || delta == 1 || delta == 2) {
      // The data of this interval is missing: keep the marker for later.
      r->pendingMarker = code;
    }
    advance = true;
    break;
  }
  if (advance) r->expectedRst = (n + 1) & 7;
  r->dataEnded = r->pendingMarker != 0;
  r->mcusLeft = r->restartInterval;
  r->eobRun = 0;
}

qjlJpgResult JpgDecRestart(Decoder* d) {
  ResyncAtRestart(d->reader);
  for (uint32_t i = 0; i < d->scanNumComps; ++i) d->comps[d->scanComps[i]].dcPred = 0;
  return JPG_OK;
}

}  // namespace qjl

// The encoder's bit writer (one output buffer for every byte: marker
// segments, caller data and entropy-coded blocks with byte stuffing) and
// the Huffman coding of one quantised block.
#include <cstring>

#include "encoder_context.h"
#include "jpg_stream.h"

namespace qjl {

void JpgEncHufInit(BitWriter* w, void* stream) {
  w->stream = stream;
  std::memset(w->buffer, 0, size_t(w->nominal) + kEncReserve);
  w->cursor = w->buffer;
  w->pending = 0;
  w->space = static_cast<int32_t>(w->nominal);
  w->flushed = 0;
  w->writeFailed = false;
  const int64_t pos = JpgStreamTell(stream, w->streamFn);
  w->base = pos > 0 ? pos : 0;
}

qjlJpgResult JpgHufFlush(BitWriter* w) {
  const uint32_t count = static_cast<uint32_t>(w->cursor - w->buffer);
  const uint32_t written = count > 0 ? JpgStreamWrite(w->stream, w->buffer, count, w->streamFn) : 0;
  if (w->pending > 0) w->buffer[0] = *w->cursor;
  w->cursor = w->buffer;
  w->space = static_cast<int32_t>(w->nominal);
  w->flushed += count;
  // A short write loses bytes for good: every later checked flush reports it.
  if (written < count) w->writeFailed = true;
  return w->writeFailed ? JPG_ERR_WRITE : JPG_OK;
}

void JpgHufPutByte(BitWriter* w, uint8_t byte) {
  *w->cursor++ = byte;
  if (--w->space <= 0) JpgHufFlush(w);
}

void JpgHufDump(BitWriter* w, const uint8_t* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) JpgHufPutByte(w, bytes[i]);
}

void JpgEncWriteMarker(BitWriter* w, uint8_t code) {
  JpgHufPutByte(w, 0xFF);
  JpgHufPutByte(w, code);
}

void JpgHufFillByte(BitWriter* w) {
  if (w->pending == 0) return;
  const uint8_t byte = static_cast<uint8_t>(*w->cursor | (0xFFu >> w->pending));
  *w->cursor++ = byte;
  --w->space;
  if (byte == 0xFF) {
    *w->cursor++ = 0x00;
    --w->space;
  }
  w->pending = 0;
  if (w->space <= 0) JpgHufFlush(w);
}

namespace {

// Bits gathered in a 64-bit accumulator and stored four bytes at a time,
// each 0xFF followed by a stuffed 0x00.
struct BitSink {
  uint64_t acc;
  uint32_t n;  // valid bits at the bottom of acc
  uint8_t* p;

  inline void Byte(uint8_t b) {
    *p++ = b;
    if (b == 0xFF) *p++ = 0x00;
  }

  inline void Put(uint32_t bits, uint32_t len) {
    acc = (acc << len) | bits;
    n += len;
    if (n >= 32) {
      n -= 32;
      const uint32_t word = static_cast<uint32_t>(acc >> n);
      const uint32_t inv = ~word;
      if (((inv - 0x01010101u) & ~inv & 0x80808080u) == 0) {  // no 0xFF byte
        p[0] = uint8_t(word >> 24);
        p[1] = uint8_t(word >> 16);
        p[2] = uint8_t(word >> 8);
        p[3] = uint8_t(word);
        p += 4;
      } else {
        Byte(uint8_t(word >> 24));
        Byte(uint8_t(word >> 16));
        Byte(uint8_t(word >> 8));
        Byte(uint8_t(word));
      }
    }
  }

  // Whole bytes out; the partial byte at p, its low bits zero.
  inline uint32_t Finish() {
    while (n >= 8) {
      n -= 8;
      Byte(uint8_t(acc >> n));
    }
    if (n > 0) *p = uint8_t((acc << (8 - n)) & 0xFFu);
    return n;
  }
};

inline uint32_t BitSize(uint32_t mag) { return mag == 0 ? 0 : 32u - static_cast<uint32_t>(__builtin_clz(mag)); }

}  // namespace

qjlJpgResult JpgEncBlock(BitWriter* w, const int16_t* block, EncComponent* comp) {
  // Room for a worst-case block before it starts.
  if (w->space < kEncWorstBlock) {
    qjlJpgResult r = JpgHufFlush(w);
    if (r != JPG_OK) return r;
  }
  const HuffCode* dc = w->dc + 12 * (comp->td & 3);
  const HuffCode* ac = w->ac + 256 * (comp->ta & 3);
  uint8_t* const start = w->cursor;
  BitSink s{w->pending ? uint64_t(*start >> (8 - w->pending)) : 0u, w->pending, start};
  qjlJpgResult result = JPG_OK;

  const int32_t diff = int32_t(block[0]) - comp->dcPred;
  comp->dcPred = block[0];
  comp->lastNz = 0;
  uint32_t mag = static_cast<uint32_t>(diff < 0 ? -diff : diff);
  uint32_t size = BitSize(mag);
  if (size > 11 || dc[size].length == 0) {
    result = JPG_ERR_RANGE;
  } else {
    s.Put(dc[size].code, dc[size].length);
    if (size > 0) s.Put(static_cast<uint32_t>(diff < 0 ? diff - 1 : diff) & ((1u << size) - 1u), size);
    const uint32_t end = w->spectralEnd > 63 ? 63 : w->spectralEnd;
    // The non-zero positions in zigzag order as bits, walked with a count
    // of trailing zeros: no branch per coefficient.
    uint64_t nonZero = 0;
    for (uint32_t k = 1; k <= end; ++k) nonZero |= uint64_t(block[kNaturalOrder[k]] != 0) << k;
    uint32_t prev = 0;
    while (nonZero != 0) {
      const uint32_t k = static_cast<uint32_t>(__builtin_ctzll(nonZero));
      nonZero &= nonZero - 1;
      uint32_t run = k - prev - 1;
      prev = k;
      for (; run > 15; run -= 16) {
        if (ac[0xF0].length == 0) {
          result = JPG_ERR_RANGE;
          break;
        }
        s.Put(ac[0xF0].code, ac[0xF0].length);
      }
      if (result != JPG_OK) break;
      const int32_t v = block[kNaturalOrder[k]];
      mag = static_cast<uint32_t>(v < 0 ? -v : v);
      size = BitSize(mag);
      const uint32_t sym = run * 16 + size;
      // A value the coder cannot code, or a symbol without a code (the
      // short AC tables have none for long runs).
      if (size > 10 || ac[sym].length == 0) {
        result = JPG_ERR_RANGE;
        break;
      }
      // Code and value bits in one go (at most 16 + 10 bits).
      s.Put((uint32_t(ac[sym].code) << size) | (static_cast<uint32_t>(v < 0 ? v - 1 : v) & ((1u << size) - 1u)),
            ac[sym].length + size);
    }
    comp->lastNz = static_cast<int32_t>(prev);
    if (result == JPG_OK && (end < 63 || prev < end)) {
      if (ac[0].length == 0) result = JPG_ERR_RANGE;
      else s.Put(ac[0].code, ac[0].length);
    }
  }
  w->pending = s.Finish();
  w->cursor = s.p;
  w->space -= static_cast<int32_t>(s.p - start);
  if (result != JPG_OK) return result;
  if (w->space <= 0) return JpgHufFlush(w);
  return JPG_OK;
}

}  // namespace qjl

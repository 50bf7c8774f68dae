// Windowed bit reader over the JPEG stream (see bit_reader.h).
#include "bit_reader.h"

#include <cstring>

#include "jpg_stream.h"

namespace qjl {

namespace {

// Bytes kept before the current one when the buffer slides, so that
// whole bytes can be handed back from the accumulator (up to 8 bytes,
// each possibly followed by a stuffed zero).
constexpr uint32_t kHistory = 16;

// Only len grows here; realLen stays, which is how ReadBytes stops short of these two bytes while
// ReadByteAny can return them. The buffer needs two bytes of room beyond window + 128.
void AppendEnd(JpgBitReader* r) {
  r->endFlag = true;
  r->buf[r->len] = 0xFF;
  r->buf[r->len + 1] = 0xD9;
  r->len += 2;
}

// Fills the buffer from its current length up to window + 128 bytes.
bool FillBuffer(JpgBitReader* r) {
  uint32_t want = r->window + 128 - r->len;
  if (r->seekBeforeRead) {
    // Summed in 64 bits so that a place past the 32-bit seek argument is reported as a failure and
    // does not wrap.
    uint64_t at = uint64_t(r->streamBase) + r->bufOffset + r->len;
    if (at > UINT32_MAX || JpgStreamSeek(r->stream, 0, static_cast<uint32_t>(at), r->streamFn) != 0) {
      r->realLen = r->len;
      AppendEnd(r);
      return false;
    }
  }
  uint32_t got = JpgStreamRead(r->stream, r->buf + r->len, want, r->streamFn);
  r->len += got;
  r->realLen = r->len;
  if (got < want) AppendEnd(r);
  return got > 0;
}

// Expects the stream to stand at offset already unless seekBeforeRead is set, since FillBuffer
// otherwise reads from wherever the stream is.
void LoadAt(JpgBitReader* r, uint64_t offset) {
  r->bufOffset = offset;
  r->len = r->realLen = r->pos = 0;
  r->endFlag = false;
  FillBuffer(r);
}

}  // namespace

void JpgDecHufInit(JpgBitReader* r, void* stream, qjlJpgStreamFn fn) {
  r->stream = stream;
  r->streamFn = fn;
  r->streamBase = JpgStreamTell(stream, fn);
  if (r->streamBase < 0) r->streamBase = 0;
  r->pendingMarker = 0;
  r->dataEnded = false;
  r->acc = 0;
  r->nbits = r->pad = 0;
  LoadAt(r, 0);
}

bool JpgHufRead(JpgBitReader* r) {
  if (r->endFlag) return false;
  // With pos at 4000, keep is 3984: pos becomes 16, and bufOffset + pos still names the same
  // stream byte.
  uint32_t keep = r->pos > kHistory ? r->pos - kHistory : 0;
  if (keep > 0) {
    std::memmove(r->buf, r->buf + keep, r->len - keep);
    r->bufOffset += keep;
    r->pos -= keep;
    r->len -= keep;
    r->realLen = r->len;
  }
  uint32_t before = r->len;
  FillBuffer(r);
  // Compares lengths instead of taking FillBuffer's result, so an appended FF D9 counts as
  // progress even when the stream gave nothing.
  return r->len > before;
}

void FillBitsSlow(JpgBitReader* r) {
  // At 56 bits one more byte still fits the 64-bit accumulator; at 57 it would push out an unread
  // bit.
  while (r->nbits <= 56) {
    if (r->pendingMarker != 0) {
      r->acc <<= 8;
      r->nbits += 8;
      r->pad += 8;
      continue;
    }
    // Two bytes are wanted at hand because the meaning of an FF depends on the byte after it. The
    // refill may slide the buffer and change pos.
    if (r->pos + 1 >= r->len && !r->endFlag) JpgHufRead(r);
    if (r->pos >= r->len) {
      r->pendingMarker = 0xD9;  // nothing left at all: as if at the end marker
      continue;
    }
    uint8_t b = r->buf[r->pos];
    if (b == 0xFF) {
      if (r->pos + 1 >= r->len) {
        r->pos = r->len;
        r->pendingMarker = 0xD9;
        continue;
      }
      uint8_t next = r->buf[r->pos + 1];
      if (next == 0xFF) {  // fill byte before a marker
        r->pos += 1;
        continue;
      }
      if (next != 0x00) {
        r->pendingMarker = next;
        r->pos += 2;
        continue;
      }
      r->pos += 2;
    } else {
      r->pos += 1;
    }
    r->acc = (r->acc << 8) | b;
    r->nbits += 8;
  }
}

void GiveBackBytes(JpgBitReader* r) {
  if (r->pad != 0 || r->pendingMarker != 0) return;
  while (r->nbits >= 8 && r->pos > 0) {
    // A stuffed FF 00 is one byte in the accumulator but two in the buffer.
    if (r->pos >= 2 && r->buf[r->pos - 1] == 0x00 && r->buf[r->pos - 2] == 0xFF) r->pos -= 2;
    else r->pos -= 1;
    // The newest byte is the low end of the accumulator.
    r->acc >>= 8;
    r->nbits -= 8;
  }
}

uint64_t BitPosition(JpgBitReader* r) {
  GiveBackBytes(r);
  if (r->pad != 0 && r->pendingMarker != 0 && r->pos >= 2) {
    // The accumulator ran into a marker: the bits not yet used lie in the
    // bytes just before it (a stuffed FF 00 holds 8 of them).
    uint32_t p = r->pos - 2;
    int32_t bits = r->nbits - r->pad;
    auto back = [r](uint32_t at) { return at >= 2 && r->buf[at - 1] == 0x00 && r->buf[at - 2] == 0xFF ? 2u : 1u; };
    while (bits >= 8 && p > 0) {
      p -= back(p);
      bits -= 8;
    }
    if (bits <= 0 || p == 0) return (r->bufOffset + p) * 8;
    // With the marker's FF at offset 50, 11 unread bits and no stuffing, the loop leaves p = 49
    // and bits = 3, giving 48 * 8 + 5 = 389, which is 11 bits before 400.
    return (r->bufOffset + p - back(p)) * 8 + uint64_t(8 - bits);
  }
  if (r->pad != 0 || r->pendingMarker != 0 || r->nbits == 0) return (r->bufOffset + r->pos) * 8;
  uint32_t last = (r->pos >= 2 && r->buf[r->pos - 1] == 0x00 && r->buf[r->pos - 2] == 0xFF) ? r->pos - 2 : r->pos - 1;
  return (r->bufOffset + last) * 8 + uint64_t(8 - r->nbits);
}

void AlignToByte(JpgBitReader* r) {
  // Must come before the clearing, or whole unread bytes in the accumulator would be lost to the
  // byte-wise readers. pendingMarker keeps its value.
  GiveBackBytes(r);
  r->acc = 0;
  r->nbits = 0;
  r->pad = 0;
}

qjlJpgResult JpgHufReset(JpgBitReader* r, uint64_t bitPos) {
  r->pendingMarker = 0;
  r->dataEnded = false;
  r->acc = 0;
  r->nbits = r->pad = 0;
  uint64_t byte = bitPos / 8;
  if (byte >= r->bufOffset && byte - r->bufOffset < r->realLen) {
    r->pos = static_cast<uint32_t>(byte - r->bufOffset);
  } else {
    uint64_t target = uint64_t(r->streamBase) + byte;
    if (target > UINT32_MAX || JpgStreamSeek(r->stream, 0, static_cast<uint32_t>(target), r->streamFn) != 0) {
      r->endFlag = true;
      return JPG_ERR_STREAM;
    }
    LoadAt(r, byte);
  }
  if (bitPos % 8 != 0) {
    FillBits(r);
    // The oldest bits are the high ones, so lowering nbits drops them: bit position 805 loads from
    // byte 100 and discards 5 bits.
    r->nbits -= static_cast<int32_t>(bitPos % 8);
  }
  return JPG_OK;
}

bool ReadByteAny(JpgBitReader* r, uint8_t* b) {
  while (r->pos >= r->len)
    if (!JpgHufRead(r)) return false;
  *b = r->buf[r->pos++];
  return true;
}

bool ReadBytes(JpgBitReader* r, uint8_t* dst, uint32_t n) {
  while (n > 0) {
    // Bounded by realLen, not len, and repeated per chunk, so n may exceed the buffer size. On
    // failure the bytes already taken stay consumed.
    while (r->pos >= r->realLen)
      if (r->endFlag || !JpgHufRead(r) || r->pos >= r->realLen) return false;
    uint32_t chunk = r->realLen - r->pos;
    if (chunk > n) chunk = n;
    if (dst != nullptr) {
      std::memcpy(dst, r->buf + r->pos, chunk);
      dst += chunk;
    }
    r->pos += chunk;
    n -= chunk;
  }
  return true;
}

bool SkipBytes(JpgBitReader* r, uint32_t n) { return ReadBytes(r, nullptr, n); }

bool ReadU16(JpgBitReader* r, uint32_t* v) {
  uint8_t b[2];
  if (!ReadBytes(r, b, 2)) return false;
  *v = (uint32_t(b[0]) << 8) | b[1];
  return true;
}

// On success the reader stands just after the code byte. Data that ends early yields the appended
// D9 first; JPG_ERR_STREAM comes only once that has been read too.
qjlJpgResult JpgDecNextMarker(JpgBitReader* r, uint32_t* code) {
  uint8_t b;
  for (;;) {
    if (!ReadByteAny(r, &b)) return JPG_ERR_STREAM;
    if (b != 0xFF) continue;
    do {
      if (!ReadByteAny(r, &b)) return JPG_ERR_STREAM;
    } while (b == 0xFF);
    if (b != 0x00) {
      *code = b;
      return JPG_OK;
    }
  }
}

}  // namespace qjl

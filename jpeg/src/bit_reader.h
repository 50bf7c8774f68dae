// Windowed bit reader over the JPEG stream: a buffer of B bytes of window
// plus 128 of look-ahead, refilled by sliding; byte stuffing (FF 00) and
// markers in the entropy-coded data; FF D9 appended at the end of data.
// Every byte fetch is checked against the bytes held, and a refill may
// happen anywhere, so a block of any length never reads out of bounds.
#pragma once

#include <cstdint>

#include "jpeg/qjl_jpeg.h"

namespace qjl {

struct JpgBitReader {
  void* stream = nullptr;
  qjlJpgStreamFn streamFn = nullptr;
  int64_t streamBase = 0;  // stream position at creation; bit positions count from here
  uint8_t* buf = nullptr;  // window + look-ahead + room for the appended FF D9
  uint32_t window = 4096;
  uint32_t capacity = 0;
  uint64_t bufOffset = 0;  // offset of buf[0] from streamBase
  uint32_t len = 0;        // bytes held, appended FF D9 included
  uint32_t realLen = 0;    // bytes held that came from the stream
  uint32_t pos = 0;        // next byte to fetch
  bool endFlag = false;    // the stream has no more bytes
  bool seekBeforeRead = false;  // shares its stream with other readers: seek to its own place first

  uint32_t pendingMarker = 0;  // marker met in entropy data, or left for the header reader
  bool dataEnded = false;      // a block ran into the marker: later blocks stay zero

  // Entropy bits: the low nbits of acc; the last pad bits are zeros fed
  // after a marker.
  uint64_t acc = 0;
  int32_t nbits = 0;
  int32_t pad = 0;

  const uint16_t* dcTable[4] = {};
  const uint16_t* acTable[4] = {};

  uint32_t se = 63;  // last zigzag index whose coefficient is stored
  uint32_t ss = 0, ah = 0, al = 0;
  uint32_t eobRun = 0;
  uint64_t scanStartBit = 0;
  uint32_t expectedRst = 0;
  uint32_t restartInterval = 0;
  uint32_t mcusLeft = 0;
};

// Starts the reader at the stream's current position (the buffer must be
// allocated with capacity window + 128 + 16 bytes).
void JpgDecHufInit(JpgBitReader* r, void* stream, qjlJpgStreamFn fn);

// Slides the buffer and reads more; false when no byte could be added.
bool JpgHufRead(JpgBitReader* r);

// Repositions to a bit position; JPG_ERR_STREAM on a failed seek.
qjlJpgResult JpgHufReset(JpgBitReader* r, uint64_t bitPos);

// Hands back whole bytes held in the accumulator (not after a marker).
void GiveBackBytes(JpgBitReader* r);

// Bit position of the next unread bit (bytes from the creation position).
uint64_t BitPosition(JpgBitReader* r);

// Drops the bits of a partly read byte and any marker look-ahead state,
// leaving the reader at a byte boundary for byte-wise reading.
void AlignToByte(JpgBitReader* r);

// Byte-wise reading for the header reader. ReadByteAny may return the
// appended FF D9; ReadBytes and SkipBytes only return stream bytes.
bool ReadByteAny(JpgBitReader* r, uint8_t* b);
bool ReadBytes(JpgBitReader* r, uint8_t* dst, uint32_t n);
bool SkipBytes(JpgBitReader* r, uint32_t n);
bool ReadU16(JpgBitReader* r, uint32_t* v);

// Finds the next marker (skips data up to an FF, FF fill bytes and
// stuffed zeros); JPG_ERR_STREAM at the end of data.
qjlJpgResult JpgDecNextMarker(JpgBitReader* r, uint32_t* code);

// Tops the accumulator up to at least 57 bits (zeros after a marker):
// plain bytes well inside the buffer here, FF bytes, markers, refills and
// the end of data in the slow path.
void FillBitsSlow(JpgBitReader* r);

inline void FillBits(JpgBitReader* r) {
  if (r->pendingMarker == 0) {
    // In locals, so that the bytes go in without a store each.
    const uint8_t* p = r->buf + r->pos;
    const uint8_t* const end = r->buf + (r->len > 8 ? r->len - 8 : 0);
    uint64_t acc = r->acc;
    int32_t nbits = r->nbits;
    while (nbits <= 56 && p < end && *p != 0xFF) {
      acc = (acc << 8) | *p++;
      nbits += 8;
    }
    r->acc = acc;
    r->nbits = nbits;
    r->pos = static_cast<uint32_t>(p - r->buf);
  }
  if (r->nbits <= 56) FillBitsSlow(r);
}

}  // namespace qjl

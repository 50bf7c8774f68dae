// Frame information of a JPEG stream from its first SOF segment (width,
// height, bits per pixel and coding kind), with the small big-endian and
// variable-length number readers the segment writers share.
#include "exif_readers.h"

namespace opta_exif {
namespace {

bool IsSof(uint8_t m) {
  switch (m) {
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7:
    case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF: return true;
    default: return false;
  }
}

struct Frame {
  uint8_t marker = 0;
  uint32_t width = 0, height = 0, bits = 0;
};

// Walks from SOI to the first SOF and reads its header. A failed skip of
// a segment gives skipError, a failed skip of the SOF's length and
// precision headerError; a zero code ignores that seek's result.
MERR_CODE ReadFrame(ByteSource& src, Frame* frame, MERR_CODE skipError, MERR_CODE headerError) {
  uint8_t b[2];
  if (src.Read(b, 2) != 2) return MERR_STREAM_READ;
  if (b[0] != 0xFF || b[1] != 0xD8) return MERR_UNSUPPORTED;
  uint8_t m = 0;
  for (;;) {
    if (src.Read(&m, 1) != 1) return MERR_STREAM_READ;
    while (m != 0xFF) {
      if (src.Read(&m, 1) != 1) return MERR_STREAM_READ;
    }
    while (m == 0xFF) {
      if (src.Read(&m, 1) != 1) return MERR_STREAM_READ;
    }
    if (IsSof(m)) break;
    if (m == 0xD9 || m == 0xDA) return MERR_UNSUPPORTED;
    if (src.Read(b, 2) != 2) return MERR_STREAM_READ;
    const uint32_t length = (uint32_t{b[0]} << 8) | b[1];
    if (length < 2) return MERR_UNSUPPORTED;  // would step backwards
    if (src.Seek(kSeekCurrent, int64_t{length} - 2) != 0 && skipError != 0) return skipError;
  }
  frame->marker = m;
  if (src.Seek(kSeekCurrent, 3) != 0 && headerError != 0) return headerError;
  uint8_t h[5];
  if (src.Read(h, 5) != 5) return MERR_STREAM_READ;
  frame->height = (uint32_t{h[0]} << 8) | h[1];
  frame->width = (uint32_t{h[2]} << 8) | h[3];
  frame->bits = h[4] == 4 ? 24 : uint32_t{h[4]} * 8;
  return MERR_NONE;
}

}  // namespace

MERR_CODE GetInfoFromJpeg(ByteSource& src, uint32_t* width, uint32_t* height, uint32_t* bits, uint32_t* kind) {
  Frame f;
  const MERR_CODE r = ReadFrame(src, &f, MERR_STREAM_SEEK, MERR_STREAM_SEEK);
  if (r != MERR_NONE) return r;
  if (width != nullptr) *width = f.width;
  if (height != nullptr) *height = f.height;
  if (bits != nullptr) *bits = f.bits;
  if (kind != nullptr) {
    if (f.marker == 0xC0) *kind = 4;
    else if (f.marker == 0xC2 || f.marker == 0xCA || f.marker == 0xC6) *kind = 5;
    else *kind = 1;
  }
  return MERR_NONE;
}

MERR_CODE FindSofInfo(ByteSource& src, uint32_t* width, uint32_t* height, uint32_t* bits, int64_t* baseline,
                      bool reportSeeks) {
  Frame f;
  const MERR_CODE r = ReadFrame(src, &f, reportSeeks ? MERR_STREAM_READ : 0, reportSeeks ? MERR_STREAM_SEEK : 0);
  if (r != MERR_NONE) return r;
  if (width != nullptr) *width = f.width;
  if (height != nullptr) *height = f.height;
  if (bits != nullptr) *bits = f.bits;
  if (baseline != nullptr) *baseline = (f.marker == 0xC2 || f.marker == 0xCA) ? 0 : 1;
  return MERR_NONE;
}

uint32_t ReadU16BE(ByteSource& src) {
  uint8_t b[2];
  if (src.Read(b, 2) != 2) return MERR_STREAM_READ;
  return (uint32_t{b[0]} << 8) | b[1];
}

int32_t ReadMultiByteInt(ByteSource& src, uint16_t* value) {
  int32_t n = 0;
  uint8_t b = 0x80;
  if (value != nullptr) *value = 0;
  while (n < 3 && (b & 0x80) != 0) {
    if (src.Read(&b, 1) != 1) break;
    ++n;
    if (value != nullptr) *value = static_cast<uint16_t>(*value * 128 + (b & 0x7F));
  }
  return n;
}

}  // namespace opta_exif

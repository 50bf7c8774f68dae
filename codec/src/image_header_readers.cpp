// Header readers of BMP, JPEG, GIF, PNG, WBMP, ICO and TIFF streams: size,
// bits per pixel and the JPEG frame kind, without decoding. Every size and
// offset read from the file is checked against the stream; a header that
// claims a size it cannot hold is refused with MERR_UNSUPPORTED.
#include "image_header_readers.h"

#include "platform/mmem.h"
#include "stream_bytes.h"

namespace opta_codec {

namespace {

// Each reader takes a few fixed fields from one format's header, in that format's byte order, and
// puts them into a HeaderFacts. The JPEG, WBMP and ICO readers begin at the current position,
// while the others seek to an offset of their own. Some readers set bits or extra before the sides
// are checked, so the facts count only together with MERR_NONE. Sides arrive here as 64-bit
// values, so that negative ones and those above 0x7FFFFFFF are refused before they are narrowed to
// int32_t.
bool SideOk(int64_t v) { return v >= 1 && v <= kMaxImageSide; }

// Size and bits of a PNG stream at its first byte (also PNG icon images).
MERR_CODE ReadPngAt(MStream* s, int64_t base, HeaderFacts* f) {
  // The last byte needed is the colour type at offset 25 from base: 16 bytes of signature and
  // chunk head, then width, height, bit depth and colour type.
  if (MStreamGetSize(s) - base < 26) return MERR_UNSUPPORTED;
  if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, base) != 0) return MERR_STREAM_SEEK;
  uint8_t sig[4];
  if (!ReadExact(s, sig, 4)) return MERR_STREAM_READ;
  if (sig[0] != 0x89 || sig[1] != 'P' || sig[2] != 'N' || sig[3] != 'G') return MERR_UNSUPPORTED;
  if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, base + 16) != 0) return MERR_STREAM_SEEK;
  uint8_t b[10];
  if (!ReadExact(s, b, 10)) return MERR_STREAM_READ;
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, base);
  const uint32_t w = Be32(b), h = Be32(b + 4);
  if (!SideOk(w) || !SideOk(h)) return MERR_UNSUPPORTED;
  // Channels per pixel by PNG colour type; plain RGB, type 2, keeps the 3 set here. A palette
  // image counts its index as one channel, and type 6 at depth 8 gives 4 * 8 = 32 bits.
  uint32_t channels = 3;
  switch (b[9]) {
    case 0: case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: break;
  }
  f->width = static_cast<int32_t>(w);
  f->height = static_cast<int32_t>(h);
  f->bits = b[8] * channels;
  return MERR_NONE;
}

}  // namespace

// The header's own size field, right after the 14-byte file header, decides its layout. The seek
// back after reading it makes the offsets below count from the start of that header.
MERR_CODE ReadBmpHeader(MStream* s, HeaderFacts* f) {
  if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, 14) != 0) return MERR_STREAM_SEEK;
  uint8_t b[40];
  if (!ReadExact(s, b, 4)) return MERR_INVALID_PARAM;
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 14);
  const uint32_t headerSize = Le32(b);
  int64_t w, h;
  if (headerSize == 40 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
    if (!ReadExact(s, b, 40)) return MERR_STREAM_READ;
    // Both sides are signed in this layout. A negative width fails SideOk, while a negative height
    // only tells the row order and is turned positive.
    w = static_cast<int32_t>(Le32(b + 4));
    h = static_cast<int32_t>(Le32(b + 8));
    if (h < 0) h = -h;  // top-down rows; computed in 64 bits so INT32_MIN is no fault
    f->bits = Le16(b + 14);
  } else {
    // The 12-byte core header.
    if (!ReadExact(s, b, 12)) return MERR_STREAM_READ;
    w = Le16(b + 4);
    h = Le16(b + 6);
    f->bits = Le16(b + 10);
  }
  if (!SideOk(w) || !SideOk(h)) return MERR_UNSUPPORTED;
  f->width = static_cast<int32_t>(w);
  f->height = static_cast<int32_t>(h);
  return MERR_NONE;
}

// Steps from marker to marker until the first frame header, the only segment whose contents are
// read; the others are skipped by their length.
MERR_CODE ReadJpegHeader(MStream* s, HeaderFacts* f) {
  uint32_t v;
  if (!ReadBe16(s, &v)) return MERR_STREAM_READ;
  if (v != 0xFFD8) return MERR_UNSUPPORTED;
  for (;;) {
    uint8_t c;
    if (!ReadExact(s, &c, 1)) return MERR_STREAM_READ;
    // Bytes before the next 0xFF are passed over, and a run of 0xFF is padding whose first
    // different byte is the marker code.
    if (c != 0xFF) continue;
    do {
      if (!ReadExact(s, &c, 1)) return MERR_STREAM_READ;
    } while (c == 0xFF);
    // C4, C8 and CC lie inside the range of frame markers but do not start a frame.
    const bool sof = (c >= 0xC0 && c <= 0xCF) && c != 0xC4 && c != 0xC8 && c != 0xCC;
    if (sof) {
      // Baseline frames give 4, progressive ones 5 and the remaining kinds 1.
      f->extra = c == 0xC0 ? 4u : (c == 0xC2 || c == 0xC6 || c == 0xCA) ? 5u : 1u;
      uint8_t b[8];
      if (!ReadExact(s, b, 8)) return MERR_STREAM_READ;
      const uint32_t len = Be16(b);
      // The height comes before the width, after the two length bytes and the sample precision.
      // Three components need a length of at least 8 + 3 * 3 = 17.
      const uint32_t h = Be16(b + 3), w = Be16(b + 5), n = b[7];
      // A frame header too short for its components, or without any, is
      // no frame this reader can describe.
      if (n == 0 || len < 8 + 3 * n || w == 0 || h == 0) return MERR_UNSUPPORTED;
      f->width = static_cast<int32_t>(w);
      f->height = static_cast<int32_t>(h);
      // Four components are reported as 24 bits, the same as three; one component gives 8.
      f->bits = n == 4 ? 24 : 8 * n;
      return MERR_NONE;
    }
    // Scan data has no segment lengths to step over, so the walk cannot go on past a scan header,
    // nor past the end of the image.
    if (c == 0xD9 || c == 0xDA) return MERR_UNSUPPORTED;
    // Markers without a length (standalone markers and stray bytes) would
    // turn the following bytes into a length; a length below 2 is corrupt.
    if (!ReadBe16(s, &v)) return MERR_STREAM_READ;
    if (v < 2) return MERR_UNSUPPORTED;
    // The length counts its own two bytes, which are already read: a length of 16 leaves 14 to
    // skip.
    if (MStreamSeek(s, MSTREAM_SEEK_CURRENT, static_cast<int64_t>(v) - 2) != 0)
      return MERR_STREAM_SEEK;
  }
}

// Reports the logical screen, not the first frame, from the 6-byte signature and the 7-byte
// descriptor after it. The caller's position is restored.
MERR_CODE ReadGifHeader(MStream* s, HeaderFacts* f) {
  if (s == nullptr) return MERR_INVALID_PARAM;
  const int64_t pos = MStreamTell(s);
  if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0) != 0) return MERR_STREAM_SEEK;
  if (MStreamGetSize(s) < 13) {
    MStreamSeek(s, MSTREAM_SEEK_BEGIN, pos);
    return MERR_UNSUPPORTED;
  }
  uint8_t b[13];
  const uint64_t n = MStreamRead(s, b, 13);
  if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, pos) != 0) return MERR_STREAM_SEEK;
  if (n < 13) return MERR_UNSUPPORTED;
  const uint32_t w = Le16(b + 6), h = Le16(b + 8);
  if (w == 0 || h == 0) return MERR_UNSUPPORTED;
  f->width = static_cast<int32_t>(w);
  f->height = static_cast<int32_t>(h);
  // The low three bits hold the depth less one, so 7 means 8 bits.
  f->bits = (b[10] & 7u) + 1;
  return MERR_NONE;
}

MERR_CODE ReadPngHeader(MStream* s, HeaderFacts* f) { return ReadPngAt(s, 0, f); }

MERR_CODE ReadWbmpHeader(MStream* s, HeaderFacts* f) {
  if (s == nullptr) return MERR_INVALID_PARAM;
  uint8_t b[2];
  if (!ReadExact(s, b, 2)) return MERR_STREAM_READ;
  if (b[0] != 0 || b[1] != 0) return MERR_UNSUPPORTED;
  uint32_t dims[2];
  for (uint32_t& d : dims) {
    uint32_t value = 0;
    for (int i = 0; i < 3; ++i) {
      uint8_t c;
      if (!ReadExact(s, &c, 1)) return MERR_STREAM_READ;
      // Each byte adds seven bits, highest first, and a set top bit says another follows: 0x81
      // 0x20 gives 1 * 128 + 32 = 160.
      value = ((value << 7) | (c & 0x7Fu)) & 0xFFFFu;
      if ((c & 0x80) == 0) break;
    }
    d = value;
  }
  if (dims[0] == 0 || dims[1] == 0) return MERR_UNSUPPORTED;
  f->width = static_cast<int32_t>(dims[0]);
  f->height = static_cast<int32_t>(dims[1]);
  f->bits = 1;
  return MERR_NONE;
}

// Describes only the first image of the directory. Size and depth come from that image's own
// header, not from its directory entry.
MERR_CODE ReadIcoHeader(MStream* s, HeaderFacts* f) {
  uint8_t dir[6];
  if (!ReadExact(s, dir, 6)) return MERR_STREAM_READ;
  if (Le16(dir + 4) == 0) return MERR_UNSUPPORTED;
  uint8_t entry[16];
  if (!ReadExact(s, entry, 16)) return MERR_STREAM_READ;
  // Held in 64 bits so that adding 8 to a large 32-bit offset cannot wrap past the size check.
  const int64_t offset = Le32(entry + 12);
  if (offset + 8 > MStreamGetSize(s)) return MERR_UNSUPPORTED;
  if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, offset) != 0) return MERR_STREAM_SEEK;
  uint8_t b[40];
  if (!ReadExact(s, b, 8)) return MERR_STREAM_READ;
  // Icons may hold a PNG image in place of the bitmap.
  if (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return ReadPngAt(s, offset, f);
  if (!ReadExact(s, b + 8, 32)) return MERR_STREAM_READ;
  const int64_t w = static_cast<int32_t>(Le32(b + 4));
  const int64_t h = static_cast<int32_t>(Le32(b + 8)) / 2;  // the height counts the AND mask
  if (!SideOk(w) || !SideOk(h)) return MERR_UNSUPPORTED;
  f->width = static_cast<int32_t>(w);
  f->height = static_cast<int32_t>(h);
  f->bits = Le16(b + 14);
  return MERR_NONE;
}

// Loads the first image directory as one block and goes through it twice. Sides and sample count
// come first, because the check on the bits entry needs the final sample count.
MERR_CODE ReadTiffHeader(MStream* s, bool wantBits, HeaderFacts* f) {
  if (s == nullptr) return MERR_INVALID_PARAM;
  if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0) != 0) return MERR_STREAM_SEEK;
  uint8_t h[8];
  if (!ReadExact(s, h, 8)) return MERR_STREAM_READ;
  bool be;
  if (h[0] == 'M' && h[1] == 'M') {
    be = true;
  } else if (h[0] == 'I' && h[1] == 'I') {
    be = false;
  } else {
    return MERR_UNSUPPORTED;
  }
  if (Rd16(h + 2, be) != 42) return MERR_UNSUPPORTED;
  const int64_t size = MStreamGetSize(s);
  const int64_t ifd = Rd32(h + 4, be);
  if (ifd + 2 > size) return MERR_UNSUPPORTED;
  if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, ifd) != 0) return MERR_STREAM_SEEK;
  uint8_t cb[2];
  if (!ReadExact(s, cb, 2)) return MERR_STREAM_READ;
  const uint32_t count = Rd16(cb, be);
  const uint64_t bytes = static_cast<uint64_t>(count) * 12;
  if (static_cast<int64_t>(ifd + 2 + bytes) > size) return MERR_STREAM_READ;
  uint8_t* entries = static_cast<uint8_t*>(MMemAlloc(nullptr, bytes > 0 ? bytes : 1));
  if (entries == nullptr) return MERR_NO_MEMORY;
  // From here on errors are kept in res instead of being returned, so that entries is freed in one
  // place.
  MERR_CODE res = MERR_NONE;
  if (!ReadExact(s, entries, bytes)) res = MERR_STREAM_READ;
  // SamplesPerPixel defaults to 1 when the tag is absent.
  uint32_t samples = 1;
  int64_t w = 0, ht = 0;
  for (uint32_t i = 0; res == MERR_NONE && i < count; ++i) {
    const uint8_t* e = entries + i * 12;
    const uint32_t tag = Rd16(e, be), type = Rd16(e + 2, be);
    // A type 3 value fills only the first two bytes of the field. Big-endian 640 is stored as 02
    // 80 00 00, which would come out as 0x02800000 if read as 32 bits.
    const uint32_t value = type == 3 ? Rd16(e + 8, be) : Rd32(e + 8, be);
    if (tag == 277) samples = value;
    if (tag == 256) w = value;
    if (tag == 257) ht = value;
  }
  if (res == MERR_NONE && (!SideOk(w) || !SideOk(ht))) res = MERR_UNSUPPORTED;
  uint32_t bits = 0;
  for (uint32_t i = 0; res == MERR_NONE && wantBits && i < count; ++i) {
    const uint8_t* e = entries + i * 12;
    if (Rd16(e, be) != 258) continue;
    const uint32_t type = Rd16(e + 2, be), n = Rd32(e + 4, be);
    // The entry should have one value per sample. With several, it holds an offset to the list and
    // only the first is read, so an image of 8, 8, 8 gives 8.
    if (n < samples) {
      res = MERR_UNSUPPORTED;
    } else if (n == 1) {
      bits = type == 3 ? Rd16(e + 8, be) : Rd32(e + 8, be);
    } else {
      const int64_t off = Rd32(e + 8, be);
      const uint32_t elem = type == 4 ? 4 : 2;
      uint8_t v[4];
      if (off + elem > size) {
        res = MERR_UNSUPPORTED;
      } else if (MStreamSeek(s, MSTREAM_SEEK_BEGIN, off) != 0) {
        res = MERR_STREAM_SEEK;
      } else if (!ReadExact(s, v, elem)) {
        res = MERR_STREAM_READ;
      } else {
        bits = elem == 4 ? Rd32(v, be) : Rd16(v, be);
      }
    }
  }
  MMemFree(nullptr, entries);
  if (res != MERR_NONE) return res;
  f->width = static_cast<int32_t>(w);
  f->height = static_cast<int32_t>(ht);
  f->bits = bits;
  return MERR_NONE;
}

}  // namespace opta_codec

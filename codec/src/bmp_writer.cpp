// Writes pixel rows as an uncompressed BMP file (diagnostic dumps).
#include <cstring>

#include "codec/mimg_info.h"
#include "platform/mmem.h"

namespace {

void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// Storing byte by byte gives little-endian order on every host and needs no alignment of p, as in
// head + 2.
void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

int32_t MdUtilsSaveAsBmp(const char* path, const uint8_t* pixels, uint32_t width,
                         uint32_t height, uint32_t bitsPerPixel) {
  if (path == nullptr) return 0;
  // Rows are padded to whole 32-bit units, counted in 64 bits: 5 pixels of 24 bits are 120 bits,
  // so (120 + 31) >> 5 gives 4 units, or 16 bytes.
  const uint64_t rowSize = ((static_cast<uint64_t>(bitsPerPixel) * width + 31) >> 5) * 4;
  const uint32_t paletteSize =
      bitsPerPixel == 16 ? 16 : bitsPerPixel == 8 ? 1024 : bitsPerPixel == 1 ? 8 : 0;
  const uint64_t pixelBytes = rowSize * height;
  // The file size field has 32 bits.
  if (pixelBytes + 54 + paletteSize > 0xFFFFFFFFu || (pixelBytes > 0 && pixels == nullptr))
    return 0;
  MStream* s = MStreamOpenFromFileS(path, MSTREAM_MODE_WRITE);
  if (s == nullptr) return 0;
  uint8_t head[54 + 1024] = {};
  head[0] = 'B';
  head[1] = 'M';
  PutLe32(head + 2, static_cast<uint32_t>(pixelBytes + 54 + paletteSize));
  PutLe32(head + 10, 54 + paletteSize);
  PutLe32(head + 14, 40);
  PutLe32(head + 18, width);
  PutLe32(head + 22, height);
  PutLe16(head + 26, 1);
  PutLe16(head + 28, bitsPerPixel);
  PutLe32(head + 30, bitsPerPixel == 16 ? 3 : 0);
  uint8_t* pal = head + 54;
  // The three channel masks fill 12 of the 16 bytes counted for them; the last four stay zero from
  // the initialiser, and the pixels start at 54 + 16 = 70.
  if (bitsPerPixel == 16) {
    PutLe32(pal, 0xF800);
    PutLe32(pal + 4, 0x07E0);
    PutLe32(pal + 8, 0x001F);
  } else if (bitsPerPixel == 8) {
    for (uint32_t i = 0; i < 256; ++i) {
      pal[i * 4] = pal[i * 4 + 1] = pal[i * 4 + 2] = static_cast<uint8_t>(i);
    }
  } else if (bitsPerPixel == 1) {
    pal[4] = pal[5] = pal[6] = 255;
  }
  const uint64_t headBytes = 54 + paletteSize;
  // A short write (a full disk) is a failure, not a written file.
  bool ok = MStreamWrite(s, head, headBytes) == headBytes;
  if (ok && pixelBytes > 0) ok = MStreamWrite(s, pixels, pixelBytes) == pixelBytes;
  // The close also runs after a failed write, so the stream is released either way, and a zero
  // answer from it turns success into failure.
  if (MStreamClose(s) == 0) ok = false;
  return ok ? 1 : 0;
}

// Fuzzes whole conversions: formats, sizes, orientation, sampling, block
// modes, aspect, colour adjustments, origins, clips and rectangles, with
// every plane allocated at exactly the size its layout needs, so that any
// read or write outside the images is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "exact_planes.h"

namespace {

using exact_planes::Allocate;
using exact_planes::kCodes;
using exact_planes::Picture;

// Past the end of the input every read yields 0, so a short or empty input still fills in a
// complete set of parameters.
struct Reader {
  const uint8_t* p;
  size_t n;
  uint32_t Byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  // The cast through int8_t maps 0..255 onto -128..127, so byte 0xFF reads as -1.
  int32_t Signed() { return static_cast<int32_t>(static_cast<int8_t>(Byte())); }
};

}  // namespace

// Each byte's meaning depends on its position, so adding, removing or reordering a read changes
// what existing inputs test.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in = {data, size};
  const uint32_t dstCode = kCodes[in.Byte() % (sizeof(kCodes) / sizeof(kCodes[0]))];
  const uint32_t srcCode = kCodes[in.Byte() % (sizeof(kCodes) / sizeof(kCodes[0]))];
  const int32_t dw = 1 + static_cast<int32_t>(in.Byte() % 40), dh = 1 + static_cast<int32_t>(in.Byte() % 40);
  const int32_t sw = 1 + static_cast<int32_t>(in.Byte() % 40), sh = 1 + static_cast<int32_t>(in.Byte() % 40);
  MPP_PARAM p = {};
  p.dwResample = in.Byte() & 3;
  p.dwOrientation = in.Byte() & 7;
  p.dwBandRows = in.Byte() & 7;
  // Automatic mode fills three of the eight slots, so the mask needs no range check and that mode
  // comes up more often.
  const uint32_t modes[] = {0, 1, 2, 3, 4, MPP_BLOCK_AUTO, MPP_BLOCK_AUTO, MPP_BLOCK_AUTO};
  p.dwBlockMode = modes[in.Byte() & 7];
  p.dwAspect = in.Byte() & 3;
  p.dwDither = in.Byte() & 1;
  p.lBrightness = in.Signed() * 2;
  p.lContrast = in.Signed() * 2;
  p.lSaturation = in.Signed() * 2;
  p.lSrcOriginX = static_cast<int32_t>(in.Byte() % 5);
  p.lSrcOriginY = static_cast<int32_t>(in.Byte() % 5);
  p.lDstOriginX = static_cast<int32_t>(in.Byte() % 5);
  p.lDstOriginY = static_cast<int32_t>(in.Byte() % 5);
  p.dwAlpha = in.Byte() * 3;
  // The whole source image holds the window and a margin the clip may use.
  const int32_t SW = p.lSrcOriginX + sw + 2, SH = p.lSrcOriginY + sh + 2;
  if (in.Byte() & 1) {
    // The remainders keep the clip non-empty and inside the source image: with SW = 10 and left =
    // 7, right falls in 8..10.
    p.rcSrcClip.left = static_cast<int32_t>(in.Byte()) % SW;
    p.rcSrcClip.top = static_cast<int32_t>(in.Byte()) % SH;
    p.rcSrcClip.right = p.rcSrcClip.left + 1 + static_cast<int32_t>(in.Byte()) % (SW - p.rcSrcClip.left);
    p.rcSrcClip.bottom = p.rcSrcClip.top + 1 + static_cast<int32_t>(in.Byte()) % (SH - p.rcSrcClip.top);
  }
  // Unlike the source, the destination gets no margin, so one pixel past the window's right or
  // bottom edge already leaves the image.
  const int32_t DW = p.lDstOriginX + dw, DH = p.lDstOriginY + dh;

  Picture src, dst;
  if (!Allocate(srcCode, SW, SH, &src) || !Allocate(dstCode, DW, DH, &dst)) return 0;
  uint32_t palette[256];
  for (uint32_t i = 0; i < 256; ++i) palette[i] = i * 0x010203u;
  MPP_IMAGEINFO di = {dstCode, dw, dh, nullptr}, si = {srcCode, sw, sh, palette};
  MPP_HANDLE h = nullptr;
  if (MPPCreate(&di, &si, &p, &h) != MERR_NONE) return 0;
  // Left and top start at -1, and right and bottom reach DW + 1 and DH + 1, so the rectangle may
  // stick out, be empty or be inverted.
  MRECT rect = {static_cast<int32_t>(in.Byte()) % (DW + 2) - 1, static_cast<int32_t>(in.Byte()) % (DH + 2) - 1,
                static_cast<int32_t>(in.Byte()) % (DW + 2), static_cast<int32_t>(in.Byte()) % (DH + 2)};
  MPProcess(h, dst.plane, (in.Byte() & 1) ? &rect : nullptr, dst.pitch, src.plane, src.pitch);
  MRECT a = rect, b = {0, 0, 0, 0};
  MPPAlign(h, &a, &b);
  MRECT c = {0, 0, 0, 0};
  MPPAlign(h, &c, &b);
  MPPDestroy(h);
  return 0;
}

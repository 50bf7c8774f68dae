// Fuzzes the face-region crops and the zoom with arbitrary formats, image
// and patch sizes, regions (also outside the image), centres and codes:
// every read must stay inside the exactly sized source.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_bytes.h"
#include "face_crop.h"

using namespace qsmbd;

namespace {

// Input bytes pick from this table by remainder, so with 18 entries byte 18 selects the first one
// again.
constexpr uint32_t kFormats[] = {0x101, 0x105, 0x201, 0x204, 0x302, 0x501, 0x502, 0x503, 0x504,
                                 0x601, 0x603, 0x605, 0x701, 0x801, 0x802, 0x803, 0xB03, 0x301};

// Codes not listed in a case count as one byte per pixel. A wider format added to kFormats needs a
// case here too, or its rows are allocated too short.
int BytesPerPixel(uint32_t f) {
  switch (f) {
    case 0x201: case 0x204: return 3;
    case 0x302: case 0x301: return 4;
    case 0x101: case 0x105: case 0x501: case 0x502: case 0x503: case 0x504: case 0xB03: return 2;
    default: return 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in{data, size};
  const uint32_t format = kFormats[in.Take(1) % (sizeof kFormats / sizeof kFormats[0])];
  const int w = 1 + in.Take(1) % 64, h = 1 + in.Take(1) % 64;
  const int bpp = BytesPerPixel(format);
  // Zero to three padding bytes per row: a width of 10 at 3 bytes gives a pitch of 30 to 33.
  const int pitch = w * bpp + static_cast<int>(in.Take(1) % 4);
  std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * h);
  // 131 is odd, so any 256 consecutive bytes all differ.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 131 + 7);
  QSVL_OFFSCREEN src{};
  src.u32PixelArrayFormat = format;
  src.i32Width = w;
  src.i32Height = h;
  src.ppu8Plane[0] = pixels.data();
  src.pi32Pitch[0] = pitch;

  const int dw = 1 + in.Take(1) % 64, dh = 1 + in.Take(1) % 64;
  qfImage* patch = QSMBD_qfCreateImage({dw, dh}, kDepth8U, 1, nullptr);
  if (!patch) return 0;
  // Corners run from -199 to 199 while the image is at most 64 on a side, so many regions miss it
  // entirely. Braces evaluate left to right, which keeps the order of the consumed input fixed.
  const MPOINT corner{in.Signed16() % 200, in.Signed16() % 200};
  // Sides run from 0 to 299, so empty regions are tried too.
  const qfSize region{static_cast<int32_t>(in.Take(2) % 300), static_cast<int32_t>(in.Take(2) % 300)};
  const MPOINT centre{in.Signed16() % 300, in.Signed16() % 300};
  const int orient = static_cast<int>(in.Take(1) % 15);
  const int mirror = static_cast<int>(in.Take(1) & 1);
  QSMBD_qfCvtSizeColor(patch, corner, region, &src, mirror, orient);
  int32_t c[4];
  QSMBD_qfCvtClr_rotate_resize_crop(nullptr, patch, corner, region, &src, mirror, orient, centre, c, c + 1, c + 2, c + 3);

  // Zoom of a grey image by any step.
  std::vector<uint8_t> grey(static_cast<size_t>(w) * h, 77);
  // The step, 0 to 8191, is drawn independently of both sizes and need not match their ratio.
  const int32_t step = static_cast<int32_t>(in.Take(2) % 8192);
  std::vector<uint8_t> out(static_cast<size_t>(dw) * dh);
  QSMBD_Zoom_bilinear(out.data(), w, step, dw, grey.data(), dw, dh, w, h);
  QSMBD_qfReleaseImage(&patch, nullptr);
  return 0;
}

// Writes the 16-byte blur record of one raw NV21 frame, measured by the
// library's own scorer (QOPC_DetectBlur), as a camera would store it.
// Usage: opta_blur_record <frame.nv21> <width> <height> <record.bin>
#include "scorer/qopc_scorer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

// Reads one whole frame into memory, wraps it without copying in an offscreen descriptor, runs the
// scorer once and writes the bytes of the record it fills. Exit status 2 means bad arguments, 1 a
// failed read, scorer call or write, and 0 that fwrite took the whole record.
int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s frame.nv21 width height record.bin\n", argv[0]);
    return 2;
  }
  const int w = std::atoi(argv[2]);
  const int h = std::atoi(argv[3]);
  if (w < 2 || h < 2 || w > 16384 || h > 16384) {
    std::fprintf(stderr, "bad size %dx%d\n", w, h);
    return 2;
  }
  const size_t luma = static_cast<size_t>(w) * h;
  // Both chroma dimensions round up, since one interleaved pair serves two by two pixels: a 5x3
  // frame has 15 luma bytes and 6 * 2 = 12 chroma bytes.
  const size_t chroma = static_cast<size_t>((w + 1) / 2 * 2) * ((h + 1) / 2);
  std::vector<uint8_t> pixels(luma + chroma);
  FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr || std::fread(pixels.data(), 1, pixels.size(), in) != pixels.size()) {
    std::fprintf(stderr, "cannot read %zu bytes from %s\n", pixels.size(), argv[1]);
    if (in != nullptr) std::fclose(in);
    return 1;
  }
  std::fclose(in);
  QSVL_OFFSCREEN frame{};
  frame.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  frame.i32Width = w;
  frame.i32Height = h;
  frame.ppu8Plane[0] = pixels.data();
  frame.ppu8Plane[1] = pixels.data() + luma;
  frame.pi32Pitch[0] = w;
  frame.pi32Pitch[1] = (w + 1) / 2 * 2;
  QOPC_HANDLE scorer = nullptr;
  if (QOPC_Init(nullptr, &scorer) != MERR_NONE) return 1;
  QOPC_BUFFER record{};
  const MERR_CODE rc = QOPC_DetectBlur(scorer, &frame, &record);
  // Stays 1 unless fwrite takes record.size bytes, so a failed open or short write still passes
  // through QOPC_Uninit.
  int status = 1;
  if (rc == MERR_NONE) {
    FILE* out = std::fopen(argv[4], "wb");
    if (out != nullptr && std::fwrite(record.data, 1, static_cast<size_t>(record.size), out) ==
                              static_cast<size_t>(record.size))
      status = 0;
    if (out != nullptr) std::fclose(out);
  } else {
    std::fprintf(stderr, "QOPC_DetectBlur: %u\n", static_cast<unsigned>(rc));
  }
  QOPC_Uninit(&scorer);
  return status;
}

// Writes integrals of random patches and rotated crops of a grey picture
// for opencv_oracle_test.py, which recomputes them with OpenCV.
// Usage: smileblink_oracle_dump <input.pgm> <output.bin>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "face_crop.h"
#include "qf_numeric.h"

using namespace qsmbd;

namespace {

// Values go out as raw memory, so the reader must assume this machine's byte order.
void Put(std::FILE* f, const void* p, size_t n) { std::fwrite(p, 1, n, f); }
void PutI(std::FILE* f, int32_t v) { Put(f, &v, 4); }

// Accepts only 8-bit binary PGM with a maximum of 255. A comment line in the header stops the scan
// and fails the read.
bool ReadPgm(const char* path, std::vector<uint8_t>* px, int* w, int* h) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  int maxv = 0;
  // The sizes are tested only after all three numbers were parsed. The final fgetc consumes the
  // single separator byte, so the pixels start at the next read.
  const bool ok = std::fscanf(f, "P5 %d %d %d", w, h, &maxv) == 3 && maxv == 255 && *w > 0 && *h > 0 &&
                  *w < 10000 && *h < 10000 && std::fgetc(f) != EOF;
  if (ok) {
    px->resize(static_cast<size_t>(*w) * *h);
    // A short read empties the vector, which the return below reports as failure.
    if (std::fread(px->data(), 1, px->size(), f) != px->size()) px->clear();
  }
  std::fclose(f);
  return ok && !px->empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::vector<uint8_t> picture;
  int W = 0, H = 0;
  if (!ReadPgm(argv[1], &picture, &W, &H)) return 3;
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) return 4;

  // Integrals of random patches, bright ones included so the 16-bit cells wrap.
  const int sizes[][2] = {{48, 38}, {60, 60}, {27, 22}, {1, 1}, {63, 5}, {20, 14}};
  // The fixed seed gives the same patches on every run.
  std::mt19937 rng(2024);
  PutI(out, 12);
  for (int k = 0; k < 12; ++k) {
    const int w = sizes[k % 6][0], h = sizes[k % 6][1];
    std::vector<uint8_t> px(w * h);
    // The second six patches repeat the sizes with values 200 to 255: 48 x 38 pixels then sum to
    // at least 364,800, far above 65,535.
    for (uint8_t& p : px) p = static_cast<uint8_t>(k >= 6 ? 200 + rng() % 56 : rng() % 256);
    // Rows are 64 cells (128 bytes) and an integral needs w + 1 of them, so 63 is the widest patch
    // that fits. Two rows beyond the h + 1 of the integral are scratch space.
    std::vector<uint16_t> plain(64 * (h + 3)), half(64 * (h + 3));
    std::vector<int32_t> sq(64 * (h + 1));
    QSMBD_IntegralImage_8u16u_32s_C1R(px.data(), w, plain.data(), 128, sq.data(), 256, {w, h});
    QSMBD_IntegralImage_8u16u_32s_C1R_Compress(px.data(), w, half.data(), 128, nullptr, 0, {w, h});
    PutI(out, w);
    PutI(out, h);
    Put(out, px.data(), px.size());
    // Only the w + 1 used cells of each row are written, including the zero row and column.
    for (int r = 0; r <= h; ++r) Put(out, &plain[r * 64], 2 * (w + 1));
    for (int r = 0; r <= h; ++r) Put(out, &half[r * 64], 2 * (w + 1));
    for (int r = 0; r <= h; ++r) Put(out, &sq[r * 64], 4 * (w + 1));
  }

  // Rotated crops of the picture for every 30-degree code.
  QSVL_OFFSCREEN src{};
  src.u32PixelArrayFormat = 0x701;
  src.i32Width = W;
  src.i32Height = H;
  src.ppu8Plane[0] = picture.data();
  src.pi32Pitch[0] = W;
  // The third region starts 20 columns left of the picture and ends 40 rows below it, covering
  // reads outside the image. Only the last one is mirrored.
  struct Region {
    int x0, y0, w, dw, dh, mirror;
  } regions[] = {{W / 2 - 50, H / 2 - 50, 100, 60, 60, 0},
                 {W / 2 - 30, H / 2 - 30, 60, 60, 60, 0},
                 {-20, H - 60, 100, 48, 38, 0},
                 {W / 2 - 40, H / 2 - 40, 80, 48, 38, 1}};
  PutI(out, W);
  PutI(out, H);
  // Eight codes times four regions. This count precedes the crops, so it must change together with
  // the loops below.
  PutI(out, 8 * 4);
  for (int code = 5; code <= 12; ++code)
    for (const Region& r : regions) {
      qfImage* patch = QSMBD_qfCreateImage({r.dw, r.dh}, kDepth8U, 1, nullptr);
      int32_t c[4] = {0, 0, 0, 0};
      const MPOINT centre{r.x0 + r.w / 2, r.y0 + r.w / 2};
      const int32_t result = QSMBD_qfCvtClr_rotate_resize_crop(nullptr, patch, {r.x0, r.y0}, {r.w, r.w}, &src,
                                                               r.mirror, code, centre, c, c + 1, c + 2, c + 3);
      // Fourteen integers, 56 bytes, precede the pixels of each crop; the reader depends on this
      // order.
      const int32_t header[] = {code, r.mirror, r.x0, r.y0, r.w, centre.x, centre.y, r.dw, r.dh, c[0], c[1], c[2], c[3], result};
      Put(out, header, sizeof header);
      // Row by row, because widthStep may be larger than the crop width.
      for (int y = 0; y < r.dh; ++y) Put(out, patch->data + y * patch->widthStep, r.dw);
      QSMBD_qfReleaseImage(&patch, nullptr);
    }
  std::fclose(out);
  return 0;
}

// MCU input stages of the encoder: the image driver over the MCUs of one
// call, the YCbCr stages that cut blocks out of the caller's planes (edge
// blocks completed by repeating the last sample and row), the band mark,
// the reduced preview, and the RGB and RGB565 converters that fill the MCU
// buffer first.
#include <array>
#include <cstring>

#include "encoder_context.h"

namespace qjl {

namespace {

// Edge-block cases: row case * 3 + column case (0 inside, 1 crossing the
// edge, 2 outside) to 0 direct, 1 repeat columns, 2 repeat rows, 3 both,
// 4 flat 128.
constexpr uint8_t kMcuMode[9] = {0, 1, 4, 2, 3, 4, 4, 4, 4};

// Sampling mode to RGB conversion mode (0 4:4:4, 1 4:4:0, 2 4:2:2, 3 4:2:0,
// 4 grey).
constexpr uint8_t kSubsampleOfSampling[5] = {3, 2, 1, 0, 4};

// Q16 products of the RGB to YCbCr conversion.
struct Rgb2YccTable {
  // Rows 0 to 2 hold the R, G and B parts of Y, rows 3 to 5 those of Cb, and rows 5 to 7 those of
  // Cr. Row 5 serves both, since B in Cb and R in Cr have the same factor.
  int32_t t[8][256];
};
constexpr Rgb2YccTable MakeRgb2Ycc() {
  Rgb2YccTable r{};
  for (int32_t i = 0; i < 256; ++i) {
    r.t[0][i] = 19595 * i;
    r.t[1][i] = 38470 * i;
    // The rounding half of 32768 sits in the blue row alone, so a sum of three lookups gets it
    // once.
    r.t[2][i] = 7471 * i + 32768;
    r.t[3][i] = -11059 * i;
    r.t[4][i] = -21709 * i;
    // The constant is 128 * 65536 + 32767, the chroma offset plus just under a half. Pure blue
    // gives 32768 * 255 + 8421375 = 16777215, which shifts down to 255; one more would give 256
    // and wrap to 0 in a byte.
    r.t[5][i] = 32768 * i + 8421375;
    r.t[6][i] = -27439 * i;
    r.t[7][i] = -5329 * i;
  }
  return r;
}
constexpr Rgb2YccTable kRgb2Ycc = MakeRgb2Ycc();

// A nonzero return from the callback cancels the encoding; without a callback it goes on.
inline qjlJpgResult Progress(Encoder* e, uint32_t percent) {
  if (e->progress.fn != nullptr && e->progress.fn(percent, e->progress.user) != 0) return JPG_ERR_CANCELLED;
  return JPG_OK;
}

// Copies the valid part of a block into the sample buffer and repeats the
// last valid column and row.
void FillEdgeBlock(uint8_t* dst, const uint8_t* src, uint32_t step, int32_t pitch, int32_t cols, int32_t rows) {
  // cols and rows must be at least 1: the first row has none above it to copy, and the column fill
  // reads out[cols - 1]. With cols = 5, samples 5 to 7 repeat sample 4.
  for (int32_t r = 0; r < 8; ++r) {
    uint8_t* out = dst + 8 * r;
    if (r >= rows) {
      std::memcpy(out, out - 8, 8);
      continue;
    }
    const uint8_t* in = src + ptrdiff_t(r) * pitch;
    int32_t c = 0;
    for (; c < cols; ++c) out[c] = in[size_t(c) * step];
    for (; c < 8; ++c) out[c] = out[cols - 1];
  }
}

// Transform, band mark, coding and preview of one block.
qjlJpgResult CodeBlock(Encoder* e, EncComponent& comp, const uint8_t* src, uint32_t step, int32_t pitch, uint32_t x,
                       uint32_t y) {
  // The block lives in the shared work area and is overwritten by the next call, so coding and
  // preview both finish here.
  int16_t* block = e->work->block;
  e->fdct(block, src, step, pitch, comp.quantScale);
  // Replaces the lowest bit of the DC value. With band 1, 12 becomes 13 and -7 stays -7. It has to
  // come before the coding, so that stream and preview carry the same value.
  if (e->markBand) block[0] = static_cast<int16_t>((block[0] & ~1) + int32_t(e->band));
  qjlJpgResult r = JpgEncBlock(&e->writer, block, &comp);
  if (r != JPG_OK) return r;
  JpgEncMarkFisrtMCU(e, block);
  if (e->scaleShift >= 0 && comp.scaledRow != nullptr && comp.dq != nullptr) {
    const int s = e->scaleShift;
    // skipRow doubles the distance between output rows, so that the component's rows land on every
    // other line of the plane.
    const int32_t pitchOut = comp.scaledPitch << comp.skipRow;
    // x and y are sample positions in the component; shifting them scales them to the preview. At
    // shift 2, a block at x = 16 starts at output column 4.
    uint8_t* dst = comp.scaledRow + ptrdiff_t(y >> s) * pitchOut + ptrdiff_t(x >> s) * comp.step;
    IdctForShift(s)(dst, block, int32_t(comp.step), pitchOut, comp.dq, int32_t(comp.skipRow), comp.lastNz,
                    e->work->scratch);
  }
  return JPG_OK;
}

qjlJpgResult YCbCrBlocks(Encoder* e, uint32_t col, uint32_t row, bool edge) {
  for (uint32_t b = 0; b < e->blocksPerMcu; ++b) {
    const EncBlockRef& ref = e->blocks[b];
    EncComponent& comp = e->comps[ref.comp];
    // Positions count in the component's own samples, from the start of this call's planes. With h
    // = 2, column 3 and a block offset of 8, x is 8 + 3 * 16 = 56.
    const uint32_t x = ref.x + col * 8 * comp.h, y = ref.y + row * 8 * comp.v;
    const uint8_t* src = comp.plane + ptrdiff_t(x) * comp.step + ptrdiff_t(y) * comp.pitch;
    uint32_t mode = 0;
    if (edge) {
      // A component without rows in this call (odd-row chroma of a
      // one-row call) is coded flat.
      const int32_t W = comp.width > 0 ? comp.width : 1, H = comp.height;
      // With W = 20, a block at x = 8 is inside, one at 16 crosses the edge with 4 valid columns,
      // and one at 24 lies outside. A block that ends exactly on the edge counts as crossing, but
      // is copied with all 8 columns and so comes out unchanged.
      const uint32_t colCase = int32_t(x) + 8 < W ? 0 : (int32_t(x) < W ? 1 : 2);
      const uint32_t rowCase = int32_t(y) + 8 < H ? 0 : (int32_t(y) < H ? 1 : 2);
      mode = kMcuMode[rowCase * 3 + colCase];
      if (mode != 0) {
        uint8_t* buf = e->work->samples;
        if (mode == 4) {
          std::memset(buf, 128, 64);
        } else {
          // The direction that does not cross the edge gets the full 8, so FillEdgeBlock repeats
          // samples just where they are missing.
          const int32_t cols = mode == 2 ? 8 : W - int32_t(x);
          const int32_t rows = mode == 1 ? 8 : H - int32_t(y);
          FillEdgeBlock(buf, src, comp.step, comp.pitch, cols < 8 ? cols : 8, rows < 8 ? rows : 8);
        }
      }
    }
    // A completed block is read from the packed sample buffer, hence step 1 and pitch 8. x and y
    // still name its place in the component, which the preview needs.
    qjlJpgResult r = mode == 0 ? CodeBlock(e, comp, src, comp.step, comp.pitch, x, y)
                               : CodeBlock(e, comp, e->work->samples, 1, 8, x, y);
    if (r != JPG_OK) return r;
  }
  return JPG_OK;
}

// Inside the image and inside the rows of this call: blocks straight from
// the planes; otherwise through the edge cases.
bool McuInside(const Encoder* e, uint32_t col, uint32_t row) {
  return e->mcuCol < e->fullMcuCols && e->mcuRow < e->fullMcuRows &&
         uint64_t(row + 1) * 8 * e->vmax <= e->callLines;
}

qjlJpgResult JpgEncYCbCrMCU(Encoder* e, uint32_t col, uint32_t row) {
  BitWriter& w = e->writer;
  if (w.restartInterval != 0) {
    // The restart comes before the MCU that opens a new interval. The decrement below counts that
    // MCU and relies on JpgEncRestart having reloaded the countdown.
    if (w.restartCountdown == 0) JpgEncRestart(e);
    --w.restartCountdown;
  }
  // For RGB input the planes are the MCU buffer, already filled to its borders by the converter,
  // so the edge cases are skipped.
  return YCbCrBlocks(e, col, row, e->layer == kLayerRGB ? false : !McuInside(e, col, row));
}

// One MCU of RGB pixels into the MCU buffer, with the chroma subsampled by
// rounded means over the pixels that exist; samples outside the image
// repeat the last valid ones.
void JpgEncRGB2YCbCr(Encoder* e, uint32_t col, uint32_t row) {
  const uint32_t mw = 8 * e->hmax, mh = 8 * e->vmax;
  // Pixels that exist in this MCU: with width 100 and 16-pixel MCUs, column 6 has 4.
  const uint32_t cols = e->width - col * mw < mw ? e->width - col * mw : mw;
  // At least one row is taken, because the repetition at the end needs a row to start from.
  const uint32_t left = e->callLines > row * mh ? e->callLines - row * mh : 1;
  const uint32_t rows = left < mh ? left : mh;
  const uint32_t bpp = e->layout == QJL_LAYOUT_RGB24 ? 3 : 1;
  // One offset serves the three channel pointers. With 3 bytes per pixel they can point into the
  // same interleaved line, in either colour order; otherwise each walks a plane of its own.
  const ptrdiff_t off = ptrdiff_t(col) * mw * bpp + ptrdiff_t(row) * mh * e->rgbPitch;
  const uint8_t* R = e->rgb[0] + off;
  const uint8_t* G = e->rgb[1] + off;
  const uint8_t* B = e->rgb[2] + off;
  const auto& T = kRgb2Ycc.t;
  uint8_t* ybuf = e->comps[0].plane;
  // With one component, the chroma arrays stay unset and comps[1] and comps[2] are not touched.
  const bool grey = e->numComps == 1;
  // Full-resolution chroma of the MCU (at most 16 x 16).
  uint16_t cb[16][16], cr[16][16];
  for (uint32_t y = 0; y < rows; ++y) {
    const ptrdiff_t line = ptrdiff_t(y) * e->rgbPitch;
    uint8_t* yout = ybuf + y * mw;
    for (uint32_t x = 0; x < cols; ++x) {
      const ptrdiff_t p = line + ptrdiff_t(x) * bpp;
      const uint8_t r = R[p], g = G[p], b = B[p];
      yout[x] = uint8_t((T[0][r] + T[1][g] + T[2][b]) >> 16);
      if (!grey) {
        cb[y][x] = uint16_t((T[3][r] + T[4][g] + T[5][b]) >> 16);
        cr[y][x] = uint16_t((T[5][r] + T[6][g] + T[7][b]) >> 16);
      }
    }
  }
  if (!grey) {
    const uint32_t mode = kSubsampleOfSampling[e->sampling];
    const uint32_t hs = (mode == 2 || mode == 3) ? 2 : 1, vs = (mode == 1 || mode == 3) ? 2 : 1;
    uint8_t* cbuf = e->comps[1].plane;
    uint8_t* rbuf = e->comps[2].plane;
    const uint32_t cw = 8 * e->comps[1].h;
    for (uint32_t y = 0; y < rows; y += vs) {
      // At an odd right or bottom edge a group has just one column or row; counting what exists
      // keeps unset array entries out of the mean.
      const uint32_t ny = vs == 2 && y + 1 < rows ? 2 : 1;
      for (uint32_t x = 0; x < cols; x += hs) {
        const uint32_t nx = hs == 2 && x + 1 < cols ? 2 : 1;
        uint32_t sb = cb[y][x], sr = cr[y][x];
        if (nx == 2) sb += cb[y][x + 1], sr += cr[y][x + 1];
        if (ny == 2) {
          sb += cb[y + 1][x], sr += cr[y + 1][x];
          if (nx == 2) sb += cb[y + 1][x + 1], sr += cr[y + 1][x + 1];
        }
        // The group has 1, 2 or 4 samples, so the division is a shift, with half the count added
        // for rounding. Two samples 10 and 11 sum to 21, and (21 + 1) >> 1 is 11. For a single
        // sample both values are 0 and it passes unchanged.
        const uint32_t shift = (nx == 2) + (ny == 2), half = (1u << shift) >> 1;
        const uint32_t at = (y / vs) * cw + x / hs;
        cbuf[at] = uint8_t((sb + half) >> shift);
        rbuf[at] = uint8_t((sr + half) >> shift);
      }
    }
  }
  // Repeat the last valid column and row of every component's part.
  if (cols == mw && rows == mh) return;
  for (uint32_t c = 0; c < e->numComps; ++c) {
    EncComponent& comp = e->comps[c];
    // Pixels per sample of this component in each direction. With hmax = 2 and h = 1, 5 valid
    // columns round up to 3 valid samples, the same number the averaging loop wrote.
    const uint32_t fw = e->hmax / comp.h, fh = e->vmax / comp.v;
    const uint32_t vw = (cols + fw - 1) / fw, vh = (rows + fh - 1) / fh;
    const uint32_t pw = 8 * comp.h, ph = 8 * comp.v;
    for (uint32_t y = 0; y < vh; ++y)
      for (uint32_t x = vw; x < pw; ++x) comp.plane[y * pw + x] = comp.plane[y * pw + vw - 1];
    // Runs after the column fill, so the rows copied down are already complete to the right.
    for (uint32_t y = vh; y < ph; ++y) std::memcpy(comp.plane + y * pw, comp.plane + (y - 1) * pw, pw);
  }
}

inline void Rgb565ToYcc(uint16_t v, uint8_t* y, int32_t* cb, int32_t* cr) {
  // The fields keep their own ranges, 31 for red and blue and 63 for green, and the weights below
  // include the scaling to 8 bits. White gives Y = 64088 >> 8 = 250 and both chroma values 128.
  // Chroma stays between 4 and 252, so no clamping is needed.
  const int32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
  *y = uint8_t((600 * g + 616 * r + 232 * b) >> 8);
  if (cb != nullptr) {
    *cb = (1024 * b - 336 * (g + r) + 32768) >> 8;
    *cr = (1024 * r - 424 * g - 160 * b + 32768) >> 8;
  }
}

inline uint16_t Pixel565(const uint8_t* row, uint32_t x) {
  uint16_t v;
  // Copied rather than read through a cast pointer, so the row may start at an odd address. The
  // pixel is taken in the machine's byte order.
  std::memcpy(&v, row + 2 * size_t(x), 2);
  return v;
}

qjlJpgResult JpgEncRGBMCU(Encoder* e, uint32_t col, uint32_t row) {
  if (e->layout == QJL_LAYOUT_RGB565) {
    // This path works on 16 x 16 MCUs, and 16 pixels of 2 bytes make 32 bytes per column.
    const uint8_t* src = e->rgb[0] + ptrdiff_t(col) * 32 + ptrdiff_t(row) * 16 * e->rgbPitch;
    uint8_t* y = e->comps[0].plane;
    uint8_t* cb = e->comps[1].plane;
    uint8_t* cr = e->comps[2].plane;
    // The column within the image, used for the distance to the right edge; src above counts from
    // rgb[0] without requestLeft.
    const uint32_t x = e->requestLeft + col * 16;
    const uint32_t cols = e->width - x < 16 ? e->width - x : 16;
    const uint32_t left = e->callLines > row * 16 ? e->callLines - row * 16 : 1;
    const uint32_t rows = left < 16 ? left : 16;
    if (cols == 16 && rows == 16) JpgEncCSC_RGB565_YUV420(src, y, cb, cr, e->rgbPitch);
    else JpgEncCSC_RGB565_YUV420_LastMCU(src, y, cb, cr, e->rgbPitch, int32_t(cols), int32_t(rows));
  } else {
    JpgEncRGB2YCbCr(e, col, row);
  }
  // The converter has just filled the buffer with this one MCU, so its blocks are addressed as
  // column 0, row 0. The place in the image stays in e->mcuCol and e->mcuRow.
  return JpgEncYCbCrMCU(e, 0, 0);
}

}  // namespace

qjlJpgResult JpgEncSamplesMCU(Encoder* e, uint32_t col, uint32_t row) {
  return e->layer == kLayerRGB ? JpgEncRGBMCU(e, col, row) : JpgEncYCbCrMCU(e, col, row);
}

void JpgEncCSC_RGB565_YUV420(const uint8_t* src, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t pitch) {
  JpgEncCSC_RGB565_YUV420_LastMCU(src, y, cb, cr, pitch, 16, 16);
}

void JpgEncCSC_RGB565_YUV420_LastMCU(const uint8_t* src, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t pitch,
                                     int32_t cols, int32_t rows) {
  // An empty part leaves the buffers untouched, as there would be no sample to repeat.
  if (cols < 1 || rows < 1) return;
  if (cols > 16) cols = 16;
  if (rows > 16) rows = 16;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* line = src + ptrdiff_t(r) * pitch;
    for (int32_t c = 0; c < cols; ++c) {
      int32_t b = 0, rr = 0;
      // Chroma is taken from the top left pixel of each 2 x 2 group, not averaged as in
      // JpgEncRGB2YCbCr. The null pointers make the conversion skip it for the other three pixels.
      const bool topLeft = (r & 1) == 0 && (c & 1) == 0;
      Rgb565ToYcc(Pixel565(line, uint32_t(c)), y + 16 * r + c, topLeft ? &b : nullptr, topLeft ? &rr : nullptr);
      if (topLeft) {
        cb[8 * (r / 2) + c / 2] = uint8_t(b);
        cr[8 * (r / 2) + c / 2] = uint8_t(rr);
      }
    }
    for (int32_t c = cols; c < 16; ++c) y[16 * r + c] = y[16 * r + cols - 1];
  }
  for (int32_t r = rows; r < 16; ++r) std::memcpy(y + 16 * r, y + 16 * (r - 1), 16);
  // Rounds up, since an odd last column still has a top left pixel: 5 columns fill chroma columns
  // 0 to 2, and 3 to 7 repeat column 2.
  const int32_t ccols = (cols + 1) / 2, crows = (rows + 1) / 2;
  for (int32_t r = 0; r < crows; ++r)
    for (int32_t c = ccols; c < 8; ++c) {
      cb[8 * r + c] = cb[8 * r + ccols - 1];
      cr[8 * r + c] = cr[8 * r + ccols - 1];
    }
  // Follows the column fill, so that full rows of 8 are copied down.
  for (int32_t r = crows; r < 8; ++r) {
    std::memcpy(cb + 8 * r, cb + 8 * (r - 1), 8);
    std::memcpy(cr + 8 * r, cr + 8 * (r - 1), 8);
  }
}

qjlJpgResult JpgEncImage(Encoder* e, uint32_t width, uint32_t lines) {
  // In this mode the height is not fixed beforehand and grows with the lines of the calls; it is
  // updated before the MCU grid is set.
  if (e->sizePatch) e->height += lines;
  SetMcuGrid(e);
  const uint32_t mh = 8 * e->vmax;
  // Rounds up so that a partial last MCU row is coded too: 20 lines with 16-line MCUs make 2 rows.
  const uint32_t callRows = (lines + mh - 1) / mh;
  e->callLines = lines;
  SetComponentSizes(e, lines);
  for (uint32_t c = 0; c < e->numComps; ++c) {
    EncComponent& comp = e->comps[c];
    // The preview continues below the rows that earlier calls wrote, counted in scaledRows. A null
    // pointer switches the preview off for the component.
    comp.scaledRow = e->scaleShift >= 0 && e->scaledPlanes[c] != nullptr
                         ? e->scaledPlanes[c] + ptrdiff_t(comp.scaledPitch << comp.skipRow) * comp.scaledRows
                         : nullptr;
  }
  if (callRows == 0 || e->mcuCols == 0) return Progress(e, 100);
  for (uint32_t row = 0; row < callRows; ++row) {
    for (uint32_t col = 0; col < e->mcuCols; ++col) {
      // Runs before the MCU is coded and before mcuCol advances, so it sees the state in front of
      // that MCU.
      JpgEncIdxUpdate(e);
      qjlJpgResult r = e->layer == kLayerRGB ? JpgEncRGBMCU(e, col, row) : JpgEncYCbCrMCU(e, col, row);
      if (r != JPG_OK) return r;
      // Advances after success alone; on an error the counters still name the MCU that failed.
      ++e->mcuCol;
    }
    e->mcuCol = 0;
    ++e->mcuRow;
    // mcuRow runs on across calls, so the percentage refers to the whole image. The product is
    // formed in 64 bits, and a row count of 0 reports 100 instead of dividing.
    qjlJpgResult r = Progress(e, e->mcuRows ? uint32_t(100ull * e->mcuRow / e->mcuRows) : 100);
    if (r != JPG_OK) return r;
  }
  if (e->scaleShift >= 0) {
    for (uint32_t c = 0; c < e->numComps; ++c) {
      EncComponent& comp = e->comps[c];
      // Adds this call's preview rows for the next call to start after. 16 lines at shift 1 make
      // 8, and a component with v = 1 under vmax = 2 gets 4 of them.
      comp.scaledRows += int32_t(uint64_t(lines >> e->scaleShift) * comp.v / e->vmax);
    }
  }
  return Progress(e, 100);
}

}  // namespace qjl

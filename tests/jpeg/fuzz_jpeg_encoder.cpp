// Fuzz target: the encoder with a size, layout, sampling, pitches and
// properties chosen by the input, fed rows in calls of whole MCU rows from
// buffers sized exactly for the layout, the pixels taken from the input;
// the stream written is then decoded.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "encoder_test_util.h"
#include "fuzz_bytes.h"
#include "jpeg_test_util.h"

namespace {

// Row bytes and rows of each plane a layout reads (0: no plane).
void PlaneShape(uint32_t layout, uint32_t w, uint32_t h, uint32_t rowBytes[3], uint32_t rows[3]) {
  // Halves are rounded up, so an odd size keeps its last column or row: w = 7 gives w2 = 4.
  const uint32_t w2 = (w + 1) / 2, h2 = (h + 1) / 2;
  for (int k = 0; k < 3; ++k) rowBytes[k] = rows[k] = 0;
  auto set = [&](int k, uint32_t b, uint32_t r) { rowBytes[k] = b, rows[k] = r; };
  switch (layout) {
    case 0: set(0, w, h); break;
    case 1: set(0, w, h); set(1, w2, h2); set(2, w2, h2); break;
    case 2: set(0, w, h); set(1, w2, h); set(2, w2, h); break;
    case 3: set(0, w, h); set(1, w, h2); set(2, w, h2); break;
    case 4: case 5: set(0, w, h); set(1, w, h); set(2, w, h); break;
    case 7: case 8: case 9: case 10: set(0, w2 * 4, h); break;
    case 11: case 12: case 13: case 14: case 23: set(0, 2 * w, h); break;
    case 15: case 16: set(0, 3 * w, h); break;
    // The two chroma components share plane 1, so plane 2 stays empty here and the caller derives
    // its pointer.
    case 21: case 22: set(0, w, h); set(1, 2 * w2, h2); break;
    // Layout numbers without a case still get one small plane, so the create call is tried with
    // them too.
    default: set(0, 16, 16); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in{data, size};
  // Widths fall in 1 to 96 or 201 to 296, never 0.
  const uint32_t w = 1 + in.Take(1) % 96 + (in.Take(1) & 1) * 200;
  const uint32_t rowsTotal = 1 + in.Take(1) % 80;
  const bool learnHeight = (in.Take(1) & 3) == 0;
  const uint32_t layout = in.Take(1) % 25;
  const uint32_t sampling = in.Take(1) % 6;
  const uint32_t pad = in.Take(1) % 9;
  const uint32_t quality = in.Take(1) % 110;
  const uint32_t restart = in.Take(1) % 5;
  const uint32_t mode = in.Take(1) % 3;
  const uint32_t bufferSize = in.Take(1) * 3;
  const uint32_t scale = in.Take(1) % 10;
  const uint32_t headerAtCreate = in.Take(1) & 1;
  const uint32_t rotate = in.Take(1) % 5 * 90;
  const uint32_t appSize = in.Take(1) % 24;

  uint32_t rowBytes[3], rows[3];
  PlaneShape(layout, w, rowsTotal, rowBytes, rows);
  std::vector<uint8_t> planes[3];
  uint8_t* p[3] = {nullptr, nullptr, nullptr};
  int32_t pitches[3] = {0, 0, 0};
  const bool onePitch = layout == 5;
  for (int k = 0; k < 3; ++k) {
    if (rowBytes[k] == 0) continue;
    pitches[k] = int32_t((onePitch ? rowBytes[0] : rowBytes[k]) + pad);
    // The last row has no padding, so a read beyond its pixels leaves the buffer instead of
    // landing in spare bytes. With 10 row bytes, pad 3 and 4 rows the size is 13 * 3 + 10 = 49,
    // not 52. A plane that gets here has at least one row, so rows - 1 cannot wrap.
    planes[k].resize(size_t(pitches[k]) * (rows[k] - 1) + rowBytes[k]);
    for (auto& b : planes[k]) b = uint8_t(in.Take(1) ^ 0x5A);
    p[k] = planes[k].data();
  }
  // Must follow the loop, since the address of plane 1 is known only once it has been resized.
  if (layout == 21 || layout == 22) {
    p[2] = p[1] + 1;
    pitches[2] = pitches[1];
  }

  // Declared before the encoder and used until after its destruction, because the callback writes
  // through this pointer.
  enc_test::OutStream os;
  qjlJpgEncCreateParam cp{};
  cp.stream = &os;
  cp.streamFn = enc_test::OutStreamFn;
  cp.width = w;
  cp.height = learnHeight ? 0 : rowsTotal;
  cp.layout = layout;
  cp.sampling = sampling;
  cp.bufferSize = bufferSize;
  cp.headerAtCreate = headerAtCreate;
  qjlJpgEncoder e = nullptr;
  if (qjlJpgEncoderCreate(&e, &cp) != JPG_OK) return 0;
  // Results of the property calls are ignored: a value that is refused does not end the run.
  qjlJpgEncoderSetProp(e, QJL_ENC_PROP_QUALITY, const_cast<uint32_t*>(&quality), 4);
  qjlJpgEncoderSetProp(e, QJL_ENC_PROP_RESTART, const_cast<uint32_t*>(&restart), 4);
  qjlJpgEncoderSetProp(e, QJL_ENC_PROP_QUALITY_MODE, const_cast<uint32_t*>(&mode), 4);
  qjlJpgEncoderSetProp(e, QJL_ENC_PROP_ROTATE_TABLES, const_cast<uint32_t*>(&rotate), 4);
  // A JPEG comment segment: marker FF FE, then a big-endian length that counts its own two bytes
  // but not the marker. An appSize of 10 stores 8. Sizes below 4 cannot hold marker and length, so
  // they are not sent.
  uint8_t app[24] = {0xFF, 0xFE, 0x00, uint8_t(appSize > 4 ? appSize - 2 : 2)};
  if (appSize >= 4) qjlJpgEncoderSetProp(e, QJL_ENC_PROP_APP_DATA, app, appSize);

  // A preview of planar input, into planes sized by the encoder's answer.
  std::vector<uint8_t> preview[3];
  if ((layout == 0 || layout == 1 || layout == 4) && !learnHeight && scale < 4) {
    uint32_t s = 1u << scale;
    qjlJpgEncoderSetProp(e, QJL_ENC_PROP_SCALE, &s, 4);
    uint32_t wh[2] = {0, 0};
    qjlJpgEncoderGetProp(e, QJL_ENC_PROP_SCALED_SIZE, wh, 8);
    uint8_t* sp[3];
    int32_t spitch[3];
    for (int k = 0; k < 3; ++k) {
      const uint32_t div = layout == 1 && k > 0 ? 2 : 1;
      // The extra one covers a chroma size rounded up (5 / 2 + 1 = 3) and keeps each plane
      // non-empty even if the size stays 0. The vectors live outside this block, so the memory
      // lasts through the scanline calls.
      spitch[k] = int32_t(wh[0] / div + 1);
      preview[k].resize(size_t(spitch[k]) * (wh[1] / div + 1));
      sp[k] = preview[k].data();
    }
    qjlJpgEncPlanes planesOut{sp, spitch};
    qjlJpgEncoderSetProp(e, QJL_ENC_PROP_SCALED_PLANES, &planesOut, sizeof planesOut);
  }

  // 16 rows where chroma may be halved vertically, by the sampling or by the layout itself,
  // otherwise 8. Chunks are one to three times this, so only the last call can end inside an MCU
  // row.
  const uint32_t mcuRows = sampling == 0 || sampling == 2 || layout == 1 || layout == 3 || layout == 21 ||
                                   layout == 22 || (layout >= 11 && layout <= 14) || layout == 23
                               ? 16
                               : 8;
  const uint32_t chunk = mcuRows * (1 + in.Take(1) % 3);
  qjlJpgResult r = JPG_OK;
  for (uint32_t first = 0; first < rowsTotal && r == JPG_OK;) {
    uint32_t lines = rowsTotal - first < chunk ? rowsTotal - first : chunk;
    r = qjlJpgEncoderScanlines(e, p, pitches, &first, &lines);
    // If a call reports success but leaves lines at 0, the loop still moves on by a chunk and so
    // must end.
    first += lines == 0 ? chunk : lines;
  }
  uint32_t total = 0;
  qjlJpgEncoderGetProp(e, QJL_ENC_PROP_FINISH, &total, 4);
  qjlJpgEncoderDestroy(e);
  // Decoded only after the destroy call, when the stream is complete, and also when a scanline
  // call failed, so the decoder sees truncated output too.
  if (!os.data.empty()) jpeg_test::DecodeInBands(os.data.data(), os.data.size(), 1, 64);
  return 0;
}

// Fuzz target: header parsing and decoding of arbitrary bytes at a scale
// chosen by the input, then MCU reads in the middle of the image and back
// at its start; for sequential files also the MCU index: a budget, the
// one-pass build, and its blob loaded back with a byte changed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jpeg_test_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t scale = 1u << (size % 4);
  jpeg_test::DecodeInBands(data, size, scale, 512);

  jpeg_test::MemStream ms{data, size, 0};
  qjlJpgCreateParam p{};
  p.stream = &ms;
  p.streamFn = jpeg_test::MemStreamFn;
  p.bufferSize = size % 7 == 0 ? 97 : 0;
  qjlJpgDecoder d = nullptr;
  if (qjlJpgDecoderCreate(&d, &p) != JPG_OK) return 0;
  uint32_t grid[2] = {0, 0}, mcu[2] = {8, 8};
  qjlJpgDecoderGetProp(d, QJL_PROP_MCU_GRID, grid, 8);
  qjlJpgDecoderGetProp(d, QJL_PROP_MCU_SIZE, mcu, 8);
  std::vector<uint8_t> planes(size_t(mcu[0]) * mcu[1] * 3 * 2, 0);
  qjlJpgMcuPlanes out{{planes.data(), planes.data() + mcu[0] * mcu[1], planes.data() + 2 * mcu[0] * mcu[1]},
                      {int32_t(mcu[0]), int32_t(mcu[0]), int32_t(mcu[0])}};
  if (grid[1] > 0 && grid[1] < 4096) {
    qjlJpgMcuRequest req{QJL_MCU_PIXELS, 1, grid[0] / 2, grid[1] / 2, &out};
    qjlJpgDecoderReadMCUs(d, &req);
    req = {QJL_MCU_PIXELS, 1, 0, 0, &out};
    qjlJpgDecoderReadMCUs(d, &req);
    uint32_t mode = 0, budget = uint32_t(size * 4);
    qjlJpgDecoderGetProp(d, QJL_PROP_DECODE_MODE, &mode, 4);
    if (mode == 0 && grid[0] < 4096 && qjlJpgDecoderSetProp(d, QJL_PROP_INDEX_BUDGET, &budget, 4) == JPG_OK &&
        qjlJpgDecoderGetProp(d, QJL_PROP_BUILD_INDEX, &budget, 4) == JPG_OK) {
      qjlJpgIndexInfo info{0, nullptr};
      if (qjlJpgDecoderGetProp(d, QJL_PROP_MCU_INDEX, &info, sizeof(info)) == JPG_OK) {
        std::vector<uint8_t> blob(static_cast<uint8_t*>(info.blob), static_cast<uint8_t*>(info.blob) + info.size);
        if (!blob.empty()) blob[size % blob.size()] ^= uint8_t(size | 1);
        qjlJpgIndexInfo changed{uint32_t(blob.size()), blob.data()};
        qjlJpgDecoderSetProp(d, QJL_PROP_MCU_INDEX, &changed, sizeof(changed));
        req = {QJL_MCU_PIXELS, 1, grid[0] - 1, grid[1] - 1, &out};
        qjlJpgDecoderReadMCUs(d, &req);
      }
    }
  }
  qjlJpgDecoderDestroy(d);
  return 0;
}

// Fuzz target: header parsing and decoding of arbitrary bytes at a scale
// chosen by the input, then one MCU read in the middle of the image.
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
  }
  qjlJpgDecoderDestroy(d);
  return 0;
}

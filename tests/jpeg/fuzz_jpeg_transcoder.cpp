// Fuzz target: transcoding and attaching. The input is a JPEG file (the
// Huffman tables chosen by its size); it is transcoded in attacher mode,
// the result attached to itself and read back; the input's two halves
// are also attached to each other as they are.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jpeg_transcode_util.h"

namespace {

// Frames that take longer than the fuzzer's time limit to re-code: a
// 3.9 MP photo took 2.3 s here alone under the sanitizers (decode, encode
// and the joined strip's decode) and over 10 s on a busy machine.
constexpr uint64_t kMaxPixels = uint64_t(1) << 21;

std::vector<uint8_t> TranscodeWithTrailer(const std::vector<uint8_t>& src, uint32_t mode) {
  jpeg_test::DecoderOnMemory dec(src);
  if (dec.result() != JPG_OK) return {};
  uint32_t wh[2] = {}, grid[2] = {};
  qjlJpgDecoderGetProp(dec.get(), QJL_PROP_SIZE, wh, 8);
  qjlJpgDecoderGetProp(dec.get(), QJL_PROP_MCU_GRID, grid, 8);
  if (uint64_t(wh[0]) * wh[1] > kMaxPixels) return {};
  MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
  qjlJpgEncoder e = nullptr;
  std::vector<uint8_t> bytes;
  if (qjlJpgEncoderCreateFromDecoder(&e, dec.get(), out, mode) == JPG_OK) {
    uint32_t on = 1;
    qjlJpgResult r = qjlJpgEncoderSetProp(e, QJL_ENC_PROP_ATTACHER, &on, 4);
    qjlJpgEncMcuRequest q{QJL_ENC_MCU_DECODER, int32_t(grid[0] * grid[1]), 0, 0, dec.get()};
    if (r == JPG_OK) r = qjlJpgEncoderWriteMCUs(e, &q);
    if (qjlJpgEncoderDestroy(e) == JPG_OK && r == JPG_OK) bytes = jpeg_test::MemoryStreamBytes(out);
  }
  MStreamClose(out);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> src(data, data + size);
  const std::vector<uint8_t> strip = TranscodeWithTrailer(src, uint32_t(size % 3));
  if (!strip.empty()) {
    std::vector<uint8_t> joined;
    if (jpeg_test::AttachInto(strip, strip, size & 1, &joined) == JPG_OK) {
      const jpeg_test::Decoded back = jpeg_test::DecodeAll(joined);
      (void)back;
    }
  }
  const size_t half = size / 2;
  std::vector<uint8_t> joined;
  jpeg_test::AttachInto(std::vector<uint8_t>(data, data + half), std::vector<uint8_t>(data + half, data + size), 1,
                        &joined);
  return 0;
}

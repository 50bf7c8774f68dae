// Fuzz target: the engine's analysis block as the scorer reads it, through
// the reader and through a whole scoring call with blur records.
#include <cstdint>
#include <cstring>
#include <vector>

#include "scorer/qopc_scorer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> block(data, data + size);
  Preprocessor_Data* parsed = nullptr;
  if (ReadProcessorData(nullptr, &parsed, block.data(), static_cast<int32_t>(block.size())) == MERR_NONE)
    FreeProcessorData(nullptr, &parsed);

  // The frame count the call claims: the block's own (bounded), so that
  // the face records are reached.
  uint32_t n = 2;
  if (size >= 8) std::memcpy(&n, data + 4, 4);
  if (n < 1 || n > 8) n = 2;
  constexpr int W = 64, H = 48;
  std::vector<uint8_t> pixels(W * H * 3 / 2, 0);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 131u);
  QSVL_OFFSCREEN f{};
  f.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  f.i32Width = W;
  f.i32Height = H;
  f.ppu8Plane[0] = pixels.data();
  f.ppu8Plane[1] = pixels.data() + W * H;
  f.pi32Pitch[0] = f.pi32Pitch[1] = W;
  std::vector<QSVL_OFFSCREEN> frames(n, f);
  std::vector<QOPC_BLURINFO> records(n, QOPC_BLURINFO{W, H, QSVL_FORMAT_NV21, 0});
  std::vector<PREPROCESSOR_BLUR_DATA> holders(n);
  for (uint32_t k = 0; k < n; ++k) {
    records[k].sharpness = static_cast<int32_t>(k * 977u);
    holders[k] = PREPROCESSOR_BLUR_DATA{reinterpret_cast<uint8_t*>(&records[k]), 16};
  }
  QOPC_HANDLE h = nullptr;
  if (QOPC_Init(nullptr, &h) != MERR_NONE) return 0;
  std::vector<int64_t> indices(256);
  QOPC_RESULT result{8, indices.data(), 0};
  const QOPC_BUFFER buf{block.data(), static_cast<int64_t>(block.size())};
  QOPC_OptasnapWithPreProcessBlur(h, frames.data(), &buf, (size & 1) ? holders.data() : nullptr, n, &result);
  QOPC_Uninit(&h);
  return 0;
}

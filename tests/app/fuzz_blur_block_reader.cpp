// Fuzzer of the "zqbd" block reader: any bytes as a JPEG stream.
#include "blur_block_reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Takes the reader through create, parse, existence, length and data in that order, asking for
// data only when a block was found; the context is destroyed before the stream is closed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  MStream* s = MStreamOpenFromMemoryBlock(copy.empty() ? nullptr : copy.data(), static_cast<int64_t>(copy.size()));
  if (s == nullptr) return 0;
  opta_app::ZQBD_CONTEXT* ctx = nullptr;
  if (opta_app::ZQBD_Create(&ctx) == MERR_NONE) {
    if (opta_app::ZQBD_Parse(ctx, s) == MERR_NONE) {
      int64_t exists = 0, length = 0;
      opta_app::ZQBD_CheckExist(ctx, &exists);
      opta_app::ZQBD_GetLength(ctx, &length);
      if (exists) {
        // Sized to exactly the reported length, so a sanitizer can catch a write beyond it.
        std::vector<uint8_t> out(static_cast<size_t>(length));
        opta_app::ZQBD_GetData(ctx, out.data(), length);
      }
    }
    opta_app::ZQBD_Destroy(ctx);
  }
  MStreamClose(s);
  return 0;
}

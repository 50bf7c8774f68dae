// Speed of the image utilities' band-wise JPEG services on a 1600 x 1200
// photo-like picture: re-encoding to 800 x 600 once at quality 90 and to a
// byte budget (estimate on a half-size decode, then full re-encodes), and
// the stepwise load into a dithered 16-bit bitmap against a one-call load.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "codec/mcodec_plugin.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_load.h"
#include "imageutils/mdutils_save.h"
#include "imageutils/mdutils_stepwise.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "jpeg/qjl2_encoder_plugin.h"

namespace {

struct Setup {
  QMCM_HANDLE manager = nullptr;
  std::vector<uint8_t> jpeg;
  // Both codecs are registered before the picture is saved, because MdBitmapSave gets its encoder
  // through this manager. The manager then stays alive for the benchmarks.
  Setup() {
    QMCM_Create(nullptr, &manager);
    QMCM_RegisterEx(manager, MCODEC_COMPID_JPEG_DECODER, MCODEC_CLASS_DECODER, MCODEC_SUBTYPE_JPEG,
                    MCODEC_PRIORITY_DEFAULT, MDecoder_QJL2Create);
    QMCM_RegisterEx(manager, MCODEC_COMPID_JPEG_ENCODER, MCODEC_CLASS_ENCODER, MCODEC_SUBTYPE_JPEG,
                    MCODEC_PRIORITY_DEFAULT, MEncoder_QJL2Create);
    MBITMAP bm{0x16000777u, 1600, 1200, {0, 0, 0}, {}};
    MdBitmapAlloc(&bm);
    for (int32_t y = 0; y < bm.lHeight; ++y)
      for (int32_t x = 0; x < bm.lWidth; ++x) {
        uint8_t* p = bm.pPlane[0] + y * bm.lPitch[0] + x * 3;
        // The sine terms stay within 28 to 228 here and 38 to 218 in the third channel, so neither
        // wraps in a byte. The middle channel wraps on purpose through the mask, adding sharp
        // edges to the smooth gradients.
        p[0] = uint8_t(128 + 100 * std::sin(x * 0.013) * std::cos(y * 0.021));
        p[1] = uint8_t((x * 7 + y * 3) & 0xFF);
        p[2] = uint8_t(128 + 90 * std::sin((x + y) * 0.05));
      }
    MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
    MdBitmapSave(manager, out, 2, &bm);
    jpeg.resize(static_cast<size_t>(MStreamGetSize(out)));
    // Saving leaves the position after the written data, so the stream is rewound before it is
    // copied out.
    MStreamSeek(out, MSTREAM_SEEK_BEGIN, 0);
    MStreamRead(out, jpeg.data(), jpeg.size());
    MStreamClose(out);
    MdBitmapFree(&bm);
  }
  ~Setup() { QMCM_Destroy(manager); }
};

// Built on first use and shared by all runs; callers fetch it before their timing loop, which
// keeps the picture's encoding out of the results.
Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_FileResize(benchmark::State& state) {
  Setup& s = Shared();
  const uint32_t budget = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    MStream* src = MStreamOpenFromMemoryBlock(s.jpeg.data(), static_cast<int64_t>(s.jpeg.size()));
    MStream* dst = MStreamOpenFromMemoryBlock(nullptr, 0);
    if (MdFileResizeStream(s.manager, src, 800, 600, budget, dst) != 0) state.SkipWithError("resize failed");
    // Overwritten on each pass, so it reports the last output's size, to be held against the
    // budget.
    state.counters["bytes"] = static_cast<double>(MStreamGetSize(dst));
    MStreamClose(dst);
    MStreamClose(src);
  }
}
// An argument of 0 sets no byte budget and takes the single encode; the others are budgets in
// bytes.
BENCHMARK(BM_FileResize)->Arg(0)->Arg(200000)->Arg(120000)->Unit(benchmark::kMillisecond);

void BM_Load565(benchmark::State& state) {
  Setup& s = Shared();
  const bool stepwise = state.range(0) != 0;
  // Half the photo's width and height, so both load modes also scale down. The bitmap is reused
  // across iterations, while the stream is reopened so that each load starts at the first byte.
  MBITMAP bm{0x15000454u, 800, 600, {0, 0, 0}, {}};
  MdBitmapAlloc(&bm);
  for (auto _ : state) {
    MStream* src = MStreamOpenFromMemoryBlock(s.jpeg.data(), static_cast<int64_t>(s.jpeg.size()));
    if (MdBitmapLoadEx(s.manager, src, 2, &bm, stepwise ? 1 : 0) != 0) state.SkipWithError("load failed");
    MStreamClose(src);
  }
  MdBitmapFree(&bm);
}
BENCHMARK(BM_Load565)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// A camera thumbnail (160 x 120, 4:2:0) decoded through the codec
// framework and the JPEG decoder plug-in into NV21 at its own size and at
// half size, beside the plug-in's raw planes alone (the framework's cost
// is the difference).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "codec_nv21_decode.h"
#include "codec/mcodec.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "postprocess/mpaf_formats.h"

namespace {

// Times the decode of one camera thumbnail in two ways. DecodeNv21 goes through the codec
// framework and gets NV21; PluginPlanesOnly calls the JPEG plug-in's function table directly and
// gets its planes. Both take the bytes from here, cut out once by running exiftool and kept for
// the process; they are empty when the tool or the file is missing, and the benchmarks are then
// skipped.
std::vector<uint8_t> Thumbnail() {
  // The thumbnail of one camera file, cut out with exiftool once.
  static std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out;
    const std::string cmd = std::string("exiftool -b -ThumbnailImage '") + OPTASNAP_DATA_DIR +
                            "/exif/Canon_40D.jpg' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
    pclose(p);
    return out;
  }();
  return bytes;
}

void DecodeNv21(benchmark::State& state) {
  std::vector<uint8_t> jpeg = Thumbnail();
  if (jpeg.empty()) {
    state.SkipWithError("no thumbnail (shared data or exiftool missing)");
    return;
  }
  const uint32_t div = static_cast<uint32_t>(state.range(0));
  QMCM_HANDLE mgr = bench_codec::JpegManager();
  // Kept across iterations, so after the first one the same-sized resize needs no new memory.
  std::vector<uint8_t> y, vu;
  for (auto _ : state) {
    if (!bench_codec::DecodeNv21(mgr, jpeg.data(), jpeg.size(), div, &y, &vu)) {
      state.SkipWithError("decoder creation failed");
      break;
    }
    benchmark::DoNotOptimize(y.data());
  }
  QMCM_Destroy(mgr);
}
// The argument is the divisor: 2 turns 160 x 120 into 80 x 60, with 4800 luma and 2400 chroma
// bytes.
BENCHMARK(DecodeNv21)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void PluginPlanesOnly(benchmark::State& state) {
  std::vector<uint8_t> jpeg = Thumbnail();
  if (jpeg.empty()) {
    state.SkipWithError("no thumbnail (shared data or exiftool missing)");
    return;
  }
  QMCM_HANDLE mgr = nullptr;
  QMCM_Create(nullptr, &mgr);
  std::vector<uint8_t> buf(1 << 20);
  for (auto _ : state) {
    MStream* s = MStreamOpenFromMemoryBlock(jpeg.data(), static_cast<int64_t>(jpeg.size()));
    void* obj = nullptr;
    // A new plug-in object per iteration matches the other benchmark, which also creates and
    // destroys its decoder each time.
    MDecoder_QJL2Create(mgr, &obj);
    MCODEC_PLUGIN* p = static_cast<MCODEC_PLUGIN*>(obj);
    if (p->pVtbl->Open(p, s) == 0) {
      uint32_t pitches[3] = {};
      p->pVtbl->GetProp(p, MCODEC_PROP_PLANE_PITCHES, pitches, 12);
      // The 1 MiB buffer is cut at 256 KiB and 512 KiB, so the first two planes may each take
      // 262144 bytes at most; 160 x 120 luma is 19200.
      uint8_t* planes[3] = {buf.data(), buf.data() + (1 << 18), buf.data() + (1 << 19)};
      int32_t pp[3] = {static_cast<int32_t>(pitches[0]), static_cast<int32_t>(pitches[1]), static_cast<int32_t>(pitches[2])};
      uint32_t first = 0;
      int32_t rows = 0;
      p->pVtbl->Process(p, planes, pp, &first, &rows);
    }
    p->pVtbl->Destroy(p);
    MStreamClose(s);
  }
  QMCM_Destroy(mgr);
}
BENCHMARK(PluginPlanesOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

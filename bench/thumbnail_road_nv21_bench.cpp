// The EXIF-thumbnail-to-NV21 road over the camera photos of the shared
// EXIF set: each photo's compressed thumbnail (read once through MExif)
// decoded at its own size to NV21 through the codec framework, the JPEG
// plug-in and the post-process converters, beside libjpeg-turbo's
// tjDecompressToYUV2 on the same bytes. All thumbnails, and the 4:2:2 ones
// alone (their conversion step goes through the generic converter).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <turbojpeg.h>

#include <string>
#include <vector>

#include "codec_nv21_decode.h"
#include "exif/mexif.h"
#include "exif_thumbnail_bench_source.h"

namespace {

struct Thumb {
  std::vector<uint8_t> bytes;
  int w, h, sub;
};

const std::vector<Thumb>& Thumbs() {
  static const std::vector<Thumb> all = [] {
    std::vector<Thumb> out;
    const std::string dir = std::string(OPTASNAP_DATA_DIR) + "/exif";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return out;
    tjhandle tj = tjInitDecompress();
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() < 5 || name.compare(name.size() - 4, 4, ".jpg") != 0) continue;
      MEXIF_HANDLE h = nullptr;
      if (MExif_Create(nullptr, &h) != 0) continue;
      uint32_t size = 0;
      Thumb t;
      if (bench_exif::InitFromPath(h, dir + "/" + name) == 0 &&
          MExif_GetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, nullptr, &size) == 0 && size > 0) {
        t.bytes.resize(size);
        MExif_GetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, t.bytes.data(), &size);
        int cs = 0;
        if (tjDecompressHeader3(tj, t.bytes.data(), size, &t.w, &t.h, &t.sub, &cs) == 0 &&
            cs == TJCS_YCbCr)
          out.push_back(std::move(t));
      }
      MExif_Destroy(h);
    }
    closedir(d);
    tjDestroy(tj);
    return out;
  }();
  return all;
}

bool Selected(const Thumb& t, bool only422) { return !only422 || t.sub == TJSAMP_422; }

void Road(benchmark::State& state) {
  const bool only422 = state.range(0) != 0;
  QMCM_HANDLE mgr = bench_codec::JpegManager();
  std::vector<uint8_t> y, vu;
  int count = 0;
  for (auto _ : state) {
    count = 0;
    for (const Thumb& t : Thumbs()) {
      if (!Selected(t, only422)) continue;
      if (bench_codec::DecodeNv21(mgr, t.bytes.data(), t.bytes.size(), 1, &y, &vu)) ++count;
      benchmark::DoNotOptimize(y.data());
    }
  }
  QMCM_Destroy(mgr);
  state.counters["thumbnails"] = count;
}

void Turbo(benchmark::State& state) {
  const bool only422 = state.range(0) != 0;
  tjhandle tj = tjInitDecompress();
  std::vector<uint8_t> out;
  int count = 0;
  for (auto _ : state) {
    count = 0;
    for (const Thumb& t : Thumbs()) {
      if (!Selected(t, only422)) continue;
      out.resize(tjBufSizeYUV2(t.w, 1, t.h, t.sub));
      tjDecompressToYUV2(tj, t.bytes.data(), static_cast<unsigned long>(t.bytes.size()), out.data(), t.w, 1,
                         t.h, 0);
      benchmark::DoNotOptimize(out.data());
      ++count;
    }
  }
  tjDestroy(tj);
  state.counters["thumbnails"] = count;
}

BENCHMARK(Road)->ArgName("only422")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Turbo)->ArgName("only422")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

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

#include "codec/mcodec.h"
#include "exif/mexif.h"
#include "exif_thumbnail_bench_source.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "postprocess/mpaf_formats.h"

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
  QMCM_HANDLE mgr = nullptr;
  QMCM_Create(nullptr, &mgr);
  QMCM_RegisterEx(mgr, MCODEC_COMPID_JPEG_DECODER, MCODEC_CLASS_DECODER, 2, 3, MDecoder_QJL2Create);
  std::vector<uint8_t> y, vu;
  int count = 0;
  for (auto _ : state) {
    count = 0;
    for (const Thumb& t : Thumbs()) {
      if (!Selected(t, only422)) continue;
      MStream* s = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(t.bytes.data()),
                                              static_cast<int64_t>(t.bytes.size()));
      MCODEC_HANDLE h = nullptr;
      if (MCodec_DecodeCreate(mgr, s, 0, &h) == 0) {
        MCODEC_SIZE z{};
        MCodec_GetProp(h, MCODEC_PROP_IMAGE_SIZE, &z, 8);
        MCODEC_RECT r{0, 0, static_cast<int32_t>(z.width), static_cast<int32_t>(z.height)};
        uint32_t color = MPAF_OTHERS_NV21;
        MCodec_SetProp(h, MCODEC_PROP_ZOOM_REGION, &r, 16);
        MCodec_SetProp(h, MCODEC_PROP_OUTPUT_SIZE, &z, 8);
        MCodec_SetProp(h, MCODEC_PROP_COLOR, &color, 4);
        const uint32_t vpitch = (z.width + 1) & ~1u;
        y.resize(size_t(z.width) * z.height);
        vu.resize(size_t(vpitch) * ((z.height + 1) / 2));
        uint8_t* planes[3] = {y.data(), vu.data() + 1, vu.data()};
        int32_t pitches[3] = {static_cast<int32_t>(z.width), static_cast<int32_t>(vpitch),
                              static_cast<int32_t>(vpitch)};
        int32_t lines = 0;
        MCodec_DecodeScanlines(h, planes, pitches, nullptr, &lines);
        benchmark::DoNotOptimize(y.data());
        MCodec_Destroy(h);
        ++count;
      }
      MStreamClose(s);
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

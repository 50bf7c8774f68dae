// Digests of everything the JPEG decoder and the thumbnail road write, for
// checking that a speed change leaves every byte as it was: for each file
// given (and for its EXIF thumbnail, when it has one, as "<file>#thumb")
// the planes at each decoder scale in one call and in calls of 7 lines,
// coefficient and pixel MCU reads row by row and of single MCUs, and the
// road's NV21 through the codec framework at divisors 1 to 8.
//   decode_digest <files...> > digests.txt   (before and after; diff them)
#include <cstdio>
#include <string>
#include <vector>

#include "codec_nv21_decode.h"
#include "exif/mexif.h"
#include "exif_thumbnail_bench_source.h"
#include "jpeg_test_util.h"

namespace {

using namespace jpeg_test;

// FNV-1a over n bytes, continuing from h.
uint64_t Fnv(uint64_t h, const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}
// A whole-image decode: its results, sizes and planes.
uint64_t HashDecoded(const Decoded& d) {
  uint64_t h = 1469598103934665603ull;
  int32_t hdr[6] = {int32_t(d.createResult), int32_t(d.decodeResult), int32_t(d.width), int32_t(d.height),
                    int32_t(d.comps), int32_t(d.format)};
  h = Fnv(h, hdr, sizeof(hdr));
  for (const Plane& p : d.planes) h = Fnv(h, p.data.data(), p.data.size());
  return h;
}

// One line of digests for the bytes of a JPEG file.
void PrintDigests(QMCM_HANDLE mgr, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::printf("%s", name.c_str());
  for (uint32_t scale : {1u, 2u, 4u, 8u}) {
    std::printf(" s%u:%016llx", scale, (unsigned long long)HashDecoded(DecodeAll(bytes, scale, 0)));
    std::printf(" r%u:%016llx", scale, (unsigned long long)HashDecoded(DecodeAll(bytes, scale, 7)));
  }
  {
    // MCU reads: coefficients and pixels row by row (the first 64 rows),
    // then single MCUs out of order.
    uint64_t hc = 1469598103934665603ull, hp = hc;
    DecoderOnMemory dc(bytes), dp(bytes);
    if (dc.result() == JPG_OK && dp.result() == JPG_OK) {
      uint32_t grid[2] = {0, 0}, mcu[2] = {8, 8};
      uint32_t bpm = Prop32(dc.get(), QJL_PROP_MCU_BLOCKS);
      qjlJpgDecoderGetProp(dc.get(), QJL_PROP_MCU_GRID, grid, 8);
      qjlJpgDecoderGetProp(dp.get(), QJL_PROP_MCU_SIZE, mcu, 8);
      uint32_t rows = grid[1] > 64 ? 64 : grid[1];
      for (uint32_t row = 0; row < rows; ++row) {
        std::vector<int16_t> coefs(size_t(bpm) * 64 * grid[0], 0);
        qjlJpgMcuPlanes out{{reinterpret_cast<uint8_t*>(coefs.data()), nullptr, nullptr}, {0, 0, 0}};
        qjlJpgMcuRequest req{QJL_MCU_COEFS, grid[0], 0, row, &out};
        int r = qjlJpgDecoderReadMCUs(dc.get(), &req);
        hc = Fnv(hc, &r, 4);
        hc = Fnv(hc, coefs.data(), coefs.size() * 2);
        const int32_t pitch = int32_t(mcu[0] * grid[0]);
        std::vector<std::vector<uint8_t>> px(3, std::vector<uint8_t>(size_t(pitch) * mcu[1], 0));
        qjlJpgMcuPlanes po{{px[0].data(), px[1].data(), px[2].data()}, {pitch, pitch, pitch}};
        qjlJpgMcuRequest rp{QJL_MCU_PIXELS, grid[0], 0, row, &po};
        r = qjlJpgDecoderReadMCUs(dp.get(), &rp);
        hp = Fnv(hp, &r, 4);
        for (auto& v : px) hp = Fnv(hp, v.data(), v.size());
      }
      DecoderOnMemory ds(bytes);
      const uint32_t picks[4][2] = {{grid[0] - 1, grid[1] - 1}, {grid[0] / 2, grid[1] / 2}, {0, 0}, {1, 0}};
      for (auto& pk : picks) {
        std::vector<std::vector<uint8_t>> px(3, std::vector<uint8_t>(size_t(mcu[0]) * mcu[1], 0));
        qjlJpgMcuPlanes po{{px[0].data(), px[1].data(), px[2].data()},
                           {int32_t(mcu[0]), int32_t(mcu[0]), int32_t(mcu[0])}};
        qjlJpgMcuRequest rp{QJL_MCU_PIXELS, 1, pk[0], pk[1], &po};
        int r = qjlJpgDecoderReadMCUs(ds.get(), &rp);
        hp = Fnv(hp, &r, 4);
        for (auto& v : px) hp = Fnv(hp, v.data(), v.size());
      }
    }
    std::printf(" mc:%016llx mp:%016llx", (unsigned long long)hc, (unsigned long long)hp);
  }
  for (uint32_t div = 1; div <= 8; ++div) {
    std::vector<uint8_t> y, vu;
    bool ok = bench_codec::DecodeNv21(mgr, bytes.data(), bytes.size(), div, &y, &vu);
    uint64_t h = Fnv(1469598103934665603ull, &ok, 1);
    h = Fnv(h, y.data(), y.size());
    h = Fnv(h, vu.data(), vu.size());
    std::printf(" n%u:%016llx", div, (unsigned long long)h);
  }
  std::printf("\n");
  std::fflush(stdout);
}

// The EXIF thumbnail of a file, read through MExif (empty when none).
std::vector<uint8_t> Thumbnail(const char* path) {
  std::vector<uint8_t> out;
  MEXIF_HANDLE h = nullptr;
  if (MExif_Create(nullptr, &h) != 0) return out;
  uint32_t size = 0;
  if (bench_exif::InitFromPath(h, path) == 0 &&
      MExif_GetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, nullptr, &size) == 0 && size > 0) {
    out.resize(size);
    if (MExif_GetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, out.data(), &size) != 0) out.clear();
  }
  MExif_Destroy(h);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QMCM_HANDLE mgr = bench_codec::JpegManager();
  for (int a = 1; a < argc; ++a) {
    PrintDigests(mgr, argv[a], ReadFile(argv[a]));
    const std::vector<uint8_t> thumb = Thumbnail(argv[a]);
    if (!thumb.empty()) PrintDigests(mgr, std::string(argv[a]) + "#thumb", thumb);
  }
  QMCM_Destroy(mgr);
  return 0;
}

// Thumbnail extraction per photo: the MExif handle (init from a file
// stream, thumbnail size query and copy, orientation) over the sample
// camera photos, beside exiv2 extracting the same thumbnails in one
// batch run (`exiv2 -et`). The ratio counter is exiv2's time per file
// over ours.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "exif/mexif.h"
#include "exif_thumbnail_bench_source.h"

namespace {

std::string DataDir() { return std::string(OPTASNAP_DATA_DIR) + "/exif"; }

// The sample photos at the top of the EXIF set and in its camera folders.
std::vector<std::string> Photos() {
  std::vector<std::string> out;
  for (const char* sub : {"", "/exif-org", "/gps", "/hdr", "/mobile", "/orientation"}) {
    const std::string dir = DataDir() + sub;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) continue;
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0) out.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  return out;
}

// One photo the way the photo decoder reads it; returns the thumbnail size.
uint32_t ExtractOne(const std::string& path, std::vector<uint8_t>* thumb) {
  MEXIF_HANDLE h = nullptr;
  if (MExif_Create(nullptr, &h) != 0) return 0;
  uint32_t size = 0;
  if (bench_exif::InitFromPath(h, path) == 0 &&
      MExif_GetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, nullptr, &size) == 0 && size > 0) {
    thumb->resize(size);
    MExif_GetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, thumb->data(), &size);
    uint32_t wh[2];
    uint32_t n = 8;
    MExif_GetFieldData(h, QME_EXIF_THUMBNAIL_SIZE, wh, &n);
    uint16_t orientation;
    n = 2;
    MExif_GetFieldData(h, QME_TAGID_ORIENTATION, &orientation, &n);
  }
  MExif_Destroy(h);
  return size;
}

double SecondsOurs(const std::vector<std::string>& photos, int rounds) {
  std::vector<uint8_t> thumb;
  const auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (const std::string& p : photos) benchmark::DoNotOptimize(ExtractOne(p, &thumb));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / rounds;
}

// exiv2 extracting every thumbnail in one process; -1 when it cannot run.
double SecondsExiv2(const std::vector<std::string>& photos) {
  char dir[] = "/tmp/exif_bench_XXXXXX";
  if (mkdtemp(dir) == nullptr) return -1;
  std::string cmd = "exiv2 -q -f -et -l " + std::string(dir);
  for (const std::string& p : photos) cmd += " '" + p + "'";
  cmd += " >/dev/null 2>&1";
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = std::system(cmd.c_str());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::system((std::string("rm -rf ") + dir).c_str());
  return rc == -1 ? -1 : s;
}

void BM_ExifThumbnailPerPhoto(benchmark::State& state) {
  const std::vector<std::string> photos = Photos();
  if (photos.empty()) {
    state.SkipWithError("shared EXIF data not present");
    return;
  }
  std::vector<uint8_t> thumb;
  for (auto _ : state) {
    for (const std::string& p : photos) benchmark::DoNotOptimize(ExtractOne(p, &thumb));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(photos.size()));
}
BENCHMARK(BM_ExifThumbnailPerPhoto)->Unit(benchmark::kMicrosecond);

void BM_ExifThumbnailVsExiv2Batch(benchmark::State& state) {
  const std::vector<std::string> photos = Photos();
  if (photos.empty()) {
    state.SkipWithError("shared EXIF data not present");
    return;
  }
  double ours = 0, theirs = 0;
  int n = 0;
  for (auto _ : state) {
    ours += SecondsOurs(photos, 20);
    const double e = SecondsExiv2(photos);
    if (e < 0) {
      state.SkipWithError("exiv2 did not run");
      return;
    }
    theirs += e;
    ++n;
  }
  const double files = static_cast<double>(photos.size());
  state.counters["ours_us_per_file"] = ours / n / files * 1e6;
  state.counters["exiv2_us_per_file"] = theirs / n / files * 1e6;
  state.counters["ratio"] = theirs / ours;
}
BENCHMARK(BM_ExifThumbnailVsExiv2Batch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

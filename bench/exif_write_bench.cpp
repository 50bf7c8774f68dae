// EXIF writing per photo beside exiv2, both in process and in memory:
// writing the orientation tag, and replacing the thumbnail, of a camera
// photo held in memory. Ours: the MExif handle (init, set, lock) and the
// in-place writer on a memory stream holding a copy of the photo; exiv2:
// open over the bytes, set, writeMetadata. The ratio is exiv2's time over
// ours (see the two benchmarks of each pair).
#include <benchmark/benchmark.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exif/mexif.h"
#include "platform/mstream.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const Bytes& Photo() {
  static const Bytes photo = ReadFile(std::string(OPTASNAP_DATA_DIR) + "/exif/Canon_40D.jpg");
  return photo;
}

// A small JPEG to use as the new thumbnail: the thumbnail of another photo.
const Bytes& NewThumbnail() {
  static const Bytes thumb = [] {
    const Bytes other = ReadFile(std::string(OPTASNAP_DATA_DIR) + "/exif/Nikon_D70.jpg");
    MEXIF_HANDLE h = nullptr;
    MExif_Create(nullptr, &h);
    MStream* s = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(other.data()), static_cast<int64_t>(other.size()));
    MExif_InitFromStream(h, s);
    MStreamClose(s);
    uint32_t size = 0;
    MExif_GetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, nullptr, &size);
    Bytes b(size);
    if (size > 0) MExif_GetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, b.data(), &size);
    MExif_Destroy(h);
    return b;
  }();
  return thumb;
}

// One write through the handle: `set` changes the loaded handle.
template <typename Set>
size_t OursWrite(Set set) {
  const Bytes& photo = Photo();
  MStream* file = MStreamOpenFromMemoryBlock(nullptr, 0);
  MStreamWrite(file, photo.data(), photo.size());
  MEXIF_HANDLE h = nullptr;
  MExif_Create(nullptr, &h);
  MExif_InitFromStream(h, file);
  set(h);
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  if (MExif_LockExifData(h, &bytes, &size) == 0 && MExif_AddExifToJpegFile(file, bytes, size) != 0) {
    std::abort();
  }
  MExif_UnLockExifData(h);
  MExif_Destroy(h);
  const size_t written = static_cast<size_t>(MStreamGetSize(file));
  MStreamClose(file);
  return written;
}

template <typename Set>
size_t Exiv2Write(Set set) {
  const Bytes& photo = Photo();
  Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(photo.data(), static_cast<long>(photo.size()));
  image->readMetadata();
  set(image->exifData());
  image->writeMetadata();
  return static_cast<size_t>(image->io().size());
}

void BM_OrientationOurs(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(OursWrite([](MEXIF_HANDLE h) {
      const uint16_t o = 6;
      MExif_SetFieldData(h, QME_TAGID_ORIENTATION, &o, 2);
    }));
  }
}
BENCHMARK(BM_OrientationOurs)->Unit(benchmark::kMicrosecond);

void BM_OrientationExiv2(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(Exiv2Write([](Exiv2::ExifData& ed) { ed["Exif.Image.Orientation"] = uint16_t(6); }));
  }
}
BENCHMARK(BM_OrientationExiv2)->Unit(benchmark::kMicrosecond);

void BM_ThumbnailOurs(benchmark::State& state) {
  const Bytes& thumb = NewThumbnail();
  for (auto _ : state) {
    benchmark::DoNotOptimize(OursWrite([&](MEXIF_HANDLE h) {
      MExif_SetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, thumb.data(), static_cast<int32_t>(thumb.size()));
    }));
  }
}
BENCHMARK(BM_ThumbnailOurs)->Unit(benchmark::kMicrosecond);

void BM_ThumbnailExiv2(benchmark::State& state) {
  const Bytes& thumb = NewThumbnail();
  for (auto _ : state) {
    benchmark::DoNotOptimize(Exiv2Write([&](Exiv2::ExifData& ed) {
      Exiv2::ExifThumb t(ed);
      t.setJpegThumbnail(thumb.data(), static_cast<long>(thumb.size()));
    }));
  }
}
BENCHMARK(BM_ThumbnailExiv2)->Unit(benchmark::kMicrosecond);

}  // namespace

#pragma GCC diagnostic pop

BENCHMARK_MAIN();

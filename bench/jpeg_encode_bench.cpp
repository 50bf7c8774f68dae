// JPEG encoding speed against libjpeg-turbo's tjCompress2 (linked only
// here) on a 12-megapixel frame and a thumbnail-sized one, both tiled
// from a real street frame: packed RGB and planar 4:2:0 input, quality 90,
// 4:2:0. Prints the time ratio of each pair.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <turbojpeg.h>
}

#include "encoder_test_util.h"
#include "jpeg/qjl_jpeg_encoder.h"
#include "jpeg_test_util.h"

namespace {

// Builds two test pictures by repeating one decoded frame, then times our encoder and TurboJPEG on
// them. Each Frame holds the same picture twice, as packed RGB and as planar 4:2:0, so either
// input form can be picked by a flag. GetFrames makes the pair once, and both the registered
// benchmarks and the table printed by main read it. EncodeOurs and EncodeTurbo each compress one
// whole picture and return the JPEG size, with 0 for a failed create or a failed TurboJPEG call.
struct Frame {
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> yuv;  // planar 4:2:0, tight
};

// Fills rgb first and derives yuv from the finished pixels, so both forms show the same picture.
Frame Tiled(const std::vector<uint8_t>& tile, uint32_t tw, uint32_t th, uint32_t w, uint32_t h) {
  Frame f;
  f.w = w;
  f.h = h;
  f.rgb.resize(size_t(w) * h * 3);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; x += tw) {
      // Cuts the last tile at the right edge: with a 320-wide tile and w = 4000, the copy at x =
      // 3840 takes only 160 pixels.
      const uint32_t n = x + tw <= w ? tw : w - x;
      std::memcpy(&f.rgb[(size_t(y) * w + x) * 3], &tile[size_t(y % th) * tw * 3], size_t(n) * 3);
    }
  enc_test::Rgb img;
  img.w = w;
  img.h = h;
  img.px = f.rgb;
  const enc_test::Ycc ycc = enc_test::ToYcc(img);
  uint32_t cw = 0, ch = 0;
  std::vector<uint8_t> cb = enc_test::Subsample(ycc.p[1], w, h, 2, 2, &cw, &ch);
  std::vector<uint8_t> cr = enc_test::Subsample(ycc.p[2], w, h, 2, 2, &cw, &ch);
  // Y, Cb and Cr follow each other without gaps, and the encode functions find the planes by that
  // order. At 160 x 120 the offsets are 0, 19200 and 24000.
  f.yuv = ycc.p[0];
  f.yuv.insert(f.yuv.end(), cb.begin(), cb.end());
  f.yuv.insert(f.yuv.end(), cr.begin(), cr.end());
  return f;
}

struct Frames {
  Frame thumb, large;
};

const Frames& GetFrames() {
  static const Frames frames = [] {
    Frames fr;
    tjhandle tj = tjInitDecompress();
    const std::vector<uint8_t> src =
        jpeg_test::ReadFile(std::string(OPTASNAP_DATA_DIR) + "/bursts/street_frames_320x240/frame_000100.jpg");
    int w = 0, h = 0, sub = 0, cs = 0;
    std::vector<uint8_t> rgb;
    // If the file can't be read or its header is refused, rgb stays empty and the synthetic
    // picture below takes its place.
    if (!src.empty() && tjDecompressHeader3(tj, src.data(), src.size(), &w, &h, &sub, &cs) == 0) {
      rgb.resize(size_t(w) * h * 3);
      tjDecompress2(tj, src.data(), src.size(), rgb.data(), w, 0, h, TJPF_RGB, 0);
    }
    tjDestroy(tj);
    if (rgb.empty()) {
      enc_test::Rgb s = enc_test::Synthetic(320, 240);
      rgb = s.px;
      // The tile size has to be replaced along with the pixels, because Tiled indexes by it.
      w = 320;
      h = 240;
    }
    // With a 320 x 240 tile the thumbnail is its top left quarter, not a reduced picture.
    fr.thumb = Tiled(rgb, uint32_t(w), uint32_t(h), 160, 120);
    fr.large = Tiled(rgb, uint32_t(w), uint32_t(h), 4000, 3000);
    return fr;
  }();
  return frames;
}

size_t EncodeOurs(const Frame& f, bool planar, enc_test::OutStream& os) {
  // Empties the caller's stream, so the returned size counts this picture alone.
  os.data.clear();
  os.pos = 0;
  qjlJpgEncCreateParam p{};
  p.stream = &os;
  p.streamFn = enc_test::OutStreamFn;
  p.width = f.w;
  p.height = f.h;
  p.layout = planar ? QJL_LAYOUT_I420 : QJL_LAYOUT_RGB24;
  p.sampling = QJL_SAMPLING_420;
  p.bufferSize = 65536;
  qjlJpgEncoder e = nullptr;
  if (qjlJpgEncoderCreate(&e, &p) != JPG_OK) return 0;
  uint32_t q = 90, mode = 1;
  qjlJpgEncoderSetProp(e, QJL_ENC_PROP_QUALITY, &q, 4);
  qjlJpgEncoderSetProp(e, QJL_ENC_PROP_QUALITY_MODE, &mode, 4);
  // Chroma dimensions round up, so an odd width or height keeps its last column or row.
  const size_t ysize = size_t(f.w) * f.h, csize = size_t((f.w + 1) / 2) * ((f.h + 1) / 2);
  // The planes array takes non-const pointers, while the frame is shared and const.
  uint8_t* base = const_cast<uint8_t*>(planar ? f.yuv.data() : f.rgb.data());
  uint8_t* planes[3] = {base, base + ysize, base + ysize + csize};
  // Packed RGB has three bytes per pixel, so a 4000-wide row is 12000 bytes; planar luma has one.
  int32_t pitches[3] = {int32_t(planar ? f.w : f.w * 3), int32_t((f.w + 1) / 2), int32_t((f.w + 1) / 2)};
  // One call passes the whole picture, starting at row 0.
  uint32_t first = 0, lines = f.h;
  qjlJpgEncoderScanlines(e, planes, pitches, &first, &lines);
  // The size is read after the encoder is gone, so it includes anything written to the stream up
  // to then.
  qjlJpgEncoderDestroy(e);
  return os.data.size();
}

size_t EncodeTurbo(const Frame& f, bool planar, std::vector<uint8_t>& out) {
  static tjhandle tj = tjInitCompress();
  // Worst-case size for these dimensions. TJFLAG_NOREALLOC makes TurboJPEG stay within this
  // buffer, so dst keeps pointing into out.
  unsigned long size = tjBufSize(int(f.w), int(f.h), TJSAMP_420);
  out.resize(size);
  unsigned char* dst = out.data();
  int r;
  if (planar) {
    const size_t ysize = size_t(f.w) * f.h, csize = size_t((f.w + 1) / 2) * ((f.h + 1) / 2);
    const unsigned char* planes[3] = {f.yuv.data(), f.yuv.data() + ysize, f.yuv.data() + ysize + csize};
    int strides[3] = {int(f.w), int((f.w + 1) / 2), int((f.w + 1) / 2)};
    r = tjCompressFromYUVPlanes(tj, planes, int(f.w), strides, int(f.h), TJSAMP_420, &dst, &size, 90, TJFLAG_NOREALLOC);
  } else {
    r = tjCompress2(tj, f.rgb.data(), int(f.w), 0, int(f.h), TJPF_RGB, &dst, &size, TJSAMP_420, 90, TJFLAG_NOREALLOC);
  }
  // size went in as the capacity and comes back as the JPEG length; out itself stays at the
  // worst-case size.
  return r == 0 ? size : 0;
}

void BM_Encode(benchmark::State& state) {
  // The frames are fetched before the loop, so decoding and tiling are not timed.
  const Frame& f = state.range(0) ? GetFrames().large : GetFrames().thumb;
  const bool planar = state.range(1) != 0, ours = state.range(2) != 0;
  enc_test::OutStream os;
  std::vector<uint8_t> out;
  for (auto _ : state) benchmark::DoNotOptimize(ours ? EncodeOurs(f, planar, os) : EncodeTurbo(f, planar, out));
}
BENCHMARK(BM_Encode)->ArgNames({"large", "planar", "ours"})->ArgsProduct({{0, 1}, {0, 1}, {1, 0}})->Unit(benchmark::kMillisecond);

double SecondsPerEncode(bool ours, const Frame& f, bool planar, size_t* bytes) {
  enc_test::OutStream os;
  std::vector<uint8_t> out;
  // The fastest of the runs in a second: the machine may be shared.
  const auto start = std::chrono::steady_clock::now();
  // The start value only has to exceed any real run. The loop body runs at least once, so an
  // encode longer than a second is still measured.
  double best = 1e9, elapsed = 0;
  do {
    const auto t0 = std::chrono::steady_clock::now();
    *bytes = ours ? EncodeOurs(f, planar, os) : EncodeTurbo(f, planar, out);
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    // Measured from the common start, unlike best, which covers a single encode.
    elapsed = std::chrono::duration<double>(t1 - start).count();
  } while (elapsed < 1.0);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const Frames& fr = GetFrames();
  for (int large = 0; large < 2; ++large) {
    const Frame& f = large ? fr.large : fr.thumb;
    for (int planar = 0; planar < 2; ++planar) {
      size_t ob = 0, tb = 0;
      const double ours = SecondsPerEncode(true, f, planar != 0, &ob), ref = SecondsPerEncode(false, f, planar != 0, &tb);
      // The byte counts show whether a time difference comes with a different file size.
      std::printf("%ux%u %s: ours %.3f ms (%zu bytes), tjCompress2 %.3f ms (%zu bytes), ratio %.2f\n", f.w, f.h,
                  planar ? "planar 4:2:0" : "packed RGB", ours * 1e3, ob, ref * 1e3, tb, ours / ref);
    }
  }
  benchmark::Shutdown();
  return 0;
}

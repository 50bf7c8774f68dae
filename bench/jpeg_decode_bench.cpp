// JPEG decoding speed against libjpeg-turbo (accurate integer transform,
// planar output, linked only here) on a thumbnail-sized file and a
// camera-sized one, sequential and progressive, at full scale and at 1/8.
// Prints the time ratio of each pair.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
#include <turbojpeg.h>
}

#include "jpeg/qjl_jpeg_decoder.h"
#include "jpeg_test_util.h"

namespace {

// Our decoder: whole image into planes at 1/scale.
void DecodeOurs(const std::vector<uint8_t>& bytes, uint32_t scale, std::vector<uint8_t>& out) {
  // The stream is rebuilt on the stack for each call, so a repeated decode starts again from the
  // first byte of the file.
  jpeg_test::MemStream m{bytes.data(), bytes.size(), 0};
  qjlJpgCreateParam p{};
  p.stream = &m;
  p.streamFn = jpeg_test::MemStreamFn;
  qjlJpgDecoder d = nullptr;
  // On failure out keeps its earlier contents and the caller gets no result code.
  if (qjlJpgDecoderCreate(&d, &p) != JPG_OK) return;
  // The scale has to be set before any lines are decoded. The size property is treated below as
  // the full picture size, since it is divided by scale here.
  qjlJpgDecoderSetProp(d, QJL_PROP_SCALE, &scale, 4);
  uint32_t wh[2];
  qjlJpgDecoderGetProp(d, QJL_PROP_SIZE, wh, 8);
  // Rounds up so that a partial last column or row still gets a pixel: 160 x 120 at 1/8 gives 20 x
  // 15.
  uint32_t w = (wh[0] + scale - 1) / scale, h = (wh[1] + scale - 1) / scale;
  // Each of the three planes gets w * h bytes, room enough even for chroma as large as luma. The
  // callers pass the same vector every time, so after the first decode this resize allocates
  // nothing.
  out.resize(size_t(w) * h * 3);
  uint8_t* planes[3] = {out.data(), out.data() + size_t(w) * h, out.data() + size_t(w) * h * 2};
  int32_t pitches[3] = {int32_t(w), int32_t(w), int32_t(w)};
  // The line count is the unscaled height, not the h rows that the planes hold.
  uint32_t lines = wh[1];
  qjlJpgDecoderScanlines(d, planes, pitches, nullptr, &lines);
  qjlJpgDecoderDestroy(d);
}

// libjpeg-turbo through its TurboJPEG interface: planar YUV at 1/scale
// (not upsampled), accurate integer transform.
void DecodeLibjpeg(const std::vector<uint8_t>& bytes, uint32_t scale, std::vector<uint8_t>& out) {
  // Created on the first call and kept for the life of the process, so later calls pay nothing for
  // set-up.
  static tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, sub = 0, cs = 0;
  if (tjDecompressHeader3(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &w, &h, &sub, &cs) != 0) return;
  tjscalingfactor f{1, int(scale)};
  // TJSCALED rounds up too, which gives the same output size as the formula in DecodeOurs.
  int sw = TJSCALED(w, f), sh = TJSCALED(h, f);
  int np = sub == TJSAMP_GRAY ? 1 : 3;
  unsigned char* planes[3] = {nullptr, nullptr, nullptr};
  int strides[3] = {0, 0, 0};
  size_t total = 0, offs[3] = {0, 0, 0};
  // Lays the planes back to back at their subsampled sizes. A 2560 x 1920 4:2:0 file at full scale
  // takes 4915200 + 2 * 1228800 = 7372800 bytes.
  for (int k = 0; k < np; ++k) {
    strides[k] = tjPlaneWidth(k, sw, sub);
    offs[k] = total;
    total += size_t(strides[k]) * size_t(tjPlaneHeight(k, sh, sub));
  }
  out.resize(total);
  // The pointers are taken only after the resize, which may move the buffer.
  for (int k = 0; k < np; ++k) planes[k] = out.data() + offs[k];
  // TurboJPEG derives the scaling factor from the wanted size, so passing sw and sh is what
  // selects 1/scale.
  tjDecompressToYUVPlanes(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), planes, sw, strides, sh,
                          TJFLAG_ACCURATEDCT);
}

struct Err {
  // Must stay the first member: OnError gets a pointer to this field and casts it to the whole
  // Err.
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// libjpeg requires that error_exit does not return, and its default ends the process. The jump
// lands at the setjmp in LargeFile, which then returns an empty vector.
void OnError(j_common_ptr c) { longjmp(reinterpret_cast<Err*>(c->err)->jump, 1); }

// A large photo: a 320x240 street frame tiled 8 x 8 (2560 x 1920, real
// detail everywhere), encoded 4:2:0 at quality 90, sequential or with the
// standard progressive scan script.
std::vector<uint8_t> LargeFile(const std::string& frame, bool progressive) {
  std::vector<uint8_t> src = jpeg_test::ReadFile(frame), rgb;
  if (src.empty()) return {};
  jpeg_decompress_struct d;
  Err err;
  // The error manager goes in before jpeg_create_decompress, which can already report errors
  // through it.
  d.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  if (setjmp(err.jump)) return {};
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, src.data(), static_cast<unsigned long>(src.size()));
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  // The output size is valid only once jpeg_start_decompress has run.
  const uint32_t w = d.output_width, h = d.output_height;
  rgb.resize(size_t(w) * h * 3);
  // jpeg_read_scanlines advances output_scanline, so each pass points row at the next unread line.
  while (d.output_scanline < h) {
    JSAMPROW row = rgb.data() + size_t(d.output_scanline) * w * 3;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  const uint32_t W = w * 8, H = h * 8;
  std::vector<uint8_t> big(size_t(W) * H * 3);
  // Row y repeats source row y % h eight times across. With a 320 x 240 frame, y = 250 and tx = 2
  // copy row 10 to byte (250 * 2560 + 640) * 3 = 1921920.
  for (uint32_t y = 0; y < H; ++y)
    for (uint32_t tx = 0; tx < 8; ++tx) std::memcpy(&big[(size_t(y) * W + tx * w) * 3], &rgb[size_t(y % h) * w * 3], w * 3);
  jpeg_compress_struct c;
  // jpeg_std_error refills pub with the defaults, so error_exit has to be set again.
  c.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  jpeg_create_compress(&c);
  // A null pointer and zero size make jpeg_mem_dest allocate the buffer itself; the caller then
  // owns it, hence the free below.
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  jpeg_mem_dest(&c, &mem, &memSize);
  c.image_width = W;
  c.image_height = H;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // Needs in_color_space set first, and must precede the quality and progression calls, whose
  // settings it would overwrite. The 4:2:0 sampling comes from these defaults.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < H) {
    JSAMPROW row = &big[size_t(c.next_scanline) * W * 3];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  // mem and memSize are final only after jpeg_finish_compress.
  std::vector<uint8_t> out(mem, mem + memSize);
  free(mem);
  jpeg_destroy_compress(&c);
  return out;
}

struct Inputs {
  std::vector<uint8_t> thumb, large, progressive;
  // Index 0 is the thumbnail, 1 the large file and any other value the progressive one, matching
  // the order of names in main.
  const std::vector<uint8_t>& at(int64_t i) const { return i == 0 ? thumb : i == 1 ? large : progressive; }
};

const Inputs& GetInputs() {
  // Built once, on the first call. BM_Decode calls it ahead of its loop, so making the files is
  // not timed.
  static const Inputs in = [] {
    Inputs i;
    const std::string data = OPTASNAP_DATA_DIR;
    i.thumb = jpeg_test::ExifThumbnail(data + "/exif/hdr/iphone_hdr_NO.jpg");  // 160 x 120
    if (i.thumb.empty()) i.thumb = jpeg_test::ReadFile(data + "/jpeg/basic/testorig.jpg");
    i.large = LargeFile(data + "/bursts/street_frames_320x240/frame_000100.jpg", false);
    i.progressive = LargeFile(data + "/bursts/street_frames_320x240/frame_000100.jpg", true);
    return i;
  }();
  return in;
}

template <bool kOurs>
void BM_Decode(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = GetInputs().at(state.range(0));
  const uint32_t scale = uint32_t(state.range(1));
  std::vector<uint8_t> out;
  for (auto _ : state) {
    if (kOurs) DecodeOurs(bytes, scale, out);
    else DecodeLibjpeg(bytes, scale, out);
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK_TEMPLATE(BM_Decode, true)->ArgNames({"file", "scale"})->ArgsProduct({{0, 1, 2}, {1, 8}});
BENCHMARK_TEMPLATE(BM_Decode, false)->ArgNames({"file", "scale"})->ArgsProduct({{0, 1, 2}, {1, 8}});

// Mean time over at least half a second, and at least one decode. At 40 ms each the loop ends
// after 13 decodes, at 0.52 s.
double SecondsPerDecode(bool ours, const std::vector<uint8_t>& bytes, uint32_t scale) {
  std::vector<uint8_t> out;
  int reps = 0;
  auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  do {
    if (ours) DecodeOurs(bytes, scale, out);
    else DecodeLibjpeg(bytes, scale, out);
    ++reps;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (elapsed < 0.5);
  return elapsed / reps;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const Inputs& in = GetInputs();
  const char* const names[3] = {"thumbnail", "large 2560x1920", "progressive 2560x1920"};
  for (int file = 0; file < 3; ++file) {
    const std::vector<uint8_t>& bytes = in.at(file);
    for (uint32_t scale : {1u, 8u}) {
      // A ratio below 1 means our decoder took less time.
      double ours = SecondsPerDecode(true, bytes, scale), ref = SecondsPerDecode(false, bytes, scale);
      std::printf("%s (%zu bytes) at 1/%u: ours %.3f ms, libjpeg-turbo %.3f ms, ratio %.2f\n", names[file],
                  bytes.size(), scale, ours * 1e3, ref * 1e3, ours / ref);
    }
  }
  benchmark::Shutdown();
  return 0;
}

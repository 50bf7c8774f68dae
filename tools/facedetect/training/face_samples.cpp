// Sample images and windows of the face cascade trainer (see face_samples.h).
#include "face_samples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dirent.h>

#include "qf_haar_eval.h"
#include "qf_sqrt.h"

namespace facetrain {

// A bad header leaves the output untouched, while a file cut short in its pixels returns false
// after the size and buffer have already been set, so use the image only on true.
bool ReadPgm(const std::string& path, GreyImage* out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int w = 0, h = 0, maxv = 0;
  const bool ok = std::fscanf(f, "P5 %d %d %d", &w, &h, &maxv) == 3 && w > 0 && h > 0 && maxv == 255 &&
                  w < 100000 && h < 100000;
  if (!ok) {
    std::fclose(f);
    return false;
  }
  // Takes just the one separator after the maximum value. Skipping whitespace in general would
  // also swallow leading pixels whose value happens to be 10 or 32.
  std::fgetc(f);
  out->width = w;
  out->height = h;
  out->pixels.resize(static_cast<size_t>(w) * h);
  const bool read = std::fread(out->pixels.data(), 1, out->pixels.size(), f) == out->pixels.size();
  std::fclose(f);
  return read;
}

bool WritePgm(const std::string& path, const GreyImage& image) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P5\n%d %d\n255\n", image.width, image.height);
  const bool ok = std::fwrite(image.pixels.data(), 1, image.pixels.size(), f) == image.pixels.size();
  // fclose comes first so the file is closed even after a short write, and its result counts
  // because buffered bytes may fail only when flushed.
  return std::fclose(f) == 0 && ok;
}

std::vector<GreyImage> ReadCrops(const std::string& path, int32_t side) {
  std::vector<GreyImage> crops;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return crops;
  std::vector<uint8_t> buf(static_cast<size_t>(side) * side);
  // A partial crop at the end of the file fails the size test and is dropped.
  while (std::fread(buf.data(), 1, buf.size(), f) == buf.size()) {
    GreyImage g;
    g.width = g.height = side;
    g.pixels = buf;
    crops.push_back(std::move(g));
  }
  std::fclose(f);
  return crops;
}

std::vector<std::string> ListPgm(const std::string& dir) {
  std::vector<std::string> files;
  DIR* d = opendir(dir.c_str());
  if (!d) return files;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".pgm") files.push_back(dir + "/" + name);
  }
  closedir(d);
  // readdir promises no order; sorting makes the list repeatable between runs.
  std::sort(files.begin(), files.end());
  return files;
}

namespace {
// Clamping the point first replicates the borders, and clamping the second neighbour keeps the
// read inside: with width 20, x = 19.4 becomes 19 and both columns are 19.
double Sample(const GreyImage& src, double x, double y) {
  x = std::min(std::max(x, 0.0), src.width - 1.0);
  y = std::min(std::max(y, 0.0), src.height - 1.0);
  const int32_t x0 = static_cast<int32_t>(x), y0 = static_cast<int32_t>(y);
  const int32_t x1 = std::min(x0 + 1, src.width - 1), y1 = std::min(y0 + 1, src.height - 1);
  const double fx = x - x0, fy = y - y0;
  return (src.at(x0, y0) * (1 - fx) + src.at(x1, y0) * fx) * (1 - fy) +
         (src.at(x0, y1) * (1 - fx) + src.at(x1, y1) * fx) * fy;
}
uint8_t ToByte(double v) { return static_cast<uint8_t>(std::min(255.0, std::max(0.0, v + 0.5))); }
}  // namespace

GreyImage ResizeBilinear(const GreyImage& src, int32_t width, int32_t height) {
  GreyImage out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * height);
  const double sx = static_cast<double>(src.width) / width, sy = static_cast<double>(src.height) / height;
  // Pixel centres sit at + 0.5. Halving 40 columns to 20 maps column 0 to 0.5 * 2 - 0.5 = 0.5, the
  // even mix of source columns 0 and 1.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      out.pixels[static_cast<size_t>(y) * width + x] = ToByte(Sample(src, (x + 0.5) * sx - 0.5, (y + 0.5) * sy - 0.5));
  return out;
}

std::vector<GreyImage> Ladder(const GreyImage& scene, int variant, int32_t side) {
  std::vector<GreyImage> levels;
  const double f = std::min(1.0, static_cast<double>(side) / std::max(scene.width, scene.height));
  // The floor of 20 may change the aspect ratio: a 640 x 30 scene at side 320 becomes 320 x 20,
  // not 320 x 15, so the unshifted ladder still has a level.
  GreyImage base = ResizeBilinear(scene, std::max(20, static_cast<int>(scene.width * f)),
                                  std::max(20, static_cast<int>(scene.height * f)));
  if (variant & 1) {
    for (int32_t y = 0; y < base.height; ++y)
      std::reverse(base.pixels.begin() + y * base.width, base.pixels.begin() + (y + 1) * base.width);
  }
  // Quarter turns: the detector runs the upright cascades on turned feature
  // offsets for its other rotation classes, which is the upright cascade
  // on the turned scene; a face-free scene stays face-free when turned.
  for (int t = (variant >> 2) & 3; t > 0; --t) {
    GreyImage r;
    r.width = base.height;
    r.height = base.width;
    r.pixels.resize(base.pixels.size());
    // The top row is read from the base's right column, which makes this a counter-clockwise
    // quarter turn and swaps width and height.
    for (int32_t y = 0; y < r.height; ++y)
      for (int32_t x = 0; x < r.width; ++x) r.pixels[static_cast<size_t>(y) * r.width + x] = base.at(r.height - 1 - y, x);
    base = std::move(r);
  }
  // 1.095 is about the square root of 1.2, half a step. Levels are resized from the base, not from
  // the level before, so blur does not build up. A 320 x 240 base gives 14 levels, the last 29 x
  // 22.
  for (double s = (variant & 2) ? 1.095 : 1.0;; s *= 1.2) {
    const int w = static_cast<int>(base.width / s), h = static_cast<int>(base.height / s);
    if (w < 20 || h < 20) break;
    levels.push_back(s == 1.0 ? base : ResizeBilinear(base, w, h));
  }
  return levels;
}

GreyImage RenderWindow(const GreyImage& crop, int32_t n, double scale, double dx, double dy,
                       double degrees, bool mirror, double cx, double cy) {
  GreyImage out;
  out.width = out.height = n;
  out.pixels.resize(static_cast<size_t>(n) * n);
  const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  // With n = 20 and scale 1 this is 1.2. A larger scale covers more of the crop, so the face comes
  // out smaller.
  const double k = kFrameSide * scale / n;  // crop pixels per window pixel
  for (int32_t v = 0; v < n; ++v) {
    for (int32_t u = 0; u < n; ++u) {
      // Window point relative to the window centre, undo the shift, then the
      // turn: a face turned counter-clockwise as viewed (y down) is sampled
      // from the crop by the opposite turn.
      const double wx = u + 0.5 - n / 2.0 - dx, wy = v + 0.5 - n / 2.0 - dy;
      const double rx = wx * c - wy * s, ry = wx * s + wy * c;
      double x = cx + rx * k - 0.5;
      const double y = cy + ry * k - 0.5;
      // Reflecting last means the centre and the turn refer to the mirrored crop. At width 36 and
      // cx 18 the centre index 17.5 maps to itself; an off-centre cx must be given as it lies
      // after mirroring.
      if (mirror) x = crop.width - 1 - x;
      out.pixels[static_cast<size_t>(v) * n + u] = ToByte(Sample(crop, x, y));
    }
  }
  return out;
}

SparseSample MakeSparseSample(const uint8_t* w, int32_t step) {
  // Zeroed because positions where a block does not fit are not written below; level 3 fills just
  // 13 x 13 of its plane.
  SparseSample s{};
  // Block means truncated, as the pyramid planes hold them.
  for (int32_t level = 0; level < 4; ++level) {
    const int32_t b = 1 << level;
    for (int32_t y = 0; y + b <= 20; ++y)
      for (int32_t x = 0; x + b <= 20; ++x) {
        uint32_t sum = 0;
        for (int32_t j = 0; j < b; ++j)
          for (int32_t i = 0; i < b; ++i) sum += w[(y + j) * step + x + i];
        // The shift divides by the block's pixel count: 10, 10, 10 and 13 sum to 43, and 43 >> 2
        // gives 10.
        s.planes[level * 400 + y * 20 + x] = static_cast<uint8_t>(sum >> (2 * level));
      }
  }
  int64_t sum = 0, sq = 0;
  for (int32_t y = 1; y < 19; ++y)
    for (int32_t x = 1; x < 19; ++x) {
      const int32_t p = w[y * step + x];
      sum += p;
      sq += p * p;
    }
  // This is the variance times 324 squared, kept in exact integers. A flat window of 7s gives
  // 15876 * 324 - 2268 * 2268 = 0, and its norm is set to 0 without taking a root.
  const int64_t v = sq * 324 - sum * sum;
  s.norm = v == 0 ? 0 : facedetect::qfNormFromRoot(facedetect::qfWindowRoot(v));
  return s;
}

double HaarFactor(int32_t scale_index) { return facedetect::qfHaarScaleFactor(kHaarScales, scale_index); }

int32_t HaarWindowSide(int32_t scale_index) {
  return static_cast<int32_t>(HaarFactor(scale_index) * 20 + 0.5);
}

HaarSample MakeHaarSample(const uint8_t* w, int32_t step, int32_t scale_index) {
  HaarSample s;
  s.scale_index = scale_index;
  const int32_t n = HaarWindowSide(scale_index);
  // One extra row and column of zeros lets a rectangle touching the top or left edge be summed
  // from four corners like the others.
  const int32_t st = n + 1;
  s.integral.assign(static_cast<size_t>(st) * st, 0);
  for (int32_t y = 0; y < n; ++y) {
    uint32_t row = 0;
    for (int32_t x = 0; x < n; ++x) {
      row += w[y * step + x];
      s.integral[(y + 1) * st + x + 1] = s.integral[y * st + x + 1] + row;
    }
  }
  // The inner square of the scale: border trunc(f + 0.5), side
  // trunc(18 f' + 0.5) with the loader's repeated-multiplication factor.
  const double f = HaarFactor(scale_index);
  // At a factor of 1.2 the window side is 24, the border 1 and the inner side 22, so columns 1 to
  // 22 are summed.
  const int32_t b = static_cast<int32_t>(f + 0.5);
  // The area in the variance uses this factor, the summed square the other one. Keep both
  // computations, since the two may differ in their last bits and so round differently.
  double fa = 1.0;
  for (int32_t k = 0; k < kHaarScales - 1 - scale_index; ++k) fa *= 1.2;
  const int32_t qa = static_cast<int32_t>(18 * fa + 0.5);
  const int32_t q = static_cast<int32_t>(18 * f + 0.5);
  int64_t sum = 0, sq = 0;
  for (int32_t y = b; y < b + q; ++y)
    for (int32_t x = b; x < b + q; ++x) {
      const int32_t p = w[y * step + x];
      sum += p;
      sq += p * p;
    }
  const int64_t v = sq * static_cast<int64_t>(qa) * qa - sum * sum;
  // Tests for below zero too, as the area factor and the summed square are rounded separately. The
  // sample returns with its integral filled, norm 0 and valid false.
  if (v <= 0) return s;
  s.norm = facedetect::qfNormFromRoot(facedetect::qfWindowRoot(v));
  s.valid = true;
  return s;
}

}  // namespace facetrain

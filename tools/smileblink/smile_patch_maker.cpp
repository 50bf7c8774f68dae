// Mouth patches cut the way the smile detector cuts them (see
// smile_patch_maker.h).
#include "smile_patch_maker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "face_crop.h"
#include "facedetect/qfd_face_detector.h"
#include "mouth_crop.h"
#include "platform/mmem.h"
#include "qf_base.h"

namespace smileblink_tools {

namespace {

// Lays a grey face photo on a square canvas, runs the face finder there and cuts mouth patches
// from the face that best overlaps the spot where the photo was put. Make and MakeVariant differ
// in how they fill canvas_ and in the truth rectangle they derive; both end in DetectAndCut, which
// passes the chosen face to Cut. canvas_, chroma_ and the finder's pool are reused from call to
// call, so a PatchMaker must not be shared by threads running at once.
constexpr int kMaxFaces = 10;

// Edges are inclusive, hence the + 1 in each width and height. Squares 0..9 and 5..14 on both axes
// share 5 x 5 = 25 pixels of 175, giving about 0.14.
double Iou(const MRECT& a, const MRECT& b) {
  const int l = std::max(a.left, b.left), t = std::max(a.top, b.top);
  const int r = std::min(a.right, b.right), bo = std::min(a.bottom, b.bottom);
  if (r < l || bo < t) return 0;
  const double i = double(r - l + 1) * (bo - t + 1);
  const double u = double(a.right - a.left + 1) * (a.bottom - a.top + 1) +
                   double(b.right - b.left + 1) * (b.bottom - b.top + 1) - i;
  return i / u;
}

}  // namespace

PatchMaker::PatchMaker() {
  finder_.priority = 8;
  finder_.maxFaces = kMaxFaces;
}

PatchMaker::~PatchMaker() = default;

void PatchMaker::Frame(const uint8_t* grey, int width, int height, QSVL_OFFSCREEN* img) {
  *img = GreyAsSkinNv21(grey, width, height, &chroma_);
}

bool PatchMaker::Make(const uint8_t* grey, int side, int zoom, int pad, FacePatches* out,
                      const MRECT* photoTruth) {
  *out = FacePatches{};
  if (!finder_.pool) return false;
  // Bilinear zoom by an integer factor on a flat mid-grey canvas (a flat
  // border holds no face-like windows; replicated borders made the
  // detector answer in them).
  const int big = side * zoom, n = big + 2 * pad;
  canvas_.resize(static_cast<size_t>(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      if (x < pad || y < pad || x >= pad + big || y >= pad + big) {
        canvas_[static_cast<size_t>(y) * n + x] = 128;
        continue;
      }
      // Maps pixel centres, not corners. With zoom 2 and pad 40, x = 41 gives 1.5 / 2 - 0.5 =
      // 0.25, so a quarter of photo column 1 is mixed into column 0; x = 40 gives -0.25 and is
      // clamped to 0.
      const double fx = std::min(side - 1.0, std::max(0.0, (x - pad + 0.5) / zoom - 0.5));
      const double fy = std::min(side - 1.0, std::max(0.0, (y - pad + 0.5) / zoom - 0.5));
      const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
      const int x1 = std::min(side - 1, x0 + 1), y1 = std::min(side - 1, y0 + 1);
      const double ax = fx - x0, ay = fy - y0;
      const double v = (1 - ay) * ((1 - ax) * grey[y0 * side + x0] + ax * grey[y0 * side + x1]) +
                       ay * ((1 - ax) * grey[y1 * side + x0] + ax * grey[y1 * side + x1]);
      // The weights sum to 1, so v stays within 0..255 and needs rounding but no clamp.
      canvas_[static_cast<size_t>(y) * n + x] = static_cast<uint8_t>(v + 0.5);
    }
  // Without a given box the whole photo is the truth: side 64, zoom 2 and pad 40 give 40..167,
  // inclusive as Iou expects.
  const MRECT truth = photoTruth ? MRECT{pad + photoTruth->left * zoom, pad + photoTruth->top * zoom,
                                        pad + photoTruth->right * zoom, pad + photoTruth->bottom * zoom}
                                 : MRECT{pad, pad, pad + big - 1, pad + big - 1};
  return DetectAndCut(n, truth, out);
}

bool PatchMaker::DetectAndCut(int n, const MRECT& truth, FacePatches* out) {
  const int32_t count = finder_.Run(canvas_, {}, 0, n, n);
  if (count < 0) return false;
  const MRECT* rects = finder_.rects;
  const int32_t* orient = finder_.orient;
  // Starting at the threshold and comparing with >= accepts an overlap of exactly 0.3; on a tie
  // the later face wins.
  double best = 0.3;
  int pick = -1;
  for (int i = 0; i < count && i < kMaxFaces; ++i) {
    const double iou = Iou(rects[i], truth);
    if (iou >= best) best = iou, pick = i;
  }
  if (pick < 0) return false;
  Cut(canvas_.data(), n, n, rects[pick], static_cast<uint32_t>(orient[pick]), out);
  // A half profile (13) gets no mouth search in the detector; its
  // rectangle still frames the face, so its patches are cut upright.
  if (out->code == 13) {
    // The first Cut returned before making patches for code 13. This one runs as code 1 and stores
    // that code, so 13 has to be put back afterwards.
    Cut(canvas_.data(), n, n, rects[pick], 1, out);
    out->code = 13;
  }
  return true;
}

// The draws share one generator, so their order is part of the result: moving or adding one
// changes the later fields for the same seed. The blur and noise sizes are drawn only when their
// chance test passes, which also shifts what follows.
PhotoVariant RandomVariant(uint32_t seed) {
  std::mt19937 rng(seed);
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  PhotoVariant v;
  v.scale = uniform(1.6, 2.6);
  v.angle = uniform(-7, 7) * 3.14159265358979 / 180;
  v.shiftX = uniform(-4, 4);
  v.shiftY = uniform(-4, 4);
  v.contrast = uniform(0.75, 1.25);
  v.brightness = uniform(-20, 20);
  v.blur = uniform(0, 1) < 0.4 ? uniform(0.5, 1.2) : 0;
  v.noise = uniform(0, 1) < 0.3 ? uniform(1, 4) : 0;
  v.seed = static_cast<uint32_t>(rng());
  return v;
}

// Turns about the photo's centre, then scales and shifts. With scale 2, no turn or shift, side 64
// and canvas 208, point (32, 50) lands on (104, 104 + 2 * 18) = (104, 140).
void PhotoToCanvas(const PhotoVariant& v, int side, int canvasSide, double px, double py, double* cx,
                   double* cy) {
  const double c = std::cos(v.angle), s = std::sin(v.angle);
  const double ux = px - side / 2.0, uy = py - side / 2.0;
  *cx = canvasSide / 2.0 + v.shiftX + v.scale * (c * ux - s * uy);
  *cy = canvasSide / 2.0 + v.shiftY + v.scale * (s * ux + c * uy);
}

bool PatchMaker::MakeVariant(const uint8_t* grey, int side, int n, const PhotoVariant& v, FacePatches* out) {
  *out = FacePatches{};
  if (!finder_.pool || side < 2 || n < 2) return false;
  // The photo's pixels blurred (separable Gaussian, borders clamped), then
  // contrast and brightness about its mean.
  std::vector<double> photo(grey, grey + static_cast<size_t>(side) * side);
  if (v.blur > 0) {
    // Three sigmas on each side: blur 0.5 gives r = 2 and five weights.
    const int r = static_cast<int>(std::ceil(3 * v.blur));
    std::vector<double> k(static_cast<size_t>(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i) sum += k[static_cast<size_t>(i + r)] = std::exp(-0.5 * i * i / (v.blur * v.blur));
    // Weights summing to 1 keep flat areas at their grey level.
    for (double& w : k) w /= sum;
    std::vector<double> tmp(photo.size());
    // Pass 0 blurs along x, pass 1 along y. Writing to tmp keeps already blurred pixels out of the
    // sums, and the swap feeds pass 0's result to pass 1.
    for (int pass = 0; pass < 2; ++pass) {
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
          double acc = 0;
          for (int i = -r; i <= r; ++i) {
            const int xx = std::clamp(pass == 0 ? x + i : x, 0, side - 1);
            const int yy = std::clamp(pass == 0 ? y : y + i, 0, side - 1);
            acc += k[static_cast<size_t>(i + r)] * photo[static_cast<size_t>(yy) * side + xx];
          }
          tmp[static_cast<size_t>(y) * side + x] = acc;
        }
      photo.swap(tmp);
    }
  }
  double mean = 0;
  for (double p : photo) mean += p;
  mean /= static_cast<double>(photo.size());
  // Values may leave 0..255 here; they stay doubles until the clamp at the canvas write.
  for (double& p : photo) p = (p - mean) * v.contrast + mean + v.brightness;
  // Each canvas pixel's centre mapped back into the photo (the inverse of
  // PhotoToCanvas), sampled bilinearly; outside the photo mid-grey.
  std::mt19937 rng(v.seed);
  // The distribution requires a positive sigma, so 1 fills in when there is no noise; gauss is
  // then never drawn from.
  std::normal_distribution<double> gauss(0, v.noise > 0 ? v.noise : 1);
  const double c = std::cos(v.angle), s = std::sin(v.angle);
  canvas_.assign(static_cast<size_t>(n) * n, 128);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Undoes the steps in reverse: shift off, scale divided out (so it must not be 0), then the
      // opposite turn.
      const double dx = (x + 0.5 - n / 2.0 - v.shiftX) / v.scale, dy = (y + 0.5 - n / 2.0 - v.shiftY) / v.scale;
      const double ux = c * dx + s * dy + side / 2.0, uy = -s * dx + c * dy + side / 2.0;
      if (ux < 0 || uy < 0 || ux >= side || uy >= side) continue;
      const double fx = std::min(side - 1.0, std::max(0.0, ux - 0.5));
      const double fy = std::min(side - 1.0, std::max(0.0, uy - 0.5));
      const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
      const int x1 = std::min(side - 1, x0 + 1), y1 = std::min(side - 1, y0 + 1);
      const double ax = fx - x0, ay = fy - y0;
      auto at = [&](int xx, int yy) { return photo[static_cast<size_t>(yy) * side + xx]; };
      double value = (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x1, y0)) + ay * ((1 - ax) * at(x0, y1) + ax * at(x1, y1));
      if (v.noise > 0) value += gauss(rng);
      canvas_[static_cast<size_t>(y) * n + x] = static_cast<uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
    }
  // The photo's upright bounding square on the canvas.
  double l = n, t = n, r = 0, b = 0;
  // Bit 0 of corner picks the left or right edge, bit 1 the top or bottom. All four are needed
  // because a turn can make any of them the outermost.
  for (int corner = 0; corner < 4; ++corner) {
    double cx, cy;
    PhotoToCanvas(v, side, n, corner & 1 ? side : 0, corner & 2 ? side : 0, &cx, &cy);
    l = std::min(l, cx), t = std::min(t, cy), r = std::max(r, cx), b = std::max(b, cy);
  }
  const MRECT truth{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r) - 1,
                    static_cast<int32_t>(b) - 1};
  return DetectAndCut(n, truth, out);
}

// found, face and code are set before anything can fail, so a found face may still have no
// patches; made[mode] tells. Cut never clears made, crop or patch, so a caller needs a fresh
// FacePatches for each face.
void PatchMaker::Cut(const uint8_t* grey, int width, int height, const MRECT& face, uint32_t code,
                     FacePatches* out) {
  out->found = true;
  out->face = face;
  out->code = code;
  if (code < 1 || code > 12) return;
  QSVL_OFFSCREEN img;
  Frame(grey, width, height, &img);
  MMEM_POOL pool = finder_.pool;
  qsmbd::qfImage* patch = qsmbd::QSMBD_qfCreateImage({kPatchW, kPatchH}, qsmbd::kDepth8U, 1, pool);
  if (!patch) return;
  for (int mode = 0; mode < kCropModes; ++mode) {
    const qsmbd::MouthCrop crop = qsmbd::CalcMouthRect(code, face, width, height, mode);
    if (crop.Empty()) continue;
    out->crop[mode][0] = crop.x, out->crop[mode][1] = crop.y;
    out->crop[mode][2] = crop.w, out->crop[mode][3] = crop.h;
    // One image serves all three modes, so it is zeroed to keep the previous mode's pixels out.
    std::memset(patch->data, 0, static_cast<size_t>(patch->widthStep) * kPatchH);
    const int32_t mirror = mode == 2;
    bool ok = true;
    // Codes 5 to 12 take the rotating routine, which also needs the mouth centre and can report
    // failure; 1 to 4 take the plain one.
    if (code >= 5) {
      int32_t c0, c1, c2, c3;
      ok = qsmbd::QSMBD_qfCvtClr_rotate_resize_crop(pool, patch, {crop.x, crop.y}, {crop.w, crop.h}, &img,
                                                    mirror, static_cast<int32_t>(code), crop.centre, &c0,
                                                    &c1, &c2, &c3) == 0;
    } else {
      qsmbd::QSMBD_qfCvtSizeColor(patch, {crop.x, crop.y}, {crop.w, crop.h}, &img, mirror,
                                  static_cast<int32_t>(code));
    }
    // The crop is already recorded at this point, so a filled crop alone does not prove there is a
    // patch.
    if (!ok) continue;
    // Copied row by row because widthStep can be larger than kPatchW, while out->patch is tightly
    // packed.
    for (int y = 0; y < kPatchH; ++y)
      std::memcpy(out->patch[mode] + y * kPatchW, patch->data + y * patch->widthStep, kPatchW);
    out->made[mode] = true;
  }
  qsmbd::QSMBD_qfReleaseImage(&patch, pool);
}

}  // namespace smileblink_tools

// Mouth patches cut the way the smile detector cuts them (see
// smile_patch_maker.h).
#include "smile_patch_maker.h"

#include <algorithm>
#include <cstring>

#include "face_crop.h"
#include "facedetect/qfd_face_detector.h"
#include "mouth_crop.h"
#include "platform/mmem.h"
#include "qf_base.h"

namespace smileblink_tools {

namespace {

constexpr int kMaxFaces = 10;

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
      const double fx = std::min(side - 1.0, std::max(0.0, (x - pad + 0.5) / zoom - 0.5));
      const double fy = std::min(side - 1.0, std::max(0.0, (y - pad + 0.5) / zoom - 0.5));
      const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
      const int x1 = std::min(side - 1, x0 + 1), y1 = std::min(side - 1, y0 + 1);
      const double ax = fx - x0, ay = fy - y0;
      const double v = (1 - ay) * ((1 - ax) * grey[y0 * side + x0] + ax * grey[y0 * side + x1]) +
                       ay * ((1 - ax) * grey[y1 * side + x0] + ax * grey[y1 * side + x1]);
      canvas_[static_cast<size_t>(y) * n + x] = static_cast<uint8_t>(v + 0.5);
    }
  const int32_t count = finder_.Run(canvas_, {}, 0, n, n);
  if (count < 0) return false;
  const MRECT* rects = finder_.rects;
  const int32_t* orient = finder_.orient;
  const MRECT truth = photoTruth ? MRECT{pad + photoTruth->left * zoom, pad + photoTruth->top * zoom,
                                        pad + photoTruth->right * zoom, pad + photoTruth->bottom * zoom}
                                 : MRECT{pad, pad, pad + big - 1, pad + big - 1};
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
    Cut(canvas_.data(), n, n, rects[pick], 1, out);
    out->code = 13;
  }
  return true;
}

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
    std::memset(patch->data, 0, static_cast<size_t>(patch->widthStep) * kPatchH);
    const int32_t mirror = mode == 2;
    bool ok = true;
    if (code >= 5) {
      int32_t c0, c1, c2, c3;
      ok = qsmbd::QSMBD_qfCvtClr_rotate_resize_crop(pool, patch, {crop.x, crop.y}, {crop.w, crop.h}, &img,
                                                    mirror, static_cast<int32_t>(code), crop.centre, &c0,
                                                    &c1, &c2, &c3) == 0;
    } else {
      qsmbd::QSMBD_qfCvtSizeColor(patch, {crop.x, crop.y}, {crop.w, crop.h}, &img, mirror,
                                  static_cast<int32_t>(code));
    }
    if (!ok) continue;
    for (int y = 0; y < kPatchH; ++y)
      std::memcpy(out->patch[mode] + y * kPatchW, patch->data + y * patch->widthStep, kPatchW);
    out->made[mode] = true;
  }
  qsmbd::QSMBD_qfReleaseImage(&patch, pool);
}

}  // namespace smileblink_tools

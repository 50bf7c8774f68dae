// Matrix views of detector images, as the cascades bind them.
#include <cstring>

#include "qf_cascade.h"

namespace facedetect {

namespace {
// Gives images a matrix header over the same pixels and finds window corners in it. fpqf_qfGetMat
// tells a matrix from an image by the first 32-bit word and gets the type code from qfTypeOfDepth;
// qfGetViews does this for three inputs, and qfSetInnerWindowCorners turns a view into four
// addresses. In this table -1 marks a depth with no type.
constexpr int8_t kDepthToType[18] = {-1, -1, 0, 1, -1, 2, -1, -1, 4, 3, -1, -1, -1, -1, -1, -1, 5, 6};
constexpr int32_t kPixSize[8] = {1, 1, 2, 4, 4, 8, 8, 0};
}  // namespace

int32_t qfMatElemSize(int32_t type_code) {
  if (type_code < 0 || type_code >= 32) return 0;
  // Low three bits pick the sample size, the rest is channels - 1: type 13 is 8 bytes times 2
  // channels = 16.
  return kPixSize[type_code & 7] * ((type_code >> 3) + 1);
}

int32_t qfTypeOfDepth(int32_t depth, int32_t channels) {
  if (channels < 1 || channels > 4) return -1;
  const uint32_t d = static_cast<uint32_t>(depth);
  // Bits / 4, plus 1 if signed: QF_DEPTH_8U gives 2, QF_DEPTH_32S gives 8 + 1 = 9.
  const uint32_t index = ((d >> 2) & 63) + ((d & 0x80000000u) ? 1 : 0);
  if (index >= 18) return -1;
  const int32_t base = kDepthToType[index];
  if (base < 0) return -1;
  return base + 8 * (channels - 1);
}

qfMat* fpqf_qfGetMat(const void* image_or_mat, qfMat* out, int32_t* error) {
  if (error) *error = 0;
  if (!image_or_mat) return nullptr;
  uint32_t first;
  std::memcpy(&first, image_or_mat, sizeof(first));
  if ((first & 0xFFFF0000u) == QF_MAT_MAGIC) {
    // A matrix is returned itself and out stays untouched, so callers must use the result, not
    // out.
    qfMat* m = static_cast<qfMat*>(const_cast<void*>(image_or_mat));
    return m->data ? m : nullptr;
  }
  if (first != sizeof(qfImage) || !out) return nullptr;
  const qfImage* img = static_cast<const qfImage*>(image_or_mat);
  if (!img->imageData || img->width <= 0 || img->height <= 0) return nullptr;
  const int32_t type = qfTypeOfDepth(img->depth, img->nChannels);
  if (type < 0) return nullptr;
  const int64_t row_bytes = static_cast<int64_t>(qfMatElemSize(type)) * img->width;
  out->type = QF_MAT_MAGIC | static_cast<uint32_t>(type);
  // Continuous means no row padding: 52 grey pixels fill a 52-byte step, 50 do not.
  if (img->height == 1 || row_bytes == img->widthStep) out->type |= QF_MAT_CONTINUOUS;
  out->step = img->height == 1 ? 0 : img->widthStep;
  out->refcount = nullptr;
  out->data = img->imageData;
  out->rows = img->height;
  out->cols = img->width;
  return out;
}

bool qfGetViews(const void* sum, const void* sqsum, const void* sum16, qfMat views[3]) {
  const void* images[3] = {sum, sqsum, sum16};
  for (int i = 0; i < 3; ++i) {
    const qfMat* m = fpqf_qfGetMat(images[i], &views[i], nullptr);
    if (!m) return false;
    // Needed for matrix inputs, which did not fill views[i].
    views[i] = *m;
  }
  return true;
}

void qfSetInnerWindowCorners(const qfMat& m, int32_t elem, double factor, int32_t w, int32_t h,
                             uint8_t** corners) {
  if (!m.data) return;
  const int64_t b = static_cast<int32_t>(factor + 0.5);
  // Offset and size are rounded separately: factor 1.5 and w = 20 give b = 2 and right = 2 + 27 =
  // 29.
  const int64_t right = b + static_cast<int32_t>((w - 2) * factor + 0.5);
  const int64_t bottom = b + static_cast<int32_t>((h - 2) * factor + 0.5);
  corners[0] = m.data + b * m.step + b * elem;
  corners[1] = m.data + b * m.step + right * elem;
  corners[2] = m.data + bottom * m.step + b * elem;
  corners[3] = m.data + bottom * m.step + right * elem;
}

}  // namespace facedetect

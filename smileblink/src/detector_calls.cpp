// The argument check of the smile and blink detection calls and the
// engines' image and cascade set-up.
#include "detector_calls.h"

#include <cstring>

namespace qsmbd {

namespace {

// Screens the arguments of a detection call and prepares the images and cascades an engine works
// on. The screening goes from pointers to image to faces, each step relying on the one before, and
// a single bad face rejects the whole call. Set-up is separate: images are created zeroed, then a
// cascade is bound to its two integrals.
bool FormatAccepted(uint32_t format) {
  switch (format) {
    case 0x101: case 0x105: case 0x201: case 0x302: case 0x501: case 0x502: case 0x503:
    case 0x504: case 0x601: case 0x603: case 0x605: case 0x701: case 0x801: case 0x802:
    case 0x803: case 0xB03:
      return true;
    default:
      return false;
  }
}

}  // namespace

MERR_CODE CheckDetectionInput(const void* engine, const QSVL_OFFSCREEN* image,
                              const QSMBD_FACEINPUT* faces, const QSMBD_RESULT* result) {
  if (!engine || !image || !faces || !result) return MERR_INVALID_PARAM;
  if (image->i32Height < 1 || image->i32Width < 1 || !image->ppu8Plane[0] ||
      image->pi32Pitch[0] < 1 || !FormatAccepted(image->u32PixelArrayFormat))
    return MERR_INVALID_PARAM;
  // The count is bounded before the loop uses it to index the caller's arrays.
  if (faces->u32FaceCount == 0 || faces->u32FaceCount > kMaxFaces) return MERR_INVALID_PARAM;
  if (!faces->prtFaces || !faces->pu32Orient) return MERR_INVALID_PARAM;
  for (uint32_t i = 0; i < faces->u32FaceCount; ++i) {
    const uint32_t code = faces->pu32Orient[i];
    const MRECT& r = faces->prtFaces[i];
    if (code < 1 || code > 13) return MERR_INVALID_PARAM;
    // Right and bottom must stay strictly below the image size: in a 640-wide image right is at
    // most 639. Empty or inverted rectangles fail too.
    if (!(r.left >= 0 && r.left < r.right && r.right < image->i32Width && r.top >= 0 &&
          r.top < r.bottom && r.bottom < image->i32Height))
      return MERR_INVALID_PARAM;
  }
  return MERR_NONE;
}

qfImage* CreateClearedImage(int32_t w, int32_t h, int32_t depth, MMEM_POOL pool) {
  qfImage* img = QSMBD_qfCreateImage({w, h}, depth, 1, pool);
  // Clears whole rows of widthStep bytes, padding included. A failed creation is passed on as
  // null.
  if (img) std::memset(img->data, 0, static_cast<size_t>(img->widthStep) * h);
  return img;
}

void BindCascade(qfHidCascade* c, const qfImage* sum16, const qfImage* sq32) {
  // The image headers go in first, since the two set-up calls receive only the cascade.
  c->sum = *sum16;
  c->sqSum = *sq32;
  QSMBD_qfOneTimeForSetImages_SaveMem_ResizeImage(c);
  QSMBD_qfSetImagesForHaarClassifierCascade_SaveMem_ResizeImage(c);
}

}  // namespace qsmbd

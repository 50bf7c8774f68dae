// Crops the aligned half-size frames of the last burst in place to the
// rectangle that every frame covers, packing each into the start of its
// own buffer with pitches equal to the new width.
#include "engine_context.h"

#include <cstring>

namespace {

void MoveRows(uint8_t* dst, const uint8_t* src, int64_t srcPitch, int64_t bytes, int64_t rows) {
  for (int64_t r = 0; r < rows; ++r) std::memmove(dst + r * bytes, src + r * srcPitch, static_cast<size_t>(bytes));
}

void CropSmallImage(QSVL_OFFSCREEN* img, const MRECT& r) {
  const uint32_t f = img->u32PixelArrayFormat;
  if (f != 0x604 && f != 0x701 && f != 0x801 && f != 0x802) return;
  if (r.left < 0 || r.top < 0 || r.right > img->i32Width || r.bottom > img->i32Height) return;
  const int32_t nw = ((r.right - r.left) / 2) * 2, nh = ((r.bottom - r.top) / 2) * 2;
  if (nw <= 0 || nh <= 0) return;
  uint8_t* base = img->ppu8Plane[0];
  const int64_t area = int64_t{nw} * nh;
  // Planes are packed in order, so each row moves toward the buffer start
  // and never over a row that is still to be read.
  MoveRows(base, img->ppu8Plane[0] + int64_t{r.top} * img->pi32Pitch[0] + r.left, img->pi32Pitch[0], nw, nh);
  if (f == 0x604) {
    for (int p = 1; p < 3; ++p) {
      uint8_t* dst = base + p * area;
      MoveRows(dst, img->ppu8Plane[p] + int64_t{r.top} * img->pi32Pitch[p] + r.left, img->pi32Pitch[p], nw, nh);
      img->ppu8Plane[p] = dst;
    }
  } else if (f == 0x801 || f == 0x802) {
    uint8_t* dst = base + area;
    MoveRows(dst, img->ppu8Plane[1] + int64_t{r.top / 2} * img->pi32Pitch[1] + (r.left & ~1), img->pi32Pitch[1], nw,
             nh / 2);
    img->ppu8Plane[1] = dst;
  }
  img->i32Width = nw;
  img->i32Height = nh;
  for (int p = 0; p < 3; ++p)
    if (img->pi32Pitch[p] != 0) img->pi32Pitch[p] = nw;
}

}  // namespace

extern "C" MERR_CODE PREPROCESSOR_GetPicMovieFrame(PREPROCESSOR handle, QSVL_OFFSCREEN*** out) {
  if (handle == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  auto* c = static_cast<opta_engine::PreprocessorContext*>(handle);
  const MRECT& r = c->commonCrop;
  for (int32_t i = 0; i < c->frameCount && i < opta_engine::kMaxFrames; ++i) {
    QSVL_OFFSCREEN* img = c->smallImages[i];
    if (img == nullptr || img->ppu8Plane[0] == nullptr) continue;
    if (r.left == 0 && r.top == 0 && r.right == img->i32Width && r.bottom == img->i32Height) continue;
    CropSmallImage(img, r);
  }
  *out = c->smallImages;
  return MERR_NONE;
}

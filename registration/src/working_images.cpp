// Creation and release of the registration's working images, and the
// 32-bit weight image (product of two grey images).
#include "registration/working_images.h"

namespace {

// Allocates and frees image descriptors with their sample blocks from a caller's pool, and
// multiplies two 8-bit images into a 32-bit one. The descriptor and its samples are separate
// blocks, so an image must go back through the matching free function with the pool it came from.
// At this limit the largest request is 2^42 bytes, which 64-bit sizes hold.
constexpr int32_t kMaxSide = 1 << 20;  // far above any frame; keeps sizes in range

bool SizeUsable(int32_t width, int32_t height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
}

template <typename Image, typename Sample>
Image* CreatePadded(MMEM_POOL pool, int32_t width, int32_t height) {
  if (!SizeUsable(width, height)) return nullptr;
  Image* image = static_cast<Image*>(MMemAlloc(pool, sizeof(Image)));
  if (!image) return nullptr;
  image->width = width;
  image->height = height;
  // Rounds the row up to a multiple of 4 bytes: width 5 gives pitch 8, width 8 stays 8.
  image->pitch = (width + 3) & ~3;
  image->data = static_cast<Sample*>(MMemAlloc(pool, uint64_t(image->pitch) * uint64_t(height)));
  return image;
}

template <typename Image>
void FreeImage(MMEM_POOL pool, Image* image) {
  // Null is ignored. The samples go first, since their address is held in the descriptor.
  if (!image) return;
  if (image->data) MMemFree(pool, image->data);
  MMemFree(pool, image);
}

}  // namespace

extern "C" {

OPTA_API ImageU8* ImagePreprocess_CreateImageU8(MMEM_POOL pool, int32_t width, int32_t height) {
  return CreatePadded<ImageU8, uint8_t>(pool, width, height);
}

OPTA_API ImageS8* ImagePreprocess_CreateImageS8(MMEM_POOL pool, int32_t width, int32_t height) {
  return CreatePadded<ImageS8, int8_t>(pool, width, height);
}

OPTA_API ImageS32* ImagePreprocess_CreateImageS32(MMEM_POOL pool, int32_t width, int32_t height) {
  if (!SizeUsable(width, height)) return nullptr;
  ImageS32* image = static_cast<ImageS32*>(MMemAlloc(pool, sizeof(ImageS32)));
  if (!image) return nullptr;
  image->width = width;
  image->height = height;
  // Rows are packed with no pitch, four bytes per sample.
  image->data = static_cast<uint32_t*>(MMemAlloc(pool, uint64_t(width) * uint64_t(height) * 4));
  if (!image->data) {
    // Releases the descriptor so that a failed call leaves nothing allocated.
    MMemFree(pool, image);
    return nullptr;
  }
  return image;
}

OPTA_API void ImagePreprocess__FreeImageU8(MMEM_POOL pool, ImageU8* image) { FreeImage(pool, image); }
OPTA_API void ImagePreprocess__FreeImageS8(MMEM_POOL pool, ImageS8* image) { FreeImage(pool, image); }
OPTA_API void ImagePreprocess__FreeImageS32(MMEM_POOL pool, ImageS32* image) { FreeImage(pool, image); }

OPTA_API ImageS32* ImagePreprocess_CreateWeightImage32(MMEM_POOL pool, const ImageU8* a, const ImageU8* b) {
  // a may be larger than b; its extra columns and rows are ignored, and the result takes b's size.
  // The caller owns the result.
  if (!a || !b || !a->data || !b->data || a->width < b->width || a->height < b->height) return nullptr;
  ImageS32* w = ImagePreprocess_CreateImageS32(pool, b->width, b->height);
  if (!w) return nullptr;
  for (int32_t y = 0; y < b->height; ++y) {
    const uint8_t* ra = a->data + ptrdiff_t(y) * a->pitch;
    const uint8_t* rb = b->data + ptrdiff_t(y) * b->pitch;
    // Steps by the width because the output rows have no padding, while a and b each step by their
    // own pitch.
    uint32_t* out = w->data + ptrdiff_t(y) * b->width;
    // The largest product is 255 x 255 = 65025, so no sample overflows.
    for (int32_t x = 0; x < b->width; ++x) out[x] = uint32_t(ra[x]) * rb[x];
  }
  return w;
}

}  // extern "C"

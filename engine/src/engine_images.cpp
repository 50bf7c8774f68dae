// The engine's working images: QSVL_OFFSCREEN records whose planes lie in
// one pool buffer (plane 0 at its start), with layout, create, free, copy,
// crop and clone routines.
#include "engine/engine_images.h"

#include "image_layout.h"

#include <cstring>

using opta_engine::CopyGeometry;
using opta_engine::CopyGeometryOf;
using opta_engine::ImageLayout;
using opta_engine::LayoutOf;
using opta_engine::PlaneGeometry;

namespace {

// Widths beyond this would overflow a 32-bit pitch of 4 bytes per pixel.
constexpr int32_t kMaxSide = (INT32_MAX - 3) / 4;

// Zero is allowed, so an image may be empty. Sizes are checked before LayoutOf is asked for
// pitches.
bool ValidSize(int32_t w, int32_t h) { return w >= 0 && h >= 0 && w <= kMaxSide && h <= kMaxSide; }

MRECT WholeImage(const QSVL_OFFSCREEN* img) { return MRECT{0, 0, img->i32Width, img->i32Height}; }

// The checks every copy shares: 2 for nulls, differing formats, a
// rectangle outside its image or rectangles of different sizes.
MERR_CODE CheckCopy(const QSVL_OFFSCREEN* dst, const MRECT* dstRect, const QSVL_OFFSCREEN* src,
                    const MRECT* srcRect, MRECT* d, MRECT* s) {
  // The null tests must come first, as the format test and WholeImage read both images.
  if (dst == nullptr || src == nullptr) return MERR_INVALID_PARAM;
  if (dst->u32PixelArrayFormat != src->u32PixelArrayFormat) return MERR_INVALID_PARAM;
  *d = dstRect ? *dstRect : WholeImage(dst);
  *s = srcRect ? *srcRect : WholeImage(src);
  // This also rejects a whole-image rectangle made from a negative width or height.
  if (!ImagePreprocess_IsRectInImage_QOD(d, dst->i32Width, dst->i32Height) ||
      !ImagePreprocess_IsRectInImage_QOD(s, src->i32Width, src->i32Height))
    return MERR_INVALID_PARAM;
  // Copies never scale, so both rectangles must have equal sides; their positions may differ.
  if (d->right - d->left != s->right - s->left || d->bottom - d->top != s->bottom - s->top)
    return MERR_INVALID_PARAM;
  return MERR_NONE;
}

// A negative pitch is refused because the copy code steps forward from the start of each plane.
bool PlanesPresent(const QSVL_OFFSCREEN* img, int32_t planes) {
  for (int p = 0; p < planes; ++p)
    if (img->ppu8Plane[p] == nullptr || img->pi32Pitch[p] < 0) return false;
  return true;
}

// The row is 64 bits wide, so its product with the pitch does not overflow. Both the row and the
// byte column are in plane units, already divided for subsampled chroma.
uint8_t* At(const QSVL_OFFSCREEN* img, int p, int64_t row, int64_t byteCol) {
  return img->ppu8Plane[p] + row * img->pi32Pitch[p] + byteCol;
}

void CopyRows(uint8_t* d, int64_t dpitch, const uint8_t* s, int64_t spitch, int64_t bytes,
              int64_t rows) {
  // An empty width stops here, before a negative or zero count is turned into a size_t.
  if (bytes <= 0) return;
  // Rows go from top to bottom and each is moved with memmove, which allows source and destination
  // to overlap. Cropping in place depends on both.
  for (int64_t r = 0; r < rows; ++r) std::memmove(d + r * dpitch, s + r * spitch, static_cast<size_t>(bytes));
}

void CopyPlane(QSVL_OFFSCREEN* dst, const MRECT& d, const QSVL_OFFSCREEN* src, const MRECT& s, int p,
               const PlaneGeometry& g) {
  const int64_t width = d.right - d.left, height = d.bottom - d.top;
  // Edges and sizes are each divided and rounded down. With a divisor of 2 and 2 bytes per sample,
  // a left edge of 5 starts at byte 4, and a width of 5 copies 4 bytes.
  CopyRows(At(dst, p, d.top / g.ydiv, int64_t{d.left / g.xdiv} * g.bpp), dst->pi32Pitch[p],
           At(src, p, s.top / g.ydiv, int64_t{s.left / g.xdiv} * g.bpp), src->pi32Pitch[p],
           (width / g.xdiv) * g.bpp, height / g.ydiv);
}

bool IsPlanar(uint32_t f) { return f >= 0x601 && f <= 0x608; }
// 0x601 and 0x605 appear in this list and in the row list, so their chroma is halved both ways;
// 0x604 and 0x608 are in neither and keep full-size chroma.
bool HalvedChromaColumns(uint32_t f) { return f == 0x601 || f == 0x605 || f == 0x603 || f == 0x607; }
bool HalvedChromaRows(uint32_t f) { return f == 0x601 || f == 0x605 || f == 0x602 || f == 0x606; }

// Semi-planar chroma row copy when the two left edges differ in parity:
// every 2-byte pair is written with its bytes exchanged, so each sample
// lands on a column of its own kind.
void CopySwappedPairs(uint8_t* d, const uint8_t* s, int64_t bytes) {
  int64_t k = 0;
  // Source bytes 7, 9 are written as 9, 7. The buffers must not overlap, since the first write of
  // a pair would destroy a byte the second still needs.
  for (; k + 1 < bytes; k += 2) {
    d[k] = s[k + 1];
    d[k + 1] = s[k];
  }
  if (k < bytes && k >= 2) d[k] = s[k - 2];
}

// Packed 4:2:2 row copy when the two left edges differ in parity. s points
// at the source pixel of the row's first copied column; rowStart and
// rowEnd bound the source row.
void CopyPacked422Misaligned(uint8_t* d, const uint8_t* s, const uint8_t* rowStart, const uint8_t* rowEnd,
                             int64_t width, bool dstOdd, bool uyvy) {
  auto byteAt = [&](const uint8_t* p) -> uint8_t {
    // The regrouping reaches up to two bytes before or three after the current pixel, which can
    // fall outside the row at its ends. Such a byte is read as 0 instead of being taken from other
    // memory.
    return (p >= rowStart && p < rowEnd) ? *p : 0;
  };
  // Each round handles two pixels, which are four bytes in both source and destination.
  for (int64_t x = 0; x < width; x += 2) {
    const uint8_t* g = s + 2 * x;
    uint8_t out[4];
    // The destination starts on the second pixel of a group and the source on the first. Lumas
    // keep their places while the two chroma bytes of the source group trade places, so each lands
    // on a byte of its own kind.
    if (dstOdd) {
      if (uyvy) { out[0] = byteAt(g + 2); out[1] = byteAt(g + 1); out[2] = byteAt(g + 0); out[3] = byteAt(g + 3); }
      else      { out[0] = byteAt(g + 0); out[1] = byteAt(g + 3); out[2] = byteAt(g + 2); out[3] = byteAt(g + 1); }
    } else {
      // The source starts on the second pixel of its group, so the first chroma byte has to be
      // fetched from the pixel before it: two bytes back in UYVY order, one byte back in YUYV
      // order.
      if (uyvy) { out[0] = byteAt(g - 2); out[1] = byteAt(g + 1); out[2] = byteAt(g + 0); out[3] = byteAt(g + 3); }
      else      { out[0] = byteAt(g + 0); out[1] = byteAt(g - 1); out[2] = byteAt(g + 2); out[3] = byteAt(g + 1); }
    }
    const int64_t n = (x + 1 < width) ? 4 : 2;  // an odd trailing pixel writes two bytes
    std::memcpy(d + 2 * x, out, static_cast<size_t>(n));
  }
}

}  // namespace

extern "C" {

MERR_CODE ImagePreprocess_CalcImageLayout_QOD(QSVL_OFFSCREEN* image, int32_t w, int32_t h, uint32_t format,
                                              uint32_t heights[3]) {
  // Plane pointers are left alone: this sets format, size and pitches, and the caller places the
  // planes from the returned heights.
  if (image == nullptr || heights == nullptr || !ValidSize(w, h)) return MERR_INVALID_PARAM;
  ImageLayout lay;
  // The layout is worked out before the first field is written, so a failed call leaves the image
  // as it was.
  if (!LayoutOf(format, w, h, &lay)) return MERR_UNSUPPORTED;
  image->u32PixelArrayFormat = format;
  image->i32Width = w;
  image->i32Height = h;
  for (int p = 0; p < 3; ++p) {
    image->pi32Pitch[p] = lay.pitch[p];
    heights[p] = static_cast<uint32_t>(lay.height[p]);
  }
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_GetPlaneInfo_QOD(const QSVL_OFFSCREEN* image, uint32_t heights[3],
                                           uint32_t reserved[3], uint32_t* planes) {
  // The optional outputs get their defaults before the checks, so a failed call still reports one
  // plane; heights are written on success alone.
  if (reserved) std::memset(reserved, 0, 3 * sizeof(uint32_t));
  if (planes) *planes = 1;
  if (image == nullptr) return MERR_INVALID_PARAM;
  ImageLayout lay;
  if (!ValidSize(image->i32Width, image->i32Height) ||
      !LayoutOf(image->u32PixelArrayFormat, image->i32Width, image->i32Height, &lay))
    return MERR_UNSUPPORTED;
  // Heights follow from format and size, not from the pitches stored in the image.
  if (heights)
    for (int p = 0; p < 3; ++p) heights[p] = static_cast<uint32_t>(lay.height[p]);
  if (planes) *planes = static_cast<uint32_t>(lay.planes);
  return MERR_NONE;
}

// Right and bottom are exclusive, so 0..w is the full width, and an empty rectangle on the edge,
// such as w..w, passes too.
int32_t ImagePreprocess_IsRectInImage_QOD(const MRECT* r, int32_t w, int32_t h) {
  if (r == nullptr) return 0;
  return (r->left >= 0 && r->left <= r->right && r->right <= w && r->top >= 0 && r->top <= r->bottom &&
          r->bottom <= h)
             ? 1
             : 0;
}

MERR_CODE ImagePreprocess_CreateImage_QOD(QSVL_OFFSCREEN** out, int32_t w, int32_t h, uint32_t format,
                                          MMEM_POOL pool) {
  if (out == nullptr) return MERR_INVALID_PARAM;
  *out = nullptr;
  // An image takes two blocks from the pool, this record and one pixel buffer, and both must go
  // back to the same pool.
  QSVL_OFFSCREEN* img = static_cast<QSVL_OFFSCREEN*>(MMemAlloc(pool, sizeof(QSVL_OFFSCREEN)));
  if (img == nullptr) return MERR_NO_MEMORY;
  // Planes that the format does not use have to stay null, since only the used ones are filled in
  // below.
  std::memset(img, 0, sizeof *img);
  uint32_t heights[3];
  MERR_CODE rc = ImagePreprocess_CalcImageLayout_QOD(img, w, h, format, heights);
  if (rc != MERR_NONE) {
    // Each later failure has to return the record, as the caller receives no pointer through which
    // to free it.
    MMemFree(pool, img);
    return rc;
  }
  uint64_t bytes = 0;
  // With pitches 8, 4, 4 and heights 6, 3, 3 the buffer takes 48 + 12 + 12 = 72 bytes, with plane
  // 1 at byte 48 and plane 2 at byte 60.
  for (int p = 0; p < 3; ++p) bytes += static_cast<uint64_t>(img->pi32Pitch[p]) * heights[p];
  uint8_t* buf = static_cast<uint8_t*>(MMemAlloc(pool, bytes));
  if (buf == nullptr) {
    MMemFree(pool, img);
    return MERR_NO_MEMORY;
  }
  // Plane 0 must be the exact start of the buffer, because the free routines hand this pointer
  // back to the pool.
  img->ppu8Plane[0] = buf;
  // A pitch of 0 marks a plane the format does not have, and its pointer stays null.
  if (img->pi32Pitch[1] != 0) img->ppu8Plane[1] = buf + static_cast<uint64_t>(img->pi32Pitch[0]) * heights[0];
  if (img->pi32Pitch[2] != 0)
    img->ppu8Plane[2] = img->ppu8Plane[1] + static_cast<uint64_t>(img->pi32Pitch[1]) * heights[1];
  *out = img;
  return MERR_NONE;
}

// Describes pixels the caller owns: pointers and pitches are stored as given, with no allocation
// and no copy of the pixels.
MERR_CODE ImagePreprocess_SetImage_QOD(QSVL_OFFSCREEN* image, int32_t w, int32_t h, uint32_t format,
                                       uint8_t* planes[4], int32_t pitches[4]) {
  if (image == nullptr || planes == nullptr || pitches == nullptr) return MERR_INVALID_PARAM;
  image->u32PixelArrayFormat = format;
  image->i32Width = w;
  image->i32Height = h;
  ImageLayout lay;
  // An unknown format or a bad size is not refused; plane 0 alone is then taken over, and the
  // other plane fields keep their earlier contents.
  int32_t n = (ValidSize(w, h) && LayoutOf(format, w, h, &lay)) ? lay.planes : 1;
  for (int p = 0; p < n; ++p) {
    image->ppu8Plane[p] = planes[p];
    image->pi32Pitch[p] = pitches[p];
  }
  return MERR_NONE;
}

void ImagePreprocess_FreeImage_QOD(QSVL_OFFSCREEN** image, MMEM_POOL pool) {
  if (image == nullptr || *image == nullptr) return;
  // The pixels go first, since their address is held in the record. Planes 1 and 2 lie in the same
  // buffer and need no call of their own. The image must therefore come from CreateImage or a
  // clone made from this pool.
  MMemFree(pool, (*image)->ppu8Plane[0]);
  MMemFree(pool, *image);
  *image = nullptr;
}

void ImagePreprocess_FreeImageData_QOD(QSVL_OFFSCREEN* image, MMEM_POOL pool) {
  if (image == nullptr) return;
  // For records that are not pool blocks themselves: the pixels are freed and the record stays.
  // The other plane pointers are not cleared and must not be used afterwards.
  MMemFree(pool, image->ppu8Plane[0]);
  image->ppu8Plane[0] = nullptr;
}

MERR_CODE ImagePreprocess_CopyImageROI_QOD(QSVL_OFFSCREEN* dst, const MRECT* dstRect, const QSVL_OFFSCREEN* src,
                                           const MRECT* srcRect) {
  MRECT d, s;
  MERR_CODE rc = CheckCopy(dst, dstRect, src, srcRect, &d, &s);
  if (rc != MERR_NONE) return rc;
  CopyGeometry geo;
  if (!CopyGeometryOf(src->u32PixelArrayFormat, &geo)) return MERR_UNSUPPORTED;
  // Only the planes this format copies are tested, so unused ones may be null.
  if (!PlanesPresent(dst, geo.planes) || !PlanesPresent(src, geo.planes)) return MERR_INVALID_PARAM;
  // Odd edges of subsampled planes round down here; CopyImageROIOddRect treats them with more
  // care.
  for (int p = 0; p < geo.planes; ++p) CopyPlane(dst, d, src, s, p, geo.plane[p]);
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_CopyImage_QOD(QSVL_OFFSCREEN* dst, const QSVL_OFFSCREEN* src) {
  // Without rectangles both images are taken whole, so they must agree in size as well as format.
  return ImagePreprocess_CopyImageROI_QOD(dst, nullptr, src, nullptr);
}

MERR_CODE ImagePreprocess_CopyImageROIOddRect_QOD(QSVL_OFFSCREEN* dst, const MRECT* dstRect,
                                                  const QSVL_OFFSCREEN* src, const MRECT* srcRect) {
  MRECT d, s;
  MERR_CODE rc = CheckCopy(dst, dstRect, src, srcRect, &d, &s);
  if (rc != MERR_NONE) return rc;
  const uint32_t f = src->u32PixelArrayFormat;
  CopyGeometry geo;
  if (!CopyGeometryOf(f, &geo)) return MERR_UNSUPPORTED;
  if (!PlanesPresent(dst, geo.planes) || !PlanesPresent(src, geo.planes)) return MERR_INVALID_PARAM;
  const int64_t width = d.right - d.left, height = d.bottom - d.top;

  if (f >= 0x501 && f <= 0x508) {
    // With both left edges even or both odd, the groups of four bytes line up and the plain copy
    // keeps each chroma byte in place.
    if ((d.left & 1) == (s.left & 1)) {
      CopyPlane(dst, d, src, s, 0, geo.plane[0]);
      return MERR_NONE;
    }
    if (f > 0x504) return MERR_UNSUPPORTED;
    const bool uyvy = f == 0x503 || f == 0x504;
    for (int64_t r = 0; r < height; ++r) {
      const uint8_t* row = At(src, 0, s.top + r, 0);
      // Byte columns are twice the pixel columns in packed 4:2:2. The row bounds cover the full
      // source row, so chroma just outside the rectangle can still be used.
      CopyPacked422Misaligned(At(dst, 0, d.top + r, 2 * int64_t{d.left}), row + 2 * int64_t{s.left}, row,
                              row + 2 * int64_t{src->i32Width}, width, (d.left & 1) != 0, uyvy);
    }
    return MERR_NONE;
  }

  // Luma (and every single-plane format) copies as in the plain copy.
  CopyPlane(dst, d, src, s, 0, geo.plane[0]);

  if (IsPlanar(f)) {
    int64_t dl = d.left, dw = width, dt = d.top, dh = height;
    // The chroma of an odd first column is shared with the pixel to its left, outside the
    // rectangle, so it is skipped. A left edge of 5 and width of 7 become 6 and 6, which is three
    // samples from column 3.
    if (HalvedChromaColumns(f) && (dl & 1)) { dl += 1; dw -= 1; }
    if (HalvedChromaRows(f) && (dt & 1)) { dt += 1; dh -= 1; }
    const int xdiv = HalvedChromaColumns(f) ? 2 : 1, ydiv = HalvedChromaRows(f) ? 2 : 1;
    for (int p = 1; p < 3; ++p)
      CopyRows(At(dst, p, dt / ydiv, dl / xdiv), dst->pi32Pitch[p], At(src, p, s.top / ydiv, s.left / xdiv),
               src->pi32Pitch[p], dw / xdiv, dh / ydiv);
  } else if (f >= 0x801 && f <= 0x803) {
    int64_t dt = d.top, dh = height;
    const int ydiv = (f == 0x803) ? 1 : 2;
    // The same rule for rows: a chroma row shared with the line above the rectangle is left
    // unchanged.
    if (ydiv == 2 && (dt & 1)) { dt += 1; dh -= 1; }
    const bool sameParity = (d.left & 1) == (s.left & 1);
    for (int64_t r = 0; r < dh / ydiv; ++r) {
      // The pixel column serves directly as the byte column, since a pair of bytes spans two
      // pixels. An odd left edge thus begins on the second byte of a pair.
      uint8_t* drow = At(dst, 1, dt / ydiv + r, d.left);
      const uint8_t* srow = At(src, 1, s.top / ydiv + r, s.left);
      // Equal parity means both sides begin on the same kind of chroma byte, so the row can be
      // moved as it is.
      if (sameParity) std::memmove(drow, srow, static_cast<size_t>(width));
      else CopySwappedPairs(drow, srow, width);
    }
  } else {
    for (int p = 1; p < geo.planes; ++p) CopyPlane(dst, d, src, s, p, geo.plane[p]);
  }
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_CropImage_QOD(QSVL_OFFSCREEN* image, const MRECT* rect) {
  if (image == nullptr || rect == nullptr) return MERR_INVALID_PARAM;
  if (!ImagePreprocess_IsRectInImage_QOD(rect, image->i32Width, image->i32Height)) return MERR_INVALID_PARAM;
  const uint32_t f = image->u32PixelArrayFormat;
  ImageLayout oldLay, newLay;
  const int32_t nw = rect->right - rect->left, nh = rect->bottom - rect->top;
  if (!ValidSize(image->i32Width, image->i32Height) || !LayoutOf(f, image->i32Width, image->i32Height, &oldLay) ||
      !LayoutOf(f, nw, nh, &newLay))
    return MERR_UNSUPPORTED;
  CopyGeometry geo;
  if (!CopyGeometryOf(f, &geo)) return MERR_UNSUPPORTED;
  if (!PlanesPresent(image, geo.planes)) return MERR_INVALID_PARAM;
  for (int p = 0; p < geo.planes; ++p) {
    // The new pitch comes from the layout and may exceed the image's own, so the cropped plane
    // must be shown to fit in the old one. With an old pitch of 10 over 4 rows, 12 by 3 needs 36
    // of 40 bytes and fits.
    if (int64_t{newLay.pitch[p]} * newLay.height[p] > int64_t{image->pi32Pitch[p]} * oldLay.height[p])
      return MERR_INVALID_PARAM;
  }
  // Rows move toward the start of their plane, so a top-down copy never
  // overwrites a row it has yet to read.
  for (int p = 0; p < geo.planes; ++p) {
    const PlaneGeometry& g = geo.plane[p];
    CopyRows(image->ppu8Plane[p], newLay.pitch[p], At(image, p, rect->top / g.ydiv, int64_t{rect->left / g.xdiv} * g.bpp),
             image->pi32Pitch[p], int64_t{nw / g.xdiv} * g.bpp, nh / g.ydiv);
  }
  // Size and pitches change last, because the loop above still needs the old pitches to find its
  // source rows. The plane pointers do not move, so the buffer can still be freed through plane 0.
  image->i32Width = nw;
  image->i32Height = nh;
  for (int p = 0; p < 3; ++p) image->pi32Pitch[p] = newLay.pitch[p];
  return MERR_NONE;
}

MERR_CODE ImagePreprocess_CloneImage_QOD(QSVL_OFFSCREEN** out, const QSVL_OFFSCREEN* src, MMEM_POOL pool) {
  if (src == nullptr) return MERR_INVALID_PARAM;
  return ImagePreprocess_CloneImageROI_QOD(out, src, nullptr, pool);
}

MERR_CODE ImagePreprocess_CloneImageROI_QOD(QSVL_OFFSCREEN** out, const QSVL_OFFSCREEN* src, const MRECT* rect,
                                            MMEM_POOL pool) {
  if (out == nullptr || src == nullptr) return MERR_INVALID_PARAM;
  *out = nullptr;
  // A null rectangle means the whole source.
  const MRECT r = rect ? *rect : WholeImage(src);
  if (!ImagePreprocess_IsRectInImage_QOD(&r, src->i32Width, src->i32Height)) return MERR_INVALID_PARAM;
  QSVL_OFFSCREEN* img = nullptr;
  // The clone gets the pitches of a fresh layout, so padding in the source rows is not carried
  // over.
  MERR_CODE rc = ImagePreprocess_CreateImage_QOD(&img, r.right - r.left, r.bottom - r.top,
                                                 src->u32PixelArrayFormat, pool);
  if (rc != MERR_NONE) return rc;
  rc = ImagePreprocess_CopyImageROI_QOD(img, nullptr, src, &r);
  if (rc != MERR_NONE) {
    // The half-made clone is freed here, and the caller's pointer, cleared at the start, stays
    // null. On success the caller owns the clone and frees it with the same pool.
    ImagePreprocess_FreeImage_QOD(&img, pool);
    return rc;
  }
  *out = img;
  return MERR_NONE;
}

int32_t ImagePreprocess_IsImageEqual_QOD(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b) {
  // Compares size and format, not pixels or pitches, so equal here means that one image can be
  // copied whole into the other's shape.
  return (a != nullptr && b != nullptr && a->i32Width == b->i32Width && a->i32Height == b->i32Height &&
          a->u32PixelArrayFormat == b->u32PixelArrayFormat)
             ? 1
             : 0;
}

}  // extern "C"

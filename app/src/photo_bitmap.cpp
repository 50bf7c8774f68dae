// Pitches, block sizes and plane placement of the photo decoder's bitmaps
// and of the bitmap helpers' allocator.
#include "photo_bitmap.h"

#include "app/bitmap_helpers.h"

#include "platform/mmem.h"

namespace opta_app {

namespace {

// Works out how a bitmap's planes share one heap block, then allocates, places or frees that
// block. PlanOf turns a format code into a layout, the size functions derive pitches and total
// bytes from it, and PlaceBlock allocates the block and sets the plane pointers from those
// pitches. Size must therefore be computed before placement. The two allocators differ in the
// formats they accept and in how they size semi-planar images.
enum class Layout { kNone, kOnePlane, kThreePlanes, kNv21, kNv12 };

// The defaults describe an unsupported format. The two chroma flags matter only to kThreePlanes.
struct Plan {
  Layout layout = Layout::kNone;
  int bytesPerPixel = 0;  // one-plane formats
  bool halfChromaWidth = false;
  bool halfChromaRows = false;
};

Plan PlanOf(uint32_t format) {
  Plan p;
  switch (format) {
    case 0x15000454u: case 0x15001454u: case 0x50000010u: case 0x50000210u: case 0x50000410u: case 0x50000610u:
      p.layout = Layout::kOnePlane; p.bytesPerPixel = 2; break;
    case 0x16000777u: case 0x16001777u: case 0x50000000u:
      p.layout = Layout::kOnePlane; p.bytesPerPixel = 3; break;
    case 0x17000777u: case 0x17001777u: case 0x37000777u: case 0x37001777u: case 0x37004777u: case 0x37005777u:
      p.layout = Layout::kOnePlane; p.bytesPerPixel = 4; break;
    case kMpafGray8:
      p.layout = Layout::kOnePlane; p.bytesPerPixel = 1; break;
    case 0x50000800u: p.layout = Layout::kThreePlanes; break;
    case 0x50000801u: p.layout = Layout::kThreePlanes; p.halfChromaRows = true; break;
    case 0x50000810u: p.layout = Layout::kThreePlanes; p.halfChromaWidth = true; break;
    case 0x50000811u: case 0x50000a11u:
      p.layout = Layout::kThreePlanes; p.halfChromaWidth = true; p.halfChromaRows = true; break;
    case kMpafNv21: case kMpafNv21Bt601: p.layout = Layout::kNv21; break;
    case kMpafNv12: p.layout = Layout::kNv12; break;
    default: break;
  }
  return p;
}

constexpr int64_t kMaxBlock = 0x7FFFFFFF;

// Used for both block size and plane offsets, so the two agree. A height of 5 gives 2 rows with
// halved three-plane chroma but 3 for NV21 and NV12.
int64_t ChromaRows(const Plan& p, int64_t h) {
  switch (p.layout) {
    case Layout::kThreePlanes: return p.halfChromaRows ? h / 2 : h;
    case Layout::kNv21: return (h + 1) / 2;
    case Layout::kNv12: return ((h + 1) & ~int64_t{1}) / 2;
    default: return 0;
  }
}

}  // namespace

// Besides returning the size it writes the pitches that PlaceBlock reads. A result of 0 stands for
// an unsupported format, a bad dimension or a block above kMaxBlock.
int64_t MBitmapSize(MBITMAP& b) {
  const Plan p = PlanOf(b.dwPixelArrayFormat);
  if (p.layout == Layout::kNone) return 0;
  const int64_t w = b.lWidth;
  const int64_t h = b.lHeight;
  // Limiting the width to a quarter of kMaxBlock keeps a 4-byte-per-pixel pitch within int32_t and
  // the products below within int64_t.
  if (w < 1 || h < 1 || w > kMaxBlock / 4 || h > kMaxBlock) return 0;
  int64_t size = 0;
  switch (p.layout) {
    case Layout::kOnePlane:
      b.lPitch[0] = static_cast<int32_t>(w * p.bytesPerPixel);
      size = w * p.bytesPerPixel * h;
      break;
    case Layout::kThreePlanes: {
      const int64_t cw = p.halfChromaWidth ? w >> 1 : w;
      b.lPitch[0] = static_cast<int32_t>(w);
      b.lPitch[1] = b.lPitch[2] = static_cast<int32_t>(cw);
      size = w * h + 2 * cw * ChromaRows(p, h);
      break;
    }
    case Layout::kNv21: {
      // An odd width still needs whole VU pairs in each chroma row: the
      // pitch is rounded up to even so the chroma rows fit the block.
      const int64_t pitch = (w + 1) & ~int64_t{1};
      b.lPitch[0] = b.lPitch[1] = b.lPitch[2] = static_cast<int32_t>(pitch);
      size = pitch * h + pitch * ChromaRows(p, h);
      break;
    }
    case Layout::kNv12: {
      const int64_t pitch = (w + 1) & ~int64_t{1};
      // Luma is sized for an even number of rows: 5x3 gives pitch 6, 24 luma bytes and 12 for
      // chroma, 36 in all. NV21 above needs 30.
      const int64_t evenH = (h + 1) & ~int64_t{1};
      b.lPitch[0] = b.lPitch[1] = b.lPitch[2] = static_cast<int32_t>(pitch);
      size = pitch * evenH + pitch * ChromaRows(p, h);
      break;
    }
    case Layout::kNone: break;
  }
  return size <= kMaxBlock ? size : 0;
}

namespace {

// Forgets the old planes without freeing them, so a bitmap that owns a block must go through
// MBitmapFree before it is allocated again.
void ClearLayout(MBITMAP& b) {
  for (int i = 0; i < 3; ++i) {
    b.lPitch[i] = 0;
    b.pPlane[i] = nullptr;
  }
}

// Allocates one zeroed block of size bytes and places the planes in it by
// the pitches already set.
MERR_CODE PlaceBlock(MBITMAP& b, const Plan& p, int64_t size) {
  if (size < 1) {
    for (int32_t& pitch : b.lPitch) pitch = 0;
    return MERR_NO_MEMORY;
  }
  auto* block = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<uint64_t>(size)));
  if (block == nullptr) return MERR_NO_MEMORY;
  MMemSet(block, 0, static_cast<uint64_t>(size));
  b.pPlane[0] = block;
  const int64_t h = b.lHeight;
  switch (p.layout) {
    case Layout::kThreePlanes:
      b.pPlane[1] = block + static_cast<int64_t>(b.lPitch[0]) * h;
      b.pPlane[2] = b.pPlane[1] + static_cast<int64_t>(b.lPitch[1]) * ChromaRows(p, h);
      // A width of 1 with halved chroma gives pitch 0, so there are no chroma samples to point at.
      if (b.lPitch[1] == 0) b.pPlane[1] = b.pPlane[2] = nullptr;
      break;
    case Layout::kNv21:
      b.pPlane[2] = block + static_cast<int64_t>(b.lPitch[0]) * h;
      b.pPlane[1] = b.pPlane[2] + 1;
      break;
    case Layout::kNv12:
      // Chroma follows the h real luma rows, so for an odd height the spare row ends up at the end
      // of the block.
      b.pPlane[1] = block + static_cast<int64_t>(b.lPitch[0]) * h;
      b.pPlane[2] = b.pPlane[1] + 1;
      break;
    default: break;
  }
  return MERR_NONE;
}

// The helpers' allocator lays semi-planar bitmaps out with pitch = width
// and two chroma bytes per pixel of every other row; an odd height keeps
// its last chroma row.
int64_t SemiPlanarHelperSize(MBITMAP& b) {
  const int64_t w = b.lWidth;
  const int64_t h = b.lHeight;
  if (w < 1 || h < 1 || w > kMaxBlock / 4 || h > kMaxBlock) return 0;
  b.lPitch[0] = b.lPitch[1] = b.lPitch[2] = static_cast<int32_t>(w);
  // A 4x2 image takes 8 + 8 = 16 bytes here, against 12 from MBitmapSize.
  const int64_t size = w * h + 2 * w * ((h + 1) / 2);
  return size <= kMaxBlock ? size : 0;
}

}  // namespace

MERR_CODE MBitmapAlloc(MBITMAP& b) {
  ClearLayout(b);
  const Plan p = PlanOf(b.dwPixelArrayFormat);
  if (p.layout == Layout::kNone) return MERR_UNSUPPORTED;
  return PlaceBlock(b, p, MBitmapSize(b));
}

MERR_CODE MyBitmapAlloc(MBITMAP& b) {
  ClearLayout(b);
  const uint32_t format = b.dwPixelArrayFormat;
  const Plan p = PlanOf(format);
  // Two formats that MBitmapAlloc accepts are refused here.
  if (p.layout == Layout::kNone || format == kMpafGray8 || format == kMpafNv21Bt601) return MERR_UNSUPPORTED;
  const bool semiPlanar = p.layout == Layout::kNv21 || p.layout == Layout::kNv12;
  return PlaceBlock(b, p, semiPlanar ? SemiPlanarHelperSize(b) : MBitmapSize(b));
}

// Plane 0 is the start of the only block, so the other planes need no free of their own. They keep
// their old addresses and must not be used afterwards; a second call does nothing.
MERR_CODE MBitmapFree(MBITMAP& b) {
  if (b.pPlane[0] != nullptr) {
    MMemFree(nullptr, b.pPlane[0]);
    b.pPlane[0] = nullptr;
  }
  return MERR_NONE;
}

}  // namespace opta_app

// The opta_app qualifier matters: without it the wrapper would call itself.
MERR_CODE MyBitmapAlloc(MBITMAP& bitmap) { return opta_app::MyBitmapAlloc(bitmap); }
MERR_CODE MyBitmapFree(MBITMAP& bitmap) { return opta_app::MBitmapFree(bitmap); }

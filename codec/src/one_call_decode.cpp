// The one-call decode of MCodec decoder handles: a region of the image at
// a zoom of at most 1 into one caller buffer. The JPEG decoder decodes the
// region's blocks at the reduction just above the zoom and the colour
// converter resizes them; any other decoder decodes the whole image at
// the zoomed size and the region's rows are copied out.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "codec/mimg_info.h"
#include "mcodec_context.h"
#include "platform/mmem.h"

using namespace opta_codec;

namespace {

// MCodec_DecodeData checks the handle and zoom, works out the region in image pixels and in zoomed
// pixels, and picks one of two paths. The JPEG path fills the handle's own band, points into it at
// the region's first pixel and runs a separate resizing converter. The other path decodes into a
// temporary image with the handle's work size swapped for the duration. Both get their pixels
// through ConvertBand, and both change plug-in properties that stay changed afterwards.
constexpr int32_t kKeepBandBytes = 0x8000;
constexpr uint8_t kNoTransparentIndex = 255;

// Right and bottom are exclusive. The four fields are passed to the plug-in as a raw 16-byte
// region property, so their order and size must not change.
struct Region {
  int32_t left, top, right, bottom;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int32_t Round(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }
// Integer division truncates toward zero, so each sign needs its own form: CeilDiv(-7, 4) is -1
// and FloorDiv(-7, 4) is -2.
int32_t CeilDiv(int32_t a, int32_t k) { return a >= 0 ? (a + k - 1) / k : -((-a) / k); }
int32_t FloorDiv(int32_t a, int32_t k) { return a >= 0 ? a / k : -((-a + k - 1) / k); }

Region Zoomed(const Region& r, double zoom) {
  int32_t v[4] = {r.left, r.top, r.right, r.bottom};
  MdUtilsCalcZoomRegion(v, zoom);
  return Region{v[0], v[1], v[2], v[3]};
}

// A small zoom can round a narrow region down to nothing, and the converter needs at least one
// pixel each way.
void AtLeastOnePixel(Region* r) {
  if (r->right <= r->left) r->right = r->left + 1;
  if (r->bottom <= r->top) r->bottom = r->top + 1;
}

// Offsets (rows, bytes) of chroma planes inside the band for a source
// colour, as divisors of dy and dx; false for a colour without a rule.
bool ChromaDivisors(uint32_t color, int32_t* rowDiv, int32_t* colDiv, bool* planar) {
  *planar = true;
  switch (color) {
    case MCOLOR_YUV420: *rowDiv = 2; *colDiv = 2; return true;
    case MCOLOR_YUV440: *rowDiv = 2; *colDiv = 1; return true;
    case MCOLOR_YUV422: *rowDiv = 1; *colDiv = 2; return true;
    case MCOLOR_YUV444: *rowDiv = 1; *colDiv = 1; return true;
    // The divisors stay unwritten here; the caller skips the chroma planes when planar is false.
    case MCOLOR_GRAY8: *planar = false; return true;
    default: return false;
  }
}

// Both geometries start at 0,0 because the caller has already moved the plane pointers to the
// window's first pixel. The caller releases the result, which may be null.
MCC_HANDLE* ResizingConverter(MCODEC_HANDLE h, const Region& dst, const Region& src) {
  MCC_SETTINGS settings;
  std::memset(&settings, 0, sizeof settings);
  settings.dwAlpha = h->alphaSet ? h->alpha : 255;
  MPIXELINFO outPixel, srcPixel;
  MUtilsFormat2MPixel(h->outputColor, &outPixel);
  MUtilsFormat2MPixel(h->sourceColor, &srcPixel);
  outPixel.dwColorID = h->outputColor;
  srcPixel.dwColorID = h->sourceColor;
  const MCC_GEOMETRY dstGeom{0, 0, dst.Width(), dst.Height()};
  const MCC_GEOMETRY srcGeom{0, 0, src.Width(), src.Height()};
  return MCC_Init(h->manager, &settings, &dstGeom, &outPixel, &srcGeom, &srcPixel, 0, 0, 1);
}

void ReleaseBand(MCODEC_HANDLE h) {
  // A band of up to 32768 bytes stays with the handle for reuse; a larger one is freed at once.
  if (h->bandCapacity > kKeepBandBytes) FreeBand(h);
  h->buffersReady = false;
}

// Decodes the blocks under the region at the plug-in's scale into the
// band; `aligned` receives the block-aligned region in image pixels and
// `reduced` the band's region at that scale.
MERR_CODE DecodeBlocks(MCODEC_HANDLE h, Region region, int32_t k, Region* aligned, Region* reduced) {
  // The region is read back at full size, whatever reduction an earlier
  // call left in the plug-in.
  uint32_t fullSize[2] = {static_cast<uint32_t>(region.Width()), static_cast<uint32_t>(region.Height())};
  MERR_CODE res = PluginSetProp(h, MCODEC_PROP_REGION, &region, 16);
  if (res == MERR_NONE) res = PluginSetProp(h, MCODEC_PROP_OUTPUT_SIZE, fullSize, 8);
  if (res == MERR_NONE) res = PluginGetProp(h, MCODEC_PROP_REGION, aligned, 16);
  // Rounding outward keeps each reduced pixel the region touches: left 10 and right 101 at k = 4
  // give 26 - 2 = 24 columns.
  uint32_t size[2] = {static_cast<uint32_t>(CeilDiv(region.right, k) - FloorDiv(region.left, k)),
                      static_cast<uint32_t>(CeilDiv(region.bottom, k) - FloorDiv(region.top, k))};
  if (res == MERR_NONE) res = PluginSetProp(h, MCODEC_PROP_OUTPUT_SIZE, size, 8);
  // The same property now answers in reduced pixels, so this read has to follow the size change,
  // just as the read into `aligned` had to precede it.
  if (res == MERR_NONE) res = PluginGetProp(h, MCODEC_PROP_REGION, reduced, 16);
  if (res != MERR_NONE) return res;
  MCC_Release(h->converter);
  // Cleared so that the released converter cannot be used or released a second time through the
  // handle.
  h->converter = nullptr;
  res = PrepareBand(h, reduced->Height());
  if (res != MERR_NONE) return res;
  int32_t lines = reduced->Height();
  return ConvertBand(h, h->band, h->bandPitches, nullptr, &lines);
}

MERR_CODE DecodeDataJpeg(MCODEC_HANDLE h, Region region, Region zoomed, uint8_t* out, uint32_t outPitch,
                         double zoom) {
  // Stops at the strongest reduction that is still no smaller than the zoom, so the converter has
  // only to shrink. For zoom 0.3, 1/8 and 1/4 are too small and k ends at 2; for 0.25 it ends at
  // 4.
  int32_t k = 8;
  while (k > 1 && 1.0 / k < zoom) k /= 2;
  const double d = 1.0 / k;
  const int32_t W = static_cast<int32_t>(h->imageSize.width), H = static_cast<int32_t>(h->imageSize.height);
  // A region must start inside the image, but one that runs over the right or bottom edge is cut
  // below.
  if (region.left >= W || region.top >= H || region.left < 0 || region.top < 0) return MERR_INVALID_PARAM;
  if (region.right > W) {
    region.right = W;
    // The output shrinks with the cut: with W = 100, left 60, right 140 and zoom 0.5, the
    // remaining 40 columns become 20.
    zoomed.right = zoomed.left + Round((W - region.left) * zoom);
  }
  if (region.bottom > H) {
    region.bottom = H;
    zoomed.bottom = zoomed.top + Round((H - region.top) * zoom);
  }
  AtLeastOnePixel(&zoomed);
  if (region.right <= region.left || region.bottom <= region.top) return MERR_INVALID_PARAM;
  int32_t rowDiv = 1, colDiv = 1;
  bool planar = false;
  Region aligned{}, reduced{};
  MERR_CODE res = DecodeBlocks(h, region, k, &aligned, &reduced);
  if (res == MERR_NONE && !ChromaDivisors(h->sourceColor, &rowDiv, &colDiv, &planar)) res = MERR_UNSUPPORTED;
  if (res != MERR_NONE) {
    ReleaseBand(h);
    return res;
  }
  // Distance from the band's first pixel to the region's, in reduced pixels: left 20, aligned left
  // 16 and k = 2 give dx = 2.
  const int32_t dx = Round((region.left - aligned.left) * d), dy = Round((region.top - aligned.top) * d);
  Region source = Zoomed(region, d);
  // The source window stays inside the band.
  source.right = source.left + std::min(source.Width(), reduced.Width() - dx);
  source.bottom = source.top + std::min(source.Height(), reduced.Height() - dy);
  AtLeastOnePixel(&source);
  // dx is added as a byte count, which relies on one byte per sample in the colours ChromaDivisors
  // accepts. The row product is widened first so that it cannot overflow 32 bits.
  uint8_t* src[3] = {h->band[0] + static_cast<int64_t>(dy) * h->bandPitches[0] + dx, nullptr, nullptr};
  // For MCOLOR_YUV420, dy = 6 and dx = 10 lead to chroma row 3, column 5.
  for (int c = 1; c < 3 && planar; ++c)
    src[c] = h->band[c] + static_cast<int64_t>(dy / rowDiv) * h->bandPitches[c] + dx / colDiv;
  MCC_HANDLE* conv = ResizingConverter(h, zoomed, source);
  if (conv == nullptr) {
    res = MERR_UNSUPPORTED;
  } else {
    uint8_t* dst[3] = {out, nullptr, nullptr};
    int32_t dstPitches[3] = {static_cast<int32_t>(outPitch), 0, 0};
    const MCC_RECT rect{0, 0, zoomed.Width(), zoomed.Height()};
    res = MCC_Process(conv, dst, &rect, dstPitches, nullptr, src, h->bandPitches);
    MCC_Release(conv);
  }
  // The source pointers lead into the band, so it can be released only after MCC_Process has
  // returned.
  ReleaseBand(h);
  return res;
}

MERR_CODE DecodeDataGeneric(MCODEC_HANDLE h, Region zoomed, uint8_t* out, uint32_t outPitch, double zoom) {
  const uint64_t wholeImage = 1;
  uint64_t option = wholeImage;
  // The result is ignored, so a plug-in that refuses this option still decodes.
  PluginSetProp(h, MCODEC_PROP_BMP_DECODE_OPT, &option, 8);
  MCODEC_SIZE size{static_cast<uint32_t>(Round(h->imageSize.width * zoom)),
                   static_cast<uint32_t>(Round(h->imageSize.height * zoom))};
  if (size.width < 1) size.width = 1;
  if (size.height < 1) size.height = 1;
  MERR_CODE res = PluginSetProp(h, MCODEC_PROP_OUTPUT_SIZE, &size, 8);
  if (res != MERR_NONE) return res;
  uint32_t passes = 0;
  // Passes are decoded one after another into the same image. A plug-in that does not answer gets
  // a single pass.
  if (PluginGetProp(h, MCODEC_PROP_INTERLACE_PASSES, &passes, 4) == MERR_NONE) {
    uint8_t none = kNoTransparentIndex;
    MCodec_SetProp(h, MCODEC_PROP_TRANS_INDEX, &none, 1);
  } else {
    passes = 1;
  }
  const uint32_t bits = MdUtilsGetColorDepth(h->outputColor);
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, which gives 16 bytes.
  const uint64_t pitch = ((uint64_t(size.width) * bits + 31) >> 5) * 4;
  const uint64_t bytes = pitch * size.height;
  // The limit keeps the pitch and the byte count within the 32-bit values they are cast to.
  if (bits == 0 || bytes > 0x7FFFFFFF) return MERR_UNSUPPORTED;
  uint8_t* image = static_cast<uint8_t*>(MMgrAlloc(h->mgr, static_cast<uint32_t>(bytes)));
  if (image == nullptr) return MERR_NO_MEMORY;
  MMemSet(image, 0, static_cast<int64_t>(bytes));
  // Put back after the loop whether or not a pass failed; no return lies between the swap and the
  // restore.
  const MCODEC_SIZE saved = h->workSize;
  h->workSize = size;
  for (uint32_t pass = 0; pass < passes && res == MERR_NONE; ++pass) {
    uint8_t* planes[3] = {image, nullptr, nullptr};
    int32_t pitches[3] = {static_cast<int32_t>(pitch), 0, 0};
    // Set anew for each pass, because ConvertBand receives its address and may change it.
    int32_t lines = static_cast<int32_t>(size.height);
    res = ConvertBand(h, planes, pitches, nullptr, &lines);
  }
  h->workSize = saved;
  // Only the zoomed region's own bytes of each row are copied.
  const int32_t right = std::min(zoomed.right, static_cast<int32_t>(size.width));
  const int32_t bottom = std::min(zoomed.bottom, static_cast<int32_t>(size.height));
  // This path has not cut the region to the image, so the edges are clamped here before they index
  // the rows.
  const int32_t left = std::max(zoomed.left, 0), top = std::max(zoomed.top, 0);
  if (res == MERR_NONE && right > left) {
    const uint64_t from = uint64_t(left) * bits / 8;
    uint64_t count = (uint64_t(right - left) * bits + 7) / 8;
    // Keeps a row from spilling into the next one when the caller's pitch is shorter than the
    // region.
    if (count > outPitch) count = outPitch;
    for (int32_t y = top; y < bottom; ++y)
      std::memcpy(out + uint64_t(y - top) * outPitch, image + uint64_t(y) * pitch + from, count);
  }
  MMgrFree(h->mgr, image);
  return res;
}

}  // namespace

MERR_CODE MCodec_DecodeData(MCODEC_HANDLE h, const MCODEC_RECT* region, uint8_t* out, uint32_t outPitch,
                            double zoom) {
  if (h == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  // Written as a negation so that a NaN zoom fails here too; zero and negative zooms are caught by
  // the next test.
  if (h->plugin == nullptr || h->isDecoder == 0 || !(zoom <= 1.0)) return MERR_BAD_STATE;
  if (!(zoom > 0.0)) return MERR_INVALID_PARAM;
  MCODEC_SIZE size{};
  MERR_CODE res = PluginGetProp(h, MCODEC_PROP_IMAGE_SIZE, &size, 8);
  if (res != MERR_NONE) return res;
  Region r{0, 0, static_cast<int32_t>(size.width), static_cast<int32_t>(size.height)};
  if (region != nullptr) r = Region{region->left, region->top, region->right, region->bottom};
  if (r.right <= r.left || r.bottom <= r.top) return MERR_INVALID_PARAM;
  Region zoomed = Zoomed(r, zoom);
  AtLeastOnePixel(&zoomed);
  // The JPEG path needs the unzoomed region as well, to choose blocks and to cut at the image
  // edge.
  if (h->componentId == MCODEC_COMPID_JPEG_DECODER) return DecodeDataJpeg(h, r, zoomed, out, outPitch, zoom);
  return DecodeDataGeneric(h, zoomed, out, outPitch, zoom);
}

// ImagePreprocess_ScaleCropImage and the exported kernel entry points:
// argument checks, the crop trimmed to whole 2k x 2k blocks, geometry
// checks against the planes read and written, and the choice of kernel.
#include "registration/image_resample.h"
#include "resample_internal.h"
#include "resample_taps.h"

namespace opta_reg {

// Shrinks a cropped region by a whole factor k, turning each source layout into three full-size
// planes, or grey into a single plane. Both ways in follow one path: trim the crop, check the
// trimmed crop against the source and destination, then run a kernel. The general entry takes the
// layout from the source's format field and reports errors, while the per-factor entries have
// layout and k fixed by name and return silently on failure. RunKernel tests nothing itself, so
// the checks must come first and on the same crop. No state is kept between calls.
bool LayoutOfFormat(uint32_t format, SourceLayout* layout) {
  switch (format) {
    case QSVL_FORMAT_UYVY: *layout = SourceLayout::kUyvy; return true;
    case QSVL_FORMAT_I420: *layout = SourceLayout::kI420; return true;
    case QSVL_FORMAT_I422H: *layout = SourceLayout::kI422H; return true;
    case QSVL_FORMAT_I444: *layout = SourceLayout::kI444; return true;
    case QSVL_FORMAT_GRAY: *layout = SourceLayout::kGrey; return true;
    case QSVL_FORMAT_NV12: *layout = SourceLayout::kNv12; return true;
    case QSVL_FORMAT_NV21: *layout = SourceLayout::kNv21; return true;
    // *layout stays unset here, so a caller must test the result before reading it.
    default: return false;
  }
}

// Right and bottom are inclusive. Left and top stay put, so the cut falls on the right and bottom
// edges. False means that not even one block fits in some direction; *crop is overwritten all the
// same. Needs k >= 1, because the block size is a divisor, and does not test the crop against the
// image.
bool TrimCrop(const QSVL_OFFSCREEN& src, const MRECT* rect, int k, Crop* crop) {
  if (rect) {
    *crop = {rect->left, rect->top, rect->right, rect->bottom};
  } else {
    *crop = {0, 0, int64_t(src.i32Width) - 1, int64_t(src.i32Height) - 1};
  }
  // Sides that are multiples of 2k give even output sides. At k = 3 a width of 640 holds 106
  // blocks of 6, so 636 columns remain and the output is 212 wide.
  const int64_t block = 2 * int64_t(k);
  const int64_t w_blocks = crop->Width() / block;
  const int64_t h_blocks = crop->Height() / block;
  crop->right = crop->left + w_blocks * block - 1;
  crop->bottom = crop->top + h_blocks * block - 1;
  return w_blocks > 0 && h_blocks > 0;
}

namespace {

// Judges only the pointer and the pitch; rows have to be checked against the image height by the
// caller.
bool PlaneHolds(const QSVL_OFFSCREEN& img, int p, int64_t row_bytes) {
  return img.ppu8Plane[p] != nullptr && int64_t(img.pi32Pitch[p]) >= row_bytes;
}

}  // namespace

// Expects a crop that TrimCrop accepted: the chroma and output sizes below divide without
// remainder only then.
MERR_CODE CheckGeometry(SourceLayout layout, const QSVL_OFFSCREEN& src, const QSVL_OFFSCREEN& dst,
                        const Crop& crop, int k) {
  if (src.i32Width <= 0 || src.i32Height <= 0) return MERR_INVALID_PARAM;
  // Tested after the trim, so a rectangle reaching past the edge can still pass: 642 columns from
  // 0 at k = 4 are cut to 640, which fits a source 640 wide.
  if (crop.left < 0 || crop.top < 0 || crop.right >= src.i32Width || crop.bottom >= src.i32Height)
    return MERR_INVALID_PARAM;
  const int64_t luma_bytes = crop.right + 1;
  // Highest chroma column and row the subsampled kernels read, against
  // chroma planes of half the width (and half the height for 4:2:0),
  // rounded down. Columns: the chroma under the crop's last luma column.
  // Rows: k = 1 widens to even rows, k = 2 reads chroma under even crop
  // rows, k >= 3 under the last tap row.
  const int64_t chroma_col = (crop.left >> 1) + crop.Width() / 2 - 1;
  // The first part is the start of the last group of k rows, row 9 for 12 rows from 0 at k = 3;
  // the last tap offset is added to it.
  int64_t last_luma_row = crop.top + (crop.Height() / k - 1) * k + TapsFor(k).off[TapsFor(k).n - 1];
  if (k == 1) last_luma_row = ((crop.bottom + 1) >> 1) * 2 - 1;
  // For crop rows 0 to 7 this gives row 6, hence chroma row 3.
  if (k == 2) last_luma_row = crop.bottom - 1;
  const bool chroma_cols_inside = chroma_col < (src.i32Width >> 1);
  // Rounding down matters for odd sizes: a source 5 rows high counts as having 2 chroma rows, so a
  // read of chroma row 2 is refused.
  const bool chroma_rows_inside = (last_luma_row >> 1) < (src.i32Height >> 1);
  // A packed row holds the macropixel of the crop's last pixel.
  const int64_t packed_bytes = 4 * ((crop.right >> 1) + 1);
  // Starts false so that a layout without a case is refused.
  bool ok = false;
  switch (layout) {
    case SourceLayout::kGrey: ok = PlaneHolds(src, 0, luma_bytes); break;
    case SourceLayout::kI444:
      ok = PlaneHolds(src, 0, luma_bytes) && PlaneHolds(src, 1, luma_bytes) &&
           PlaneHolds(src, 2, luma_bytes);
      break;
    case SourceLayout::kUyvy: ok = PlaneHolds(src, 0, packed_bytes); break;
    case SourceLayout::kNv12:
    case SourceLayout::kNv21:
      // The chroma pairs share plane 1, two bytes per column, so a last column of 319 needs a
      // pitch of 640.
      ok = PlaneHolds(src, 0, luma_bytes) && chroma_cols_inside && chroma_rows_inside &&
           PlaneHolds(src, 1, 2 * (chroma_col + 1));
      break;
    case SourceLayout::kI420:
    case SourceLayout::kI422H:
      // kI422H skips the row test because its chroma is halved in width only.
      ok = PlaneHolds(src, 0, luma_bytes) && chroma_cols_inside &&
           (layout == SourceLayout::kI422H || chroma_rows_inside) &&
           PlaneHolds(src, 1, chroma_col + 1) && PlaneHolds(src, 2, chroma_col + 1);
      break;
  }
  if (!ok) return MERR_INVALID_PARAM;

  const int64_t out_w = crop.Width() / k;
  const int64_t out_h = crop.Height() / k;
  if (dst.i32Width < out_w || dst.i32Height < out_h) return MERR_INVALID_PARAM;
  // Grey writes plane 0 alone, so the other destination planes may be null.
  const int planes = layout == SourceLayout::kGrey ? 1 : 3;
  for (int p = 0; p < planes; ++p)
    if (!PlaneHolds(dst, p, out_w)) return MERR_INVALID_PARAM;
  return MERR_NONE;
}

void RunKernel(SourceLayout layout, int k, const QSVL_OFFSCREEN& src, QSVL_OFFSCREEN& dst,
               const Crop& crop) {
  switch (layout) {
    case SourceLayout::kGrey:
      ResampleGrey(k, src.ppu8Plane[0], src.pi32Pitch[0], dst.ppu8Plane[0], dst.pi32Pitch[0], crop);
      return;
    case SourceLayout::kI444:
      // Chroma has full resolution here, so each plane is resampled like a grey one with the same
      // crop.
      for (int p = 0; p < 3; ++p)
        ResampleGrey(k, src.ppu8Plane[p], src.pi32Pitch[p], dst.ppu8Plane[p], dst.pi32Pitch[p], crop);
      return;
    case SourceLayout::kUyvy: ResampleUyvy(k, src, dst, crop); return;
    case SourceLayout::kI422H: ResampleI422H(k, src, dst, crop); return;
    // Takes kI420, kNv12 and kNv21; the layout is passed on because their chroma is stored
    // differently.
    default: ResampleYuv420(k, layout, src, dst, crop); return;
  }
}

namespace {

// A direct kernel call: the dispatcher's trim and geometry checks for the
// kernel's own layout; nothing is written when they fail.
void RunDirect(SourceLayout layout, int k, const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst,
               const MRECT* rect) {
  // The source's format field is not consulted, so the caller must choose the entry that matches
  // the data.
  if (!src || !dst) return;
  Crop crop;
  if (!TrimCrop(*src, rect, k, &crop)) return;
  if (CheckGeometry(layout, *src, *dst, crop, k) != MERR_NONE) return;
  RunKernel(layout, k, *src, *dst, crop);
}

}  // namespace
}  // namespace opta_reg

extern "C" {

OPTA_API MERR_CODE ImagePreprocess_ScaleCropImage(const QSVL_OFFSCREEN* src, QSVL_OFFSCREEN* dst,
                                                  const MRECT* rect, int32_t k) {
  using namespace opta_reg;
  // k is tested before TrimCrop divides by it.
  if (!src || !dst || k < 1) return MERR_INVALID_PARAM;
  if (dst->u32PixelArrayFormat != QSVL_FORMAT_I444) return MERR_INVALID_PARAM;
  SourceLayout layout;
  if (!LayoutOfFormat(src->u32PixelArrayFormat, &layout)) return MERR_UNSUPPORTED;
  if (k > MaxFactor(layout)) return MERR_UNSUPPORTED;
  Crop crop;
  // A crop smaller than one block is not an error: 7 columns at k = 4 succeed with dst untouched.
  if (!TrimCrop(*src, rect, k, &crop)) return MERR_NONE;
  const MERR_CODE check = CheckGeometry(layout, *src, *dst, crop, k);
  if (check != MERR_NONE) return check;
  RunKernel(layout, k, *src, *dst, crop);
  return MERR_NONE;
}

// K is pasted into the function name, so it must be a plain number.
#define OPTA_RESAMPLE_ENTRY(K, NAME, LAYOUT)                                                  \
  OPTA_API void ImagePreprocess_ResampleImage##K##_##NAME(const QSVL_OFFSCREEN* src,           \
                                                          QSVL_OFFSCREEN* dst, const MRECT* crop) { \
    opta_reg::RunDirect(opta_reg::SourceLayout::LAYOUT, K, src, dst, crop);                   \
  }
#define OPTA_RESAMPLE_ENTRIES_1_TO_8(NAME, LAYOUT)                                 \
  OPTA_RESAMPLE_ENTRY(1, NAME, LAYOUT) OPTA_RESAMPLE_ENTRY(2, NAME, LAYOUT)        \
  OPTA_RESAMPLE_ENTRY(3, NAME, LAYOUT) OPTA_RESAMPLE_ENTRY(4, NAME, LAYOUT)        \
  OPTA_RESAMPLE_ENTRY(5, NAME, LAYOUT) OPTA_RESAMPLE_ENTRY(6, NAME, LAYOUT)        \
  OPTA_RESAMPLE_ENTRY(7, NAME, LAYOUT) OPTA_RESAMPLE_ENTRY(8, NAME, LAYOUT)
#define OPTA_RESAMPLE_ENTRIES_1_TO_14(NAME, LAYOUT)                                \
  OPTA_RESAMPLE_ENTRIES_1_TO_8(NAME, LAYOUT)                                       \
  OPTA_RESAMPLE_ENTRY(9, NAME, LAYOUT) OPTA_RESAMPLE_ENTRY(10, NAME, LAYOUT)       \
  OPTA_RESAMPLE_ENTRY(11, NAME, LAYOUT) OPTA_RESAMPLE_ENTRY(12, NAME, LAYOUT)      \
  OPTA_RESAMPLE_ENTRY(13, NAME, LAYOUT) OPTA_RESAMPLE_ENTRY(14, NAME, LAYOUT)

OPTA_RESAMPLE_ENTRIES_1_TO_8(GrayToGray, kGrey)
OPTA_RESAMPLE_ENTRIES_1_TO_8(I444ToI444, kI444)
OPTA_RESAMPLE_ENTRIES_1_TO_14(UYVYToI444, kUyvy)
OPTA_RESAMPLE_ENTRIES_1_TO_14(I420ToI444, kI420)
OPTA_RESAMPLE_ENTRIES_1_TO_14(NV12ToI444, kNv12)
OPTA_RESAMPLE_ENTRIES_1_TO_14(NV21ToI444, kNv21)
OPTA_RESAMPLE_ENTRIES_1_TO_14(I422HToI444, kI422H)

}  // extern "C"

// Cropping: a rectangle of a scaled JPEG re-encoded into a new file band
// by band, and a rectangle of a scaled image loaded into a bitmap.
#include <algorithm>

#include "codec/mcolor_ids.h"
#include "codec/mimg_info.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_load.h"
#include "imageutils/mdutils_save.h"
#include "imageutils/mdutils_transform.h"
#include "load_internals.h"
#include "postprocess/mpaf_formats.h"
#include "result_codes.h"
#include "save_internals.h"

namespace {

using opta_imageutils::Decoder;
using opta_imageutils::Encoder;
using opta_imageutils::Narrow;
using opta_imageutils::kBandRows;

// Handed to the encoder by address with a size of 4 bytes, so it has to stay a 32-bit integer.
constexpr int32_t kCropQuality = 90;

// One even edge is enough to make this false. Both crop functions adjust such a rectangle, but
// differently: the file crop shortens it, the bitmap load shifts it.
bool AllOdd(const MRECT* r) {
  return (r->left & 1) && (r->top & 1) && (r->right & 1) && (r->bottom & 1);
}

// Looks only at the top four bits: 0x16000777 gives 1 and passes, 0x70000002 gives 7 and fails.
bool IsRgbCode(uint32_t code) {
  const uint32_t family = code >> 28;
  return family == 1 || family == 3;
}

// The rectangle is in coordinates of the scaled picture, with right and bottom exclusive; the 16
// bytes are its four 32-bit edges.
MERR_CODE SetRegion(Decoder* dec, const MRECT& r) {
  const MCODEC_RECT region{r.left, r.top, r.right, r.bottom};
  return dec->Set(MCODEC_PROP_ZOOM_REGION, &region, 16);
}

// Band after band of the decoded rectangle into the encoder.
MERR_CODE CropBands(QMCM_HANDLE manager, Decoder* dec, const MRECT& rect, uint32_t colour,
                    uint32_t outputType, MStream* destination) {
  // The rectangle must already have its final edges here, because the encoder is created with this
  // size and the bands have to add up to exactly this height.
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  Encoder enc;
  MERR_CODE res = enc.Create(manager, destination, static_cast<uint32_t>(width),
                             static_cast<uint32_t>(height), colour, outputType);
  if (res == MERR_NONE && outputType == MD_FILETYPE_JPEG)
    res = enc.Set(MCODEC_PROP_JPEG_QUALITY, &kCropQuality, 4);
  if (res != MERR_NONE) return res;
  MBITMAP band{};
  band.dwPixelArrayFormat = MdUtilsOldColorID2New(colour);
  band.lWidth = width;
  // Two rows more than a band: a band starting on an odd row spans one
  // chroma row more than half its rows (the one it shares with the row
  // above), and the decoder writes it.
  band.lHeight = kBandRows + 2;
  // With bands of 16 rows and chroma at half height, rows 5 to 20 touch chroma rows 2 to 10. That
  // is nine rows instead of eight, and 18 luma rows make room for nine.
  res = MdBitmapAlloc(&band);
  // A rectangle from row 5 to 40 is handled as 5-21, 21-37 and 37-40 with 16-row bands. A failed
  // allocation skips the loop and goes straight to the cleanup.
  for (int32_t top = rect.top; res == MERR_NONE && top < rect.bottom; top += kBandRows) {
    const MRECT part{rect.left, top, rect.right, std::min(top + kBandRows, rect.bottom)};
    // The region moves with every band, so each decode starts at row 0 of the reused buffer.
    res = SetRegion(dec, part);
    uint32_t firstRow = 0;
    int32_t lines = part.bottom - part.top;
    if (res == MERR_NONE)
      res = MCodec_DecodeScanlines(dec->handle(), band.pPlane, band.lPitch, &firstRow, &lines);
    // Only the band's real rows are encoded. The two spare rows, and the unused part of the buffer
    // in a short last band, never reach the file.
    if (res == MERR_NONE) res = enc.Encode(band.pPlane, band.lPitch, part.bottom - part.top);
  }
  MdBitmapFree(&band);
  return res;
}

// Crops a JPEG source into a BMP, JPEG or PNG stream. *rect is both input and output: it may come
// back smaller, and then describes the picture really written.
MERR_CODE JpgFileCrop(QMCM_HANDLE manager, MStream* source, int32_t width, int32_t height,
                      MRECT* rect, uint32_t outputType, MStream* destination) {
  if (manager == nullptr || source == nullptr || destination == nullptr || rect == nullptr ||
      width < 1 || height < 1 || !MdUtilIsRectValid(rect, width, height))
    return MERR_INVALID_PARAM;
  if (outputType != MD_FILETYPE_BMP && outputType != MD_FILETYPE_JPEG &&
      outputType != MD_FILETYPE_PNG)
    return MERR_INVALID_PARAM;
  uint32_t type = 0;
  MERR_CODE res = MdGetImgFileFormat(manager, source, &type);
  if (res != MERR_NONE) return res;
  if (type != MD_FILETYPE_JPEG) return MERR_INVALID_PARAM;

  // Put back only if the crop fails. After success the source stays wherever decoding left it, so
  // a caller who goes on reading must seek first.
  const int64_t position = MStreamTell(source);
  // The lambda ends the decoder's life before the seek below touches the same stream.
  res = [&]() -> MERR_CODE {
    if (MStreamSeek(source, MSTREAM_SEEK_BEGIN, 0) != 0) return MERR_STREAM_SEEK;
    Decoder dec;
    MERR_CODE r = dec.Create(manager, source);
    if (r != MERR_NONE) return r;
    // The rectangle loses a column and a row: 1,1,5,5 becomes 1,1,4,4, so the output is 3 x 3
    // instead of 4 x 4. It can't become empty, because two odd edges of a non-empty rectangle are
    // at least 2 apart.
    if (AllOdd(rect)) {
      rect->right -= 1;
      rect->bottom -= 1;
    }
    const MCODEC_SIZE out{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    const uint32_t resample = MCODEC_RESAMPLE_BILINEAR;
    uint32_t colour = 0;
    // Region and output size are set before the colour, as in the resizing code. CropBands later
    // replaces this region with one band at a time.
    r = SetRegion(&dec, *rect);
    if (r == MERR_NONE) r = dec.Set(MCODEC_PROP_OUTPUT_SIZE, &out, 8);
    if (r == MERR_NONE) r = dec.Set(MCODEC_PROP_RESAMPLE, &resample, 4);
    if (r == MERR_NONE) r = dec.Get(MCODEC_PROP_SOURCE_COLOR, &colour, 4);
    if (r != MERR_NONE) return r;
    // JPEG output keeps the source's own colour layout, so the samples pass from decoder to
    // encoder without conversion. BMP and PNG output is decoded to 16-bit RGB instead.
    if (outputType != MD_FILETYPE_JPEG) colour = MdUtilPixelFormatNew2Old(MPAF_RGB16_R5G6B5);
    r = dec.Set(MCODEC_PROP_COLOR, &colour, 4);
    if (r != MERR_NONE) return r;
    return CropBands(manager, &dec, *rect, colour, outputType, destination);
  }();
  if (res != MERR_NONE) MStreamSeek(source, MSTREAM_SEEK_BEGIN, position);
  return res;
}

// The rectangle of the JPEG scaled to W x H, straight into a target of the
// rectangle's size or through a bitmap of that size resampled into it.
MERR_CODE CropJpegInto(QMCM_HANDLE manager, Decoder* dec, const MRECT& rect, MBITMAP* target) {
  const int32_t rw = rect.right - rect.left, rh = rect.bottom - rect.top;
  MBITMAP temp{};
  MBITMAP* into = target;
  // The decoder's region is already the rectangle, so what it delivers is exactly rw x rh. For a
  // 100 x 50 rectangle and a 50 x 25 bitmap, the pixels are decoded at 100 x 50 and then
  // resampled.
  if (target->lWidth != rw || target->lHeight != rh) {
    temp.dwPixelArrayFormat = target->dwPixelArrayFormat;
    temp.lWidth = rw;
    temp.lHeight = rh;
    const MERR_CODE r = MdBitmapAlloc(&temp);
    if (r != MERR_NONE) return r;
    into = &temp;
  }
  uint32_t firstRow = 0;
  int32_t lines = rh;
  MERR_CODE res = MCodec_DecodeScanlines(dec->handle(), into->pPlane, into->lPitch, &firstRow, &lines);
  if (res == MERR_NONE && into == &temp) res = MdBitmapResample(manager, &temp, target);
  // Harmless when the target was decoded directly, since temp is then still zeroed and owns
  // nothing.
  MdBitmapFree(&temp);
  return res;
}

// Other types: the whole image scaled to W x H (or the size the decoder
// reports it will deliver); the rectangle is carried into those
// coordinates and copied into the whole target.
MERR_CODE CropOtherInto(QMCM_HANDLE manager, Decoder* dec, uint32_t fileType, int32_t width,
                        int32_t height, MRECT* rect, MBITMAP* target) {
  // The settings are applied after LoadWithCrop has set the output size, which the PNG branch
  // reads back into delivered.
  uint32_t passes = 1;
  MCODEC_SIZE delivered{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  MERR_CODE res = opta_imageutils::ApplyTypeSettings(dec, fileType, &passes, &delivered);
  if (res != MERR_NONE) return res;
  opta_imageutils::Delivery d;
  d.width = static_cast<int32_t>(delivered.width);
  d.height = static_cast<int32_t>(delivered.height);
  const bool gif = fileType == MD_FILETYPE_GIF;
  const bool whole = rect->left == 0 && rect->top == 0 && rect->right == width &&
                     rect->bottom == height;
  // The direct way needs all three to agree: the rectangle covers the whole scaled image, the
  // bitmap has that size, and the decoder delivers it. Otherwise the image goes through a
  // temporary.
  if (whole && target->lWidth == width && target->lHeight == height &&
      d.width == width && d.height == height) {
    // No fill here: LoadWithCrop has already set the target to 0xFF for a GIF. The temporary
    // further down is new and needs its own.
    if (gif) {
      opta_imageutils::FrameRecord frame{};
      res = opta_imageutils::ReadFrame(dec, &d, &frame);
      if (res == MERR_NONE && !(width > d.width && height > d.height)) d.lineByLine = true;
    }
    for (uint32_t pass = 0; pass < passes && res == MERR_NONE; ++pass)
      res = opta_imageutils::Deliver(dec, target, d);
    return res;
  }
  MBITMAP temp{};
  temp.dwPixelArrayFormat = target->dwPixelArrayFormat;
  // The full delivered size, stored before ReadFrame narrows d to the frame; the scale factors
  // below rely on it too.
  temp.lWidth = d.width;
  temp.lHeight = d.height;
  res = MdBitmapAlloc(&temp);
  if (res == MERR_NONE && gif) {
    opta_imageutils::FrameRecord frame{};
    res = opta_imageutils::ReadFrame(dec, &d, &frame);
    if (res == MERR_NONE && !(temp.lWidth > d.width && temp.lHeight > d.height)) d.lineByLine = true;
    opta_imageutils::FillWithFF(&temp);
  }
  for (uint32_t pass = 0; pass < passes && res == MERR_NONE; ++pass)
    res = opta_imageutils::Deliver(dec, &temp, d);
  if (res == MERR_NONE) {
    // 16.16 scale from W x H to the delivered size, each edge rounded and
    // kept inside the delivered image.
    const int64_t xs = (static_cast<int64_t>(temp.lWidth) << 16) / width;
    // For an image 200 wide delivered 100 wide the factor is 32768, and an edge at 51 becomes (51
    // * 32768 + 32768) >> 16 = 26. The division truncates, but the rounding makes up for it: for
    // 300 to 100 the factor is 21845, and edge 300 still lands on 100.
    const int64_t ys = (static_cast<int64_t>(temp.lHeight) << 16) / height;
    auto scale = [](int32_t v, int64_t s, int32_t limit) {
      const int64_t e = (v * s + 0x8000) >> 16;
      return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(e, limit)));
    };
    // Computed before *rect is overwritten with the target's full extent. The caller therefore
    // gets back a rectangle in bitmap coordinates, not the one passed in.
    const MRECT from{scale(rect->left, xs, temp.lWidth), scale(rect->top, ys, temp.lHeight),
                     scale(rect->right, xs, temp.lWidth), scale(rect->bottom, ys, temp.lHeight)};
    *rect = MRECT{0, 0, target->lWidth, target->lHeight};
    res = MdBitmapCropRotFlipResample(manager, &temp, target, &from, rect, 0, 0);
  }
  MdBitmapFree(&temp);
  return res;
}

// Loads a rectangle of the image, scaled to width x height, into the bitmap. A JPEG decodes just
// that region, while other types are decoded whole and cropped afterwards. As in Load, a failure
// frees only memory allocated here.
MERR_CODE LoadWithCrop(QMCM_HANDLE manager, MStream* stream, int32_t width, int32_t height,
                       MRECT* rect, MBITMAP* bitmap) {
  if (manager == nullptr || stream == nullptr || rect == nullptr || width < 1 || height < 1 ||
      !MdUtilIsRectValid(rect, width, height) || bitmap == nullptr ||
      bitmap->dwPixelArrayFormat == 0)
    return MERR_INVALID_PARAM;
  uint32_t type = 0;
  MERR_CODE res = MdGetImgFileFormat(manager, stream, &type);
  if (res != MERR_NONE) return res;
  if (!MdUtils_bSupportedFileFormat(type)) return MERR_INVALID_PARAM;
  const bool jpeg = type == MD_FILETYPE_JPEG;
  // Types other than JPEG need a target with an RGB code, because the whole image is decoded in
  // that format and then cropped and resampled.
  if (!jpeg && (!IsRgbCode(bitmap->dwPixelArrayFormat) ||
                opta_imageutils::IsYuvTarget(bitmap->dwPixelArrayFormat)))
    return MERR_INVALID_PARAM;

  opta_imageutils::StreamPosition keep(stream);
  if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, 0) != 0) return MERR_STREAM_SEEK;
  Decoder dec;
  res = dec.Create(manager, stream);
  if (res != MERR_NONE) return res;
  // The rectangle moves one column left and keeps its size: 1,1,5,5 becomes 0,1,4,5. An odd left
  // edge of at least 1 can't drop below 0. The shift must come before SetRegion, and the caller
  // sees it in *rect.
  if (jpeg && AllOdd(rect)) {
    rect->left -= 1;
    rect->right -= 1;
  }
  bool allocated = false;
  // An unset size is taken from the rectangle, not from the file or the scaled image. If either
  // side is missing, both are replaced.
  if (bitmap->lWidth < 1 || bitmap->lHeight < 1) {
    bitmap->lWidth = rect->right - rect->left;
    bitmap->lHeight = rect->bottom - rect->top;
  }
  if (bitmap->pPlane[0] == nullptr) {
    res = MdBitmapAlloc(bitmap);
    if (res != MERR_NONE) {
      MdBitmapFree(bitmap);
      return res;
    }
    allocated = true;
  }
  // This is the size of the whole scaled image. The rectangle is expressed in the same
  // coordinates, so the two must not be mixed up.
  const MCODEC_SIZE out{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  const uint32_t resample = MCODEC_RESAMPLE_BILINEAR;
  const uint32_t colour = MdUtilPixelFormatNew2Old(bitmap->dwPixelArrayFormat);
  if (jpeg) res = SetRegion(&dec, *rect);
  if (res == MERR_NONE) res = dec.Set(MCODEC_PROP_OUTPUT_SIZE, &out, 8);
  // Done before decoding, because a GIF frame may leave parts of the bitmap unwritten.
  if (res == MERR_NONE && type == MD_FILETYPE_GIF) opta_imageutils::FillWithFF(bitmap);
  if (res == MERR_NONE) res = dec.Set(MCODEC_PROP_RESAMPLE, &resample, 4);
  if (res == MERR_NONE) res = dec.Set(MCODEC_PROP_COLOR, &colour, 4);
  if (res == MERR_NONE)
    res = jpeg ? CropJpegInto(manager, &dec, *rect, bitmap)
               : CropOtherInto(manager, &dec, type, width, height, rect, bitmap);
  if (res != MERR_NONE && allocated) MdBitmapFree(bitmap);
  return res;
}

}  // namespace

// The caller's rectangle can be changed: if all four edges are odd, right and bottom come back one
// lower.
MERR_CODE MdBitmapJpgFileCrop(QMCM_HANDLE manager, MStream* source, int32_t width, int32_t height,
                              MRECT* rect, uint32_t outputType, MStream* destination) {
  return Narrow(JpgFileCrop(manager, source, width, height, rect, outputType, destination),
                opta_imageutils::kLoadResults);
}

// Only the paths are checked here; JpgFileCrop checks the rest. A source that can't be opened
// gives MERR_STREAM_READ, whereas MdBitmapLoadFilewithCrop2 gives MERR_FILE_OPEN.
MERR_CODE MdBitmapJpgFileCrop2(QMCM_HANDLE manager, const char* sourcePath, int32_t width,
                               int32_t height, MRECT* rect, uint32_t outputType,
                               const char* destinationPath) {
  if (sourcePath == nullptr || destinationPath == nullptr) return MERR_INVALID_PARAM;
  MStream* source = MStreamOpenFromFileS(sourcePath, MSTREAM_MODE_READ);
  if (source == nullptr) return MERR_STREAM_READ;
  // The source stays open until the new file is in place, so cropping a
  // file onto itself reads the old bytes throughout.
  const MERR_CODE res = opta_imageutils::WriteFileInPlace(destinationPath, [&](MStream* out) {
    return JpgFileCrop(manager, source, width, height, rect, outputType, out);
  });
  MStreamClose(source);
  return res;
}

// *rect may come back changed: shifted by a column for a JPEG, or set to the bitmap's extent when
// another type went through the temporary.
MERR_CODE MdBitmapLoadFilewithCrop(QMCM_HANDLE manager, MStream* stream, int32_t width,
                                   int32_t height, MRECT* rect, MBITMAP* bitmap) {
  return Narrow(LoadWithCrop(manager, stream, width, height, rect, bitmap),
                opta_imageutils::kLoadResults);
}

// The stream opened here is closed on success and failure alike, after the decoder inside the call
// is gone.
MERR_CODE MdBitmapLoadFilewithCrop2(QMCM_HANDLE manager, const char* path, int32_t width,
                                    int32_t height, MRECT* rect, MBITMAP* bitmap) {
  if (path == nullptr) return MERR_INVALID_PARAM;
  MStream* stream = MStreamOpenFromFileS(path, MSTREAM_MODE_READ);
  if (stream == nullptr) return MERR_FILE_OPEN;
  const MERR_CODE res = MdBitmapLoadFilewithCrop(manager, stream, width, height, rect, bitmap);
  MStreamClose(stream);
  return res;
}

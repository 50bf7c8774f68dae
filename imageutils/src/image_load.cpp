// Image file information and loading into MBITMAPs through the codec
// framework's decoders.
#include <algorithm>

#include "codec/mcodec.h"
#include "codec/mcolor_ids.h"
#include "codec/mimg_info.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_load.h"
#include "imageutils/mdutils_transform.h"
#include "platform/mmem.h"
#include "load_internals.h"
#include "result_codes.h"

namespace opta_imageutils {

// True when the top four bits of the code are 5, or when the code with bits 12 and 13 cleared is
// one of two exact values. So 0x70003002 passes as 0x70000002, while 0x16000777 has 1 on top and
// fails. BeginLoad and the crop loader use this to turn away targets that only a JPEG may be
// decoded into.
bool IsYuvTarget(uint32_t code) {
  const uint32_t family = code >> 28;
  const uint32_t semi = code & ~0x3000u;
  return family == 5 || semi == 0x70000002u || semi == 0x70000003u;
}

// Blends one row of 4-byte pixels, with alpha in the fourth byte, into the row already in dst, so
// dst must hold valid pixels beforehand. Two 3-byte and two 16-bit targets are handled, and a
// width below 1 changes nothing.
MERR_CODE LayOverRow(const uint8_t* src, uint8_t* dst, uint32_t targetCode, int64_t width) {
  auto mix = [](uint8_t c, uint8_t s, uint32_t a) -> uint8_t {
    // Full alpha needs its own case because the shift divides by 256, not 255: for c = 0, s = 255,
    // a = 255 the formula would give 254. At a = 128, c = 100 and s = 200 it gives 100 + (12800 >>
    // 8) = 150.
    if (a >= 255) return s;
    return static_cast<uint8_t>(c + (((static_cast<int32_t>(s) - c) * static_cast<int32_t>(a)) >> 8));
  };
  switch (targetCode) {
    case 0x16000777u:
    case 0x16001777u: {
      const bool swap = targetCode == 0x16001777u;
      for (int64_t x = 0; x < width; ++x, src += 4, dst += 3) {
        const uint32_t a = src[3];
        // Alpha 0 leaves the target pixel untouched; the pointers still advance in the loop
        // header.
        if (a == 0) continue;
        dst[0] = mix(dst[0], src[swap ? 2 : 0], a);
        dst[1] = mix(dst[1], src[1], a);
        dst[2] = mix(dst[2], src[swap ? 0 : 2], a);
      }
      return MERR_NONE;
    }
    case 0x15000454u:
    case 0x15001454u: {
      // Red lands in the high field of 0x15000454, blue in that of 0x15001454.
      const bool redHigh = targetCode == 0x15000454u;
      for (int64_t x = 0; x < width; ++x, src += 4, dst += 2) {
        const uint32_t a = src[3];
        if (a == 0) continue;
        // The 16-bit pixel is put together from bytes, low byte first, so neither the alignment of
        // dst nor the byte order of the machine matters. It is written back in the same order
        // below.
        const uint16_t p = static_cast<uint16_t>(dst[0] | (dst[1] << 8));
        // The 5, 6 and 5 bit fields are moved to the top of a byte each, so that they mix on the
        // same scale as the 8-bit source. A pixel of 0xFFFF gives 0xF8, 0xFC and 0xF8.
        const uint8_t hi = static_cast<uint8_t>((p & 0xF800) >> 8);
        const uint8_t mid = static_cast<uint8_t>((p & 0x7E0) >> 3);
        const uint8_t lo = static_cast<uint8_t>((p << 3) & 0xFF);
        const uint8_t nh = mix(hi, src[redHigh ? 2 : 0], a);
        const uint8_t nm = mix(mid, src[1], a);
        const uint8_t nl = mix(lo, src[redHigh ? 0 : 2], a);
        // Packing cuts each mixed byte back to its field width. 0xF8, 0xFC and 0xF8 become 0xF800,
        // 0x07E0 and 0x001F, which is 0xFFFF again, so unpacking and packing alone lose nothing.
        const uint16_t q =
            static_cast<uint16_t>(((nh << 8) & 0xF800) | ((nm << 3) & 0x7E0) | (nl >> 3));
        dst[0] = static_cast<uint8_t>(q);
        dst[1] = static_cast<uint8_t>(q >> 8);
      }
      return MERR_NONE;
    }
    default:
      return MERR_INVALID_PARAM;
  }
}

// Brings the decoder's output into bm, either in one call or row by row through a buffer. The
// single call is possible only when the frame starts at the target's origin and needs neither
// blending nor row delivery. For interlaced images the callers run this once per pass on the same
// target.
MERR_CODE Deliver(Decoder* dec, MBITMAP* bm, const Delivery& d) {
  if (!d.lineByLine && !d.overlay && d.left == 0 && d.top == 0) {
    uint32_t firstRow = 0;
    int32_t lines = d.height;
    return MCodec_DecodeScanlines(dec->handle(), bm->pPlane, bm->lPitch, &firstRow, &lines);
  }
  // The row buffer and the target can differ in pixel size. With an overlay the decoded row stays
  // at 32 bits, as LayOverRow expects, while targetBits follows the bitmap; without one both are
  // the bitmap's.
  uint32_t bits = 32;
  MERR_CODE res = MERR_NONE;
  if (!d.overlay) {
    res = MdUtilsFormatColorID(bm->dwPixelArrayFormat, nullptr, nullptr, &bits, nullptr);
    if (res != MERR_NONE) return res;
  }
  uint32_t targetBits = bits;
  if (d.overlay) {
    res = MdUtilsFormatColorID(bm->dwPixelArrayFormat, nullptr, nullptr, &targetBits, nullptr);
    if (res != MERR_NONE) return res;
  }
  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, rounded up to 4
  // words or 16 bytes. The sum is done in 64 bits because the width can come from the file, and
  // the result must then fit the 32-bit pitch.
  const int64_t rowBytes = ((static_cast<int64_t>(d.width) * bits + 31) / 32) * 4;
  if (d.width < 1 || rowBytes > INT32_MAX) return MERR_UNSUPPORTED;
  uint8_t* row = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<uint64_t>(rowBytes)));
  if (row == nullptr) return MERR_NO_MEMORY;
  // The frame's placement comes from the file: rows and columns outside
  // the target are decoded and dropped.
  const int64_t bytesPerPixel = targetBits / 8;
  // Number of frame rows that lie inside the target. A frame 50 rows high placed at row 30 of a
  // 60-row bitmap keeps 30 of them. For a frame wholly outside, this and copyPixels drop to zero
  // or below, which the test in the loop catches.
  const int64_t lastRow = std::min<int64_t>(d.height, static_cast<int64_t>(bm->lHeight) - d.top);
  const int64_t copyPixels = std::min<int64_t>(d.width, static_cast<int64_t>(bm->lWidth) - d.left);
  for (int32_t i = 0; i < d.height && res == MERR_NONE; ++i) {
    uint8_t* planes[3] = {row, nullptr, nullptr};
    int32_t pitches[3] = {static_cast<int32_t>(rowBytes), 0, 0};
    uint32_t index = 0;
    int32_t lines = 1;
    res = MCodec_DecodeScanlines(dec->handle(), planes, pitches, &index, &lines);
    if (res != MERR_NONE) break;
    // The row's place comes from the index left by the decode call, not from the counter i. The
    // loop goes on rather than stopping, so the decoder is still asked for the remaining rows. A
    // frame with a negative left or top has no row copied, since the address below would lie
    // before the image or in the wrong row.
    if (static_cast<int64_t>(index) >= lastRow || copyPixels < 1 || d.left < 0 || d.top < 0)
      continue;
    // Only plane 0 is addressed, so this path suits formats that keep a pixel in one plane. The
    // 64-bit terms keep large offsets from overflowing.
    uint8_t* dst = bm->pPlane[0] + d.left * bytesPerPixel +
                   (static_cast<int64_t>(d.top) + index) * bm->lPitch[0];
    if (d.overlay) {
      res = LayOverRow(row, dst, bm->dwPixelArrayFormat, copyPixels);
    } else {
      // The count is limited to the pixels inside the target, so neither the row's padding nor its
      // clipped right end is written.
      MMemCpy(dst, row, static_cast<uint64_t>(copyPixels * bytesPerPixel));
    }
  }
  MMemFree(nullptr, row);
  return res;
}

// Sets the bytes of every present plane to 0xFF, padding included. The loaders call it before a
// GIF is decoded, because a frame may cover only part of the picture and the rest keeps this
// value.
void FillWithFF(const MBITMAP* bm) {
  // vf divides the height to give the row count of planes 1 and 2: 100 rows with vf = 2 fill 50.
  // When the format lookup fails or reports 0, the factor falls back to 1, which also avoids
  // dividing by zero.
  uint32_t vf = 1;
  if (MdUtilsFormatColorID(bm->dwPixelArrayFormat, nullptr, &vf, nullptr, nullptr) != MERR_NONE ||
      vf == 0)
    vf = 1;
  if (bm->pPlane[0] != nullptr)
    MMemSet(bm->pPlane[0], 0xFF, static_cast<uint64_t>(bm->lPitch[0]) * bm->lHeight);
  for (int i = 1; i < 3; ++i) {
    if (bm->pPlane[i] != nullptr && bm->lPitch[i] > 0)
      MMemSet(bm->pPlane[i], 0xFF, static_cast<uint64_t>(bm->lHeight / vf) * bm->lPitch[i]);
  }
}

// Shared first half of a load: checks, type detection, decoder creation, bitmap size and memory,
// then region and output size. A *fileType of 0 asks for detection and is replaced by the type
// found. If this fails, a bitmap allocated here has already been freed, so the caller must not
// free it again.
MERR_CODE BeginLoad(QMCM_HANDLE manager, MStream* stream, uint32_t* fileType, MBITMAP* bitmap,
                    bool withAlpha, uint32_t alpha, Decoder* dec, bool* allocated) {
  *allocated = false;
  if (manager == nullptr || stream == nullptr || bitmap == nullptr ||
      bitmap->dwPixelArrayFormat == 0)
    return MERR_INVALID_PARAM;
  if (*fileType == 0) {
    const MERR_CODE res = MdGetImgFileFormat(manager, stream, fileType);
    if (res != MERR_NONE) return res;
  }
  if (!MdUtils_bSupportedFileFormat(*fileType)) return MERR_INVALID_PARAM;
  // Targets recognised by IsYuvTarget are accepted for JPEG sources only.
  if (*fileType != MD_FILETYPE_JPEG && IsYuvTarget(bitmap->dwPixelArrayFormat))
    return MERR_UNSUPPORTED;
  // The decoder has to start at the first byte, and the caller may have left the stream anywhere.
  if (MStreamSeek(stream, 0, 0) != 0) return MERR_STREAM_SEEK;
  MERR_CODE res = dec->Create(manager, stream);
  if (res != MERR_NONE) return res;
  if (withAlpha) {
    res = dec->Set(MCODEC_PROP_ALPHA, &alpha, 4);
    if (res != MERR_NONE) return res;
  }
  MCODEC_SIZE image{};
  res = dec->Get(MCODEC_PROP_IMAGE_SIZE, &image, 8);
  if (res != MERR_NONE) return res;
  // If either side is missing, both come from the file: a request for 200 x 0 yields the image's
  // own size, not a width of 200 with a matching height.
  if (bitmap->lWidth < 1 || bitmap->lHeight < 1) {
    // Sizes from the file: anything beyond 32 bits or MdBitmapAlloc's cap
    // is refused.
    if (image.width < 1 || image.height < 1 || image.width > INT32_MAX ||
        image.height > INT32_MAX)
      return MERR_UNSUPPORTED;
    bitmap->lWidth = static_cast<int32_t>(image.width);
    bitmap->lHeight = static_cast<int32_t>(image.height);
  }
  // Planes supplied by the caller are used as they are; *allocated stays false for them, so no
  // error path frees them.
  if (bitmap->pPlane[0] == nullptr) {
    res = MdBitmapAlloc(bitmap);
    if (res != MERR_NONE) {
      MdBitmapFree(bitmap);
      return res;
    }
    *allocated = true;
  }
  const int32_t W = bitmap->lWidth, H = bitmap->lHeight;
  // The region is given to JPEG decoders only. It spans the full output size, so the whole scaled
  // picture is decoded.
  if (*fileType == MD_FILETYPE_JPEG) {
    const MCODEC_RECT region{0, 0, W, H};
    res = dec->Set(MCODEC_PROP_ZOOM_REGION, &region, 16);
  }
  const MCODEC_SIZE out{static_cast<uint32_t>(W), static_cast<uint32_t>(H)};
  if (res == MERR_NONE) res = dec->Set(MCODEC_PROP_OUTPUT_SIZE, &out, 8);
  if (res != MERR_NONE && *allocated) MdBitmapFree(bitmap);
  return res;
}

// Applies the per-type decoder settings. Callers preset *passes to 1 and *delivered to the
// requested size, and types other than PNG leave both as they were. It must run after the output
// size is set, because for PNG that size is read back to learn what the decoder will really
// deliver.
MERR_CODE ApplyTypeSettings(Decoder* dec, uint32_t fileType, uint32_t* passes,
                            MCODEC_SIZE* delivered) {
  MERR_CODE r = MERR_NONE;
  if (fileType == MD_FILETYPE_PNG) {
    r = dec->Get(MCODEC_PROP_INTERLACE_PASSES, passes, 4);
    const uint8_t index = 0xFF;
    if (r == MERR_NONE) r = dec->Set(MCODEC_PROP_TRANS_INDEX, &index, 1);
    if (r == MERR_NONE) r = dec->Get(MCODEC_PROP_OUTPUT_SIZE, delivered, 8);
  } else if (fileType == MD_FILETYPE_BMP) {
    const uint8_t index = 0;
    r = dec->Set(MCODEC_PROP_TRANS_INDEX, &index, 1);
    const uint64_t option = 1;
    if (r == MERR_NONE) r = dec->Set(MCODEC_PROP_BMP_DECODE_OPT, &option, 8);
  }
  // After this check a pass count of 0 is raised to 1, so the callers' loops decode at least once.
  if (r != MERR_NONE) return r;
  *passes = std::max<uint32_t>(*passes, 1);
  // Callers cast both sizes to int32_t, so zero and anything above INT32_MAX are refused here.
  if (delivered->width < 1 || delivered->height < 1 || delivered->width > INT32_MAX ||
      delivered->height > INT32_MAX)
    return MERR_UNSUPPORTED;
  return MERR_NONE;
}

// Replaces the placement, size and row mode in *d with the frame's own. Callers must therefore
// take the full picture size from *d beforehand, and may force lineByLine only afterwards. Nothing
// is checked against the target here; Deliver does the clipping. On failure *d is unchanged.
MERR_CODE ReadFrame(Decoder* dec, Delivery* d, FrameRecord* frame) {
  const MERR_CODE r = dec->Get(MCODEC_PROP_FRAME_INFO, frame, 48);
  if (r != MERR_NONE) return r;
  d->left = frame->left;
  d->top = frame->top;
  d->width = frame->width;
  d->height = frame->height;
  d->lineByLine = frame->lineByLine != 0;
  return MERR_NONE;
}

}  // namespace opta_imageutils

namespace {

using opta_imageutils::Decoder;
using opta_imageutils::Delivery;
using opta_imageutils::FrameRecord;
using opta_imageutils::Narrow;
using opta_imageutils::StreamPosition;

// Loads a whole image into the bitmap, directly or through a temporary that is then resampled. If
// it fails, memory it allocated for the bitmap is released, while planes brought by the caller
// stay theirs.
MERR_CODE Load(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MBITMAP* bitmap,
               bool withAlpha, uint32_t alpha) {
  // Declared before the decoder and so destroyed after it: the decoder is finished with the stream
  // by the time this object's destructor runs.
  StreamPosition keep(stream);
  Decoder dec;
  bool allocated = false;
  MERR_CODE res = opta_imageutils::BeginLoad(manager, stream, &fileType, bitmap, withAlpha, alpha,
                                             &dec, &allocated);
  if (res != MERR_NONE) return res;

  // Lives outside the lambda so that every return inside it reaches the one MdBitmapFree below,
  // whether or not temp was ever allocated.
  MBITMAP temp{};
  res = [&]() -> MERR_CODE {
    const int32_t W = bitmap->lWidth, H = bitmap->lHeight;
    const MCODEC_SIZE out{static_cast<uint32_t>(W), static_cast<uint32_t>(H)};
    MERR_CODE r = MERR_NONE;
    const bool gif = fileType == MD_FILETYPE_GIF;
    // With an alpha load the fill is left out, and the bitmap is not prepared here.
    if (gif && !withAlpha) opta_imageutils::FillWithFF(bitmap);
    const uint32_t resample = MCODEC_RESAMPLE_BILINEAR;
    r = dec.Set(MCODEC_PROP_RESAMPLE, &resample, 4);
    if (r != MERR_NONE) return r;
    const uint32_t colour = MdUtilPixelFormatNew2Old(bitmap->dwPixelArrayFormat);
    r = dec.Set(MCODEC_PROP_COLOR, &colour, 4);
    if (r != MERR_NONE) return r;

    uint32_t passes = 1;
    MCODEC_SIZE delivered = out;
    r = opta_imageutils::ApplyTypeSettings(&dec, fileType, &passes, &delivered);
    if (r != MERR_NONE) return r;
    Delivery d;
    d.width = static_cast<int32_t>(delivered.width);
    d.height = static_cast<int32_t>(delivered.height);
    // The frame's placement and size; rows go one by one unless the
    // output is larger than the frame in both directions.
    auto readFrame = [&](int32_t outW, int32_t outH) -> MERR_CODE {
      FrameRecord frame{};
      const MERR_CODE fr = opta_imageutils::ReadFrame(&dec, &d, &frame);
      // For a 100 x 80 output, a 60 x 80 frame forces row delivery because the heights are equal,
      // while a 60 x 40 frame keeps the flag read from the file.
      if (fr == MERR_NONE && !(outW > d.width && outH > d.height)) d.lineByLine = true;
      return fr;
    };
    MBITMAP* target = bitmap;
    // The decoder may not deliver the requested size. If 100 x 100 was asked for and 200 x 200 is
    // reported, a 200 x 200 temporary is decoded and resampled into the bitmap.
    if (delivered.width == out.width && delivered.height == out.height) {
      if (gif) {
        r = readFrame(W, H);
        if (r != MERR_NONE) return r;
      }
    } else {
      temp.dwPixelArrayFormat = bitmap->dwPixelArrayFormat;
      // Taken before readFrame, which overwrites d with the frame's size; the temporary has to
      // hold the full picture, not just the frame.
      temp.lWidth = d.width;
      temp.lHeight = d.height;
      r = MdBitmapAlloc(&temp);
      if (r != MERR_NONE) return r;
      if (gif) {
        r = readFrame(d.width, d.height);
        if (r != MERR_NONE) return r;
        if (!withAlpha) opta_imageutils::FillWithFF(&temp);
      }
      target = &temp;
    }
    // A GIF's frame size has just come from the file and may be zero or negative, which the
    // earlier size checks did not cover.
    if (d.width < 1 || d.height < 1) return MERR_UNSUPPORTED;
    // Every pass delivers into the same target, so resampling has to wait until the last one is
    // done.
    for (uint32_t pass = 0; pass < passes && r == MERR_NONE; ++pass)
      r = opta_imageutils::Deliver(&dec, target, d);
    if (r == MERR_NONE && target == &temp) r = MdBitmapResample(manager, &temp, bitmap);
    return r;
  }();
  MdBitmapFree(&temp);
  if (res != MERR_NONE && allocated) MdBitmapFree(bitmap);
  return res;
}

// Path variant of Load. With alpha it accepts only 0 and 255, a limit Load itself does not apply.
// The stream is closed after Load returns, when the decoder using it is already destroyed.
MERR_CODE LoadPath(QMCM_HANDLE manager, const char* path, uint32_t fileType, MBITMAP* bitmap,
                   bool withAlpha, uint32_t alpha) {
  if (path == nullptr || bitmap == nullptr) return MERR_INVALID_PARAM;
  if (withAlpha && alpha != 0 && alpha != 255) return MERR_INVALID_PARAM;
  MStream* stream = MStreamOpenFromFileS(path, 1);
  if (stream == nullptr) return MERR_FILE_OPEN;
  const MERR_CODE res = Load(manager, stream, fileType, bitmap, withAlpha, alpha);
  MStreamClose(stream);
  return res;
}

// Fills *info from the file header. The record is cleared first, so a failed header read leaves it
// zeroed, but a later failure for SVG or GIF returns an error with the other fields already
// filled.
MERR_CODE FileInfo(QMCM_HANDLE manager, MStream* stream, MD_IMGFILE_INFO* info) {
  if (info == nullptr || stream == nullptr) return MERR_INVALID_PARAM;
  StreamPosition keep(stream);
  *info = MD_IMGFILE_INFO{};
  if (MStreamSeek(stream, 0, 0) != 0) return MERR_STREAM_SEEK;
  uint32_t type = 0, extra = 0, bits = 0;
  int32_t size[2] = {0, 0};
  MERR_CODE res = MdUtilsGetImgInfoEx(stream, &type, size, &extra, &bits);
  if (res != MERR_NONE) return res;
  if (type == MD_FILETYPE_SVG) res = MImgGetFileInfo(manager, stream, &type, size, &extra, &bits);
  info->dwFileType = type;
  info->dwWidth = static_cast<uint32_t>(size[0]);
  info->dwHeight = static_cast<uint32_t>(size[1]);
  info->dwBitCount = bits;
  // For GIF, dwExtra tells about the frames instead of carrying the header's value: 1 when the
  // count could not be read, 2 for fewer than two frames, 3 for two or more.
  if (type == MD_FILETYPE_GIF) {
    info->dwExtra = 1;
    MStreamSeek(stream, 0, 0);
    Decoder dec;
    res = dec.Create(manager, stream);
    if (res == MERR_NONE) {
      uint32_t frames = 0;
      res = dec.Get(MCODEC_PROP_FRAME_COUNT, &frames, 4);
      if (res == MERR_NONE) info->dwExtra = frames < 2 ? 2 : 3;
    }
  } else {
    info->dwExtra = extra;
  }
  return res;
}

}  // namespace

MERR_CODE MdGetImgFileInfo(QMCM_HANDLE manager, MStream* stream, MD_IMGFILE_INFO* info) {
  return Narrow(FileInfo(manager, stream, info), opta_imageutils::kFileInfoResults);
}

// The manager is ignored, so a null one is accepted here, unlike in the loading functions.
MERR_CODE MdGetImgFileFormat(QMCM_HANDLE /*manager*/, MStream* stream, uint32_t* fileType) {
  if (fileType == nullptr || stream == nullptr) return MERR_INVALID_PARAM;
  return Narrow(MdUtilsGetImgInfoEx(stream, fileType, nullptr, nullptr, nullptr),
                opta_imageutils::kFileFormatResults);
}

MERR_CODE MdUtilsImgGetFileInfo(QMCM_HANDLE manager, MStream* stream, uint32_t* fileType,
                                int32_t* size, uint32_t* extra, uint32_t* bits) {
  return MImgGetFileInfo(manager, stream, fileType, size, extra, bits);
}

// Answers from the file's type and properties without decoding pixels. The answer is 0 until
// something proves otherwise, so an error leaves 0. Any 32-bit image and any ICO count as
// transparent, even if each pixel is opaque.
MERR_CODE MdUtilsImgIsTransparent(QMCM_HANDLE manager, MStream* stream, uint64_t* transparent) {
  if (manager == nullptr || stream == nullptr || transparent == nullptr) return MERR_INVALID_PARAM;
  *transparent = 0;
  uint32_t type = 0, bits = 0;
  MERR_CODE res = MdUtilsImgGetFileInfo(manager, stream, &type, nullptr, nullptr, &bits);
  if (res != MERR_NONE) return res;
  if (bits == 32) {
    *transparent = 1;
    return MERR_NONE;
  }
  if (type == MD_FILETYPE_ICO) {
    *transparent = 1;
    return MERR_NONE;
  }
  // For the remaining types 0 is a successful answer, as for a 24-bit BMP.
  if (type != MD_FILETYPE_PNG && type != MD_FILETYPE_GIF) return MERR_NONE;
  StreamPosition keep(stream);
  MStreamSeek(stream, 0, 0);
  Decoder dec;
  res = dec.Create(manager, stream);
  if (res != MERR_NONE) return res;
  if (type == MD_FILETYPE_PNG) {
    // Any nonzero value in the 8-byte record counts as transparency; its parts are not examined.
    uint64_t record = 0;
    res = dec.Get(MCODEC_PROP_TRANS_COLOR_REC, &record, 8);
    if (res == MERR_NONE) *transparent = record != 0;
  } else {
    FrameRecord frame{};
    res = dec.Get(MCODEC_PROP_FRAME_INFO, &frame, 48);
    if (res == MERR_NONE) *transparent = frame.transparent != 0;
  }
  return res;
}

// Types are matched by exact value, not as a bit mask: 3 is refused although 1 and 2 are accepted.
// Both BeginLoad and the crop loader rely on this gate.
int32_t MdUtils_bSupportedFileFormat(uint32_t fileType) {
  switch (fileType) {
    case 1: case 2: case 4: case 8: case 32: case 1024: case 2048:
      return 1;
    default:
      return 0;
  }
}

// A fileType of 0 detects the type. With a size below 1 and no planes, the bitmap gets the image's
// own size and newly allocated memory, which belongs to the caller on success.
MERR_CODE MdBitmapLoad(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MBITMAP* bitmap) {
  return Narrow(Load(manager, stream, fileType, bitmap, false, 0), opta_imageutils::kLoadResults);
}

// Passes alpha on to the decoder unchecked, whereas the path variant limits it to 0 or 255.
MERR_CODE MdBitmapLoadWithAlphaTrans(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                                     MBITMAP* bitmap, uint32_t alpha) {
  return Narrow(Load(manager, stream, fileType, bitmap, true, alpha),
                opta_imageutils::kLoadResults);
}

MERR_CODE MdBitmapLoad2(QMCM_HANDLE manager, const char* path, uint32_t fileType,
                        MBITMAP* bitmap) {
  return Narrow(LoadPath(manager, path, fileType, bitmap, false, 0),
                opta_imageutils::kLoadResults);
}

MERR_CODE MdBitmapLoad2WithAlphaTrans(QMCM_HANDLE manager, const char* path, uint32_t fileType,
                                      MBITMAP* bitmap, uint32_t alpha) {
  return Narrow(LoadPath(manager, path, fileType, bitmap, true, alpha),
                opta_imageutils::kLoadResults);
}

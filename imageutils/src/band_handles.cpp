// Band-by-band JPEG decoding and encoding handles: a decoder that hands
// out the scaled image in bands from the top, and an encoder that takes
// bands of 16-row multiples.
#include <new>

#include "codec/mimg_info.h"
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_load.h"
#include "imageutils/mdutils_save.h"
#include "load_internals.h"
#include "result_codes.h"
#include "save_internals.h"

// Both handles work as cursors over a fixed output height: creation sets up the codec for the
// whole output, and each scanline call then handles the rows that follow those already done.
// Decoding turns that cursor into a new zoom region for every band, while encoding passes the rows
// straight on in the order they arrive. BandRows checks the band and sets the row count for both
// directions, so a band must have the handle's pixel format and exact width. The cursor moves only
// after the codec succeeds. The decoder's stream must outlive its handle, because destruction
// seeks on it.
struct _tag_MDDECODER {
  opta_imageutils::Decoder decoder;
  MStream* stream = nullptr;
  int32_t width = 0, height = 0;  // output size
  // Size reported by the codec; it becomes the output size only when the caller gives none.
  MCODEC_SIZE image{};
  // Output rows delivered so far, which is also the top row of the next band.
  int32_t done = 0;
  int64_t position = 0;  // the caller's stream position at creation
  uint32_t pixelFormat = 0;
};

// Unlike the decoder handle, this one keeps no stream position, so nothing here moves the stream
// back.
struct _tag_MDENCODER {
  opta_imageutils::Encoder encoder;
  int32_t width = 0, height = 0;
  uint32_t pixelFormat = 0;
  int32_t done = 0;
};

namespace {

using opta_imageutils::Narrow;

constexpr int32_t kBandQuality = 85;

// On every failure *handle is null, except when handle itself is null. A fileType of 0 is replaced
// by the detected type, which must then still be JPEG.
MERR_CODE CreateDecoder(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                        const MDUTILS_SIZE* size, uint32_t pixelFormat, MDDECODER_HANDLE* handle) {
  if (handle == nullptr) return MERR_INVALID_PARAM;
  *handle = nullptr;
  if (manager == nullptr || stream == nullptr || pixelFormat == 0) return MERR_INVALID_PARAM;
  if (size != nullptr && (size->lWidth < 1 || size->lHeight < 1)) return MERR_INVALID_PARAM;
  if (fileType == 0) {
    const MERR_CODE res = MdGetImgFileFormat(manager, stream, &fileType);
    if (res != MERR_NONE) return res;
  }
  if (fileType != MD_FILETYPE_JPEG) return MERR_INVALID_PARAM;
  MDDECODER_HANDLE h = new (std::nothrow) _tag_MDDECODER;
  if (h == nullptr) return MERR_NO_MEMORY;
  h->stream = stream;
  // Taken before the seek to the start below; both the failure path and MdDecoder_Destroy return
  // the stream to it.
  h->position = MStreamTell(stream);
  h->pixelFormat = pixelFormat;
  MERR_CODE res = MStreamSeek(stream, MSTREAM_SEEK_BEGIN, 0) == 0 ? MERR_NONE : MERR_STREAM_SEEK;
  if (res == MERR_NONE) res = h->decoder.Create(manager, stream);
  if (res == MERR_NONE) res = h->decoder.Get(MCODEC_PROP_IMAGE_SIZE, &h->image, 8);
  // The codec's sizes are unsigned and are about to be cast to int32_t, so zero and anything above
  // INT32_MAX are refused here. A caller's size was already checked above.
  if (res == MERR_NONE && size == nullptr &&
      (h->image.width < 1 || h->image.height < 1 || h->image.width > INT32_MAX ||
       h->image.height > INT32_MAX))
    res = MERR_UNSUPPORTED;
  if (res == MERR_NONE) {
    h->width = size != nullptr ? size->lWidth : static_cast<int32_t>(h->image.width);
    h->height = size != nullptr ? size->lHeight : static_cast<int32_t>(h->image.height);
    const MCODEC_RECT region{0, 0, h->width, h->height};
    const MCODEC_SIZE out{static_cast<uint32_t>(h->width), static_cast<uint32_t>(h->height)};
    const uint32_t resample = MCODEC_RESAMPLE_BILINEAR;
    const uint32_t colour = MdUtilPixelFormatNew2Old(pixelFormat);
    // The region is in scaled output coordinates and covers the whole output for now;
    // MdDecoder_Scanlines replaces it for each band.
    res = h->decoder.Set(MCODEC_PROP_ZOOM_REGION, &region, 16);
    if (res == MERR_NONE) res = h->decoder.Set(MCODEC_PROP_OUTPUT_SIZE, &out, 8);
    if (res == MERR_NONE) res = h->decoder.Set(MCODEC_PROP_RESAMPLE, &resample, 4);
    if (res == MERR_NONE) res = h->decoder.Set(MCODEC_PROP_COLOR, &colour, 4);
  }
  if (res != MERR_NONE) {
    MStreamSeek(stream, MSTREAM_SEEK_BEGIN, h->position);
    delete h;
    return res;
  }
  *handle = h;
  return MERR_NONE;
}

// The rows a band takes: as many as its height, fewer at the end; 0 when
// the band does not match the handle's output or no rows remain.
int32_t BandRows(const MBITMAP* band, uint32_t pixelFormat, int32_t width, int32_t done,
                 int32_t height) {
  // The test on done also keeps the subtraction below positive. With height 100 and bands of 32,
  // done runs 0, 32, 64, 96 and the last call yields 4 rows.
  if (band == nullptr || band->dwPixelArrayFormat != pixelFormat || band->lWidth != width ||
      band->lHeight < 1 || band->pPlane[0] == nullptr || done >= height)
    return 0;
  return band->lHeight < height - done ? band->lHeight : height - done;
}

MERR_CODE CreateEncoder(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                        const MDUTILS_SIZE* size, uint32_t pixelFormat, MDENCODER_HANDLE* handle) {
  if (handle == nullptr) return MERR_INVALID_PARAM;
  *handle = nullptr;
  // There is no file to detect a type from, so 0 is an invalid parameter here, while another
  // non-JPEG type is unsupported.
  if (manager == nullptr || stream == nullptr || size == nullptr || fileType == 0)
    return MERR_INVALID_PARAM;
  if (fileType != MD_FILETYPE_JPEG) return MERR_UNSUPPORTED;
  if (size->lWidth < 1 || size->lHeight < 1) return MERR_INVALID_PARAM;
  MDENCODER_HANDLE h = new (std::nothrow) _tag_MDENCODER;
  if (h == nullptr) return MERR_NO_MEMORY;
  h->width = size->lWidth;
  h->height = size->lHeight;
  h->pixelFormat = pixelFormat;
  uint32_t colour = MdUtilPixelFormatNew2Old(pixelFormat);
  MERR_CODE res = h->encoder.Create(manager, stream, static_cast<uint32_t>(h->width),
                                    static_cast<uint32_t>(h->height), colour, fileType);
  if (res == MERR_NONE) res = h->encoder.Set(MCODEC_PROP_JPEG_QUALITY, &kBandQuality, 4);
  // The file is encoded in the same colour code that the bands are supplied in.
  if (res == MERR_NONE) res = h->encoder.Set(MCODEC_PROP_ENCODE_COLOR, &colour, 4);
  if (res != MERR_NONE) {
    delete h;
    return res;
  }
  *handle = h;
  return MERR_NONE;
}

}  // namespace

MERR_CODE MdDecoder_Create(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                           const MDUTILS_SIZE* size, uint32_t pixelFormat,
                           MDDECODER_HANDLE* handle) {
  return Narrow(CreateDecoder(manager, stream, fileType, size, pixelFormat, handle),
                opta_imageutils::kLoadResults);
}

MERR_CODE MdDecoder_Scanlines(MDDECODER_HANDLE h, MBITMAP* band) {
  const int32_t rows =
      h != nullptr ? BandRows(band, h->pixelFormat, h->width, h->done, h->height) : 0;
  if (rows == 0) return MERR_INVALID_PARAM;
  // Bottom is exclusive: with done 64 and 32 rows the region spans rows 64 to 95.
  const MCODEC_RECT region{0, h->done, h->width, h->done + rows};
  MERR_CODE res = h->decoder.Set(MCODEC_PROP_ZOOM_REGION, &region, 16);
  if (res != MERR_NONE) return res;
  // Rows count from the top of the region just set, not from the top of the image, so this stays 0
  // for every band.
  uint32_t firstRow = 0;
  int32_t lines = rows;
  res = MCodec_DecodeScanlines(h->decoder.handle(), band->pPlane, band->lPitch, &firstRow, &lines);
  // After a failure done is unchanged, so the next call asks for the same rows again.
  if (res == MERR_NONE) h->done += rows;
  return res;
}

MERR_CODE MdDecoder_Destroy(MDDECODER_HANDLE h) {
  if (h == nullptr) return MERR_NONE;
  // The stream goes back to where it stood at creation, however many bands were read.
  MStreamSeek(h->stream, MSTREAM_SEEK_BEGIN, h->position);
  delete h;
  return MERR_NONE;
}

MERR_CODE MdEncoder_Create(QMCM_HANDLE manager, MStream* stream, uint32_t fileType,
                           const MDUTILS_SIZE* size, uint32_t pixelFormat,
                           MDENCODER_HANDLE* handle) {
  return Narrow(CreateEncoder(manager, stream, fileType, size, pixelFormat, handle),
                opta_imageutils::kSaveResults);
}

// For height 40, a first band of 24 rows is refused because 16 rows would still follow it; after a
// band of 16, the same 24 rows reach the end and are accepted.
MERR_CODE MdEncoder_Scanlines(MDENCODER_HANDLE h, MBITMAP* band) {
  const int32_t rows =
      h != nullptr ? BandRows(band, h->pixelFormat, h->width, h->done, h->height) : 0;
  if (rows == 0) return MERR_INVALID_PARAM;
  // The encoder works in whole MCU rows: only the last band may be short.
  if (band->lHeight % opta_imageutils::kBandRows != 0 && h->done + rows < h->height)
    return MERR_UNSUPPORTED;
  const MERR_CODE res = h->encoder.Encode(band->pPlane, band->lPitch, rows);
  if (res == MERR_NONE) h->done += rows;
  return res;
}

MERR_CODE MdEncoder_Destroy(MDENCODER_HANDLE h) {
  // A null handle is an error here, whereas MdDecoder_Destroy accepts it.
  if (h == nullptr) return MERR_INVALID_PARAM;
  delete h;
  return MERR_NONE;
}

// Re-encoding a JPEG at a given output size with the highest quality
// whose file fits a byte budget: a quick estimate on a (possibly
// half-size) decode held in memory, then full re-encodes band by band.
#include <algorithm>

#include "codec/mcolor_ids.h"
#include "codec/mimg_info.h"
#include "imageutils/mdutils_stepwise.h"
#include "imageutils/mdutils_transform.h"
#include "load_internals.h"
#include "platform/mmem.h"
#include "result_codes.h"
#include "save_internals.h"

namespace {

using opta_imageutils::Decoder;
using opta_imageutils::Encoder;
using opta_imageutils::MemoryStream;

constexpr int32_t kTopQuality = 90;
constexpr int32_t kLowestQuality = 40;
constexpr int32_t kEstimateStep = 10;
constexpr int32_t kFineStep = 5;
constexpr int64_t kLargeImageBytes = 204800;
constexpr uint32_t kColour420 = MCOLOR_YUV420, kColourGrey = MCOLOR_GRAY8;
// A JPEG frame holds 16-bit sizes.
constexpr int32_t kLargestSide = 65535;

struct Job {
  QMCM_HANDLE manager;
  MStream* source;
  int32_t width, height;
  int64_t budget;
};

int32_t Align16(int32_t v) { return (v + 15) & ~15; }

// Decoded pixels in the decoder's layout: three planes of one pitch and
// row count (one plane for grey).
class PlaneBuffer {
 public:
  PlaneBuffer(uint32_t colour, int32_t width, int32_t rows) {
    const int32_t pitch = Align16(width);
    const int32_t count = colour == kColourGrey ? 1 : 3;
    const uint64_t bytes = static_cast<uint64_t>(pitch) * static_cast<uint64_t>(rows);
    block_ = static_cast<uint8_t*>(MMemAlloc(nullptr, bytes * count));
    if (block_ == nullptr) return;
    for (int k = 0; k < count; ++k) {
      planes[k] = block_ + bytes * k;
      pitches[k] = pitch;
    }
  }
  ~PlaneBuffer() { MMemFree(nullptr, block_); }
  PlaneBuffer(const PlaneBuffer&) = delete;
  PlaneBuffer& operator=(const PlaneBuffer&) = delete;
  bool ok() const { return block_ != nullptr; }
  uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  int32_t pitches[3] = {0, 0, 0};

 private:
  uint8_t* block_ = nullptr;
};

// A decoder on the rewound source delivering the output size in region
// mode; the region is set before the colour.
MERR_CODE OpenDecoder(const Job& job, Decoder* dec, int32_t w, int32_t h, uint32_t* sourceColour) {
  if (MStreamSeek(job.source, MSTREAM_SEEK_BEGIN, 0) != 0) return MERR_STREAM_SEEK;
  MERR_CODE res = dec->Create(job.manager, job.source);
  if (res == MERR_NONE) res = dec->Get(MCODEC_PROP_SOURCE_COLOR, sourceColour, 4);
  const MCODEC_RECT region{0, 0, w, h};
  const MCODEC_SIZE out{static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
  if (res == MERR_NONE) res = dec->Set(MCODEC_PROP_ZOOM_REGION, &region, 16);
  if (res == MERR_NONE) res = dec->Set(MCODEC_PROP_OUTPUT_SIZE, &out, 8);
  return res;
}

MERR_CODE SetQuality(Encoder* enc, int32_t quality) {
  return enc->Set(MCODEC_PROP_JPEG_QUALITY, &quality, 4);
}

// The stream's bytes appended to the destination.
MERR_CODE CopyOut(MStream* from, MStream* destination) {
  return MdUtilCopyStream(from, destination);
}

// Encodes the decoded picture at q, q - 10, ... (above 39) into memory
// until one, scaled by sx x sy, fits the budget; that one is copied to the
// destination when there is one. *reached is the last quality tried.
MERR_CODE Estimate(const Job& job, int32_t sx, int32_t sy, int32_t quality, MStream* destination,
                   int32_t* reached) {
  *reached = quality;
  const int32_t w = std::max(1, job.width / sx), h = std::max(1, job.height / sy);
  Decoder dec;
  uint32_t source = 0;
  MERR_CODE res = OpenDecoder(job, &dec, w, h, &source);
  if (res != MERR_NONE) return res;
  const uint32_t colour = source == kColourGrey ? kColourGrey : kColour420;
  res = dec.Set(MCODEC_PROP_COLOR, &colour, 4);
  if (res != MERR_NONE) return res;
  PlaneBuffer picture(colour, w, Align16(h));
  if (!picture.ok()) return MERR_NO_MEMORY;
  uint32_t firstRow = 0;
  int32_t lines = h;
  res = MCodec_DecodeScanlines(dec.handle(), picture.planes, picture.pitches, &firstRow, &lines);
  bool fits = false;
  for (int32_t q = quality; res == MERR_NONE && q >= kLowestQuality; q -= kEstimateStep) {
    *reached = q;
    MemoryStream mem;
    if (mem.get() == nullptr) {
      res = MERR_NO_MEMORY;
      break;
    }
    {
      Encoder enc;
      res = enc.Create(job.manager, mem.get(), static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                       colour, MD_FILETYPE_JPEG);
      if (res == MERR_NONE) res = SetQuality(&enc, q);
      if (res == MERR_NONE) res = enc.Encode(picture.planes, picture.pitches, h);
    }
    if (res != MERR_NONE) break;
    const int64_t size = MStreamGetSize(mem.get());
    // An encoder that wrote nothing has failed, whatever the budget.
    if (size <= 0) {
      res = MERR_STREAM_WRITE;
      break;
    }
    if (size * sx * sy <= job.budget) {
      fits = true;
      if (destination != nullptr) res = CopyOut(mem.get(), destination);
      break;
    }
  }
  if (res == MERR_NONE && !fits) res = MERR_INVALID_PARAM;
  return res;
}

// The whole picture at the output size and quality q onto out, decoded
// and encoded 16 rows at a time in the decoder's own sampling.
MERR_CODE ReEncode(const Job& job, int32_t quality, MStream* out) {
  Decoder dec;
  uint32_t colour = 0;
  MERR_CODE res = OpenDecoder(job, &dec, job.width, job.height, &colour);
  if (res != MERR_NONE) return res;
  switch (colour) {
    case MCOLOR_YUV420: case MCOLOR_YUV440: case MCOLOR_YUV422: case MCOLOR_YUV444: case MCOLOR_GRAY8:
      break;
    default:
      return MERR_UNSUPPORTED;
  }
  res = dec.Set(MCODEC_PROP_COLOR, &colour, 4);
  if (res != MERR_NONE) return res;
  Encoder enc;
  res = enc.Create(job.manager, out, static_cast<uint32_t>(job.width),
                   static_cast<uint32_t>(job.height), colour, MD_FILETYPE_JPEG);
  if (res == MERR_NONE) res = SetQuality(&enc, quality);
  if (res != MERR_NONE) return res;
  const int32_t band = opta_imageutils::kBandRows;
  PlaneBuffer rows(colour, job.width, band);
  if (!rows.ok()) return MERR_NO_MEMORY;
  for (int32_t y = 0; res == MERR_NONE && y < job.height; y += band) {
    const int32_t bottom = std::min(y + band, job.height);
    const MCODEC_RECT region{0, y, job.width, bottom};
    res = dec.Set(MCODEC_PROP_ZOOM_REGION, &region, 16);
    uint32_t firstRow = 0;
    int32_t lines = bottom - y;
    if (res == MERR_NONE)
      res = MCodec_DecodeScanlines(dec.handle(), rows.planes, rows.pitches, &firstRow, &lines);
    if (res == MERR_NONE) res = enc.Encode(rows.planes, rows.pitches, bottom - y);
  }
  return res;
}

// Full re-encodes from quality q down in steps of 5 until one fits.
MERR_CODE FineSearch(const Job& job, int32_t quality, MStream* destination) {
  for (int32_t q = quality; q >= kLowestQuality; q -= kFineStep) {
    MemoryStream mem;
    if (mem.get() == nullptr) return MERR_NO_MEMORY;
    MERR_CODE res = ReEncode(job, q, mem.get());
    if (res != MERR_NONE) return res;
    const int64_t size = MStreamGetSize(mem.get());
    // An encoder that wrote nothing has failed, whatever the budget.
    if (size <= 0) return MERR_STREAM_WRITE;
    if (size <= job.budget) return CopyOut(mem.get(), destination);
  }
  return MERR_INVALID_PARAM;
}

MERR_CODE Resize(QMCM_HANDLE manager, MStream* source, int32_t width, int32_t height,
                 uint32_t budget, MStream* destination) {
  if (manager == nullptr || source == nullptr || destination == nullptr || width < 1 || height < 1 ||
      width > kLargestSide || height > kLargestSide)
    return MERR_INVALID_PARAM;
  uint32_t type = 0, bits = 0;
  int32_t size[2] = {0, 0};
  MERR_CODE res = MdUtilsGetImgInfo(source, &type, size, &bits);
  if (res != MERR_NONE) return res;
  MStreamSeek(source, MSTREAM_SEEK_BEGIN, 0);
  if (type != MD_FILETYPE_JPEG) return MERR_INVALID_PARAM;
  const Job job{manager, source, width, height, static_cast<int32_t>(budget)};
  if (job.budget <= 0) {
    res = ReEncode(job, kTopQuality, destination);
  } else if (static_cast<int64_t>(bits / 8) * size[0] * size[1] > kLargeImageBytes) {
    int32_t reached = kTopQuality;
    res = Estimate(job, 2, 2, kTopQuality, nullptr, &reached);
    if (res != MERR_NONE && res != MERR_NO_MEMORY) res = Estimate(job, 1, 1, kLowestQuality, nullptr, &reached);
    if (res == MERR_NONE)
      res = FineSearch(job, reached < kTopQuality ? std::min(reached + kEstimateStep, kTopQuality)
                                                  : kTopQuality,
                       destination);
  } else {
    int32_t reached = kTopQuality;
    res = Estimate(job, 1, 1, kTopQuality, destination, &reached);
  }
  MStreamSeek(source, MSTREAM_SEEK_BEGIN, 0);
  return res;
}

MERR_CODE Narrow(MERR_CODE code) {
  return opta_imageutils::Narrow(code, opta_imageutils::kResizeResults);
}

}  // namespace

MERR_CODE MdFileResizeStream(QMCM_HANDLE manager, MStream* source, int32_t width, int32_t height,
                             uint32_t budget, MStream* destination) {
  return Narrow(Resize(manager, source, width, height, budget, destination));
}

MERR_CODE MdFileResize(QMCM_HANDLE manager, const char* sourcePath, int32_t width, int32_t height,
                       uint32_t budget, const char* destinationPath) {
  if (manager == nullptr || sourcePath == nullptr || destinationPath == nullptr || width < 1 ||
      height < 1)
    return MERR_INVALID_PARAM;
  MStream* source = MStreamOpenFromFileS(sourcePath, MSTREAM_MODE_READ);
  if (source == nullptr) return MERR_FILE_OPEN;
  // The source stays open until the new file is in place, so resizing a
  // file onto itself reads the old bytes throughout.
  const MERR_CODE res = opta_imageutils::WriteFileInPlace(destinationPath, [&](MStream* out) {
    return Resize(manager, source, width, height, budget, out);
  });
  MStreamClose(source);
  return Narrow(res);
}

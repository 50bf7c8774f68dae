// MIEnc handles: an MCodec encoder created from a pixel-format code, with
// the quality, extra data, colour and range properties kept beside it.
#include "codec/mienc.h"

#include <cstring>

#include "codec/mcolor_ids.h"
#include "mcodec_context.h"
#include "platform/mmem.h"
#include "prop_buffers.h"

namespace {

using opta_codec::PutProp;
using opta_codec::ReadU32;

// Builds an encoder handle around an MCodec codec and keeps its own copy of the properties a
// caller may ask for later. Creation hands the codec the stream, size and converted colour.
// Setting a property updates the kept copy, the codec or both, while reading answers four ids from
// the handle and passes the rest on. Scanlines go straight to the codec, and destruction ends the
// codec before freeing the handle.
constexpr uint32_t kEncodeInfoReserved = 100;
// Bits 12 and 13 of a colour code, so the accepted ranges are 0, 0x1000, 0x2000 and 0x3000.
constexpr uint32_t kYuvRangeMask = 0x3000;
constexpr int32_t kMaxExtraBytes = 65535;

}  // namespace

struct _tag_MIENC_CONTEXT {
  QMCM_HANDLE manager;
  // Kept because MIEnc_Destroy must return the handle to the pool it came from.
  MMEM_POOL pool;
  MStream* stream;
  uint32_t fileType;
  uint32_t width;
  uint32_t height;
  uint32_t inputColor;
  uint32_t requestedColor;
  uint32_t quality;
  // The caller's own pointer as given to MIEnc_SetProp; MIEnc_Destroy does not free it.
  void* extra;
  int32_t extraSize;
  uint32_t yuvRange;
  MCODEC_HANDLE codec;
};

namespace {

}  // namespace

MERR_CODE MIEnc_Create(QMCM_HANDLE manager, MStream* stream, uint32_t fileType, MCODEC_SIZE size,
                       uint32_t colour, MIENC_HANDLE* out) {
  if (manager == nullptr || out == nullptr) return MERR_INVALID_PARAM;
  *out = nullptr;
  MMEM_POOL pool = nullptr;
  QMCM_GetGlobalData(manager, QMCM_GD_MEMCONTEXT, &pool, sizeof pool);
  MIENC_HANDLE h = static_cast<MIENC_HANDLE>(MMemAlloc(pool, sizeof(_tag_MIENC_CONTEXT)));
  if (h == nullptr) return MERR_NO_MEMORY;
  std::memset(h, 0, sizeof(_tag_MIENC_CONTEXT));
  *h = _tag_MIENC_CONTEXT{manager, pool, stream, fileType, size.width, size.height, colour, colour,
                          MIENC_DEFAULT_QUALITY, nullptr, 0, 0, nullptr};
  // The codec is given the old-style colour id, while the handle keeps the new-style code it was
  // called with.
  MCODEC_ENCODE_INFO info{stream, size.width, size.height, MdUtilsNewColorID2Old(colour),
                          {kEncodeInfoReserved, kEncodeInfoReserved}};
  const MERR_CODE res = MCodec_EncodeCreate(manager, &info, fileType, 0, &h->codec);
  if (res != MERR_NONE) {
    // The codec field started as null, so MIEnc_Destroy skips the codec if the failed call left
    // none, and *out stays null.
    MIEnc_Destroy(h);
    return res;
  }
  *out = h;
  return MERR_NONE;
}

// Refuses every call and leaves the output handle unwritten.
MERR_CODE MIEnc_CreateEx(QMCM_HANDLE, MStream*, uint32_t, MCODEC_SIZE, uint32_t, uint32_t, MIENC_HANDLE*) {
  return MERR_UNSUPPORTED;
}

MERR_CODE MIEnc_GetProp(MIENC_HANDLE h, uint32_t id, void* buffer, int32_t size) {
  if (h == nullptr || h->codec == nullptr) return MERR_INVALID_PARAM;
  switch (id) {
    case MCODEC_PROP_IMAGE_SIZE: {
      const uint32_t wh[2] = {h->width, h->height};
      return PutProp(buffer, size, wh, 8);
    }
    case MCODEC_PROP_COLOR: return PutProp(buffer, size, &h->requestedColor, 4);
    case MCODEC_PROP_SOURCE_COLOR: return PutProp(buffer, size, &h->inputColor, 4);
    case MCODEC_PROP_JPEG_QUALITY: return PutProp(buffer, size, &h->quality, 4);
    default: return MCodec_GetProp(h->codec, id, buffer, size);
  }
}

MERR_CODE MIEnc_SetProp(MIENC_HANDLE h, uint32_t id, void* buffer, int32_t size) {
  if (h == nullptr || h->codec == nullptr) return MERR_INVALID_PARAM;
  if (buffer == nullptr) return MERR_INVALID_PARAM;
  const bool four = size == 4;
  switch (id) {
    case MCODEC_PROP_IMAGE_SIZE: {
      if (size != 8) return MERR_INVALID_PARAM;
      uint32_t wh[2];
      std::memcpy(wh, buffer, 8);
      h->width = wh[0];
      h->height = wh[1];
      return MERR_NONE;
    }
    case MCODEC_PROP_COLOR: {
      if (!four) return MERR_INVALID_PARAM;
      h->requestedColor = ReadU32(buffer);
      // The buffer works in both directions: the codec may change `old`, and its new-style form is
      // written back even when the codec reports an error. The handle keeps the colour asked for,
      // which is what MIEnc_GetProp returns.
      uint32_t old = MdUtilsNewColorID2Old(h->requestedColor);
      const MERR_CODE res = MCodec_SetProp(h->codec, MCODEC_PROP_ENCODE_COLOR, &old, 4);
      const uint32_t accepted = MdUtilsOldColorID2New(old);
      std::memcpy(buffer, &accepted, 4);
      return res;
    }
    case MCODEC_PROP_YUV_RANGE: {
      // A size other than 4 yields 1, which lies outside the mask, so the next test rejects it
      // without reading the buffer.
      const uint32_t range = four ? ReadU32(buffer) : 1;
      if ((range & ~kYuvRangeMask) != 0) return MERR_INVALID_PARAM;
      h->yuvRange = range;
      // Only codes whose top four bits are 5 take the range: 0x50001000 with range 0x2000 becomes
      // 0x50002000.
      if ((h->inputColor >> 28) == 5) {
        h->inputColor = (h->inputColor & ~kYuvRangeMask) | range;
        h->codec->srcCode = h->inputColor;  // the caller's side of the conversion
      }
      return MERR_NONE;
    }
    case MCODEC_PROP_SOURCE_COLOR:
      if (!four) return MERR_INVALID_PARAM;
      h->inputColor = ReadU32(buffer);
      return MERR_NONE;
    case MCODEC_PROP_JPEG_QUALITY:
      if (!four) return MERR_INVALID_PARAM;
      h->quality = ReadU32(buffer);
      return MCodec_SetProp(h->codec, MCODEC_PROP_JPEG_QUALITY, buffer, 4);
    case MCODEC_PROP_EXTRA_APP_DATA:
      if (size < 1 || size > kMaxExtraBytes) return MERR_INVALID_PARAM;
      h->extra = buffer;
      h->extraSize = size;
      return MCodec_SetProp(h->codec, MCODEC_PROP_EXTRA_APP_DATA, buffer, size);
    default:
      return MCodec_SetProp(h->codec, id, buffer, size);
  }
}

MERR_CODE MIEnc_Scanlines(MIENC_HANDLE h, uint8_t* planes[3], int32_t pitches[3], int32_t* lines) {
  if (h == nullptr) return MERR_INVALID_PARAM;
  return MCodec_EncodeScanlines(h->codec, planes, pitches, lines);
}

MERR_CODE MIEnc_Destroy(MIENC_HANDLE h) {
  if (h == nullptr) return MERR_INVALID_PARAM;
  if (h->codec != nullptr) MCodec_Destroy(h->codec);
  // The codec must be gone by now, since its handle is stored in the block being freed.
  MMemFree(h->pool, h);
  return MERR_NONE;
}

// Decoder properties: image facts, scale, progress callback, stream
// replacement, and the MCU-index properties.
#include <cstring>

#include "decoder_context.h"

using qjl::Decoder;

namespace {

// The size must match exactly, and nothing is written otherwise. Copying with memcpy lets the
// caller's buffer have any alignment.
qjlJpgResult PutWords(void* buffer, uint32_t size, uint32_t a, uint32_t b) {
  if (size != 8) return JPG_ERR_PARAM;
  uint32_t w[2] = {a, b};
  std::memcpy(buffer, w, 8);
  return JPG_OK;
}

qjlJpgResult PutWord(void* buffer, uint32_t size, uint32_t a) {
  if (size != 4) return JPG_ERR_PARAM;
  std::memcpy(buffer, &a, 4);
  return JPG_OK;
}

}  // namespace

extern "C" qjlJpgResult qjlJpgDecoderGetProp(qjlJpgDecoder decoder, uint32_t id, void* buffer, uint32_t size) {
  // The buffer is required for every id, even QJL_PROP_BUILD_INDEX, which does not write to it.
  if (decoder == nullptr || buffer == nullptr) return JPG_ERR_PARAM;
  const Decoder* d = decoder;
  const uint32_t s = d->scaleShift;
  switch (id) {
    case QJL_PROP_SIZE: return PutWords(buffer, size, d->width, d->height);
    case QJL_PROP_PRECISION: return PutWord(buffer, size, d->precision);
    case QJL_PROP_SCALE: return PutWord(buffer, size, 1u << s);
    case QJL_PROP_COMPONENTS: return PutWord(buffer, size, d->numComps);
    case QJL_PROP_SCALED_SIZE: {
      // Rounds down but never reports zero: at shift 3 a width of 1001 gives 125, and a width of 5
      // gives 1.
      uint32_t w = d->width >> s, h = d->height >> s;
      return PutWords(buffer, size, w > 0 ? w : 1, h > 0 ? h : 1);
    }
    case QJL_PROP_MCU_GRID: return PutWords(buffer, size, d->mcusPerRow, d->mcuRows);
    case QJL_PROP_MCU_SIZE: return PutWords(buffer, size, 8 * d->hmax, 8 * d->vmax);
    case QJL_PROP_MCU_BLOCKS: return PutWord(buffer, size, d->blocksPerMcu);
    case QJL_PROP_COLOR_FORMAT: return PutWord(buffer, size, d->colorFormat);
    case QJL_PROP_CHROMA_FACTOR: {
      // Without a second component there is no chroma to describe, so the answer is 0, 0 and
      // comps[1] is not read.
      if (d->numComps < 2) return PutWords(buffer, size, 0, 0);
      const qjl::JpgComponent& c = d->comps[1];
      // How many times coarser component 1 is sampled than the densest one: hmax 2 with h 1 gives
      // 2.
      return PutWords(buffer, size, d->hmax / c.h, d->vmax / c.v);
    }
    case QJL_PROP_BUILD_INDEX:
      return qjl::JpgDecBuildIndex(decoder);
    case QJL_PROP_DECODE_MODE: return PutWord(buffer, size, d->mode);
    case QJL_PROP_RGB: return PutWord(buffer, size, d->rgb);
    case QJL_PROP_MCU_INDEX: {
      if (size != 16) return JPG_ERR_PARAM;
      uint32_t blobSize = 0;
      void* blob = nullptr;
      qjlJpgResult res = qjl::JpgDecGetIndexInfo(decoder, &blobSize, &blob);
      if (res != JPG_OK) return res;
      qjlJpgIndexInfo info{blobSize, blob};
      std::memcpy(buffer, &info, sizeof(info));
      return JPG_OK;
    }
    // An unknown id also returns JPG_OK and leaves the buffer untouched, so the result alone does
    // not tell a caller that a value was delivered.
    default:
      return JPG_OK;
  }
}

extern "C" qjlJpgResult qjlJpgDecoderSetProp(qjlJpgDecoder decoder, uint32_t id, void* buffer, uint32_t size) {
  if (decoder == nullptr || buffer == nullptr) return JPG_ERR_PARAM;
  Decoder* d = decoder;
  switch (id) {
    case QJL_PROP_SCALE: {
      if (size != 4) return JPG_ERR_PARAM;
      uint32_t denom;
      std::memcpy(&denom, buffer, 4);
      // Denominators 1, 2, 4 and 8 map to shifts 0 to 3. Anything else becomes 4 and is refused
      // below, before any decoder state has changed.
      uint32_t shift = denom == 1 ? 0 : denom == 2 ? 1 : denom == 4 ? 2 : denom == 8 ? 3 : 4;
      if (shift > 3) return JPG_ERR_PARAM;
      // The tables always hold what the quantisation tables give at the
      // current scale: a scale set again leaves them as they are.
      if (shift != d->scaleShift) {
        // Stored before the call because JpgDecSetDeQuantScale gets no scale argument, only the
        // context that holds it.
        d->scaleShift = shift;
        qjl::JpgDecSetDeQuantScale(d, -1);
      }
      // Limits which zigzag positions the block decoder stores to those listed for this scale; it
      // is set even when the shift did not change.
      d->reader->se = qjl::kScaleStoreLimit[shift];
      // Coefficients stored for a smaller transform must not reach the
      // next block of a larger one.
      std::memset(d->block, 0, 64 * sizeof(int16_t));
      return JPG_OK;
    }
    case QJL_PROP_PROGRESS:
      if (size != sizeof(qjlJpgProgressFn)) return JPG_ERR_PARAM;
      std::memcpy(&d->progress, buffer, sizeof(qjlJpgProgressFn));
      return JPG_OK;
    case QJL_PROP_STREAM:
      if (size != sizeof(void*)) return JPG_ERR_PARAM;
      // The buffer holds the stream pointer itself. Only that pointer is replaced: buffered bytes,
      // bufOffset and streamBase stay, so the new stream must carry the same data at the same
      // positions.
      std::memcpy(&d->reader->stream, buffer, sizeof(void*));
      // Each scan record's reader has its own copy of the pointer, so all of them must follow or
      // buffered scans would go on reading the old stream.
      for (qjl::JpgScanRecord* s = d->scans; s != nullptr; s = s->next) s->reader.stream = d->reader->stream;
      return JPG_OK;
    case QJL_PROP_MCU_INDEX: {
      if (size != 16) return JPG_ERR_PARAM;
      qjlJpgIndexInfo info;
      std::memcpy(&info, buffer, sizeof(info));
      return qjl::JpgDecSetIndexInfo(d, info.blob, info.size);
    }
    case QJL_PROP_INDEX_BUDGET: {
      if (size != 4) return JPG_ERR_PARAM;
      uint32_t bytes;
      std::memcpy(&bytes, buffer, 4);
      return qjl::JpgDecSetIndexByMemorySize(d, bytes);
    }
    default:
      return JPG_OK;
  }
}

// The encoder's MCU index: one entry every `interval` MCUs along each MCU
// row, holding the bit position of the MCU in the output stream and the
// DC predictors before it, in the blob format the decoder loads (header,
// bit positions, predictors). The blob is handed out once every entry is
// filled.
#include <cstring>

#include "encoder_context.h"

namespace qjl {

// Records restart points for decoding in one allocated blob, into which bits and dc point, so
// freeing the blob frees them too. An interval or a memory budget sets the spacing, BuildIndex
// lays out the empty blob, and JpgEncIdxUpdate fills entries while left counts down to zero. The
// MCU grid must be known before building.
struct EncIndex {
  uint32_t interval;
  uint32_t entriesPerRow;
  uint32_t entries;
  uint32_t left;
  uint32_t* bits;
  int16_t* dc;
  uint8_t* blob;
  uint32_t blobSize;
};

namespace {

constexpr uint32_t kIndexMagic = 0x18100C0D;
constexpr uint32_t kHeaderWords = 4;

void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

qjlJpgResult BuildIndex(Encoder* e, uint32_t interval) {
  if (e->mcuCols == 0 || e->mcuRows == 0) return JPG_ERR_PARAM;
  const uint32_t perRow = (e->mcuCols + interval - 1) / interval;
  const uint64_t n = uint64_t(perRow) * e->mcuRows;
  // Counts 16-bit units, then doubles them. With 544 entries and 3 components: (1632 + 548 * 2) *
  // 2 = 5456 bytes, or 16 of header, 2176 of positions and 3264 of predictors.
  const uint64_t size = (n * e->numComps + (n + kHeaderWords) * 2) * 2;
  if (size > UINT32_MAX) return JPG_ERR_NO_MEMORY;
  EncIndex* index = static_cast<EncIndex*>(AllocZeroed(e->mem, sizeof(EncIndex)));
  uint8_t* blob = static_cast<uint8_t*>(AllocZeroed(e->mem, size));
  if (index == nullptr || blob == nullptr) {
    Free(e->mem, index);
    Free(e->mem, blob);
    return JPG_ERR_NO_MEMORY;
  }
  index->interval = interval;
  index->entriesPerRow = perRow;
  index->entries = index->left = uint32_t(n);
  index->blob = blob;
  index->blobSize = uint32_t(size);
  index->bits = reinterpret_cast<uint32_t*>(blob + 4 * kHeaderWords);
  index->dc = reinterpret_cast<int16_t*>(blob + 4 * kHeaderWords + 4 * n);
  Put32(blob, kIndexMagic);
  Put32(blob + 4, interval);
  Put32(blob + 8, uint32_t(n));
  Put32(blob + 12, uint32_t(n * e->numComps));
  e->index = index;
  return JPG_OK;
}

}  // namespace

void JpgEncFreeIndex(Encoder* e) {
  if (e->index == nullptr) return;
  Free(e->mem, e->index->blob);
  Free(e->mem, e->index);
  e->index = nullptr;
}

qjlJpgResult JpgEncSetIndexInterval(Encoder* e, uint32_t interval) {
  // An existing index is kept, and the call still reports success.
  if (e->index != nullptr || interval == 0) return JPG_OK;
  return BuildIndex(e, interval);
}

qjlJpgResult JpgEncSetIndexByMemorySize(Encoder* e, uint32_t bytes) {
  if (e->mcuRows == 0 || e->mcuCols == 0) return JPG_ERR_PARAM;
  // An entry costs 4 bytes plus 2 per component. With 68 MCU rows and 3 components, 5440 bytes
  // allow 8 entries a row; 120 columns then give interval 15.
  uint64_t perRow = bytes / (uint64_t(e->mcuRows) * 2 * (e->numComps + 2));
  if (perRow < 1) perRow = 1;
  uint32_t interval = uint32_t(e->mcuCols / perRow);
  if (interval < 1) interval = 1;
  if (e->index != nullptr && e->index->interval == interval) return JPG_OK;
  JpgEncFreeIndex(e);
  return BuildIndex(e, interval);
}

void JpgEncIdxUpdate(Encoder* e) {
  EncIndex* index = e->index;
  if (index == nullptr || index->left == 0) return;
  const uint64_t entry = e->mcuCol / index->interval + uint64_t(e->mcuRow) * index->entriesPerRow;
  // Zero marks an unfilled entry, so the first MCU to reach it wins and later ones in the group
  // are ignored.
  if (entry >= index->entries || index->bits[entry] != 0) return;
  uint32_t bits = uint32_t(BytesWritten(e->writer) * 8 + e->writer.pending);
  std::memcpy(&index->bits[entry], &bits, 4);
  for (uint32_t c = 0; c < e->numComps; ++c) {
    const int16_t dc = int16_t(e->comps[c].dcPred);
    std::memcpy(&index->dc[entry * e->numComps + c], &dc, 2);
  }
  --index->left;
}

// The blob stays the encoder's property, so copy it before destroying the encoder or changing the
// budget.
qjlJpgResult JpgEncIndexBlob(const Encoder* e, uint32_t* size, uint8_t** blob) {
  if (e->index == nullptr || e->index->left != 0) return JPG_ERR_NO_INDEX;
  *size = e->index->blobSize;
  *blob = e->index->blob;
  return JPG_OK;
}

}  // namespace qjl

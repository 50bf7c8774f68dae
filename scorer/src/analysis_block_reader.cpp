// Reader of the engine's analysis block: a 32-byte header (feature mask,
// frame count n, working width and height, grid nodes per row, node rows,
// grid cell log2, processed flag), n dx grids and n dy grids of f32 nodes,
// then n face records of 412 bytes. The scorer keeps copies of all three.
#include <cstring>

#include "scorer/qopc_scorer.h"
#include "scorer_context.h"

namespace {

constexpr uint64_t kHeaderBytes = 32;
constexpr uint64_t kFaceRecordBytes = 412;

uint32_t HeaderWord(const uint8_t* header, int i) {
  const uint8_t* p = header + 4 * i;
  return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

float** AllocRowTable(MMEM_POOL pool, int32_t rows, int32_t columns) {
  if (rows < 0 || columns < 0) return nullptr;
  const uint64_t pointers = static_cast<uint64_t>(rows) * sizeof(float*);
  const uint64_t rowBytes = static_cast<uint64_t>(columns) * sizeof(float);
  uint8_t* block = static_cast<uint8_t*>(ScorerAllocZeroed(pool, pointers + rows * rowBytes));
  if (block == nullptr) return nullptr;
  float** table = reinterpret_cast<float**>(block);
  for (int32_t i = 0; i < rows; ++i)
    table[i] = reinterpret_cast<float*>(block + pointers + i * rowBytes);
  return table;
}

MERR_CODE ReadProcessorData(MMEM_POOL pool, Preprocessor_Data** out, const uint8_t* block,
                            int32_t size) {
  if (out == nullptr || block == nullptr || size < static_cast<int32_t>(kHeaderBytes))
    return MERR_INVALID_PARAM;
  Preprocessor_Data* rec =
      static_cast<Preprocessor_Data*>(ScorerAllocZeroed(pool, sizeof(Preprocessor_Data)));
  if (rec == nullptr) return MERR_NO_MEMORY;
  std::memcpy(rec->header, block, kHeaderBytes);
  const uint64_t n = HeaderWord(rec->header, 1);
  const uint64_t cells = static_cast<uint64_t>(HeaderWord(rec->header, 4)) * HeaderWord(rec->header, 5);
  const uint64_t have = static_cast<uint64_t>(size);
  // The size must be exactly header + n face records + 2 n grids; the
  // bounds keep the products from wrapping before they are compared.
  if (n > have / kFaceRecordBytes || (n > 0 && cells > have) ||
      kHeaderBytes + n * kFaceRecordBytes + n * cells * 8 != have) {
    MMemFree(pool, rec);
    return MERR_INVALID_PARAM;
  }
  const int32_t rows = static_cast<int32_t>(n);
  const int32_t columns = n > 0 ? static_cast<int32_t>(cells) : 0;
  const uint64_t rowBytes = static_cast<uint64_t>(columns) * 4;
  rec->gridA = AllocRowTable(pool, rows, columns);
  rec->gridB = AllocRowTable(pool, rows, columns);
  rec->faceRecords = static_cast<uint8_t*>(ScorerAllocZeroed(pool, n * kFaceRecordBytes));
  if (rec->gridA == nullptr || rec->gridB == nullptr || rec->faceRecords == nullptr) {
    FreeProcessorData(pool, &rec);
    return MERR_NO_MEMORY;
  }
  for (int32_t i = 0; i < rows; ++i) {
    std::memcpy(rec->gridA[i], block + kHeaderBytes + i * rowBytes, rowBytes);
    std::memcpy(rec->gridB[i], block + kHeaderBytes + n * rowBytes + i * rowBytes, rowBytes);
  }
  std::memcpy(rec->faceRecords, block + kHeaderBytes + 2 * n * rowBytes, n * kFaceRecordBytes);
  rec->frameCount = static_cast<uint32_t>(n);
  *out = rec;
  return MERR_NONE;
}

MERR_CODE FreeProcessorData(MMEM_POOL pool, Preprocessor_Data** data) {
  if (data == nullptr || *data == nullptr) return MERR_INVALID_PARAM;
  Preprocessor_Data* rec = *data;
  if (rec->gridA != nullptr) MMemFree(pool, rec->gridA);
  if (rec->gridB != nullptr) MMemFree(pool, rec->gridB);
  if (rec->faceRecords != nullptr) MMemFree(pool, rec->faceRecords);
  MMemFree(pool, rec);
  *data = nullptr;
  return MERR_NONE;
}

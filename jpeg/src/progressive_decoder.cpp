// Buffered decoding of files whose image is spread over several scans
// (progressive files, and sequential files with one scan per component or
// group of components): every scan keeps its own reader at its own place
// in the stream, all scans are advanced together one frame MCU row at a
// time into a buffer of one MCU row of coefficients, and the row is then
// transformed and written out. Random access restarts every scan when it
// has to go back.
#include <cstring>
#include <new>

#include "decoder_context.h"

namespace qjl {

namespace {

constexpr uint32_t kScanWindow = 512;

uint32_t ScanKindOf(const Decoder* d, const JpgBitReader* r) {
  if (d->mode != kModeProgressive) return kScanSequential;
  if (r->ss == 0) return r->ah == 0 ? kScanDcFirst : kScanDcRefine;
  return r->ah == 0 ? kScanAcFirst : kScanAcRefine;
}

bool IsDcScan(const JpgScanRecord& s) { return s.kind == kScanDcFirst || s.kind == kScanDcRefine; }

void RewindScan(JpgScanRecord* s) {
  s->mcuCol = s->mcuRow = 0;
  s->decodable = static_cast<uint32_t>(uint64_t(s->mcusPerRow) * s->mcuRows);
  s->started = false;
  for (uint32_t i = 0; i < s->numComps; ++i) s->comps[i].dcPred = 0;
}

// Positions the scan's reader at its data, with the restart state of the
// scan's start.
bool StartScan(JpgScanRecord* s) {
  JpgBitReader* r = &s->reader;
  if (JpgHufReset(r, s->startBit) != JPG_OK) return false;
  r->eobRun = 0;
  r->expectedRst = 0;
  r->mcusLeft = r->restartInterval;
  s->started = true;
  return true;
}

bool DecodeScanBlock(Decoder* d, JpgScanRecord* s, JpgComponent* c, int16_t* coef) {
  JpgBitReader* r = &s->reader;
  switch (s->kind) {
    case kScanDcFirst: return JpgDecBlockDCFirst(r, coef, c);
    case kScanDcRefine: return JpgDecBlockDCRefine(r, coef);
    case kScanAcFirst: return JpgDecBlockACFirst(r, coef, c, s->se);
    case kScanAcRefine: return JpgDecBlockACRefine(r, coef, c, s->se);
    default:
      std::memset(coef, 0, 64 * sizeof(int16_t));
      r->se = kScaleStoreLimit[d->scaleShift & 3];
      return JpgDecBlock(r, coef, c) == JPG_OK && !r->dataEnded;
  }
}

// One MCU of the current scan into the row buffer (column and row local
// to the frame MCU row being decoded).
void JpgDecPCoefMCU(Decoder* d, JpgScanRecord* s, uint32_t column, uint32_t row) {
  const uint64_t linear = uint64_t(s->mcuRow) * s->mcusPerRow + s->mcuCol;
  if (linear >= s->decodable) return;
  // At 1/8 only the DC of each block is shown and AC scans are not read.
  // A scan left behind cannot serve later rows at a larger scale: it is
  // cut here until the scans are started again.
  if (d->scaleShift == 3 && d->mode == kModeProgressive && !IsDcScan(*s)) {
    s->decodable = static_cast<uint32_t>(linear);
    return;
  }
  if (!s->started && !StartScan(s)) {
    s->decodable = 0;
    return;
  }
  JpgBitReader* r = &s->reader;
  if (r->restartInterval != 0) {
    if (r->mcusLeft == 0) {
      ResyncAtRestart(r);
      for (uint32_t i = 0; i < s->numComps; ++i) s->comps[i].dcPred = 0;
    }
    --r->mcusLeft;
  }
  const uint32_t bpm = d->blocksPerMcu;
  for (uint32_t i = 0; i < s->blocks; ++i) {
    JpgComponent* c = &s->comps[s->blockTable[i].comp];
    uint32_t mcu, block;
    if (s->numComps == 1) {
      const uint32_t h = d->comps[c->index].h;
      mcu = column / h;
      block = c->firstBlock + column % h + h * row;
    } else {
      mcu = column;
      block = s->frameBlock[i];
    }
    if (mcu >= d->mcusPerRow || block >= bpm) continue;
    int16_t* coef = d->rowCoefs + (size_t(mcu) * bpm + block) * 64;
    if (!DecodeScanBlock(d, s, c, coef)) {
      // Damaged or cut short: the rest of this scan is left out.
      s->decodable = static_cast<uint32_t>(linear);
      return;
    }
  }
}

// Advances every scan by one frame MCU row into the row buffer.
void DecodeFrameRow(Decoder* d) {
  std::memset(d->rowCoefs, 0, size_t(d->blocksPerMcu) * 64 * d->mcusPerRow * sizeof(int16_t));
  for (JpgScanRecord* s = d->scans; s != nullptr; s = s->next) {
    const uint32_t v = s->numComps == 1 ? d->comps[s->comps[0].index].v : 1;
    const uint64_t count = uint64_t(s->mcusPerRow) * v;
    if (s->mcuCol == 0 && uint64_t(s->mcuRow) * s->mcusPerRow >= s->decodable) {
      // Nothing of this scan is left to decode: only its place moves on.
      s->mcuRow += v;
      continue;
    }
    uint32_t column = 0, row = 0;
    for (uint64_t i = 0; i < count; ++i) {
      JpgDecPCoefMCU(d, s, column, row);
      if (++column >= s->mcusPerRow) {
        column = 0;
        ++row;
      }
      if (++s->mcuCol >= s->mcusPerRow) {
        s->mcuCol = 0;
        ++s->mcuRow;
      }
    }
  }
}

int32_t LastNonZero(const int16_t* coef) {
  for (int32_t k = 63; k > 0; --k)
    if (coef[kNaturalOrder[k]] != 0) return k;
  return 0;
}

// Transforms and writes the buffered frame MCU at the context's column.
void JpgDecPOutYCbCr(Decoder* d, uint32_t column, uint32_t row) {
  const int16_t* mcu = d->rowCoefs + size_t(d->mcuCol) * d->blocksPerMcu * 64;
  for (uint32_t i = 0; i < d->blocksPerMcu; ++i) {
    const JpgBlockRef& b = d->blockTable[i];
    std::memcpy(d->block, mcu + size_t(i) * 64, 64 * sizeof(int16_t));
    PlaceBlock(d, b, d->comps[b.comp], d->block, LastNonZero(d->block), column, row, false);
  }
  std::memset(d->block, 0, 64 * sizeof(int16_t));
}

void JpgDecPOutCoef(Decoder* d, uint32_t column, uint32_t row) {
  const size_t n = size_t(d->blocksPerMcu) * 64;
  const JpgComponent& first = d->comps[0];
  int16_t* dest = reinterpret_cast<int16_t*>(first.plane) + n * column + ptrdiff_t(first.pitch) * row;
  std::memcpy(dest, d->rowCoefs + size_t(d->mcuCol) * n, n * sizeof(int16_t));
}

void RewindAll(Decoder* d) {
  for (JpgScanRecord* s = d->scans; s != nullptr; s = s->next) RewindScan(s);
  d->mcuRow = d->mcuCol = 0;
}

}  // namespace

qjlJpgResult JpgDecAddScan(Decoder* d) {
  JpgBitReader* main = d->reader;
  // Tables the scan's block decoder reads must exist at its SOS.
  const uint32_t kind = ScanKindOf(d, main);
  for (uint32_t i = 0; i < d->scanNumComps; ++i) {
    const JpgComponent& c = d->comps[d->scanComps[i]];
    bool needDc = kind == kScanSequential || kind == kScanDcFirst;
    bool needAc = kind == kScanSequential || kind == kScanAcFirst || kind == kScanAcRefine;
    if ((needDc && main->dcTable[c.td] == nullptr) || (needAc && main->acTable[c.ta] == nullptr)) return JPG_ERR_STREAM;
  }
  // Past the cap the scan's data is skipped like any other bytes.
  if (d->scanCount >= kMaxScans) return JPG_OK;
  void* mem = AllocZeroed(d->mem, sizeof(JpgScanRecord));
  if (mem == nullptr) return JPG_ERR_NO_MEMORY;
  JpgScanRecord* s = new (mem) JpgScanRecord();
  s->reader.buf = static_cast<uint8_t*>(AllocZeroed(d->mem, kScanWindow + 128 + 16));
  if (s->reader.buf == nullptr) {
    s->~JpgScanRecord();
    Free(d->mem, s);
    return JPG_ERR_NO_MEMORY;
  }
  if (d->lastScan != nullptr) d->lastScan->next = s;
  else d->scans = s;
  d->lastScan = s;
  ++d->scanCount;

  JpgBitReader* r = &s->reader;
  r->stream = main->stream;
  r->streamFn = main->streamFn;
  r->streamBase = main->streamBase;
  r->window = kScanWindow;
  r->capacity = kScanWindow + 128 + 16;
  r->seekBeforeRead = true;
  for (int t = 0; t < 4; ++t) {
    r->dcTable[t] = main->dcTable[t];
    r->acTable[t] = main->acTable[t];
  }
  r->ss = main->ss;
  r->ah = main->ah;
  r->al = main->al;
  r->restartInterval = main->restartInterval;
  r->mcusLeft = main->restartInterval;
  s->startBit = BitPosition(main);
  s->kind = kind;
  s->se = d->mode == kModeProgressive ? d->scanSe : 63;
  s->numComps = d->scanNumComps;
  s->mcusPerRow = d->scanMcusPerRow;
  s->mcuRows = d->scanMcuRows;
  s->decodable = static_cast<uint32_t>(uint64_t(s->mcusPerRow) * s->mcuRows);
  uint8_t slot[4] = {};
  for (uint32_t i = 0; i < s->numComps; ++i) {
    s->comps[i] = d->comps[d->scanComps[i]];
    s->comps[i].dcPred = 0;
    slot[d->scanComps[i]] = static_cast<uint8_t>(i);
  }
  s->blocks = d->scanBlocks;
  for (uint32_t i = 0; i < d->scanBlocks; ++i) {
    const JpgBlockRef& b = d->blockTable[i];
    const JpgComponent& c = d->comps[b.comp];
    s->blockTable[i] = JpgBlockRef{slot[b.comp], b.x, b.y};
    s->frameBlock[i] = static_cast<uint8_t>(c.firstBlock + (b.y / 8) * c.h + b.x / 8);
  }
  return JPG_OK;
}

qjlJpgResult JpgDecStartBuffered(Decoder* d) {
  const uint64_t bytes = uint64_t(d->blocksPerMcu) * 64 * d->mcusPerRow * sizeof(int16_t);
  if (bytes > UINT32_MAX) return JPG_ERR_NO_MEMORY;
  d->rowCoefs = static_cast<int16_t*>(AllocZeroed(d->mem, static_cast<uint32_t>(bytes)));
  if (d->rowCoefs == nullptr) return JPG_ERR_NO_MEMORY;
  // The block table and geometry of the whole frame MCU, for output.
  uint32_t blocks = 0;
  for (uint32_t k = 0; k < d->numComps; ++k) {
    JpgComponent& c = d->comps[k];
    c.hBlocks = c.h;
    c.vBlocks = c.v;
    for (uint32_t y = 0; y < c.v; ++y)
      for (uint32_t x = 0; x < c.h; ++x) d->blockTable[blocks++] = JpgBlockRef{c.index, uint8_t(8 * x), uint8_t(8 * y)};
    d->scanComps[k] = static_cast<uint8_t>(k);
  }
  d->scanNumComps = d->numComps;
  d->scanBlocks = blocks;
  d->scanVmax = d->vmax;
  d->scanMcuWidth = 8 * d->hmax;
  d->scanMcuHeight = 8 * d->vmax;
  d->scanMcusPerRow = d->mcusPerRow;
  d->scanMcuRows = d->mcuRows;
  d->partialCol = d->width / d->scanMcuWidth;
  d->partialRow = d->height / d->scanMcuHeight;
  d->mcuCol = d->mcuRow = 0;
  d->state = kStateBuffered;
  return JPG_OK;
}

void JpgDecFreeScans(Decoder* d) {
  while (d->scans != nullptr) {
    JpgScanRecord* next = d->scans->next;
    Free(d->mem, d->scans->reader.buf);
    d->scans->~JpgScanRecord();
    Free(d->mem, d->scans);
    d->scans = next;
  }
  d->lastScan = nullptr;
  Free(d->mem, d->rowCoefs);
  d->rowCoefs = nullptr;
}

qjlJpgResult JpgDecPImage(Decoder* d, uint32_t lines) {
  if (lines == 0 || d->mcuRow >= d->mcuRows) return JPG_OK;
  const uint32_t mcuHeight = 8 * d->vmax;
  uint32_t n = static_cast<uint32_t>((uint64_t(lines) + mcuHeight - 1) / mcuHeight);
  if (n > d->mcuRows - d->mcuRow) n = d->mcuRows - d->mcuRow;
  d->callFirstRow = d->mcuRow;
  d->callLines = lines;
  d->callClipRow = lines % mcuHeight != 0 ? n - 1 : UINT32_MAX;
  qjlJpgResult res = JPG_OK;
  for (uint32_t row = 0; row < n; ++row) {
    DecodeFrameRow(d);
    for (uint32_t col = 0; col < d->mcusPerRow; ++col) {
      d->mcuCol = col;
      JpgDecPOutYCbCr(d, col, row);
    }
    d->mcuCol = 0;
    ++d->mcuRow;
    if (d->progress.fn != nullptr && d->progress.fn(100 * row / n, d->progress.user) != 0) {
      res = JPG_ERR_CANCELLED;
      break;
    }
  }
  d->callClipRow = UINT32_MAX;
  return res;
}

qjlJpgResult JpgDecPDataLayer(Decoder* d, qjlJpgMcuRequest* request) {
  if (request->kind == QJL_MCU_STREAM || request->kind == QJL_MCU_NONE) return JPG_ERR_UNSUPPORTED;
  if (d->mcuRow > request->row) RewindAll(d);
  while (d->mcuRow < request->row) {
    DecodeFrameRow(d);
    ++d->mcuRow;
  }
  uint32_t start = request->column, outRow = 0;
  while (request->count > 0 && d->mcuRow < d->mcuRows) {
    DecodeFrameRow(d);
    uint32_t n = d->mcusPerRow - start;
    if (n > request->count) n = request->count;
    for (uint32_t i = 0; i < n; ++i) {
      d->mcuCol = start + i;
      if (request->kind == QJL_MCU_PIXELS) JpgDecPOutYCbCr(d, i, outRow);
      else JpgDecPOutCoef(d, i, outRow);
    }
    request->count -= n;
    d->mcuCol = 0;
    ++d->mcuRow;
    ++outRow;
    start = 0;
  }
  return JPG_OK;
}

}  // namespace qjl

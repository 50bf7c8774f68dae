// Sequential decoding pipeline: the image driver over MCU rows, the MCU
// stages (stream, coefficients, pixels, none), edge MCUs clipped to the
// image and to the rows asked for, the grey fill of blocks after the data
// ended, and the scanline, default-table and MCU-read entry points.
#include <cstring>

#include "decoder_context.h"

namespace qjl {

namespace {

// Indexed by across + 3 * down from PlaceBlock, where 0 is inside, 1 cut by the edge and 2
// outside. Index 4, cut on both sides, gives mode 3; an index with a 2 on either axis gives mode
// 4. PlaceBlock tests just modes 0 and 4, so 1 to 3 share the partial path.
constexpr uint8_t kMcuModeTable[9] = {0, 1, 4, 2, 3, 4, 4, 4, 4};

// Takes 64-bit operands so that callers can pass products of 32-bit values; b must not be zero.
// CeilDiv(17, 8) is 24 / 8 = 3.
uint32_t CeilDiv(uint64_t a, uint64_t b) { return static_cast<uint32_t>((a + b - 1) / b); }

// Column and row count MCUs from the start of the destination, not of the image. The shift comes
// after the sum, so neighbouring blocks stay adjacent at reduced scale: b.x = 8, hBlocks = 2,
// column = 3 and s = 1 give (8 + 48) >> 1 = 28. The ptrdiff_t products allow a negative pitch.
inline uint8_t* BlockDest(const JpgComponent& c, const JpgBlockRef& b, uint32_t column, uint32_t row, uint32_t s) {
  uint64_t y = (uint64_t(b.y) + uint64_t(c.vBlocks) * row * 8) >> s;
  uint64_t x = (uint64_t(b.x) + uint64_t(c.hBlocks) * column * 8) >> s;
  return c.plane + ptrdiff_t(y) * c.pitch + ptrdiff_t(x) * c.step;
}

// Paints n x n samples mid-grey.
void JpgDecStuff(uint8_t* dest, int32_t step, int32_t pitch, uint32_t cols, uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < cols; ++x) dest[ptrdiff_t(y) * pitch + ptrdiff_t(x) * step] = 128;
}

// Component rows that the current call may write (its first MCU row's
// top counted from the top of the component).
uint32_t RowLimit(const Decoder* d, const JpgComponent& c) {
  uint32_t h = c.height;
  if (d->callClipRow != UINT32_MAX) {
    // Rounding up keeps a component row that is only half covered by the lines asked for. With
    // callFirstRow = 2, vBlocks = 1, c.v = 1, vmax = 2 and callLines = 21 the limit is 16 + 11 =
    // 27.
    uint64_t limit = uint64_t(d->callFirstRow) * c.vBlocks * 8 + CeilDiv(uint64_t(d->callLines) * c.v, d->vmax);
    if (limit < h) h = static_cast<uint32_t>(limit);
  }
  return h;
}

// Slower path for MCUs that may cross an edge. Blocks that lie wholly outside are still decoded,
// because the bit position and the DC predictors have to move past them; PlaceBlock then decides
// what is written. The restart step has already been done by JpgDecYCbCrMCU.
qjlJpgResult JpgDecYCbCrLastMCU(Decoder* d, uint32_t column, uint32_t row) {
  JpgBitReader* r = d->reader;
  for (uint32_t i = 0; i < d->scanBlocks; ++i) {
    const JpgBlockRef& b = d->blockTable[i];
    JpgComponent& c = d->comps[b.comp];
    qjlJpgResult res = JpgDecBlock(r, d->block, &c);
    if (res != JPG_OK) return res;
    // dataEnded is read after the block is decoded, so the block in which the data ran out is
    // painted grey as well.
    PlaceBlock(d, b, c, d->block, c.lastNz, column, row, r->dataEnded);
  }
  return JPG_OK;
}

qjlJpgResult SeqRestartStep(Decoder* d) {
  return RestartStep(d->reader, d->comps, d->scanComps, d->scanNumComps);
}

// Decodes one MCU straight into the output planes when nothing can be clipped, and hands over to
// JpgDecYCbCrLastMCU otherwise. The restart step must come first, as it may resynchronise the
// reader and clear the predictors both paths use.
qjlJpgResult JpgDecYCbCrMCU(Decoder* d, uint32_t column, uint32_t row) {
  qjlJpgResult res = SeqRestartStep(d);
  if (res != JPG_OK) return res;
  // mcuCol and mcuRow are positions in the scan, while row and callClipRow both count from the
  // first MCU row of the current call; the two kinds must not be mixed.
  if (d->mcuCol == d->partialCol || d->mcuRow == d->partialRow || row == d->callClipRow)
    return JpgDecYCbCrLastMCU(d, column, row);
  JpgBitReader* r = d->reader;
  const uint32_t s = d->scaleShift;
  IdctFn idct = IdctForShift(int(s));
  for (uint32_t i = 0; i < d->scanBlocks; ++i) {
    const JpgBlockRef& b = d->blockTable[i];
    JpgComponent& c = d->comps[b.comp];
    uint8_t* dest = BlockDest(c, b, column, row, s);
    res = JpgDecBlock(r, d->block, &c);
    if (res != JPG_OK) return res;
    idct(dest, d->block, c.step, c.pitch, c.dq, 0, c.lastNz, d->scratch);
    // The transform runs even when its samples are about to be overwritten, because it also clears
    // the coefficient block for the next decode. At s = 3 the grey area is a single sample.
    if (r->dataEnded) JpgDecStuff(dest, c.step, c.pitch, 8 >> s, 8 >> s);
  }
  return JPG_OK;
}

qjlJpgResult JpgDecStreamMCU(Decoder* d) { return StreamMcu(d, d->reader, d->comps); }

// Stores the MCU's coefficients untransformed, blocks one after another in scan order at 128 bytes
// a block. The pitch counts coefficients, hence the factor 2 over the whole offset: with 6 blocks
// per MCU, column 2 starts 2 * 6 * 64 * 2 = 1536 bytes into the row.
qjlJpgResult JpgDecCoefMCU(Decoder* d, uint32_t column, uint32_t row) {
  qjlJpgResult res = SeqRestartStep(d);
  if (res != JPG_OK) return res;
  JpgBitReader* r = d->reader;
  const JpgComponent& first = d->comps[d->scanComps[0]];
  uint8_t* base = first.plane + 2 * (uint64_t(first.firstBlock) * 64 + uint64_t(d->blocksPerMcu) * 64 * column +
                                     uint64_t(int64_t(first.pitch)) * row);
  // The reader's se is changed just for this MCU. The loop ends through its condition instead of
  // returning, so that the old value is put back after a failed block too.
  uint32_t saved = r->se;
  r->se = 63;
  for (uint32_t i = 0; i < d->scanBlocks && res == JPG_OK; ++i) {
    // No transform runs here to clear the block, so it is cleared before each decode, and once
    // more after the loop for the stage that uses it next.
    std::memset(d->block, 0, 64 * sizeof(int16_t));
    res = JpgDecBlock(r, d->block, &d->comps[d->blockTable[i].comp]);
    std::memcpy(base + 128 * i, d->block, 128);
  }
  r->se = saved;
  std::memset(d->block, 0, 64 * sizeof(int16_t));
  return res;
}

}  // namespace

// After the last MCU of a scan mcuRow equals scanMcuRows, which is how JpgDecImage notices the end
// of the scan.
void AdvanceMcu(Decoder* d) {
  if (++d->mcuCol >= d->scanMcusPerRow) {
    d->mcuCol = 0;
    ++d->mcuRow;
  }
}

// Must run once before each MCU is decoded. A restart is taken when an MCU follows an exhausted
// interval, not when the interval runs out, so mcusLeft may rest at 0 between calls. An interval
// of 0 means no restarts.
qjlJpgResult RestartStep(JpgBitReader* r, JpgComponent* comps, const uint8_t* list, uint32_t n) {
  if (r->restartInterval == 0) return JPG_OK;
  if (r->mcusLeft == 0) {
    // The resync has to refill mcusLeft, or the decrement below would wrap around from zero.
    ResyncAtRestart(r);
    for (uint32_t i = 0; i < n; ++i) comps[list[i]].dcPred = 0;
  }
  --r->mcusLeft;
  return JPG_OK;
}

// Decodes one MCU for its effect on the reader and the DC predictors and throws the coefficients
// away. Reader and components are parameters, so a caller can walk with a set other than the
// decoder's own. The shared block is left zeroed, as the pixel path expects.
qjlJpgResult StreamMcu(Decoder* d, JpgBitReader* r, JpgComponent* comps) {
  qjlJpgResult res = RestartStep(r, comps, d->scanComps, d->scanNumComps);
  if (res != JPG_OK) return res;
  uint32_t saved = r->se;
  r->se = 1;
  for (uint32_t i = 0; i < d->scanBlocks && res == JPG_OK; ++i)
    res = JpgDecBlock(r, d->block, &comps[d->blockTable[i].comp]);
  r->se = saved;
  std::memset(d->block, 0, 64 * sizeof(int16_t));
  return res;
}

namespace {

// Whether restarts past the end of the data change nothing but the
// restart count: the marker met is one every restart keeps (not a restart
// marker), the reader holds no bits, and a restart has already cleared
// the predictors.
bool RestartsOnlyCount(const Decoder* d, const JpgBitReader* r) {
  const uint32_t m = r->pendingMarker;
  // 0xD9 passes this test, while 0xD3 and any value below 0xC0, zero included, do not.
  if (!r->dataEnded || m < 0xC0 || (m >= 0xD0 && m <= 0xD7)) return false;
  if (r->acc != 0 || r->nbits != 0 || r->pad != 0 || r->eobRun != 0) return false;
  for (uint32_t i = 0; i < d->scanNumComps; ++i)
    if (d->comps[d->scanComps[i]].dcPred != 0) return false;
  return true;
}

// Restart state after `count` MCUs that cross restarts in that state.
void CountRestarts(JpgBitReader* r, uint64_t count) {
  // Needs n > 0 and count > left. With n = 4, left = 1 and count = 10, restarts fall before MCUs
  // 1, 5 and 9 counted from 0: restarts = 8 / 4 + 1 = 3, last = 9 and mcusLeft = 4 - 1 = 3. The
  // restart number wraps modulo 8, so 6 becomes 1.
  const uint64_t n = r->restartInterval, left = r->mcusLeft;
  const uint64_t restarts = (count - 1 - left) / n + 1;
  const uint64_t last = left + (restarts - 1) * n;  // the MCU of the last restart
  r->mcusLeft = static_cast<uint32_t>(n - (count - last));
  r->expectedRst = static_cast<uint32_t>((r->expectedRst + restarts) & 7);
}

}  // namespace

// Moves the position on by count MCUs without output, leaving reader, predictors and position
// ready for the next one. On an error it returns with the position still at the MCU that failed.
qjlJpgResult StreamMcus(Decoder* d, uint64_t count) {
  JpgBitReader* r = d->reader;
  const uint64_t per = d->scanMcusPerRow;
  while (count > 0) {
    // Asked again on each pass, since a restart performed by StreamMcu may bring the reader into
    // this state.
    const bool restartsOnly = r->restartInterval != 0 && RestartsOnlyCount(d, r);
    if (r->dataEnded && (r->restartInterval == 0 || r->mcusLeft > 0 || restartsOnly)) {
      // After the data's end a block reads nothing and keeps its
      // predictor: up to the next restart the MCUs only move the position,
      // and beyond it too once a restart has kept the end.
      uint64_t run = count;
      // Stopping at mcusLeft makes the next pass find 0 there and go through StreamMcu, which
      // performs the real restart. After that the run can go on.
      if (r->restartInterval != 0 && run > r->mcusLeft && !restartsOnly) run = r->mcusLeft;
      // Like JpgDecIdxUpdate below, this is called before mcuRow and mcuCol move.
      JpgDecIdxUpdateRun(d, run);
      // Reached only with restartsOnly set, as the run was otherwise cut to mcusLeft above.
      if (r->restartInterval != 0 && run > r->mcusLeft) {
        CountRestarts(r, run);
      } else if (r->restartInterval != 0) {
        r->mcusLeft -= static_cast<uint32_t>(run);
      }
      for (uint32_t i = 0; i < d->scanBlocks; ++i) d->comps[d->blockTable[i].comp].lastNz = 0;
      std::memset(d->block, 0, 64 * sizeof(int16_t));
      // With 10 MCUs per row, row 2, column 7 and a run of 15 give 42, so row 4, column 2.
      const uint64_t at = uint64_t(d->mcuRow) * per + d->mcuCol + run;
      d->mcuRow = static_cast<uint32_t>(at / per);
      d->mcuCol = static_cast<uint32_t>(at % per);
      count -= run;
      continue;
    }
    JpgDecIdxUpdate(d);
    qjlJpgResult res = StreamMcu(d, r, d->comps);
    if (res != JPG_OK) return res;
    AdvanceMcu(d);
    ++d->mcusStepped;
    --count;
  }
  return JPG_OK;
}

// Clips by the scan position in d->mcuCol and d->mcuRow, but writes at the column and row passed
// in. On return coef is zeroed on all paths, by the transform or by memset, which the next block
// decode relies on.
void PlaceBlock(Decoder* d, const JpgBlockRef& b, JpgComponent& c, int16_t* coef, int32_t lastNz, uint32_t column,
                uint32_t row, bool grey) {
  const uint32_t s = d->scaleShift;
  const uint32_t unit = 1u << s;
  uint32_t wc = c.width, hc = RowLimit(d, c);
  if ((wc >> s) == 0) wc = unit;
  // Only the component's true height is raised to one output sample; a limit set by the lines
  // asked for is left alone.
  if ((hc >> s) == 0 && hc == c.height) hc = unit;
  uint64_t x0 = uint64_t(b.x) + uint64_t(c.hBlocks) * d->mcuCol * 8;
  uint64_t y0 = uint64_t(b.y) + uint64_t(c.vBlocks) * d->mcuRow * 8;
  // The comparison is strict, so a block ending exactly on the edge counts as cut and is copied
  // whole through the temporary. For wc = 20 the blocks at 0 and 8 give 0, the one at 16 gives 1
  // and the one at 24 gives 2.
  uint32_t across = wc > x0 + 8 ? 0 : (wc > x0 ? 1 : 2);
  uint32_t down = hc > y0 + 8 ? 0 : (hc > y0 ? 1 : 2);
  uint32_t mode = kMcuModeTable[across + 3 * down];
  if (mode == 4) {
    std::memset(coef, 0, 64 * sizeof(int16_t));
    return;
  }
  IdctFn idct = IdctForShift(int(s));
  uint8_t* dest = BlockDest(c, b, column, row, s);
  const uint32_t full = 8 >> s;
  if (mode == 0) {
    idct(dest, coef, c.step, c.pitch, c.dq, 0, lastNz, d->scratch);
    if (grey) JpgDecStuff(dest, c.step, c.pitch, full, full);
    return;
  }
  // Partial block: transform into the temporary (which also clears the
  // coefficients) and copy the inside part, or grey after the data ended.
  idct(d->temp, coef, 1, int32_t(full), c.dq, 0, lastNz, d->scratch);
  // wc and x0 are in unscaled samples, so the remainder is divided by the scale: wc = 20 and x0 =
  // 16 leave 4 columns at s = 0 and 2 at s = 1.
  uint32_t cols = across == 1 ? CeilDiv(wc - x0, unit) : full;
  uint32_t rows = down == 1 ? CeilDiv(hc - y0, unit) : full;
  if (grey) {
    JpgDecStuff(dest, c.step, c.pitch, cols, rows);
    return;
  }
  if (c.step == 1) {
    for (uint32_t y = 0; y < rows; ++y) std::memcpy(dest + ptrdiff_t(y) * c.pitch, d->temp + y * full, cols);
    return;
  }
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t x = 0; x < cols; ++x) dest[ptrdiff_t(y) * c.pitch + ptrdiff_t(x) * c.step] = d->temp[y * full + x];
}

// qjlJpgDecoderReadMCUs passes its request kind as the stage, so the two sets of values have to
// agree. The default case reads nothing and succeeds; the caller still advances the position.
qjlJpgResult RunMcuStage(Decoder* d, uint32_t stage, uint32_t column, uint32_t row) {
  switch (stage) {
    case kStageStream: return JpgDecStreamMCU(d);
    case kStageCoefs: return JpgDecCoefMCU(d, column, row);
    case kStagePixels: return JpgDecYCbCrMCU(d, column, row);
    default: return JPG_OK;
  }
}

void SetOutputLayer(Decoder* d, uint8_t* const planes[3], const int32_t pitches[3]) {
  static constexpr uint32_t kLayerByFormat[6] = {1, 2, 3, 4, 0, 18};
  // Formats of 6 and above share the last entry, which keeps the index in range.
  d->layerMode = kLayerByFormat[d->colorFormat < 6 ? d->colorFormat : 5];
  uint32_t n = d->colorFormat == QJL_COLOR_GREY ? 1 : d->numComps;
  for (uint32_t k = 0; k < n; ++k) {
    d->comps[k].plane = planes[k];
    d->comps[k].pitch = pitches[k];
    d->comps[k].step = 1;
  }
}

// Brings the decoder to a state where MCUs can be read, then decodes as many MCU rows as the lines
// need. A last row needed only in part is still consumed whole, so the next call starts at the MCU
// row after it.
qjlJpgResult JpgDecImage(Decoder* d, uint32_t width, uint32_t lines) {
  (void)width;
  for (;;) {
    switch (d->state) {
      case kStateReadHeader: {
        qjlJpgResult res = JpgDecReadHeader(d);
        if (res != JPG_OK) return res;
        // A header read that leaves the state unchanged would otherwise loop forever.
        if (d->state == kStateReadHeader) return JPG_ERR_STREAM;
        continue;
      }
      case kStateHeaderRead:
        d->state = kStateDecoding;
        continue;
      case kStateDecoding:
        break;
      case kStateEnd:
        return JPG_OK;
      case kStateBuffered:
        return JpgDecPImage(d, lines);
      default:
        return JPG_ERR_STREAM;
    }
    break;
  }
  if (lines == 0) return JPG_OK;
  // With scanVmax = vmax = 2, scanMcuHeight = 16 and lines = 40 this is 80 / 32 rounded up, 3
  // rows. The remainder of 16 then makes row 2 the clip row; 32 lines would leave none.
  uint32_t n = CeilDiv(uint64_t(lines) * d->scanVmax, uint64_t(d->vmax) * d->scanMcuHeight);
  uint32_t rowsLeft = d->scanMcuRows > d->mcuRow ? d->scanMcuRows - d->mcuRow : 0;
  if (n > rowsLeft) n = rowsLeft;
  d->callFirstRow = d->mcuRow;
  d->callLines = lines;
  // If no rows are left, n - 1 wraps to UINT32_MAX, which is also the value for no clipping.
  d->callClipRow = (uint64_t(lines) * d->scanVmax) % (uint64_t(d->vmax) * d->scanMcuHeight) != 0 ? n - 1 : UINT32_MAX;
  qjlJpgResult res = JPG_OK;
  for (uint32_t row = 0; row < n; ++row) {
    if (d->mcuStage == kStageStream) {
      // StreamMcus does its own index updates and position steps, so the per-MCU loop below must
      // not run as well.
      res = StreamMcus(d, d->scanMcusPerRow);
    } else {
      for (uint32_t col = 0; col < d->scanMcusPerRow; ++col) {
        JpgDecIdxUpdate(d);
        res = RunMcuStage(d, d->mcuStage, col, row);
        if (res != JPG_OK) break;
        AdvanceMcu(d);
      }
    }
    if (res != JPG_OK) break;
    // The next header is read at once, so the state already tells whether another scan or the end
    // follows. The progress callback is not called for this last row.
    if (d->mcuRow >= d->scanMcuRows) {
      d->state = kStateReadHeader;
      res = JpgDecReadHeader(d);
      break;
    }
    if (d->progress.fn != nullptr && d->progress.fn((row + 1) * 100 / n, d->progress.user) != 0) {
      res = JPG_ERR_CANCELLED;
      break;
    }
  }
  // Reset on success and failure alike, because qjlJpgDecoderReadMCUs runs the same pixel stage
  // and must not inherit this call's clip row.
  d->callClipRow = UINT32_MAX;
  return res;
}

}  // namespace qjl

using qjl::Decoder;

extern "C" qjlJpgResult qjlJpgDecoderScanlines(qjlJpgDecoder decoder, uint8_t* planes[3], int32_t pitches[3],
                                               void* reserved, uint32_t* lines) {
  (void)reserved;
  if (decoder == nullptr || planes == nullptr || pitches == nullptr || lines == nullptr) return JPG_ERR_PARAM;
  Decoder* d = decoder;
  uint32_t n = d->colorFormat == QJL_COLOR_GREY ? 1 : d->numComps;
  for (uint32_t k = 0; k < n; ++k)
    if (planes[k] == nullptr) return JPG_ERR_PARAM;
  qjl::SetOutputLayer(d, planes, pitches);
  // Guards the unsigned subtraction. The clamped count goes back through lines, so a caller sees 0
  // once the image is used up.
  uint32_t left = d->height > d->rowsDelivered ? d->height - d->rowsDelivered : 0;
  if (*lines > left) *lines = left;
  qjlJpgResult res = qjl::JpgDecImage(d, d->width, *lines);
  d->rowsDelivered += *lines;
  return res;
}

// Decodes an image from a new stream with the tables the decoder already holds, unless the new
// headers replace them. The reader is reinitialised before the header is read, and the tables are
// checked before any block is decoded.
extern "C" qjlJpgResult qjlJpgDecoderDefaultScanlines(qjlJpgDecoder decoder, uint8_t* planes[3],
                                                      int32_t pitches[3], void* reserved, uint32_t* lines,
                                                      void* stream) {
  if (decoder == nullptr || stream == nullptr) return JPG_ERR_PARAM;
  Decoder* d = decoder;
  if (d->mode != qjl::kModeSequential) return JPG_ERR_UNSUPPORTED;
  d->state = qjl::kStateReadHeader;
  d->sawSOF = false;
  d->sawSOS = false;
  qjl::JpgDecHufInit(d->reader, stream, d->streamFn);
  qjlJpgResult res = qjl::JpgDecReadHeader(d);
  if (res != JPG_OK) return res;
  if (d->state != qjl::kStateHeaderRead) return JPG_ERR_STREAM;
  for (uint32_t i = 0; i < d->numComps; ++i) {
    const qjl::JpgComponent& c = d->comps[i];
    if (d->dcTable[c.td] == nullptr || d->acTable[c.ta] == nullptr || !d->qtDefined[c.tq]) return JPG_ERR_STREAM;
    d->comps[i].dcPred = 0;
  }
  // The new image is delivered from its first row.
  uint32_t before = d->rowsDelivered;
  d->rowsDelivered = 0;
  res = qjlJpgDecoderScanlines(decoder, planes, pitches, reserved, lines);
  // After success the count from before this call is restored; after a failure the new image's
  // count stays.
  if (res == JPG_OK) d->rowsDelivered = before;
  return res;
}

// Brings the decoder to the requested MCU, by index, by rewinding or by streaming forward, and
// then runs the requested stage on count MCUs. Modes other than sequential go to JpgDecPDataLayer
// and support just coefficients and pixels.
extern "C" qjlJpgResult qjlJpgDecoderReadMCUs(qjlJpgDecoder decoder, qjlJpgMcuRequest* request) {
  using namespace qjl;
  if (decoder == nullptr || request == nullptr) return JPG_ERR_PARAM;
  Decoder* d = decoder;
  if (request->kind > QJL_MCU_NONE) return JPG_ERR_UNSUPPORTED;
  const auto* out = static_cast<const qjlJpgMcuPlanes*>(request->output);
  if ((request->kind == QJL_MCU_COEFS || request->kind == QJL_MCU_PIXELS) && out == nullptr) return JPG_ERR_PARAM;
  if (d->mode != kModeSequential) {
    if (request->kind == QJL_MCU_STREAM || request->kind == QJL_MCU_NONE) return JPG_ERR_UNSUPPORTED;
  }
  if (request->column >= d->scanMcusPerRow || request->row >= d->scanMcuRows) return JPG_ERR_PARAM;
  d->rowsDelivered = 0;
  if (request->kind == QJL_MCU_COEFS) {
    for (uint32_t k = 0; k < d->numComps; ++k) {
      // All components get the same plane, since JpgDecCoefMCU writes the blocks of an MCU
      // together and takes its base from the first component of the scan.
      d->comps[k].plane = out->planes[0];
      d->comps[k].pitch = out->pitches[0];
      d->comps[k].step = 1;
    }
  } else if (request->kind == QJL_MCU_PIXELS) {
    uint32_t n = d->colorFormat == QJL_COLOR_GREY ? 1 : d->numComps;
    for (uint32_t k = 0; k < n; ++k)
      if (out->planes[k] == nullptr) return JPG_ERR_PARAM;
    SetOutputLayer(d, out->planes, out->pitches);
  }
  if (d->mode != kModeSequential) return JpgDecPDataLayer(d, request);
  if (d->state == kStateReadHeader) return JPG_ERR_STREAM;
  JpgBitReader* r = d->reader;
  const uint64_t per = d->scanMcusPerRow;
  const uint64_t target = uint64_t(request->row) * per + request->column;
  uint64_t current = uint64_t(d->mcuRow) * per + d->mcuCol;
  if (target != current || d->state == kStateEnd) {
    uint32_t column = request->column;
    qjlJpgResult res = JPG_OK;
    // The seek may land on an MCU other than the target, so current is recomputed from the column
    // it hands back. If it finds nothing and reports no error, a backward move restarts from the
    // beginning of the scan with cleared predictors.
    if (JpgDecIdxSeek(d, &column, request->row, &res)) {
      d->mcuRow = request->row;
      d->mcuCol = column;
      current = uint64_t(d->mcuRow) * per + d->mcuCol;
    } else if (res != JPG_OK) {
      return res;
    } else if (target < current || d->state == kStateEnd) {
      res = JpgHufReset(r, r->scanStartBit);
      if (res != JPG_OK) return res;
      d->mcuCol = d->mcuRow = 0;
      for (uint32_t i = 0; i < d->numComps; ++i) d->comps[i].dcPred = 0;
      current = 0;
    }
    JpgDecRestartStateAt(r, current);
  }
  d->state = kStateDecoding;
  if (current < target) {
    // The MCUs in between are decoded, not jumped over, because the DC predictors depend on them.
    // From MCU 12 to row 3, column 4 at 10 per row this is 34 - 12 = 22 MCUs.
    qjlJpgResult res = StreamMcus(d, target - current);
    if (res != JPG_OK) return res;
  }
  if (request->kind == QJL_MCU_STREAM) {
    request->output = d;
    request->count = 0;
    return JPG_OK;
  }
  // No more MCUs than the scan holds after the target.
  const uint64_t total = per * d->scanMcuRows;
  if (request->count > total - target) request->count = static_cast<uint32_t>(total - target);
  uint32_t col = 0, row = 0;
  const uint32_t stage = request->kind;
  while (request->count > 0) {
    JpgDecIdxUpdate(d);
    qjlJpgResult res = RunMcuStage(d, stage, col, row);
    if (res != JPG_OK) return res;
    // Counted down only after success, so on an error count holds the MCUs not completed.
    --request->count;
    AdvanceMcu(d);
    // The destination column follows the scan's row breaks: the requested MCU lands in column 0,
    // and so does the first MCU of each later scan row.
    if (d->mcuCol == 0) {
      col = 0;
      ++row;
    } else {
      ++col;
    }
  }
  return JPG_OK;
}

// The MCU index of a sequential file: the reader's bit position and the DC
// predictors before every interval-th MCU of each row, recorded while
// decoding, built in one pass, sized by a memory budget, handed out as a
// blob and loaded back. A loaded blob is checked against this file before
// it is used: its entries must lie inside the data in stream order, and
// decoding between sample entries must arrive at the next one.
#include <cstring>

#include "decoder_context.h"
#include "jpg_stream.h"

namespace qjl {

namespace {

// First word of the blob header; JpgDecMakeIndex writes it and JpgDecSetIndexInfo refuses a blob
// that does not start with it.
constexpr uint32_t kIndexMagic = 0x18100C0D;

// Assembles the value byte by byte, so p may have any alignment; a caller's blob is read through
// this before it is copied.
uint32_t ReadLe32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void WriteLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Blob size for an interval on this file's scan; 0 when it cannot be held.
uint32_t BlobSize(const Decoder* d, uint32_t interval, uint32_t* perRow, uint32_t* entries) {
  // Rounds up so that a short last group still gets an entry: 10 MCUs per row at interval 4 give 3
  // entries, for columns 0, 4 and 8. The interval must not be 0; both callers test that first.
  const uint64_t per = (uint64_t(d->scanMcusPerRow) + interval - 1) / interval;
  const uint64_t n = per * d->scanMcuRows;
  // A 16-byte header, a 4-byte position per entry, then a 2-byte predictor per entry and scan
  // component. With 3 entries per row, 5 rows and 3 components, n is 15 and the size 16 + 60 + 90
  // = 166.
  const uint64_t size = 16 + 4 * n + 2 * n * d->scanNumComps;
  // The sum is kept in 64 bits so that this test sees the real size. A size that passes also
  // proves that n fits the 32-bit entry count.
  if (size > UINT32_MAX) return 0;
  *perRow = static_cast<uint32_t>(per);
  *entries = static_cast<uint32_t>(n);
  return static_cast<uint32_t>(size);
}

// The positions and predictors point into the blob, so the whole record is reset together with the
// free; no pointer into freed memory stays behind.
void DropIndex(Decoder* d, JpgMcuIndex* idx) {
  Free(d->mem, idx->blob);
  *idx = JpgMcuIndex();
}

// Points the record into its blob (header already there).
void BindBlob(Decoder* d, JpgMcuIndex* idx) {
  // Needs blob and entries to be set already, since the predictors start where the positions end.
  // Predictor i of entry e is preds[e * scanNumComps + i], with i counting in scan order.
  idx->positions = reinterpret_cast<uint32_t*>(idx->blob + 16);
  idx->preds = reinterpret_cast<int16_t*>(idx->blob + 16 + 4 * size_t(idx->entries));
  (void)d;
}

// toRecord starts at the entry count in JpgDecMakeIndex and drops by one per recorded entry, so 0
// means that no gaps are left.
bool Complete(const JpgMcuIndex& idx) { return idx.live && idx.toRecord == 0; }

// Restart state of a reader about to decode the MCU at a linear position.
void SetRestartState(JpgBitReader* r, uint64_t linear) {
  r->eobRun = 0;
  const uint32_t nr = r->restartInterval;
  if (nr == 0) return;
  // No marker precedes the first MCU, so the count starts with a full interval. The general
  // formula below would also underflow on linear - 1.
  if (linear == 0) {
    r->expectedRst = 0;
    r->mcusLeft = nr;
  } else {
    // Subtracting 1 keeps an MCU on a boundary in the interval before it, because its marker is
    // still unread. With an interval of 4, MCU 8 gives marker 1 and no MCUs left, so the marker is
    // due at once; MCU 9 gives marker 2 and 3 MCUs left. Marker numbers wrap after 7.
    r->expectedRst = static_cast<uint32_t>(((linear - 1) / nr) & 7);
    r->mcusLeft = linear % nr != 0 ? static_cast<uint32_t>(nr - linear % nr) : 0;
  }
}

// Linear MCU position of an entry.
uint64_t EntryLinear(const Decoder* d, const JpgMcuIndex& idx, uint32_t e) {
  // The product is not simply e * interval, since a row's last entry may cover fewer MCUs. With 10
  // MCUs per row, interval 4 and 3 entries per row, entry 4 is row 1, column 4, which is MCU 14.
  return uint64_t(e / idx.entriesPerRow) * d->scanMcusPerRow + uint64_t(e % idx.entriesPerRow) * idx.interval;
}

// Decodes from entry `from` (or the scan's start when from < 0) up to
// entry `to` on a reader of its own, and compares where it arrives with
// what the entry holds. The shared stream is put back where it was.
bool CheckSpan(Decoder* d, const JpgMcuIndex& idx, int64_t from, uint32_t to) {
  JpgBitReader* main = d->reader;
  // The private reader below has its own buffer but shares the stream, so its reads move the
  // position that the main reader relies on.
  const int64_t streamPos = JpgStreamTell(main->stream, main->streamFn);
  uint8_t* buf = static_cast<uint8_t*>(AllocZeroed(d->mem, 512 + 128 + 16));
  if (buf == nullptr) return false;
  JpgBitReader r;
  r.stream = main->stream;
  r.streamFn = main->streamFn;
  r.streamBase = main->streamBase;
  r.buf = buf;
  r.window = 512;
  r.capacity = 512 + 128 + 16;
  r.seekBeforeRead = true;
  for (int t = 0; t < 4; ++t) {
    r.dcTable[t] = main->dcTable[t];
    r.acTable[t] = main->acTable[t];
  }
  r.restartInterval = main->restartInterval;
  // StreamMcu gets copies of the components, so the predictors it advances are not those of the
  // decoder.
  JpgComponent comps[4];
  for (int k = 0; k < 4; ++k) comps[k] = d->comps[k];
  const uint32_t nc = d->scanNumComps;
  uint64_t start = 0, bit = main->scanStartBit;
  if (from >= 0) {
    start = EntryLinear(d, idx, uint32_t(from));
    // base shifts stored positions to this file: a stored 5000 with a base of 800 is bit 5800.
    bit = uint64_t(int64_t(idx.positions[from]) + idx.base);
  }
  for (uint32_t i = 0; i < nc; ++i)
    comps[d->scanComps[i]].dcPred = from >= 0 ? idx.preds[size_t(from) * nc + i] : 0;
  bool ok = JpgHufReset(&r, bit) == JPG_OK;
  // The restart counters follow from the MCU number, not from the bit position, so they are set
  // separately from the reset.
  SetRestartState(&r, start);
  const uint64_t end = EntryLinear(d, idx, to);
  // Stops just before the MCU of entry `to`, the same point at which an entry is recorded. Running
  // out of data fails the check even if the last MCU decoded without an error.
  for (uint64_t l = start; ok && l < end; ++l) ok = StreamMcu(d, &r, comps) == JPG_OK && !r.dataEnded;
  // Bit position and predictors must both agree; a wrong predictor would shift the DC of the
  // blocks after a seek although the bits still decode.
  if (ok) ok = BitPosition(&r) == uint64_t(int64_t(idx.positions[to]) + idx.base);
  for (uint32_t i = 0; ok && i < nc; ++i) ok = comps[d->scanComps[i]].dcPred == idx.preds[size_t(to) * nc + i];
  Free(d->mem, buf);
  if (streamPos >= 0) JpgStreamSeek(main->stream, 0, static_cast<uint32_t>(streamPos), main->streamFn);
  return ok;
}

// Bytes of the stream from the decoder's creation position to its end.
int64_t DataBytes(Decoder* d) {
  JpgBitReader* r = d->reader;
  const int64_t at = JpgStreamTell(r->stream, r->streamFn);
  // Finds the end by seeking there and asking for the position, then goes back to where the stream
  // was. Returns -1 if the stream cannot tell or seek, or if its end lies before streamBase.
  if (at < 0 || JpgStreamSeek(r->stream, 1, 0, r->streamFn) != 0) return -1;
  const int64_t end = JpgStreamTell(r->stream, r->streamFn);
  JpgStreamSeek(r->stream, 0, static_cast<uint32_t>(at), r->streamFn);
  return end < r->streamBase ? -1 : end - r->streamBase;
}

// Whether a blob's entries can be this file's.
bool BlobFitsFile(Decoder* d, const JpgMcuIndex& idx) {
  const int64_t bytes = DataBytes(d);
  if (bytes < 0) return false;
  uint32_t prev = 0;
  for (uint32_t e = 0; e < idx.entries; ++e) {
    const uint32_t p = idx.positions[e];
    // Zero marks an entry that was not recorded, so such a blob has gaps and is refused. Equal
    // neighbours are allowed, because JpgDecIdxUpdateRun gives one position to several entries.
    if (p == 0 || p < prev) return false;
    const int64_t at = int64_t(p) + idx.base;
    // Compared in bits: with 1000 bytes of data, a position has to lie below 8000.
    if (at < int64_t(d->reader->scanStartBit) || at >= bytes * 8) return false;
    prev = p;
  }
  // With a single entry there is no second one to decode towards, and base has already placed
  // entry 0 at the scan's start.
  if (idx.entries < 2) return true;
  // Decodes from the scan's start to entry 1 and between the last two entries, which spares a pass
  // over the whole scan.
  return CheckSpan(d, idx, -1, 1) && CheckSpan(d, idx, int64_t(idx.entries) - 2, idx.entries - 1);
}

// While a live second index exists it takes the new entries; the first one is complete at the time
// the second is made.
JpgMcuIndex* RecordingIndex(Decoder* d) {
  if (d->secondIndex && d->index[1].live) return &d->index[1];
  return d->index[0].live ? &d->index[0] : nullptr;
}

}  // namespace

qjlJpgResult JpgDecMakeIndex(Decoder* d, JpgMcuIndex* idx, uint32_t interval) {
  if (interval == 0) return JPG_ERR_PARAM;
  uint32_t perRow = 0, entries = 0;
  const uint32_t size = BlobSize(d, interval, &perRow, &entries);
  if (size == 0) return JPG_ERR_NO_MEMORY;
  // The zero fill matters: a position of 0 is what marks an entry as not yet recorded.
  uint8_t* blob = static_cast<uint8_t*>(AllocZeroed(d->mem, size));
  if (blob == nullptr) return JPG_ERR_NO_MEMORY;
  // The old index is dropped after the new blob is allocated, so a failure up to here leaves it
  // usable.
  DropIndex(d, idx);
  WriteLe32(blob, kIndexMagic);
  WriteLe32(blob + 4, interval);
  WriteLe32(blob + 8, entries);
  WriteLe32(blob + 12, entries * d->scanNumComps);
  idx->blob = blob;
  idx->blobSize = size;
  idx->interval = interval;
  idx->entriesPerRow = perRow;
  idx->entries = entries;
  idx->toRecord = entries;
  idx->live = true;
  BindBlob(d, idx);
  return JPG_OK;
}

// Clears both records and the flag together, as the flag decides whether index[1] is looked at.
void JpgDecFreeIndex(Decoder* d) {
  DropIndex(d, &d->index[0]);
  DropIndex(d, &d->index[1]);
  d->secondIndex = false;
}

// Has to run before the MCU at mcuCol and mcuRow is decoded, since it stores the reader position
// and predictors as they stand.
void JpgDecIdxUpdate(Decoder* d) {
  JpgMcuIndex* idx = RecordingIndex(d);
  if (idx == nullptr || idx->toRecord == 0) return;
  const uint64_t e = d->mcuCol / idx->interval + uint64_t(d->mcuRow) * idx->entriesPerRow;
  // An entry that already holds a position is left alone, so decoding a region twice does not
  // count toRecord down twice.
  if (d->mcuCol % idx->interval != 0 || e >= idx->entries || idx->positions[e] != 0) return;
  const uint64_t bit = BitPosition(d->reader);
  // Positions are 32-bit: data beyond 512 MiB cannot be indexed.
  if (bit == 0 || bit > UINT32_MAX) return;
  idx->positions[e] = static_cast<uint32_t>(bit);
  const uint32_t nc = d->scanNumComps;
  for (uint32_t i = 0; i < nc; ++i) idx->preds[e * nc + i] = static_cast<int16_t>(d->comps[d->scanComps[i]].dcPred);
  --idx->toRecord;
}

// Records the entries among the next count MCUs, starting at the current one, all with the present
// bit position and predictors. This suits a run of MCUs during which the reader does not advance.
void JpgDecIdxUpdateRun(Decoder* d, uint64_t count) {
  JpgMcuIndex* idx = RecordingIndex(d);
  if (idx == nullptr || count == 0) return;
  const uint64_t per = d->scanMcusPerRow, interval = idx->interval;
  uint64_t at = uint64_t(d->mcuRow) * per + d->mcuCol;
  const uint64_t end = at + count;
  const uint32_t nc = d->scanNumComps;
  uint64_t bit = 0;
  bool haveBit = false;
  // Row by row, only the columns that hold an entry.
  while (at < end && idx->toRecord != 0) {
    const uint64_t row = at / per, col = at % per;
    // Ends at the run's end or the row's end, whichever is nearer. With 10 MCUs per row, a run of
    // 5 from MCU 27 covers columns 7 to 9 of row 2, then 0 and 1 of row 3.
    const uint64_t stop = end - at < per - col ? col + (end - at) : per;
    // Rounds the column up to the next multiple of the interval, so column 7 at interval 4 starts
    // at 8.
    for (uint64_t c = (col + interval - 1) / interval * interval; c < stop; c += interval) {
      const uint64_t e = c / interval + row * idx->entriesPerRow;
      if (e >= idx->entries) return;
      if (idx->positions[e] != 0) continue;
      // The position is read at the first entry that needs it and reused, as many runs may cross
      // no open entry.
      if (!haveBit) {
        bit = BitPosition(d->reader);
        haveBit = true;
      }
      if (bit == 0 || bit > UINT32_MAX) return;
      idx->positions[e] = static_cast<uint32_t>(bit);
      for (uint32_t i = 0; i < nc; ++i) idx->preds[e * nc + i] = static_cast<int16_t>(d->comps[d->scanComps[i]].dcPred);
      if (--idx->toRecord == 0) return;
    }
    at = (row + 1) * per;
  }
}

// Moves the reader to the nearest entry at or before the column and rounds *column down to it, so
// column 10 at interval 4 becomes 8 and the caller decodes forward from there. False with JPG_OK
// means no usable entry; false with another result means the reader could not be reset.
bool JpgDecIdxSeek(Decoder* d, uint32_t* column, uint32_t row, qjlJpgResult* res) {
  *res = JPG_OK;
  // The second index is tried first because it is made with a smaller interval, which leaves fewer
  // MCUs to decode after the seek. Where its entry is still open, the first index serves.
  JpgMcuIndex* order[2] = {d->secondIndex ? &d->index[1] : nullptr, &d->index[0]};
  for (JpgMcuIndex* idx : order) {
    if (idx == nullptr || !idx->live) continue;
    const uint64_t e = *column / idx->interval + uint64_t(row) * idx->entriesPerRow;
    if (e >= idx->entries || idx->positions[e] == 0) continue;
    const int64_t bit = int64_t(idx->positions[e]) + idx->base;
    if (bit < 0) continue;
    *res = JpgHufReset(d->reader, uint64_t(bit));
    if (*res != JPG_OK) return false;
    const uint32_t nc = d->scanNumComps;
    for (uint32_t i = 0; i < nc; ++i) d->comps[d->scanComps[i]].dcPred = idx->preds[e * nc + i];
    *column = idx->interval * (*column / idx->interval);
    return true;
  }
  return false;
}

qjlJpgResult JpgDecSetIndexInfo(Decoder* d, const void* blob, uint32_t size) {
  if (blob == nullptr) return JPG_ERR_PARAM;
  // The size test comes before the header reads below, which need 16 bytes.
  if (d->mode != kModeSequential || size < 16) return JPG_ERR_UNSUPPORTED;
  const uint8_t* b = static_cast<const uint8_t*>(blob);
  const uint32_t interval = ReadLe32(b + 4);
  if (ReadLe32(b) != kIndexMagic || interval == 0) return JPG_ERR_UNSUPPORTED;
  uint32_t perRow = 0, entries = 0;
  // Of the header, just the interval is taken as given; the counts and the size are worked out
  // from this file's scan and have to match.
  const uint32_t want = BlobSize(d, interval, &perRow, &entries);
  if (want == 0 || size != want || ReadLe32(b + 8) != entries || ReadLe32(b + 12) != entries * d->scanNumComps)
    return JPG_ERR_UNSUPPORTED;
  // Checked in a record of its own: the current index stays until the
  // blob is known to fit.
  JpgMcuIndex idx;
  // The index works on its own copy, so it does not depend on the caller's buffer afterwards.
  idx.blob = static_cast<uint8_t*>(AllocZeroed(d->mem, size));
  if (idx.blob == nullptr) return JPG_ERR_NO_MEMORY;
  std::memcpy(idx.blob, b, size);
  idx.blobSize = size;
  idx.interval = interval;
  idx.entriesPerRow = perRow;
  idx.entries = entries;
  idx.live = true;
  BindBlob(d, &idx);
  // Entry 0 belongs to the first MCU, so it is laid on this file's scan start. The same scan data
  // behind a header of another length then still fits: a first position of 5000 and a scan start
  // of 5800 give a base of 800.
  idx.base = int64_t(d->reader->scanStartBit) - int64_t(idx.positions[0]);
  if (!BlobFitsFile(d, idx)) {
    DropIndex(d, &idx);
    return JPG_ERR_UNSUPPORTED;
  }
  // The old indexes are freed before the assignment, which hands ownership of the new blob to
  // index[0].
  JpgDecFreeIndex(d);
  d->index[0] = idx;
  return JPG_OK;
}

// Hands out the index's own blob, not a copy: it must not be freed by the caller and ends with the
// index. An index that still has open entries is not offered.
qjlJpgResult JpgDecGetIndexInfo(Decoder* d, uint32_t* size, void** blob) {
  const JpgMcuIndex* idx = d->secondIndex && Complete(d->index[1]) ? &d->index[1]
                           : Complete(d->index[0])                   ? &d->index[0]
                                                                     : nullptr;
  if (idx == nullptr) return JPG_ERR_NO_INDEX;
  *size = idx->blobSize;
  *blob = idx->blob;
  return JPG_OK;
}

qjlJpgResult JpgDecSetIndexByMemorySize(Decoder* d, uint32_t bytes) {
  if (d->mode != kModeSequential) return JPG_OK;
  // Bytes for one entry in every MCU row: 4 for the position and 2 per component. 100 rows and 3
  // components need 1000 bytes, so a budget of 5000 gives k = 5, and 80 MCUs per row give interval
  // 16.
  const uint64_t perColumn = uint64_t(d->scanMcuRows) * 2 * (d->scanNumComps + 2);
  uint64_t k = perColumn == 0 ? 1 : bytes / perColumn;
  if (k < 1) k = 1;
  uint32_t interval = static_cast<uint32_t>(d->scanMcusPerRow / k);
  if (interval < 1) interval = 1;
  JpgMcuIndex& first = d->index[0];
  if (!first.live) return JpgDecMakeIndex(d, &first, interval);
  if (Complete(first)) {
    // A complete index at least as fine as the request is kept as it is.
    if (interval >= first.interval) return JPG_OK;
    if (d->secondIndex && d->index[1].live && d->index[1].interval == interval) return JPG_OK;
    // A finer interval goes into the second record, so the complete first index keeps serving
    // seeks while the new one fills.
    qjlJpgResult res = JpgDecMakeIndex(d, &d->index[1], interval);
    if (res == JPG_OK) d->secondIndex = true;
    return res;
  }
  if (interval == first.interval) return JPG_OK;
  // An incomplete first index with another interval is replaced, and the entries recorded so far
  // are lost.
  return JpgDecMakeIndex(d, &first, interval);
}

qjlJpgResult JpgDecBuildIndex(Decoder* d) {
  if (!d->index[0].live) return JPG_ERR_PARAM;
  if (d->mode != kModeSequential) return JPG_ERR_UNSUPPORTED;
  JpgBitReader* r = d->reader;
  // The pass starts from the scan's first bit with the MCU counters, predictors and restart state
  // at their initial values; a leftover from earlier decoding would end up in the entries.
  qjlJpgResult res = JpgHufReset(r, r->scanStartBit);
  if (res != JPG_OK) return res;
  d->mcuCol = d->mcuRow = 0;
  for (uint32_t i = 0; i < d->numComps; ++i) d->comps[i].dcPred = 0;
  SetRestartState(r, 0);
  // The stream stage applies to this pass alone; the pixel stage is put back below even when
  // decoding fails.
  d->mcuStage = kStageStream;
  d->state = kStateDecoding;
  res = JpgDecImage(d, d->width, d->height);
  d->mcuStage = kStagePixels;
  // The reader now stands past the scan, so the rows are counted as delivered.
  d->rowsDelivered = d->height;
  return res;
}

// Gives other sources the same restart rule that CheckSpan uses, for a reader placed at a given
// MCU.
void JpgDecRestartStateAt(JpgBitReader* r, uint64_t linear) { SetRestartState(r, linear); }

}  // namespace qjl

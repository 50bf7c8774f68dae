// Attaching: in attacher mode the encoder captures the first MCU it codes
// and, after EOI, writes a resume trailer (the captured blocks, the bit
// positions after that MCU and at the end of the entropy-coded data, the
// DC predictors). Attaching resumes the bit writer of one such stream at
// its end and appends the entropy-coded data of another, re-coding that
// one's first MCU so that its DC differences continue from the first.
#include <cstring>

#include "decoder_context.h"
#include "encoder_context.h"
#include "jpg_stream.h"
#include "platform/mstream.h"

namespace qjl {

namespace {

// The resume trailer: a 40-byte head, B blocks of 64 coefficients, and the
// length L (head and blocks) again after them.
constexpr uint32_t kHeadBytes = 40;
constexpr uint32_t kBlockBytes = 128;
constexpr uint32_t kOffLength = 0, kOffBlocks = 4, kOffToCapture = 8, kOffArea = 16, kOffDc = 24;
constexpr uint32_t kOffFirstEnd = 32, kOffDataEnd = 36;
constexpr uint32_t kDcSlots = 4;
constexpr uint32_t kEoiBytes = 2, kLengthBytes = 4;

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t RecordLength(const Encoder* e) { return kHeadBytes + kBlockBytes * e->blocksPerMcu; }

uint64_t WriterBitPosition(const BitWriter& w) { return BytesWritten(w) * 8 + w.pending; }

void StoreDcPredictors(const Encoder* e, uint8_t* record) {
  for (uint32_t c = 0; c < kDcSlots; ++c) {
    const int16_t v = c < e->numComps ? int16_t(e->comps[c].dcPred) : 0;
    std::memcpy(record + kOffDc + 2 * c, &v, 2);
  }
}

void LoadDcPredictors(Encoder* e, const uint8_t* record) {
  for (uint32_t c = 0; c < e->numComps && c < kDcSlots; ++c) {
    int16_t v;
    std::memcpy(&v, record + kOffDc + 2 * c, 2);
    e->comps[c].dcPred = v;
  }
}

// A stream that ends with a resume trailer: the record's offset, or -1.
int64_t TrailerRecord(const uint8_t* bytes, int64_t size) {
  if (bytes == nullptr || size < int64_t(kHeadBytes + kEoiBytes + kLengthBytes)) return -1;
  const uint32_t L = Get32(bytes + size - kLengthBytes);
  if (L < kHeadBytes || int64_t(L) > size - int64_t(kEoiBytes + kLengthBytes)) return -1;
  const int64_t record = size - kLengthBytes - L;
  if (bytes[record - 2] != 0xFF || bytes[record - 1] != 0xD9) return -1;
  if (Get32(bytes + record + kOffLength) != L) return -1;
  return record;
}

// The record of a stream coded like this encoder, its first MCU captured
// and its bit positions inside its entropy-coded data.
bool RecordFits(const Encoder* e, const uint8_t* record, int64_t recordOffset) {
  const uint32_t first = Get32(record + kOffFirstEnd), end = Get32(record + kOffDataEnd);
  return Get32(record + kOffLength) == RecordLength(e) && Get32(record + kOffBlocks) == e->blocksPerMcu &&
         Get32(record + kOffToCapture) == 0 && first <= end && int64_t(end / 8) < recordOffset - int64_t(kEoiBytes);
}

// Appends n bits (n at most 8, the highest first) at the writer's bit
// alignment, stuffing every completed 0xFF.
void PutBits(BitWriter* w, uint32_t bits, uint32_t n) {
  for (int32_t i = int32_t(n) - 1; i >= 0; --i) {
    if (w->pending == 0) *w->cursor = 0;
    if ((bits >> i) & 1) *w->cursor = uint8_t(*w->cursor | (0x80u >> w->pending));
    if (++w->pending < 8) continue;
    const uint8_t byte = *w->cursor++;
    --w->space;
    if (byte == 0xFF) {
      *w->cursor++ = 0x00;
      --w->space;
    }
    w->pending = 0;
    if (w->space <= 0) JpgHufFlush(w);
  }
}

// The entropy-coded bits from bit s to bit e of a stream, stuffed zeros
// left out.
void CopyBits(BitWriter* w, const uint8_t* bytes, uint32_t s, uint32_t e) {
  const uint32_t first = s / 8, last = e / 8;
  if (first == last) {
    const uint32_t n = e - s;
    PutBits(w, (bytes[first] >> (8 - e % 8)) & ((1u << n) - 1), n);
    return;
  }
  const uint32_t head = 8 - s % 8;
  PutBits(w, bytes[first] & ((1u << head) - 1), head);
  for (uint32_t i = first + 1; i < last; ++i) {
    if (bytes[i] == 0x00 && bytes[i - 1] == 0xFF) continue;
    PutBits(w, bytes[i], 8);
  }
  if (e % 8 != 0) PutBits(w, bytes[last] >> (8 - e % 8), e % 8);
}

// The writer continues the base stream at its end position: the bits of
// the partial byte are kept, the output stream is moved to that byte.
qjlJpgResult ResumeWriter(Encoder* e, const uint8_t* base, uint32_t endBit) {
  BitWriter& w = e->writer;
  const uint8_t partial = uint8_t(endBit % 8 == 0 ? 0 : base[endBit / 8] & (0xFF00u >> (endBit % 8)));
  if (JpgStreamSeek(w.stream, 0, endBit / 8, w.streamFn) != 0) return JPG_ERR_STREAM;
  JpgEncHufInit(&w, w.stream);
  w.base = 0;
  w.flushed = endBit / 8;
  *w.cursor = partial;
  w.pending = endBit % 8;
  e->headerWritten = true;
  e->trailerWritten = false;
  return JPG_OK;
}

qjlJpgResult AppendAddition(Encoder* e, const uint8_t* addition, int64_t recordOffset) {
  const uint8_t* record = addition + recordOffset;
  if (!RecordFits(e, record, recordOffset)) return JPG_ERR_STREAM;
  const int16_t* blocks = reinterpret_cast<const int16_t*>(record + kHeadBytes);
  int16_t* block = e->work->block;
  for (uint32_t i = 0; i < e->blocksPerMcu; ++i) {
    std::memcpy(block, blocks + 64 * i, kBlockBytes);
    const qjlJpgResult r = JpgEncBlock(&e->writer, block, &e->comps[e->blocks[i].comp]);
    if (r != JPG_OK) return r;
  }
  CopyBits(&e->writer, addition, Get32(record + kOffFirstEnd), Get32(record + kOffDataEnd));
  if (e->attacherOn) LoadDcPredictors(e, record);
  return JPG_OK;
}

}  // namespace

qjlJpgResult JpgEncSetAttacher(Encoder* e, uint32_t on) {
  e->attacherOn = on != 0;
  if (!e->attacherOn || e->attacher != nullptr) return JPG_OK;
  const uint32_t L = RecordLength(e);
  e->attacher = static_cast<uint8_t*>(AllocZeroed(e->mem, L));
  if (e->attacher == nullptr) return JPG_ERR_NO_MEMORY;
  Put32(e->attacher + kOffLength, L);
  Put32(e->attacher + kOffBlocks, e->blocksPerMcu);
  Put32(e->attacher + kOffToCapture, e->blocksPerMcu);
  const uint64_t area = reinterpret_cast<uintptr_t>(e->attacher + kHeadBytes);
  std::memcpy(e->attacher + kOffArea, &area, 8);
  e->writer.restartInterval = e->writer.restartCountdown = 0;
  return JPG_OK;
}

void JpgEncMarkFisrtMCU(Encoder* e, const int16_t* block) {
  if (!e->attacherOn || e->attacher == nullptr) return;
  const uint32_t left = Get32(e->attacher + kOffToCapture);
  if (left == 0) return;
  std::memcpy(e->attacher + kHeadBytes + kBlockBytes * (e->blocksPerMcu - left), block, kBlockBytes);
  Put32(e->attacher + kOffToCapture, left - 1);
  Put32(e->attacher + kOffFirstEnd, uint32_t(WriterBitPosition(e->writer)));
}

void JpgEncResumeMarkEnd(Encoder* e) {
  if (!e->attacherOn || e->attacher == nullptr) return;
  Put32(e->attacher + kOffDataEnd, uint32_t(WriterBitPosition(e->writer)));
  StoreDcPredictors(e, e->attacher);
}

void JpgEncWriteResumeTrailer(Encoder* e) {
  if (!e->attacherOn || e->attacher == nullptr) return;
  const uint32_t L = RecordLength(e);
  JpgHufDump(&e->writer, e->attacher, L);
  uint8_t tail[kLengthBytes];
  Put32(tail, L);
  JpgHufDump(&e->writer, tail, kLengthBytes);
}

qjlJpgResult qjlJpgEncoderAttachStreamInternal(Encoder* e, const uint8_t* addition, int32_t recordOffset) {
  return AppendAddition(e, addition, recordOffset);
}

}  // namespace qjl

using qjl::Encoder;

namespace {

struct AttachObjects {
  MStream* input = nullptr;
  MStream* output = nullptr;
  qjlJpgDecoder decoder = nullptr;
  qjlJpgEncoder encoder = nullptr;
  uint8_t* baseRecord = nullptr;
  ~AttachObjects() {
    if (encoder != nullptr) {
      qjl::Free(encoder->mem, baseRecord);
      encoder->trailerWritten = true;
      qjlJpgEncoderDestroy(encoder);
    }
    if (decoder != nullptr) qjlJpgDecoderDestroy(decoder);
    if (output != nullptr) MStreamClose(output);
    if (input != nullptr) MStreamClose(input);
  }
};

qjlJpgResult Attach(AttachObjects* o, uint8_t* base, uint32_t* baseSize, uint32_t flag, const uint8_t* addition,
                    int32_t additionSize) {
  const int64_t baseRecordAt = qjl::TrailerRecord(base, *baseSize);
  const int64_t additionRecordAt = qjl::TrailerRecord(addition, additionSize);
  if (baseRecordAt < 0 || additionRecordAt < 0) return JPG_ERR_STREAM;
  o->input = MStreamOpenFromMemoryBlock(base, *baseSize);
  if (o->input == nullptr) return JPG_ERR_NO_MEMORY;
  qjlJpgCreateParam dp;
  std::memset(&dp, 0, sizeof dp);
  dp.stream = o->input;
  qjlJpgResult r = qjlJpgDecoderCreate(&o->decoder, &dp);
  if (r != JPG_OK) return r;
  o->output = MStreamOpenFromMemoryBlock(base, int64_t(*baseSize) + additionSize);
  if (o->output == nullptr) return JPG_ERR_NO_MEMORY;
  r = qjlJpgEncoderCreateFromDecoder(&o->encoder, o->decoder, o->output, QJL_TRANSCODE_OWN_TABLES);
  if (r != JPG_OK) return r;
  Encoder* e = o->encoder;
  r = qjl::JpgEncSetAttacher(e, flag);
  if (r != JPG_OK) return r;
  const uint8_t* record = base + baseRecordAt;
  if (!qjl::RecordFits(e, record, baseRecordAt)) return JPG_ERR_STREAM;
  const uint32_t L = qjl::RecordLength(e);
  o->baseRecord = static_cast<uint8_t*>(qjl::AllocZeroed(e->mem, L));
  if (o->baseRecord == nullptr) return JPG_ERR_NO_MEMORY;
  std::memcpy(o->baseRecord, record, L);
  r = qjl::ResumeWriter(e, base, qjl::Get32(o->baseRecord + qjl::kOffDataEnd));
  if (r != JPG_OK) return r;
  qjl::LoadDcPredictors(e, o->baseRecord);
  if (e->attacherOn) {
    std::memcpy(e->attacher + qjl::kHeadBytes, o->baseRecord + qjl::kHeadBytes, L - qjl::kHeadBytes);
    std::memcpy(e->attacher + qjl::kOffFirstEnd, o->baseRecord + qjl::kOffFirstEnd, 4);
    qjl::Put32(e->attacher + qjl::kOffToCapture, 0);
  }
  r = qjl::qjlJpgEncoderAttachStreamInternal(e, addition, int32_t(additionRecordAt));
  if (r == JPG_OK) r = qjl::JpgEncWriteFileTrailer(e);
  if (r != JPG_OK) return r;
  const uint64_t total = qjl::BytesWritten(e->writer);
  if (total > UINT32_MAX) return JPG_ERR_WRITE;
  *baseSize = uint32_t(total);
  return JPG_OK;
}

}  // namespace

extern "C" qjlJpgResult qjlJpgEncoderAttachStream(uint8_t* base, uint32_t* baseSize, uint32_t attacherFlag,
                                                  const uint8_t* addition, int32_t additionSize) {
  if (base == nullptr || baseSize == nullptr || addition == nullptr || additionSize < 1) return JPG_ERR_PARAM;
  AttachObjects objects;
  return Attach(&objects, base, baseSize, attacherFlag, addition, additionSize);
}

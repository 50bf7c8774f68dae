// Transcoding: an encoder set up from a decoder's frame (components,
// sampling, quantisation tables, restart interval and, by choice, its
// Huffman tables) and the MCU requests that re-code the decoder's
// quantised coefficients, or code caller-supplied coefficient blocks, at
// the encoder's current MCU position.
#include <cstring>

#include "decoder_context.h"
#include "encoder_context.h"

namespace qjl {

namespace {

constexpr uint32_t kMaxEncComponents = 3;
constexpr uint16_t kMaxBaselineQuant = 255;
constexpr uint32_t kBaselinePrecision = 8;
constexpr uint32_t kLastCoefficient = 63;  // zigzag index

// The input layout named by a decoder's colour format.
constexpr uint32_t kLayoutOfFormat[] = {QJL_LAYOUT_I420, QJL_LAYOUT_I422, QJL_LAYOUT_I440,
                                        QJL_LAYOUT_I444, QJL_LAYOUT_GREY, QJL_LAYOUT_OTHER};

// A frame the encoder writes back as it is: one interleaved sequential
// scan of at most three 8-bit components whose quantisation values fit
// the 8-bit tables of a baseline header.
qjlJpgResult CheckSource(const Decoder* d) {
  if (d->colorFormat >= sizeof kLayoutOfFormat / sizeof kLayoutOfFormat[0]) return JPG_ERR_UNSUPPORTED;
  if (d->state != kStateHeaderRead && d->state != kStateDecoding) return JPG_ERR_PARAM;
  if (d->mode != kModeSequential || d->progressive || d->precision != kBaselinePrecision)
    return JPG_ERR_UNSUPPORTED;
  if (d->numComps == 0 || d->numComps > kMaxEncComponents || d->scanNumComps != d->numComps)
    return JPG_ERR_UNSUPPORTED;
  if (d->scanBlocks != d->blocksPerMcu || d->blocksPerMcu == 0 || d->blocksPerMcu > uint32_t(kEncMaxBlocksPerMcu))
    return JPG_ERR_UNSUPPORTED;
  for (uint32_t c = 0; c < d->numComps; ++c) {
    const uint32_t tq = d->comps[c].tq;
    if (tq > 3 || !d->qtDefined[tq]) return JPG_ERR_STREAM;
    for (int k = 0; k < 64; ++k)
      if (d->qt[tq][k] > kMaxBaselineQuant || d->qt[tq][k] == 0) return JPG_ERR_UNSUPPORTED;
  }
  return JPG_OK;
}

// Components, MCU blocks and grid of the decoder's frame.
void TakeGeometry(Encoder* e, const Decoder* d) {
  e->numComps = d->numComps;
  e->hmax = e->vmax = 1;
  for (uint32_t c = 0; c < d->numComps; ++c) {
    EncComponent& comp = e->comps[c];
    const JpgComponent& src = d->comps[c];
    comp.id = src.id;
    comp.index = c;
    // A single-component scan has one block per MCU whatever the factors.
    comp.h = d->numComps == 1 ? 1 : src.h;
    comp.v = d->numComps == 1 ? 1 : src.v;
    comp.tq = src.tq;
    comp.dcPred = 0;
    if (comp.h > e->hmax) e->hmax = comp.h;
    if (comp.v > e->vmax) e->vmax = comp.v;
  }
  for (uint32_t i = 0; i < d->blocksPerMcu; ++i) {
    const JpgBlockRef& b = d->blockTable[i];
    e->blocks[i] = EncBlockRef{b.comp, b.x, b.y};
  }
  e->blocksPerMcu = d->blocksPerMcu;
  SetComponentSizes(e, e->height);
  SetMcuGrid(e);
}

void CopySpec(const JpgHuffSpec& src, HuffSpec* dst) {
  uint8_t counts[17] = {};
  std::memcpy(counts + 1, src.counts, 16);
  JpgCopyHuffSpec(dst, counts, src.values);
}

qjlJpgResult TakeHuffmanTables(Encoder* e, const Decoder* d, uint32_t mode) {
  if (mode == QJL_TRANSCODE_STD_TABLES || mode == QJL_TRANSCODE_CLIP_TABLES) {
    for (uint32_t c = 0; c < e->numComps; ++c) e->comps[c].td = e->comps[c].ta = c == 0 ? 0 : 1;
    return mode == QJL_TRANSCODE_STD_TABLES ? JpgEncSetStdHuffTables(e) : JpgEncSetClipHuffTables(e);
  }
  for (uint32_t c = 0; c < e->numComps; ++c) {
    const JpgComponent& src = d->comps[c];
    if (src.td > 3 || src.ta > 3 || !d->dcSpec[src.td].defined || !d->acSpec[src.ta].defined) return JPG_ERR_STREAM;
    e->comps[c].td = src.td;
    e->comps[c].ta = src.ta;
  }
  for (uint32_t t = 0; t < 4; ++t) {
    if (d->dcSpec[t].defined) CopySpec(d->dcSpec[t], &e->dcSpec[t]);
    if (d->acSpec[t].defined) CopySpec(d->acSpec[t], &e->acSpec[t]);
  }
  return JpgEncCreateHuffTable(e);
}

// The source encoder's own tables, taken to be built and written anew.
qjlJpgResult TakeEncoderHuffmanTables(Encoder* e, const Encoder* src) {
  for (uint32_t c = 0; c < e->numComps && c < src->numComps; ++c) {
    e->comps[c].td = src->comps[c].td;
    e->comps[c].ta = src->comps[c].ta;
  }
  for (uint32_t t = 0; t < 4; ++t) {
    e->dcSpec[t] = src->dcSpec[t];
    e->acSpec[t] = src->acSpec[t];
    e->dcSpec[t].pending = e->acSpec[t].pending = 0;
  }
  return JpgEncCreateHuffTable(e);
}

qjlJpgResult InitFromDecoder(Encoder* e, Decoder* d, uint32_t mode) {
  e->layout = kLayoutOfFormat[d->colorFormat];
  e->layer = kLayerStream;
  e->sampling = d->colorFormat;
  TakeGeometry(e, d);
  for (uint32_t t = 0; t < 4; ++t) {
    if (!d->qtDefined[t]) continue;
    std::memcpy(e->qt[t].q, d->qt[t], sizeof e->qt[t].q);
  }
  qjlJpgResult r = JpgEncCreateQuantScale(e);
  if (r == JPG_OK) r = TakeHuffmanTables(e, d, mode);
  if (r != JPG_OK) return r;
  e->writer.restartInterval = e->writer.restartCountdown = d->reader->restartInterval;
  e->source = d;
  return JPG_OK;
}

// The settings of another encoder: its transcoding source (whose frame and
// quantisation tables then hold) or its quality and quality mode, the
// Huffman tables by mode, its restart interval.
qjlJpgResult InitFromEncoder(Encoder* e, const Encoder* src, uint32_t mode) {
  qjlJpgResult r = JPG_OK;
  if (src->source != nullptr) {
    r = InitFromDecoder(e, src->source, QJL_TRANSCODE_STD_TABLES);
  } else {
    JpgEncSetQualityMode(e, src->qualityMode);
    r = JpgSetQuality(e, int32_t(src->quality));
  }
  if (r != JPG_OK) return r;
  if (mode == QJL_TRANSCODE_CLIP_TABLES) r = JpgEncSetClipHuffTables(e);
  else if (mode == QJL_TRANSCODE_STD_TABLES) r = JpgEncSetStdHuffTables(e);
  else r = TakeEncoderHuffmanTables(e, src);
  if (r != JPG_OK) return r;
  e->writer.restartInterval = e->writer.restartCountdown = src->writer.restartInterval;
  return JPG_OK;
}

// The restart countdowns: the encoder writes its marker, the decoder
// expects the source's.
qjlJpgResult RestartCountdowns(Encoder* e, Decoder* d) {
  BitWriter& w = e->writer;
  if (w.restartInterval != 0) {
    if (w.restartCountdown == 0) JpgEncRestart(e);
    --w.restartCountdown;
  }
  JpgBitReader* r = d != nullptr ? d->reader : nullptr;
  if (r == nullptr || r->restartInterval == 0) return JPG_OK;
  if (r->mcusLeft == 0) {
    const qjlJpgResult res = JpgDecRestart(d);
    if (res != JPG_OK) return res;
  }
  --r->mcusLeft;
  return JPG_OK;
}

// One MCU of the decoder's entropy-coded data, block by block, re-coded
// with the encoder's tables.
qjlJpgResult JpgEncStreamMCU(Encoder* e, Decoder* d) {
  qjlJpgResult res = RestartCountdowns(e, d);
  int16_t* block = e->work->block;
  for (uint32_t i = 0; i < e->blocksPerMcu && res == JPG_OK; ++i) {
    std::memset(block, 0, 64 * sizeof(int16_t));
    res = JpgDecBlock(d->reader, block, &d->comps[d->blockTable[i].comp]);
    if (res == JPG_OK) res = JpgEncBlock(&e->writer, block, &e->comps[e->blocks[i].comp]);
    if (res == JPG_OK) JpgEncMarkFisrtMCU(e, block);
  }
  return res;
}

// One MCU of caller blocks: B blocks of 64 coefficients, MCU after MCU
// along a row, rows pitch coefficients apart.
qjlJpgResult JpgEncCoefMCU(Encoder* e, uint32_t column, uint32_t row) {
  qjlJpgResult res = RestartCountdowns(e, nullptr);
  const EncComponent& first = e->comps[0];
  const int16_t* base = reinterpret_cast<const int16_t*>(first.plane) + int64_t(first.pitch) * row +
                        int64_t(e->blocksPerMcu) * 64 * column;
  for (uint32_t i = 0; i < e->blocksPerMcu && res == JPG_OK; ++i) {
    res = JpgEncBlock(&e->writer, base + 64 * i, &e->comps[e->blocks[i].comp]);
    if (res == JPG_OK) JpgEncMarkFisrtMCU(e, base + 64 * i);
  }
  return res;
}

void Advance(uint32_t* column, uint32_t* row, uint32_t columns) {
  if (++*column >= columns) {
    *column = 0;
    ++*row;
  }
}

// A decoder with the encoder's MCU blocks, positioned in its single scan.
bool SameFrame(const Encoder* e, const Decoder* d) {
  if (CheckSource(d) != JPG_OK || d->blocksPerMcu != e->blocksPerMcu || d->numComps != e->numComps) return false;
  for (uint32_t i = 0; i < e->blocksPerMcu; ++i)
    if (d->blockTable[i].comp != e->blocks[i].comp) return false;
  return d->mcusPerRow == e->mcuCols && d->mcuRows == e->mcuRows;
}

qjlJpgResult JpgEncStreamLayer(Encoder* e, const qjlJpgEncMcuRequest* q) {
  Decoder* d = static_cast<Decoder*>(q->source);
  if (d == nullptr) return JPG_ERR_PARAM;
  if (!SameFrame(e, d)) return JPG_ERR_UNSUPPORTED;
  // The decoder's entropy-coded data must be at the encoder's MCU.
  if (d->mcuCol != e->mcuCol || d->mcuRow != e->mcuRow) return JPG_ERR_STREAM;
  e->source = d;
  e->writer.spectralEnd = kLastCoefficient;
  d->reader->se = kLastCoefficient;
  d->state = kStateDecoding;
  for (int32_t n = 0; n < q->count; ++n) {
    JpgEncIdxUpdate(e);
    const qjlJpgResult res = JpgEncStreamMCU(e, d);
    if (res != JPG_OK) return res;
    Advance(&e->mcuCol, &e->mcuRow, e->mcuCols);
    Advance(&d->mcuCol, &d->mcuRow, d->mcusPerRow);
  }
  return JPG_OK;
}

bool TakesSamples(uint32_t layout) {
  return layout == QJL_LAYOUT_GREY || (layout >= QJL_LAYOUT_I420 && layout <= QJL_LAYOUT_I444) ||
         (layout >= QJL_LAYOUT_YUYV && layout <= QJL_LAYOUT_YCC_PACKED) || layout == QJL_LAYOUT_NV12 ||
         layout == QJL_LAYOUT_NV21;
}

// Sample requests: the planes start at the request's first MCU, and the
// edge MCUs are cut by what lies between it and the image's right and
// bottom edges. Such a request stays in its MCU row.
qjlJpgResult PointAtRequest(Encoder* e, const qjlJpgEncMcuRequest* q, const qjlJpgEncPlanes* planes) {
  const bool rgb565 = q->type == QJL_ENC_MCU_RGB565;
  if (rgb565 ? e->layout != QJL_LAYOUT_RGB565 : !TakesSamples(e->layout) || e->layer != kLayerYCbCr)
    return JPG_ERR_UNSUPPORTED;
  if (e->height == 0) return JPG_ERR_UNSUPPORTED;
  if (uint64_t(q->column) + uint64_t(q->count) > e->mcuCols) return JPG_ERR_PARAM;
  const qjlJpgResult r = JpgEncPointComponents(e, planes->planes, planes->pitches, 0);
  if (r != JPG_OK) return r;
  const uint64_t left = uint64_t(q->column) * 8 * e->hmax, top = uint64_t(q->row) * 8 * e->vmax;
  const uint32_t rows = uint32_t(e->height - top);
  SetComponentSizes(e, rows);
  for (uint32_t c = 0; c < e->numComps; ++c) {
    EncComponent& comp = e->comps[c];
    comp.width = int32_t((uint64_t(e->width - left) * comp.h + e->hmax - 1) / e->hmax);
    comp.scaledRow = nullptr;  // no preview of requested MCUs
  }
  e->callLines = rows;
  e->requestLeft = uint32_t(left);
  return JPG_OK;
}

qjlJpgResult JpgEncDataLayer(Encoder* e, const qjlJpgEncMcuRequest* q) {
  const qjlJpgEncPlanes* planes = static_cast<const qjlJpgEncPlanes*>(q->source);
  if (planes == nullptr || planes->planes == nullptr || planes->pitches == nullptr || planes->planes[0] == nullptr)
    return JPG_ERR_PARAM;
  const bool samples = q->type == QJL_ENC_MCU_YCBCR || q->type == QJL_ENC_MCU_RGB565;
  if (samples) {
    const qjlJpgResult r = PointAtRequest(e, q, planes);
    if (r != JPG_OK) return r;
  } else {
    e->comps[0].plane = planes->planes[0];
    e->comps[0].pitch = planes->pitches[0];
  }
  uint32_t column = 0, row = 0;
  qjlJpgResult res = JPG_OK;
  for (int32_t n = 0; n < q->count && res == JPG_OK; ++n) {
    JpgEncIdxUpdate(e);
    res = samples ? JpgEncSamplesMCU(e, column, row) : JpgEncCoefMCU(e, column, row);
    if (res != JPG_OK) break;
    Advance(&column, &row, e->mcuCols);
    Advance(&e->mcuCol, &e->mcuRow, e->mcuCols);
  }
  e->requestLeft = 0;
  return res;
}

}  // namespace

}  // namespace qjl

using qjl::Decoder;
using qjl::Encoder;

extern "C" qjlJpgResult qjlJpgEncoderCreateFromDecoder(qjlJpgEncoder* out, qjlJpgDecoder decoder, void* output,
                                                       uint32_t mode) {
  if (out == nullptr || decoder == nullptr) return JPG_ERR_PARAM;
  *out = nullptr;
  Decoder* d = decoder;
  qjlJpgResult r = qjl::CheckSource(d);
  if (r != JPG_OK) return r;
  qjlJpgEncCreateParam p;
  std::memset(&p, 0, sizeof p);
  p.stream = output;
  p.width = d->width;
  p.height = d->height;
  p.bufferSize = d->reader->window;
  p.layout = QJL_LAYOUT_STREAM;
  p.sampling = d->numComps == 1 ? QJL_SAMPLING_GREY : QJL_SAMPLING_444;
  p.allocFn = d->mem.alloc;
  p.freeFn = d->mem.free;
  p.memUser = d->mem.user;
  qjlJpgEncoder e = nullptr;
  r = qjlJpgEncoderCreate(&e, &p);
  if (r != JPG_OK) return r;
  r = qjl::InitFromDecoder(e, d, mode);
  if (r != JPG_OK) {
    qjlJpgEncoderDestroy(e);
    return r;
  }
  *out = e;
  return JPG_OK;
}

extern "C" qjlJpgResult qjlJpgEncoderCreateFromEncoder(qjlJpgEncoder* out, qjlJpgEncoder source, void* output,
                                                       uint32_t mode) {
  if (out == nullptr || source == nullptr) return JPG_ERR_PARAM;
  *out = nullptr;
  const Encoder* src = source;
  qjlJpgEncCreateParam p;
  std::memset(&p, 0, sizeof p);
  p.stream = output;
  p.width = src->width;
  p.height = src->height;
  p.bufferSize = src->writer.nominal;
  p.layout = src->source != nullptr ? QJL_LAYOUT_STREAM : src->layout;
  p.sampling = src->source != nullptr ? (src->numComps == 1 ? QJL_SAMPLING_GREY : QJL_SAMPLING_444) : src->sampling;
  p.allocFn = src->mem.alloc;
  p.freeFn = src->mem.free;
  p.memUser = src->mem.user;
  qjlJpgEncoder e = nullptr;
  qjlJpgResult r = qjlJpgEncoderCreate(&e, &p);
  if (r != JPG_OK) return r;
  r = qjl::InitFromEncoder(e, src, mode);
  if (r != JPG_OK) {
    qjlJpgEncoderDestroy(e);
    return r;
  }
  *out = e;
  return JPG_OK;
}

extern "C" qjlJpgResult qjlJpgEncoderWriteMCUs(qjlJpgEncoder encoder, const qjlJpgEncMcuRequest* request) {
  if (encoder == nullptr || request == nullptr || request->source == nullptr) return JPG_ERR_PARAM;
  Encoder* e = encoder;
  if (request->type > QJL_ENC_MCU_RGB565) return JPG_ERR_UNSUPPORTED;
  if (request->count < 0) return JPG_ERR_PARAM;
  // Nothing past the frame's last MCU.
  const uint64_t done = uint64_t(e->mcuRow) * e->mcuCols + e->mcuCol;
  if (e->mcuRows != 0 && done + uint64_t(request->count) > uint64_t(e->mcuRows) * e->mcuCols) return JPG_ERR_PARAM;
  qjlJpgResult r = qjl::JpgEncWriteHeader(e);
  if (r != JPG_OK) return r;
  if (request->column != e->mcuCol || request->row != e->mcuRow) return JPG_ERR_STREAM;
  if (request->type == QJL_ENC_MCU_DECODER) return qjl::JpgEncStreamLayer(e, request);
  return qjl::JpgEncDataLayer(e, request);
}

// Decoder creation and destruction, and the header reader: markers from
// SOI to the first SOS (and on to EOI after the last row), the frame,
// table, restart and scan segments, and the frame and scan geometry.
#include <cstring>
#include <new>

#include "decoder_context.h"
#include "platform/mmem.h"

namespace qjl {

namespace {

// Colour format by the first component's factors, index v * 3 + h.
constexpr uint8_t kYuvSampleTable[9] = {6, 6, 6, 6, 3, 1, 6, 2, 0};

uint32_t CeilDiv(uint32_t a, uint32_t b) { return static_cast<uint32_t>((uint64_t(a) + b - 1) / b); }

qjlJpgResult ReadSOF(Decoder* d) {
  JpgBitReader* r = d->reader;
  if (d->sawSOF) return JPG_ERR_STREAM;
  uint8_t head[8];
  if (!ReadBytes(r, head, 8)) return JPG_ERR_STREAM;
  uint32_t length = (uint32_t(head[0]) << 8) | head[1];
  uint32_t precision = head[2];
  uint32_t height = (uint32_t(head[3]) << 8) | head[4];
  uint32_t width = (uint32_t(head[5]) << 8) | head[6];
  uint32_t n = head[7];
  if (precision != 8 || length != 8 + 3 * n || width < 1 || n == 0 || n > 4 || height < 1) return JPG_ERR_STREAM;
  if (n == 4) return JPG_ERR_UNSUPPORTED;
  uint8_t spec[9];
  if (!ReadBytes(r, spec, 3 * n)) return JPG_ERR_STREAM;
  for (uint32_t i = 0; i < n; ++i) {
    JpgComponent& c = d->comps[i];
    c.id = spec[3 * i];
    c.h = spec[3 * i + 1] >> 4;
    c.v = spec[3 * i + 1] & 15;
    c.tq = spec[3 * i + 2];
    c.index = static_cast<uint8_t>(i);
    // Factors outside 1..4 are not JPEG and would divide by zero below.
    if (c.tq > 3 || c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4) return JPG_ERR_STREAM;
  }
  d->precision = precision;
  d->width = width;
  d->height = height;
  d->numComps = n;
  d->sawSOF = true;
  d->rgb = 0;
  if (n == 3) {
    auto upper = [](uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : c; };
    if (upper(d->comps[0].id) == 'R' && upper(d->comps[1].id) == 'G' && upper(d->comps[2].id) == 'B') d->rgb = 1;
  }

  if (n == 1) d->comps[0].h = d->comps[0].v = 1;
  uint32_t hmax = 0, vmax = 0, blocks = 0;
  for (uint32_t i = 0; i < n; ++i) {
    JpgComponent& c = d->comps[i];
    if (c.h > hmax) hmax = c.h;
    if (c.v > vmax) vmax = c.v;
    c.firstBlock = blocks;
    blocks += uint32_t(c.h) * c.v;
    c.dq = d->dq[c.tq];
  }
  if (blocks > uint32_t(kMaxBlocksPerMcu)) return JPG_ERR_UNSUPPORTED;
  const JpgComponent& y = d->comps[0];
  if (hmax < 1 || vmax < 1 || y.h != hmax || y.v != vmax) return JPG_ERR_UNSUPPORTED;
  d->hmax = hmax;
  d->vmax = vmax;
  d->blocksPerMcu = blocks;
  uint32_t hf = y.h, vf = y.v;
  if (n == 3) {
    const JpgComponent& cb = d->comps[1];
    const JpgComponent& cr = d->comps[2];
    if (cb.h != cr.h || cb.v != cr.v || hf % cb.h != 0 || vf % cb.v != 0) return JPG_ERR_UNSUPPORTED;
    if (hf <= 2 && vf <= 2) {
      d->colorFormat = kYuvSampleTable[vf * 3 + hf];
      if (hf == 2 && vf == 2) {
        if (blocks == 8 && cb.h == 1 && cb.v == 2) d->colorFormat = QJL_COLOR_422;
        else if (blocks == 8 && cb.h == 2 && cb.v == 1) d->colorFormat = QJL_COLOR_440;
        else if (blocks == 12) d->colorFormat = QJL_COLOR_444;
        else d->colorFormat = QJL_COLOR_420;
      }
    } else {
      d->colorFormat = QJL_COLOR_OTHER;
    }
  } else {
    d->colorFormat = (hf <= 2 && vf <= 2) ? kYuvSampleTable[vf * 3 + hf] : QJL_COLOR_OTHER;
    if (n == 1 && d->colorFormat == QJL_COLOR_444) d->colorFormat = QJL_COLOR_GREY;
  }
  for (uint32_t i = 0; i < n; ++i) {
    JpgComponent& c = d->comps[i];
    c.width = CeilDiv(width * c.h, hmax);
    c.height = CeilDiv(height * c.v, vmax);
  }
  d->mcusPerRow = CeilDiv(width, 8 * hmax);
  d->mcuRows = CeilDiv(height, 8 * vmax);
  return JPG_OK;
}

// The bytes of a segment after its length field; false below 2.
bool ReadPayloadLength(JpgBitReader* r, uint32_t* left) {
  uint32_t length;
  if (!ReadU16(r, &length) || length < 2) return false;
  *left = length - 2;
  return true;
}

qjlJpgResult ReadDQT(Decoder* d) {
  JpgBitReader* r = d->reader;
  uint32_t left;
  if (!ReadPayloadLength(r, &left)) return JPG_ERR_STREAM;
  while (left > 0) {
    uint8_t pqtq;
    if (!ReadBytes(r, &pqtq, 1)) return JPG_ERR_STREAM;
    uint32_t pq = pqtq >> 4, tq = pqtq & 15;
    uint32_t size = pq != 0 ? 129 : 65;
    if (tq > 3 || size > left) return JPG_ERR_STREAM;
    uint8_t raw[128];
    if (!ReadBytes(r, raw, size - 1)) return JPG_ERR_STREAM;
    for (int i = 0; i < 64; ++i)
      d->qt[tq][kNaturalOrder[i]] = pq != 0 ? uint16_t((raw[2 * i] << 8) | raw[2 * i + 1]) : raw[i];
    d->qtDefined[tq] = true;
    JpgDecSetDeQuantScale(d, int32_t(tq));
    left -= size;
  }
  d->sawDQT = true;
  return JPG_OK;
}

qjlJpgResult ReadDHT(Decoder* d) {
  JpgBitReader* r = d->reader;
  uint32_t left;
  if (!ReadPayloadLength(r, &left)) return JPG_ERR_STREAM;
  while (left > 16) {
    uint8_t head[17];
    if (!ReadBytes(r, head, 17)) return JPG_ERR_STREAM;
    left -= 17;
    uint32_t cls = head[0] & 0x10, number = cls != 0 ? head[0] - 16u : head[0];
    if (number > 3) return JPG_ERR_STREAM;
    uint32_t total = 0;
    for (int i = 0; i < 16; ++i) total += head[1 + i];
    if (total > left || total > 256) return JPG_ERR_STREAM;
    JpgHuffSpec& spec = cls != 0 ? d->acSpec[number] : d->dcSpec[number];
    std::memcpy(spec.counts, head + 1, 16);
    if (!ReadBytes(r, spec.values, total)) return JPG_ERR_STREAM;
    spec.defined = true;
    left -= total;
    qjlJpgResult res = JpgDecSetHuffTable(d, number, cls);
    if (res != JPG_OK) return res;
  }
  if (left != 0) return JPG_ERR_STREAM;
  d->sawDHT = true;
  return JPG_OK;
}

qjlJpgResult ReadFourByteSegment(JpgBitReader* r, uint32_t* value) {
  uint32_t length;
  if (!ReadU16(r, &length) || length != 4 || !ReadU16(r, value)) return JPG_ERR_STREAM;
  return JPG_OK;
}

void SetScanInfo(Decoder* d) {
  uint32_t blocks = 0, hb = 0, vb = 0, maxWidth = 0, maxHeight = 0, vm = 0;
  const bool single = d->scanNumComps == 1;
  for (uint32_t i = 0; i < d->scanNumComps; ++i) {
    JpgComponent& c = d->comps[d->scanComps[i]];
    c.hBlocks = single ? 1 : c.h;
    c.vBlocks = single ? 1 : c.v;
    for (uint32_t y = 0; y < c.vBlocks; ++y)
      for (uint32_t x = 0; x < c.hBlocks; ++x)
        d->blockTable[blocks++] = JpgBlockRef{c.index, uint8_t(8 * x), uint8_t(8 * y)};
    if (c.hBlocks > hb) hb = c.hBlocks;
    if (c.vBlocks > vb) vb = c.vBlocks;
    if (c.width > maxWidth) maxWidth = c.width;
    if (c.height > maxHeight) maxHeight = c.height;
    if (c.v > vm) vm = c.v;
  }
  d->scanBlocks = blocks;
  d->scanVmax = vm;
  d->scanMcuWidth = 8 * hb;
  d->scanMcuHeight = 8 * vb;
  d->scanMcusPerRow = CeilDiv(maxWidth, d->scanMcuWidth);
  d->scanMcuRows = CeilDiv(maxHeight, d->scanMcuHeight);
  d->partialCol = maxWidth / d->scanMcuWidth;
  d->partialRow = maxHeight / d->scanMcuHeight;
  d->mcuCol = d->mcuRow = 0;
}

qjlJpgResult ReadSOS(Decoder* d) {
  JpgBitReader* r = d->reader;
  if (!d->sawSOF) return JPG_ERR_STREAM;
  uint8_t head[3];
  if (!ReadBytes(r, head, 3)) return JPG_ERR_STREAM;
  uint32_t length = (uint32_t(head[0]) << 8) | head[1], n = head[2];
  if (n < 1 || n > 4 || length != 6 + 2 * n) return JPG_ERR_STREAM;
  // A scan lists each frame component at most once.
  if (n > d->numComps) return JPG_ERR_STREAM;
  uint8_t body[11];
  if (!ReadBytes(r, body, 2 * n + 3)) return JPG_ERR_STREAM;
  bool used[4] = {};
  // A progressive scan codes with one class of tables at most (first DC
  // scans with DC tables, AC scans with AC tables, DC refinements with
  // none): a selector it does not use is not held against the file, and
  // is kept in range.
  const uint32_t firstCoef = body[2 * n], refines = body[2 * n + 2] >> 4;
  const bool dcUsed = !d->progressive || (firstCoef == 0 && refines == 0);
  const bool acUsed = !d->progressive || firstCoef != 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t k = 0;
    while (k < d->numComps && d->comps[k].id != body[2 * i]) ++k;
    if (k == d->numComps || used[k]) return JPG_ERR_STREAM;
    used[k] = true;
    JpgComponent& c = d->comps[k];
    const uint32_t td = body[2 * i + 1] >> 4, ta = body[2 * i + 1] & 15;
    if ((dcUsed && td >= d->tablesPerClass) || (acUsed && ta >= d->tablesPerClass)) return JPG_ERR_STREAM;
    c.td = td < d->tablesPerClass ? td : 0;
    c.ta = ta < d->tablesPerClass ? ta : 0;
    d->scanComps[i] = static_cast<uint8_t>(k);
  }
  uint32_t ss = body[2 * n], se = body[2 * n + 1], ah = body[2 * n + 2] >> 4, al = body[2 * n + 2] & 15;
  // A sequential scan codes the whole block at full precision, whatever
  // its header's band and shift fields say (damaged ones are read as the
  // whole block, as other decoders do). A progressive scan codes a band of
  // the zigzag order: the DC alone, or AC coefficients of one component;
  // 16-bit coefficients leave at most 13 bits of successive approximation.
  if (!d->progressive) ss = 0, se = 63, ah = 0, al = 0;
  if (d->progressive && (ss > se || se > 63 || (ss == 0 && se != 0) || (ss > 0 && n != 1) || ah > 13 || al > 13))
    return JPG_ERR_STREAM;
  d->scanNumComps = n;
  d->scanSe = se;
  r->ss = ss;
  r->ah = ah;
  r->al = al;
  r->se = kScaleStoreLimit[d->scaleShift & 3];
  r->mcusLeft = r->restartInterval;
  r->eobRun = 0;
  r->expectedRst = 0;
  d->state = kStateHeaderRead;
  if (d->mode == kModeSequential) {
    r->scanStartBit = BitPosition(r);
    // A first scan without every component: the image is spread over
    // several scans, decoded through the row buffer.
    if (n < d->numComps) d->mode = kModeMultiScan;
  }
  SetScanInfo(d);
  d->sawSOS = true;
  if (d->mode == kModeSequential) return JPG_OK;
  return JpgDecAddScan(d);
}

}  // namespace

void JpgDecSetDeQuantScale(Decoder* d, int32_t id) {
  if (d == nullptr) return;
  for (int32_t t = 0; t < 4; ++t)
    if (id < 0 || id == t) BuildDequantTable(d->dq[t], d->qt[t], int(d->scaleShift));
}

namespace {

// A buffered file whose data ends inside a segment after its scans began
// is cut short like one that ends without EOI: the scans read so far make
// the image.
bool EndsBufferedImage(Decoder* d, qjlJpgResult res) {
  const JpgBitReader* r = d->reader;
  if (res != JPG_ERR_STREAM || d->mode == kModeSequential || !d->sawSOS || !r->endFlag || r->pos < r->realLen)
    return false;
  d->state = kStateEnd;
  return true;
}

qjlJpgResult ReadHeaderSegments(Decoder* d);

}  // namespace

qjlJpgResult JpgDecReadHeader(Decoder* d) {
  qjlJpgResult res = ReadHeaderSegments(d);
  return EndsBufferedImage(d, res) ? JPG_OK : res;
}

namespace {

qjlJpgResult ReadHeaderSegments(Decoder* d) {
  JpgBitReader* r = d->reader;
  AlignToByte(r);
  for (;;) {
    uint32_t code = 0;
    if (r->pendingMarker != 0) {
      code = r->pendingMarker;
      r->pendingMarker = 0;
      r->dataEnded = false;
    } else if (JpgDecNextMarker(r, &code) != JPG_OK) {
      return JPG_ERR_STREAM;
    }
    if (!d->sawSOI) {
      if (code == 0xD8) {
        d->sawSOI = true;
        r->restartInterval = 0;
      }
      continue;
    }
    qjlJpgResult res = JPG_OK;
    // A second frame header is refused before it can change the decoding
    // mode the first one set up (its buffers are the first one's).
    if (d->sawSOF && code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xCC)
      return code == 0xC0 || code == 0xC1 || code == 0xC2 ? JPG_ERR_STREAM : JPG_ERR_UNSUPPORTED;
    switch (code) {
      case 0xD8:
        return JPG_ERR_STREAM;
      case 0xC0:
        d->tablesPerClass = 2;
        res = ReadSOF(d);
        break;
      case 0xC1:
        d->tablesPerClass = 4;
        res = ReadSOF(d);
        break;
      case 0xC2:
        d->tablesPerClass = 4;
        d->mode = kModeProgressive;
        d->progressive = true;
        res = ReadSOF(d);
        break;
      case 0xC3: case 0xC5: case 0xC6: case 0xC7: case 0xC8: case 0xC9: case 0xCA: case 0xCB:
      case 0xCD: case 0xCE: case 0xCF:
        d->mode = kModeUnsupported;
        return JPG_ERR_UNSUPPORTED;
      case 0xCC:
        return JPG_ERR_UNSUPPORTED;
      case 0xC4:
        res = ReadDHT(d);
        break;
      case 0xDB:
        res = ReadDQT(d);
        break;
      case 0xDD: {
        uint32_t v;
        res = ReadFourByteSegment(r, &v);
        if (res == JPG_OK) r->restartInterval = v;
        break;
      }
      case 0xDC: {
        // The height stays the SOF's: the MCU grid and the callers'
        // buffers were sized from it.
        uint32_t v;
        res = ReadFourByteSegment(r, &v);
        break;
      }
      case 0xDA:
        if (d->sawSOS && d->mode == kModeSequential) {
          // A second scan after the single scan: the image is complete.
          d->state = kStateEnd;
          return JPG_OK;
        }
        res = ReadSOS(d);
        if (res != JPG_OK) return res;
        if (d->mode == kModeSequential) return JPG_OK;
        break;
      case 0xD9:
        if (d->sawSOF && d->sawDQT && d->sawDHT && d->sawSOS) {
          d->state = kStateEnd;
          return JPG_OK;
        }
        break;
      case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xD4: case 0xD5: case 0xD6: case 0xD7: case 0x01:
        break;
      default:
        if ((code >= 0xE0 && code <= 0xEF) || code == 0xFE) {
          uint32_t length;
          if (!ReadU16(r, &length)) return JPG_ERR_STREAM;
          if (length >= 2 && !SkipBytes(r, length - 2)) return JPG_ERR_STREAM;
          break;
        }
        // Inside the entropy-coded data of a scan being skipped, a code
        // below C0 is damaged data, not a segment: the scan's own decoding
        // deals with it as at a restart.
        if (code < 0xC0 && d->mode != kModeSequential && d->sawSOS) break;
        return JPG_ERR_UNSUPPORTED;
    }
    if (res != JPG_OK) return res;
  }
}

}  // namespace

}  // namespace qjl

using qjl::Decoder;

namespace {

void ReleaseDecoder(Decoder* d) {
  qjl::MemoryAdapter mem = d->mem;
  while (d->huffList != nullptr) {
    qjl::HuffNode* next = d->huffList->next;
    qjl::Free(mem, d->huffList->table);
    qjl::Free(mem, d->huffList);
    d->huffList = next;
  }
  qjl::Free(mem, d->acSpec);
  qjl::Free(mem, d->dcSpec);
  qjl::Free(mem, d->qt[0]);
  qjl::Free(mem, d->block);
  qjl::JpgDecFreeScans(d);
  qjl::JpgDecFreeIndex(d);
  if (d->reader != nullptr) qjl::Free(mem, d->reader->buf);
  if (d->reader != nullptr) d->reader->~JpgBitReader();
  qjl::Free(mem, d->reader);
  qjl::Free(mem, d->comps);
  d->~qjlJpgDecoderContext();
  qjl::Free(mem, d);
  if (mem.live != nullptr) MMemFree(nullptr, mem.live);
}

qjlJpgResult InitDecoder(Decoder* d, qjlJpgCreateParam* param) {
  using namespace qjl;
  const MemoryAdapter& m = d->mem;
  d->comps = static_cast<JpgComponent*>(AllocZeroed(m, 4 * sizeof(JpgComponent)));
  if (d->comps == nullptr) return JPG_ERR_NO_MEMORY;
  for (int i = 0; i < 4; ++i) new (&d->comps[i]) JpgComponent();
  void* rmem = AllocZeroed(m, sizeof(JpgBitReader));
  if (rmem == nullptr) return JPG_ERR_NO_MEMORY;
  d->reader = new (rmem) JpgBitReader();
  uint32_t window = param->bufferSize != 0 ? param->bufferSize : 4096;
  d->reader->window = window;
  d->reader->capacity = window + 128 + 16;
  if (window > UINT32_MAX - 256) return JPG_ERR_NO_MEMORY;
  d->reader->buf = static_cast<uint8_t*>(AllocZeroed(m, d->reader->capacity));
  if (d->reader->buf == nullptr) return JPG_ERR_NO_MEMORY;
  JpgDecHufInit(d->reader, param->stream, param->streamFn);

  // Work block, 8x8 temporary and four dequantisation tables in one block.
  uint8_t* work = static_cast<uint8_t*>(AllocZeroed(m, 128 + 64 + 4 * 256));
  if (work == nullptr) return JPG_ERR_NO_MEMORY;
  d->block = reinterpret_cast<int16_t*>(work);
  d->temp = work + 128;
  for (int t = 0; t < 4; ++t) d->dq[t] = reinterpret_cast<int32_t*>(work + 192 + 256 * t);
  uint8_t* qt = static_cast<uint8_t*>(AllocZeroed(m, 4 * 128));
  if (qt == nullptr) return JPG_ERR_NO_MEMORY;
  for (int t = 0; t < 4; ++t) d->qt[t] = reinterpret_cast<uint16_t*>(qt + 128 * t);
  d->dcSpec = static_cast<JpgHuffSpec*>(AllocZeroed(m, 4 * sizeof(JpgHuffSpec)));
  d->acSpec = static_cast<JpgHuffSpec*>(AllocZeroed(m, 4 * sizeof(JpgHuffSpec)));
  if (d->dcSpec == nullptr || d->acSpec == nullptr) return JPG_ERR_NO_MEMORY;

  qjlJpgResult res = JpgDecReadHeader(d);
  if (res != JPG_OK) return res;
  if (!d->sawSOI || !d->sawSOF || !d->sawDQT || !d->sawDHT || !d->sawSOS) return JPG_ERR_STREAM;
  // Each scan of a buffered file was checked for the Huffman tables it
  // uses when it was read.
  const bool buffered = d->mode != kModeSequential;
  for (uint32_t i = 0; i < d->numComps; ++i) {
    const JpgComponent& c = d->comps[i];
    if (!d->qtDefined[c.tq]) return JPG_ERR_STREAM;
    if (!buffered && (d->dcTable[c.td] == nullptr || d->acTable[c.ta] == nullptr)) return JPG_ERR_STREAM;
  }
  if (buffered) {
    param->indexInterval = 0;
    return JpgDecStartBuffered(d);
  }
  if (param->indexInterval != 0) return JpgDecMakeIndex(d, &d->index[0], param->indexInterval);
  return JPG_OK;
}

}  // namespace

extern "C" qjlJpgResult qjlJpgDecoderCreate(qjlJpgDecoder* out, qjlJpgCreateParam* param) {
  if (out == nullptr || param == nullptr) return JPG_ERR_PARAM;
  *out = nullptr;
  qjl::MemoryAdapter mem;
  if (!qjl::InitAdapter(&mem, param->allocFn, param->freeFn, param->memUser)) return JPG_ERR_NO_MEMORY;
  void* block = qjl::AllocZeroed(mem, sizeof(Decoder));
  if (block == nullptr) {
    qjl::ReleaseAdapterTable(&mem);
    return JPG_ERR_NO_MEMORY;
  }
  Decoder* d = new (block) Decoder();
  d->mem = mem;
  d->streamFn = param->streamFn;
  d->reserved = param->reserved;
  qjlJpgResult res = InitDecoder(d, param);
  if (res != JPG_OK) {
    ReleaseDecoder(d);
    return res;
  }
  *out = d;
  return JPG_OK;
}

extern "C" qjlJpgResult qjlJpgDecoderDestroy(qjlJpgDecoder decoder) {
  if (decoder == nullptr) return JPG_ERR_PARAM;
  ReleaseDecoder(decoder);
  return JPG_OK;
}

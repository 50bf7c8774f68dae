// The encoder's exported interface: creation from the create record (or
// undoing it on failure), properties, the scanline entry points that point
// the components at the caller's rows, and destruction.
#include <cstring>
#include <new>

#include "encoder_context.h"
#include "jpg_stream.h"

namespace qjl {

namespace {

// Builds the encoder from separately allocated parts and guards the order in which callers may use
// it. Creation checks the record, allocates the context and lets Init add component table, writer
// buffer and tables; a failure there goes through the same Release as destruction. The
// headerWritten flag divides an encoder's life: size, sampling, restart interval, buffer size and
// application data can change only before it is set. Scanline calls write the header, aim the
// components or RGB pointers at the caller's rows and run JpgEncImage. The pixel rows are not
// copied here, so they must stay valid during the call.
constexpr uint32_t kMaxDimension = 65535;  // 16-bit fields of SOF0
constexpr uint32_t kMaxRgbMcuBlocks = 6;   // 4:2:0

bool IsPacked422(uint32_t layout) { return layout >= QJL_LAYOUT_YUYV && layout <= QJL_LAYOUT_VYUY; }
bool IsLineInterleaved(uint32_t layout) { return layout >= QJL_LAYOUT_YC440_CB && layout <= QJL_LAYOUT_CY440_CR; }
bool IsPackedOnePlane(uint32_t layout) { return layout >= QJL_LAYOUT_YUYV && layout <= QJL_LAYOUT_YCC_PACKED; }

// Byte positions in one packed plane (layouts 7 to 15): Y, Cb, Cr offsets
// in bytes and, for the line-interleaved layouts, the row (0 or 1) that
// carries Cb and Cr.
struct PackedPositions {
  uint8_t off[3];
  uint8_t row[3];
};
// Indexed by layout minus QJL_LAYOUT_YUYV, so the order must match the layout numbers. The first
// entry reads Y at byte 0, Cb at 1 and Cr at 3 of a four-byte group; the fifth has both chroma at
// byte 1, Cb on the first row of a pair and Cr on the second.
const PackedPositions kPackedPositions[9] = {
    {{0, 1, 3}, {0, 0, 0}}, {{1, 0, 2}, {0, 0, 0}}, {{0, 3, 1}, {0, 0, 0}}, {{1, 2, 0}, {0, 0, 0}},
    {{0, 1, 1}, {0, 0, 1}}, {{0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}},
    {{0, 1, 2}, {0, 0, 0}}};

void Release(Encoder* e) {
  // The adapter lives inside the context that is about to be freed, so a copy is taken first. The
  // context itself goes last, after the pointers it holds, and the adapter's table after that,
  // since Free still needs it.
  MemoryAdapter mem = e->mem;
  Free(mem, e->mcuBuffer);
  Free(mem, e->attacher);
  JpgEncFreeIndex(e);
  Free(mem, e->comps);
  Free(mem, e->writer.buffer);
  Free(mem, e->writer.dc);
  Free(mem, e->writer.ac);
  Free(mem, e->work);
  Free(mem, e->qt);
  Free(mem, e->dcSpec);
  Free(mem, e->acSpec);
  e->~qjlJpgEncoderContext();
  Free(mem, e);
  ReleaseAdapterTable(&mem);
}

// Swaps in a zeroed writer buffer of the nominal size plus kEncReserve. The new block is obtained
// before the old one is freed, so a failed allocation leaves the writer as it was. After a swap
// the caller must run JpgEncHufInit before anything more is written.
qjlJpgResult AllocBuffer(Encoder* e, uint32_t nominal) {
  if (nominal > UINT32_MAX - kEncReserve - 64) return JPG_ERR_NO_MEMORY;
  auto* buf = static_cast<uint8_t*>(AllocZeroed(e->mem, uint64_t(nominal) + kEncReserve));
  if (buf == nullptr) return JPG_ERR_NO_MEMORY;
  Free(e->mem, e->writer.buffer);
  e->writer.buffer = buf;
  e->writer.nominal = nominal;
  return JPG_OK;
}

// Component table indices, the skip-row flag and, for RGB input, the
// planes inside the MCU buffer.
void SetUpComponents(Encoder* e) {
  uint32_t offset = 0;
  for (uint32_t c = 0; c < e->numComps; ++c) {
    EncComponent& comp = e->comps[c];
    comp.tq = comp.td = comp.ta = c == 0 ? 0 : 1;
    // Packed 4:2:2 input has chroma on every row, but 4:2:0 needs it on every second one. The flag
    // makes PointComponents double the chroma pitch, which steps over the odd rows' chroma.
    comp.skipRow = c > 0 && IsPacked422(e->layout) && e->sampling == QJL_SAMPLING_420 ? 1 : 0;
    if (e->layer == kLayerRGB) {
      comp.plane = e->mcuBuffer + offset;
      comp.pitch = int32_t(8 * comp.h);
      // Each plane takes 64 bytes per block. With 4:2:0, Y is 16 by 16 at offset 0, Cb starts at
      // 256 and Cr at 320, ending at 384, which is the 64 * 6 bytes that Init allocates.
      offset += 64 * comp.h * comp.v;
    }
  }
}

// Relies on a zeroed context whose layout is already range-checked, because the layout indexes
// tables straight away. It may return halfway with some parts allocated; the caller then cleans up
// with Release, so nothing is freed here.
qjlJpgResult Init(Encoder* e, const qjlJpgEncCreateParam* p) {
  e->layer = kLayerOfLayout[e->layout];
  const uint32_t sampling = ResolveSampling(e->layout, p->sampling);
  if (sampling > QJL_SAMPLING_GREY) return JPG_ERR_PARAM;
  // The RGB565 converter has 4:2:0 only.
  if (e->layout == QJL_LAYOUT_RGB565 && sampling != QJL_SAMPLING_420) return JPG_ERR_UNSUPPORTED;
  // The component count is fixed here for the encoder's life. SetSampling refuses a change that
  // would need another count.
  e->numComps = ComponentCount(e->layout, sampling);
  e->scaleShift = -1;
  e->comps = static_cast<EncComponent*>(AllocZeroed(e->mem, sizeof(EncComponent) * 3));
  if (e->comps == nullptr) return JPG_ERR_NO_MEMORY;
  for (int c = 0; c < 3; ++c) new (&e->comps[c]) EncComponent();
  // The sampling factors must be known before SetUpComponents, which derives the RGB plane offsets
  // and pitches from h and v.
  qjlJpgResult r = JpgEncSetCompInfo(e, sampling);
  if (r != JPG_OK) return r;
  r = AllocBuffer(e, p->bufferSize != 0 ? p->bufferSize : kEncDefaultBuffer);
  if (r != JPG_OK) return r;
  e->writer.dc = static_cast<HuffCode*>(AllocZeroed(e->mem, sizeof(HuffCode) * 4 * 12));
  e->writer.ac = static_cast<HuffCode*>(AllocZeroed(e->mem, sizeof(HuffCode) * 4 * 256));
  e->work = static_cast<EncWorkBlock*>(AllocZeroed(e->mem, sizeof(EncWorkBlock)));
  e->qt = static_cast<QuantTable*>(AllocZeroed(e->mem, sizeof(QuantTable) * 4));
  e->dcSpec = static_cast<HuffSpec*>(AllocZeroed(e->mem, sizeof(HuffSpec) * 4));
  e->acSpec = static_cast<HuffSpec*>(AllocZeroed(e->mem, sizeof(HuffSpec) * 4));
  if (e->writer.dc == nullptr || e->writer.ac == nullptr || e->work == nullptr || e->qt == nullptr ||
      e->dcSpec == nullptr || e->acSpec == nullptr)
    return JPG_ERR_NO_MEMORY;
  if (e->layer == kLayerRGB) {
    // Room for the largest MCU, so that the sampling may change later.
    e->mcuBuffer = static_cast<uint8_t*>(AllocZeroed(e->mem, 64u * kMaxRgbMcuBlocks));
    if (e->mcuBuffer == nullptr) return JPG_ERR_NO_MEMORY;
  }
  SetUpComponents(e);
  e->writer.streamFn = e->streamFn;
  JpgEncSetQualityMode(e, 0);
  JpgSetQuality(e, int32_t(kEncDefaultQuality));
  r = JpgEncSetStdHuffTables(e);
  if (r != JPG_OK) return r;
  JpgEncHufInit(&e->writer, e->stream);
  // With headerAtCreate the header is written and flushed now, so the properties that need an
  // unwritten header are closed from the start. Quality stays open until the first MCU, through
  // RewriteHeader.
  if (e->headerAtCreate) {
    r = JpgEncWriteHeader(e);
    if (r == JPG_OK) r = JpgHufFlush(&e->writer);
    if (r != JPG_OK) return r;
  }
  return JPG_OK;
}

// Flags the quantisation and Huffman tables that the components refer to as still to be written. A
// header that is written a second time needs this, as the first one has already dealt with them.
// Cb and Cr share index 1, so setting it twice does no harm.
void MarkTablesPending(Encoder* e) {
  for (uint32_t c = 0; c < e->numComps; ++c) {
    e->qt[e->comps[c].tq & 3].pending = 1;
    e->dcSpec[e->comps[c].td & 3].pending = 1;
    e->acSpec[e->comps[c].ta & 3].pending = 1;
  }
}

bool McuCoded(const Encoder* e) { return e->mcuRow != 0 || e->mcuCol != 0; }

// With the header written at creation and nothing coded yet, the header
// is written again over the old one.
qjlJpgResult RewriteHeader(Encoder* e) {
  MarkTablesPending(e);
  e->headerWritten = false;
  if (JpgStreamSeek(e->writer.stream, 0, uint32_t(e->writer.base), e->streamFn) != 0) return JPG_ERR_STREAM;
  JpgEncHufInit(&e->writer, e->writer.stream);
  qjlJpgResult r = JpgEncWriteHeader(e);
  return r != JPG_OK ? r : JpgHufFlush(&e->writer);
}

// Setting the current quality again succeeds at any time, even after MCUs were coded. A different
// value is accepted before the header, or after it when the header was written at creation and no
// MCU has been coded; in the second case the header is written again with the new tables.
qjlJpgResult SetQualityProp(Encoder* e, uint32_t quality) {
  if (quality == e->quality) return JPG_OK;
  // Blocks already coded, or a header that cannot be written again, would
  // leave tables in the file that the data was not quantised with.
  if (e->headerWritten && (!e->headerAtCreate || McuCoded(e))) return JPG_ERR_PARAM;
  JpgSetQuality(e, int32_t(quality));
  if (e->headerWritten) return RewriteHeader(e);
  return JPG_OK;
}

// Does nothing while scaling is off, so QJL_ENC_PROP_SCALE has to be set first. The pointers are
// kept in the encoder, not the samples, so the caller's planes must outlive the coding. Each
// successful call also starts again at row 0 of the scaled output.
qjlJpgResult SetScaledPlanes(Encoder* e, const qjlJpgEncPlanes* sp) {
  if (e->scaleShift < 0) return JPG_OK;
  if (sp->planes == nullptr || sp->pitches == nullptr) return JPG_ERR_PARAM;
  const uint32_t L = e->layout;
  uint8_t* planes[3] = {};
  // Packed layouts have one plane, so its pitch serves the three components unless a branch below
  // replaces it.
  int32_t pitches[3] = {sp->pitches[0], sp->pitches[0], sp->pitches[0]};
  if (L == QJL_LAYOUT_GREY) {
    planes[0] = sp->planes[0];
  } else if ((L >= QJL_LAYOUT_I420 && L <= QJL_LAYOUT_I444) || L == QJL_LAYOUT_NV12 || L == QJL_LAYOUT_NV21) {
    for (int c = 0; c < 3; ++c) planes[c] = sp->planes[c];
    pitches[1] = sp->pitches[1];
    pitches[2] = sp->pitches[2];
  } else if (IsPackedOnePlane(L)) {
    const PackedPositions& pos = kPackedPositions[L - QJL_LAYOUT_YUYV];
    for (int c = 0; c < 3; ++c)
      planes[c] = sp->planes[0] == nullptr ? nullptr : sp->planes[0] + pos.off[c] + ptrdiff_t(pos.row[c]) * sp->pitches[0];
    // Each chroma sits on every second row of the plane, so its own rows are two pitches apart.
    if (IsLineInterleaved(L)) pitches[1] = pitches[2] = 2 * sp->pitches[0];
    if (L == QJL_LAYOUT_YCC_PACKED) {
      pitches[1] = sp->pitches[1];
      pitches[2] = sp->pitches[2];
    }
  } else {
    return JPG_ERR_UNSUPPORTED;
  }
  for (uint32_t c = 0; c < e->numComps; ++c) {
    e->scaledPlanes[c] = planes[c];
    e->comps[c].scaledPitch = pitches[c];
    e->comps[c].scaledRows = 0;
  }
  return JPG_OK;
}

qjlJpgResult SetSampling(Encoder* e, uint32_t sampling) {
  if (sampling > QJL_SAMPLING_GREY) return JPG_ERR_PARAM;
  // The geometry is in the frame header once written; a layout that fixes
  // its sampling would be read past its chroma planes with another one.
  if (e->headerWritten) return JPG_ERR_PARAM;
  // A layout with fixed sampling accepts just that value, as a request that changes nothing.
  // Others go through ResolveSampling, which may clamp: a packed 4:2:2 layout asked for 4:4:4 ends
  // up with 4:2:2.
  if (kSamplingOfLayout[e->layout] != kSamplingFromRecord)
    return sampling == kSamplingOfLayout[e->layout] ? JPG_OK : JPG_ERR_PARAM;
  if (e->layout == QJL_LAYOUT_RGB565 && sampling != QJL_SAMPLING_420) return JPG_ERR_PARAM;
  const uint32_t resolved = ResolveSampling(e->layout, sampling);
  if (ComponentCount(e->layout, resolved) != e->numComps) return JPG_ERR_PARAM;
  qjlJpgResult r = JpgEncSetCompInfo(e, resolved);
  if (r != JPG_OK) return r;
  // The RGB planes inside the MCU buffer move when the factors change, so they are laid out again
  // after JpgEncSetCompInfo.
  SetUpComponents(e);
  JpgEncCreateQuantScale(e);
  JpgEncCreateDeQuantScale(e);
  return JPG_OK;
}

// Copies the bytes because the caller's buffer is untyped and may not be aligned for a 32-bit
// read.
uint32_t U32(const void* b) {
  uint32_t v;
  std::memcpy(&v, b, 4);
  return v;
}

// Each known id checks the exact buffer size before reading, except application data, where the
// size is the length of the data. An unknown id is ignored and reported as JPG_OK, so success does
// not prove that a property exists.
qjlJpgResult SetProp(Encoder* e, uint32_t id, void* buf, uint32_t size) {
  switch (id) {
    case QJL_ENC_PROP_QUALITY:
      if (size != 4) return JPG_ERR_PARAM;
      return SetQualityProp(e, U32(buf));
    case QJL_ENC_PROP_APP_DATA:
      if (e->headerWritten) return JPG_ERR_PARAM;
      // Keeps the pointer, not a copy. The caller must leave the data in place until the header
      // has been written.
      e->appData = static_cast<const uint8_t*>(buf);
      e->appSize = size;
      return JPG_OK;
    case QJL_ENC_PROP_PROGRESS:
      if (size != sizeof(qjlJpgProgressFn)) return JPG_ERR_PARAM;
      std::memcpy(&e->progress, buf, sizeof(qjlJpgProgressFn));
      return JPG_OK;
    case QJL_ENC_PROP_SCALE: {
      if (size != 4) return JPG_ERR_PARAM;
      const uint32_t v = U32(buf);
      // The scale is stored as a shift: 1, 2, 4 and 8 become 0, 1, 2 and 3. Zero turns scaling
      // off, which is -1, because shift 0 already means full size.
      if (v == 0) e->scaleShift = -1;
      else if (v == 1 || v == 2 || v == 4 || v == 8) e->scaleShift = v == 1 ? 0 : v == 2 ? 1 : v == 4 ? 2 : 3;
      else return JPG_ERR_PARAM;
      return JpgEncCreateDeQuantScale(e);
    }
    case QJL_ENC_PROP_SCALED_PLANES:
      if (size != sizeof(qjlJpgEncPlanes)) return JPG_ERR_PARAM;
      return SetScaledPlanes(e, static_cast<const qjlJpgEncPlanes*>(buf));
    case QJL_ENC_PROP_SIZE: {
      if (size != 8) return JPG_ERR_PARAM;
      uint32_t wh[2];
      std::memcpy(wh, buf, 8);
      // The height is compared as a signed number, so zero and values such as 0xFFFFFFFF (-1) pass
      // and are stored as 0, meaning not known yet. The width has no such case and must be 1 to
      // 65535.
      if (e->headerWritten || wh[0] < 1 || wh[0] > kMaxDimension || (int32_t(wh[1]) > int32_t(kMaxDimension)))
        return JPG_ERR_PARAM;
      e->width = wh[0];
      e->height = int32_t(wh[1]) < 1 ? 0 : wh[1];
      // Component sizes and the MCU grid are derived from width and height, so both are refreshed
      // here. With height 0 the grid has no rows, and an MCU index cannot be built.
      SetComponentSizes(e, e->height);
      SetMcuGrid(e);
      return JPG_OK;
    }
    case QJL_ENC_PROP_RESTART: {
      if (size != 4) return JPG_ERR_PARAM;
      const uint32_t v = U32(buf);
      // Markers without a DRI segment would break the stream.
      if (e->headerWritten || v > 0xFFFF) return JPG_ERR_PARAM;
      e->writer.restartInterval = v;
      e->writer.restartCountdown = v;
      return JPG_OK;
    }
    case QJL_ENC_PROP_SAMPLING:
      if (size != 4) return JPG_ERR_PARAM;
      return SetSampling(e, U32(buf));
    case QJL_ENC_PROP_BUFFER_SIZE: {
      if (size != 4) return JPG_ERR_PARAM;
      const uint32_t v = U32(buf);
      if (v < 1 || e->headerWritten) return JPG_ERR_PARAM;
      if (v == e->writer.nominal) return JPG_OK;
      qjlJpgResult r = AllocBuffer(e, v);
      if (r != JPG_OK) return r;
      // The writer has to be set up again on the new buffer. Nothing is lost, as the header has
      // not been written.
      JpgEncHufInit(&e->writer, e->writer.stream);
      return JPG_OK;
    }
    case QJL_ENC_PROP_ROTATE_TABLES:
      if (size != 4) return JPG_ERR_PARAM;
      if (e->headerWritten) return JPG_ERR_PARAM;
      return JpgEncRotateDQT(e, U32(buf));
    case QJL_ENC_PROP_QUALITY_MODE:
      if (size != 4) return JPG_ERR_PARAM;
      return JpgEncSetQualityMode(e, U32(buf));
    case QJL_ENC_PROP_ATTACHER:
      if (size != 4) return JPG_ERR_PARAM;
      return JpgEncSetAttacher(e, U32(buf));
    case QJL_ENC_PROP_INDEX:
      if (size != 4) return JPG_ERR_PARAM;
      return JpgEncSetIndexInterval(e, U32(buf));
    case QJL_ENC_PROP_INDEX_BUDGET:
      if (size != 4) return JPG_ERR_PARAM;
      return JpgEncSetIndexByMemorySize(e, U32(buf));
    case QJL_ENC_PROP_REWRITE_SIZE: {
      if (size != 8) return JPG_ERR_PARAM;
      uint32_t wh[2];
      std::memcpy(wh, buf, 8);
      return JpgEncReWriteImageSize(e, wh[0], wh[1]);
    }
    default:
      return JPG_OK;
  }
}

qjlJpgResult GetProp(Encoder* e, uint32_t id, void* buf, uint32_t size) {
  switch (id) {
    case QJL_ENC_PROP_QUALITY:
      if (size != 4) return JPG_ERR_PARAM;
      std::memcpy(buf, &e->quality, 4);
      return JPG_OK;
    case QJL_ENC_PROP_SCALED_SIZE: {
      if (size != 8) return JPG_ERR_PARAM;
      // With scaling off the call succeeds and leaves the buffer untouched, so the caller should
      // set it beforehand.
      if (e->scaleShift < 0) return JPG_OK;
      const uint32_t mw = 8 * e->hmax, mh = 8 * e->vmax;
      // Rounds up to whole MCUs before shifting. Width 100 with hmax 2 gives 16-pixel MCUs, so
      // 112, and at shift 1 the result is 56.
      const uint32_t wh[2] = {((e->width + mw - 1) / mw * mw) >> e->scaleShift,
                              ((e->height + mh - 1) / mh * mh) >> e->scaleShift};
      std::memcpy(buf, wh, 8);
      return JPG_OK;
    }
    case QJL_ENC_PROP_QUALITY_MODE:
      if (size != 4) return JPG_ERR_PARAM;
      std::memcpy(buf, &e->qualityMode, 4);
      return JPG_OK;
    case QJL_ENC_PROP_INDEX_BLOB: {
      if (size != 16) return JPG_ERR_PARAM;
      struct {
        uint32_t size;
        uint8_t* blob;
      } out{};
      const qjlJpgResult r = JpgEncIndexBlob(e, &out.size, &out.blob);
      if (r == JPG_OK) std::memcpy(buf, &out, sizeof out);
      return r;
    }
    // Reading this property has an effect: it writes the trailer and then returns the stream's
    // length in bytes, held at UINT32_MAX if it does not fit in 32 bits.
    case QJL_ENC_PROP_FINISH: {
      if (size != 4) return JPG_ERR_PARAM;
      qjlJpgResult r = JpgEncWriteFileTrailer(e);
      if (r != JPG_OK) return r;
      const uint64_t total = BytesWritten(e->writer);
      const uint32_t v = total > UINT32_MAX ? UINT32_MAX : uint32_t(total);
      std::memcpy(buf, &v, 4);
      return JPG_OK;
    }
    default:
      return JPG_OK;
  }
}

// Points the components (or the RGB sources) at image row `first`.
qjlJpgResult PointComponents(Encoder* e, uint8_t* const planes[3], const int32_t pitches[3], uint32_t first) {
  const uint32_t L = e->layout;
  // The row offset is computed as a signed value, so a negative pitch walks upwards through
  // memory. A null plane stays null and is caught by the check at the end.
  auto at = [&](int k, uint32_t row) -> uint8_t* {
    return planes[k] == nullptr ? nullptr : planes[k] + ptrdiff_t(row) * pitches[k];
  };
  EncComponent* c = e->comps;
  if (L == QJL_LAYOUT_GREY || ((L >= QJL_LAYOUT_I420 && L <= QJL_LAYOUT_I444) || L == QJL_LAYOUT_NV12 ||
                               L == QJL_LAYOUT_NV21)) {
    const bool halfRows = L == QJL_LAYOUT_I420 || L == QJL_LAYOUT_I440 || L == QJL_LAYOUT_NV12 || L == QJL_LAYOUT_NV21;
    for (uint32_t k = 0; k < e->numComps; ++k) {
      // Layouts with half the chroma rows start at half the row number: first = 16 puts Y at row
      // 16 and chroma at row 8. The semi-planar layouts also take three pointers, so the caller
      // passes the starts of Cb and Cr separately.
      c[k].plane = at(int(k), k == 0 || !halfRows ? first : first / 2);
      c[k].pitch = pitches[k];
    }
  } else if (IsPackedOnePlane(L)) {
    const PackedPositions& pos = kPackedPositions[L - QJL_LAYOUT_YUYV];
    uint8_t* base = at(0, first);
    if (base == nullptr) return JPG_ERR_PARAM;
    for (uint32_t k = 0; k < e->numComps; ++k) {
      c[k].plane = base + pos.off[k] + ptrdiff_t(pos.row[k]) * pitches[0];
      c[k].pitch = (k > 0 && (IsLineInterleaved(L) || c[k].skipRow)) ? 2 * pitches[0] : pitches[0];
    }
  } else if (L == QJL_LAYOUT_RGB_PLANAR || L == QJL_LAYOUT_RGB24 || L == QJL_LAYOUT_RGB565) {
    uint8_t* base = at(0, first);
    if (base == nullptr) return JPG_ERR_PARAM;
    e->rgbPitch = pitches[0];
    if (L == QJL_LAYOUT_RGB_PLANAR) {
      for (int k = 0; k < 3; ++k) {
        if (planes[k] == nullptr) return JPG_ERR_PARAM;
        e->rgb[k] = planes[k] + ptrdiff_t(first) * pitches[0];
      }
    } else {
      const int bytes = L == QJL_LAYOUT_RGB24 ? 1 : 0;
      // RGB24 gives the three pointers offsets 0, 1 and 2 within a pixel. RGB565 packs its
      // channels into shared bytes, so all three point at the same place.
      for (int k = 0; k < 3; ++k) e->rgb[k] = base + k * bytes;
    }
    // Scaled output is switched off for RGB input, whatever QJL_ENC_PROP_SCALE had set before.
    e->scaleShift = -1;
    return JPG_OK;
  } else {
    return JPG_ERR_UNSUPPORTED;
  }
  for (uint32_t k = 0; k < e->numComps; ++k)
    if (c[k].plane == nullptr) return JPG_ERR_PARAM;
  return JPG_OK;
}

}  // namespace

// Gives code outside this unnamed namespace access to the same row set-up.
qjlJpgResult JpgEncPointComponents(Encoder* e, uint8_t* const planes[3], const int32_t pitches[3], uint32_t first) {
  return PointComponents(e, planes, pitches, first);
}

}  // namespace qjl

using qjl::Encoder;

extern "C" qjlJpgResult qjlJpgEncoderCreate(qjlJpgEncoder* out, const qjlJpgEncCreateParam* param) {
  if (out == nullptr || param == nullptr) return JPG_ERR_PARAM;
  *out = nullptr;
  if (param->layout >= qjl::kLayoutCount) return JPG_ERR_PARAM;
  // The height is compared as signed, so zero or a negative value is let through and becomes 0
  // below, for an image whose height is not known yet. The layout check above must come first,
  // because Init indexes tables with it.
  if (param->width < 1 || param->width > qjl::kMaxDimension || int32_t(param->height) > int32_t(qjl::kMaxDimension))
    return JPG_ERR_PARAM;
  qjl::MemoryAdapter mem;
  if (!qjl::InitAdapter(&mem, param->allocFn, param->freeFn, param->memUser)) return JPG_ERR_NO_MEMORY;
  void* block = qjl::AllocZeroed(mem, sizeof(Encoder));
  if (block == nullptr) {
    qjl::ReleaseAdapterTable(&mem);
    return JPG_ERR_NO_MEMORY;
  }
  Encoder* e = new (block) Encoder();
  // Stored after construction, since Release takes the adapter from the context. Before this point
  // a failure has to release the adapter's table by itself.
  e->mem = mem;
  e->stream = param->stream;
  e->streamFn = param->streamFn;
  e->width = param->width;
  e->height = int32_t(param->height) < 1 ? 0 : param->height;
  e->layout = param->layout;
  e->headerAtCreate = param->headerAtCreate != 0;
  const qjlJpgResult r = qjl::Init(e, param);
  if (r != JPG_OK) {
    qjl::Release(e);
    return r;
  }
  *out = e;
  return JPG_OK;
}

extern "C" qjlJpgResult qjlJpgEncoderDestroy(qjlJpgEncoder encoder) {
  if (encoder == nullptr) return JPG_ERR_PARAM;
  qjlJpgResult r = JPG_OK;
  // Finishes a stream that scanline calls began and nobody ended. With headerAtCreate the trailer
  // is left to the caller, through QJL_ENC_PROP_FINISH. The encoder is released even if this
  // writing fails, so the handle is dead whatever the result.
  if (!encoder->headerAtCreate && encoder->headerWritten && !encoder->trailerWritten) {
    r = qjl::JpgEncWriteFileTrailer(encoder);
    if (r == JPG_OK && encoder->sizePatch) r = qjl::JpgEncReWriteImageSize(encoder, encoder->width, encoder->height);
  }
  qjl::Release(encoder);
  return r;
}

extern "C" qjlJpgResult qjlJpgEncoderGetProp(qjlJpgEncoder encoder, uint32_t id, void* buffer, uint32_t size) {
  if (encoder == nullptr || buffer == nullptr) return JPG_ERR_PARAM;
  return qjl::GetProp(encoder, id, buffer, size);
}

extern "C" qjlJpgResult qjlJpgEncoderSetProp(qjlJpgEncoder encoder, uint32_t id, void* buffer, uint32_t size) {
  if (encoder == nullptr || buffer == nullptr) return JPG_ERR_PARAM;
  return qjl::SetProp(encoder, id, buffer, size);
}

// Codes the next batch of rows. firstRow selects where to read in the caller's planes and null
// means 0; the position in the image comes from the encoder's own mcuRow. On return *lines holds
// the rows accepted, which can be fewer than asked.
extern "C" qjlJpgResult qjlJpgEncoderScanlines(qjlJpgEncoder encoder, uint8_t* planes[3], int32_t pitches[3],
                                               uint32_t* firstRow, uint32_t* lines) {
  if (encoder == nullptr || planes == nullptr || pitches == nullptr || lines == nullptr || *lines < 1)
    return JPG_ERR_PARAM;
  Encoder* e = encoder;
  if (e->layer != qjl::kLayerYCbCr && e->layer != qjl::kLayerRGB) return JPG_ERR_UNSUPPORTED;
  uint32_t n = *lines;
  // Rows beyond the frame header's height would add MCUs it does not have.
  if (e->sizePatch || int32_t(e->height) < 1) {
    if (uint64_t(e->height) + n > qjl::kMaxDimension) return JPG_ERR_PARAM;
  } else {
    const uint64_t done = uint64_t(e->mcuRow) * 8 * e->vmax;
    if (done >= e->height) return JPG_ERR_PARAM;
    // Clips the batch to the rows left. For height 100 and 16-row MCUs, mcuRow 6 means 96 rows
    // done, so a request for 16 becomes 4.
    if (n > e->height - done) n = uint32_t(e->height - done);
  }
  qjlJpgResult r = qjl::JpgEncWriteHeader(e);
  if (r != JPG_OK) return r;
  r = qjl::PointComponents(e, planes, pitches, firstRow != nullptr ? *firstRow : 0);
  if (r != JPG_OK) return r;
  *lines = n;
  return qjl::JpgEncImage(e, e->width, n);
}

extern "C" qjlJpgResult qjlJpgEncoderDefaultScanlines(qjlJpgEncoder encoder, uint8_t* planes[3],
                                                      int32_t pitches[3], uint32_t* firstRow, uint32_t* lines,
                                                      void* stream) {
  if (encoder == nullptr || stream == nullptr) return JPG_ERR_PARAM;
  Encoder* e = encoder;
  // A whole stream of its own: header, every MCU and the end.
  e->writer.stream = stream;
  qjl::JpgEncHufInit(&e->writer, stream);
  // On reuse the header and its tables must go out again, since the new stream shares nothing with
  // the last. When sizePatch is set, the height was counted from the rows of the previous stream,
  // so it returns to 0.
  if (e->headerWritten) {
    qjl::MarkTablesPending(e);
    e->headerWritten = false;
    if (e->sizePatch) e->height = 0;
  }
  e->trailerWritten = false;
  e->mcuCol = e->mcuRow = 0;
  e->writer.restartNumber = 0;
  for (uint32_t c = 0; c < e->numComps; ++c) {
    // DC values are coded as differences from the previous block, and a new stream starts from 0.
    // Leftover predictors would shift the brightness and colour of the decoded image.
    e->comps[c].dcPred = 0;
    e->comps[c].scaledRows = 0;
  }
  qjlJpgResult r = qjlJpgEncoderScanlines(encoder, planes, pitches, firstRow, lines);
  if (r == JPG_OK) r = qjl::JpgEncWriteFileTrailer(e);
  if (r == JPG_OK && e->sizePatch) r = qjl::JpgEncReWriteImageSize(e, e->width, e->height);
  return r;
}

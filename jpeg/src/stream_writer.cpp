// Stream writing of the encoder: the header segments in their fixed order,
// restart markers between MCU groups, the end of the stream, and the
// rewriting of the frame size in a header already written.
#include "encoder_context.h"
#include "jpg_stream.h"

namespace qjl {

namespace {

// Emits the JPEG marker segments through the encoder's BitWriter. The header call validates the
// tables before its first byte goes out, then writes each pending quantisation and Huffman table
// once. Later calls depend on state it leaves: the restart countdown, the headerWritten flag, and
// sofHeightOffset, which lets the size be rewritten after the fact. Segment lengths follow the
// JPEG rule that the length counts its own two bytes but not the marker.
constexpr uint8_t kSOI = 0xD8, kAPP0 = 0xE0, kDQT = 0xDB, kSOF0 = 0xC0, kDHT = 0xC4, kDRI = 0xDD, kSOS = 0xDA;
constexpr uint8_t kRST0 = 0xD0, kEOI = 0xD9;

// High byte first, as JPEG requires: 640 (0x0280) goes out as 02 80.
void Put16(BitWriter* w, uint32_t v) {
  JpgHufPutByte(w, uint8_t(v >> 8));
  JpgHufPutByte(w, uint8_t(v));
}

void WriteJfif(BitWriter* w) {
  static const uint8_t kApp0[16] = {0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  JpgEncWriteMarker(w, kAPP0);
  JpgHufDump(w, kApp0, sizeof kApp0);
}

// Clearing pending makes components that share a table write it once: with tq 0, 1, 1 the third
// component is skipped. Length 67 is 2 length bytes, 1 id byte and 64 values.
void WriteDQT(Encoder* e) {
  for (uint32_t c = 0; c < e->numComps; ++c) {
    const uint32_t id = e->comps[c].tq & 3;
    QuantTable& t = e->qt[id];
    if (!t.pending) continue;
    JpgEncWriteMarker(&e->writer, kDQT);
    Put16(&e->writer, 67);
    JpgHufPutByte(&e->writer, uint8_t(id));  // 8-bit precision
    for (int k = 0; k < 64; ++k) JpgHufPutByte(&e->writer, uint8_t(t.q[kNaturalOrder[k]]));
    t.pending = 0;
  }
}

void WriteSOF0(Encoder* e) {
  BitWriter* w = &e->writer;
  JpgEncWriteMarker(w, kSOF0);
  Put16(w, 8 + 3 * e->numComps);
  JpgHufPutByte(w, 8);
  // Taken just before the height, so the four bytes from here are height then width;
  // JpgEncReWriteImageSize relies on that layout.
  e->sofHeightOffset = int64_t(BytesWritten(*w));
  Put16(w, e->sizePatch ? 0 : e->height);
  Put16(w, e->width);
  JpgHufPutByte(w, uint8_t(e->numComps));
  for (uint32_t c = 0; c < e->numComps; ++c) {
    const EncComponent& comp = e->comps[c];
    JpgHufPutByte(w, uint8_t(comp.id));
    JpgHufPutByte(w, uint8_t(comp.h * 16 + comp.v));
    JpgHufPutByte(w, uint8_t(comp.tq));
  }
}

// cls 0 selects a DC table, 1 an AC table; AC table 1 gets the id byte 0x11. Counts are indexed by
// code length 1 to 16, so entry 0 is skipped, and their sum is the number of value bytes.
void WriteDHT(Encoder* e, uint32_t index, uint32_t cls) {
  HuffSpec& spec = cls == 0 ? e->dcSpec[index & 3] : e->acSpec[index & 3];
  if (!spec.pending) return;
  uint32_t total = 0;
  for (int i = 1; i <= 16; ++i) total += spec.counts[i];
  BitWriter* w = &e->writer;
  JpgEncWriteMarker(w, kDHT);
  Put16(w, 19 + total);
  JpgHufPutByte(w, uint8_t(cls * 16 + index));
  JpgHufDump(w, spec.counts + 1, 16);
  JpgHufDump(w, spec.values, total);
  spec.pending = 0;
}

void WriteSOS(Encoder* e) {
  BitWriter* w = &e->writer;
  JpgEncWriteMarker(w, kSOS);
  Put16(w, 6 + 2 * e->numComps);
  JpgHufPutByte(w, uint8_t(e->numComps));
  for (uint32_t c = 0; c < e->numComps; ++c) {
    JpgHufPutByte(w, uint8_t(e->comps[c].id));
    JpgHufPutByte(w, uint8_t(e->comps[c].td * 16 + e->comps[c].ta));
  }
  JpgHufPutByte(w, uint8_t(w->spectralStart));
  JpgHufPutByte(w, uint8_t(w->spectralEnd));
  JpgHufPutByte(w, 0);
}

// A baseline frame header can name only tables 0 and 1, and DQT values
// of 8 bits: anything else would be written as an invalid file.
bool BaselineWritable(const Encoder* e) {
  for (uint32_t c = 0; c < e->numComps; ++c) {
    const EncComponent& comp = e->comps[c];
    // The tq test must come before the loop below, which uses tq as an index into qt.
    if (comp.td > 1 || comp.ta > 1 || comp.tq > 3) return false;
    for (int k = 0; k < 64; ++k)
      if (e->qt[comp.tq].q[k] > 255) return false;
  }
  return true;
}

}  // namespace

qjlJpgResult JpgEncWriteHeader(Encoder* e) {
  if (e == nullptr) return JPG_ERR_PARAM;
  if (e->headerWritten) return JPG_OK;
  if (!BaselineWritable(e)) return JPG_ERR_UNSUPPORTED;
  // Read as signed, so 0 and anything from 0x80000000 up count as an unknown height; the frame
  // header then carries 0 until the size is rewritten.
  if (static_cast<int32_t>(e->height) < 1) {
    e->sizePatch = true;
    e->height = 0;
  }
  BitWriter* w = &e->writer;
  JpgEncWriteMarker(w, kSOI);
  // Caller data replaces the JFIF segment and gets no marker here, so it must bring its own marker
  // and length.
  e->jfifWanted = e->appSize == 0 || e->appData == nullptr;
  if (e->jfifWanted) WriteJfif(w);
  else JpgHufDump(w, e->appData, e->appSize);
  WriteDQT(e);
  WriteSOF0(e);
  for (uint32_t c = 0; c < e->numComps; ++c) {
    WriteDHT(e, e->comps[c].td, 0);
    WriteDHT(e, e->comps[c].ta, 1);
  }
  if (w->restartInterval != 0) {
    JpgEncWriteMarker(w, kDRI);
    Put16(w, 4);
    Put16(w, w->restartInterval);
    w->restartCountdown = w->restartInterval;
  }
  WriteSOS(e);
  e->headerWritten = true;
  return JPG_OK;
}

// Padding to a byte boundary comes first because markers are byte-aligned. The number cycles 0 to
// 7, giving D0 to D7 and then D0 again. DC predictors return to 0 because a decoder resets its own
// at each restart marker.
qjlJpgResult JpgEncRestart(Encoder* e) {
  BitWriter* w = &e->writer;
  JpgHufFillByte(w);
  JpgEncWriteMarker(w, uint8_t(kRST0 + w->restartNumber));
  w->restartNumber = (w->restartNumber + 1) & 7;
  for (uint32_t c = 0; c < e->numComps; ++c) e->comps[c].dcPred = 0;
  w->restartCountdown = w->restartInterval;
  return JPG_OK;
}

qjlJpgResult JpgEncWriteFileTrailer(Encoder* e) {
  if (e == nullptr) return JPG_ERR_PARAM;
  if (e->trailerWritten) return JPG_OK;
  BitWriter* w = &e->writer;
  JpgEncResumeMarkEnd(e);
  JpgHufFillByte(w);
  JpgEncWriteMarker(w, kEOI);
  JpgEncWriteResumeTrailer(e);
  if (JpgHufFlush(w) != JPG_OK) return JPG_ERR_WRITE;
  JpgStreamFlush(w->stream, w->streamFn);
  e->trailerWritten = true;
  return JPG_OK;
}

qjlJpgResult JpgEncReWriteImageSize(Encoder* e, uint32_t width, uint32_t height) {
  if (e == nullptr) return JPG_ERR_PARAM;
  if (e->sofHeightOffset < 0) return JPG_ERR_STREAM;
  BitWriter* w = &e->writer;
  const uint8_t bytes[4] = {uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width)};
  const int64_t back = JpgStreamTell(w->stream, w->streamFn);
  bool seeked = false;
  for (int i = 0; i < 4; ++i) {
    // Each byte is placed separately because the field can straddle the flush point: with offset
    // 4094 and flushed 4096, two bytes go to the stream and two to buffer[0] and buffer[1].
    const int64_t at = e->sofHeightOffset + i;
    if (at >= int64_t(w->flushed)) {
      // Still in the buffer: patch it there, or the next flush would
      // write the old size over the rewritten one.
      w->buffer[at - int64_t(w->flushed)] = bytes[i];
      continue;
    }
    // Offsets count from the start of the JPEG, so base is added to get the stream position.
    const int64_t target = w->base + at;
    if (target > int64_t(UINT32_MAX) || JpgStreamSeek(w->stream, 0, uint32_t(target), w->streamFn) != 0)
      return JPG_ERR_STREAM;
    seeked = true;
    if (JpgStreamWrite(w->stream, &bytes[i], 1, w->streamFn) != 1) return JPG_ERR_STREAM;
  }
  // Puts the stream back where later flushes must continue; needed only if a byte was patched in
  // the stream.
  if (seeked && (back < 0 || back > int64_t(UINT32_MAX) || JpgStreamSeek(w->stream, 0, uint32_t(back), w->streamFn) != 0))
    return JPG_ERR_STREAM;
  return JPG_OK;
}

}  // namespace qjl

// The "zqbd" blur-data block reader: the marker walk over a JPEG stream
// and the backward tag search in APP4/APP5 payloads.
#include "blur_block_reader.h"

#include "platform/mmem.h"

namespace opta_app {

namespace {

constexpr uint8_t kTag[4] = {'z', 'q', 'b', 'd'};
constexpr uint8_t kMarkerSos = 0xDA;
constexpr uint8_t kMarkerApp4 = 0xE4;
constexpr uint8_t kMarkerApp5 = 0xE5;

bool ReadByte(MStream* s, uint8_t* b) { return MStreamRead(s, b, 1) == 1; }

}  // namespace

MERR_CODE ZQBD_Create(ZQBD_CONTEXT** out) {
  if (out == nullptr) return MERR_INVALID_PARAM;
  *out = nullptr;
  auto* ctx = static_cast<ZQBD_CONTEXT*>(MMemAlloc(nullptr, sizeof(ZQBD_CONTEXT)));
  if (ctx == nullptr) return MERR_NO_MEMORY;
  // Zeroing puts a new context in the state ZQBD_Reset leaves: no data, length 0, bExist 0.
  MMemSet(ctx, 0, sizeof *ctx);
  *out = ctx;
  return MERR_NONE;
}

void ZQBD_Reset(ZQBD_CONTEXT* ctx) {
  if (ctx == nullptr) return;
  MMemFree(nullptr, ctx->pData);
  // Clearing the pointer keeps a second reset, such as the one in ZQBD_Destroy, from freeing the
  // same block twice.
  ctx->pData = nullptr;
  ctx->bExist = 0;
  ctx->lLength = 0;
}

void ZQBD_Destroy(ZQBD_CONTEXT* ctx) {
  if (ctx == nullptr) return;
  ZQBD_Reset(ctx);
  MMemFree(nullptr, ctx);
}

// The caller has already read the two length bytes, so the stream stands at the payload. A full
// read leaves it at the next marker, where the walk resumes. The context must hold no block on
// entry, because pData is overwritten without being freed; ParseWith ensures this by resetting
// first.
MERR_CODE ZQBD_ReadSegment(ZQBD_CONTEXT* ctx, MStream* stream, int32_t segmentLength) {
  if (ctx == nullptr || stream == nullptr) return MERR_INVALID_PARAM;
  // A length that does not count its own two bytes is a broken stream.
  if (segmentLength < 2) return MERR_STREAM_READ;
  const int64_t p = segmentLength - 2;
  if (p == 0) return MERR_NONE;
  auto* payload = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<uint64_t>(p)));
  if (payload == nullptr) return MERR_NO_MEMORY;
  MMemSet(payload, 0, static_cast<uint64_t>(p));
  MERR_CODE result = MERR_NONE;
  if (MStreamRead(stream, payload, static_cast<uint64_t>(p)) != static_cast<uint64_t>(p)) {
    result = MERR_STREAM_READ;
  } else if (p >= 4) {
    // The occurrence nearest the payload's end is the block; j is the
    // index of the tag's last byte.
    int64_t j = p - 1;
    // The bound of 3 keeps payload[j - 3] inside the buffer. Without a match j ends at 2, and the
    // segment counts as read successfully with no block stored.
    for (; j >= 3; --j) {
      if (payload[j] == kTag[3] && payload[j - 1] == kTag[2] && payload[j - 2] == kTag[1] && payload[j - 3] == kTag[0])
        break;
    }
    if (j >= 3) {
      // The tag is followed by a two-byte length, high byte first, then the data. In a 10-byte
      // payload starting with the tag, j is 3, the length is at 4 and 5, and the data starts at 6,
      // so available is 10 - 3 - 3 = 4. A stored length of 16 is then cut to 4.
      const int64_t available = p - j - 3;  // bytes after the length field
      // This check also guards the read of the length field: with at least one byte after it, j +
      // 2 is within the payload.
      if (available >= 1) {
        int64_t length = (static_cast<int64_t>(payload[j + 1]) << 8) | payload[j + 2];
        if (available <= length) length = available;  // only the bytes present are taken
        if (length > 0) {
          auto* data = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<uint64_t>(length)));
          if (data == nullptr) {
            ZQBD_Reset(ctx);
            result = MERR_NO_MEMORY;
          } else {
            MMemCpy(data, payload + j + 3, static_cast<uint64_t>(length));
            ctx->pData = data;
            ctx->lLength = length;
            ctx->bExist = 1;
          }
        }
      }
    }
  }
  // The payload is only a working buffer; the context keeps its own copy of the block, so this is
  // freed on success and failure alike.
  MMemFree(nullptr, payload);
  return result;
}

MERR_CODE ZQBD_ScanMarkers(ZQBD_CONTEXT* ctx, MStream* stream, bool app4, bool app5) {
  if (ctx == nullptr || stream == nullptr) return MERR_INVALID_PARAM;
  // The walk starts from the beginning whatever the stream's position, so the same stream can be
  // parsed repeatedly.
  if (MStreamSeek(stream, MSTREAM_SEEK_BEGIN, 0) != 0) return MERR_STREAM_READ;
  uint8_t soi[2];
  if (MStreamRead(stream, soi, 2) != 2) return MERR_STREAM_READ;
  if (soi[0] != 0xFF || soi[1] != 0xD8) return MERR_INVALID_PARAM;

  MERR_CODE r = MERR_NONE;
  for (;;) {
    // The first loop skips to an FF byte and the second passes any repeated FF, so FF FF E4 yields
    // marker E4.
    uint8_t b = 0;
    bool ok = ReadByte(stream, &b);
    while (ok && b != 0xFF) ok = ReadByte(stream, &b);
    while (ok && b == 0xFF) ok = ReadByte(stream, &b);
    if (!ok) break;
    const uint8_t marker = b;
    // Compressed image data follows the SOS segment, where the walk by segment lengths no longer
    // applies.
    if (marker == kMarkerSos) break;
    uint8_t len[2];
    if (MStreamRead(stream, len, 2) != 2) break;
    const int32_t ls = (len[0] << 8) | len[1];
    if (ls < 2) {
      // The walk cannot go on: a seek of Ls - 2 would step backwards.
      r = MERR_STREAM_READ;
      break;
    }
    if ((marker == kMarkerApp4 && app4) || (marker == kMarkerApp5 && app5)) {
      r = ZQBD_ReadSegment(ctx, stream, ls);
      // The first segment that yields a block ends the walk; one without a block has been read to
      // its end, so the next marker follows.
      if (ctx->bExist) break;
    } else if (MStreamSeek(stream, MSTREAM_SEEK_CURRENT, ls - 2) != 0) {
      break;
    }
  }
  if (r != MERR_NONE) {
    ZQBD_Reset(ctx);
    return r;
  }
  // Success does not mean that a block was found: a stream that ends or reaches SOS without one
  // also returns MERR_NONE, and bExist tells the two apart.
  return MERR_NONE;
}

namespace {

MERR_CODE ParseWith(ZQBD_CONTEXT* ctx, MStream* stream, bool app4, bool app5) {
  if (ctx == nullptr || stream == nullptr) return MERR_INVALID_PARAM;
  // Dropping the earlier result first lets one context serve several streams, and leaves no old
  // block behind when the new stream has none.
  ZQBD_Reset(ctx);
  return ZQBD_ScanMarkers(ctx, stream, app4, app5);
}

}  // namespace

MERR_CODE ZQBD_Parse(ZQBD_CONTEXT* ctx, MStream* stream) { return ParseWith(ctx, stream, true, true); }
MERR_CODE ZQBD_ParseApp4(ZQBD_CONTEXT* ctx, MStream* stream) { return ParseWith(ctx, stream, true, false); }
MERR_CODE ZQBD_ParseApp5(ZQBD_CONTEXT* ctx, MStream* stream) { return ParseWith(ctx, stream, false, true); }

MERR_CODE ZQBD_CheckExist(const ZQBD_CONTEXT* ctx, int64_t* exists) {
  if (ctx == nullptr || exists == nullptr) return MERR_INVALID_PARAM;
  *exists = ctx->bExist;
  return MERR_NONE;
}

MERR_CODE ZQBD_GetLength(const ZQBD_CONTEXT* ctx, int64_t* length) {
  if (ctx == nullptr || length == nullptr) return MERR_INVALID_PARAM;
  *length = ctx->lLength;
  return MERR_NONE;
}

MERR_CODE ZQBD_GetData(const ZQBD_CONTEXT* ctx, uint8_t* buffer, int64_t capacity) {
  if (ctx == nullptr || buffer == nullptr) return MERR_INVALID_PARAM;
  // An absent block is reported before the capacity is compared, so the caller can tell it from a
  // buffer that is too small.
  if (ctx->pData == nullptr || ctx->lLength < 1) return MERR_BAD_STATE;
  // Nothing is copied in part: 99 bytes of capacity for a 100-byte block fail. ZQBD_GetLength
  // gives the size needed.
  if (capacity < ctx->lLength) return MERR_INVALID_PARAM;
  MMemCpy(buffer, ctx->pData, static_cast<uint64_t>(ctx->lLength));
  return MERR_NONE;
}

}  // namespace opta_app

// MdBS, the buffered stream: gathers small writes in a buffer until it is
// full and serves small reads from a buffer refilled at least 128 bytes
// at a time; requests larger than the buffer go to the stream directly.
// Without memory for the buffer the handle passes every call through.
#include "exif/mdbs.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kMinCapacity = 512;
constexpr uint32_t kCapacityStep = 64;
constexpr int32_t kMinRefill = 128;
constexpr uint32_t kNoPosition = 0xFFFFFFFFu;

// The pass-through form holds only the first three fields.
struct PassThrough {
  MStream* stream;
  MMEM_POOL pool;
  uint32_t buffered;
};

struct Buffered {
  MStream* stream;
  MMEM_POOL pool;
  uint32_t buffered;
  uint32_t mode;
  uint8_t* buffer;
  uint32_t capacity;
  uint32_t fill;    // read: bytes valid; write: highest position written
  uint32_t base;    // stream position of buffer[0]
  uint32_t cursor;  // position inside the buffer
};

Buffered* AsBuffered(MDBS_HANDLE h) {
  auto* p = static_cast<PassThrough*>(h);
  return p != nullptr && p->buffered != 0 ? static_cast<Buffered*>(h) : nullptr;
}

MStream* StreamOf(MDBS_HANDLE h) { return static_cast<PassThrough*>(h)->stream; }

bool Pending(const Buffered* b) { return b->mode == MDBS_MODE_WRITE && b->cursor > 0; }

}  // namespace

MERR_CODE MdBSInit(MStream* stream, int32_t mode, MMEM_POOL pool, uint32_t bufferSize, MDBS_HANDLE* out) {
  if (stream == nullptr || out == nullptr || bufferSize < 1 || (mode != MDBS_MODE_READ && mode != MDBS_MODE_WRITE)) {
    return MERR_INVALID_PARAM;
  }
  *out = nullptr;
  const uint64_t rounded = (uint64_t{bufferSize} + kCapacityStep - 1) / kCapacityStep * kCapacityStep;
  const uint32_t capacity = static_cast<uint32_t>(std::max<uint64_t>(kMinCapacity, std::min<uint64_t>(rounded, 0x7FFFFFC0u)));
  auto* b = static_cast<Buffered*>(MMemAlloc(pool, sizeof(Buffered) + uint64_t{capacity}));
  if (b != nullptr) {
    *b = Buffered{stream, pool, 1, static_cast<uint32_t>(mode), reinterpret_cast<uint8_t*>(b + 1), capacity, 0, 0, 0};
    *out = b;
    return MERR_NONE;
  }
  auto* p = static_cast<PassThrough*>(MMemAlloc(pool, sizeof(PassThrough)));
  if (p == nullptr) return MERR_NO_MEMORY;
  *p = PassThrough{stream, pool, 0};
  *out = p;
  return MERR_NONE;
}

int32_t MdNeedWriteToStream(MDBS_HANDLE h) {
  const Buffered* b = AsBuffered(h);
  return b != nullptr && Pending(b) ? 1 : 0;
}

int32_t MdBuffToStream(MDBS_HANDLE h) {
  Buffered* b = AsBuffered(h);
  if (b == nullptr) return 0;
  const uint64_t written = b->cursor > 0 ? MStreamWrite(b->stream, b->buffer, b->cursor) : 0;
  const bool all = written == b->cursor;
  b->base += static_cast<uint32_t>(written);
  b->cursor = b->fill = 0;
  return all ? 1 : 0;
}

MERR_CODE MdBSUninit(MDBS_HANDLE h) {
  if (h == nullptr) return MERR_INVALID_PARAM;
  const bool flushed = !MdNeedWriteToStream(h) || MdBuffToStream(h) == 1;
  MMemFree(static_cast<PassThrough*>(h)->pool, h);
  return flushed ? MERR_NONE : MERR_STREAM_WRITE;
}

// The buffered paths serve their own mode only: a read-ahead into a write
// buffer would move the stream under its pending bytes, and a write through
// a read handle would change the file behind its buffer.
int32_t MdBSPreRead(MDBS_HANDLE h, int32_t n) {
  Buffered* b = AsBuffered(h);
  if (b == nullptr || b->mode != MDBS_MODE_READ || n < 0) return 0;
  const uint32_t want = static_cast<uint32_t>(n);
  if (b->fill - b->cursor >= want) return 1;
  if (want > b->capacity) return 0;
  if (uint64_t{b->fill} + want > b->capacity) {
    const uint32_t unread = b->fill - b->cursor;
    std::memmove(b->buffer, b->buffer + b->cursor, unread);
    b->base += b->cursor;
    b->fill = unread;
    b->cursor = 0;
  }
  const uint32_t take = std::min(want, b->capacity - b->fill);
  b->fill += static_cast<uint32_t>(MStreamRead(b->stream, b->buffer + b->fill, take));
  return 1;
}

int32_t MdBSReadBuf(MDBS_HANDLE h, void* buffer, int32_t n) {
  Buffered* b = AsBuffered(h);
  if (b == nullptr || b->mode != MDBS_MODE_READ || buffer == nullptr || n < 0) return 0;
  if (MdBSPreRead(h, std::max(n, kMinRefill)) == 0) return 0;
  const uint32_t take = std::min(static_cast<uint32_t>(n), b->fill - b->cursor);
  std::memcpy(buffer, b->buffer + b->cursor, take);
  b->cursor += take;
  return static_cast<int32_t>(take);
}

int32_t MdBSRead(MDBS_HANDLE h, void* buffer, int32_t n) {
  if (h == nullptr || buffer == nullptr || n <= 0) return 0;
  Buffered* b = AsBuffered(h);
  if (b == nullptr) return static_cast<int32_t>(MStreamRead(StreamOf(h), buffer, static_cast<uint64_t>(n)));
  if (b->mode != MDBS_MODE_READ) {
    // Write mode reads the stream at the logical position: the pending
    // bytes go first, and the position moves on with the bytes read, so
    // later writes land where the handle reports them.
    if (Pending(b) && MdBuffToStream(h) == 0) return 0;
    const uint64_t got = MStreamRead(b->stream, buffer, static_cast<uint64_t>(n));
    b->base += static_cast<uint32_t>(got);
    return static_cast<int32_t>(got);
  }
  if (static_cast<uint32_t>(n) <= b->capacity) return MdBSReadBuf(h, buffer, n);
  // Larger than the buffer: straight from the logical position.
  if (MStreamSeek(b->stream, MSTREAM_SEEK_CURRENT, int64_t{b->cursor} - b->fill) != 0) return 0;
  const uint64_t got = MStreamRead(b->stream, buffer, static_cast<uint64_t>(n));
  if (got == 0) return 0;
  b->base += b->cursor + static_cast<uint32_t>(got);
  b->fill = b->cursor = 0;
  return static_cast<int32_t>(got);
}

int32_t MdBSWriteBuf(MDBS_HANDLE h, const void* buffer, int32_t n) {
  Buffered* b = AsBuffered(h);
  if (b == nullptr || b->mode != MDBS_MODE_WRITE || buffer == nullptr || n < 0) return 0;
  const uint32_t want = static_cast<uint32_t>(n);
  if (b->capacity - b->cursor < want && b->cursor > 0 && MdBuffToStream(h) == 0) return 0;
  if (b->capacity - b->cursor < want) {
    const uint64_t written = MStreamWrite(b->stream, buffer, want);
    if (written != want) return 0;
    b->base += want;
    b->fill = b->cursor = 0;
    return 1;
  }
  std::memcpy(b->buffer + b->cursor, buffer, want);
  b->cursor += want;
  b->fill = std::max(b->fill, b->cursor);
  return 1;
}

int32_t MdBSWrite(MDBS_HANDLE h, const void* buffer, int32_t n) {
  if (h == nullptr || buffer == nullptr || n < 0) return 0;
  Buffered* b = AsBuffered(h);
  if (b == nullptr) return static_cast<int32_t>(MStreamWrite(StreamOf(h), buffer, static_cast<uint64_t>(n)));
  if (b->mode != MDBS_MODE_WRITE) return 0;
  return MdBSWriteBuf(h, buffer, n);
}

int32_t MdBSSeek(MDBS_HANDLE h, int16_t origin, int32_t offset) {
  if (h == nullptr) return 1;
  Buffered* b = AsBuffered(h);
  if (b == nullptr) return MStreamSeek(StreamOf(h), origin, offset);
  if (Pending(b) && MdBuffToStream(h) == 0) return 1;
  const int64_t off = offset;
  if (origin == MSTREAM_SEEK_BEGIN && off >= b->base && off < int64_t{b->base} + b->fill) {
    b->cursor = static_cast<uint32_t>(off - b->base);
    return 0;
  }
  if (origin == MSTREAM_SEEK_CURRENT && int64_t{b->cursor} + off >= 0 && int64_t{b->cursor} + off < b->fill) {
    b->cursor = static_cast<uint32_t>(b->cursor + off);
    return 0;
  }
  int32_t r = 0;
  if (origin == MSTREAM_SEEK_BEGIN) r = MStreamSeek(b->stream, MSTREAM_SEEK_BEGIN, off);
  else if (origin == MSTREAM_SEEK_CURRENT) r = MStreamSeek(b->stream, MSTREAM_SEEK_BEGIN, int64_t{b->base} + b->cursor + off);
  else r = MStreamSeek(b->stream, origin, off);
  if (r != 0) return r;
  b->base = static_cast<uint32_t>(MStreamTell(b->stream));
  b->fill = b->cursor = 0;
  return 0;
}

int32_t MdBSFlush(MDBS_HANDLE h) {
  if (h == nullptr) return 0;
  Buffered* b = AsBuffered(h);
  if (b == nullptr) return MStreamFlush(StreamOf(h));
  if (b->mode == MDBS_MODE_READ) return 0;
  if (Pending(b) && MdBuffToStream(h) == 0) return 0;
  return MStreamFlush(b->stream);
}

uint32_t MdBSGetSize(MDBS_HANDLE h) {
  if (h == nullptr) return kNoPosition;
  if (MdNeedWriteToStream(h)) MdBuffToStream(h);
  return static_cast<uint32_t>(MStreamGetSize(StreamOf(h)));
}

uint32_t MdBSTell(MDBS_HANDLE h) {
  if (h == nullptr) return kNoPosition;
  const Buffered* b = AsBuffered(h);
  if (b == nullptr) return static_cast<uint32_t>(MStreamTell(StreamOf(h)));
  if (b->mode != MDBS_MODE_READ && b->mode != MDBS_MODE_WRITE) return kNoPosition;
  return b->base + b->cursor;
}

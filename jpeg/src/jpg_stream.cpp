// Stream adapter of the JPEG library (see jpg_stream.h).
#include "jpg_stream.h"

#include "platform/mstream.h"

namespace qjl {

// Reads through the callback, or through the platform stream without one, and returns the byte
// count held to 0..size. Errors are not told apart from the end of data: a negative callback
// answer also comes back as 0.
uint32_t JpgStreamRead(void* stream, void* buffer, uint32_t size, qjlJpgStreamFn fn) {
  if (stream == nullptr) return 0;
  if (fn != nullptr) {
    qjlJpgStreamData d{buffer, size};
    int64_t n = fn(QJL_STREAM_OP_READ, stream, &d);
    // A callback answering more than was asked is clamped: the bytes
    // beyond size were never the caller's to give.
    if (n <= 0) return 0;
    return n > int64_t(size) ? size : static_cast<uint32_t>(n);
  }
  uint64_t n = MStreamRead(static_cast<MStream*>(stream), buffer, size);
  return n > size ? size : static_cast<uint32_t>(n);
}

uint32_t JpgStreamWrite(void* stream, const void* buffer, uint32_t size, qjlJpgStreamFn fn) {
  if (stream == nullptr) return 0;
  if (fn != nullptr) {
    // The record's buffer pointer is not const, so the cast is needed; a write callback must only
    // read from it.
    qjlJpgStreamData d{const_cast<void*>(buffer), size};
    int64_t n = fn(QJL_STREAM_OP_WRITE, stream, &d);
    if (n <= 0) return 0;
    return n > int64_t(size) ? size : static_cast<uint32_t>(n);
  }
  uint64_t n = MStreamWrite(static_cast<MStream*>(stream), buffer, size);
  return n > size ? size : static_cast<uint32_t>(n);
}

int32_t JpgStreamSeek(void* stream, int32_t origin, uint32_t offset, qjlJpgStreamFn fn) {
  if (stream == nullptr) return 0;
  if (fn != nullptr) {
    qjlJpgStreamSeekPos s{origin, offset};
    // Any nonzero callback answer becomes 1.
    return fn(QJL_STREAM_OP_SEEK, stream, &s) == 0 ? 0 : 1;
  }
  // The offset is widened as unsigned, so it never moves backwards: 0xFFFFFFFF means 4294967295,
  // not -1. The origin is narrowed to 16 bits.
  return MStreamSeek(static_cast<MStream*>(stream), static_cast<int16_t>(origin), int64_t(offset)) == 0 ? 0 : 1;
}

int64_t JpgStreamTell(void* stream, qjlJpgStreamFn fn) {
  if (stream == nullptr) return 0;
  // Unlike the read and write counts, the callback's answer is passed on unchanged, negative
  // values included.
  if (fn != nullptr) return fn(QJL_STREAM_OP_TELL, stream, nullptr);
  return static_cast<int64_t>(MStreamTell(static_cast<MStream*>(stream)));
}

void JpgStreamFlush(void* stream, qjlJpgStreamFn fn) {
  if (stream == nullptr) return;
  if (fn != nullptr) {
    fn(QJL_STREAM_OP_FLUSH, stream, nullptr);
    return;
  }
  MStreamFlush(static_cast<MStream*>(stream));
}

}  // namespace qjl

// Stream adapter of the JPEG library (see jpg_stream.h).
#include "jpg_stream.h"

#if __has_include("platform/mstream.h")
#include "platform/mstream.h"
#define QJL_HAVE_MSTREAM 1
#else
#define QJL_HAVE_MSTREAM 0
#endif

namespace qjl {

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
#if QJL_HAVE_MSTREAM
  uint64_t n = MStreamRead(static_cast<MStream*>(stream), buffer, size);
  return n > size ? size : static_cast<uint32_t>(n);
#else
  return 0;
#endif
}

uint32_t JpgStreamWrite(void* stream, const void* buffer, uint32_t size, qjlJpgStreamFn fn) {
  if (stream == nullptr) return 0;
  if (fn != nullptr) {
    qjlJpgStreamData d{const_cast<void*>(buffer), size};
    int64_t n = fn(QJL_STREAM_OP_WRITE, stream, &d);
    if (n <= 0) return 0;
    return n > int64_t(size) ? size : static_cast<uint32_t>(n);
  }
#if QJL_HAVE_MSTREAM
  uint64_t n = MStreamWrite(static_cast<MStream*>(stream), buffer, size);
  return n > size ? size : static_cast<uint32_t>(n);
#else
  return 0;
#endif
}

int32_t JpgStreamSeek(void* stream, int32_t origin, uint32_t offset, qjlJpgStreamFn fn) {
  if (stream == nullptr) return 0;
  if (fn != nullptr) {
    qjlJpgStreamSeekPos s{origin, offset};
    return fn(QJL_STREAM_OP_SEEK, stream, &s) == 0 ? 0 : 1;
  }
#if QJL_HAVE_MSTREAM
  return MStreamSeek(static_cast<MStream*>(stream), static_cast<int16_t>(origin), int64_t(offset)) == 0 ? 0 : 1;
#else
  return 1;
#endif
}

int64_t JpgStreamTell(void* stream, qjlJpgStreamFn fn) {
  if (stream == nullptr) return 0;
  if (fn != nullptr) return fn(QJL_STREAM_OP_TELL, stream, nullptr);
#if QJL_HAVE_MSTREAM
  return static_cast<int64_t>(MStreamTell(static_cast<MStream*>(stream)));
#else
  return 0;
#endif
}

void JpgStreamFlush(void* stream, qjlJpgStreamFn fn) {
  if (stream == nullptr) return;
  if (fn != nullptr) {
    fn(QJL_STREAM_OP_FLUSH, stream, nullptr);
    return;
  }
#if QJL_HAVE_MSTREAM
  MStreamFlush(static_cast<MStream*>(stream));
#endif
}

}  // namespace qjl

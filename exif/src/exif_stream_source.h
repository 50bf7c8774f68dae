// The platform byte stream as a ByteSource, for the exported functions
// of the EXIF library.
#pragma once

#include "exif_byte_source.h"
#include "platform/mstream.h"

namespace opta_exif {

class StreamByteSource final : public ByteSource {
 public:
  explicit StreamByteSource(MStream* stream) : stream_(stream) {}
  uint64_t Read(void* buffer, uint64_t n) override { return MStreamRead(stream_, buffer, n); }
  int32_t Seek(int16_t origin, int64_t offset) override { return MStreamSeek(stream_, origin, offset); }
  int64_t Tell() override { return MStreamTell(stream_); }

 private:
  MStream* stream_;
};

static_assert(kSeekBegin == MSTREAM_SEEK_BEGIN && kSeekEnd == MSTREAM_SEEK_END &&
                  kSeekCurrent == MSTREAM_SEEK_CURRENT,
              "the reading seam uses the stream's seek origins");

}  // namespace opta_exif

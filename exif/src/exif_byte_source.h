// The reading seam of the EXIF library: the few stream operations its
// readers need (read, seek, tell), with the platform stream's seek
// origins. The readers are written against this interface; a memory
// implementation serves thumbnails and tests, a stream adapter serves
// the exported functions.
#pragma once

#include <cstdint>
#include <cstring>

namespace opta_exif {

// Seek origins, as the platform stream numbers them.
enum : int16_t { kSeekBegin = 0, kSeekEnd = 1, kSeekCurrent = 2 };

class ByteSource {
 public:
  // Bytes read; fewer than n at the end of the data.
  virtual uint64_t Read(void* buffer, uint64_t n) = 0;
  // 0 on success, non-zero on failure.
  virtual int32_t Seek(int16_t origin, int64_t offset) = 0;
  virtual int64_t Tell() = 0;

 protected:
  ~ByteSource() = default;
};

// A source over bytes in memory. Seeks clamp the target to the data and
// succeed, as a memory stream's do.
class MemoryByteSource final : public ByteSource {
 public:
  MemoryByteSource(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}

  uint64_t Read(void* buffer, uint64_t n) override {
    const uint64_t left = size_ - pos_;
    const uint64_t take = n < left ? n : left;
    if (take > 0) std::memcpy(buffer, data_ + pos_, take);
    pos_ += take;
    return take;
  }

  int32_t Seek(int16_t origin, int64_t offset) override {
    int64_t base = 0;
    if (origin == kSeekEnd) base = static_cast<int64_t>(size_);
    else if (origin == kSeekCurrent) base = static_cast<int64_t>(pos_);
    else if (origin != kSeekBegin) return 1;
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target)) target = offset > 0 ? INT64_MAX : 0;
    if (target < 0) target = 0;
    pos_ = static_cast<uint64_t>(target) > size_ ? size_ : static_cast<uint64_t>(target);
    return 0;
  }

  int64_t Tell() override { return static_cast<int64_t>(pos_); }

 private:
  const uint8_t* data_;
  uint64_t size_;
  uint64_t pos_ = 0;
};

}  // namespace opta_exif

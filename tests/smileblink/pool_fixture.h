// A memory pool over a test-owned buffer, for tests that need pool
// behaviour (exact room, first fit) rather than the heap.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mmem.h"

class TestPool {
 public:
  explicit TestPool(size_t bytes) : buffer_(bytes + 64) {
    pool_ = MMemMgrCreate(buffer_.data(), buffer_.size());
  }
  ~TestPool() { MMemMgrDestroy(pool_); }
  TestPool(const TestPool&) = delete;
  TestPool& operator=(const TestPool&) = delete;
  MMEM_POOL get() const { return pool_; }
  int64_t largest() const { return GetMaxAllocMemSize(pool_); }

 private:
  std::vector<uint8_t> buffer_;
  MMEM_POOL pool_;
};

// Engines bound from the process's shared LUT Haar offsets against engines
// that compute their own: the trained tables served once from the build
// (shared) and once as copies at other addresses (computed), compared block
// by block, in pool use, under pools too small, and made on several threads
// at once.
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "facedetect/qfd_face_detector.h"
#include "fd_engine.h"
#include "fd_shared_cascades.h"
#include "qf_haar_eval.h"
#include "qf_model_tables.h"
#include "platform/mmem.h"

namespace {

using namespace facedetect;

// Copies of the embedded tables: the same bytes at addresses the shared
// binding was not made from.
FDModelTable CopiedTable(FDModelTableId id) {
  static const std::array<std::vector<uint8_t>, kModelTableCount> copies = [] {
    std::array<std::vector<uint8_t>, kModelTableCount> c;
    for (int i = 0; i < kModelTableCount; ++i) {
      const FDModelTable t = FDEmbeddedModelTable(static_cast<FDModelTableId>(i));
      if (t.data) c[i].assign(t.data, t.data + t.size);
    }
    return c;
  }();
  const auto& v = copies[id];
  return {v.empty() ? nullptr : v.data(), v.size()};
}

struct Pool {
  std::vector<uint8_t> buffer;
  MMEM_POOL pool;
  explicit Pool(size_t bytes) : buffer(bytes), pool(MMemMgrCreate(buffer.data(), buffer.size())) {}
  ~Pool() { MMemMgrDestroy(pool); }
};

struct Made {
  MERR_CODE rc;
  int64_t freeAfter;  // largest free block with the engine alive
  int64_t freeAtEnd;  // after its release
};

// Makes an engine with the selection engine's arguments in a pool of
// `bytes`, with the embedded tables or their copies; calls `inspect` on a
// live engine before releasing it.
template <typename Inspect>
Made MakeEngine(size_t bytes, bool copies, Inspect inspect) {
  FDSetModelTableSource(copies ? CopiedTable : nullptr);
  Pool p(bytes);
  QFD_ENGINE e = nullptr;
  Made m{QFD_InitialFaceEngine(p.pool, &e, 8, 16, 10), 0, 0};
  m.freeAfter = GetMaxAllocMemSize(p.pool);
  if (e) {
    inspect(*static_cast<FDHandle*>(e)->state);
    QFD_UninitialFaceEngine(p.pool, e);
  }
  m.freeAtEnd = GetMaxAllocMemSize(p.pool);
  FDSetModelTableSource(nullptr);
  return m;
}

Made MakeEngine(size_t bytes, bool copies) {
  return MakeEngine(bytes, copies, [](const FDState&) {});
}

struct Blocks {
  std::vector<int32_t> offsets[kPoseCount];
  std::vector<uint32_t> descriptors[kPoseCount];
};

Blocks BlocksOf(const FDState& s) {
  Blocks b;
  for (int i = 0; i < kPoseCount; ++i) {
    const qfHaarBoundBlocks h = qfHaarBlocks(*s.lut[i]);
    b.offsets[i].assign(h.offsets, h.offsets + h.offsetCount);
    b.descriptors[i].assign(h.descriptors, h.descriptors + h.descriptorCount);
  }
  return b;
}

constexpr size_t kLargePool = 48u << 20;

bool TrainedTablesBuiltIn() { return FDEmbeddedModelTable(kTableLutFrontal).data != nullptr; }

TEST(SharedHaarBinding, EqualsTheBindingAnEngineComputes) {
  ASSERT_TRUE(TrainedTablesBuiltIn());
  Blocks shared, computed;
  const Made a = MakeEngine(kLargePool, false, [&](const FDState& s) { shared = BlocksOf(s); });
  const Made b = MakeEngine(kLargePool, true, [&](const FDState& s) { computed = BlocksOf(s); });
  ASSERT_EQ(a.rc, 0u);
  ASSERT_EQ(b.rc, 0u);
  for (int i = 0; i < kPoseCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(FDSharedHaarBindingReady(i));
    ASSERT_FALSE(shared.offsets[i].empty());
    EXPECT_EQ(shared.offsets[i], computed.offsets[i]);
    EXPECT_EQ(shared.descriptors[i], computed.descriptors[i]);
  }
  // The same blocks come out of the pool, and all go back.
  EXPECT_EQ(a.freeAfter, b.freeAfter);
  EXPECT_EQ(a.freeAtEnd, b.freeAtEnd);
}

// The smallest pool an engine fits in, found by bisection.
size_t SmallestPool(bool copies) {
  size_t lo = 1 << 12, hi = kLargePool;  // lo fails, hi succeeds
  while (hi - lo > 8) {
    const size_t mid = lo + (hi - lo) / 2;
    (MakeEngine(mid, copies).rc == 0 ? hi : lo) = mid;
  }
  return hi;
}

TEST(SharedHaarBinding, PoolsTooSmallFailAsWhenComputed) {
  const size_t need = SmallestPool(true);
  EXPECT_EQ(SmallestPool(false), need);
  // Pools short of the images, of the LUT loads, of the sparse loads and
  // of the last few bytes: the same code on both roads, and a pool given
  // back whole.
  for (int k = 1; k <= 48; ++k) {
    const size_t bytes = need - need * k / 48 + 4096 * (k == 48);
    const Made shared = MakeEngine(bytes, false);
    const Made computed = MakeEngine(bytes, true);
    SCOPED_TRACE(bytes);
    EXPECT_TRUE(shared.rc == MERR_NO_MEMORY || shared.rc == 1u) << shared.rc;
    EXPECT_EQ(shared.rc, computed.rc);
    EXPECT_EQ(shared.freeAtEnd, computed.freeAtEnd);
    EXPECT_EQ(shared.freeAfter, shared.freeAtEnd);
  }
  for (size_t short_by : {8u, 64u, 1024u}) {
    EXPECT_NE(MakeEngine(need - short_by, false).rc, 0u) << short_by;
    EXPECT_NE(MakeEngine(need - short_by, true).rc, 0u) << short_by;
  }
}

// Run in a process of its own (one test a process), so the shared binding
// is first made while several engines are being made.
TEST(SharedHaarBinding, EnginesMadeOnSeveralThreadsAtOnceAgree) {
  constexpr int kThreads = 4;
  Blocks got[kThreads];
  MERR_CODE rc[kThreads] = {};
  std::vector<std::thread> threads;
  std::vector<std::vector<uint8_t>> buffers(kThreads, std::vector<uint8_t>(kLargePool));
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      MMEM_POOL pool = MMemMgrCreate(buffers[t].data(), buffers[t].size());
      QFD_ENGINE e = nullptr;
      rc[t] = QFD_InitialFaceEngine(pool, &e, 8, 16, 10);
      if (e) got[t] = BlocksOf(*static_cast<FDHandle*>(e)->state);
      QFD_UninitialFaceEngine(pool, e);
      MMemMgrDestroy(pool);
    });
  for (auto& th : threads) th.join();
  Blocks computed;
  ASSERT_EQ(MakeEngine(kLargePool, true, [&](const FDState& s) { computed = BlocksOf(s); }).rc, 0u);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(rc[t], 0u) << t;
    for (int i = 0; i < kPoseCount; ++i) {
      EXPECT_EQ(got[t].offsets[i], computed.offsets[i]) << t << " " << i;
      EXPECT_EQ(got[t].descriptors[i], computed.descriptors[i]) << t << " " << i;
    }
  }
}

}  // namespace

// Memory manager, result translation, version getter.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/mcodec_utils.h"
#include "codec/mmgr.h"

namespace {

// Exercises the codec library's memory manager, its translation of result codes and its version
// query, each through plain calls with known inputs and expected outputs. The memory tests run the
// manager with and without a backing pool, then check null arguments and a pool that runs out.
// Out-parameters are often preset to a value the call must replace, so a call that writes nothing
// fails the check.
TEST(MemoryManager, CarriesItsContextAndNeverTheIramHandle) {
  std::vector<uint8_t> arena(64 * 1024);
  MMEM_POOL pool = MMemMgrCreate(arena.data(), arena.size());
  ASSERT_NE(pool, nullptr);
  for (MMEM_POOL context : {MMEM_POOL(nullptr), pool}) {
    MMGR* mgr = nullptr;
    ASSERT_EQ(MMgrInit(context, &mgr), 0u);
    MMEM_POOL got = reinterpret_cast<MMEM_POOL>(1);
    EXPECT_EQ(MMgrGetMemContext(mgr, &got), 0u);
    EXPECT_EQ(got, context);
    EXPECT_EQ(MMgrSetIramMgr(mgr, reinterpret_cast<void*>(0x1234)), 0u);
    void* iram = reinterpret_cast<void*>(1);
    EXPECT_EQ(MMgrGetIramMgr(mgr, &iram), 0u);
    EXPECT_EQ(iram, nullptr);
    EXPECT_EQ(MMgrAlloc(mgr, 0), nullptr);
    EXPECT_EQ(MMgrAlloc(mgr, 0x80000000u), nullptr);  // below 1 as a signed size
    void* p = MMgrAllocFast(mgr, 100);
    ASSERT_NE(p, nullptr);
    // Only a manager with a pool ties its blocks to a known address range; with a null context the
    // test asks just for a non-null block.
    if (context != nullptr) {
      EXPECT_GE(static_cast<uint8_t*>(p), arena.data());
      EXPECT_LT(static_cast<uint8_t*>(p), arena.data() + arena.size());
    }
    MMgrFree(mgr, p);
    MMgrFree(mgr, nullptr);
    EXPECT_EQ(MMgrUninit(mgr), 0u);
  }
  // The pool goes last because the second manager of the loop was created on it.
  MMemMgrDestroy(pool);
}

TEST(MemoryManager, NullManagerAndExhaustedContext) {
  void* iram = reinterpret_cast<void*>(1);
  MMEM_POOL ctx = reinterpret_cast<MMEM_POOL>(1);
  EXPECT_EQ(MMgrSetIramMgr(nullptr, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(MMgrGetIramMgr(nullptr, &iram), MERR_INVALID_PARAM);
  EXPECT_EQ(iram, nullptr);
  EXPECT_EQ(MMgrGetMemContext(nullptr, &ctx), MERR_INVALID_PARAM);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(MMgrAlloc(nullptr, 16), nullptr);
  EXPECT_EQ(MMgrUninit(nullptr), 0u);

  // A pool too small for the record itself.
  std::vector<uint8_t> tiny(64);
  MMEM_POOL pool = MMemMgrCreate(tiny.data(), tiny.size());
  // Creation may refuse 64 bytes outright; the test accepts that and then has nothing to fill.
  if (pool != nullptr) {
    MMGR* mgr = nullptr;
    // Managers made by the loop are dropped without MMgrUninit, so that their space is not handed
    // back and the pool must run out.
    MERR_CODE res = MMgrInit(pool, &mgr);
    while (res == 0) res = MMgrInit(pool, &mgr);  // fill it up
    EXPECT_EQ(res, MERR_NO_MEMORY);
    MMemMgrDestroy(pool);
  }
}

TEST(ResultTranslation, Table) {
  struct Case {
    int64_t code, decode, encode;
  };
  // Decode and encode differ in one row: 0x8010 becomes 0x1006 for decoding but 0x1007 for
  // encoding. Codes outside the table, such as 5 and -1, must come back unchanged.
  const Case cases[] = {
      {0, 0, 0},          {0x8001, 2, 2},      {0x8002, 4, 4},       {0x8004, 2, 2},
      {0x8008, 3, 3},     {0x8010, 0x1006, 0x1007}, {0x8020, 0x1007, 0x1007},
      {0x8FFF, 1, 1},     {0x8040, 0x8040, 0x8040}, {5, 5, 5},      {-1, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MdUtilsDecodeConvertResult(c.code), c.decode) << std::hex << c.code;
    EXPECT_EQ(MdUtilsEncodeConvertResult(c.code), c.encode) << std::hex << c.code;
    EXPECT_EQ(MdUtilsConvertResult(c.code, 7), c.decode) << std::hex << c.code;
  }
}

TEST(FrameworkVersion, NumbersAndText) {
  // The minor number starts at 9 because its expected value is 0, which a zero start could not
  // tell from no write.
  uint32_t major = 0, minor = 9, build = 0;
  EXPECT_EQ(MdQMIMGCODEC_GetVersionInfo(&major, &minor, &build, nullptr, 0), 0u);
  EXPECT_EQ(major, 4u);
  EXPECT_EQ(minor, 0u);
  EXPECT_EQ(build, 1u);
  char text[64];
  EXPECT_EQ(MdQMIMGCODEC_GetVersionInfo(nullptr, nullptr, nullptr, text, sizeof text), 0u);
  EXPECT_STREQ(text, "4.0.1.qmimgcodec_basalith_0_97_20140619");
  // Size 0 is an error only together with a text buffer; the first call passes 0 with a null
  // buffer and succeeds.
  EXPECT_EQ(MdQMIMGCODEC_GetVersionInfo(nullptr, nullptr, nullptr, text, 0), MERR_INVALID_PARAM);
  EXPECT_EQ(MdUtilsJpgEncoderAttachStream(nullptr, nullptr, nullptr, nullptr, nullptr),
            MERR_UNSUPPORTED);
  Label_qmimgcodec_4_0_42_02162011();
}

}  // namespace

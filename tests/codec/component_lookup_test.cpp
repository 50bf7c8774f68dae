// Codec component lookup: class and subtype matching, priority order with
// its tie rule, and the file type to subtype map.
#include <gtest/gtest.h>

#include <vector>

#include "codec/mcodec_plugin.h"

namespace {

// Succeeds with a null object, which is enough here because these tests check only the IDs that
// the lookup returns.
MERR_CODE DummyFactory(QMCM_HANDLE, void** out) {
  *out = nullptr;
  return MERR_NONE;
}

struct Reg {
  uint32_t id, cls, subtype, priority;
};

class Lookup : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QMCM_Create(nullptr, &mgr_), 0u); }
  void TearDown() override { QMCM_Destroy(mgr_); }
  // The order of regs matters: it is the enumeration order that decides ties and which entries
  // fall within the limit of ten.
  void Register(const std::vector<Reg>& regs) {
    for (const Reg& r : regs)
      ASSERT_EQ(QMCM_RegisterEx(mgr_, r.id, r.cls, r.subtype, r.priority, DummyFactory), 0u);
  }
  std::vector<uint32_t> Find(uint32_t query, int32_t max = MCODEC_MAX_CANDIDATES,
                             MERR_CODE expect = MERR_NONE) {
    uint32_t ids[MCODEC_MAX_CANDIDATES] = {};
    EXPECT_EQ(MdUtilsFindCodecComponents(mgr_, query, ids, max), expect);
    std::vector<uint32_t> out;
    // Unused slots stay 0 and are skipped, so the size of the result is the number of hits;
    // registered IDs must therefore not be 0.
    for (uint32_t id : ids)
      if (id != 0) out.push_back(id);
    return out;
  }
  QMCM_HANDLE mgr_ = nullptr;
};

constexpr uint32_t kDec = MCODEC_CLASS_DECODER;
constexpr uint32_t kEnc = MCODEC_CLASS_ENCODER;

TEST_F(Lookup, ClassAndSubtypeMatch) {
  Register({{MCODEC_COMPID_JPEG_DECODER, kDec, 2, 3},
            {MCODEC_COMPID_JPEG_ENCODER, kEnc, 2, 3},
            {0x81001100u, kDec, MCODEC_SUBTYPE_ANY, 1},
            {0x81001101u, kDec, 0, 5},
            {0x81001102u, kDec, 4, 9}});
  EXPECT_EQ(Find(kDec | 2), (std::vector<uint32_t>{MCODEC_COMPID_JPEG_DECODER, 0x81001100u}));
  EXPECT_EQ(Find(kEnc | 2), (std::vector<uint32_t>{MCODEC_COMPID_JPEG_ENCODER}));
  // Subtype 0 is an ordinary value, not a wildcard: it finds the entry registered with 0 (priority
  // 5), then the MCODEC_SUBTYPE_ANY entry (priority 1), but not those with 2 or 4.
  EXPECT_EQ(Find(kDec | 0), (std::vector<uint32_t>{0x81001101u, 0x81001100u}));
  EXPECT_EQ(Find(kEnc | 4, 10, MERR_NO_COMPONENT), std::vector<uint32_t>{});
  // The low 24 bits of the query besides the subtype are ignored.
  EXPECT_EQ(Find(kDec | 0x00AB0004u), (std::vector<uint32_t>{0x81001102u, 0x81001100u}));
}

TEST_F(Lookup, PriorityOrderAndTies) {
  struct Case {
    std::vector<Reg> regs;
    std::vector<uint32_t> order;
  };
  const uint32_t A = 0x81001001u, B = 0x81001002u, C = 0x81001003u, D = 0x81001004u;
  // The first two rows together pin the tie rule: two equal entries come out reversed, but B and
  // C, tied behind A, keep their order. A stable sort by falling priority would fail the first
  // row, and one over the reversed list would fail the second.
  const Case cases[] = {
      {{{A, kDec, 2, 3}, {B, kDec, 2, 3}}, {B, A}},  // equal: later-enumerated first
      {{{A, kDec, 2, 1}, {B, kDec, 2, 0}, {C, kDec, 2, 0}}, {A, B, C}},
      {{{A, kDec, 2, 0}, {B, kDec, 2, 5}, {C, kDec, 2, 2}}, {B, C, A}},
      {{{A, kDec, 2, 0xFFFFFFFFu}, {B, kDec, 2, 1}}, {A, B}},  // unsigned compare
      {{{A, kDec, 2, 3}, {B, kDec, 2, 3}, {C, kDec, 2, 3}, {D, kDec, 2, 3}}, {D, C, B, A}},
  };
  for (const Case& c : cases) {
    // The cases reuse the same IDs and a repeated registration is refused, so each case needs an
    // empty manager. TearDown releases the last one.
    QMCM_Destroy(mgr_);
    ASSERT_EQ(QMCM_Create(nullptr, &mgr_), 0u);
    Register(c.regs);
    EXPECT_EQ(Find(kDec | 2), c.order);
  }
}

TEST_F(Lookup, LimitsAndFailures) {
  std::vector<Reg> regs;
  // Priority rises with the ID, so the two best entries, 0x8100100A and 0x8100100B, are also the
  // last enumerated and drop out before sorting; 0x81001009 leads instead. With a maximum of 3 the
  // cut comes after sorting.
  for (uint32_t i = 0; i < 12; ++i) regs.push_back({0x81001000u + i, kDec, 2, i});
  Register(regs);
  // Only the first ten in enumeration order take part.
  std::vector<uint32_t> all = Find(kDec | 2);
  ASSERT_EQ(all.size(), 10u);
  EXPECT_EQ(all.front(), 0x81001009u);
  EXPECT_EQ(all.back(), 0x81001000u);
  EXPECT_EQ(Find(kDec | 2, 3), (std::vector<uint32_t>{0x81001009u, 0x81001008u, 0x81001007u}));
  uint32_t ids[10] = {};
  EXPECT_EQ(MdUtilsFindCodecComponents(nullptr, kDec | 2, ids, 10), MERR_INVALID_PARAM);
  // A repeated registration is refused and the first stays.
  EXPECT_EQ(QMCM_RegisterEx(mgr_, 0x81001000u, kEnc, 2, 3, DummyFactory), 5u);
  // The refused registration asked for the encoder class, so finding no encoder shows that it
  // neither added an entry nor changed the first one.
  EXPECT_EQ(Find(kEnc | 2, 10, MERR_NO_COMPONENT).size(), 0u);
}

TEST(FileTypeToSubtype, Table) {
  // The match is on the whole value, not on single bits: 1 and 2 have subtypes, but 3 gives 0.
  const uint32_t cases[][2] = {{1, 1},   {2, 2},    {4, 3},  {8, 4},    {32, 5}, {128, 7},
                               {256, 8}, {1024, 6}, {2048, 9}, {4096, 10}, {0, 0},  {16, 0},
                               {3, 0},   {0xFFFFFFFFu, 0}};
  for (const auto& c : cases) EXPECT_EQ(MCodec_FileTypeToSubtype(c[0]), c[1]) << c[0];
}

}  // namespace

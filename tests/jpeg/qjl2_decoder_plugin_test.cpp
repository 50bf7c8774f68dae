// The JPEG decoder plug-in: properties, scale choice, block-aligned region
// plan, delivery with edge fix-ups, the RGB-component path, failures, and
// whole thumbnails through the codec framework into NV21.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "codec/mcodec.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "jpeg/qjl_jpeg_decoder.h"
#include "postprocess/mpp_process.h"
#include "qjl2_framework_decode.h"
#include "test_data.h"

namespace {

// A file that cannot be opened comes back as an empty vector, so a missing fixture shows up later,
// as a failed open in the test that uses it. The name is joined to the directory as text, which
// lets a name starting with ../ reach a neighbouring directory.
std::vector<uint8_t> Fixture(const std::string& name) {
  std::ifstream in(opta_test::SourcePath("tests/jpeg/qjl2_fixtures/" + name), std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Holds a manager, a memory stream over one JPEG and a plug-in instance for the length of a test.
// The bytes are a member because the stream is opened on them: members go away after the
// destructor body, so the block is still there when the stream is closed.
class Plugin {
 public:
  // Creates the plug-in but leaves opening to the test, so that calls before Open and failing
  // opens can be checked too.
  explicit Plugin(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    QMCM_Create(nullptr, &mgr_);
    stream_ = MStreamOpenFromMemoryBlock(bytes_.data(), static_cast<int64_t>(bytes_.size()));
    void* obj = nullptr;
    EXPECT_EQ(MDecoder_QJL2Create(mgr_, &obj), 0u);
    p_ = static_cast<MCODEC_PLUGIN*>(obj);
  }
  // Takes things down in the reverse order of their creation: the plug-in first, while its stream
  // and manager still exist, then the stream, then the manager. It runs after a failed Open as
  // well.
  ~Plugin() {
    p_->pVtbl->Destroy(p_);
    MStreamClose(stream_);
    QMCM_Destroy(mgr_);
  }
  MERR_CODE Open() { return p_->pVtbl->Open(p_, stream_); }
  // The size handed to the plug-in is that of T, so the type of the variable is part of what a
  // test checks: uint32_t asks with 4 bytes, uint64_t and Size2 with 8.
  template <typename T>
  MERR_CODE Get(uint32_t id, T* v) { return p_->pVtbl->GetProp(p_, id, v, sizeof(T)); }
  // The value is taken by copy, so anything the plug-in writes back into it is lost to the caller.
  template <typename T>
  MERR_CODE Set(uint32_t id, T v) { return p_->pVtbl->SetProp(p_, id, &v, sizeof(T)); }
  MCODEC_PLUGIN* p_ = nullptr;
  MStream* stream_ = nullptr;

 private:
  std::vector<uint8_t> bytes_;
  QMCM_HANDLE mgr_ = nullptr;
};

// Two 32-bit words, width first, as the 8-byte size properties lay them out.
struct Size2 {
  uint32_t w, h;
};

TEST(Qjl2Plugin, OpenAndProperties) {
  Plugin pl(Fixture("yuv420_121x47.jpg"));
  EXPECT_EQ(pl.Set<uint32_t>(0x1007, 0), MERR_BAD_STATE);  // not open yet
  ASSERT_EQ(pl.Open(), 0u);
  uint32_t v = 0;
  EXPECT_EQ(pl.Get(MCODEC_PROP_PLUGIN_KIND, &v), 0u);
  EXPECT_EQ(v, 4u);
  EXPECT_EQ(pl.Get(MCODEC_PROP_SOURCE_COLOR, &v), 0u);
  EXPECT_EQ(v, 15u);
  EXPECT_EQ(pl.Get(MCODEC_PROP_BITS, &v), 0u);
  EXPECT_EQ(v, 24u);
  Size2 sz{};
  EXPECT_EQ(pl.Get(MCODEC_PROP_IMAGE_SIZE, &sz), 0u);
  EXPECT_EQ(sz.w, 121u);
  EXPECT_EQ(sz.h, 47u);
  EXPECT_EQ(pl.Get(MCODEC_PROP_OUTPUT_SIZE, &sz), 0u);
  EXPECT_EQ(sz.w, 122u);  // rounded up to even at open
  EXPECT_EQ(sz.h, 48u);
  EXPECT_EQ(pl.Get(QJL2_PROP_MCU_PIXELS, &sz), 0u);
  EXPECT_EQ(sz.w, 16u);
  // Starts at 7 so that the expected 0 must have been written by the getter. The next query
  // expects 1 over that 0 for the same reason.
  uint64_t flag = 7;
  EXPECT_EQ(pl.Get(QJL2_PROP_PROGRESSIVE, &flag), 0u);
  EXPECT_EQ(flag, 0u);
  EXPECT_EQ(pl.Get(QJL2_PROP_SMALL_MCU, &flag), 0u);
  EXPECT_EQ(flag, 1u);  // six blocks per MCU
  // Two different refusals for a 4-byte read: 0x1501 answers unsupported, 0x4242 invalid
  // parameter. Callers can tell them apart, so the codes must not be merged.
  EXPECT_EQ(pl.Get(0x1501u, &v), MERR_UNSUPPORTED);
  EXPECT_EQ(pl.Get(0x4242u, &v), MERR_INVALID_PARAM);
  // The same property was read above with 8 bytes; with 4 it is the size alone that is refused.
  EXPECT_EQ(pl.p_->pVtbl->GetProp(pl.p_, MCODEC_PROP_IMAGE_SIZE, &sz, 4), MERR_INVALID_PARAM);
  EXPECT_EQ(pl.Set<uint32_t>(MCODEC_PROP_SOURCE_COLOR, 1), MERR_INVALID_PARAM);
  EXPECT_EQ(pl.Set<uint32_t>(MCODEC_PROP_IMAGE_SIZE, 1), MERR_UNSUPPORTED);
  // The plug-in is open by now, so the 2-byte value is refused for its size and not with the
  // bad-state code seen at the top.
  EXPECT_EQ(pl.Set<uint16_t>(0x1007, 1), MERR_INVALID_PARAM);
  // The minor number starts at 9 because 0 is expected: left unwritten, the sum below would be 200
  // + 90 + 2 = 292 instead of 202.
  uint32_t id = 0, major = 0, minor = 9, build = 0;
  char text[32];
  EXPECT_EQ(pl.p_->pVtbl->GetComponentID(pl.p_, &id), 0u);
  EXPECT_EQ(id, MCODEC_COMPID_JPEG_DECODER);
  EXPECT_EQ(pl.p_->pVtbl->GetVersion(pl.p_, &major, &minor, &build, text, sizeof text), 0u);
  EXPECT_EQ(major * 100 + minor * 10 + build, 202u);
  EXPECT_STREQ(text, "2.0.2.01252007");
}

TEST(Qjl2Plugin, ScaleChoiceAndRegionPlan) {
  Plugin pl(Fixture("yuv420_121x47.jpg"));
  ASSERT_EQ(pl.Open(), 0u);
  // Scaled sizes round up: 121 / 2 = 60.5 gives 61 and 47 / 2 = 23.5 gives 24. That is why a width
  // of 60 is turned down a few lines below, although it is just one less.
  EXPECT_EQ(pl.Set(0x1007, Size2{61, 24}), 0u);  // 1/2
  MCODEC_RECT c{};
  // With no region set, the region read back is the whole picture at the chosen scale.
  EXPECT_EQ(pl.Get(MCODEC_PROP_REGION, &c), 0u);
  EXPECT_EQ(c.right, 61);
  EXPECT_EQ(c.bottom, 24);
  EXPECT_EQ(pl.Set(0x1007, Size2{60, 24}), MERR_UNSUPPORTED);  // no scale fits
  EXPECT_EQ(pl.Set(0x1007, Size2{121, 47}), 0u);
  // The region grows outwards to the 16-pixel MCU grid: left 17 goes down to 16, top 5 to 0, right
  // 50 up to 64 and bottom 30 up to 32. The caller has to read the region back to learn what will
  // be delivered.
  EXPECT_EQ(pl.Set(0x1006, MCODEC_RECT{17, 5, 50, 30}), 0u);
  EXPECT_EQ(pl.Get(MCODEC_PROP_REGION, &c), 0u);
  EXPECT_EQ(c.left, 16);
  EXPECT_EQ(c.top, 0);
  EXPECT_EQ(c.right, 64);
  EXPECT_EQ(c.bottom, 32);
  // Pitches and sizes follow the widened region, 64 - 16 = 48 by 32, and not the 33 by 25 asked
  // for. Chroma is half of that each way, 24 by 16.
  uint32_t pitches[3] = {}, sizes[3] = {};
  EXPECT_EQ(pl.p_->pVtbl->GetProp(pl.p_, 0x1505, pitches, 12), 0u);
  EXPECT_EQ(pl.p_->pVtbl->GetProp(pl.p_, 0x1504, sizes, 12), 0u);
  EXPECT_EQ(pitches[0], 48u);
  EXPECT_EQ(pitches[1], 24u);
  EXPECT_EQ(sizes[0], 48u * 32u);
  EXPECT_EQ(sizes[1], 24u * 16u);
  std::vector<uint8_t> y(48 * 32), u(24 * 16), v(24 * 16);
  uint8_t* planes[3] = {y.data(), u.data(), v.data()};
  int32_t pp[3] = {48, 24, 24};
  // Both start at values the call must replace; one Process call hands over all 32 rows of the
  // region.
  uint32_t first = 99;
  int32_t rows = 0;
  EXPECT_EQ(pl.p_->pVtbl->Process(pl.p_, planes, pp, &first, &rows), 0u);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(rows, 32);
  EXPECT_EQ(pl.Set<uint64_t>(0x1006, 0), 0u);  // another size is ignored
}

TEST(Qjl2Plugin, RgbComponents) {
  {
    Plugin pl(Fixture("rgb444_40x24.jpg"));
    ASSERT_EQ(pl.Open(), 0u);
    uint32_t color = 0;
    EXPECT_EQ(pl.Get(MCODEC_PROP_SOURCE_COLOR, &color), 0u);
    EXPECT_EQ(color, 2u);
    uint64_t rgb = 0;
    EXPECT_EQ(pl.Get(QJL2_PROP_RGB_COMPONENTS, &rgb), 0u);
    EXPECT_EQ(rgb, 1u);
    EXPECT_EQ(pl.Set(0x1007, Size2{40, 24}), 0u);
    std::vector<uint8_t> bgr(40 * 3 * 24, 0);
    // RGB components come out interleaved in the first plane alone, at 40 x 3 = 120 bytes a row,
    // so the other two planes stay null.
    uint8_t* planes[3] = {bgr.data(), nullptr, nullptr};
    int32_t pp[3] = {120, 0, 0};
    uint32_t first = 0;
    int32_t rows = 0;
    ASSERT_EQ(pl.p_->pVtbl->Process(pl.p_, planes, pp, &first, &rows), 0u);
    EXPECT_EQ(rows, 24);
    // The swirl of red and green: blue stays near 0, red and green vary.
    int maxB = 0, maxR = 0, maxG = 0;
    // The byte order is blue, green, red. If it were swapped, the red maximum above 200 would land
    // in maxB and break its limit of 40.
    for (size_t i = 0; i < bgr.size(); i += 3) {
      maxB = std::max<int>(maxB, bgr[i]);
      maxG = std::max<int>(maxG, bgr[i + 1]);
      maxR = std::max<int>(maxR, bgr[i + 2]);
    }
    EXPECT_LT(maxB, 40);
    EXPECT_GT(maxR, 200);
    EXPECT_GT(maxG, 80);
  }
  // Subsampled RGB components are refused by Open itself, before any size or region is set.
  Plugin sub(Fixture("rgb420_40x24.jpg"));
  EXPECT_EQ(sub.Open(), MERR_UNSUPPORTED);
}

TEST(Qjl2Plugin, FailuresLeaveTheStreamAndLeakNothing) {
  std::vector<uint8_t> bytes = Fixture("yuv420_121x47.jpg");
  for (size_t cut : {size_t(2), size_t(20), size_t(100)}) {
    Plugin pl(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    // Fixes the starting position, so that the tell after the failed open shows whether the
    // plug-in has put the stream back where it found it. A cut of 2 bytes leaves just the
    // start-of-image marker.
    MStreamSeek(pl.stream_, MSTREAM_SEEK_BEGIN, 0);
    EXPECT_NE(pl.Open(), 0u) << cut;
    EXPECT_EQ(MStreamTell(pl.stream_), 0) << cut;
  }
  void* obj = nullptr;
  EXPECT_EQ(MDecoder_QJL2Create(nullptr, &obj), MERR_INVALID_PARAM);
  QMCM_HANDLE mgr = nullptr;
  QMCM_Create(nullptr, &mgr);
  EXPECT_EQ(MDecoder_QJL2Create(mgr, nullptr), MERR_INVALID_PARAM);
  QMCM_Destroy(mgr);
}

using qjl2_test::FrameworkDecode;
using qjl2_test::Nv21;

// The plug-in's own whole-image planes converted in one call.
Nv21 OneShot(const std::vector<uint8_t>& jpeg) {
  Plugin pl(jpeg);
  EXPECT_EQ(pl.Open(), 0u);
  Size2 sz{};
  pl.Get(MCODEC_PROP_IMAGE_SIZE, &sz);
  // Region and scale are set before the pitches and sizes are asked for, because those answers
  // depend on both. The buffers then fit whatever block-aligned area the plug-in settles on.
  EXPECT_EQ(pl.Set(0x1006, MCODEC_RECT{0, 0, int32_t(sz.w), int32_t(sz.h)}), 0u);
  EXPECT_EQ(pl.Set(0x1007, Size2{sz.w, sz.h}), 0u);
  uint32_t pitches[3] = {}, sizes[3] = {};
  pl.p_->pVtbl->GetProp(pl.p_, 0x1505, pitches, 12);
  pl.p_->pVtbl->GetProp(pl.p_, 0x1504, sizes, 12);
  std::vector<uint8_t> y(sizes[0]), u(sizes[1]), v(sizes[2]);
  uint8_t* planes[3] = {y.data(), u.data(), v.data()};
  int32_t pp[3] = {int32_t(pitches[0]), int32_t(pitches[1]), int32_t(pitches[2])};
  uint32_t first = 0;
  int32_t rows = 0;
  EXPECT_EQ(pl.p_->pVtbl->Process(pl.p_, planes, pp, &first, &rows), 0u);
  // Source and destination have the same dimensions, so the conversion involves no zoom and can
  // serve as the reference for the framework's region path.
  MPP_IMAGEINFO dst{MPAF_OTHERS_NV21, int32_t(sz.w), int32_t(sz.h), nullptr};
  MPP_IMAGEINFO src{0x50001811u, int32_t(sz.w), int32_t(sz.h), nullptr};
  MPP_PARAM param{};
  param.dwResample = 1;
  param.dwBlockMode = MPP_BLOCK_AUTO;
  param.dwAlpha = 255;
  MPP_HANDLE mpp = nullptr;
  EXPECT_EQ(MPPCreate(&dst, &src, &param, &mpp), 0u);
  Nv21 out;
  // A chroma row holds VU pairs, so an odd width is rounded up to even: 121 gives 122 bytes a row,
  // and 47 luma rows give 24 chroma rows.
  const uint32_t vpitch = (sz.w + 1) & ~1u;
  out.y.assign(size_t(sz.w) * sz.h, 0);
  out.vu.assign(size_t(vpitch) * ((sz.h + 1) / 2), 0);
  // Planes are passed in the order Y, U, V, while NV21 stores V first. U therefore points one byte
  // past V in the same buffer, and both use the same pitch.
  uint8_t* dp[3] = {out.y.data(), out.vu.data() + 1, out.vu.data()};
  int32_t dpp[3] = {int32_t(sz.w), int32_t(vpitch), int32_t(vpitch)};
  EXPECT_EQ(MPProcess(mpp, dp, nullptr, dpp, planes, pp), 0u);
  MPPDestroy(mpp);
  return out;
}

TEST(Qjl2Plugin, FrameworkRegionPathMatchesOneConversion) {
  const std::vector<uint8_t> jpeg = Fixture("yuv420_121x47.jpg");
  Nv21 got;
  ASSERT_EQ(FrameworkDecode(jpeg, 0, 0, &got), 0u);
  const Nv21 want = OneShot(jpeg);
  EXPECT_EQ(got.y, want.y);
  EXPECT_EQ(got.vu, want.vu);
  // Half size and another zoom decode as well.
  ASSERT_EQ(FrameworkDecode(jpeg, 61, 24, &got), 0u);
  // 50 by 20 is none of the 1/1, 1/2, 1/4 or 1/8 sizes of this picture, so a decoder scale alone
  // cannot produce it. There is no reference for it here; the luma is just checked for not being
  // all zero.
  ASSERT_EQ(FrameworkDecode(jpeg, 50, 20, &got), 0u);
  uint32_t sum = 0;
  for (uint8_t b : got.y) sum += b;
  EXPECT_GT(sum, 0u);
}

}  // namespace

namespace {

// The plain path (no region mode): the plug-in's planes straight into the
// caller's, then the chroma tables added by the luma of each sample.
TEST(Qjl2Plugin, PlainPathWithChromaTables) {
  std::vector<uint8_t> jpeg = Fixture("yuv420_121x47.jpg");
  QMCM_HANDLE mgr = nullptr;
  QMCM_Create(nullptr, &mgr);
  QMCM_RegisterEx(mgr, MCODEC_COMPID_JPEG_DECODER, MCODEC_CLASS_DECODER, 2, 3, MDecoder_QJL2Create);
  // Returns nothing because ASSERT needs a void function. A failed assertion leaves the lambda,
  // not the whole test.
  auto decode = [&](bool tables, std::vector<uint8_t>* y, std::vector<uint8_t>* u,
                    std::vector<uint8_t>* v) {
    MStream* s = MStreamOpenFromMemoryBlock(jpeg.data(), static_cast<int64_t>(jpeg.size()));
    MCODEC_HANDLE h = nullptr;
    ASSERT_EQ(MCodec_DecodeCreate(mgr, s, 0, &h), 0u);
    if (tables) {
      // Each table is 256 32-bit entries, 1024 bytes, indexed by luma. The vectors end with this
      // block, before any row is decoded, so the test relies on the handle not needing them
      // afterwards.
      std::vector<int32_t> tu(256), tv(256);
      for (int i = 0; i < 256; ++i) {
        tu[size_t(i)] = i >= 128 ? 300 : 7;  // clamps to 255 over bright luma
        tv[size_t(i)] = -i;
      }
      ASSERT_EQ(MCodec_SetProp(h, MCODEC_PROP_CHROMA_TABLE_U, tu.data(), 1024), 0u);
      ASSERT_EQ(MCodec_SetProp(h, MCODEC_PROP_CHROMA_TABLE_V, tv.data(), 1024), 0u);
    }
    uint32_t pitches[3] = {}, sizes[3] = {};
    ASSERT_EQ(MCodec_GetProp(h, MCODEC_PROP_PLANE_PITCHES, pitches, 12), 0u);
    ASSERT_EQ(MCodec_GetProp(h, MCODEC_PROP_PLANE_SIZES, sizes, 12), 0u);
    y->assign(sizes[0], 0);
    u->assign(sizes[1], 0);
    v->assign(sizes[2], 0);
    uint8_t* planes[3] = {y->data(), u->data(), v->data()};
    int32_t pp[3] = {int32_t(pitches[0]), int32_t(pitches[1]), int32_t(pitches[2])};
    uint32_t first = 9;
    int32_t lines = 47;
    ASSERT_EQ(MCodec_DecodeScanlines(h, planes, pp, &first, &lines), 0u);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(lines, 47);
    MCodec_Destroy(h);
    MStreamClose(s);
  };
  std::vector<uint8_t> y0, u0, v0, y1, u1, v1;
  decode(false, &y0, &u0, &v0);
  decode(true, &y1, &u1, &v1);
  EXPECT_EQ(y0, y1);
  // The plane sizes cover 48 luma and 24 chroma rows, the height rounded up to even, so dividing
  // by the row count gives back the pitches.
  const size_t lp = y0.size() / 48, cp = u0.size() / 24;
  int checked = 0;
  // Stops at 23 by 60, leaving out the last chroma row and column, which have no full 2 x 2 luma
  // block in a 121 by 47 picture.
  for (size_t cy = 0; cy < 23; ++cy) {
    for (size_t cx = 0; cx < 60; ++cx) {
      // The table index is the top left luma sample of the 2 x 2 block. With luma 200 and both
      // chroma samples 100, U is 100 + 300, clamped to 255, and V is 100 - 200, clamped to 0; with
      // luma 50 they become 107 and 50.
      const int luma = y0[2 * cy * lp + 2 * cx];
      const int wantU = std::min(255, u0[cy * cp + cx] + (luma >= 128 ? 300 : 7));
      const int wantV = std::max(0, v0[cy * cp + cx] - luma);
      ASSERT_EQ(u1[cy * cp + cx], wantU) << cx << "," << cy;
      ASSERT_EQ(v1[cy * cp + cx], wantV) << cx << "," << cy;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 23 * 60);
  QMCM_Destroy(mgr);
}

// Progressive, multi-scan and extended sequential files through the
// framework: the plug-in decodes them like the library does.
TEST(Qjl2Plugin, ProgressiveMultiScanAndExtendedFiles) {
  auto jpegFixture = [](const char* name) { return Fixture(std::string("../fixtures/") + name); };
  for (const char* name : {"progressive_17x17.jpg", "prog_restart_45x29.jpg", "multiscan_422_45x29.jpg",
                           "refine_444_45x29.jpg"}) {
    qjl2_test::Nv21 out;
    EXPECT_EQ(qjl2_test::FrameworkDecode(jpegFixture(name), 0, 0, &out), MERR_NONE) << name;
  }
  std::vector<uint8_t> base = jpegFixture("restart_rows_227x149.jpg"), ext = base;
  // Starts after the start-of-image marker and changes the first SOF0 into SOF1, leaving every
  // other byte alone, so any difference in the output comes from the frame type.
  for (size_t i = 2; i + 1 < ext.size(); ++i)
    if (ext[i] == 0xFF && ext[i + 1] == 0xC0) {
      ext[i + 1] = 0xC1;
      break;
    }
  qjl2_test::Nv21 a, b;
  ASSERT_EQ(qjl2_test::FrameworkDecode(base, 0, 0, &a), MERR_NONE);
  ASSERT_EQ(qjl2_test::FrameworkDecode(ext, 0, 0, &b), MERR_NONE);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.vu, b.vu);
}

// A stream callback stored as a pointer-sized item under 0x92000007 reads
// the file; the 4-byte zoom cap under the same ID gives none.
int g_callbackReads = 0;

// The handle is the MStream given to Open. Only reads are counted; seeks and tells pass through.
// The seek origin goes on unmapped, which needs both interfaces to number their origins alike.
int64_t CountingStream(uint32_t op, void* handle, void* param) {
  MStream* s = static_cast<MStream*>(handle);
  switch (op) {
    case QJL_STREAM_OP_READ: {
      ++g_callbackReads;
      auto* d = static_cast<qjlJpgStreamData*>(param);
      return MStreamRead(s, d->buffer, d->size);
    }
    case QJL_STREAM_OP_SEEK: {
      auto* p = static_cast<qjlJpgStreamSeekPos*>(param);
      return MStreamSeek(s, static_cast<int16_t>(p->origin), p->offset);
    }
    case QJL_STREAM_OP_TELL:
      return MStreamTell(s);
    default:
      return 0;
  }
}

TEST(Qjl2Plugin, StreamCallbackFromGlobalData) {
  const std::vector<uint8_t> jpeg = Fixture("yuv420_121x47.jpg");
  const qjlJpgStreamFn fn = CountingStream;
  const uint32_t cap = 4;
  for (bool pointerSized : {true, false}) {
    QMCM_HANDLE mgr = nullptr;
    QMCM_Create(nullptr, &mgr);
    if (pointerSized) {
      ASSERT_EQ(QMCM_SetGlobalData(mgr, 0x92000007u, &fn, sizeof fn), 0u);
    } else {
      ASSERT_EQ(QMCM_SetGlobalData(mgr, 0x92000007u, &cap, sizeof cap), 0u);
    }
    MStream* stream = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(jpeg.data()), static_cast<int64_t>(jpeg.size()));
    void* obj = nullptr;
    ASSERT_EQ(MDecoder_QJL2Create(mgr, &obj), 0u);
    MCODEC_PLUGIN* p = static_cast<MCODEC_PLUGIN*>(obj);
    // The counter is global and the loop runs twice, so it is cleared before each open.
    g_callbackReads = 0;
    EXPECT_EQ(p->pVtbl->Open(p, stream), 0u);
    // Checks both directions in one line: with the pointer stored there must be reads during Open,
    // with the 4-byte value there must be none.
    EXPECT_EQ(g_callbackReads > 0, pointerSized);
    p->pVtbl->Destroy(p);
    MStreamClose(stream);
    QMCM_Destroy(mgr);
  }
}

}  // namespace

// The moving-object clean-up on a finished request of the real pipeline:
// a burst made of a real street frame with a person-sized patch of another
// frame pasted at a new place in every photo. The clean-up must choose a
// reference whose changed area the other frames uncover, five candidates,
// and a re-derived change that covers the patch's known box and little
// else; a face under the changed area stops it. Also the working parts
// (region growing, thresholds, the frame table) on small hand-made maps.
#include "engine/background_codebook.h"
#include "engine/halvex_select.h"
#include "engine/preprocessor.h"
#include "engine_context.h"
#include "engine_stages.h"
#include "halvex_internal.h"
#include "test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using opta_engine::PreprocessorContext;
using Bytes = std::vector<uint8_t>;

constexpr int kW = 320, kH = 240, kFrames = 8;
constexpr int kPatchW = 40, kPatchH = 96, kPatchY = 100, kPatchX0 = 12, kPatchStep = 36;
constexpr int kPatchSourceX = 150, kPatchSourceY = 60;
constexpr int kCameraMargin = 6;
constexpr int kNarrowWidth = 300;
constexpr uint8_t kSkinU = 110, kSkinV = 155;  // half-size pixels the hand-held camera moves the patch

bool LoadPgm(const std::string& path, int* w, int* h, Bytes* luma) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  if (!(f >> magic >> *w >> *h >> maxval) || magic != "P5" || maxval < 1 || maxval > 255) return false;
  f.get();
  luma->resize(size_t(*w) * *h);
  f.read(reinterpret_cast<char*>(luma->data()), std::streamsize(luma->size()));
  for (uint8_t& p : *luma) p = static_cast<uint8_t>(std::min(255, p * 255 / maxval));  // the full 8-bit range
  return bool(f);
}

struct PastedBurst {
  std::vector<Bytes> luma, chroma;
  std::vector<QSVL_OFFSCREEN> descs;
  std::vector<QSVL_OFFSCREEN*> ptrs;
  std::vector<MRECT> boxes;  // the patch in frame pixels, exclusive
};

// The patch cut from frame 200 of the street sequence, pasted into frame
// 100 for every photo (a tripod), or into frames 100, 101, ... (the
// camera held by hand: the registration has real work).
// The photos may be narrower than the rows they are cut from.
bool MakePastedBurst(int frames, bool handHeld, PastedBurst* b, int width = kW) {
  int w = 0, h = 0, w2 = 0, h2 = 0;
  Bytes scene, source;
  const std::string dir = OPTA_BURST_FRAMES_DIR;
  if (!LoadPgm(dir + "/frame_000200.pgm", &w2, &h2, &source) || w2 != kW) return false;
  for (int f = 0; f < frames; ++f) {
    const int number = handHeld ? 100 + f : 100;
    if (!LoadPgm(dir + "/frame_000" + std::to_string(number) + ".pgm", &w, &h, &scene) || w != kW || h != kH)
      return false;
    Bytes y = scene;
    const int x0 = kPatchX0 + kPatchStep * f;
    for (int r = 0; r < kPatchH; ++r)
      std::copy_n(source.begin() + (kPatchSourceY + r) * kW + kPatchSourceX, kPatchW,
                  y.begin() + (kPatchY + r) * kW + x0);
    b->luma.push_back(y);
    b->chroma.emplace_back(size_t(kW) * kH / 2, 128);
    b->boxes.push_back(MRECT{x0, kPatchY, x0 + kPatchW, kPatchY + kPatchH});
  }
  for (int f = 0; f < frames; ++f)
    b->descs.push_back(QSVL_OFFSCREEN{QSVL_FORMAT_NV21, width, kH,
                                      {b->luma[f].data(), b->chroma[f].data(), nullptr, nullptr}, {kW, kW, 0, 0}});
  for (auto& d : b->descs) b->ptrs.push_back(&d);
  return true;
}

// A handle that has served one request of the real pipeline (no face
// analysis: the face test gets its records from the test).
class HalvexOnRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    opta_engine::SetStagesForTesting(nullptr);
    PREPROCESSOR_SenEnablePortait(0);
    arena.resize((uint64_t{0x3d00000} + (24u << 20)) / 8);
    param = PREPROCESSOR_INIT_PARAM{arena.data(), static_cast<int64_t>(arena.size() * 8), 0, 0};
  }
  void TearDown() override {
    if (c != nullptr) c->faceRecords = nullptr;  // the test's own records
    PREPROCESSOR_UnInit(&h);
    PREPROCESSOR_SenEnablePortait(1);
  }
  bool Run(int frames, bool handHeld = false, int width = kW) {
    if (!MakePastedBurst(frames, handHeld, &burst, width)) return false;
    EXPECT_EQ(PREPROCESSOR_Init(&h, &param), MERR_NONE);
    PREPROCESSOR_OUTPUT out{};
    EXPECT_EQ(PREPROCESSOR_GetPreprocessorData(h, burst.ptrs.data(), frames, &out), MERR_NONE);
    c = static_cast<PreprocessorContext*>(h);
    return true;
  }
  // The patch of frame f in half-size pixels, grown by margin.
  MRECT HalfBox(int f, int margin = 0) const {
    const int k = 2 * c->scale;
    const MRECT& b = burst.boxes[f];
    return MRECT{b.left / k - margin, b.top / k - margin, b.right / k + margin, b.bottom / k + margin};
  }
  // One face in frame f's record, in frame pixels (inclusive).
  void PlaceFace(int f, MRECT face) {
    records.assign(size_t(opta_engine::kFrameCapacity) * opta_engine::kFaceRecordBytes, 0);
    int32_t* rec = reinterpret_cast<int32_t*>(records.data() + size_t(f) * opta_engine::kFaceRecordBytes);
    rec[0] = face.left;
    rec[1] = face.top;
    rec[2] = face.right;
    rec[3] = face.bottom;
    rec[100] = 1;
    holder = opta_engine::FaceRecordHolder{records.data(), 0};
    c->faceRecords = &holder;
  }
  std::vector<uint64_t> arena;
  PREPROCESSOR_INIT_PARAM param{};
  PREPROCESSOR h = nullptr;
  PreprocessorContext* c = nullptr;
  PastedBurst burst;
  Bytes records;
  opta_engine::FaceRecordHolder holder{};
};

// The share of the set pixels of a map inside box, and of box covered.
struct Overlap {
  double precision, recall;
};

Overlap Measure(const uint8_t* map, int w, int h, const MRECT& box) {
  int64_t set = 0, inside = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (map[size_t(y) * w + x] == 0) continue;
      ++set;
      inside += (x >= box.left && x < box.right && y >= box.top && y < box.bottom) ? 1 : 0;
    }
  const double area = double(box.right - box.left) * (box.bottom - box.top);
  return Overlap{set ? double(inside) / set : 0.0, inside / area};
}

TEST_F(HalvexOnRequest, MovingPatchIsFoundAndItsChangeCoversThePatch) {
  if (!Run(kFrames)) GTEST_SKIP() << "street frames not decoded";
  uint32_t priv[6] = {}, count = 0, found = 0;
  int32_t frames[10] = {};
  const int64_t freeBefore = GetMaxAllocMemSize(c->mainPool);
  ASSERT_EQ(PREPROCESSOR_HalvexSelect(h, priv, frames, &count, &found), MERR_NONE);
  EXPECT_EQ(GetMaxAllocMemSize(c->mainPool), freeBefore);  // every working part went back to the pool
  EXPECT_EQ(found, 1u);
  ASSERT_EQ(count, 5u);
  const int32_t ref = frames[0];
  // Five distinct aligned frames, the reference first.
  std::vector<int32_t> list(frames, frames + count);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(std::unique(list.begin(), list.end()), list.end());
  EXPECT_EQ(priv[0], uint32_t(c->halfWidth));
  EXPECT_EQ(priv[1], uint32_t(c->halfHeight));
  EXPECT_EQ(priv[2], uint32_t(c->halfWidth + 7) / 8);
  EXPECT_EQ(priv[3], 0u);
  EXPECT_EQ(priv[4], uint32_t(kW));
  EXPECT_EQ(priv[5], uint32_t(kH));

  // The reference's change in the request, and re-derived against the
  // candidates' own background, is the patch.
  const int wh = c->halfWidth, hh = c->halfHeight;
  const QSVL_OFFSCREEN* mask = c->maskA[ref];
  Bytes tight(size_t(wh) * hh);
  for (int y = 0; y < hh; ++y) std::copy_n(mask->ppu8Plane[0] + y * mask->pi32Pitch[0], wh, tight.begin() + y * wh);
  const Overlap inRequest = Measure(tight.data(), wh, hh, HalfBox(ref));
  IMAGEPREPROCESS_CODEBOOK* cb = ImagePreprocess_CreateCodeBook(c->mainPool, wh, hh);
  QSVL_OFFSCREEN* bg = nullptr;
  ASSERT_EQ(ImagePreprocess_CreateImage_QOD(&bg, wh, hh, QSVL_FORMAT_I444, c->mainPool), MERR_NONE);
  QSVL_OFFSCREEN* cand[5];
  for (int k = 0; k < 5; ++k) cand[k] = c->smallImages[frames[k]];
  ASSERT_EQ(ImagePreprocess_CodeBook_GetBackImageBatch(cb, cand, 5, bg), MERR_NONE);
  Bytes map(size_t(wh) * hh);
  const int32_t none[2] = {0, 0};
  MERR_CODE status = MERR_FAILED;
  opta_engine::GetFrameDiffMap_Optimized2(c->mainPool, c->smallImages[ref], bg, map.data(), none, &status);
  ASSERT_EQ(status, MERR_NONE);
  const Overlap derived = Measure(map.data(), wh, hh, HalfBox(ref));
  std::printf("reference %d: request mask precision %.3f recall %.3f; re-derived precision %.3f recall %.3f\n", ref,
              inRequest.precision, inRequest.recall, derived.precision, derived.recall);
  EXPECT_GE(inRequest.precision, 0.9);
  EXPECT_GE(derived.precision, 0.9);
  EXPECT_GE(derived.recall, 0.6);
  ImagePreprocess_FreeImage_QOD(&bg, c->mainPool);
  ImagePreprocess__FreeCodeBook(c->mainPool, cb);

  // The caller's reference: the same frame qualifies, private word 3 says
  // so; a frame outside the burst does not.
  uint32_t fixedPriv[6] = {}, fixedCount = 0, fixedFound = 0;
  int32_t fixedFrames[10] = {};
  ASSERT_EQ(PREPROCESSOR_HalvexSelect_FixRefImg(h, fixedPriv, uint32_t(ref), fixedFrames, &fixedCount, &fixedFound),
            MERR_NONE);
  EXPECT_EQ(fixedFrames[0], ref);
  EXPECT_EQ(fixedCount, 5u);
  EXPECT_EQ(fixedPriv[3], 1u);
  EXPECT_EQ(PREPROCESSOR_HalvexSelect_FixRefImg(h, fixedPriv, kFrames, fixedFrames, &fixedCount, &fixedFound),
            MERR_UNSUPPORTED);
  EXPECT_EQ(GetMaxAllocMemSize(c->mainPool), freeBefore);
  EXPECT_EQ(fixedCount, 0u);
  EXPECT_EQ(fixedFound, 0u);
}

TEST_F(HalvexOnRequest, MovingPatchOnHandHeldFramesIsFound) {
  if (!Run(kFrames, true)) GTEST_SKIP() << "street frames not decoded";
  uint32_t priv[6] = {}, count = 0, found = 0;
  int32_t frames[10] = {};
  ASSERT_EQ(PREPROCESSOR_HalvexSelect(h, priv, frames, &count, &found), MERR_NONE);
  ASSERT_EQ(count, 5u);
  // The aligned frames sit on frame 0: the patch moved with the camera by
  // a few pixels.
  const int ref = frames[0], wh = c->halfWidth, hh = c->halfHeight;
  const QSVL_OFFSCREEN* mask = c->maskA[ref];
  Bytes tight(size_t(wh) * hh);
  for (int y = 0; y < hh; ++y) std::copy_n(mask->ppu8Plane[0] + y * mask->pi32Pitch[0], wh, tight.begin() + y * wh);
  const Overlap o = Measure(tight.data(), wh, hh, HalfBox(ref, kCameraMargin));
  std::printf("hand-held reference %d: request mask precision %.3f\n", ref, o.precision);
  EXPECT_GE(o.precision, 0.8);
}

// 300-pixel photos: the change masks' rows (150 pixels) are padded to 152.
TEST_F(HalvexOnRequest, MasksWithPaddedRowsAreRead) {
  if (!Run(kFrames, false, kNarrowWidth)) GTEST_SKIP() << "street frames not decoded";
  ASSERT_NE(c->maskA[0]->pi32Pitch[0], c->halfWidth);
  uint32_t priv[6] = {}, count = 0, found = 0;
  int32_t frames[10] = {};
  EXPECT_EQ(PREPROCESSOR_HalvexSelect(h, priv, frames, &count, &found), MERR_NONE);
  EXPECT_EQ(count, 5u);
}

TEST_F(HalvexOnRequest, AChangeOnAFaceStopsTheCleanUp) {
  if (!Run(kFrames)) GTEST_SKIP() << "street frames not decoded";
  uint32_t priv[6] = {}, count = 0, found = 0;
  int32_t frames[10] = {};
  ASSERT_EQ(PREPROCESSOR_HalvexSelect(h, priv, frames, &count, &found), MERR_NONE);
  const int32_t ref = frames[0];
  const MRECT& patch = burst.boxes[ref];
  struct Case {
    const char* what;
    MRECT face;  // inclusive, frame pixels
    MERR_CODE result;
  } cases[] = {
      {"a face on the patch, wider than a quarter of the changed region", {patch.left, patch.top, patch.left + 39, patch.top + 39}, MERR_UNSUPPORTED},
      {"a face far from the patch", {patch.left, 2, patch.left + 30, 32}, MERR_NONE},
      {"a face on the patch, narrower than a quarter of the region", {patch.left + 4, patch.top + 4, patch.left + 20, patch.top + 20}, MERR_NONE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    PlaceFace(ref, k.face);
    EXPECT_EQ(PREPROCESSOR_HalvexSelect_FixRefImg(h, priv, uint32_t(ref), frames, &count, &found), k.result);
    EXPECT_EQ(found, k.result == MERR_NONE ? 1u : 0u);
  }
}

// A real face photo moving across a scene twice as wide as a street frame
// (the frame and its mirror image side by side), found by the real face
// detector of the request: the change lies on the face, so the clean-up
// refuses; without the face records the same burst is cleaned.
TEST(HalvexWithFaces, ADetectedFaceUnderTheChangeStopsTheCleanUp) {
  const std::string cmu = opta_test::DataPath("faces/cmu_pose/an2i_straight_neutral_open.pgm");
  int fw = 0, fh = 0, sw = 0, sh = 0;
  Bytes face, scene;
  if (!opta_test::PathExists(cmu) || !LoadPgm(cmu, &fw, &fh, &face) ||
      !LoadPgm(std::string(OPTA_BURST_FRAMES_DIR) + "/frame_000100.pgm", &sw, &sh, &scene) || sw != kW)
    GTEST_SKIP() << "street frames or CMU faces not present";
  constexpr int kWide = 2 * kW;
  Bytes wide(size_t(kWide) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) wide[y * kWide + x] = wide[y * kWide + kWide - 1 - x] = scene[y * kW + x];
  const int step = (kWide - fw) / (kFrames - 1), y0 = kH - fh;
  std::vector<Bytes> luma(kFrames, wide), chroma(kFrames, Bytes(size_t(kWide) * kH / 2, 128));
  std::vector<QSVL_OFFSCREEN> descs;
  std::vector<QSVL_OFFSCREEN*> ptrs;
  for (int f = 0; f < kFrames; ++f) {
    const int x0 = step * f;
    for (int r = 0; r < fh; ++r) std::copy_n(face.begin() + r * fw, fw, luma[f].begin() + (y0 + r) * kWide + x0);
    // Skin-toned chroma (V, U pairs) under the photo.
    for (int r = y0 / 2; r < kH / 2; ++r)
      for (int x = x0 & ~1; x < x0 + fw; x += 2) {
        chroma[f][r * kWide + x] = kSkinV;
        chroma[f][r * kWide + x + 1] = kSkinU;
      }
    descs.push_back(QSVL_OFFSCREEN{QSVL_FORMAT_NV21, kWide, kH, {luma[f].data(), chroma[f].data(), nullptr, nullptr},
                                   {kWide, kWide, 0, 0}});
  }
  for (auto& d : descs) ptrs.push_back(&d);
  opta_engine::SetStagesForTesting(nullptr);
  std::vector<uint64_t> arena(uint64_t{0x9600000} / 8);
  PREPROCESSOR_INIT_PARAM param{arena.data(), static_cast<int64_t>(arena.size() * 8), 0, 0};
  PREPROCESSOR h = nullptr;
  ASSERT_EQ(PREPROCESSOR_Init(&h, &param), MERR_NONE);
  PREPROCESSOR_OUTPUT out{};
  ASSERT_EQ(PREPROCESSOR_GetPreprocessorData(h, ptrs.data(), kFrames, &out), MERR_NONE);
  auto* c = static_cast<PreprocessorContext*>(h);
  // The reference: a frame where the detector found the face.
  int32_t withFace = -1, detected = 0;
  for (int f = 0; f < kFrames; ++f)
    if (reinterpret_cast<const int32_t*>(c->faceRecords->records + f * opta_engine::kFaceRecordBytes)[100] > 0) {
      ++detected;
      if (withFace < 0) withFace = f;
    }
  std::printf("faces detected in %d of %d frames\n", detected, kFrames);
  ASSERT_GE(withFace, 0);
  uint32_t priv[6] = {}, count = 0, found = 0;
  int32_t frames[10] = {};
  EXPECT_EQ(PREPROCESSOR_HalvexSelect_FixRefImg(h, priv, uint32_t(withFace), frames, &count, &found), MERR_UNSUPPORTED);
  EXPECT_EQ(found, 0u);
  std::memset(c->faceRecords->records, 0, size_t(opta_engine::kFrameCapacity) * opta_engine::kFaceRecordBytes);
  EXPECT_EQ(PREPROCESSOR_HalvexSelect_FixRefImg(h, priv, uint32_t(withFace), frames, &count, &found), MERR_NONE);
  EXPECT_EQ(found, 1u);
  EXPECT_EQ(frames[0], withFace);
  PREPROCESSOR_UnInit(&h);
}

TEST_F(HalvexOnRequest, TooFewFramesOrNoRequestFindNothing) {
  uint32_t priv[6] = {}, count = 7, found = 7;
  int32_t frames[10] = {};
  // A handle without a request.
  ASSERT_EQ(PREPROCESSOR_Init(&h, &param), MERR_NONE);
  EXPECT_EQ(PREPROCESSOR_HalvexSelect(h, priv, frames, &count, &found), MERR_UNSUPPORTED);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(PREPROCESSOR_HalvexSelect(nullptr, priv, frames, &count, &found), MERR_INVALID_PARAM);
  int32_t checked = 7;
  EXPECT_EQ(PREPROCESSOR_HalvexCheck(h, -1, nullptr, 3, &checked), MERR_NONE);
  EXPECT_EQ(checked, 0);
  PREPROCESSOR_UnInit(&h);
  if (!Run(4)) GTEST_SKIP() << "street frames not decoded";
  count = found = 7;
  EXPECT_EQ(PREPROCESSOR_HalvexSelect(h, priv, frames, &count, &found), MERR_UNSUPPORTED);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(found, 0u);
  // Candidates of unlike sizes or too many of them are no object.
  QSVL_OFFSCREEN* images[11] = {c->smallImages[0], c->smallImages[1], c->smallImages[2], c->smallImages[3]};
  EXPECT_EQ(PREPROCESSOR_HalvexCheck(h, -1, images, 11, &checked), MERR_NONE);
  EXPECT_EQ(checked, 0);
  QSVL_OFFSCREEN odd = *images[1];
  odd.i32Width -= 2;
  images[1] = &odd;
  EXPECT_EQ(PREPROCESSOR_HalvexCheck(h, -1, images, 4, &checked), MERR_NONE);
  EXPECT_EQ(checked, 0);
}

TEST(HalvexParts, RegionGrowingThresholdsAndTable) {
  std::vector<uint64_t> arena(1 << 17);
  MMEM_POOL pool = MMemMgrCreate(arena.data(), arena.size() * 8);
  ASSERT_NE(pool, nullptr);
  // A faint run touching a 255 pixel becomes 255; one without stays faint;
  // zeros stay 0.
  Bytes map = {128, 128, 255, 0, 128, 128, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(opta_engine::QSegRegionGrowLabel(pool, map.data(), 6, 2), MERR_NONE);
  EXPECT_EQ(map, (Bytes{255, 255, 255, 0, 128, 128, 0, 0, 0, 0, 0, 0}));
  // Thresholds inside a rect (exclusive), in both modes.
  Bytes t = {0, 3, 4, 9, 200};
  opta_engine::ThresholdMask(t.data(), 5, 1, 5, nullptr, 4, 1);
  EXPECT_EQ(t, (Bytes{0, 0, 255, 255, 255}));
  Bytes u = {0, 3, 4, 9, 200};
  const MRECT first4{0, 0, 4, 1};
  opta_engine::ThresholdMask(u.data(), 5, 1, 5, &first4, 4, 0);
  EXPECT_EQ(u, (Bytes{0, 255, 255, 0, 200}));
  // The frame table: rows of ten behind their pointers, zeroed.
  int32_t** table = opta_engine::HalvexAllocFrameTable(pool, 3);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[2] - table[0], 20);
  EXPECT_EQ(table[1][9], 0);
  MMemFree(pool, table);
  EXPECT_EQ(opta_engine::HalvexAllocFrameTable(pool, 0), nullptr);
  MMemMgrDestroy(pool);
}

}  // namespace

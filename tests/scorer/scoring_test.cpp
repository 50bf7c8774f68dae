// Frame scoring and selection: the face term, normalisation, ties, the
// N-best selection, the border penalty and the moving-object terms.
#include <gtest/gtest.h>

#include <vector>

#include "scorer_context.h"
#include "scorer_test_util.h"

namespace {

using scorer_test::AnalysisBlock;
using scorer_test::BlurRecords;
using scorer_test::EngineFace;
using scorer_test::OwnedImage;

// Both dimensions are even, as the scorer requires, and large enough for the box that Face()
// builds.
constexpr int kW = 320, kH = 240;

// Frames that must never be read: blur records give the sharpness and no
// moving objects are set, so null planes are enough.
std::vector<QSVL_OFFSCREEN> UnreadFrames(size_t n) {
  QSVL_OFFSCREEN f{};
  f.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  f.i32Width = kW;
  f.i32Height = kH;
  return std::vector<QSVL_OFFSCREEN>(n, f);
}

// Builds an 80 x 80 face well inside the frame. Only the eye, smile and orientation vary, so score
// differences between such faces come from these three values.
EngineFace Face(int32_t eye, int32_t smile = 0, int32_t orientation = 1) {
  return EngineFace{40, 40, 120, 120, orientation, smile, eye};
}

// The fields after rc are filled only when both scoring steps succeed, so callers check rc first.
// After a failure best is 0 and both vectors are empty.
struct Outcome {
  MERR_CODE rc;
  int64_t best;
  std::vector<int64_t> selection;
  std::vector<int64_t> scores;
};

// One scoring call through the engine's entry point, keeping the scores.
Outcome Score(const std::vector<int32_t>& sharpness, const std::vector<std::vector<EngineFace>>& faces,
              int64_t wanted) {
  QOPC_HANDLE h = nullptr;
  EXPECT_EQ(QOPC_Init(nullptr, &h), MERR_NONE);
  auto frames = UnreadFrames(sharpness.size());
  auto block = AnalysisBlock(faces, kW, kH);
  BlurRecords blur(sharpness);
  const QOPC_BUFFER buf{block.data(), static_cast<int64_t>(block.size())};
  // The index array is larger than any count wanted in these tests, so asking for more frames than
  // exist cannot write past its end.
  std::vector<int64_t> indices(256, -1);
  QOPC_RESULT result{wanted, indices.data(), -1};
  const int64_t n = static_cast<int64_t>(sharpness.size());
  Outcome o{};
  // Evaluation and ranking are called one by one instead of through
  // QOPC_OptasnapWithPreProcessBlur, so that the score array can be copied between ranking and
  // release.
  o.rc = EvaluateImageListWithFaces(h, frames.data(), &buf, blur.holders.data(), n);
  if (o.rc == MERR_NONE) o.rc = RankImages(h, &result);
  if (o.rc == MERR_NONE) {
    o.scores.assign(h->arrays[kArrScore], h->arrays[kArrScore] + n);
    o.best = result.best;
    // RankImages writes the number of frames it really selected back to N. A request for 8 out of
    // 4 frames therefore yields a selection of 4.
    o.selection.assign(indices.begin(), indices.begin() + result.N);
  }
  // The arrays are released on failure too, and before Uninit, which clears the handle they are
  // reached through.
  ReleaseFrameArrays(h);
  QOPC_Uninit(&h);
  return o;
}

// Each burst isolates one rule of the ranking. The best frame is the one with the highest score,
// but the selection is listed by frame index, so best need not be its first entry.
TEST(Scoring, TableOfBursts) {
  struct Case {
    const char* what;
    std::vector<int32_t> sharpness;
    std::vector<std::vector<EngineFace>> faces;
    int64_t wanted;
    int64_t best;
    std::vector<int64_t> selection;
  };
  // Sharpness is normalised before it is weighted, so a frame without faces reaches at most 7999 +
  // 11998 + 10000 = 29997 here, while a face adds about 1,000,000. Negative sharpness normalises
  // to 0 for all three frames, and the tie then goes to index 0 although -1 is the largest.
  const std::vector<Case> cases = {
      {"no faces: sharpness decides", {10, 30, 20}, {{}, {}, {}}, 2, 1, {1, 2}},
      {"one face beats sharper frames", {90000, 5000, 80000}, {{}, {Face(1)}, {}}, 1, 1, {1}},
      {"a closed-eye face still beats no face", {90000, 5000}, {{}, {Face(0)}}, 1, 1, {1}},
      {"open eyes beat closed ones", {5000, 5000}, {{Face(0)}, {Face(1)}}, 1, 1, {1}},
      {"ties go to the lower index", {7, 7, 7}, {{}, {}, {}}, 2, 0, {0, 1}},
      {"N above the frame count selects all", {3, 9, 1, 5}, {{}, {}, {}, {}}, 8, 1, {0, 1, 2, 3}},
      {"selection in ascending order", {50, 10, 40, 30}, {{}, {}, {}, {}}, 2, 0, {0, 2}},
      {"negative sharpness everywhere", {-5, -1, -9}, {{}, {}, {}}, 1, 0, {0}},
      {"big smile over smile over none", {100, 100, 100},
       {{Face(1, 0)}, {Face(1, 80)}, {Face(1, 30)}}, 3, 1, {0, 1, 2}},
      {"half profile costs 300", {100, 100}, {{Face(1, 0, 13)}, {Face(1, 0, 1)}}, 1, 1, {1}},
  };
  for (const Case& c : cases) {
    const Outcome o = Score(c.sharpness, c.faces, c.wanted);
    ASSERT_EQ(o.rc, MERR_NONE) << c.what;
    EXPECT_EQ(o.best, c.best) << c.what;
    EXPECT_EQ(o.selection, c.selection) << c.what;
  }
}

TEST(Scoring, FaceTermDifferences) {
  // Equal sharpness: the scores differ by the face terms alone.
  const Outcome eyes = Score({5000, 5000}, {{Face(0)}, {Face(1)}}, 1);
  ASSERT_EQ(eyes.rc, MERR_NONE);
  // An open eye instead of a closed one is worth 10,500 points, since the two frames are otherwise
  // equal.
  EXPECT_EQ(eyes.scores[1] - eyes.scores[0], 10500);
  const Outcome smiles = Score({100, 100, 100}, {{Face(1, 0)}, {Face(1, 30)}, {Face(1, 80)}}, 1);
  // The engine's smile value 30 adds 500 points and 80 adds 1,000, measured against a face with
  // smile 0.
  EXPECT_EQ(smiles.scores[1] - smiles.scores[0], 500);
  EXPECT_EQ(smiles.scores[2] - smiles.scores[0], 1000);
  // Undetermined eye (any value but 0 and 1) and smile: only the face itself counts.
  const Outcome unknown = Score({100, 100}, {{Face(7, 55)}, {}}, 1);
  EXPECT_EQ(unknown.scores[0] - unknown.scores[1], 1000000 + 400);
  // No faces: 0.8 G + 1.2 R + 10000 with G and R normalised to 10000.
  const Outcome plain = Score({4000, 2000}, {{}, {}}, 1);
  // Sharpness 4000 normalises to 9999 and 2000 to 4999, because the divisor is slightly above the
  // maximum. Each weighted term is truncated on its own: 0.8 * 4999 = 3999.2 gives 3999 and 1.2 *
  // 4999 = 5998.8 gives 5998, so the second frame scores 19997.
  EXPECT_EQ(plain.scores, (std::vector<int64_t>{7999 + 11998 + 10000, 3999 + 5998 + 10000}));
}

TEST(Scoring, RankChecksAndSingleSelection) {
  // The wanted count is not passed to EvaluateImageListWithFaces, so the refusal of 0 comes from
  // RankImages.
  const Outcome none = Score({1, 2}, {{}, {}}, 0);
  EXPECT_EQ(none.rc, MERR_INVALID_PARAM);
  QOPC_HANDLE h = nullptr;
  ASSERT_EQ(QOPC_Init(nullptr, &h), MERR_NONE);
  auto frames = UnreadFrames(2);
  auto block = AnalysisBlock({{}, {}}, kW, kH);
  BlurRecords blur({1, 2});
  const QOPC_BUFFER buf{block.data(), static_cast<int64_t>(block.size())};
  // One frame is wanted but there is no array to store its index in.
  QOPC_RESULT nullIndices{1, nullptr, 0};
  EXPECT_EQ(QOPC_OptasnapWithPreProcessBlur(h, frames.data(), &buf, blur.holders.data(), 2, &nullIndices),
            MERR_INVALID_PARAM);
  QOPC_Uninit(&h);
}

// Values are scaled in place to v / (max + 0.0001) * 10000 and truncated. For 5 with a maximum of
// 10 this is 4999.95, hence 4999, and the maximum itself becomes 9999.
TEST(Scoring, NormalizeScores) {
  std::vector<int64_t> v{0, 5, 10};
  NormalizeScores(v.data(), 3);
  EXPECT_EQ(v, (std::vector<int64_t>{0, 4999, 9999}));
  // Without a positive value there is nothing to scale against, and the results are 0 rather than
  // negative or inverted numbers.
  std::vector<int64_t> neg{-3, -1};
  NormalizeScores(neg.data(), 2);
  EXPECT_EQ(neg, (std::vector<int64_t>{0, 0}));
  // The value is rounded to f32 first: 2^24 + 1 becomes 2^24.
  std::vector<int64_t> big{(1 << 24) + 1, (1 << 24) + 1};
  NormalizeScores(big.data(), 2);
  // The divisor uses the unrounded maximum while the numerator is the rounded value. The quotient
  // is about 9999.9994 and truncates to 9999.
  EXPECT_EQ(big[0], static_cast<int64_t>(16777216.0 / (16777217.0 + 0.0001) * 10000.0));
}

// Moving objects on flat 200 x 200 frames (mask 100 x 100, factor 2): a
// box at the left edge and its mirror at the right edge reach equally deep
// into the border band and cost the same; a centred box costs nothing; a
// frame without a usable box pays 5,000.
TEST(Scoring, MovingObjectsAndSymmetricBorderPenalty) {
  constexpr int W = 200, H = 200, M = 100;
  std::vector<OwnedImage> images;
  std::vector<QSVL_OFFSCREEN> frames;
  for (int k = 0; k < 4; ++k) images.emplace_back(W, H, QSVL_FORMAT_NV21, 90);
  for (auto& im : images) frames.push_back(im.desc);
  // The second box is the first one mirrored in the 100-pixel mask: 0 to 40 becomes 60 to 100. The
  // last box is empty and its frame also gets a null mask, so three of the four frames are usable.
  const MRECT boxes[4] = {{0, 30, 40, 70}, {60, 30, 100, 70}, {30, 30, 70, 70}, {0, 0, 0, 0}};
  std::vector<std::vector<uint8_t>> masks(4, std::vector<uint8_t>(M * M, 0));
  std::vector<QOPC_MOVINGFRAME> mf(4);
  for (int k = 0; k < 4; ++k) {
    for (int y = boxes[k].top; y < boxes[k].bottom; ++y)
      for (int x = boxes[k].left; x < boxes[k].right; ++x) masks[k][y * M + x] = 255;
    mf[k] = QOPC_MOVINGFRAME{boxes[k].left, boxes[k].top, boxes[k].right, boxes[k].bottom,
                             k == 3 ? nullptr : masks[k].data()};
  }
  QOPC_HANDLE h = nullptr;
  ASSERT_EQ(QOPC_Init(nullptr, &h), MERR_NONE);
  const QOPC_MOVINGOBJECT info{M, M, M, mf.data(), 4};
  ASSERT_EQ(SetMovingObjectInfo(h, &info), MERR_NONE);
  EXPECT_EQ(h->movingMode, 1);
  // The area is counted in mask pixels, 40 x 40 = 1600, before any scaling to the frame.
  EXPECT_EQ(h->movingAreas[0], 1600);
  auto block = AnalysisBlock({{}, {}, {}, {}}, W, H);
  // Equal sharpness leaves the moving-object terms as the only difference. The images are flat, so
  // the box region measures 0 and R falls back to G.
  BlurRecords blur({10000, 10000, 10000, 10000});
  const QOPC_BUFFER buf{block.data(), static_cast<int64_t>(block.size())};
  std::vector<int64_t> indices(8);
  QOPC_RESULT result{1, indices.data(), -1};
  // The moving-object data has to be set before this call, which scales the boxes by 200 / 100 =
  // 2. The second box, 60 to 100, becomes 120 to 200.
  ASSERT_EQ(EvaluateImageListWithFaces(h, frames.data(), &buf, blur.holders.data(), 4), MERR_NONE);
  // Boxes scaled to frame pixels.
  EXPECT_EQ(h->movingRects[1].left, 120);
  EXPECT_EQ(h->movingRects[1].right, 200);
  ASSERT_EQ(RankImages(h, &result), MERR_NONE);
  // This sums to 29997. A usable box adds 10,000, so the centred frame scores 39997, the two edge
  // frames 37497 after the 2,500 penalty, and the frame without a box 24997.
  const int64_t base = 7999 + 11998 + 10000;  // 0.8 G + 1.2 R + 10000, G = R = 9999
  EXPECT_EQ(h->arrays[kArrScore][0], base + 10000 - 2500);
  EXPECT_EQ(h->arrays[kArrScore][1], base + 10000 - 2500);
  EXPECT_EQ(h->arrays[kArrScore][2], base + 10000);
  EXPECT_EQ(h->arrays[kArrScore][3], base - 5000);
  EXPECT_EQ(result.best, 2);
  ReleaseFrameArrays(h);
  QOPC_Uninit(&h);
}

TEST(Scoring, MovingRegionSharpnessReplacesNothingWhenZero) {
  // A flagged frame whose box is flat measures 0 there: R takes G.
  constexpr int W = 64, H = 64, M = 32;
  // The mask is half the frame size, so the box from 2 to 16 covers frame pixels 4 to 32. Texture
  // starts at x = 40, which leaves a gap of 8 pixels and keeps the region flat.
  std::vector<OwnedImage> images;
  for (int k = 0; k < 2; ++k) images.emplace_back(W, H, QSVL_FORMAT_NV21, 50);
  // Frame 1 gets texture outside the box only.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (x >= 40) images[1].at(x, y) = static_cast<uint8_t>((x * 37 + y * 11) & 255);
  std::vector<QSVL_OFFSCREEN> frames{images[0].desc, images[1].desc};
  std::vector<uint8_t> mask(M * M, 1);
  std::vector<QOPC_MOVINGFRAME> mf{{2, 2, 16, 16, mask.data()}, {2, 2, 16, 16, mask.data()}};
  QOPC_HANDLE h = nullptr;
  ASSERT_EQ(QOPC_Init(nullptr, &h), MERR_NONE);
  const QOPC_MOVINGOBJECT info{M, M, M, mf.data(), 2};
  ASSERT_EQ(SetMovingObjectInfo(h, &info), MERR_NONE);
  // Only the face records are allocated. EvaluateImageList runs without alignment records here,
  // whereas QOPC_Optasnap refuses a missing one.
  QOPC_PARAM params[2] = {};
  ASSERT_EQ(allocParamsFace(nullptr, params, 2), MERR_NONE);
  // Null blur holders make the scorer measure the pixels, which this test needs, because G must
  // come from the texture outside the box.
  ASSERT_EQ(EvaluateImageList(h, frames.data(), params, nullptr, 2), MERR_NONE);
  EXPECT_EQ(h->arrays[kArrR][1], h->arrays[kArrG][1]);
  // G above 0 is needed for the comparison before it to mean something, since R and G would also
  // be equal if both had measured 0.
  EXPECT_GT(h->arrays[kArrG][1], 0);
  ReleaseFrameArrays(h);
  freeParamsFace(nullptr, params, 2);
  QOPC_Uninit(&h);
}

// Frame sizes and face records are validated before scoring starts. The planes are null and the
// frame counter must still be 0 after each refusal.
TEST(Scoring, ChecksBeforeAnyMeasure) {
  struct Case {
    const char* what;
    int w, h;
    std::vector<EngineFace> faces;
  };
  // The bad values sit right at the limits: a right edge of 321 in a 320-pixel frame, a box of
  // width 0, and orientation 17 where 16 is the highest accepted.
  const Case cases[] = {
      {"odd width", kW - 1, kH, {}},
      {"odd height", kW, kH - 1, {}},
      {"face right beyond the frame", kW, kH, {EngineFace{10, 10, kW + 1, 50, 1, 0, 1}}},
      {"face with left == right", kW, kH, {EngineFace{10, 10, 10, 50, 1, 0, 1}}},
      {"orientation above 16", kW, kH, {EngineFace{10, 10, 50, 50, 17, 0, 1}}},
  };
  for (const Case& c : cases) {
    QOPC_HANDLE h = nullptr;
    ASSERT_EQ(QOPC_Init(nullptr, &h), MERR_NONE);
    auto frames = UnreadFrames(2);
    for (auto& f : frames) {
      f.i32Width = c.w;
      f.i32Height = c.h;
    }
    auto block = AnalysisBlock({c.faces, {}}, kW, kH);
    const QOPC_BUFFER buf{block.data(), static_cast<int64_t>(block.size())};
    BlurRecords blur({1, 2});
    int64_t idx[2];
    QOPC_RESULT r{1, idx, 0};
    EXPECT_EQ(QOPC_OptasnapWithPreProcessBlur(h, frames.data(), &buf, blur.holders.data(), 2, &r),
              MERR_INVALID_PARAM)
        << c.what;
    EXPECT_EQ(h->framesDone, 0) << c.what;
    QOPC_Uninit(&h);
  }
}

TEST(Scoring, ParamRecordChecks) {
  // Caller-made records: eye arrays once supplied are required and checked.
  OwnedImage a(64, 64, QSVL_FORMAT_NV21), b(64, 64, QSVL_FORMAT_NV21);
  QSVL_OFFSCREEN frames[2] = {a.desc, b.desc};
  QOPC_PARAM params[2] = {};
  ASSERT_EQ(allocParams(nullptr, params, 2), MERR_NONE);
  // Gives each frame one valid face. Eye and smile are small state numbers in these records, not
  // the 0, 30 and 80 that the engine writes for a smile.
  for (auto& p : params) {
    p.face->count = 1;
    p.face->rects[0] = MRECT{0, 0, 10, 10};
    p.face->eye[0] = 1;
    p.face->smile[0] = 1;
  }
  struct Case {
    const char* what;
    // The edits capture nothing, so the lambdas convert to plain function pointers.
    void (*edit)(QOPC_PARAM*);
    MERR_CODE rc;
  };
  // Eye arrays may be missing from both frames, but not from the second when the first has one.
  // With two frames the valid reference indices are 0 and 1, so 2 is the first one out of range.
  const Case cases[] = {
      {"valid", [](QOPC_PARAM*) {}, MERR_NONE},
      {"eye array dropped after frame 0 had one", [](QOPC_PARAM* p) { p[1].face->eye = nullptr; }, MERR_INVALID_PARAM},
      {"eye arrays absent everywhere", [](QOPC_PARAM* p) { p[0].face->eye = p[1].face->eye = nullptr; }, MERR_NONE},
      {"eye state 3", [](QOPC_PARAM* p) { p[1].face->eye[0] = 3; }, MERR_INVALID_PARAM},
      {"smile state 4", [](QOPC_PARAM* p) { p[0].face->smile[0] = 4; }, MERR_INVALID_PARAM},
      {"reference index out of range", [](QOPC_PARAM* p) { p[1].align->refIndex = 2; }, MERR_INVALID_PARAM},
      {"missing alignment record", [](QOPC_PARAM* p) { p[1].align = nullptr; }, MERR_INVALID_PARAM},
  };
  for (const Case& c : cases) {
    // Each case works on fresh copies, so an edit made for one case cannot affect the next.
    QOPC_PARAM copy[2] = {params[0], params[1]};
    QOPC_FACE faces[2] = {*params[0].face, *params[1].face};
    QOPC_ALIGNMENT aligns[2] = {*params[0].align, *params[1].align};
    for (int k = 0; k < 2; ++k) {
      // The copied pointers still refer to the stores of the original records. Without this step,
      // writing eye state 3 would change params itself and spoil the cases that follow.
      faces[k].rects = faces[k].rectStore;
      faces[k].orientation = faces[k].orientationStore;
      faces[k].eye = faces[k].eyeStore;
      faces[k].smile = faces[k].smileStore;
      copy[k].face = &faces[k];
      copy[k].align = &aligns[k];
    }
    c.edit(copy);
    QOPC_HANDLE h = nullptr;
    ASSERT_EQ(QOPC_Init(nullptr, &h), MERR_NONE);
    int64_t idx[2];
    QOPC_RESULT r{2, idx, 0};
    EXPECT_EQ(QOPC_Optasnap(h, frames, copy, 2, &r), c.rc) << c.what;
    QOPC_Uninit(&h);
  }
  // The edits touched only the copies, so params still holds the pointers that allocParams set and
  // both blocks can be released through it.
  freeParams(nullptr, params, 2);
  EXPECT_EQ(params[0].face, nullptr);
  EXPECT_EQ(params[1].align, nullptr);
}

// A context scores a single burst, so a caller needs a new QOPC_Init for the next one. Both calls
// pass the same valid arguments, which leaves the state of the context as the reason for the
// refusal.
TEST(Scoring, ContextServesOneBurst) {
  QOPC_HANDLE h = nullptr;
  ASSERT_EQ(QOPC_Init(nullptr, &h), MERR_NONE);
  auto frames = UnreadFrames(2);
  auto block = AnalysisBlock({{}, {}}, kW, kH);
  const QOPC_BUFFER buf{block.data(), static_cast<int64_t>(block.size())};
  BlurRecords blur({1, 2});
  int64_t idx[2];
  QOPC_RESULT r{2, idx, 0};
  EXPECT_EQ(QOPC_OptasnapWithPreProcessBlur(h, frames.data(), &buf, blur.holders.data(), 2, &r), MERR_NONE);
  EXPECT_EQ(r.best, 1);
  // The frame counter is not reset: a second burst is refused, not read
  // past the per-frame arrays.
  EXPECT_EQ(QOPC_OptasnapWithPreProcessBlur(h, frames.data(), &buf, blur.holders.data(), 2, &r), MERR_BAD_STATE);
  QOPC_Uninit(&h);
}

}  // namespace

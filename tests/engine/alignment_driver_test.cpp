// Tests of the alignment driver: working sizes, the grid helpers, the
// whole alignment of a real burst through PREPROCESSOR_* (face analysis
// replaced by a double), four workers against one, the fallbacks for a
// reference without corners and for frames that cannot be registered,
// and the streaming entry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "alignment_driver.h"
#include "engine/alignment_driver.h"
#include "engine/background_codebook.h"
#include "engine/engine_images.h"
#include "engine/preprocessor.h"
#include "registration/image_resample.h"
#include "engine_context.h"
#include "engine_stages.h"

namespace {

using opta_engine::PreprocessorContext;

// Owns its pixels, and desc points into the two vectors. A copied Nv21 would carry a desc that
// still points at the source's buffers, so the tests pass frames around by pointer.
struct Nv21 {
  int w, h;
  std::vector<uint8_t> luma, chroma;
  QSVL_OFFSCREEN desc{};
  // The chroma plane has h / 2 rows of w interleaved bytes, all 128, which is neutral grey. A
  // 320x240 frame gets 76800 luma and 38400 chroma bytes.
  Nv21(int w_, int h_) : w(w_), h(h_), luma(size_t(w_) * h_), chroma(size_t(w_) * (h_ / 2), 128) {
    desc = QSVL_OFFSCREEN{QSVL_FORMAT_NV21, w, h, {luma.data(), chroma.data(), nullptr, nullptr}, {w, w, 0, 0}};
  }
};

// A rejected header leaves *out untouched, while a short pixel block leaves an allocated frame
// there and still returns false. The caller must therefore start from a null pointer and delete it
// on failure as well.
bool LoadPgm(const std::string& path, Nv21** out) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int w, h, maxval;
  if (!(f >> magic >> w >> h >> maxval) || magic != "P5" || maxval != 255) return false;
  // Drops the single whitespace byte after maxval. Without this every pixel would shift by one and
  // the last read would come up short.
  f.get();
  *out = new Nv21(w, h);
  f.read(reinterpret_cast<char*>((*out)->luma.data()), std::streamsize((*out)->luma.size()));
  return bool(f);
}

// Grey cells of block x block pixels, repeatable for a given seed. The corners between cells give
// the registration something to hold on to.
Nv21* NoiseFrame(int w, int h, uint32_t seed, int block = 3) {
  Nv21* f = new Nv21(w, h);
  std::mt19937 rng(seed);
  // The extra cell per axis covers a cut-off last block: with w = 320 and block = 3, x = 319 falls
  // in cell 106, so 107 columns are needed.
  std::vector<uint8_t> cells(size_t(w / block + 1) * (h / block + 1));
  for (auto& c : cells) c = uint8_t(rng());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f->luma[size_t(y) * w + x] = cells[size_t(y / block) * (w / block + 1) + x / block];
  return f;
}

MERR_CODE NoFaces(PreprocessorContext*, QSVL_OFFSCREEN**, int32_t, int32_t) { return MERR_NONE; }

class AlignmentDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    PREPROCESSOR_SenEnablePortait(0);
    // Resets the table first, so that the copy on the next line does not pick up a replacement
    // left by another test. The edited copy is a member and keeps its address until TearDown has
    // reset the table again.
    opta_engine::SetStagesForTesting(nullptr);
    stages = opta_engine::Stages();
    stages.faceInfoArray = NoFaces;  // the face detector is another module's
    opta_engine::SetStagesForTesting(&stages);
    // 96 MiB counted in 8-byte words, which also keeps the pool's start aligned for the pointers
    // and structures placed in it. The init parameter takes the size in bytes, hence the factor of
    // 8.
    arena.resize((size_t{96} << 20) / 8);
    PREPROCESSOR_INIT_PARAM p{arena.data(), int64_t(arena.size() * 8), 0, 0};
    ASSERT_EQ(PREPROCESSOR_Init(&handle, &p), MERR_NONE);
  }
  void TearDown() override {
    // Goes before the frames are deleted, because the context keeps pointers to the callers'
    // descriptors. The portrait switch is global and goes back to 1 for the tests that follow.
    PREPROCESSOR_UnInit(&handle);
    opta_engine::SetStagesForTesting(nullptr);
    PREPROCESSOR_SenEnablePortait(1);
    for (Nv21* f : frames) delete f;
  }
  PreprocessorContext* ctx() { return static_cast<PreprocessorContext*>(handle); }
  std::vector<QSVL_OFFSCREEN*> Ptrs() {
    std::vector<QSVL_OFFSCREEN*> p;
    for (Nv21* f : frames) p.push_back(&f->desc);
    return p;
  }
  // A table begins with 4096 bytes of row pointers (512 of 8 bytes), followed by one row of floats
  // per frame. With 4 x 3 nodes a row takes 48 bytes, so frame 1 starts at byte 4144.
  const float* Grid(const uint8_t* table, int i) {
    const int cells = opta_engine::GridNodesPerRow(ctx()) * opta_engine::GridNodeRows(ctx());
    return reinterpret_cast<const float*>(table + 4096 + size_t(i) * cells * 4);
  }
  opta_engine::EngineStages stages;
  std::vector<uint64_t> arena;
  PREPROCESSOR handle = nullptr;
  std::vector<Nv21*> frames;
};

// Copies only the visible width of each row, so padding up to the pitch cannot make equal images
// differ. It reads three planes at full size, so it does not suit images with subsampled chroma.
std::vector<uint8_t> Bytes(const QSVL_OFFSCREEN* im) {
  std::vector<uint8_t> b;
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < im->i32Height; ++y) {
      const uint8_t* row = im->ppu8Plane[p] + size_t(y) * im->pi32Pitch[p];
      b.insert(b.end(), row, row + im->i32Width);
    }
  return b;
}

// Mean absolute luma difference over a rectangle of half-size images.
double MeanDiff(const QSVL_OFFSCREEN* a, const QSVL_OFFSCREEN* b, int l, int t, int r, int bo) {
  double s = 0;
  int n = 0;
  // The right and bottom ends are exclusive, and an empty rectangle yields 0 instead of a division
  // by zero.
  for (int y = t; y < bo; ++y)
    for (int x = l; x < r; ++x, ++n)
      s += std::abs(int(a->ppu8Plane[0][size_t(y) * a->pi32Pitch[0] + x]) -
                    int(b->ppu8Plane[0][size_t(y) * b->pi32Pitch[0] + x]));
  return n ? s / n : 0;
}

TEST_F(AlignmentDriver, WorkingSizesFollowTheFrameSize) {
  // Each row gives the frame size, the scale, the working size, its half and the grid nodes. For
  // 4000x3000 at scale 7, 4000 / 7 = 571 becomes the even 570, and 570 / 2 = 285 becomes 284.
  const struct {
    int w, h, s, W, H, Wh, Hh, nx, ny;
  } cases[] = {
      {960, 720, 2, 480, 360, 240, 180, 5, 4}, {320, 240, 1, 320, 240, 160, 120, 4, 3},
      {720, 960, 2, 360, 480, 180, 240, 4, 5}, {640, 480, 2, 320, 240, 160, 120, 4, 3},
      {4000, 3000, 7, 570, 428, 284, 214, 6, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(opta_engine::WorkingScale(c.w, c.h), c.s) << c.w << "x" << c.h;
    PREPROCESSOR h = nullptr;
    std::vector<uint64_t> mem((size_t{64} << 20) / 8);
    PREPROCESSOR_INIT_PARAM p{mem.data(), int64_t(mem.size() * 8), 0, 0};
    ASSERT_EQ(PREPROCESSOR_Init(&h, &p), MERR_NONE);
    Nv21* f = NoiseFrame(c.w, c.h, 5, 7);
    ASSERT_EQ(ImagePreprocess_initProcessFrame(h, &f->desc, 1, 2, 1), MERR_NONE);
    auto* cx = static_cast<PreprocessorContext*>(h);
    EXPECT_EQ(cx->frameWidth, 1);  // the given size is only stored
    EXPECT_EQ(cx->scale, c.s);
    EXPECT_EQ(cx->workWidth, c.W);
    EXPECT_EQ(cx->workHeight, c.H);
    EXPECT_EQ(cx->halfWidth, c.Wh);
    EXPECT_EQ(cx->halfHeight, c.Hh);
    EXPECT_EQ(opta_engine::GridNodesPerRow(cx), c.nx);
    EXPECT_EQ(opta_engine::GridNodeRows(cx), c.ny);
    EXPECT_GT(cx->referencePoints, 20);
    EXPECT_EQ(Bytes(cx->smallImages[0]), Bytes(cx->referenceHalf));
    PREPROCESSOR_UnInit(&h);
    delete f;
  }
  EXPECT_EQ(ImagePreprocess_initProcessFrame(nullptr, nullptr, 0, 0, 0), MERR_INVALID_PARAM);

  // A repeated set-up (a streamed reference set up again) releases the
  // first one instead of leaking it into the pool.
  Nv21* f = NoiseFrame(320, 240, 9, 5);
  frames.push_back(f);
  ASSERT_EQ(ImagePreprocess_initProcessFrame(handle, &f->desc, 320, 240, 0), MERR_NONE);
  // Baseline after one set-up. Blocks kept from the first set-up would leave less room in the pool
  // after the second.
  const int64_t free1 = GetMaxAllocMemSize(ctx()->mainPool);
  ASSERT_EQ(ImagePreprocess_initProcessFrame(handle, &f->desc, 320, 240, 0), MERR_NONE);
  EXPECT_EQ(GetMaxAllocMemSize(ctx()->mainPool), free1);
}

TEST(AlignmentGrid, RowLineAndFrameTable) {
  float line[5] = {1, 3, 5, 7, 9};
  ImagePreprocess_FitGridRowLine(line, 5);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(line[i], 1 + 2 * i);
  // The result is a fitted line, not a smoothing of neighbours: 0, 3, 0 has slope 0 and mean 1, so
  // all three values become 1. Points already on a line stay put, as does a single value.
  float v[3] = {0, 3, 0};
  ImagePreprocess_FitGridRowLine(v, 3);
  for (float x : v) EXPECT_FLOAT_EQ(x, 1.0f);
  float one[1] = {4.5f};
  ImagePreprocess_FitGridRowLine(one, 1);
  EXPECT_FLOAT_EQ(one[0], 4.5f);
  ImagePreprocess_FitGridRowLine(one, 0);

  std::vector<uint64_t> mem(1 << 17);
  MMEM_POOL pool = MMemMgrCreate(mem.data(), mem.size() * 8);
  // 12 cells of 4 bytes make rows of 48 bytes, and the 512 row pointers of 8 bytes fill exactly
  // the first 4096 bytes.
  uint8_t* t = ImagePreprocess_CreateFrameTable(pool, 12);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 512; ++i) {
    uint8_t* row;
    std::memcpy(&row, t + 8 * i, 8);
    ASSERT_EQ(row, t + 4096 + size_t(i) * 48);
  }
  for (size_t i = 4096; i < 4096 + 512 * 48; ++i) ASSERT_EQ(t[i], 0);
  EXPECT_EQ(ImagePreprocess_CreateFrameTable(pool, 0), nullptr);
}

TEST_F(AlignmentDriver, RealBurstIsRegisteredAndFourWorkersMatchOne) {
  for (int n = 100; n < 108; ++n) {
    Nv21* f = nullptr;
    if (!LoadPgm(std::string(OPTA_BURST_FRAMES_DIR) + "/frame_000" + std::to_string(n) + ".pgm", &f)) {
      // Here f is null or a partly read frame that never reached the list; TearDown frees those
      // already pushed.
      delete f;
      GTEST_SKIP() << "street frames not decoded (needs the data and djpeg)";
    }
    frames.push_back(f);
  }
  const int n = int(frames.size());
  auto ptrs = Ptrs();
  uint32_t ranks[8] = {}, best = 0;
  ASSERT_EQ(PREPROCESSOR_GetOptasnapArray(handle, ptrs.data(), n, 3, ranks, &best), MERR_NONE);
  PreprocessorContext* c = ctx();
  EXPECT_EQ(c->registrationFailures, 0);
  // Kept as copies, because the second alignment below writes into the same context.
  std::vector<std::vector<uint8_t>> small;
  std::vector<MRECT> valid;
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(c->aligned[i], 1u) << i;
    small.push_back(Bytes(c->smallImages[i]));
    valid.push_back(c->validRect[i]);
  }
  // The aligned frames agree with the reference on their overlap, much
  // better than the frames as they were shot (the hand-held street scene
  // has parallax and passers-by, which no single model removes).
  QSVL_OFFSCREEN* raw = nullptr;
  ImagePreprocess_CreateImage_QOD(&raw, c->workWidth, c->workHeight, 0x604, c->mainPool);
  QSVL_OFFSCREEN* rawHalf = nullptr;
  ImagePreprocess_CreateImage_QOD(&rawHalf, c->halfWidth, c->halfHeight, 0x604, c->mainPool);
  for (int i = 1; i < n; ++i) {
    const MRECT v = c->validRect[i];
    EXPECT_GT((v.right - v.left) * (v.bottom - v.top), c->workWidth * c->workHeight * 7 / 10) << i;
    // The valid rectangle is in working-size pixels and the compared images are half that, so the
    // ends are halved and then drawn in by 4 pixels. A right end of 319 becomes 159 - 4 = 155.
    const int l = v.left / 2 + 4, t = v.top / 2 + 4, r = v.right / 2 - 4, b = v.bottom / 2 - 4;
    const double aligned = MeanDiff(c->smallImages[i], c->smallImages[0], l, t, r, b);
    // The raw frame goes through the same two reductions without any warp, so the two means differ
    // by the registration alone.
    ImagePreprocess_ScaleCropImage(&frames[i]->desc, raw, nullptr, c->scale);
    ImagePreprocess_ScaleCropImage(raw, rawHalf, nullptr, 2);
    const double before = MeanDiff(rawHalf, c->smallImages[0], l, t, r, b);
    std::printf("frame %d: valid {%d %d %d %d}, mean |aligned - reference| %.2f (unaligned %.2f)\n", i, v.left,
                v.top, v.right, v.bottom, aligned, before);
    EXPECT_LT(aligned, before * 0.3);
  }
  // The same alignment on one worker gives the same bytes.
  std::vector<std::vector<float>> dx;
  const int cells = opta_engine::GridNodesPerRow(c) * opta_engine::GridNodeRows(c);
  for (int i = 0; i < n; ++i) dx.emplace_back(Grid(c->gridDx, i), Grid(c->gridDx, i) + cells);
  ASSERT_EQ(opta_engine::AlignFramesWithWorkers(c, c->framePtrs, n, 1), MERR_NONE);
  for (int i = 0; i < n; ++i) {
    // Exact equality is meant here: how frames are shared out among workers must not change a
    // single byte.
    EXPECT_EQ(Bytes(c->smallImages[i]), small[i]) << i;
    EXPECT_EQ(std::memcmp(&c->validRect[i], &valid[i], sizeof(MRECT)), 0) << i;
    EXPECT_EQ(std::memcmp(Grid(c->gridDx, i), dx[i].data(), cells * 4), 0) << i;
  }
  // The background model was built from the aligned frames.
  ASSERT_NE(c->background, nullptr);
  EXPECT_LT(MeanDiff(c->background, c->smallImages[0], 8, 8, c->halfWidth - 8, c->halfHeight - 8), 4.0);
}

TEST_F(AlignmentDriver, ReferenceWithoutCornersGivesZeroGrids) {
  for (int i = 0; i < 3; ++i) {
    frames.push_back(new Nv21(320, 240));
    // Flat frames have no corners, and the levels 90, 91 and 92 show which input each small image
    // came from.
    std::fill(frames.back()->luma.begin(), frames.back()->luma.end(), uint8_t(90 + i));
  }
  auto ptrs = Ptrs();
  ASSERT_EQ(PREPROCESSOR_ProcessFrames(handle, ptrs.data(), 3), MERR_NONE);
  PreprocessorContext* c = ctx();
  EXPECT_LT(c->referencePoints, 3);
  // Having nothing to match is not a failure here: the frames count as aligned with zero
  // displacement, unlike the unrelated noise frames in the next test.
  EXPECT_EQ(c->registrationFailures, 0);
  const int cells = opta_engine::GridNodesPerRow(c) * opta_engine::GridNodeRows(c);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(c->aligned[i], 1u);
    for (int k = 0; k < cells; ++k) ASSERT_EQ(Grid(c->gridDx, i)[k], 0.0f);
    EXPECT_EQ(c->validRect[i].right, 319);  // the last column needs a right neighbour
    EXPECT_EQ(c->smallImages[i]->ppu8Plane[0][50 * c->smallImages[i]->pi32Pitch[0] + 50], 90 + i);
  }
}

TEST_F(AlignmentDriver, FramesThatCannotBeRegisteredCountAsFailures) {
  // A seed per frame makes the pictures unrelated. Frame 0 is the reference, so five of the six
  // can fail.
  for (int i = 0; i < 6; ++i) frames.push_back(NoiseFrame(320, 240, 100 + i, 4));
  auto ptrs = Ptrs();
  PREPROCESSOR_OUTPUT out{};
  ASSERT_EQ(PREPROCESSOR_GetPreprocessorData(handle, ptrs.data(), 6, &out), MERR_NONE);
  PreprocessorContext* c = ctx();
  EXPECT_GT(c->referencePoints, 20);
  EXPECT_EQ(c->registrationFailures, 5);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(c->aligned[i], 0u) << i;
  EXPECT_EQ(out.u32FeatureMask, 1u);  // three or more failures
}

TEST_F(AlignmentDriver, StreamedFramesAreAlignedAndAddedToTheBackground) {
  Nv21* ref = NoiseFrame(320, 240, 77, 4);
  Nv21* moved = new Nv21(320, 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      moved->luma[size_t(y) * 320 + x] = ref->luma[size_t(std::min(239, y + 2)) * 320 + std::max(0, x - 3)];
  // Listed before the first assertion, so TearDown frees both frames even if one fails.
  frames = {ref, moved};
  ASSERT_EQ(PREPROCESSOR_ProcessFrame(handle, &ref->desc, 320, 240), MERR_NONE);
  ASSERT_EQ(PREPROCESSOR_ProcessFrame(handle, &moved->desc, 320, 240), MERR_NONE);
  PreprocessorContext* c = ctx();
  EXPECT_EQ(c->frameCount, 2);
  EXPECT_EQ(c->aligned[1], 1u);
  EXPECT_EQ(c->inputFrames[1], &moved->desc);
  const float* dx = Grid(c->gridDx, 1);
  const float* dy = Grid(c->gridDy, 1);
  // Node values lead from the reference to the frame's source with the opposite sign of the
  // motion: moved pixel (100, 100) holds reference pixel (97, 102), which gives -3 and +2.
  EXPECT_NEAR(dx[5], -3.0f, 0.1f);  // the frame holds the reference 3 right, 2 up
  EXPECT_NEAR(dy[5], 2.0f, 0.1f);
  // The moved frame lacks the reference's top two rows and last three columns, so this equality
  // also covers pixels it cannot supply itself.
  EXPECT_EQ(Bytes(c->smallImages[1]), Bytes(c->referenceHalf));
  // Two frames were streamed but the count is 1: the reference is not counted as an added frame.
  EXPECT_EQ(reinterpret_cast<IMAGEPREPROCESS_CODEBOOK*>(c->codebook)->framesAdded, 1);
  // Index 0 belongs to the reference and cannot be aligned to itself; 256 is refused as well.
  EXPECT_EQ(ImagePreprocess_AlignScaleImage(handle, &moved->desc, 0), MERR_INVALID_PARAM);
  EXPECT_EQ(ImagePreprocess_AlignScaleImage(handle, &moved->desc, 256), MERR_INVALID_PARAM);
}

}  // namespace

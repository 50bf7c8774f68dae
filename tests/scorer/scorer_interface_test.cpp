// Scorer interface: context life, blur-record holders, the analysis-block
// reader, moving-object information, the mask-area counter, parameter
// records and the blur record of one image.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <cmath>
#include <vector>

#include "scorer/qopc_image.h"
#include "scorer_context.h"
#include "scorer_test_util.h"

namespace {

using scorer_test::AnalysisBlock;
using scorer_test::BlurRecords;
using scorer_test::EngineFace;
using scorer_test::OwnedImage;
using scorer_test::PutWord;

// Covers the life of a context from Init to Uninit. Uninit accepts both a null argument and a null
// handle with MERR_NONE, while Init refuses a null output. Leaks are found by comparing the pool's
// largest free size before Init and after Uninit.
TEST(ScorerContext, InitAndUninit) {
  EXPECT_EQ(QOPC_Init(nullptr, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(QOPC_Uninit(nullptr), MERR_NONE);
  QOPC_HANDLE h = nullptr;
  EXPECT_EQ(QOPC_Uninit(&h), MERR_NONE);
  // The pool works inside this vector's memory, so the vector has to outlive the pool and the
  // context allocated from it.
  std::vector<uint8_t> arena(64 * 1024);
  MMEM_POOL pool = MMemMgrCreate(arena.data(), arena.size());
  const int64_t freeAtStart = GetMaxAllocMemSize(pool);
  ASSERT_EQ(QOPC_Init(pool, &h), MERR_NONE);
  EXPECT_EQ(h->pool, pool);
  EXPECT_EQ(h->framesDone, 0);
  std::vector<uint8_t> mask(32 * 32, 1);
  // Moving-object data is set so that the context holds a second allocation when Uninit runs.
  // Without it the free-size comparison would cover the context alone.
  std::vector<QOPC_MOVINGFRAME> mf(2, QOPC_MOVINGFRAME{0, 0, 20, 20, mask.data()});
  const QOPC_MOVINGOBJECT info{32, 32, 32, mf.data(), 2};
  ASSERT_EQ(SetMovingObjectInfo(h, &info), MERR_NONE);
  EXPECT_EQ(QOPC_Uninit(&h), MERR_NONE);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(GetMaxAllocMemSize(pool), freeAtStart);  // context and block released
  // Forty-eight bytes cannot hold a context, so Init reports MERR_NO_MEMORY. The handle h is null
  // again at this point because Uninit cleared it.
  std::vector<uint8_t> tiny(48);
  MMEM_POOL small = MMemMgrCreate(tiny.data(), tiny.size());
  EXPECT_EQ(QOPC_Init(small, &h), MERR_NO_MEMORY);
  // Address 1 is a non-null marker that must be overwritten and never followed. Starting from null
  // would hide a QOPC_GetDefaultParam that leaves the fields untouched.
  QOPC_PARAM p{reinterpret_cast<QOPC_ALIGNMENT*>(1), reinterpret_cast<QOPC_FACE*>(1)};
  EXPECT_EQ(QOPC_GetDefaultParam(&p), MERR_NONE);
  EXPECT_EQ(p.align, nullptr);
  EXPECT_EQ(p.face, nullptr);
  EXPECT_EQ(QOPC_GetDefaultParam(nullptr), MERR_INVALID_PARAM);
}

// A blur holder is accepted only with a non-null record and a size of exactly 16. Sizes 12 and 17
// are both refused, so the size is neither a minimum nor a maximum.
TEST(ScorerBlurHolders, EveryHolderMustCarrySixteenBytes) {
  const int n = 4;
  QSVL_OFFSCREEN f{};
  f.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  f.i32Width = 64;
  f.i32Height = 48;
  std::vector<QSVL_OFFSCREEN> frames(n, f);
  auto block = AnalysisBlock(std::vector<std::vector<EngineFace>>(n), 64, 48);
  const QOPC_BUFFER buf{block.data(), static_cast<int64_t>(block.size())};
  struct Case { int holder; bool nullRecord; int64_t size; };
  // Each case spoils one holder and leaves the other three valid. The bad one sits at index 2, 0
  // or 3, so a check that stops after the first holder would let two of the cases through.
  for (const Case c : {Case{2, false, 12}, Case{0, true, 16}, Case{3, false, 17}}) {
    BlurRecords blur({1, 2, 3, 4});
    if (c.nullRecord) blur.holders[c.holder].pBuf = nullptr;
    blur.holders[c.holder].size = c.size;
    QOPC_HANDLE h = nullptr;
    ASSERT_EQ(QOPC_Init(nullptr, &h), MERR_NONE);
    int64_t idx[4];
    QOPC_RESULT r{1, idx, 0};
    EXPECT_EQ(QOPC_OptasnapWithPreProcessBlur(h, frames.data(), &buf, blur.holders.data(), n, &r),
              MERR_INVALID_PARAM);
    // The counter still at 0 shows that the refusal comes before any frame is scored. The frames
    // have null planes, so their pixels could not be measured anyway.
    EXPECT_EQ(h->framesDone, 0);
    QOPC_Uninit(&h);
  }
}

TEST(ScorerBlurHolders, NullArrayMeasuresEveryFrame) {
  // Frame 1 is textured, frames 0 and 2 flat: measured from the pixels,
  // frame 1 is best.
  std::vector<OwnedImage> images;
  for (int k = 0; k < 3; ++k) images.emplace_back(64, 48, QSVL_FORMAT_NV21, 100);
  // Draws a checkerboard of 4 x 4 pixel squares with the values 0 and 200. Pixel (3, 0) gives (0 +
  // 0) & 1 = 0, and pixel (4, 0) gives (1 + 0) & 1 = 1, hence 200.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) images[1].at(x, y) = static_cast<uint8_t>(((x / 4 + y / 4) & 1) * 200);
  std::vector<QSVL_OFFSCREEN> frames;
  // The descriptors are plain copies that point into the planes owned by images, so images must
  // stay alive until the scoring call returns.
  for (auto& im : images) frames.push_back(im.desc);
  auto block = AnalysisBlock({{}, {}, {}}, 64, 48);
  const QOPC_BUFFER buf{block.data(), static_cast<int64_t>(block.size())};
  QOPC_HANDLE h = nullptr;
  ASSERT_EQ(QOPC_Init(nullptr, &h), MERR_NONE);
  int64_t idx[3];
  QOPC_RESULT r{1, idx, -1};
  // A null holder array is a valid request to measure the pixels, unlike an array that contains a
  // bad holder, which is refused.
  EXPECT_EQ(QOPC_OptasnapWithPreProcessBlur(h, frames.data(), &buf, nullptr, 3, &r), MERR_NONE);
  EXPECT_EQ(r.best, 1);
  EXPECT_EQ(idx[0], 1);
  EXPECT_EQ(h->framesDone, 3);
  QOPC_Uninit(&h);
}

// Fills the grids with distinct values so that a wrong row, cell or grid order shows up as a wrong
// number. The block is 32 + 2 * 6 * 8 + 2 * 412 = 952 bytes long.
TEST(AnalysisBlock, ReaderCopiesGridsAndFaces) {
  auto block = AnalysisBlock({{EngineFace{1, 2, 30, 40, 3, 30, 1}}, {}}, 64, 48, 3, 2);
  const size_t cells = 6;
  // Two grids for each of two frames with 6 cells each make 24 floats, stored back to back after
  // the 32-byte header. Float i holds i + 0.5, so a value tells its own position.
  for (size_t i = 0; i < 2 * 2 * cells; ++i) {
    const float v = static_cast<float>(i) + 0.5f;
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    PutWord(block, 32 + 4 * i, bits);
  }
  Preprocessor_Data* d = nullptr;
  ASSERT_EQ(ReadProcessorData(nullptr, &d, block.data(), static_cast<int32_t>(block.size())), MERR_NONE);
  EXPECT_EQ(d->frameCount, 2u);
  EXPECT_EQ(std::memcmp(d->header, block.data(), 32), 0);
  EXPECT_EQ(d->gridA[1][2], 8.5f);  // frame 1, cell 2 of the dx grids
  // The dy grids follow the dx grids of both frames, so the first dy cell is float 2 * 6 = 12 and
  // holds 12.5.
  EXPECT_EQ(d->gridB[0][0], 12.5f);
  // Face records start after the header and the grids, at byte 32 + 2 * 6 * 8 = 128, and are
  // compared as raw bytes, 412 per frame.
  EXPECT_EQ(std::memcmp(d->faceRecords, block.data() + 32 + 2 * cells * 8, 2 * 412), 0);
  // Freeing also clears the caller's pointer. A second call therefore sees null and returns
  // MERR_INVALID_PARAM, in contrast to QOPC_Uninit, which accepts a null handle.
  EXPECT_EQ(FreeProcessorData(nullptr, &d), MERR_NONE);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(FreeProcessorData(nullptr, &d), MERR_INVALID_PARAM);
  EXPECT_EQ(FreeProcessorData(nullptr, nullptr), MERR_INVALID_PARAM);
}

// The block size must equal the size computed from the header exactly: of the 952 bytes here, 951
// and 953 are both refused. A size of 31 cannot even hold the header, and a negative size must not
// turn into a huge unsigned one.
TEST(AnalysisBlock, SizeChecks) {
  auto good = AnalysisBlock({{}, {}}, 64, 48, 3, 2);
  Preprocessor_Data* d = nullptr;
  const int32_t size = static_cast<int32_t>(good.size());
  EXPECT_EQ(ReadProcessorData(nullptr, &d, good.data(), size - 1), MERR_INVALID_PARAM);
  EXPECT_EQ(ReadProcessorData(nullptr, &d, good.data(), size + 1), MERR_INVALID_PARAM);
  EXPECT_EQ(ReadProcessorData(nullptr, &d, good.data(), 31), MERR_INVALID_PARAM);
  EXPECT_EQ(ReadProcessorData(nullptr, &d, good.data(), -5), MERR_INVALID_PARAM);
  EXPECT_EQ(ReadProcessorData(nullptr, &d, nullptr, size), MERR_INVALID_PARAM);
  // None of the refused calls may leave a partly built object behind in the output pointer.
  EXPECT_EQ(d, nullptr);
  // A grid size whose 32-bit byte count wraps around to the block's size
  // (one frame, 2^29 cells: 444 + 2^32 bytes) is refused, not copied.
  std::vector<uint8_t> wrap(444, 0);
  // Words 4 and 5 are the grid dimensions, 32768 x 16384 = 2^29 cells. At 8 bytes per cell the
  // grids need 2^32 bytes, which is 0 in 32 bits, so only 32 + 412 = 444 would remain.
  const uint32_t header[8] = {1, 1, 64, 48, 1u << 15, 1u << 14, 7, 1};
  for (int i = 0; i < 8; ++i) PutWord(wrap, 4 * i, header[i]);
  EXPECT_EQ(ReadProcessorData(nullptr, &d, wrap.data(), 444), MERR_INVALID_PARAM);
  // Frame count that differs from the call's.
  QSVL_OFFSCREEN f{};
  f.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  f.i32Width = 64;
  f.i32Height = 48;
  std::vector<QSVL_OFFSCREEN> frames(3, f);
  BlurRecords blur({1, 2, 3});
  QOPC_HANDLE h = nullptr;
  ASSERT_EQ(QOPC_Init(nullptr, &h), MERR_NONE);
  int64_t idx[3];
  QOPC_RESULT r{1, idx, 0};
  const QOPC_BUFFER buf{good.data(), static_cast<int64_t>(good.size())};
  // The block and the three holders are valid in themselves. Only the block's frame count of 2
  // disagrees with the 3 passed here.
  EXPECT_EQ(QOPC_OptasnapWithPreProcessBlur(h, frames.data(), &buf, blur.holders.data(), 3, &r), MERR_INVALID_PARAM);
  // Here the frame count agrees and the size is one byte short, which shows that the scoring entry
  // point also reports the size check.
  const QOPC_BUFFER shortBuf{good.data(), static_cast<int64_t>(good.size()) - 1};
  EXPECT_EQ(QOPC_OptasnapWithPreProcessBlur(h, frames.data(), &shortBuf, blur.holders.data(), 2, &r),
            MERR_INVALID_PARAM);
  // A face count above the ten entries a record holds.
  auto many = AnalysisBlock({{}, {}}, 64, 48, 3, 2);
  // Overwrites the face count of frame 1: 128 bytes of header and grids, 412 for the record of
  // frame 0, then 400 for ten entries of 40 bytes, which gives offset 940.
  PutWord(many, 32 + 2 * 6 * 8 + 412 + 400, 11);
  const QOPC_BUFFER manyBuf{many.data(), static_cast<int64_t>(many.size())};
  EXPECT_EQ(QOPC_OptasnapWithPreProcessBlur(h, frames.data(), &manyBuf, blur.holders.data(), 2, &r),
            MERR_INVALID_PARAM);
  EXPECT_EQ(h->framesDone, 0);
  QOPC_Uninit(&h);
}

// The row pointers and the floats share one allocation, pointers first, so a single MMemFree
// releases the table. With 8-byte pointers, row 1 of this 3 x 5 table starts at 24 + 20 = 44
// bytes.
TEST(AnalysisBlock, RowTableLayout) {
  float** t = AllocRowTable(nullptr, 3, 5);
  ASSERT_NE(t, nullptr);
  const uint8_t* base = reinterpret_cast<const uint8_t*>(t);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(t[i]), base + 3 * 8 + i * 5 * 4);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(t[i][j], 0.0f);
  }
  MMemFree(nullptr, t);
  EXPECT_EQ(AllocRowTable(nullptr, -1, 5), nullptr);
}

// Two separate rules are tested. The number of qualifying frames selects the mode, where three of
// six give mode 0 and four give mode 1. Inside mode 1, a flag then tells which frames have a
// usable box.
TEST(MovingObjects, QualifyingFramesAndUsableBoxes) {
  constexpr int M = 40;
  std::vector<uint8_t> mask(M * M, 0);
  for (int y = 5; y < 25; ++y)
    for (int x = 5; x < 25; ++x) mask[y * M + x] = 7;
  struct Case { int qualifying; int64_t mode; };
  for (const Case c : {Case{3, 0}, Case{4, 1}}) {
    // Frames start with an empty box, which does not qualify, and the loop below gives the first
    // c.qualifying frames a real one.
    std::vector<QOPC_MOVINGFRAME> mf(6, QOPC_MOVINGFRAME{0, 0, 0, 0, mask.data()});
    for (int k = 0; k < c.qualifying; ++k) mf[k] = QOPC_MOVINGFRAME{5, 5, 25, 25, mask.data()};
    // Frame 1's box is 10 pixels wide: it qualifies but is not usable.
    mf[1] = QOPC_MOVINGFRAME{5, 5, 15, 25, mask.data()};
    QOPC_HANDLE h = nullptr;
    ASSERT_EQ(QOPC_Init(nullptr, &h), MERR_NONE);
    const QOPC_MOVINGOBJECT info{M, M, M, mf.data(), 6};
    ASSERT_EQ(SetMovingObjectInfo(h, &info), MERR_NONE);
    EXPECT_EQ(h->movingMode, c.mode) << c.qualifying;
    EXPECT_EQ(h->movingCount, 6);
    if (c.mode == 1) {
      EXPECT_EQ(h->movingFlags[0], 1);
      // Right and bottom are exclusive, so the box from 5 to 25 covers 20 x 20 = 400 mask pixels,
      // all of them set to 7.
      EXPECT_EQ(h->movingAreas[0], 400);
      EXPECT_EQ(h->movingFlags[1], 0);
      EXPECT_EQ(h->movingFlags[5], 0);
      EXPECT_EQ(h->maskWidth, M);
    }
    QOPC_Uninit(&h);
  }
  QOPC_HANDLE h = nullptr;
  ASSERT_EQ(QOPC_Init(nullptr, &h), MERR_NONE);
  EXPECT_EQ(SetMovingObjectInfo(h, nullptr), MERR_INVALID_PARAM);
  // A null frame array with a count of 2 is an error, whereas a count of 0 below is valid and
  // leaves the context in mode 0 without a rectangle array.
  const QOPC_MOVINGOBJECT noFrames{M, M, M, nullptr, 2};
  EXPECT_EQ(SetMovingObjectInfo(h, &noFrames), MERR_INVALID_PARAM);
  EXPECT_EQ(SetMovingObjectInfo(nullptr, &noFrames), MERR_INVALID_PARAM);
  std::vector<QOPC_MOVINGFRAME> one(1);
  const QOPC_MOVINGOBJECT zero{M, M, M, one.data(), 0};
  EXPECT_EQ(SetMovingObjectInfo(h, &zero), MERR_NONE);
  EXPECT_EQ(h->movingMode, 0);
  EXPECT_EQ(h->movingRects, nullptr);
  // A second call for more frames gets a block large enough for them.
  std::vector<QOPC_MOVINGFRAME> two(2, QOPC_MOVINGFRAME{5, 5, 25, 25, mask.data()});
  const QOPC_MOVINGOBJECT small{M, M, M, two.data(), 2};
  ASSERT_EQ(SetMovingObjectInfo(h, &small), MERR_NONE);
  std::vector<QOPC_MOVINGFRAME> five(5, QOPC_MOVINGFRAME{5, 5, 25, 25, mask.data()});
  const QOPC_MOVINGOBJECT larger{M, M, M, five.data(), 5};
  ASSERT_EQ(SetMovingObjectInfo(h, &larger), MERR_NONE);
  // Index 4 lies beyond the two entries the previous call needed, so reading it also checks that
  // the arrays were rebuilt for five frames.
  EXPECT_GE(h->movingCapacity, 5);
  EXPECT_EQ(h->movingAreas[4], 400);
  // A box reaching outside the mask is refused.
  five[2] = QOPC_MOVINGFRAME{20, 20, M + 1, 35, mask.data()};
  // The struct larger still points at the storage of five, so the edited box is what this call
  // reads. Its right edge of 41 exceeds the 40-pixel mask by one.
  EXPECT_EQ(SetMovingObjectInfo(h, &larger), MERR_INVALID_PARAM);
  QOPC_Uninit(&h);
}

// The frame count given to SetMovingObjectInfo binds the later scoring call, even when too few
// frames qualify and the mode is 0.
TEST(MovingObjects, BurstMustMatchTheMovingFrameCount) {
  constexpr int M = 32;
  std::vector<uint8_t> mask(M * M, 1);
  std::vector<QOPC_MOVINGFRAME> mf(3, QOPC_MOVINGFRAME{2, 2, 20, 20, mask.data()});
  QSVL_OFFSCREEN f{};
  f.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  f.i32Width = 64;
  f.i32Height = 64;
  std::vector<QSVL_OFFSCREEN> frames(2, f);
  auto block = AnalysisBlock({{}, {}}, 64, 64);
  const QOPC_BUFFER buf{block.data(), static_cast<int64_t>(block.size())};
  BlurRecords blur({1, 2});
  for (int64_t count : {3, 1}) {
    QOPC_HANDLE h = nullptr;
    ASSERT_EQ(QOPC_Init(nullptr, &h), MERR_NONE);
    const QOPC_MOVINGOBJECT info{M, M, M, mf.data(), static_cast<int32_t>(count)};
    ASSERT_EQ(SetMovingObjectInfo(h, &info), MERR_NONE);
    int64_t idx[2];
    QOPC_RESULT r{1, idx, 0};
    // Mode 1 with 3 frames for a burst of 2; mode 0 with a block of one
    // frame for a burst of 2: both refused before any frame is read.
    EXPECT_EQ(QOPC_OptasnapWithPreProcessBlur(h, frames.data(), &buf, blur.holders.data(), 2, &r),
              MERR_INVALID_PARAM)
        << count;
    QOPC_Uninit(&h);
  }
}

// The function counts the bytes that differ from the given value, optionally inside a rectangle
// with exclusive right and bottom edges.
TEST(MaskArea, Counts) {
  std::vector<uint8_t> mask(10 * 8, 0);
  // Starting at -1 makes the expected 0 prove that the output was written.
  int64_t n = -1;
  EXPECT_EQ(calMaskArea(mask.data(), 10, 8, 10, 0, nullptr, &n), MERR_NONE);
  EXPECT_EQ(n, 0);
  mask[3 * 10 + 4] = 9;
  // This is the last byte of the mask, index 79, so a loop that stops one row or column early
  // would miss it.
  mask[7 * 10 + 9] = 9;
  EXPECT_EQ(calMaskArea(mask.data(), 10, 8, 10, 0, nullptr, &n), MERR_NONE);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(calMaskArea(mask.data(), 10, 8, 10, 9, nullptr, &n), MERR_NONE);
  // With 9 as the value to skip, the two marked pixels drop out and 80 - 2 = 78 remain.
  EXPECT_EQ(n, 78);
  const MRECT r{4, 3, 5, 4};
  EXPECT_EQ(calMaskArea(mask.data(), 10, 8, 10, 0, &r, &n), MERR_NONE);
  EXPECT_EQ(n, 1);
  // Compared as a 32-bit value: 265 matches no byte.
  EXPECT_EQ(calMaskArea(mask.data(), 10, 8, 10, 265, &r, &n), MERR_NONE);
  // 265 is 0x109, whose low byte is 9. If the value were cut to a byte, it would match the pixel
  // at (4, 3) and the count would be 0 instead of 1.
  EXPECT_EQ(n, 1);
  // Left equals right, so the area is 0 and the call succeeds, even though the bottom of 9 lies
  // below the 8 rows.
  const MRECT empty{5, 3, 5, 9};
  EXPECT_EQ(calMaskArea(mask.data(), 10, 8, 10, 0, &empty, &n), MERR_NONE);
  EXPECT_EQ(n, 0);
  const MRECT outside{0, 0, 11, 8};
  EXPECT_EQ(calMaskArea(mask.data(), 10, 8, 10, 0, &outside, &n), MERR_INVALID_PARAM);
  EXPECT_EQ(calMaskArea(nullptr, 10, 8, 10, 0, nullptr, &n), MERR_INVALID_PARAM);
}

TEST(ParamRecords, BlocksAndFailures) {
  QOPC_PARAM params[4] = {};
  ASSERT_EQ(allocParams(nullptr, params, 4), MERR_NONE);
  for (int k = 0; k < 4; ++k) {
    // The array pointers refer to storage inside the same record. A plain copy of a QOPC_FACE
    // would therefore still point into the record it was copied from.
    EXPECT_EQ(params[k].face->rects, params[k].face->rectStore);
    EXPECT_EQ(params[k].face->smile, params[k].face->smileStore);
    EXPECT_EQ(params[k].face->count, 0);
    EXPECT_EQ(params[k].align->refIndex, 0);
    // The face records are consecutive elements of one block, so they are released together and
    // not one by one.
    EXPECT_EQ(params[k].face, params[0].face + k);
  }
  freeParams(nullptr, params, 4);
  for (const auto& p : params) {
    EXPECT_EQ(p.face, nullptr);
    EXPECT_EQ(p.align, nullptr);
  }
  freeParams(nullptr, nullptr, 4);

  // A pool with room for the face block but not the alignment block:
  // allocParams undoes the face block and returns 4.
  const uint64_t faceBytes = 4 * sizeof(QOPC_FACE);
  bool tried = false;
  // The pool's own overhead is not known here, so the loop tries growing amounts of spare room, 0
  // to 248 bytes in steps of 8, each in a new pool, until the face block fits and the alignment
  // block does not.
  for (uint64_t slack = 0; slack < 256 && !tried; slack += 8) {
    std::vector<uint8_t> arena(faceBytes + 4096);
    MMEM_POOL pool = MMemMgrCreate(arena.data(), arena.size());
    const int64_t largest = GetMaxAllocMemSize(pool);
    void* filler = MMemAlloc(pool, static_cast<uint64_t>(largest) - faceBytes - slack);
    ASSERT_NE(filler, nullptr);
    const int64_t left = GetMaxAllocMemSize(pool);
    // Too little room for even the face block, so the next round leaves 8 bytes more.
    if (left < static_cast<int64_t>(faceBytes)) continue;
    void* probe = MMemAlloc(pool, faceBytes);
    const bool alignFits = MMemAlloc(pool, 4 * sizeof(QOPC_ALIGNMENT)) != nullptr;
    MMemFree(pool, probe);
    // Once both blocks fit, more slack cannot produce the wanted state. The loop ends with tried
    // still false, and the check after it reports that.
    if (alignFits) break;
    // Rebuild the same state without the probe.
    tried = true;
    const int64_t before = GetMaxAllocMemSize(pool);
    EXPECT_EQ(allocParams(pool, params, 4), MERR_NO_MEMORY);
    EXPECT_EQ(params[0].face, nullptr);
    EXPECT_EQ(params[0].align, nullptr);
    // An equal largest free size shows that the face block was returned to the pool when the
    // alignment block failed.
    EXPECT_EQ(GetMaxAllocMemSize(pool), before);
  }
  EXPECT_TRUE(tried) << "no pool state with room for the face block only";
  std::vector<uint8_t> tiny(64);
  MMEM_POOL pool = MMemMgrCreate(tiny.data(), tiny.size());
  EXPECT_EQ(allocParamsFace(pool, params, 4), MERR_NO_MEMORY);
  EXPECT_EQ(params[3].face, nullptr);
}

TEST(DetectBlur, RecordLayout) {
  OwnedImage im(96, 64, QSVL_FORMAT_NV21);
  // The fixed seed gives the same noise on each run, and the noise gives the image a sharpness
  // above zero.
  std::mt19937 rng(4);
  for (auto& b : im.luma) b = static_cast<uint8_t>(rng());
  QOPC_HANDLE h = nullptr;
  ASSERT_EQ(QOPC_Init(nullptr, &h), MERR_NONE);
  QOPC_BUFFER out{nullptr, 0};
  ASSERT_EQ(QOPC_DetectBlur(h, &im.desc, &out), MERR_NONE);
  ASSERT_EQ(out.size, 16);
  float s = 0;
  ASSERT_EQ(imgEvaluateSharpness(nullptr, &im.desc, &s, nullptr), MERR_NONE);
  // Sharpness is stored as an integer in units of 1/10000, rounded by adding 0.5 and truncating.
  // For example, 0.12346 becomes 1234.6, then 1235.1, and is stored as 1235.
  const int32_t expected = static_cast<int32_t>(std::trunc(static_cast<double>(s) * 10000.0 + 0.5));
  // Four little-endian 32-bit words: width 96, height 64, pixel format 0x0802 and the scaled
  // sharpness, low byte first.
  const uint8_t want[16] = {96, 0, 0, 0, 64, 0, 0, 0, 0x02, 0x08, 0, 0,
                            static_cast<uint8_t>(expected), static_cast<uint8_t>(expected >> 8),
                            static_cast<uint8_t>(expected >> 16), static_cast<uint8_t>(expected >> 24)};
  EXPECT_EQ(std::memcmp(out.data, want, 16), 0);
  EXPECT_GT(expected, 0);
  // Formats the scorer does not score, and null arguments.
  OwnedImage yuyv(96, 64, QSVL_FORMAT_YUYV, 0, 192);
  EXPECT_EQ(QOPC_DetectBlur(h, &yuyv.desc, &out), MERR_INVALID_PARAM);
  EXPECT_EQ(QOPC_DetectBlur(h, nullptr, &out), MERR_INVALID_PARAM);
  EXPECT_EQ(QOPC_DetectBlur(h, &im.desc, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(QOPC_DetectBlur(nullptr, &im.desc, &out), MERR_INVALID_PARAM);
  // An NV21 image needs an even height, because one chroma row serves two luma rows.
  OwnedImage odd(96, 63, QSVL_FORMAT_NV21);
  EXPECT_EQ(QOPC_DetectBlur(h, &odd.desc, &out), MERR_INVALID_PARAM);
  QOPC_Uninit(&h);
}

// Compares the stored sharpness with a value computed independently by OpenCV, for one frame
// unblurred and blurred with sigma 1.5.
TEST(DetectBlur, RealFramesAgainstTheOracle) {
  OPTA_REQUIRE_DATA("bursts/street_frames_320x240/frame_000120.jpg");
  const auto images = scorer_test::RunBlurOracle(
      {opta_test::DataPath("bursts/street_frames_320x240/frame_000120.jpg")}, "0,1.5", "record");
  if (images.empty()) GTEST_SKIP() << "python3 with OpenCV is not available";
  QOPC_HANDLE h = nullptr;
  ASSERT_EQ(QOPC_Init(nullptr, &h), MERR_NONE);
  // The largest int lets the first image pass the comparison below. After that each result must be
  // smaller than the one before, which relies on the oracle listing sigma 0 before 1.5.
  int32_t previous = INT32_MAX;
  for (const auto& im : images) {
    auto nv21 = scorer_test::AsNv21(im);
    QOPC_BUFFER out{nullptr, 0};
    ASSERT_EQ(QOPC_DetectBlur(h, &nv21.desc, &out), MERR_NONE);
    QOPC_BLURINFO rec;
    // Copying the 16 bytes avoids reading a struct through a byte pointer that may not be aligned
    // for it.
    std::memcpy(&rec, out.data, 16);
    EXPECT_EQ(rec.width, 320u);
    EXPECT_EQ(rec.height, 240u);
    EXPECT_EQ(rec.pixelFormat, QSVL_FORMAT_NV21);
    // The oracle's double goes through the same scaling and rounding as the record, so the
    // integers must agree exactly, without a tolerance.
    EXPECT_EQ(rec.sharpness, static_cast<int32_t>(std::trunc(im.cellMeasure * 10000.0 + 0.5)));
    EXPECT_LT(rec.sharpness, previous);
    previous = rec.sharpness;
  }
  QOPC_Uninit(&h);
}

}  // namespace

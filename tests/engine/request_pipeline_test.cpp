// The engine's request pipeline over stage doubles: stage order, worker
// split, renumbering into kept positions, the byte layout of the output
// buffer (read back by a reader written from the record's description),
// the entry checks, and pool accounting over repeated requests.
#include "engine/action_selection.h"
#include "engine/engine_images.h"
#include "engine/preprocessor.h"
#include "engine_context.h"
#include "engine_stages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using opta_engine::EngineStages;
using opta_engine::PreprocessorContext;
using opta_engine::ScorerCall;

// What the doubles saw and what they should answer.
struct Script {
  // Calls are kept in the order the doubles took the lock. Stage calls come one after another, but
  // "mask" entries are pushed by workers, so their places between each other vary from run to run.
  std::vector<std::string> calls;
  std::mutex mutex;
  // Keyed by the thread that ran FakeMask, so each value is the set of frames one worker handled.
  std::map<std::thread::id, std::set<int>> maskFramesByThread;
  int widthSeenByFaces = -1;
  // The fields from here to scorerResult are inputs: a test sets them before the request, and
  // FakeAction and FakeScorer hand them to the pipeline unchanged.
  uint32_t actionFlags = 0;
  std::vector<uint32_t> actionWords;
  std::vector<uint32_t> scorerRanks;
  uint32_t scorerBest = 0;
  MERR_CODE scorerResult = MERR_NONE;
  bool poorAlignment = false;
  // Goes up in FakeFaceInit and down in FakeFaceUninit, so 0 after a request means that no engine
  // is left open.
  int faceEngines = 0;
};

// The stage table holds plain functions that carry no state of their own, so the doubles reach the
// running test's Script through this pointer. It is set in SetUp and null again after TearDown, so
// a double may run only in between.
Script* g_script = nullptr;

// Takes the script's mutex, which is not recursive: a double that already holds the lock must push
// to calls itself, as FakeMask does.
void Log(const std::string& s) {
  std::lock_guard<std::mutex> lock(g_script->mutex);
  g_script->calls.push_back(s);
}

const void* FakeVersion() { return "fd"; }

MERR_CODE FakeFaceInit(MMEM_POOL pool, void** engine, int32_t, int32_t, int32_t) {
  *engine = MMemAlloc(pool, 4096);  // the detector's own memory, in its arena
  g_script->faceEngines++;
  Log("face-init");
  return *engine ? MERR_NONE : MERR_NO_MEMORY;
}

MERR_CODE FakeFaceUninit(MMEM_POOL pool, void* engine) {
  MMemFree(pool, engine);
  g_script->faceEngines--;
  Log("face-uninit");
  return MERR_NONE;
}

// Writes records that can be predicted from the frame number, so that the tests can find a given
// frame's faces again in the scorer block and in the output buffer. Without a record area it only
// notes the width.
MERR_CODE FakeFaces(PreprocessorContext* c, QSVL_OFFSCREEN** frames, int32_t n, int32_t width) {
  Log("faces");
  g_script->widthSeenByFaces = width;
  if (!c->faceRecords) return MERR_NONE;
  for (int32_t f = 0; f < n; ++f) {
    int32_t* rec = reinterpret_cast<int32_t*>(c->faceRecords->records + f * opta_engine::kFaceRecordBytes);
    // Frames 0 to 5 get 0, 1, 2, 0, 1, 2 faces, which covers empty, single and multiple records in
    // one burst.
    const int faces = f % 3;
    for (int j = 0; j < faces; ++j) {
      int32_t* e = rec + j * 10;
      // The first word encodes frame and face: face 1 of frame 5 gets 10 * 5 + 1 = 51, so a record
      // copied to the wrong frame shows up.
      e[0] = 10 * f + j;  e[1] = 20;  e[2] = 60;  e[3] = 70;
      e[4] = 1;  e[5] = 30;  e[6] = 1;  e[8] = 900;  e[9] = 4;
    }
    // Ten face slots of ten words fill words 0 to 99, so the count sits in word 100. The two words
    // after it are set even for a frame without faces.
    rec[100] = faces;
    rec[101] = 1;
    rec[102] = 1;
  }
  return MERR_NONE;
}

// Grid tables as the alignment stage lays them out: 512 row pointers, then rows.
uint8_t* MakeFrameTable(MMEM_POOL pool, int32_t cells, float base) {
  // 4096 bytes hold the 512 row pointers of 8 bytes each. The size_t factor comes first so that
  // the whole product is computed in size_t, not in int32_t.
  const size_t bytes = 4096 + size_t{512} * cells * 4;
  uint8_t* t = static_cast<uint8_t*>(MMemAlloc(pool, bytes));
  std::memset(t, 0, bytes);
  for (int32_t i = 0; i < 512; ++i) {
    uint8_t* row = t + 4096 + size_t(i) * cells * 4;
    // Each row's address is stored as 8 raw bytes, so the table relies on 64-bit pointers. It
    // points into the same allocation, so one free releases pointers and rows together.
    std::memcpy(t + 8 * i, &row, 8);
    for (int32_t k = 0; k < cells; ++k) {
      // The value names its own place: with base 1000, frame 2 and node 1 give 1000 + 2 + 0.01 =
      // 1002.01. A swapped row, node or axis therefore changes the number.
      float v = base + i + k / 100.0f;
      std::memcpy(row + 4 * k, &v, 4);
    }
  }
  return t;
}

// Stands in for the set-up of frame 0: it fills in the work sizes, the grids, the background and
// frame 0's small image, all from the main pool. FakeAlign then adds the other frames.
MERR_CODE FakeInitFrame(PreprocessorContext* c, QSVL_OFFSCREEN* frame, int32_t w, int32_t h, uint32_t mt) {
  Log(mt ? "init-mt" : "init");
  c->scale = 1;
  c->workWidth = w;
  c->workHeight = h;
  c->halfWidth = w / 2;
  c->halfHeight = h / 2;
  // The grid helpers are given only the context, so the sizes above have to be stored before this
  // call.
  const int32_t cells = opta_engine::GridNodesPerRow(c) * opta_engine::GridNodeRows(c);
  c->gridDx = MakeFrameTable(c->mainPool, cells, 1000.0f);
  c->gridDy = MakeFrameTable(c->mainPool, cells, 2000.0f);
  c->validRect[0] = MRECT{0, 0, w, h};
  ImagePreprocess_CreateImage_QOD(&c->background, w / 2, h / 2, 0x604, c->mainPool);
  ImagePreprocess_CreateImage_QOD(&c->smallImages[0], w / 2, h / 2, 0x604, c->mainPool);
  c->smallImages[0]->ppu8Plane[0][0] = 0;  // the mask double tells frames apart by it
  return MERR_NONE;
}

MERR_CODE FakeAlign(PreprocessorContext* c, QSVL_OFFSCREEN** frames, int32_t n) {
  Log("align");
  // Starts at 1 because FakeInitFrame has already made the rectangle and small image of frame 0,
  // the reference.
  for (int32_t f = 1; f < n; ++f) {
    c->aligned[f] = 1;
    // The poor case keeps half the width and half the height, a quarter of the frame's area; the
    // other case trims just 2 pixels from each side.
    c->validRect[f] = g_script->poorAlignment ? MRECT{0, 0, c->workWidth / 2, c->workHeight / 2}
                                              : MRECT{2, 2, c->workWidth - 2, c->workHeight - 2};
    ImagePreprocess_CreateImage_QOD(&c->smallImages[f], c->halfWidth, c->halfHeight, 0x604, c->mainPool);
    // FakeMask gets an image but no frame number, so the number travels in the first pixel. One
    // byte is enough for the small bursts that get this far.
    c->smallImages[f]->ppu8Plane[0][0] = static_cast<uint8_t>(f);
  }
  return MERR_NONE;
}

MERR_CODE FakeAlignOne(PreprocessorContext*, QSVL_OFFSCREEN*, int32_t) { return MERR_NONE; }
void FakeFreeTrack(MMEM_POOL, opta_engine::FeatureTrack*) {}

MERR_CODE FakeBackground(opta_engine::CodeBook*, QSVL_OFFSCREEN** small, int32_t n, QSVL_OFFSCREEN* bg) {
  Log("background");
  return (small && bg) ? MERR_NONE : MERR_INVALID_PARAM;
}

void FakeFreeCodeBook(MMEM_POOL, opta_engine::CodeBook*) {}

// Runs on the worker threads. It fills the first mask with 255 and the second with the frame's
// number, so a test can tell afterwards which frame a stored mask belongs to.
MERR_CODE FakeMask(MMEM_POOL pool, const QSVL_OFFSCREEN* bg, const QSVL_OFFSCREEN* frame, QSVL_OFFSCREEN* m1, QSVL_OFFSCREEN* m2,
                   void*, void*) {
  // The pool must be the worker's private one: allocate from it.
  void* scratch = MMemAlloc(pool, 64);
  // A pool that cannot supply 64 bytes fails the stage, and with it the request, instead of
  // passing unnoticed.
  if (scratch == nullptr) return MERR_NO_MEMORY;
  MMemFree(pool, scratch);
  const int frameIndex = frame->ppu8Plane[0][0];
  std::memset(m1->ppu8Plane[0], 255, static_cast<size_t>(m1->pi32Pitch[0]) * m1->i32Height);
  std::memset(m2->ppu8Plane[0], frameIndex, static_cast<size_t>(m2->pi32Pitch[0]) * m2->i32Height);
  // The lock is taken only after the masks are filled, so workers overlap in the pixel work. It is
  // held to the end, which is why "mask" is pushed directly: Log would lock the same mutex again.
  std::lock_guard<std::mutex> lock(g_script->mutex);
  g_script->maskFramesByThread[std::this_thread::get_id()].insert(frameIndex);
  g_script->calls.push_back("mask");
  return MERR_NONE;
}

// Must agree with the 40 bytes FakeAction writes into its private block.
uint32_t FakeActionSize(PreprocessorContext*) { return 40; }
uint32_t FakeHalvexSize(PreprocessorContext*) { return 24; }

// Plays the scripted action result. count goes both ways: it arrives as the room in the lists, 10
// words, and leaves as the number of words written, so a script may hold at most 10.
MERR_CODE FakeAction(PreprocessorContext*, uint8_t* priv, uint32_t* actions, uint32_t* newPos, uint32_t* count, MRECT,
                     uint32_t* flags, uint32_t* many) {
  Log("action");
  EXPECT_EQ(*count, 10u);
  // The bytes run from 0xA0 to 0xC7, all different, so a shifted or shortened copy of the block
  // can be seen.
  for (int i = 0; i < 40; ++i) priv[i] = static_cast<uint8_t>(0xA0 + i);
  *count = static_cast<uint32_t>(g_script->actionWords.size());
  for (size_t i = 0; i < g_script->actionWords.size(); ++i) {
    actions[i] = g_script->actionWords[i];
    // The high half is 1 and the low half counts up, giving 0x10000, 0x10001 and so on. These look
    // like packed frame numbers on purpose: the test checks that the pipeline leaves them alone.
    newPos[i] = 0x00010000u + static_cast<uint32_t>(i);
  }
  *flags = g_script->actionFlags;
  *many = 0;
  return MERR_NONE;
}

MERR_CODE FakeMoveInfo(PreprocessorContext*) {
  Log("move-info");
  return MERR_NONE;
}

// Checks the layout of the block the scorer is given, then answers with the scripted ranks, best
// frame and result. The answers are written even when the result is an error, so the caller has to
// look at the result first.
MERR_CODE FakeScorer(PreprocessorContext* c, const ScorerCall* call) {
  Log("scorer");
  // The analysis block: header, zero grids, the face records.
  uint32_t hdr[8];
  std::memcpy(hdr, call->block, 32);
  EXPECT_EQ(hdr[0], 1u);
  EXPECT_EQ(hdr[1], static_cast<uint32_t>(call->n));
  const uint32_t cells = hdr[4] * hdr[5];
  // 32 bytes of header, two floats per grid node and frame, and one 412-byte record per frame.
  EXPECT_EQ(call->blockSize, 32 + hdr[1] * cells * 8 + hdr[1] * 412);
  const int32_t* faces = reinterpret_cast<const int32_t*>(call->block + 32 + hdr[1] * cells * 8);
  if (call->n > 2) {
    // A record of 412 bytes is 103 words, so frame f starts at word 103 * f and its face count is
    // at 103 * f + 100.
    EXPECT_EQ(faces[103 * 2 + 100], 2);  // frame 2 has two faces
  }
  // Bounded by what the pipeline asked for as well as by the script, so a long script cannot write
  // past the selection.
  for (size_t i = 0; i < g_script->scorerRanks.size() && i < size_t(call->wanted); ++i)
    call->ranks[i] = g_script->scorerRanks[i];
  *call->best = g_script->scorerBest;
  return g_script->scorerResult;
}

// The real table with the doubles in place of the stages under test.
const EngineStages& Doubles() {
  static EngineStages d = [] {
    // Puts the real table back first, so the copy below is taken from it and entries that are not
    // replaced keep their real functions.
    opta_engine::SetStagesForTesting(nullptr);
    EngineStages t = opta_engine::Stages();
    t.faceDetectorVersion = FakeVersion;
    t.faceEngineInit = FakeFaceInit;
    t.faceEngineUninit = FakeFaceUninit;
    t.faceInfoArray = FakeFaces;
    t.initProcessFrame = FakeInitFrame;
    t.alignScaleImageArray = FakeAlign;
    t.alignScaleImage = FakeAlignOne;
    t.freeTrack = FakeFreeTrack;
    t.backImageBatch = FakeBackground;
    t.freeCodeBook = FakeFreeCodeBook;
    t.getMaskI444 = FakeMask;
    t.actionPrivateDataSize = FakeActionSize;
    t.actionSelect = FakeAction;
    t.halvexPrivateDataSize = FakeHalvexSize;
    t.setMoveObjectInfo = FakeMoveInfo;
    t.runScorer = FakeScorer;
    return t;
  }();
  return d;
}

// An independent reader of the output buffer, from the record's description.
struct ParsedOutput {
  std::vector<uint32_t> w;
  uint32_t R = 0, total = 0, L = 0, K = 0, best = 0, S = 0, E = 0, F = 0, middle = 0;
  std::vector<uint32_t> listA, ranks, actions, newPos, sequence, header;
};

ParsedOutput Parse(const uint8_t* buf, uint32_t size) {
  ParsedOutput o;
  // Works in whole words. Reading past the last one throws through at(), so a truncated buffer or
  // a wild count ends the test instead of reading foreign memory.
  o.w.resize(size / 4);
  std::memcpy(o.w.data(), buf, o.w.size() * 4);
  size_t i = 0;
  auto next = [&]() { return o.w.at(i++); };
  auto list = [&](uint32_t n) {
    std::vector<uint32_t> v;
    for (uint32_t k = 0; k < n; ++k) v.push_back(next());
    return v;
  };
  EXPECT_EQ(next(), 13u);
  o.R = next();
  o.total = next();
  o.L = next();
  o.K = next();
  o.listA = list(o.L);
  o.best = next();
  o.S = next();
  o.ranks = list(o.S);
  EXPECT_EQ(next(), 5u);
  EXPECT_EQ(list(5), std::vector<uint32_t>(5, 0));
  EXPECT_EQ(next(), 5u);
  EXPECT_EQ(next(), 5u);
  EXPECT_EQ(list(5), std::vector<uint32_t>(5, 0));
  o.E = next();
  o.actions = list(o.E);
  o.newPos = list(o.E);
  o.F = next();
  o.sequence = list(o.F);
  o.middle = next();
  o.header = list(8);
  // The second word must equal the bytes read so far: 31 fixed words plus L, S, twice E and F
  // words. Grids and records start at this offset.
  EXPECT_EQ(i * 4, o.R);
  return o;
}

// The directory behind the face records: words 3-5 locate the zeroed
// 24-byte clean-up block right after it, words 6-8 the action block of
// actionBytes behind that; the other words are 0. Returns the 15 words.
std::vector<uint32_t> CheckDirectory(const uint8_t* buf, const ParsedOutput& o, uint32_t actionBytes) {
  const uint32_t n = o.header[1], cells = o.header[4] * o.header[5];
  // The directory follows the two grids, 8 bytes per node and frame, and the 412-byte face
  // records. Offsets count from the start of the buffer, not from R.
  const uint32_t dirOffset = o.R + n * cells * 8 + n * 412;
  constexpr uint32_t kHalvexBytes = 24;
  // 60 is the directory's own size, 15 words of 4 bytes.
  EXPECT_EQ(o.total, dirOffset + 60 + kHalvexBytes + actionBytes);
  std::vector<uint32_t> d(15);
  std::memcpy(d.data(), buf + dirOffset, 60);
  const std::vector<uint32_t> expected = {0, 0, 0, 1, dirOffset + 60, kHalvexBytes, 1, dirOffset + 60 + kHalvexBytes,
                                          actionBytes, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(d, expected);
  EXPECT_TRUE(std::all_of(buf + dirOffset + 60, buf + dirOffset + 60 + kHalvexBytes, [](uint8_t b) { return b == 0; }));
  return d;
}

// Owns the pixels, descriptors and pointer list of one burst. The lists point into each other, so
// a Burst has to outlive the requests that use it, and a copy would still point at the original's
// descriptors.
struct Burst {
  Burst(int n, int w, int h, uint32_t format = 0x802) {
    for (int i = 0; i < n; ++i) {
      // Frame i is filled with the value i, so every frame is flat and shows no motion.
      luma.emplace_back(static_cast<size_t>(w * h), static_cast<uint8_t>(i));
      // The extra chroma row covers odd heights: 27 rows of luma need 14 of chroma, and 27 / 2 + 1
      // = 14.
      chroma.emplace_back(static_cast<size_t>(w * (h / 2 + 1)), 128);
    }
    for (int i = 0; i < n; ++i) {
      QSVL_OFFSCREEN d{format, w, h, {luma[i].data(), chroma[i].data(), nullptr, nullptr}, {w, w, 0, 0}};
      descs.push_back(d);
    }
    // Addresses are taken only once descs is complete, because push_back may move its elements.
    for (auto& d : descs) ptrs.push_back(&d);
  }
  std::vector<std::vector<uint8_t>> luma, chroma;
  std::vector<QSVL_OFFSCREEN> descs;
  std::vector<QSVL_OFFSCREEN*> ptrs;
};

// Gives each test its own script and arena and installs the doubles. The arena's last 0x3d00000
// bytes hold the face pool and the part before it the main pool.
class RequestPipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    g_script = &script;
    // Doubles() resets the table while it is built for the first time, but as an argument it
    // finishes before this call installs the doubles.
    opta_engine::SetStagesForTesting(&Doubles());
    // 0x3d00000 bytes are 61 MiB, and 12 MiB more go to the main pool. The uint64_t elements keep
    // the arena aligned to 8 bytes.
    arena.resize((uint64_t{0x3d00000} + (12u << 20)) / 8);
    param = PREPROCESSOR_INIT_PARAM{arena.data(), static_cast<int64_t>(arena.size() * 8), 0, 0};
  }
  void TearDown() override {
    opta_engine::SetStagesForTesting(nullptr);
    // The switch takes no handle and outlives one, so a test that turned face analysis off must
    // not leave it off for the next.
    PREPROCESSOR_SenEnablePortait(1);
    g_script = nullptr;
  }
  MMEM_POOL MainPool() { return arena.data(); }
  MMEM_POOL FacePool() {
    // The pool itself begins 1024 bytes into the 61 MiB tail.
    return reinterpret_cast<uint8_t*>(arena.data()) + arena.size() * 8 - 0x3d00000 + 1024;
  }
  Script script;
  std::vector<uint64_t> arena;
  PREPROCESSOR_INIT_PARAM param;
};

TEST_F(RequestPipeline, StageOrderWorkerSplitAndRenumbering) {
  PREPROCESSOR h = nullptr;
  ASSERT_EQ(PREPROCESSOR_Init(&h, &param), MERR_NONE);
  Burst burst(6, 64, 48);
  script.actionFlags = 1;
  // Each word packs two frame numbers, low half and high half: 1 and 5, then 3 and 5. Frame 5 is
  // named only in high halves, which is how the test gets a frame that is not kept.
  script.actionWords = {1u | (5u << 16), 3u | (5u << 16)};
  script.scorerRanks = {4, 2, 3};
  script.scorerBest = 4;
  uint32_t ranks[8] = {}, best = 99;
  ASSERT_EQ(PREPROCESSOR_GetOptasnapArray(h, burst.ptrs.data(), 6, 3, ranks, &best), MERR_NONE);
  EXPECT_EQ(best, 4u);  // the burst's own numbering
  EXPECT_EQ(ranks[0], 4u);
  EXPECT_EQ(ranks[1], 2u);
  EXPECT_EQ(ranks[2], 3u);

  std::vector<std::string> order;
  for (const auto& c : script.calls)
    if (c != "mask" && (order.empty() || order.back() != c)) order.push_back(c);
  EXPECT_EQ(order, (std::vector<std::string>{"face-init", "faces", "init-mt", "align", "face-uninit", "background",
                                             "action", "move-info", "scorer"}));
  // Six frames on four workers: 2, 2, 1, 1 contiguous frames.
  std::set<std::set<int>> split;
  // Thread ids differ between runs, so only the sets of frames are compared, without regard to
  // which worker had which.
  for (const auto& kv : script.maskFramesByThread) split.insert(kv.second);
  EXPECT_EQ(split, (std::set<std::set<int>>{{0, 1}, {2, 3}, {4}, {5}}));

  // This entry point returns only ranks and best, so the serialized buffer is read from the
  // context behind the handle.
  auto* c = static_cast<PreprocessorContext*>(h);
  const opta_engine::LastOutput& out = c->lastOutput;
  ParsedOutput o = Parse(out.buffer, out.size);
  // Kept frames: action frames 1 and 3, selection 4, 2, 3.
  EXPECT_EQ(o.K, 4u);
  EXPECT_EQ(out.keptCount, 4u);
  EXPECT_EQ(o.L, 6u);
  // The kept frames in rising order, padded with zeros to one entry per input frame. K is needed
  // to tell padding from a kept frame 0.
  EXPECT_EQ(o.listA, (std::vector<uint32_t>{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(o.best, 3u);                                        // frame 4
  EXPECT_EQ(o.ranks, (std::vector<uint32_t>{3, 1, 2}));         // frames 4, 2, 3
  EXPECT_EQ(o.E, 2u);
  // Low halves 1, 3 become 0, 2; frame 5 is not kept: 4 kept frames precede it.
  EXPECT_EQ(o.actions, (std::vector<uint32_t>{0u | (4u << 16), 2u | (4u << 16)}));
  EXPECT_EQ(o.newPos, (std::vector<uint32_t>{0x10000u, 0x10001u}));  // not renumbered
  // Positions of the action frames 1 and 3 within the kept list 1, 2, 3, 4.
  EXPECT_EQ(o.sequence, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(o.middle, 2u);  // sequence[1] = frame 3
  EXPECT_EQ(o.header[0], 9u);
  // 31 + 6 + 3 + 4 + 2 = 46 words, so R is 184 bytes.
  EXPECT_EQ(o.R, 4u * (31 + 6 + 3 + 2 * 2 + 2));

  // Buffer layout: grids, face records, directory, private blocks.
  const uint32_t n = 6, nx = o.header[4], ny = o.header[5], cells = nx * ny;
  EXPECT_EQ(o.header[2], 64u);
  // For width 64, (64 + 127) >> 7 is 1, and one closing node makes 2 nodes per row.
  EXPECT_EQ(nx, ((64u + 127) >> 7) + 1);
  const uint32_t body = n * cells * 8 + n * 412;
  EXPECT_EQ(o.total, o.R + body + 60 + 24 + 40);
  EXPECT_EQ(out.size, o.total);
  float dx, dy;
  // In the buffer the row pointers are gone and the rows lie back to back, so frame 2, node 1 is
  // float 2 * cells + 1. The second grid starts n * cells floats later.
  std::memcpy(&dx, out.buffer + o.R + (2 * cells + 1) * 4, 4);
  std::memcpy(&dy, out.buffer + o.R + n * cells * 4 + (3 * cells) * 4, 4);
  EXPECT_FLOAT_EQ(dx, 1000.0f + 2 + 0.01f);
  EXPECT_FLOAT_EQ(dy, 2000.0f + 3);
  const int32_t* faces = reinterpret_cast<const int32_t*>(out.buffer + o.R + n * cells * 8);
  EXPECT_EQ(faces[103 * 5 + 100], 2);
  EXPECT_EQ(faces[103 * 5 + 10], 51);  // second face's left
  EXPECT_EQ(faces[103 * 3 + 100], 0);
  EXPECT_EQ(faces[103 * 3 + 101], 1);
  const std::vector<uint32_t> d = CheckDirectory(out.buffer, o, 40);
  // Word 7 of the directory is the action block's offset. Its last byte, 0xC7, shows that all 40
  // bytes were carried over.
  EXPECT_EQ(out.buffer[d[7] + 39], 0xA0 + 39);

  // The change masks came from the workers' masks.
  EXPECT_EQ(c->maskA[3]->ppu8Plane[0][0], 255);
  // FakeMask wrote the frame's own number here, so 3 shows that the worker stored its result under
  // the right frame.
  EXPECT_EQ(c->maskB[3]->ppu8Plane[0][0], 3);
  EXPECT_EQ(PREPROCESSOR_UnInit(&h), MERR_NONE);
  EXPECT_EQ(h, nullptr);
}

TEST_F(RequestPipeline, RepeatedRequestsGiveTheSameAnswerAndLeakNothing) {
  // Fresh pools hold one free block each: their usable size less 32.
  const int64_t mainFresh = static_cast<int64_t>(arena.size() * 8) - 0x3d00000 - 32;
  const int64_t faceFresh = 0x3cff800 - 32;
  PREPROCESSOR h = nullptr;
  ASSERT_EQ(PREPROCESSOR_Init(&h, &param), MERR_NONE);
  Burst burst(5, 48, 32);
  script.actionFlags = 3;
  script.actionWords = {1u | (2u << 16)};
  script.scorerRanks = {3, 1};
  script.scorerBest = 3;
  std::vector<uint8_t> first;
  int64_t mainAfterFirst = 0, faceAfterFirst = 0;
  for (int k = 0; k < 100; ++k) {
    PREPROCESSOR_OUTPUT out{};
    ASSERT_EQ(PREPROCESSOR_GetPreprocessorData(h, burst.ptrs.data(), 5, &out), MERR_NONE) << "request " << k;
    // Copied out so that the first answer can still be compared after later requests.
    std::vector<uint8_t> bytes(out.pBuffer, out.pBuffer + out.u32Size);
    if (k == 0) {
      first = bytes;
      // The baseline is taken after the first request, not from the fresh pool, because the handle
      // may keep memory between requests, such as its last output. From then on the figure must
      // not move, so a leak of one block per request would show.
      mainAfterFirst = GetMaxAllocMemSize(MainPool());
      faceAfterFirst = GetMaxAllocMemSize(FacePool());
    } else {
      ASSERT_EQ(bytes, first) << "request " << k;
      ASSERT_EQ(GetMaxAllocMemSize(MainPool()), mainAfterFirst);
      ASSERT_EQ(GetMaxAllocMemSize(FacePool()), faceAfterFirst);
    }
  }
  EXPECT_EQ(script.faceEngines, 0);  // each request released the engine it used
  ASSERT_EQ(PREPROCESSOR_UnInit(&h), MERR_NONE);
  // After UnInit the whole pool must again be one free block, here 12 MiB less 32 bytes. A
  // forgotten block would split it and lower the figure.
  EXPECT_EQ(GetMaxAllocMemSize(MainPool()), mainFresh);
  EXPECT_EQ(GetMaxAllocMemSize(FacePool()), faceFresh);
}

TEST_F(RequestPipeline, EntryChecksRunBeforeAnyStage) {
  PREPROCESSOR h = nullptr;
  ASSERT_EQ(PREPROCESSOR_Init(&h, &param), MERR_NONE);
  // Drops whatever Init may have logged, so the check for an empty list covers the refused
  // requests alone.
  script.calls.clear();
  PREPROCESSOR_OUTPUT out{};
  Burst big(257, 8, 8);
  EXPECT_EQ(PREPROCESSOR_GetPreprocessorData(h, big.ptrs.data(), 257, &out), MERR_INVALID_PARAM);
  Burst mixed(3, 32, 32);
  // A single frame of another width is enough to refuse the burst.
  mixed.descs[2].i32Width = 30;
  EXPECT_EQ(PREPROCESSOR_GetPreprocessorData(h, mixed.ptrs.data(), 3, &out), MERR_INVALID_PARAM);
  Burst grey(3, 32, 32, 0x701);
  EXPECT_EQ(PREPROCESSOR_GetPreprocessorData(h, grey.ptrs.data(), 3, &out), MERR_INVALID_PARAM);
  Burst noChroma(2, 32, 32);
  noChroma.descs[1].ppu8Plane[1] = nullptr;
  EXPECT_EQ(PREPROCESSOR_GetPreprocessorData(h, noChroma.ptrs.data(), 2, &out), MERR_INVALID_PARAM);
  EXPECT_EQ(PREPROCESSOR_GetPreprocessorData(h, mixed.ptrs.data(), 0, &out), MERR_INVALID_PARAM);
  EXPECT_EQ(PREPROCESSOR_GetPreprocessorData(h, mixed.ptrs.data(), 3, nullptr), MERR_INVALID_PARAM);
  EXPECT_TRUE(script.calls.empty());

  // Odd sizes are rounded down once, for every stage; the caller's
  // descriptors are left as they were.
  Burst odd(2, 33, 27);
  script.scorerRanks = {1, 0};
  ASSERT_EQ(PREPROCESSOR_GetPreprocessorData(h, odd.ptrs.data(), 2, &out), MERR_NONE);
  // 33 x 27 becomes 32 x 26.
  EXPECT_EQ(script.widthSeenByFaces, 32);
  EXPECT_EQ(static_cast<PreprocessorContext*>(h)->workHeight, 26);
  EXPECT_EQ(odd.descs[0].i32Width, 33);

  // A selection above 8 is cut to 8.
  Burst ten(10, 16, 16);
  script.scorerRanks = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  uint32_t ranks[10] = {}, best = 0;
  // 20 are asked for, but FakeScorer is told 8 and writes 9 down to 2. Thus ranks[7] is 2 and
  // ranks[8] keeps its initial 0.
  ASSERT_EQ(PREPROCESSOR_GetOptasnapArray(h, ten.ptrs.data(), 10, 20, ranks, &best), MERR_NONE);
  EXPECT_EQ(ranks[7], 2u);
  EXPECT_EQ(ranks[8], 0u);
  PREPROCESSOR_UnInit(&h);
}

TEST_F(RequestPipeline, ScorerFailureFailsTheRequest) {
  PREPROCESSOR h = nullptr;
  ASSERT_EQ(PREPROCESSOR_Init(&h, &param), MERR_NONE);
  Burst burst(3, 16, 16);
  script.scorerResult = MERR_NO_MEMORY;
  uint32_t ranks[3] = {7, 7, 7}, best = 7;
  EXPECT_EQ(PREPROCESSOR_GetOptasnapArray(h, burst.ptrs.data(), 3, 3, ranks, &best), MERR_NO_MEMORY);
  // FakeScorer has already written 0 as its best frame when it returns the error, so a 7 here
  // means the result was checked before copying.
  EXPECT_EQ(best, 7u);  // nothing copied out
  PREPROCESSOR_UnInit(&h);
}

TEST_F(RequestPipeline, FaceAnalysisOffKeepsOnlyFrameZero) {
  PREPROCESSOR_SenEnablePortait(0);
  PREPROCESSOR h = nullptr;
  ASSERT_EQ(PREPROCESSOR_Init(&h, &param), MERR_NONE);
  Burst burst(4, 16, 16, 0x701);  // grey frames are fine without the face detector
  PREPROCESSOR_OUTPUT out{};
  ASSERT_EQ(PREPROCESSOR_GetPreprocessorData(h, burst.ptrs.data(), 4, &out), MERR_NONE);
  ParsedOutput o = Parse(out.pBuffer, out.u32Size);
  EXPECT_EQ(o.K, 1u);
  // The kept frame is number 0, so its entry looks the same as the padding; K = 1 tells them
  // apart.
  EXPECT_EQ(o.listA, (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(o.ranks, (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(std::count(script.calls.begin(), script.calls.end(), std::string("scorer")), 0);
  const uint32_t cells = o.header[4] * o.header[5];
  const uint8_t* faceArea = out.pBuffer + o.R + 4 * cells * 8;
  // FakeFaces never ran, yet the record area is still present and must be cleared, not left with
  // old pool contents.
  EXPECT_TRUE(std::all_of(faceArea, faceArea + 4 * 412, [](uint8_t b) { return b == 0; }));
  PREPROCESSOR_UnInit(&h);
}

TEST_F(RequestPipeline, PoorlyAlignedBurstGetsMaskOne) {
  PREPROCESSOR h = nullptr;
  ASSERT_EQ(PREPROCESSOR_Init(&h, &param), MERR_NONE);
  Burst burst(12, 64, 64);
  script.actionFlags = 1;
  script.actionWords = {1};
  // Each rectangle after the first becomes 32 x 32 of 64 x 64, 25 % of the area and far below the
  // limit.
  script.poorAlignment = true;
  PREPROCESSOR_OUTPUT out{};
  ASSERT_EQ(PREPROCESSOR_GetPreprocessorData(h, burst.ptrs.data(), 12, &out), MERR_NONE);
  EXPECT_EQ(out.u32FeatureMask, 1u);  // frames 1..5 cover under 90 %
  PREPROCESSOR_UnInit(&h);
}

TEST(PreprocessorInterface, ArenaChecksVersionAndRealStages) {
  std::vector<uint64_t> small(1 << 17);
  PREPROCESSOR_INIT_PARAM tooSmall{small.data(), static_cast<int64_t>(small.size() * 8), 0, 0};
  // Starts as a non-null value to show that a failed Init clears the handle.
  PREPROCESSOR h = reinterpret_cast<PREPROCESSOR>(0x1);
  EXPECT_EQ(PREPROCESSOR_Init(&h, &tooSmall), MERR_INVALID_PARAM);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(PREPROCESSOR_Init(nullptr, &tooSmall), MERR_INVALID_PARAM);

  PREPROCESSOR_VERSION v{};
  ASSERT_EQ(PREPROCESSOR_GetVersion(&v), MERR_NONE);
  EXPECT_STREQ(v.pcVersion, "Kelvora_Preprocessor_1.1.0.44");
  EXPECT_EQ(v.lBuild, 44);
  EXPECT_EQ(PREPROCESSOR_GetVersion(nullptr), MERR_INVALID_PARAM);

  // With the real entry points and face analysis off, every stage of the
  // request runs for real (alignment, background, masks, action selection).
  std::vector<uint64_t> arena((uint64_t{0x3d00000} + (16u << 20)) / 8);
  PREPROCESSOR_INIT_PARAM p{arena.data(), static_cast<int64_t>(arena.size() * 8), 0, 0};
  // This test has no fixture and g_script is null, so the doubles must not be installed here.
  opta_engine::SetStagesForTesting(nullptr);
  PREPROCESSOR_SenEnablePortait(0);
  ASSERT_EQ(PREPROCESSOR_Init(&h, &p), MERR_NONE);
  Burst burst(3, 160, 120);
  PREPROCESSOR_OUTPUT out{};
  EXPECT_EQ(PREPROCESSOR_GetPreprocessorData(h, burst.ptrs.data(), 3, &out), MERR_NONE);
  EXPECT_EQ(out.u32KeptCount, 1u);  // no scorer and no motion: frame 0 alone
  // The real stages size the private blocks: the clean-up's 24 bytes, zero.
  CheckDirectory(out.pBuffer, Parse(out.pBuffer, out.u32Size), PREPROCESSOR_ActionPrivateDataSize(h));
  EXPECT_EQ(PREPROCESSOR_UnInit(&h), MERR_NONE);
  // There is no TearDown to do this, so the test restores the switch itself.
  PREPROCESSOR_SenEnablePortait(1);
  EXPECT_EQ(PREPROCESSOR_UnInit(nullptr), MERR_INVALID_PARAM);
}

}  // namespace

namespace {

TEST_F(RequestPipeline, MovieFramesAreCroppedToTheCommonRectangle) {
  PREPROCESSOR h = nullptr;
  ASSERT_EQ(PREPROCESSOR_Init(&h, &param), MERR_NONE);
  Burst burst(3, 64, 48);
  PREPROCESSOR_OUTPUT out{};
  ASSERT_EQ(PREPROCESSOR_GetPreprocessorData(h, burst.ptrs.data(), 3, &out), MERR_NONE);
  auto* c = static_cast<PreprocessorContext*>(h);
  // Valid rectangles {2, 2, 62, 46} give the half-size crop {5, 5, 27, 19}.
  EXPECT_EQ(c->commonCrop.left, 5);
  EXPECT_EQ(c->commonCrop.right, 27);
  QSVL_OFFSCREEN* img = c->smallImages[1];
  // Each pixel holds p * 64 + y + x, at most 128 + 23 + 31 = 182, so nothing wraps and a value
  // tells its plane and diagonal.
  for (int p = 0; p < 3; ++p)
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) img->ppu8Plane[p][y * img->pi32Pitch[p] + x] = static_cast<uint8_t>(p * 64 + y + x);
  QSVL_OFFSCREEN** frames = nullptr;
  ASSERT_EQ(PREPROCESSOR_GetPicMovieFrame(h, &frames), MERR_NONE);
  // The crop is done in place: the same descriptor comes back with a new size.
  ASSERT_EQ(frames[1], img);
  EXPECT_EQ(img->i32Width, 22);
  EXPECT_EQ(img->i32Height, 14);
  // The cropped planes are packed without gaps, each 22 * 14 = 308 bytes, so the third starts 616
  // bytes after the first.
  EXPECT_EQ(img->ppu8Plane[2] - img->ppu8Plane[0], 2 * 22 * 14);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(img->pi32Pitch[p], 22);
    EXPECT_EQ(img->ppu8Plane[p][0], p * 64 + 5 + 5);
    // The last pixel, row 13 and column 21, comes from row 5 + 13 = 18 and column 5 + 21 = 26 of
    // the old image.
    EXPECT_EQ(img->ppu8Plane[p][13 * 22 + 21], p * 64 + 18 + 26);
  }
  PREPROCESSOR_UnInit(&h);
}

}  // namespace

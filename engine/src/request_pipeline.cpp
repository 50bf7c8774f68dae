// The request pipeline of the selection engine. Stages run one after
// another on the caller's thread; the mask stage and the scorer run on
// worker threads that are joined before the next stage starts.
#include "request_pipeline.h"

#include "engine/engine_images.h"
#include "engine_stages.h"
#include "output_record.h"
#include "platform/mthread.h"

#include <algorithm>
#include <cstring>

namespace opta_engine {

namespace {

constexpr int32_t kWorkers = 4;

bool FormatAccepted(uint32_t f, bool faces) {
  switch (f) {
    case 0x601: case 0x603: case 0x801: case 0x802:
      return true;
    case 0x503: case 0x604: case 0x701:
      return !faces;  // the face detector and the scorer do not take these
    default:
      return false;
  }
}

// Planes a frame must carry, with the least pitch each needs.
bool PlanesUsable(const QSVL_OFFSCREEN& f) {
  const int32_t w = f.i32Width;
  int32_t need[3] = {0, 0, 0};
  int planes = 0;
  switch (f.u32PixelArrayFormat) {
    case 0x503: planes = 1; need[0] = 2 * w; break;
    case 0x701: planes = 1; need[0] = w; break;
    case 0x601: case 0x603: planes = 3; need[0] = w; need[1] = need[2] = w / 2; break;
    case 0x604: planes = 3; need[0] = need[1] = need[2] = w; break;
    case 0x801: case 0x802: planes = 2; need[0] = need[1] = w; break;
    default: return false;
  }
  for (int p = 0; p < planes; ++p)
    if (f.ppu8Plane[p] == nullptr || f.pi32Pitch[p] < need[p]) return false;
  return true;
}

uint32_t Low(uint32_t w) { return w & 0xFFFFu; }
uint32_t High(uint32_t w) { return w >> 16; }

// Row i of a frame table: 512 row pointers, then the rows of m floats.
const uint8_t* FrameTableRow(const uint8_t* table, int32_t cells, int32_t i) {
  return table + 4096 + static_cast<size_t>(i) * static_cast<size_t>(cells) * 4;
}

// Returns the context to the state of a fresh handle before a request,
// so that every request gives the answer a new handle would.
MERR_CODE ResetForRequest(PreprocessorContext* c) {
  ReleaseRequestState(c);
  c->referenceSet = 0;
  c->frameCount = 0;
  c->registrationFailures = 0;
  c->referencePoints = 0;
  c->scale = 0;
  c->workWidth = c->workHeight = c->halfWidth = c->halfHeight = 0;
  c->actionFlags = 0;
  c->best = 0;
  c->commonCrop = MRECT{};
  std::memset(c->validRect, 0, sizeof c->validRect);
  std::memset(c->aligned, 0, sizeof c->aligned);
  std::memset(c->ranks, 0, sizeof c->ranks);
  c->processed = 1;
  if (FaceAnalysisEnabled()) {
    if (c->faceRecords != nullptr)
      std::memset(c->faceRecords->records, 0, size_t{kFrameCapacity} * kFaceRecordBytes);
    return CreateFaceEngineZero(c);
  }
  return MERR_NONE;
}

struct MaskJob {
  int32_t first, count;
  PreprocessorContext* ctx;
  QSVL_OFFSCREEN* work1;
  QSVL_OFFSCREEN* work2;
  MMEM_POOL pool;
  void* block;
  MERR_CODE result;
};

void* MaskThreadProc(void* arg) {
  MaskJob* job = static_cast<MaskJob*>(arg);
  PreprocessorContext* c = job->ctx;
  for (int32_t f = job->first; f < job->first + job->count; ++f) {
    MERR_CODE rc = Stages().getMaskI444(job->pool, c->background, c->smallImages[f], job->work1, job->work2,
                                        nullptr, nullptr);
    if (rc != MERR_NONE) {
      job->result = rc;
      break;
    }
    ImagePreprocess_CopyImage_QOD(c->maskA[f], job->work1);
    ImagePreprocess_CopyImage_QOD(c->maskB[f], job->work2);
  }
  return nullptr;
}

void ZeroImage(QSVL_OFFSCREEN* img) {
  std::memset(img->ppu8Plane[0], 0, static_cast<size_t>(img->pi32Pitch[0]) * static_cast<size_t>(img->i32Height));
}

MERR_CODE RunMaskStage(PreprocessorContext* c, int32_t n) {
  MMEM_POOL pool = c->mainPool;
  const int32_t wh = c->halfWidth, hh = c->halfHeight;
  for (int32_t f = 0; f < n; ++f) {
    if (ImagePreprocess_CreateImage_QOD(&c->maskA[f], wh, hh, 0x701, pool) != MERR_NONE ||
        ImagePreprocess_CreateImage_QOD(&c->maskB[f], wh, hh, 0x701, pool) != MERR_NONE)
      return MERR_NO_MEMORY;
    ZeroImage(c->maskA[f]);
    ZeroImage(c->maskB[f]);
  }
  MaskJob jobs[kWorkers] = {};
  MTHREAD threads[kWorkers] = {};
  MERR_CODE rc = MERR_NONE;
  const int32_t q = n / kWorkers, r = n % kWorkers;
  const uint64_t poolBytes = 20ull * static_cast<uint64_t>(wh) * static_cast<uint64_t>(hh);
  for (int32_t i = 0; i < kWorkers && rc == MERR_NONE; ++i) {
    MaskJob& j = jobs[i];
    j.first = i * q + std::min(i, r);
    j.count = q + (r > i ? 1 : 0);
    j.ctx = c;
    if (ImagePreprocess_CreateImage_QOD(&j.work1, wh, hh, 0x701, pool) != MERR_NONE ||
        ImagePreprocess_CreateImage_QOD(&j.work2, wh, hh, 0x701, pool) != MERR_NONE ||
        (j.block = MMemAlloc(pool, poolBytes)) == nullptr || (j.pool = MMemMgrCreate(j.block, poolBytes)) == nullptr)
      rc = MERR_NO_MEMORY;
  }
  if (rc == MERR_NONE) {
    for (int32_t i = 0; i < kWorkers; ++i) {
      threads[i] = QMOR_MThreadCreate(MaskThreadProc, &jobs[i]);
      if (threads[i] == 0) break;  // the frames of unstarted workers keep empty masks
    }
    for (MTHREAD t : threads) {
      if (t == 0) continue;
      QMOR_MWaitForSingleThread(t, 0xFFFFFFFFu);
      QMOR_MThreadDestory(t);
    }
    for (const MaskJob& j : jobs)
      if (j.result != MERR_NONE && rc == MERR_NONE) rc = j.result;
  }
  for (MaskJob& j : jobs) {
    ImagePreprocess_FreeImage_QOD(&j.work1, pool);
    ImagePreprocess_FreeImage_QOD(&j.work2, pool);
    MMemMgrDestroy(j.pool);
    MMemFree(pool, j.block);
  }
  return rc;
}

struct ScorerJob {
  PreprocessorContext* ctx;
  ScorerCall call;
  MERR_CODE result;
};

void* ScorerThreadProc(void* arg) {
  ScorerJob* job = static_cast<ScorerJob*>(arg);
  job->result = Stages().runScorer(job->ctx, &job->call);
  return nullptr;
}

// Memory a request takes from the main pool; released on every exit.
struct RequestBuffers {
  MMEM_POOL pool = nullptr;
  uint8_t* action = nullptr;
  uint8_t* halvex = nullptr;
  uint8_t* buffer = nullptr;
  uint32_t* kept = nullptr;
  ~RequestBuffers() {
    MMemFree(pool, action);
    MMemFree(pool, halvex);
    MMemFree(pool, buffer);
    MMemFree(pool, kept);
  }
};

}  // namespace

MERR_CODE PrepareFrames(PreprocessorContext* c, QSVL_OFFSCREEN** frames, int32_t n) {
  if (frames == nullptr || n < 1 || n > kMaxFrames) return MERR_INVALID_PARAM;
  const bool faces = FaceAnalysisEnabled() != 0;
  for (int32_t i = 0; i < n; ++i) {
    const QSVL_OFFSCREEN* f = frames[i];
    if (f == nullptr) return MERR_INVALID_PARAM;
    if (f->u32PixelArrayFormat != frames[0]->u32PixelArrayFormat || f->i32Width != frames[0]->i32Width ||
        f->i32Height != frames[0]->i32Height)
      return MERR_INVALID_PARAM;
    if (!FormatAccepted(f->u32PixelArrayFormat, faces) || f->i32Width < 2 || f->i32Height < 2 || !PlanesUsable(*f))
      return MERR_INVALID_PARAM;
  }
  for (int32_t i = 0; i < n; ++i) {
    c->frames[i] = *frames[i];
    c->frames[i].i32Width &= ~1;
    c->frames[i].i32Height &= ~1;
    c->framePtrs[i] = &c->frames[i];
  }
  return MERR_NONE;
}

MERR_CODE RunFrameStage(PreprocessorContext* c, QSVL_OFFSCREEN** frames, int32_t n) {
  const EngineStages& s = Stages();
  MERR_CODE rc = s.faceInfoArray(c, frames, n, frames[0]->i32Width);
  if (rc == MERR_NONE && !c->referenceSet) {
    rc = s.initProcessFrame(c, frames[0], frames[0]->i32Width, frames[0]->i32Height, 1);
    if (rc == MERR_NONE) {
      c->aligned[0] = 1;
      rc = s.alignScaleImageArray(c, frames, n);
    }
  }
  c->frameCount = n;
  c->referenceSet = 1;
  return rc;
}

uint32_t BestFrameOfRecord(const uint8_t* buffer, uint32_t size) {
  auto word = [&](uint32_t i) -> uint32_t {
    if (buffer == nullptr || (uint64_t{i} + 1) * 4 > size) return 0;
    uint32_t v;
    std::memcpy(&v, buffer + 4 * i, 4);
    return v;
  };
  if (word(0) == 13) {
    // best is a kept position; list A holds the kept frames.
    const uint32_t listLength = word(3);
    if (listLength > kMaxFrames) return 0;
    const uint32_t position = word(5 + listLength);
    return position < listLength ? word(5 + position) : 0;
  }
  if (word(0) == 12) return word(4 + word(36));
  return 0;
}

namespace {

// Sizes of the request's buffer and of the parts it is made of.
struct RequestLayout {
  uint32_t action;  // the action stage's private data
  uint32_t halvex;  // the moving-object clean-up's private data
  int32_t nx, ny;   // grid nodes per row and rows
  uint64_t cells;
  uint64_t gridBytes;
  uint64_t body;  // grid area and face records
  uint64_t bufferBytes;
};

RequestLayout MeasureRequest(PreprocessorContext* c, int32_t n) {
  const EngineStages& st = Stages();
  RequestLayout l{};
  l.action = st.actionPrivateDataSize(c);
  l.halvex = st.halvexPrivateDataSize(c);
  l.nx = GridNodesPerRow(c);
  l.ny = GridNodeRows(c);
  l.cells = static_cast<uint64_t>(l.nx) * static_cast<uint64_t>(l.ny);
  l.gridBytes = uint64_t{static_cast<uint32_t>(n)} * l.cells * 8;
  l.body = uint64_t{static_cast<uint32_t>(n)} * kFaceRecordBytes + l.gridBytes;
  l.bufferBytes = kRecordReserve + l.body + kDirectoryBytes + l.halvex + l.action;
  return l;
}

// The private data blocks, the output buffer and the kept list, in that
// order, from the main pool.
MERR_CODE AllocateRequestBuffers(const RequestLayout& l, RequestBuffers* mem) {
  if (l.bufferBytes > UINT32_MAX) return MERR_NO_MEMORY;
  if (l.action > 0 && (mem->action = static_cast<uint8_t*>(MMemAlloc(mem->pool, l.action))) == nullptr)
    return MERR_NO_MEMORY;
  if (l.halvex > 0) {
    if ((mem->halvex = static_cast<uint8_t*>(MMemAlloc(mem->pool, l.halvex))) == nullptr) return MERR_NO_MEMORY;
    std::memset(mem->halvex, 0, l.halvex);
  }
  mem->buffer = static_cast<uint8_t*>(MMemAlloc(mem->pool, l.bufferBytes));
  mem->kept = static_cast<uint32_t*>(MMemAlloc(mem->pool, 1024));
  if (mem->buffer == nullptr || mem->kept == nullptr) return MERR_NO_MEMORY;
  std::memset(mem->buffer, 0, static_cast<size_t>(l.bufferBytes));
  std::memset(mem->kept, 0, 1024);
  return MERR_NONE;
}

// The first record's fixed fields and the analysis block header.
void StartOutputRecord(const PreprocessorContext* c, int32_t n, const RequestLayout& l, uint32_t* listC,
                       uint32_t* listD, OutputRecordFields* rec) {
  rec->type = 13;
  rec->recordSize = kRecordReserve;
  rec->totalSize = static_cast<uint32_t>(l.bufferBytes);
  rec->listCLength = 5;
  rec->listC = listC;
  rec->listDLength = 5;
  rec->listDSecondLength = 5;
  rec->listD = listD;
  const uint32_t header[8] = {1u, static_cast<uint32_t>(n), static_cast<uint32_t>(c->workWidth),
                              static_cast<uint32_t>(c->workHeight), static_cast<uint32_t>(l.nx),
                              static_cast<uint32_t>(l.ny), static_cast<uint32_t>(c->gridLog2),
                              static_cast<uint32_t>(c->processed)};
  std::memcpy(rec->header, header, sizeof header);
}

// The rectangle every frame's valid area covers, in half-size pixels.
MRECT CommonCrop(const PreprocessorContext* c, int32_t n) {
  MRECT crop{0, 0, c->halfWidth, c->halfHeight};
  if (n >= 2) {
    for (int32_t f = 1; f < n; ++f) {
      const MRECT& v = c->validRect[f];
      crop.left = std::max(crop.left, v.left / 2 + 4);
      crop.top = std::max(crop.top, v.top / 2 + 4);
      crop.right = std::min(crop.right, v.right / 2 - 4);
      crop.bottom = std::min(crop.bottom, v.bottom / 2 - 4);
    }
  }
  return crop;
}

// The frames of the action list (low halves) or the sequence list (high
// halves), each counted as kept; returns the middle frame.
uint32_t CollectSequence(uint32_t flags, uint32_t count, const uint32_t* actions, int32_t L, uint32_t* sequence,
                         uint32_t* counts) {
  if (flags & 1u)
    for (uint32_t i = 0; i < count; ++i) {
      sequence[i] = Low(actions[i]);
      if (sequence[i] < static_cast<uint32_t>(L)) counts[sequence[i]]++;
    }
  if (flags & 2u)
    for (uint32_t i = 0; i < count; ++i) {
      sequence[i] = High(actions[i]);
      if (sequence[i] < static_cast<uint32_t>(L)) counts[sequence[i]]++;
    }
  return (flags & 3u) ? sequence[count / 2] : 0;
}

// Runs the scorer on a thread of its own over the analysis block.
MERR_CODE RunScorerStage(PreprocessorContext* c, int32_t L, int32_t S, uint32_t flags, uint8_t* buffer,
                         uint64_t body, uint32_t* ranks, uint32_t* best) {
  c->actionFlags = flags;
  if (flags != 0) Stages().setMoveObjectInfo(c);
  ScorerJob job{c, {c->framePtrs, L, ranks, S, best, buffer + kHeaderOffset, static_cast<uint32_t>(32 + body)},
                MERR_NONE};
  MTHREAD t = QMOR_MThreadCreate(ScorerThreadProc, &job);
  if (t == 0) return MERR_THREAD_CREATE;
  QMOR_MWaitForSingleThread(t, 0xFFFFFFFFu);
  QMOR_MThreadDestory(t);
  return job.result;
}

// The features the request offers; a burst whose registration failed or
// whose frames lost too much of their area offers only the selection.
uint32_t FeatureMask(const PreprocessorContext* c, int32_t n, uint32_t flags, uint32_t manyMoving) {
  uint32_t mask = 1;
  if (flags & 1u) mask = 9;
  if (flags & 2u) mask += 48;
  if (manyMoving) mask += 64;
  if (c->registrationFailures >= 3) mask = 1;
  if (n / 2 > 1) {
    int32_t poor = 0;
    for (int32_t f = 1; f < n / 2; ++f) {
      const MRECT& v = c->validRect[f];
      if (int64_t{v.right / 2 - v.left / 2 - 8} * 10 < int64_t{9} * c->halfWidth ||
          int64_t{v.bottom / 2 - v.top / 2 - 8} * 10 < int64_t{9} * c->halfHeight)
        ++poor;
    }
    if (poor >= 5) mask = 1;
  }
  return mask;
}

// The frame lists of a request, in the burst's numbering until renumbered.
struct RequestLists {
  uint32_t counts[kMaxFrames] = {}, ranks[kMaxFrames] = {};
  uint32_t listC[5] = {}, listD[10] = {}, actions[kMaxActionWords] = {}, newPositions[kMaxActionWords] = {};
  uint32_t sequence[kMaxActionWords] = {};
  uint32_t listA[kMaxFrames] = {};
};

// Lists the kept frames (those counted at least once) and renumbers every
// frame number of the lists to kept positions; fills the record's lists.
void RenumberToKept(int32_t L, int32_t S, uint32_t count, uint32_t best, uint32_t middle, uint32_t* kept,
                    RequestLists* lists, OutputRecordFields* rec) {
  uint32_t remap[kMaxFrames] = {};
  uint32_t K = 0;
  for (int32_t f = 0; f < L; ++f) {
    remap[f] = K;
    if (lists->counts[f] > 0) kept[K++] = static_cast<uint32_t>(f);
  }
  auto renumber = [&](uint32_t v) { return v < static_cast<uint32_t>(L) ? remap[v] : v; };
  for (int32_t i = 0; i < S; ++i) lists->ranks[i] = renumber(lists->ranks[i]);
  for (uint32_t& v : lists->listC) v = renumber(v);
  for (int i = 0; i < 5; ++i) lists->listD[i] = renumber(lists->listD[i]);
  for (uint32_t i = 0; i < count; ++i) {
    lists->actions[i] = renumber(Low(lists->actions[i])) | (renumber(High(lists->actions[i])) << 16);
    lists->sequence[i] = renumber(lists->sequence[i]);
  }
  std::memcpy(lists->listA, kept, K * 4);
  rec->listALength = static_cast<uint32_t>(L);
  rec->keptCount = K;
  rec->listA = lists->listA;
  rec->best = renumber(best);
  rec->rankCount = static_cast<uint32_t>(S);
  rec->ranks = lists->ranks;
  rec->actionCount = count;
  rec->actions = lists->actions;
  rec->newPositions = lists->newPositions;
  rec->sequenceCount = count;
  rec->sequence = lists->sequence;
  rec->middle = renumber(middle);
}

// The final record, then the face records, the grid displacements and the
// directory of private data blocks packed behind it. Returns the total size.
MERR_CODE CompactBuffer(const PreprocessorContext* c, int32_t n, const RequestLayout& l, const RequestBuffers& mem,
                        const uint8_t* faceArea, OutputRecordFields* rec, uint64_t* totalOut) {
  const uint32_t P = l.halvex, A = l.action;
  const uint32_t R = OutputRecordSize(*rec);
  if (R > kRecordReserve) return MERR_INVALID_PARAM;
  const uint64_t total = R + l.body + kDirectoryBytes + P + A;
  rec->recordSize = R;
  rec->totalSize = static_cast<uint32_t>(total);
  uint8_t* buf = mem.buffer;
  std::memmove(buf + R + l.gridBytes, faceArea, static_cast<size_t>(n) * kFaceRecordBytes);
  WriteOutputRecord(*rec, buf);
  const size_t gridRow = static_cast<size_t>(l.cells) * 4;
  for (int32_t f = 0; f < n; ++f) {
    uint8_t* dx = buf + R + f * gridRow;
    uint8_t* dy = buf + R + static_cast<size_t>(n) * gridRow + f * gridRow;
    if (c->gridDx) std::memcpy(dx, FrameTableRow(c->gridDx, static_cast<int32_t>(l.cells), f), gridRow);
    else std::memset(dx, 0, gridRow);
    if (c->gridDy) std::memcpy(dy, FrameTableRow(c->gridDy, static_cast<int32_t>(l.cells), f), gridRow);
    else std::memset(dy, 0, gridRow);
  }
  uint8_t* dir = buf + R + l.body;
  std::memset(dir, 0, kDirectoryBytes + P);
  const uint32_t halvexOffset = static_cast<uint32_t>(R + l.body + kDirectoryBytes);
  if (P > 0) {
    PutU32(dir + 12, 1);
    PutU32(dir + 16, halvexOffset);
    PutU32(dir + 20, P);
    std::memcpy(buf + halvexOffset, mem.halvex, P);
  }
  if (A > 0) {
    PutU32(dir + 24, 1);
    PutU32(dir + 28, halvexOffset + P);
    PutU32(dir + 32, A);
    std::memcpy(buf + halvexOffset + P, mem.action, A);
  }
  *totalOut = total;
  return MERR_NONE;
}

}  // namespace

MERR_CODE RunRequest(PreprocessorContext* c, QSVL_OFFSCREEN** frames, int32_t n, PREPROCESSOR_OUTPUT* output) {
  const EngineStages& st = Stages();
  const bool faces = FaceAnalysisEnabled() != 0;
  if (frames == nullptr || n < 1 || n > kMaxFrames) return MERR_INVALID_PARAM;
  MERR_CODE rc = PrepareFrames(c, frames, n);
  if (rc != MERR_NONE) return rc;
  if (c->referenceSet || c->frameCount > 0 || c->lastOutput.buffer != nullptr) {
    rc = ResetForRequest(c);
    if (rc != MERR_NONE) return rc;
  }
  const int32_t L = std::min(n, kMaxFrames);
  int32_t S = c->wanted > 0 ? c->wanted : kMaxSelection;
  S = std::min(std::min(S, n), kMaxSelection);

  rc = RunFrameStage(c, c->framePtrs, n);
  if (rc != MERR_NONE) return rc;

  RequestBuffers mem;
  mem.pool = c->mainPool;
  const RequestLayout layout = MeasureRequest(c, n);
  rc = AllocateRequestBuffers(layout, &mem);
  if (rc != MERR_NONE) return rc;
  RequestLists lists;

  // The face records wait in the analysis block behind the grid area.
  OutputRecordFields rec{};
  StartOutputRecord(c, n, layout, lists.listC, lists.listD, &rec);
  uint8_t* faceArea = mem.buffer + kRecordReserve + layout.gridBytes;
  const bool haveFaces = faces && c->faceRecords != nullptr;
  if (haveFaces) std::memcpy(faceArea, c->faceRecords->records, static_cast<size_t>(n) * kFaceRecordBytes);

  // Face engine 0 has done its work.
  if (faces) ReleaseFaceEngineZero(c);

  WriteOutputRecord(rec, mem.buffer);
  for (int k = 0; k < 8; ++k) PutU32(mem.buffer + kHeaderOffset + 4 * k, rec.header[k]);

  rc = st.backImageBatch(c->codebook, c->smallImages, L, c->background);
  if (rc != MERR_NONE) return rc;

  const MRECT crop = CommonCrop(c, n);
  c->commonCrop = crop;

  rc = RunMaskStage(c, n);
  if (rc != MERR_NONE) return rc;

  // Action and sequence selection (its own result is not a request failure).
  uint32_t count = kMaxActionWords, flags = 0, manyMoving = 0;
  st.actionSelect(c, mem.action, lists.actions, lists.newPositions, &count, crop, &flags, &manyMoving);
  count = std::min<uint32_t>(count, kMaxActionWords);
  const uint32_t middle = CollectSequence(flags, count, lists.actions, L, lists.sequence, lists.counts);

  uint32_t best = 0;
  if (faces) {
    rc = RunScorerStage(c, L, S, flags, mem.buffer, layout.body, lists.ranks, &best);
    if (rc != MERR_NONE) return rc;
  }

  // The selection counts as kept.
  for (int32_t i = 0; i < S; ++i)
    if (lists.ranks[i] < static_cast<uint32_t>(L)) lists.counts[lists.ranks[i]]++;

  const uint32_t mask = FeatureMask(c, n, flags, manyMoving);
  rec.header[0] = mask;

  // The selection in the burst's own numbering.
  c->best = best;
  for (int32_t i = 0; i < S; ++i) c->ranks[i] = lists.ranks[i];

  RenumberToKept(L, S, count, best, middle, mem.kept, &lists, &rec);
  uint64_t total = 0;
  rc = CompactBuffer(c, n, layout, mem, faceArea, &rec, &total);
  if (rc != MERR_NONE) return rc;

  // Output; the buffer and the kept list now belong to the context.
  const uint32_t K = rec.keptCount;
  output->pBuffer = mem.buffer;
  output->u32Size = static_cast<uint32_t>(total);
  output->u32FeatureMask = mask;
  output->pu32KeptList = mem.kept;
  output->u32KeptCount = K;
  c->lastOutput = LastOutput{mem.buffer, static_cast<uint32_t>(total), mask, mem.kept, K};
  mem.buffer = nullptr;
  mem.kept = nullptr;
  return MERR_NONE;
}

}  // namespace opta_engine

// CLogicWrapper: the parameter copy, the engine's arena and handle, one
// request per Process call and the result callback.
#include "logic_wrapper.h"

#include "app_log.h"
#include "platform/mmem.h"
#include "photo_decode.h"

#include <cstring>
#include <new>

namespace opta_app {

namespace {

// Takes one burst of photos through the selection engine. Init deep-copies the caller's
// parameters, creates the photo decoder when the mode needs one, then starts the engine inside a
// heap arena. Process collects image descriptors and blur records from the decoder or from caller
// memory, has the engine pick the best frames and passes the answer to the callback. The members
// own these resources, and a null pointer marks a stage that is not set up, which lets Init,
// FailInit and Uninit work from partial states.
constexpr int64_t kMaxPhotos = 1 << 20;  // far above any burst; keeps the copies' sizes in range

// A count of zero or less still allocates one slot, so a null result means only that memory ran
// out. The zero fill lets UnInitParams recognise entries that were not reached.
char** AllocPathArray(int64_t n) {
  const uint64_t bytes = static_cast<uint64_t>(n > 0 ? n : 1) * sizeof(char*);
  char** a = static_cast<char**>(MMemAlloc(nullptr, bytes));
  if (a != nullptr) MMemSet(a, 0, bytes);
  return a;
}

// The zero fill makes a path that is never copied into read as an empty string.
char* AllocPath() {
  char* p = static_cast<char*>(MMemAlloc(nullptr, kPathSize));
  if (p != nullptr) MMemSet(p, 0, kPathSize);
  return p;
}

// strncpy writes no terminator when the source fills the limit, so the last byte is set by hand;
// longer paths are cut to kPathSize - 1 characters. A null source leaves dst as it was.
void CopyPath(char* dst, const char* src) {
  if (src == nullptr) return;
  std::strncpy(dst, src, kPathSize - 1);
  dst[kPathSize - 1] = '\0';
}

// Keeps null away from the %s in the log. The index is not checked, so the caller must stay below
// the photo count.
const char* PathOrEmpty(char** paths, int64_t i) {
  return (paths != nullptr && paths[i] != nullptr) ? paths[i] : "";
}

}  // namespace

// The members have no initialisers, and the later null tests depend on this reset.
CLogicWrapper::CLogicWrapper() { ResetAll(); }

CLogicWrapper::~CLogicWrapper() { Uninit(); }

// Overwrites pointers without freeing them, so whatever they own must be released first. The
// callback and instance record are dropped too and must be set again after Uninit for answers to
// be delivered.
void CLogicWrapper::ResetAll() {
  m_pInitParam = nullptr;
  m_pGlobal = nullptr;
  m_pfnCallback = nullptr;
  m_pPhotoDecode = nullptr;
  m_pInputImg = nullptr;
  m_pBlurData = nullptr;
  hPreprocess = nullptr;
  m_pArena = nullptr;
  m_stArenaDesc = PREPROCESSOR_INIT_PARAM{};
}

// Frees the strings before the arrays that lead to them, then clears the record, whose own memory
// stays with the caller. The null tests let it take a copy that Init only half built, as long as
// m_lPhotoCount does not exceed the array lengths.
void CLogicWrapper::UnInitParams(tag_INIT_PARAMETER* rec) {
  if (rec == nullptr) {
    OPTA_LOGE("InitParamsUninit MNull == pInit_Params!");
    return;
  }
  OPTA_LOGD("CLogicWrapper::UnInitParams step 1");
  for (int64_t i = 0; i < rec->m_lPhotoCount; ++i) {
    if (rec->m_ppInputPath != nullptr && rec->m_ppInputPath[i] != nullptr) {
      OPTA_LOGD("CLogicWrapper::UnInitParams step 2");
      MMemFree(nullptr, rec->m_ppInputPath[i]);
      OPTA_LOGD("CLogicWrapper::UnInitParams step 3");
    }
    if (rec->m_ppBinOutPath != nullptr && rec->m_ppBinOutPath[i] != nullptr) {
      OPTA_LOGD("CLogicWrapper::UnInitParams step 4");
      MMemFree(nullptr, rec->m_ppBinOutPath[i]);
      OPTA_LOGD("CLogicWrapper::UnInitParams step 5");
    }
  }
  if (rec->m_ppInputPath != nullptr) {
    OPTA_LOGD("CLogicWrapper::UnInitParams step 6");
    MMemFree(nullptr, rec->m_ppInputPath);
    OPTA_LOGD("CLogicWrapper::UnInitParams step 7");
  }
  if (rec->m_ppBinOutPath != nullptr) {
    OPTA_LOGD("CLogicWrapper::UnInitParams step 8");
    MMemFree(nullptr, rec->m_ppBinOutPath);
    OPTA_LOGD("CLogicWrapper::UnInitParams step 9");
  }
  // With the count and both array pointers zeroed, a second call on the same record frees nothing.
  MMemSet(rec, 0, sizeof *rec);
  OPTA_LOGD("CLogicWrapper::UnInitParams step 10");
}

// Walks the decoder's own arrays instead of m_pInputImg and m_pBlurData, so it does not depend on
// what Processing handed out. It has to run while the decoder still exists.
void CLogicWrapper::ReleaseDecodedPhotos() {
  if (m_pPhotoDecode == nullptr) return;
  QSVL_OFFSCREEN* images = m_pPhotoDecode->Images();
  PREPROCESSOR_BLUR_DATA* blur = m_pPhotoDecode->BlurData();
  for (int64_t i = 0; i < m_pPhotoDecode->PhotoCount(); ++i) {
    if (images != nullptr && images[i].ppu8Plane[0] != nullptr) {
      OPTA_LOGD("CLogicWrapper::Uninit m_pInputImg[%d].ppu8Plane[0]", static_cast<int>(i));
      MMemFree(nullptr, images[i].ppu8Plane[0]);
      images[i].ppu8Plane[0] = nullptr;
      images[i].ppu8Plane[1] = nullptr;
    }
    if (blur != nullptr && blur[i].pBuf != nullptr) {
      OPTA_LOGD("CLogicWrapper::Uninit m_pBlurData[%d].pBuf", static_cast<int>(i));
      MMemFree(nullptr, blur[i].pBuf);
      blur[i].pBuf = nullptr;
      blur[i].size = 0;
    }
  }
}

// Common undo path for Init; it hands the code back so that callers can return it directly. The
// engine is shut down before its arena is freed, and the decoder goes before the parameter copy it
// was given. Callback and instance record stay set, unlike after ResetAll.
long CLogicWrapper::FailInit(long code) {
  PREPROCESSOR_UnInit(&hPreprocess);
  MMemFree(nullptr, m_pArena);
  m_pArena = nullptr;
  m_stArenaDesc = PREPROCESSOR_INIT_PARAM{};
  if (m_pPhotoDecode != nullptr) {
    m_pPhotoDecode->Uninit();
    delete m_pPhotoDecode;
    m_pPhotoDecode = nullptr;
  }
  if (m_pInitParam != nullptr) {
    UnInitParams(m_pInitParam);
    MMemFree(nullptr, m_pInitParam);
    m_pInitParam = nullptr;
  }
  return code;
}

// Each stage is skipped when its pointer is already set. A repeated Init therefore keeps the first
// parameter copy and ignores the contents of the new param.
long CLogicWrapper::Init(const tag_INIT_PARAMETER* param) {
  if (param == nullptr) {
    OPTA_LOGE("CLogicWrapper::Init pInitParam = MNull!");
    return MERR_INVALID_PARAM;
  }
  if (m_pInitParam == nullptr) {
    // A count of 1048576 passes and 1048577 is refused before anything is allocated. A negative
    // count passes too: the arrays get one slot each and the copy loop does not run.
    if (param->m_lPhotoCount > kMaxPhotos) return MERR_INVALID_PARAM;
    m_pInitParam = static_cast<tag_INIT_PARAMETER*>(MMemAlloc(nullptr, sizeof(tag_INIT_PARAMETER)));
    if (m_pInitParam == nullptr) {
      OPTA_LOGE("CLogicWrapper::Init m_pInitParam MMemAlloc error!");
      return FailInit(MERR_NO_MEMORY);
    }
    MMemCpy(m_pInitParam, param, sizeof *param);
    // The dump path is copied as raw bytes and may arrive unterminated; it is logged with %s just
    // below.
    m_pInitParam->m_szDumpPath[kPathSize - 1] = '\0';
    // The flat copy also brought the caller's array pointers. Unless they are cleared here, a
    // failure below would make UnInitParams free the caller's memory.
    m_pInitParam->m_ppInputPath = nullptr;
    m_pInitParam->m_ppBinOutPath = nullptr;
    const int64_t n = m_pInitParam->m_lPhotoCount;
    OPTA_LOGD("CLogicWrapper::Init m_bDump = %d, m_bLog = %d, dumpPath = %s, photoCount = %d",
              static_cast<int>(m_pInitParam->m_bDump), static_cast<int>(m_pInitParam->m_bLog),
              m_pInitParam->m_szDumpPath, static_cast<int>(n));
    // Until the arrays exist, the copy must not claim entries it lacks.
    m_pInitParam->m_lPhotoCount = 0;
    m_pInitParam->m_ppInputPath = AllocPathArray(n);
    if (m_pInitParam->m_ppInputPath == nullptr) {
      OPTA_LOGE("GetInitInputConfig m_pInitParam MERR_NO_MEMORY");
      return FailInit(MERR_NO_MEMORY);
    }
    m_pInitParam->m_ppBinOutPath = AllocPathArray(n);
    if (m_pInitParam->m_ppBinOutPath == nullptr) {
      OPTA_LOGE("CLogicWrapper::Init m_ppBinOutPath MERR_NO_MEMORY");
      return FailInit(MERR_NO_MEMORY);
    }
    // Both arrays now exist and are zeroed, so cleanup may walk all n entries. If allocation fails
    // at i = 3 of 5, entry 4 is still null and is skipped.
    m_pInitParam->m_lPhotoCount = n;
    for (int64_t i = 0; i < n; ++i) {
      // Both results are stored before either is tested, so when one allocation fails FailInit
      // still finds and frees the other.
      m_pInitParam->m_ppInputPath[i] = AllocPath();
      m_pInitParam->m_ppBinOutPath[i] = AllocPath();
      if (m_pInitParam->m_ppInputPath[i] == nullptr || m_pInitParam->m_ppBinOutPath[i] == nullptr)
        return FailInit(MERR_NO_MEMORY);
      if (param->m_ppInputPath != nullptr) CopyPath(m_pInitParam->m_ppInputPath[i], param->m_ppInputPath[i]);
      if (param->m_ppBinOutPath != nullptr && param->m_ppBinOutPath[i] != nullptr &&
          param->m_ppBinOutPath[i][0] != '\0')
        CopyPath(m_pInitParam->m_ppBinOutPath[i], param->m_ppBinOutPath[i]);
      OPTA_LOGD("CLogicWrapper::Init inputPath[%d] = %s, outputPath[%d] = %s", static_cast<int>(i),
                m_pInitParam->m_ppInputPath[i], static_cast<int>(i), m_pInitParam->m_ppBinOutPath[i]);
    }
  }
  if (m_pInitParam->mModeSelect == kModeJpegPaths && m_pPhotoDecode == nullptr) {
    m_pPhotoDecode = new (std::nothrow) CPhotoDecode();
    if (m_pPhotoDecode == nullptr) return FailInit(MERR_NO_MEMORY);
    StepTimer timer("CLogicWrapper::Init m_pPhotoDecode->Init");
    const MERR_CODE rc = m_pPhotoDecode->Init(m_pInitParam);
    timer.Done();
    if (rc != MERR_NONE) {
      OPTA_LOGE("CLogicWrapper::Init m_pPhotoDecode->Init error, ret = %ld", static_cast<long>(rc));
      // The decoder's own code is only logged; the caller gets MERR_NO_MEMORY whatever the cause.
      return FailInit(MERR_NO_MEMORY);
    }
  }

  PREPROCESSOR_VERSION version{};
  PREPROCESSOR_GetVersion(&version);
  OPTA_LOG_ALWAYS("The preprocessor version = %s", version.pcVersion != nullptr ? version.pcVersion : "");

  // The arena takes 0x9600000 bytes, which is 150 MiB, and a repeated Init reuses it.
  if (m_pArena == nullptr) {
    m_pArena = MMemAlloc(nullptr, kArenaSize);
    if (m_pArena == nullptr) return FailInit(MERR_NO_MEMORY);
  }
  m_stArenaDesc = PREPROCESSOR_INIT_PARAM{m_pArena, kArenaSize, 0, 0};
  if (hPreprocess != nullptr) return MERR_NONE;  // a second Init keeps the running engine
  StepTimer timer("CLogicWrapper::Init PREPROCESSOR_Init");
  const MERR_CODE rc = PREPROCESSOR_Init(&hPreprocess, &m_stArenaDesc);
  timer.Done();
  OPTA_LOGD("CLogicWrapper::Init PREPROCESSOR_Init ret = %ld", static_cast<long>(rc));
  if (rc == MERR_NONE) return MERR_NONE;
  OPTA_LOGE("CLogicWrapper::Init PREPROCESSOR_Init error, ret = %ld", static_cast<long>(rc));
  return FailInit(static_cast<long>(rc));
}

// Needs a successful Init. The callback runs synchronously and only on success; on failure the
// caller learns of it from the return value alone.
long CLogicWrapper::Process() {
  if (m_pInitParam == nullptr || hPreprocess == nullptr) return MERR_BAD_STATE;
  const int64_t n = m_pInitParam->m_lPhotoCount;

  // One photo leaves nothing to choose, so neither decoder nor engine runs and the answer is index
  // 0 with a selection of length 1. The array is freed once the callback returns, so the receiver
  // must copy what it wants to keep.
  if (n == 1) {
    int* best = static_cast<int*>(MMemAlloc(nullptr, sizeof(int)));
    if (best == nullptr) {
      OPTA_LOGE("CLogicWrapper::Process MMemAlloc pi32BestArray error!");
      return MERR_NO_MEMORY;
    }
    best[0] = 0;
    if (m_pfnCallback != nullptr && m_pGlobal != nullptr) m_pfnCallback(m_pGlobal, 1, 0, 1, best);
    MMemFree(nullptr, best);
    return MERR_NONE;
  }

  const int32_t mode = m_pInitParam->mModeSelect;
  // Another mode gives the descriptors no source at all.
  if (mode != kModeFramesInMemory && mode != kModeJpegPaths) return MERR_INVALID_PARAM;
  // An empty burst reaches the engine with no descriptors, which it refuses.
  const int64_t count = n > 0 ? n : 0;

  long result = MERR_NONE;
  QSVL_OFFSCREEN** frames =
      static_cast<QSVL_OFFSCREEN**>(MMemAlloc(nullptr, static_cast<uint64_t>(count > 0 ? count : 1) * sizeof(void*)));
  if (frames == nullptr) {
    OPTA_LOGE("CLogicWrapper::Process ppOffscreens malloc error, ret = %ld", static_cast<long>(MERR_NO_MEMORY));
    return MERR_NO_MEMORY;
  }
  // The cleanup loop visits all count entries, so those not yet allocated must be null.
  MMemSet(frames, 0, static_cast<uint64_t>(count > 0 ? count : 1) * sizeof(void*));
  const QSVL_OFFSCREEN* source = nullptr;
  if (mode == kModeJpegPaths) {
    if (m_pPhotoDecode == nullptr) {
      MMemFree(nullptr, frames);
      return MERR_BAD_STATE;
    }
    // A new request replaces the frames and blur records of the last one.
    ReleaseDecodedPhotos();
    m_pInputImg = nullptr;
    m_pBlurData = nullptr;
    StepTimer timer("CLogicWrapper::Process m_pPhotoDecode->Processing");
    const MERR_CODE rc = m_pPhotoDecode->Processing(&m_pInputImg, &m_pBlurData);
    timer.Done();
    if (rc != MERR_NONE) {
      OPTA_LOGE("CLogicWrapper::Process m_pPhotoDecode->Processing error, ret = %ld", static_cast<long>(rc));
      MMemFree(nullptr, frames);
      return rc;
    }
    OPTA_LOGD("CLogicWrapper::Process m_pBlurData = %p", static_cast<void*>(m_pBlurData));
    source = m_pInputImg;
  } else
  {
    // In this mode the addresses arrive as integers in the parameters. The memory stays the
    // caller's, must hold count descriptors and has to remain valid until Process returns.
    m_pBlurData = reinterpret_cast<PREPROCESSOR_BLUR_DATA*>(static_cast<intptr_t>(m_pInitParam->mRawBlurPtr));
    source = reinterpret_cast<const QSVL_OFFSCREEN*>(static_cast<intptr_t>(m_pInitParam->mRawImgPtr));
  }

  // Declared ahead of the first goto, because C++ forbids a jump past an initialisation into its
  // scope. The braces around the timers and rc below serve the same rule.
  int32_t wanted = 0;
  int* selection = nullptr;
  uint32_t best = 0;
  for (int64_t i = 0; i < count; ++i) {
    frames[i] = static_cast<QSVL_OFFSCREEN*>(MMemAlloc(nullptr, sizeof(QSVL_OFFSCREEN)));
    if (frames[i] == nullptr) {
      OPTA_LOGE("CLogicWrapper::Process ppOffscreens[%d] malloc error, ret = %ld", static_cast<int>(i),
                static_cast<long>(MERR_NO_MEMORY));
      result = MERR_NO_MEMORY;
      goto done;
    }
    // Copies the descriptor only; its plane pointers still refer to the source's pixels. That is
    // why cleanup frees the descriptors and no planes.
    MMemCpy(frames[i], &source[i], sizeof(QSVL_OFFSCREEN));
  }

  // The smaller of burst size and kSelectionSize: 20 photos ask for 8, 3 ask for 3 and an empty
  // burst asks for 0.
  wanted = static_cast<int32_t>(count < kSelectionSize ? count : kSelectionSize);
  {
    StepTimer timer("CLogicWrapper::Process PREPROCESSOR_SetPreprocessorBlurData");
    const MERR_CODE rc = PREPROCESSOR_SetPreprocessorBlurData(hPreprocess, m_pBlurData);
    timer.Done();
    if (rc != MERR_NONE) {
      OPTA_LOGE("CLogicWrapper::Process PREPROCESSOR_SetPreprocessorBlurData error, ret = %ld", static_cast<long>(rc));
      result = rc;
      goto done;
    }
  }
  OPTA_LOGD("CLogicWrapper::Process m_pInitParam->m_lPhotoCount = %ld, i32OptasnapCount = %d", static_cast<long>(n),
            wanted);

  selection = static_cast<int*>(MMemAlloc(nullptr, static_cast<uint64_t>(wanted > 0 ? wanted : 1) * sizeof(int)));
  if (selection == nullptr) {
    OPTA_LOGE("CLogicWrapper::Process MMemAlloc pi32BestArray error!");
    result = MERR_NO_MEMORY;
    goto done;
  }
  MMemSet(selection, 0, static_cast<uint64_t>(wanted > 0 ? wanted : 1) * sizeof(int));
  // Starts as 0xFFFFFFFF, so an index the engine leaves unwritten reaches the callback as -1.
  best = static_cast<uint32_t>(-1);
  OPTA_LOGD("CLogicWrapper::Process hPreprocess = %p", hPreprocess);
  {
    StepTimer timer("CLogicWrapper::Process PREPROCESSOR_GetOptasnapArray");
    const MERR_CODE rc = PREPROCESSOR_GetOptasnapArray(hPreprocess, frames, static_cast<int32_t>(count), wanted,
                                                       reinterpret_cast<uint32_t*>(selection), &best);
    OPTA_LOGD("CLogicWrapper::Process PREPROCESSOR_GetOptasnapArray = %ld", static_cast<long>(rc));
    timer.Done();
    if (rc != MERR_NONE) {
      OPTA_LOGE("CLogicWrapper::Process PREPROCESSOR_GetOptasnapArray error, ret = %ld", static_cast<long>(rc));
      result = rc;
      goto done;
    }
  }
  OPTA_LOGD("CLogicWrapper::Process i32BestIndex = %d", static_cast<int>(best));
  for (int32_t i = 0; i < wanted; ++i)
    OPTA_LOGD("CLogicWrapper::Process  pi32BestArray[%d] = %d, path = %s", i, selection[i],
              PathOrEmpty(m_pInitParam->m_ppInputPath, i));
  // The step through int32_t keeps -1 intact; widening the unsigned value straight to a 64-bit
  // long would give 4294967295.
  if (m_pfnCallback != nullptr && m_pGlobal != nullptr)
    m_pfnCallback(m_pGlobal, 1, static_cast<long>(static_cast<int32_t>(best)), wanted, selection);

// Early jumps arrive with selection null and perhaps null entries in frames, and these go to
// MMemFree as they are. Decoded pixels and blur records stay until the next request or Uninit.
done:
  MMemFree(nullptr, selection);
  for (int64_t i = 0; i < count; ++i) MMemFree(nullptr, frames[i]);
  MMemFree(nullptr, frames);
  return result;
}

long CLogicWrapper::Uninit() {
  OPTA_LOGD("CLogicWrapper::Uninit step 1");
  PREPROCESSOR_UnInit(&hPreprocess);
  OPTA_LOGD("CLogicWrapper::Uninit step 2");
  MMemFree(nullptr, m_pArena);
  m_pArena = nullptr;
  // Steps 3 and 4 free the decoded frames and blur records of input mode
  // 1; in mode 2 they belong to the Java side and nothing is freed.
  OPTA_LOGD("CLogicWrapper::Uninit step 3");
  // Must come before the decoder is deleted below, since the arrays it walks are reached through
  // the decoder.
  ReleaseDecodedPhotos();
  OPTA_LOGD("CLogicWrapper::Uninit step 4");
  OPTA_LOGD("CLogicWrapper::Uninit step 5");
  if (m_pPhotoDecode != nullptr) {
    m_pPhotoDecode->Uninit();
    OPTA_LOGD("CLogicWrapper::Uninit step 6");
    delete m_pPhotoDecode;
    OPTA_LOGD("CLogicWrapper::Uninit step 7");
    m_pPhotoDecode = nullptr;
  }
  OPTA_LOGD("CLogicWrapper::Uninit step 8");
  if (m_pInitParam != nullptr) {
    UnInitParams(m_pInitParam);
    MMemFree(nullptr, m_pInitParam);
  }
  OPTA_LOGD("CLogicWrapper::Uninit step 9");
  // Clears what the steps above left set, including the pointer to the parameter record just
  // freed.
  ResetAll();
  OPTA_LOGD("CLogicWrapper::Uninit step 10");
  return MERR_NONE;
}

// Walks the record with a cursor counted in 32-bit words; leftover bytes are ignored, so a size of
// 10 gives 2 words. The lists point into record, which must outlive h. A short record does not
// stop the walk: it returns 0 with h partly filled.
long CLogicWrapper::DecodePreprocessorData(const void* record, uint64_t size, DataHeader* h) {
  if (record == nullptr || h == nullptr) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(record);
  const uint64_t words = size / 4;
  uint64_t at = 0;
  bool ok = true;
  // memcpy reads the word without any alignment demand. Past the end it yields 0 and marks the
  // whole decode as failed.
  auto word = [&]() -> uint32_t {
    if (at >= words) {
      ok = false;
      return 0;
    }
    uint32_t v;
    std::memcpy(&v, bytes + 4 * at, 4);
    ++at;
    return v;
  };
  // Comparing with words - at avoids a sum that could wrap. With 20 words and the cursor at 5, a
  // count of 16 exceeds the 15 left; the cursor then jumps to the end so that later reads fail as
  // well.
  auto list = [&](uint64_t count) -> const uint32_t* {
    if (count > words - at || at > words) {
      ok = false;
      at = words;
      return nullptr;
    }
    const uint32_t* p = reinterpret_cast<const uint32_t*>(bytes + 4 * at);
    at += count;
    return p;
  };
  std::memset(h, 0, sizeof *h);
  // The order of these reads is the record's layout, and each count has to be read before the list
  // it sizes.
  h->type = word();
  h->recordSize = word();
  h->totalSize = word();
  h->listALength = word();
  h->keptCount = word();
  h->listA = list(h->listALength);
  h->best = word();
  h->rankCount = word();
  h->ranks = list(h->rankCount);
  h->listCLength = word();
  h->listC = list(h->listCLength);
  h->listDLength = word();
  h->listDSecondLength = word();
  // Sized by listDLength alone; the second length is merely stored.
  h->listD = list(h->listDLength);
  h->actionCount = word();
  h->actions = list(h->actionCount);
  // Has no count of its own: it runs parallel to actions, one entry for each action.
  h->newPositions = list(h->actionCount);
  h->sequenceCount = word();
  h->sequence = list(h->sequenceCount);
  h->middle = word();
  for (uint32_t& w : h->header) w = word();
  return ok ? static_cast<long>(at * 4) : 0;
}

}  // namespace opta_app

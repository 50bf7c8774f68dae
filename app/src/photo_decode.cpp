// The photo decoder: the thread plan, the decode threads, each photo's
// thumbnail-to-NV21 road and the blur-record readers.
#include "photo_decode.h"

#include "app_log.h"
#include "blur_block_reader.h"
#include "diagnostic_dumps.h"
#include "exif_thumbnail_reader.h"
#include "imageutils/mdutils_load.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "jpeg/qjl2_encoder_plugin.h"
#include "photo_bitmap.h"
#include "platform/mmem.h"
#include "platform/mstream.h"

#include <unistd.h>

namespace opta_app {

namespace {

// Turns a list of JPEG paths into one NV21 image and one blur record per photo. Init sizes two
// result arrays and shares the photos out among threads; Processing starts the threads, joins them
// and hands the arrays out; Uninit frees the arrays. Each thread runs Decode, which makes a
// component manager and takes its photos in order: open the file, get the EXIF thumbnail, decode
// it, then read the blur record. Threads share the arrays without a lock because their index
// ranges do not overlap. A thread stops at its first failure, while the others run on.
constexpr uint32_t kJpegDecoderId = 0x81001202u;
constexpr uint32_t kJpegEncoderId = 0x81002202u;
constexpr uint32_t kDecoderClass = 0x1000000u;
constexpr uint32_t kEncoderClass = 0x2000000u;
constexpr uint32_t kJpegSubtype = 2;
constexpr uint32_t kPluginPriority = 3;
constexpr uint32_t kFileTypeJpeg = 2;
// Largest thumbnail side decoded. The size comes from the thumbnail's own
// header, and a few bytes can claim 65535 x 65535: the decode's time and
// its NV21 block grow with the claimed area (30000 x 30000 from a 9 KiB
// file takes 1.3 GB and many seconds). EXIF thumbnails are 160 x 120 by
// convention and stay far below this.
constexpr uint32_t kMaxThumbnailSide = 2048;

// What a new thread is told: whose photos to decode and which run is its own. Processing keeps
// these on its stack, so it may not return before each thread that got one has been joined.
struct ThreadStart {
  CPhotoDecode* decoder;
  int64_t number;
};

// Returns zeroed memory for n elements. A count of 0 or less still asks for one element, so null
// means a failed allocation and not an empty request. No constructors run, so all-zero bytes must
// be a valid empty T. The caller frees it with MMemFree.
template <typename T>
T* AllocZeroed(int64_t n) {
  const uint64_t bytes = static_cast<uint64_t>(n > 0 ? n : 1) * sizeof(T);
  T* p = static_cast<T*>(MMemAlloc(nullptr, bytes));
  if (p != nullptr) MMemSet(p, 0, bytes);
  return p;
}

// Writes photo i's blur record to "<dump path><i>.bin" when dumps are on.
void DumpBlurRecord(int64_t i, const uint8_t* bytes, int64_t size, const char* logFormat) {
  if (!DumpsEnabled()) return;
  char name[kDumpNameSize];
  char prefix[sizeof g_DumpPath];
  CopyDumpPath(prefix);
  if (!FormatBlurDumpName(name, prefix, static_cast<int>(i))) return;
  OPTA_LOGD(logFormat, name);
  DumpData(name, bytes, size);
}

}  // namespace

QMCM_HANDLE createQMCM() {
  OPTA_LOGD("createQMCM <---");
  QMCM_HANDLE manager = nullptr;
  if (QMCM_Create(nullptr, &manager) != MERR_NONE) return nullptr;
  QMCM_RegisterEx(manager, kJpegDecoderId, kDecoderClass, kJpegSubtype, kPluginPriority, MDecoder_QJL2Create);
  QMCM_RegisterEx(manager, kJpegEncoderId, kEncoderClass, kJpegSubtype, kPluginPriority, MEncoder_QJL2Create);
  OPTA_LOGD("createQMCM hQMCM = %p --->", static_cast<void*>(manager));
  return manager;
}

void destroyQMCM(QMCM_HANDLE manager) {
  OPTA_LOGD("destroyQMCM mhQMCM = %p<---", static_cast<void*>(manager));
  QMCM_Destroy(manager);
  OPTA_LOGD("destroyQMCM --->");
}

CPhotoDecode::CPhotoDecode() { Reset(); }

CPhotoDecode::~CPhotoDecode() { Uninit(); }

// Empties the members without freeing anything. The constructor needs this because Init starts
// with Uninit, which would otherwise work on uninitialised pointers; Uninit ends with it so that
// the destructor does not free the same arrays twice.
void CPhotoDecode::Reset() {
  m_ppPath = nullptr;
  m_lPhotoCount = 0;
  m_pImgage = nullptr;
  m_pInitParam = nullptr;
  m_pScoreThreads = nullptr;
  m_lThreadCount = 0;
  m_plPieceEachThread = nullptr;
  m_pBlurData = nullptr;
  m_pThreadLive = nullptr;
}

// Prepares a request, first dropping the arrays of the previous one. Only pointers to param and
// its path list are kept, so both must stay alive until decoding is over. A null param is refused
// before anything is released, leaving the earlier request in place. After a failed allocation
// Uninit takes back what was already made.
MERR_CODE CPhotoDecode::Init(tag_INIT_PARAMETER* param) {
  OPTA_LOGD("CPhotoDecode::Init in");
  if (param == nullptr) return MERR_INVALID_PARAM;
  OPTA_LOGD("CPhotoDecode::Init A---");
  Uninit();
  m_pInitParam = param;
  m_ppPath = param->m_ppInputPath;
  const int64_t n = param->m_lPhotoCount > 0 ? param->m_lPhotoCount : 0;
  m_lPhotoCount = n;
  m_pImgage = AllocZeroed<QSVL_OFFSCREEN>(n);
  if (m_pImgage == nullptr) {
    OPTA_LOGE("CPhotoDecode::Init m_pImgage MERR_NO_MEMORY");
    Uninit();
    return MERR_NO_MEMORY;
  }
  m_pBlurData = AllocZeroed<PREPROCESSOR_BLUR_DATA>(n);
  if (m_pBlurData == nullptr) {
    OPTA_LOGE("CPhotoDecode::Init m_pBlurData MERR_NO_MEMORY");
    Uninit();
    return MERR_NO_MEMORY;
  }
  // One thread per photo up to five photos, then five threads. With 12 photos t is 5, piece is 2
  // and remainder is 2, so the runs are 3, 3, 2, 2, 2; with 3 photos each of three threads gets
  // one. With no photos t is 0, and the test on t avoids a division by zero.
  const int64_t t = n < 6 ? n : kMaxDecodeThreads;
  const int64_t piece = t > 0 ? n / t : 0;
  const int64_t remainder = n - piece * t;
  OPTA_LOGD("CPhotoDecode::Init nPiece = %d, nPieceRemainder = %d", static_cast<int>(piece), static_cast<int>(remainder));
  OPTA_LOGD("CPhotoDecode::Init m_pnPieceEachThread---");
  m_plPieceEachThread = AllocZeroed<int64_t>(t);
  if (m_plPieceEachThread == nullptr) {
    OPTA_LOGE("CPhotoDecode::Init m_plPieceEachThread MERR_NO_MEMORY");
    Uninit();
    return MERR_NO_MEMORY;
  }
  for (int64_t k = 0; k < t; ++k) {
    m_plPieceEachThread[k] = piece + (k < remainder ? 1 : 0);
    OPTA_LOGD("CPhotoDecode::Init m_plPieceEachThread[%d] = %d", static_cast<int>(k),
              static_cast<int>(m_plPieceEachThread[k]));
  }
  OPTA_LOGD("CPhotoDecode::Init m_pThreads---");
  m_pScoreThreads = AllocZeroed<pthread_t>(t);
  m_pThreadLive = AllocZeroed<bool>(t);
  if (m_pScoreThreads == nullptr || m_pThreadLive == nullptr) {
    OPTA_LOGE("CPhotoDecode::Init m_pScoreThreads MERR_NO_MEMORY");
    Uninit();
    return MERR_NO_MEMORY;
  }
  // Set only once every array exists: until then the count is 0 and Decode refuses any thread
  // number.
  m_lThreadCount = t;
  return MERR_NONE;
}

// The entry point pthread_create needs, a static function with one pointer argument. It returns
// the MERR_CODE as the value of the pointer, not as an address, so Processing must convert it back
// and must not dereference it.
void* CPhotoDecode::_Processing(void* arg) {
  OPTA_LOGD("CPhotoDecode::_Processing in ");
  const auto* start = static_cast<const ThreadStart*>(arg);
  if (start == nullptr || start->decoder == nullptr) return nullptr;
  const MERR_CODE r = start->decoder->Decode(start->number);
  OPTA_LOGD("CPhotoDecode::_Processing out res = %d", static_cast<int>(r));
  return reinterpret_cast<void*>(static_cast<uintptr_t>(r));
}

// Blocks until the started threads are finished. Without a successful Init the arrays are null and
// the answer is MERR_BAD_STATE; with no photos no thread starts and the arrays are still handed
// out. On failure the caller's two pointers are not written.
MERR_CODE CPhotoDecode::Processing(QSVL_OFFSCREEN** images, PREPROCESSOR_BLUR_DATA** blur) {
  if (images == nullptr || blur == nullptr) {
    OPTA_LOGE("CPhotoDecode::Processing in---");
    return MERR_INVALID_PARAM;
  }
  OPTA_LOGD("CPhotoDecode::Processing pthread_create---");
  if (m_pImgage == nullptr || m_pBlurData == nullptr) return MERR_BAD_STATE;
  ThreadStart starts[kMaxDecodeThreads];
  MERR_CODE result = MERR_NONE;
  int64_t started = 0;
  for (int64_t k = 0; k < m_lThreadCount; ++k) {
    starts[k] = ThreadStart{this, k};
    const int rc = pthread_create(&m_pScoreThreads[k], nullptr, &CPhotoDecode::_Processing, &starts[k]);
    if (rc != 0) {
      OPTA_LOGE("CPhotoDecode::ImageScore pthread_create[%d] error!", static_cast<int>(k));
      // pthread_create returns its error number directly, so the caller gets that number cast to
      // MERR_CODE. The loop stops here, but the threads already started still have to be joined
      // below because they use starts.
      result = static_cast<MERR_CODE>(rc);
      break;
    }
    m_pThreadLive[k] = true;
    ++started;
  }
  MERR_CODE firstFailure = MERR_NONE;
  for (int64_t k = 0; k < started; ++k) {
    void* out = nullptr;
    const int jr = pthread_join(m_pScoreThreads[k], &out);
    m_pThreadLive[k] = false;
    OPTA_LOGD("CPhotoDecode::ImageScore the [%dth] pthread_join ret = %d, pOut = %p", static_cast<int>(k), jr, out);
    // A join that fails leaves the thread's work unknown: the request
    // fails with the thread-creation code.
    const MERR_CODE value = jr != 0 ? MERR_THREAD_CREATE : static_cast<MERR_CODE>(reinterpret_cast<uintptr_t>(out));
    if (value != MERR_NONE) {
      OPTA_LOGE("CPhotoDecode::ImageScore the [%dth] pthread_join ret = %d", static_cast<int>(k), static_cast<int>(value));
      if (firstFailure == MERR_NONE) firstFailure = value;
    }
  }
  if (result != MERR_NONE) return result;
  if (firstFailure != MERR_NONE) return firstFailure;
  OPTA_LOGD("CPhotoDecode::ImageScore m_pImgage = %p", static_cast<void*>(m_pImgage));
  *images = m_pImgage;
  *blur = m_pBlurData;
  OPTA_LOGD("CPhotoDecode::ImageScore out ret = %d", 0);
  return MERR_NONE;
}

namespace {

// The stages of one photo, as the failure line names them.
constexpr const char* kStageOpen = "open";
constexpr const char* kStageThumbnail = "EXIF thumbnail";
constexpr const char* kStageDecode = "thumbnail decode";
constexpr const char* kStageBlur = "blur record";

// Names the photo and the stage that stopped a thread's run, so the caller
// can tell which file of the burst to look at and what it lacks.
void LogPhotoFailure(int64_t i, const char* stage, MERR_CODE result, const char* path) {
  OPTA_LOGE("CPhotoDecode::Decode photo[%d] error, stage = %s, ret = 0x%x, path = %s", static_cast<int>(i), stage,
            static_cast<unsigned>(result), path);
}

}  // namespace

// The first photo of run k is the sum of the runs before it: with runs 3, 3, 2, 2, 2 and k = 3 the
// offset is 8, and photos 8 and 9 are done. A photo's image entry is written only after its blur
// record was read, so a failed photo leaves no half-filled descriptor.
MERR_CODE CPhotoDecode::Decode(int64_t k) {
  OPTA_LOGD("CPhotoDecode::Decode in");
  if (k < 0 || k >= m_lThreadCount) return MERR_INVALID_PARAM;
  QMCM_HANDLE manager = createQMCM();
  OPTA_LOGE("CPhotoDecode::Decode thrdId == m_pScoreThreads[%d]", static_cast<int>(k));
  OPTA_LOGD("CPhotoDecode::Decode current, nThrdNo = %d ", static_cast<int>(k));
  int64_t offset = 0;
  for (int64_t j = 0; j < k; ++j) offset += m_plPieceEachThread[j];
  OPTA_LOGD("CPhotoDecode::Decode nPieceOffset = %d", static_cast<int>(offset));
  const int64_t count = m_plPieceEachThread[k];
  OPTA_LOGD("CPhotoDecode::Decode lPieceNeedTodo = %d", static_cast<int>(count));
  MERR_CODE result = MERR_NONE;
  for (int64_t i = offset; i < offset + count && result == MERR_NONE; ++i) {
    const char* path = m_ppPath != nullptr && m_ppPath[i] != nullptr ? m_ppPath[i] : "";
    OPTA_LOGD("CPhotoDecode::Decode lPathIndex = %d, pszPath = %s, pthread_self = %d", static_cast<int>(i), path,
              static_cast<int>(gettid()));
    MBITMAP bitmap{};
    uint8_t* thumbnail = nullptr;
    int thumbnailSize = 0;
    MStream* memory = nullptr;
    const char* stage = kStageThumbnail;
    MStream* file = MStreamOpenFromFileS(path, MSTREAM_MODE_READ);
    if (file == nullptr) {
      OPTA_LOGE("CPhotoDecode::Decode MStreamOpenFromFile hStream error!");
      // The caller learns that the file did not open, not that memory ran out.
      result = MERR_FILE_OPEN;
      LogPhotoFailure(i, kStageOpen, result, path);
      break;
    }
    {
      CExifData exif;
      result = exif.Init(manager);
      if (result != MERR_NONE) {
        OPTA_LOGE("CPhotoDecode::Decode exifData.Init error!");
      } else {
        result = exif.GetExifThumbnail(file, &thumbnail, thumbnailSize);
        if (result != MERR_NONE) OPTA_LOGE("CPhotoDecode::Decode exifData.GetExifThumbnail error!");
      }
    }
    MStreamClose(file);
    if (result == MERR_NONE) {
      OPTA_LOGD("CPhotoDecode::Decode pThumbnailBuf = %p, i32ThumbnailBufSize = %d", static_cast<void*>(thumbnail),
                thumbnailSize);
      memory = MStreamOpenFromMemoryBlock(thumbnail, thumbnailSize);
      if (memory == nullptr) {
        OPTA_LOGE("CPhotoDecode::Decode MStreamOpenFromMemoryBlock hStream error!");
        result = MERR_NO_MEMORY;
      }
    }
    if (result == MERR_NONE) {
      stage = kStageDecode;
      OPTA_LOGD("CPhotoDecode::Decode hStream = %p", static_cast<void*>(memory));
      MD_IMGFILE_INFO info{};
      result = MdGetImgFileInfo(manager, memory, &info);
      if (result != MERR_NONE) {
        OPTA_LOGE("CPhotoDecode::Decode MdGetImgFileInfo ret = %d", static_cast<int>(result));
      } else if (info.dwWidth > kMaxThumbnailSide || info.dwHeight > kMaxThumbnailSide) {
        OPTA_LOGE("CPhotoDecode::Decode thumbnail %ux%u is too large", static_cast<unsigned>(info.dwWidth),
                  static_cast<unsigned>(info.dwHeight));
        result = MERR_UNSUPPORTED;
      } else {
        // The format and both sides have to be set before MBitmapAlloc, which derives the pitches
        // and the block size from them.
        bitmap.dwPixelArrayFormat = kMpafNv21;
        // A size past the signed 32-bit range is left negative, which the
        // allocator refuses.
        bitmap.lWidth = static_cast<int32_t>(info.dwWidth);
        bitmap.lHeight = static_cast<int32_t>(info.dwHeight);
        OPTA_LOGD("CPhotoDecode::Decode bitmap width = %d, height = %d", bitmap.lWidth, bitmap.lHeight);
        result = MBitmapAlloc(bitmap);
        OPTA_LOGD("CPhotoDecode::Decode MdBitmapAlloc ret = %d", static_cast<int>(result));
        if (result != MERR_NONE) OPTA_LOGE("CPhotoDecode::Decode MdBitmapAlloc failed ret = %d", static_cast<int>(result));
      }
    }
    if (result == MERR_NONE) {
      result = MdBitmapLoad(manager, memory, kFileTypeJpeg, &bitmap);
      OPTA_LOGD("CPhotoDecode::Decode MdBitmapLoad ret = %d", static_cast<int>(result));
      if (result != MERR_NONE) OPTA_LOGE("CPhotoDecode::Decode MdBitmapLoad failed ret = %d", static_cast<int>(result));
    }
    MMemFree(nullptr, thumbnail);
    thumbnail = nullptr;
    if (memory != nullptr) MStreamClose(memory);
    if (result == MERR_NONE) {
      stage = kStageBlur;
      // m_pInitParam needs no null test: Decode gets this far only when m_lThreadCount is above 0,
      // which takes a successful Init with a non-null param.
      if (m_pInitParam->m_bReadBlurFromJPG) {
        StepTimer timer("CPhotoDecode::Decode GetBlurDataFromJPG");
        result = GetBlurDataFromJPG(i);
        timer.Done();
        if (result != MERR_NONE) OPTA_LOGE("CPhotoDecode::Decode GetBlurDataFromJPG failed ret = %d", static_cast<int>(result));
      } else {
        result = GetBlurDataFromBin(i);
        if (result != MERR_NONE) OPTA_LOGE("CPhotoDecode::Decode GetBlurDataFromBin failed ret = %d", static_cast<int>(result));
      }
    }
    if (result != MERR_NONE) {
      LogPhotoFailure(i, stage, result, path);
      // The block is not yet in the descriptor, so nothing else would free it, for instance when
      // the thumbnail decoded but the blur record could not be read.
      MBitmapFree(bitmap);
      break;
    }
    // The bitmap's block now belongs to the descriptor.
    QSVL_OFFSCREEN& d = m_pImgage[i];
    MMemSet(&d, 0, sizeof d);
    d.u32PixelArrayFormat = QSVL_FORMAT_NV21;
    d.i32Width = bitmap.lWidth;
    d.i32Height = bitmap.lHeight;
    d.ppu8Plane[0] = bitmap.pPlane[0];
    // NV21 keeps chroma in one interleaved plane with V first, so the descriptor's second plane is
    // the bitmap's plane 2, where the V U pairs begin, and not its plane 1.
    d.ppu8Plane[1] = bitmap.pPlane[2];
    for (int p = 0; p < 3; ++p) d.pi32Pitch[p] = bitmap.lPitch[p];
    if (DumpsEnabled()) {
      char name[kDumpNameSize];
      char prefix[sizeof g_DumpPath];
      CopyDumpPath(prefix);
      if (FormatFrameDumpName(name, prefix, static_cast<int>(i), d.i32Width, d.i32Height)) {
        OPTA_LOGD("CPhotoDecode::Decode cDump = %s", name);
        DumpOffscreenImage(name, &d);
      }
    }
  }
  destroyQMCM(manager);
  if (result == MERR_NONE) OPTA_LOGD("CPhotoDecode::Decode out ret = %d ", 0);
  return result;
}

// Each reader step runs only if the one before it succeeded, and result keeps the code of the step
// that failed, so all paths after the open share one clean-up. The file is opened again because
// Decode has already closed its own stream.
MERR_CODE CPhotoDecode::GetBlurDataFromJPG(int64_t i) {
  if (i < 0 || i >= m_lPhotoCount || m_pBlurData == nullptr) return MERR_INVALID_PARAM;
  const char* path = m_ppPath != nullptr && m_ppPath[i] != nullptr ? m_ppPath[i] : "";
  MStream* stream = MStreamOpenFromFileS(path, MSTREAM_MODE_READ);
  if (stream == nullptr) return MERR_FILE_OPEN;
  ZQBD_CONTEXT* reader = nullptr;
  MERR_CODE result = ZQBD_Create(&reader);
  int64_t exists = 0;
  int64_t length = 0;
  if (result != MERR_NONE) {
    OPTA_LOGE("CPhotoDecode::GetBlurDataFromJPG get blur data ZQBD_Create error!");
  } else if ((result = ZQBD_Parse(reader, stream)) != MERR_NONE) {
    OPTA_LOGE("CPhotoDecode::GetBlurDataFromJPG get blur data ZQBD_Parse error!");
  } else if ((result = ZQBD_CheckExist(reader, &exists)) != MERR_NONE) {
    OPTA_LOGE("CPhotoDecode::GetBlurDataFromJPG get blur data ZQBD_CheckExist error!");
  } else {
    OPTA_LOGD("CPhotoDecode::GetBlurDataFromJPG get blur data ZQBD_CheckExist isExist = %ld", static_cast<long>(exists));
    if (!exists) {
      // A JPEG without the record is an error here and stops the thread's run; there is no
      // fall-back to the side file.
      result = MERR_INVALID_PARAM;
    } else if ((result = ZQBD_GetLength(reader, &length)) != MERR_NONE) {
      OPTA_LOGE("CPhotoDecode::GetBlurDataFromJPG get blur data ZQBD_GetLength error!");
    } else {
      OPTA_LOGD("CPhotoDecode::GetBlurDataFromJPG get blur data ZQBD_GetLength len = %ld", static_cast<long>(length));
      auto* bytes = AllocZeroed<uint8_t>(length);
      if (bytes == nullptr) {
        OPTA_LOGE("CPhotoDecode::GetBlurDataFromJPG get blur data MMemAlloc error!");
        result = MERR_NO_MEMORY;
      } else if ((result = ZQBD_GetData(reader, bytes, length)) != MERR_NONE) {
        OPTA_LOGE("CPhotoDecode::GetBlurDataFromJPG get blur data ZQBD_GetData error!");
        MMemFree(nullptr, bytes);
      } else {
        // The old buffer is given up only once the new record is complete, so a failed read leaves
        // entry i as it was and a repeated call does not leak.
        MMemFree(nullptr, m_pBlurData[i].pBuf);
        m_pBlurData[i].pBuf = bytes;
        m_pBlurData[i].size = length;
        DumpBlurRecord(i, bytes, length, "CPhotoDecode::GetBlurDataFromJPG blur data cDump = %s");
      }
    }
  }
  ZQBD_Destroy(reader);
  MStreamClose(stream);
  return result;
}

// Takes the whole content of photo i's side file as its record. A missing list or entry in
// m_ppBinOutPath becomes an empty path. A file that cannot be opened gives MERR_FAILED, where
// GetBlurDataFromJPG gives MERR_FILE_OPEN.
MERR_CODE CPhotoDecode::GetBlurDataFromBin(int64_t i) {
  if (i < 0 || i >= m_lPhotoCount || m_pBlurData == nullptr) return MERR_INVALID_PARAM;
  char** sides = m_pInitParam != nullptr ? m_pInitParam->m_ppBinOutPath : nullptr;
  const char* path = sides != nullptr && sides[i] != nullptr ? sides[i] : "";
  MStream* stream = MStreamOpenFromFileS(path, MSTREAM_MODE_READ);
  if (stream == nullptr) return MERR_FAILED;
  MStreamSeek(stream, MSTREAM_SEEK_BEGIN, 0);
  const int64_t size = MStreamGetSize(stream);
  OPTA_LOGD("CPhotoDecode::GetBlurDataFromBin lSize = %ld", static_cast<long>(size));
  // An empty or unreadable side file holds no record.
  if (size < 1) {
    MStreamClose(stream);
    return MERR_FAILED;
  }
  auto* bytes = static_cast<uint8_t*>(MMemAlloc(nullptr, static_cast<uint64_t>(size)));
  if (bytes == nullptr) {
    OPTA_LOGE("CPhotoDecode::GetBlurDataFromBin m_pBlurData[%d].pBuf malloc error!", static_cast<int>(i));
    MStreamClose(stream);
    return MERR_NO_MEMORY;
  }
  // A short read counts as failure, so size never claims more bytes than were filled.
  if (MStreamRead(stream, bytes, static_cast<uint64_t>(size)) != static_cast<uint64_t>(size)) {
    MMemFree(nullptr, bytes);
    MStreamClose(stream);
    return MERR_FAILED;
  }
  MStreamClose(stream);
  MMemFree(nullptr, m_pBlurData[i].pBuf);
  m_pBlurData[i].pBuf = bytes;
  m_pBlurData[i].size = size;
  DumpBlurRecord(i, bytes, size, "CPhotoDecode::GetBlurDataFromBin blur data cDump = %s");
  return MERR_NONE;
}

// Frees the arrays, but not the pixel blocks and record buffers that their entries point to: those
// have to be released through Images and BlurData before this, the destructor or another Init
// drops the pointers.
void CPhotoDecode::Uninit() {
  OPTA_LOGD("CPhotoDecode::Uninit in");
  for (int64_t k = 0; k < m_lThreadCount; ++k) {
    // Processing clears the flag as it joins, and joining a thread twice is undefined, so only
    // handles still marked are waited for. This must come before the frees, because a running
    // thread writes to the arrays.
    if (m_pThreadLive != nullptr && m_pThreadLive[k]) {
      pthread_join(m_pScoreThreads[k], nullptr);
      m_pThreadLive[k] = false;
    }
  }
  OPTA_LOGD("CPhotoDecode::Uninit step 1");
  MMemFree(nullptr, m_pBlurData);
  OPTA_LOGD("CPhotoDecode::Uninit step 2");
  MMemFree(nullptr, m_pImgage);
  OPTA_LOGD("CPhotoDecode::Uninit step 3");
  MMemFree(nullptr, m_plPieceEachThread);
  OPTA_LOGD("CPhotoDecode::Uninit step 4");
  MMemFree(nullptr, m_pScoreThreads);
  MMemFree(nullptr, m_pThreadLive);
  OPTA_LOGD("CPhotoDecode::Uninit step 5");
  Reset();
  OPTA_LOGD("CPhotoDecode::Uninit out");
}

}  // namespace opta_app

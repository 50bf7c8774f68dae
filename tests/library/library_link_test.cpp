// Links against liboptasnap.so itself (not the modules) and calls through
// its exported interface, so a missing export fails here.
#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_save.h"
#include "imageutils/mdutils_stepwise.h"
#include "jpeg/qjl2_encoder_plugin.h"
#include "jpeg/qjl_jpeg_encoder.h"
#include "platform/mmem.h"
#include "platform/mthread.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

// Calls the shared library's pool, event, encoder and bitmap-save functions directly, and looks
// other names up with dlsym to check which are exported and which stay hidden. The two JPEG tests
// take different roads: one drives the encoder itself and collects its output through a callback
// into Sink, the other registers the encoder plug-in with a component manager and saves a bitmap
// into a memory stream. Both judge the result by its start and end markers, not by its pixels.
TEST(SharedLibrary, ExportedPoolAndThreadCallsWork) {
  alignas(8) unsigned char buf[256];
  MMEM_POOL pool = MMemMgrCreate(buf, sizeof buf);
  ASSERT_NE(pool, nullptr);
  void* p = MMemAlloc(pool, 40);
  ASSERT_NE(p, nullptr);
  MMemFree(pool, p);
  // The pool keeps 32 of the 256 bytes for itself; the remaining 224 are available in one piece
  // again only if the free gave the block back.
  EXPECT_EQ(GetMaxAllocMemSize(pool), 256 - 32);
  MEVENT ev = MEventCreate();
  // Signalled before the wait, so a wait given 0 must find the event already set.
  EXPECT_EQ(MEventSignal(ev), MERR_NONE);
  EXPECT_EQ(MEventWait(ev, 0), MERR_NONE);
  MEventDestroy(ev);
}

TEST(SharedLibrary, InternalsStayHidden) {
  // A null name gives a handle on the running program itself. The lookups below use RTLD_DEFAULT,
  // which searches the global symbol scope, so a null result means no library there exports the
  // name.
  void* self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  // The Android log stand-in lives inside the library but is not exported.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "__android_log_print"), nullptr);
  EXPECT_NE(dlsym(RTLD_DEFAULT, "MMemAlloc"), nullptr);
  // The moving-object clean-up's entry points and the difference maps are
  // exported; the clean-up's working parts are not.
  for (const char* name : {"PREPROCESSOR_HalvexSelect", "PREPROCESSOR_HalvexSelect_FixRefImg", "PREPROCESSOR_HalvexCheck",
                           "PREPROCESSOR_HalvexPrivateDataSize", "ImagePreprocess_CalColorDiffMapBW_Pt_2threshold_QAP",
                           "ImagePreprocess_DilateK_QAP", "ImagePreprocess_dilateInMask"})
    EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
  for (const char* name : {"ThresholdMask", "QSegRegionGrowLabel", "HalvexChooseFrames", "GetFrameDiffMap_Optimized2"})
    EXPECT_EQ(dlsym(RTLD_DEFAULT, name), nullptr) << name;
  // The smile detector's preview call is exported beside its still-image call.
  EXPECT_NE(dlsym(RTLD_DEFAULT, "QSSD_SmileDetect_ForTarmin"), nullptr);
  // The APP1 builder is exported under its underscore names too.
  EXPECT_NE(dlsym(RTLD_DEFAULT, "_MakeExif1EX"), nullptr);
  EXPECT_NE(dlsym(RTLD_DEFAULT, "_MakeExif1"), nullptr);
  dlclose(self);
}

namespace {

// size is both the number of bytes held and the offset of the next write; it never passes 4096.
struct Sink {
  unsigned char bytes[4096];
  uint32_t size = 0;
};

// Returns the number of bytes taken, or 0 for other operations and for chunks that do not fit.
// With 4000 bytes held, a chunk of 100 exceeds the 96 left and is refused whole. Subtracting from
// the capacity cannot wrap, since size stays within it.
int64_t SinkWrite(uint32_t op, void* stream, void* param) {
  auto* s = static_cast<Sink*>(stream);
  if (op != QJL_STREAM_OP_WRITE) return 0;
  auto* d = static_cast<qjlJpgStreamData*>(param);
  if (d->size > sizeof(s->bytes) - s->size) return 0;
  std::memcpy(s->bytes + s->size, d->buffer, d->size);
  s->size += d->size;
  return d->size;
}

}  // namespace

TEST(SharedLibrary, ExportedEncoderWritesAStream) {
  Sink sink;
  qjlJpgEncCreateParam p{};
  p.stream = &sink;
  p.streamFn = SinkWrite;
  p.width = 8;
  p.height = 8;
  p.layout = QJL_LAYOUT_GREY;
  qjlJpgEncoder e = nullptr;
  ASSERT_EQ(qjlJpgEncoderCreate(&e, &p), JPG_OK);
  uint8_t grey[64];
  std::memset(grey, 100, sizeof grey);
  uint8_t* planes[3] = {grey, nullptr, nullptr};
  int32_t pitches[3] = {8, 0, 0};
  // Offers all eight rows in a single call, starting at row 0.
  uint32_t first = 0, lines = 8;
  EXPECT_EQ(qjlJpgEncoderScanlines(e, planes, pitches, &first, &lines), JPG_OK);
  EXPECT_EQ(qjlJpgEncoderDestroy(e), JPG_OK);
  // Checked after the destroy, so anything written while closing is included. It also keeps the
  // size - 2 index below in range.
  ASSERT_GT(sink.size, 4u);
  EXPECT_EQ(sink.bytes[0], 0xFF);
  EXPECT_EQ(sink.bytes[1], 0xD8);
  EXPECT_EQ(sink.bytes[sink.size - 2], 0xFF);
  EXPECT_EQ(sink.bytes[sink.size - 1], 0xD9);
}

TEST(SharedLibrary, ExportedBitmapSaveWritesAJpegFile) {
  QMCM_HANDLE manager = nullptr;
  ASSERT_EQ(QMCM_Create(nullptr, &manager), 0u);
  ASSERT_EQ(QMCM_RegisterEx(manager, MCODEC_COMPID_JPEG_ENCODER, MCODEC_CLASS_ENCODER,
                            MCODEC_SUBTYPE_JPEG, MCODEC_PRIORITY_DEFAULT, MEncoder_QJL2Create),
            0u);
  MBITMAP bm{0x64001000u, 16, 16, {0, 0, 0}, {nullptr, nullptr, nullptr}};
  ASSERT_EQ(MdBitmapAlloc(&bm), 0u);
  // Opened with no block of its own; the stream has to provide the storage as the encoder writes.
  MStream* out = MStreamOpenFromMemoryBlock(nullptr, 0);
  EXPECT_EQ(MdBitmapSave(manager, out, 2, &bm), 0u);
  // Taken before the seeks, because the tail is read at size - 2.
  const int64_t size = MStreamGetSize(out);
  ASSERT_GT(size, 4);
  uint8_t head[2] = {}, tail[2] = {};
  MStreamSeek(out, MSTREAM_SEEK_BEGIN, 0);
  MStreamRead(out, head, 2);
  MStreamSeek(out, MSTREAM_SEEK_BEGIN, size - 2);
  MStreamRead(out, tail, 2);
  EXPECT_EQ(head[0], 0xFF);
  EXPECT_EQ(head[1], 0xD8);
  EXPECT_EQ(tail[0], 0xFF);
  EXPECT_EQ(tail[1], 0xD9);
  MStreamClose(out);
  MdBitmapFree(&bm);
  QMCM_Destroy(manager);
  // The band handles, crops, stepwise loader and budget re-encoder too.
  for (const char* name : {"MdDecoder_Create", "MdEncoder_Scanlines", "MdBitmapJpgFileCrop2",
                           "MdBitmapLoadFilewithCrop", "MdMultiThread_DestoryEncoder",
                           "MdBitmapLoadStartExWithUVOffsetTable", "MdBitmapLoadEx2", "MdFileResize"})
    EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}

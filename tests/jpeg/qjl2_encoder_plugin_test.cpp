// The JPEG encoder plug-in and the framework's encoding pipeline: the
// plug-in's table and properties, photos re-encoded through
// MCodec_EncodeScanlines and MCodec_EncodeData (djpeg as the judge when it
// is installed), and the 1-bit threshold path over a recording plug-in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec/mcodec.h"
#include "codec/mcolor_ids.h"
#include "codec/mienc.h"
#include "codec/mimg_info.h"
#include "djpeg_check.h"
#include "encoder_test_util.h"
#include "jpeg/qjl2_encoder_plugin.h"
#include "jpeg/qjl_jpeg_decoder.h"
#include "jpeg_test_util.h"

namespace {

using jpeg_test::Decoded;

// Returns null when creation fails without setting the pointer, so callers assert on the result
// before using its table. The caller ends the instance through its own Destroy entry.
MCODEC_PLUGIN* NewPlugin(QMCM_HANDLE mgr) {
  void* obj = nullptr;
  EXPECT_EQ(MEncoder_QJL2Create(mgr, &obj), MERR_NONE);
  return static_cast<MCODEC_PLUGIN*>(obj);
}

// Registers the encoder so that MCodec_EncodeCreate and MIEnc_Create can find it through the
// manager. Tests declare it first, which makes it the last thing to go, after the handles made
// from it.
struct Manager {
  QMCM_HANDLE mgr = nullptr;
  Manager() {
    QMCM_Create(nullptr, &mgr);
    QMCM_RegisterEx(mgr, MCODEC_COMPID_JPEG_ENCODER, MCODEC_CLASS_ENCODER, MCODEC_SUBTYPE_JPEG,
                    MCODEC_PRIORITY_DEFAULT, MEncoder_QJL2Create);
  }
  ~Manager() { QMCM_Destroy(mgr); }
};

// Copies the whole stream from its beginning, whatever the current position, and moves that
// position. Callers destroy the encoder first, so that everything it writes is in the stream, and
// close the stream themselves afterwards.
std::vector<uint8_t> StreamBytes(MStream* s) {
  std::vector<uint8_t> out(static_cast<size_t>(MStreamGetSize(s)));
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 0);
  if (!out.empty()) MStreamRead(s, out.data(), out.size());
  return out;
}

TEST(Qjl2EncoderPlugin, TableAndProperties) {
  Manager m;
  void* none = nullptr;
  EXPECT_EQ(MEncoder_QJL2Create(nullptr, &none), MERR_INVALID_PARAM);
  EXPECT_EQ(MEncoder_QJL2Create(m.mgr, nullptr), MERR_INVALID_PARAM);
  MCODEC_PLUGIN* p = NewPlugin(m.mgr);
  ASSERT_NE(p, nullptr);
  uint32_t id = 0;
  EXPECT_EQ(p->pVtbl->GetComponentID(p, &id), MERR_NONE);
  EXPECT_EQ(id, MCODEC_COMPID_JPEG_ENCODER);
  uint32_t v[3] = {};
  char text[64] = {};
  p->pVtbl->GetVersion(p, &v[0], &v[1], &v[2], text, sizeof text);
  EXPECT_EQ(v[0] * 100 + v[1] * 10 + v[2], 202u);
  uint32_t kind = 0;
  EXPECT_EQ(p->pVtbl->GetProp(p, MCODEC_PROP_PLUGIN_KIND, &kind, 4), MERR_NONE);
  EXPECT_EQ(kind, MCODEC_PLUGIN_KIND_BLOCK);
  uint32_t word = 0;
  // Being settable does not make a property readable: colour and quality are both set through
  // SetProp in these tests, yet reading them answers unsupported. An ID the plug-in does not know,
  // such as 0x7777, answers invalid parameter instead.
  for (uint32_t unsupported : {QJL2E_PROP_RESERVED_2001, MCODEC_PROP_ENCODE_COLOR, MCODEC_PROP_JPEG_QUALITY,
                               MCODEC_PROP_EXTRA_APP_DATA})
    EXPECT_EQ(p->pVtbl->GetProp(p, unsupported, &word, 4), MERR_UNSUPPORTED) << std::hex << unsupported;
  EXPECT_EQ(p->pVtbl->GetProp(p, 0x7777u, &word, 4), MERR_INVALID_PARAM);
  EXPECT_EQ(p->pVtbl->SetProp(p, 0x7777u, &word, 4), MERR_INVALID_PARAM);
  EXPECT_EQ(p->pVtbl->SetProp(p, QJL2E_PROP_SCALED_SIZE, &word, 4), MERR_UNSUPPORTED);
  EXPECT_EQ(p->pVtbl->GetProp(p, MCODEC_PROP_PLUGIN_KIND, nullptr, 4), MERR_INVALID_PARAM);
  // Fixed sizes: the index and attacher words answer 3, the quality 2.
  uint64_t wide = 0;
  EXPECT_EQ(p->pVtbl->SetProp(p, QJL2E_PROP_INDEX_INTERVAL, &wide, 8), MERR_UNSUPPORTED);
  EXPECT_EQ(p->pVtbl->SetProp(p, QJL2E_PROP_ATTACHER, &wide, 8), MERR_UNSUPPORTED);
  EXPECT_EQ(p->pVtbl->SetProp(p, MCODEC_PROP_JPEG_QUALITY, &wide, 8), MERR_INVALID_PARAM);
  // A colour outside the table comes back as 4:2:0.
  uint32_t color = MCOLOR_RGB24_RGB;
  // The property works both ways: the plug-in writes the colour it settled on back into the
  // caller's variable. It does so here before any Open.
  EXPECT_EQ(p->pVtbl->SetProp(p, MCODEC_PROP_ENCODE_COLOR, &color, 4), MERR_NONE);
  EXPECT_EQ(color, MCOLOR_YUV420);
  // A failed open leaves no encoder behind.
  MCODEC_ENCODE_INFO info{};
  info.dwWidth = 64;
  info.dwHeight = 64;
  info.dwColorID = MCOLOR_RGB24_RGB;
  EXPECT_EQ(p->pVtbl->Open(p, &info), MERR_UNSUPPORTED);
  uint8_t row[64 * 3] = {};
  uint8_t* planes[3] = {row, row, row};
  int32_t pitches[3] = {64, 32, 32};
  int32_t lines = 1;
  // Planes, pitches and line count are all filled in, so the refusal comes from the state and not
  // from the arguments.
  EXPECT_EQ(p->pVtbl->Process(p, planes, pitches, nullptr, &lines), MERR_BAD_STATE);
  EXPECT_EQ(p->pVtbl->Destroy(p), MERR_NONE);
}

// A YUYV image through the plug-in, read back by the library's decoder.
TEST(Qjl2EncoderPlugin, PackedYuyvOpensAs422) {
  Manager m;
  MCODEC_PLUGIN* p = NewPlugin(m.mgr);
  ASSERT_NE(p, nullptr);
  MStream* s = MStreamOpenFromMemoryBlock(nullptr, 0);
  const uint32_t w = 40, h = 24;
  // The stream goes first, then width, height and the colour ID, here 8 for YUYV.
  MCODEC_ENCODE_INFO info{s, w, h, 8, {0, 0}};
  ASSERT_EQ(p->pVtbl->Open(p, &info), MERR_NONE);
  // Quality is set between Open and the first Process call, while no row has been encoded yet.
  uint32_t quality = 90;
  EXPECT_EQ(p->pVtbl->SetProp(p, MCODEC_PROP_JPEG_QUALITY, &quality, 4), MERR_NONE);
  // YUYV takes 2 bytes a pixel in a single plane, so a row is 80 bytes and the picture 80 x 24 =
  // 1920. Even bytes are luma, a ramp that wraps at 256; odd bytes are chroma, held at the neutral
  // 128.
  std::vector<uint8_t> yuyv(size_t(w) * 2 * h);
  for (size_t i = 0; i < yuyv.size(); ++i) yuyv[i] = static_cast<uint8_t>(i % 2 == 0 ? (i * 3) & 0xFF : 128);
  uint8_t* planes[3] = {yuyv.data(), nullptr, nullptr};
  int32_t pitches[3] = {int32_t(w * 2), 0, 0};
  int32_t lines = int32_t(h);
  EXPECT_EQ(p->pVtbl->Process(p, planes, pitches, nullptr, &lines), MERR_NONE);
  EXPECT_EQ(p->pVtbl->Destroy(p), MERR_NONE);
  Decoded d = jpeg_test::DecodeAll(StreamBytes(s));
  MStreamClose(s);
  ASSERT_EQ(d.decodeResult, JPG_OK);
  EXPECT_EQ(d.width, w);
  EXPECT_EQ(d.height, h);
  // Packed YUYV has one chroma pair for two pixels on every row, which is 4:2:2, so the file must
  // keep that sampling and not fall back to 4:2:0.
  EXPECT_EQ(d.format, QJL_COLOR_422);
}

// The MCU index and attacher mode through the plug-in's properties.
TEST(Qjl2EncoderPlugin, IndexAndAttacherProperties) {
  Manager m;
  MCODEC_PLUGIN* p = NewPlugin(m.mgr);
  ASSERT_NE(p, nullptr);
  MStream* s = MStreamOpenFromMemoryBlock(nullptr, 0);
  MCODEC_ENCODE_INFO info{s, 64, 64, MCOLOR_GRAY8, {0, 0}};
  ASSERT_EQ(p->pVtbl->Open(p, &info), MERR_NONE);
  // In a grey 64 by 64 picture an MCU is one 8 x 8 block, so a row has 8 MCUs and an interval of 2
  // makes 4 index entries a row.
  uint32_t interval = 2, on = 1;
  EXPECT_EQ(p->pVtbl->SetProp(p, QJL2E_PROP_INDEX_INTERVAL, &interval, 4), MERR_NONE);
  EXPECT_EQ(p->pVtbl->SetProp(p, QJL2E_PROP_ATTACHER, &on, 4), MERR_NONE);
  uint32_t size = 0;
  // The index does not exist until rows have been encoded: the same query fails here and succeeds
  // after Process.
  EXPECT_NE(p->pVtbl->GetProp(p, QJL2E_PROP_MCU_INDEX_SIZE, &size, 4), MERR_NONE);
  std::vector<uint8_t> grey(64 * 64, 77);
  uint8_t* planes[3] = {grey.data(), nullptr, nullptr};
  int32_t pitches[3] = {64, 0, 0};
  int32_t lines = 64;
  ASSERT_EQ(p->pVtbl->Process(p, planes, pitches, nullptr, &lines), MERR_NONE);
  ASSERT_EQ(p->pVtbl->GetProp(p, QJL2E_PROP_MCU_INDEX_SIZE, &size, 4), MERR_NONE);
  // 4 entries a row, 8 rows, one component: (32 + 36 x 2) x 2 bytes.
  EXPECT_EQ(size, 208u);
  // The address comes back as a 64-bit number. It is read while the plug-in is still alive, before
  // Destroy.
  uint64_t address = 0;
  ASSERT_EQ(p->pVtbl->GetProp(p, QJL2E_PROP_MCU_INDEX, &address, 8), MERR_NONE);
  EXPECT_NE(address, 0u);
  EXPECT_EQ(p->pVtbl->Destroy(p), MERR_NONE);
  // The stream ends with the resume trailer of one block.
  const std::vector<uint8_t> jpg = StreamBytes(s);
  MStreamClose(s);
  ASSERT_GT(jpg.size(), 200u);
  // L is 168, small enough to fit the one byte compared here, the first of the last four in the
  // stream. Counting back from the end come those 4 bytes, then L bytes, then the 2 bytes of the
  // end-of-image marker. The marker thus starts L + 6 = 174 bytes before the end.
  const uint32_t L = 40 + 128;
  EXPECT_EQ(jpg[jpg.size() - 4], L);
  EXPECT_EQ(jpg[jpg.size() - L - 6], 0xFF);
  EXPECT_EQ(jpg[jpg.size() - L - 5], 0xD9);
}

// Turns the decoder's sampling into the colour ID the encoder is asked for. Zero means there is no
// match, and the photo test skips such a file.
uint32_t ColorOfFormat(uint32_t format) {
  switch (format) {
    case QJL_COLOR_420: return MCOLOR_YUV420;
    case QJL_COLOR_422: return MCOLOR_YUV422;
    case QJL_COLOR_440: return MCOLOR_YUV440;
    case QJL_COLOR_444: return MCOLOR_YUV444;
    case QJL_COLOR_GREY: return MCOLOR_GRAY8;
    default: return 0;
  }
}

// Encodes through an MCodec handle in calls of `rows` rows (0: one call,
// or MCodec_EncodeData when oneCall is set).
struct EncodeJob {
  uint32_t color = 0, width = 0, height = 0;
  // The planes are borrowed: the vectors pointed to must outlive the encode. Planes, pitches and
  // vf run in parallel, one entry each per plane.
  std::vector<std::vector<uint8_t>*> planes;
  std::vector<int32_t> pitches;
  std::vector<uint32_t> vf;  // chroma row factor per plane
  int32_t rows = 0;
  bool oneCall = false;
};

// Runs one job from creation to destruction and hands back the stream's bytes even when a step
// fails. Each step runs only if the ones before it succeeded, so the result is the first error
// met.
MERR_CODE EncodeThroughFramework(const EncodeJob& job, std::vector<uint8_t>* out, uint32_t* accepted = nullptr) {
  Manager m;
  MStream* s = MStreamOpenFromMemoryBlock(nullptr, 0);
  MCODEC_ENCODE_INFO info{s, job.width, job.height, job.color, {0, 0}};
  MCODEC_HANDLE h = nullptr;
  MERR_CODE res = MCodec_EncodeCreate(m.mgr, &info, MD_FILETYPE_JPEG, 0, &h);
  // Creation writes the colour it will really encode back into info. RGB24 goes in and 4:2:0 comes
  // out, which is how a caller learns that its rows will be converted.
  if (accepted != nullptr) *accepted = info.dwColorID;
  uint32_t quality = 92;
  if (res == MERR_NONE) res = MCodec_SetProp(h, MCODEC_PROP_JPEG_QUALITY, &quality, 4);
  // The one-call path takes a single pointer and pitch, so it suits jobs with one plane; job.rows
  // has no effect on it.
  if (res == MERR_NONE && job.oneCall) res = MCodec_EncodeData(h, job.planes[0]->data(), job.pitches[0]);
  for (int32_t y = 0; res == MERR_NONE && !job.oneCall && y < int32_t(job.height);) {
    int32_t n = job.rows == 0 ? int32_t(job.height) : job.rows;
    // The last band is cut to what is left: 70 rows in calls of 48 go in as 48 and 22.
    if (n > int32_t(job.height) - y) n = int32_t(job.height) - y;
    uint8_t* planes[3] = {};
    int32_t pitches[3] = {};
    for (size_t k = 0; k < job.planes.size(); ++k) {
      // Chroma advances by the luma row divided by its factor: in 4:2:0, luma row 16 is chroma row
      // 8. Band heights should be a multiple of the factor, or the division drops a part row.
      planes[k] = job.planes[k]->data() + size_t(y / int32_t(job.vf[k])) * size_t(job.pitches[k]);
      pitches[k] = job.pitches[k];
    }
    res = MCodec_EncodeScanlines(h, planes, pitches, &n);
    // Moves on by the count the call leaves in n, which is passed by pointer, and not by the count
    // asked for.
    y += n;
  }
  // The handle is destroyed after a failed step too. Its own failure is reported only when nothing
  // went wrong earlier, so it does not hide the first error. It has to come before the stream is
  // read.
  if (h != nullptr && MCodec_Destroy(h) != MERR_NONE && res == MERR_NONE) res = MERR_FAILED;
  *out = StreamBytes(s);
  MStreamClose(s);
  return res;
}

using jpeg_test::DjpegMessages;
using jpeg_test::HaveDjpeg;

// Camera photos decoded by the library, re-encoded at their own sampling
// in MCU-row calls and in one call: both identical, both clean for djpeg.
TEST(Qjl2EncodePipeline, CameraPhotosReencodeInTheirSampling) {
  const bool djpeg = HaveDjpeg();
  int tried = 0;
  for (const char* name : {"Canon_40D.jpg", "Nikon_D70.jpg", "Fujifilm_FinePix_E500.jpg"}) {
    const std::vector<uint8_t> src = jpeg_test::ReadFile(std::string(OPTASNAP_DATA_DIR) + "/exif/" + name);
    if (src.empty()) continue;
    Decoded d = jpeg_test::DecodeAll(src);
    ASSERT_EQ(d.decodeResult, JPG_OK) << name;
    EncodeJob job;
    job.color = ColorOfFormat(d.format);
    // A photo that is absent or whose sampling has no colour ID is passed over; the test is
    // skipped as a whole only if none was tried.
    if (job.color == 0) continue;
    ++tried;
    job.width = d.width;
    job.height = d.height;
    // Decoded planes are passed on as they are, with the plane width as pitch. The row factor
    // comes from the plane heights: a chroma plane half as high as luma gives 2.
    for (size_t k = 0; k < d.planes.size(); ++k) {
      job.planes.push_back(&d.planes[k].data);
      job.pitches.push_back(int32_t(d.planes[k].width));
      job.vf.push_back(k == 0 ? 1 : d.planes[0].height / d.planes[k].height);
    }
    std::vector<uint8_t> whole, banded;
    ASSERT_EQ(EncodeThroughFramework(job, &whole), MERR_NONE) << name;
    job.rows = 16;
    ASSERT_EQ(EncodeThroughFramework(job, &banded), MERR_NONE) << name;
    // How the rows are split over calls must not show in the file, so the comparison is byte for
    // byte.
    EXPECT_EQ(whole, banded) << name;
    Decoded back = jpeg_test::DecodeAll(whole);
    EXPECT_EQ(back.decodeResult, JPG_OK) << name;
    EXPECT_EQ(back.width, d.width);
    EXPECT_EQ(back.format, d.format);
    if (djpeg) {
      EXPECT_EQ(DjpegMessages(whole, name), "") << name;
    }
  }
  if (tried == 0) GTEST_SKIP() << "shared camera photos not present";
}

// The one-call encode of a single-plane image equals the handle path.
TEST(Qjl2EncodePipeline, OneCallEncodeEqualsScanlines) {
  const std::vector<uint8_t> src = jpeg_test::ReadFile(std::string(OPTASNAP_DATA_DIR) + "/exif/Canon_40D.jpg");
  if (src.empty()) GTEST_SKIP() << "shared camera photo not present";
  Decoded d = jpeg_test::DecodeAll(src);
  ASSERT_EQ(d.decodeResult, JPG_OK);
  EncodeJob job;
  // The luma plane on its own serves as a grey picture, because the one-call path needs an image
  // with a single plane.
  job.color = MCOLOR_GRAY8;
  job.width = d.width;
  job.height = d.height;
  job.planes.push_back(&d.planes[0].data);
  job.pitches.push_back(int32_t(d.planes[0].width));
  job.vf.push_back(1);
  std::vector<uint8_t> scanlines, oneCall;
  ASSERT_EQ(EncodeThroughFramework(job, &scanlines), MERR_NONE);
  job.oneCall = true;
  ASSERT_EQ(EncodeThroughFramework(job, &oneCall), MERR_NONE);
  EXPECT_EQ(scanlines, oneCall);
  if (HaveDjpeg()) {
      EXPECT_EQ(DjpegMessages(oneCall, "grey.jpg"), "");
    }
}

// RGB rows the plug-in does not take go through the post-process library
// in bands of 32 rows; odd sizes take 1 x 1 blocks. The result matches the
// source photo closely.
TEST(Qjl2EncodePipeline, RgbRowsConvertInBands) {
  enc_test::Rgb photo = enc_test::ReadPpm(std::string(OPTASNAP_DATA_DIR) + "/jpeg/basic/testorig.ppm");
  if (photo.px.empty()) GTEST_SKIP() << "shared data not present";
  // The sizes probe the 32-row bands: 33 rows leave a band of one row, and 70 leave 6 after two
  // full bands, with an odd width of 45 as well. The last case is the whole photo.
  for (const auto& wh : {std::pair<uint32_t, uint32_t>{64, 33}, {45, 70}, {photo.w, photo.h}}) {
    enc_test::Rgb img = enc_test::Crop(photo, wh.first, wh.second);
    EncodeJob job;
    job.color = MCOLOR_RGB24_RGB;
    job.width = img.w;
    job.height = img.h;
    job.planes.push_back(&img.px);
    job.pitches.push_back(int32_t(img.w * 3));
    job.vf.push_back(1);
    std::vector<uint8_t> jpg, banded;
    uint32_t accepted = 0;
    ASSERT_EQ(EncodeThroughFramework(job, &jpg, &accepted), MERR_NONE) << img.w << "x" << img.h;
    EXPECT_EQ(accepted, MCOLOR_YUV420);
    // 48 is not a multiple of 32, so calls end in the middle of a conversion band. The file must
    // still equal the one made in a single call.
    job.rows = 48;
    ASSERT_EQ(EncodeThroughFramework(job, &banded), MERR_NONE);
    EXPECT_EQ(jpg, banded);
    Decoded back = jpeg_test::DecodeAll(jpg);
    ASSERT_EQ(back.decodeResult, JPG_OK);
    EXPECT_EQ(back.format, QJL_COLOR_420);
    // Mean luma of the re-encoded image against the source's.
    double sumSrc = 0, sumOut = 0;
    for (uint32_t y = 0; y < img.h; ++y)
      for (uint32_t x = 0; x < img.w; ++x) {
        // The source is packed RGB without row padding. The weights are the usual JPEG luma ones,
        // so the sum can be set against the decoded Y plane.
        const uint8_t* px = &img.px[(size_t(y) * img.w + x) * 3];
        sumSrc += 0.299 * px[0] + 0.587 * px[1] + 0.114 * px[2];
        sumOut += back.planes[0].at(x, y);
      }
    // Compares averages within 2 levels. That catches wrong colour order or range but leaves room
    // for the loss of compression.
    EXPECT_NEAR(sumSrc / (img.w * img.h), sumOut / (img.w * img.h), 2.0) << img.w << "x" << img.h;
    if (HaveDjpeg()) {
      EXPECT_EQ(DjpegMessages(jpg, "rgb.jpg"), "");
    }
  }
}

// An encoder the plug-in cannot make (wider than a frame header holds):
// the creation's code, and no handle handed out.
TEST(Qjl2EncodePipeline, FailedCreationHandsOutNoHandle) {
  Manager m;
  MStream* s = MStreamOpenFromMemoryBlock(nullptr, 0);
  // A JPEG frame header stores the width in 16 bits, at most 65535, so 70000 cannot be written.
  MCODEC_ENCODE_INFO info{s, 70000, 16, MCOLOR_GRAY8, {0, 0}};
  MCODEC_HANDLE h = nullptr;
  EXPECT_EQ(MCodec_EncodeCreate(m.mgr, &info, MD_FILETYPE_JPEG, 0, &h), MERR_INVALID_PARAM);
  EXPECT_EQ(h, nullptr);
  // The failure comes before any output: the stream stays empty, without even a start-of-image
  // marker.
  EXPECT_EQ(MStreamGetSize(s), 0);
  MStreamClose(s);
}

TEST(Qjl2EncodePipeline, RefusesDecoderHandlesAndEmptyCalls) {
  Manager m;
  MStream* s = MStreamOpenFromMemoryBlock(nullptr, 0);
  MCODEC_ENCODE_INFO info{s, 16, 16, MCOLOR_GRAY8, {0, 0}};
  MCODEC_HANDLE h = nullptr;
  ASSERT_EQ(MCodec_EncodeCreate(m.mgr, &info, MD_FILETYPE_JPEG, 0, &h), MERR_NONE);
  uint8_t px[256] = {};
  uint8_t* planes[3] = {px, nullptr, nullptr};
  int32_t pitches[3] = {16, 0, 0};
  // The handle, the planes and the pitch are good, so the zero row count is what the first call is
  // refused for. The later calls check a null handle and a null image.
  int32_t lines = 0;
  EXPECT_EQ(MCodec_EncodeScanlines(h, planes, pitches, &lines), MERR_INVALID_PARAM);
  EXPECT_EQ(MCodec_EncodeScanlines(nullptr, planes, pitches, &lines), MERR_INVALID_PARAM);
  EXPECT_EQ(MCodec_EncodeData(h, nullptr, 16), MERR_INVALID_PARAM);
  MCodec_Destroy(h);
  MStreamClose(s);
}

}  // namespace

namespace {

// MIEnc over the real encoder plug-in: NV21 rows of the caller's picture,
// converted to the plug-in's colour in bands, come out as a file djpeg
// reads without a message and the library decodes at the picture's size.
TEST(Qjl2EncoderPlugin, MIEncWritesFilesDjpegReads) {
  constexpr uint32_t kJpegFileType = 2;
  constexpr uint32_t kNv21 = 0x70000002u;
  // 96 by 64 fills whole 16 x 16 MCUs; the other two leave partial ones at the right or bottom
  // edge, such as 50 = 3 x 16 + 2. All sizes are even, which the chroma buffer below depends on.
  for (const MCODEC_SIZE size : {MCODEC_SIZE{96, 64}, MCODEC_SIZE{50, 30}, MCODEC_SIZE{160, 90}}) {
    const int32_t w = static_cast<int32_t>(size.width), h = static_cast<int32_t>(size.height);
    // Half as many VU rows as luma rows, each as wide as a luma row, because every pair of pixels
    // shares a V and a U byte.
    std::vector<uint8_t> y(size_t(w) * h), vu(size_t(w) * (h / 2));
    for (int32_t r = 0; r < h; ++r)
      for (int32_t c = 0; c < w; ++c) y[size_t(r) * w + c] = static_cast<uint8_t>((r * 5 + c * 3) & 0xFF);
    for (size_t i = 0; i < vu.size(); ++i) vu[i] = static_cast<uint8_t>(96 + (i % 64));
    Manager m;
    MStream* s = MStreamOpenFromMemoryBlock(nullptr, 0);
    MIENC_HANDLE enc = nullptr;
    ASSERT_EQ(MIEnc_Create(m.mgr, s, kJpegFileType, size, kNv21, &enc), MERR_NONE) << w << "x" << h;
    // NV21 stores V before U, so the U pointer is the V pointer plus one and all three pitches are
    // equal.
    uint8_t* planes[3] = {y.data(), vu.data() + 1, vu.data()};
    int32_t pitches[3] = {w, w, w};
    int32_t lines = h;
    EXPECT_EQ(MIEnc_Scanlines(enc, planes, pitches, &lines), MERR_NONE);
    // Destroyed before the stream is read, so that the file is complete when its bytes are copied.
    EXPECT_EQ(MIEnc_Destroy(enc), MERR_NONE);
    const std::vector<uint8_t> jpg = StreamBytes(s);
    MStreamClose(s);
    Decoded d = jpeg_test::DecodeAll(jpg);
    ASSERT_EQ(d.decodeResult, JPG_OK) << w << "x" << h;
    EXPECT_EQ(d.width, static_cast<uint32_t>(w));
    EXPECT_EQ(d.height, static_cast<uint32_t>(h));
    if (jpeg_test::HaveDjpeg()) {
      EXPECT_EQ(jpeg_test::DjpegMessages(jpg, "mienc.jpg"), "") << w << "x" << h;
    }
  }
}

}  // namespace

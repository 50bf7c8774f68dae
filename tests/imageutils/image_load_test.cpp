// File information and loading: the photo road (EXIF thumbnail bytes,
// MdGetImgFileInfo, an NV21 bitmap of that size, MdBitmapLoad) over every
// sample photo against libjpeg-turbo's planes converted by the
// post-process library, and the loaders' argument, size and failure rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imageutils/mdutils_bitmap.h"
#include "imageutils/mdutils_load.h"
#include "libjpeg_oracle.h"
#include "postprocess/mpp_process.h"
#include "road_support.h"
#include "test_data.h"

namespace {

using Manager = imageutils_test::JpegManager;

// A file that cannot be opened gives an empty vector, not an error, so callers check for emptiness
// themselves.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Lists the sample photos through the shell. The sort fixes the order, so FirstThumbnail picks the
// same photo on each run over the same data; a failed popen gives an empty list.
std::vector<std::string> PhotoFiles() {
  std::vector<std::string> files;
  FILE* p = popen(("find '" + opta_test::DataPath("exif") + "' -iname '*.jpg' | sort").c_str(), "r");
  if (p == nullptr) return files;
  char line[4096];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    files.push_back(s);
  }
  pclose(p);
  return files;
}

// The stream may be null when the photo cannot be opened; it is still handed to ThumbnailBytes,
// and only the close is guarded.
std::vector<uint8_t> Thumbnail(const std::string& path) {
  MStream* s = MStreamOpenFromFileS(path.c_str(), 1);
  std::vector<uint8_t> out = imageutils_test::ThumbnailBytes(s);
  if (s != nullptr) MStreamClose(s);
  return out;
}

// Reference NV21 (luma then VU rows of even width) from libjpeg-turbo's
// raw planes, with the decoder's odd-edge chroma repeat, converted in one
// post-process call. False when libjpeg-turbo refuses the file or its
// sampling has no planar code here.
bool Reference(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>* y, std::vector<uint8_t>* vu,
               int32_t* w, int32_t* h) {
  jpeg_test::OracleImage raw = jpeg_test::LibjpegRawDecode(jpeg);
  if (!raw.ok || raw.planes.empty()) return false;
  auto& p = raw.planes;
  const int32_t W = static_cast<int32_t>(p[0].width), H = static_cast<int32_t>(p[0].height);
  uint32_t code;
  int hf = 1, vf = 1;
  if (p.size() == 1) {
    code = 0x64001000u;
  } else if (p.size() == 3) {
    // The sampling factors are recovered from the plane sizes by a division that rounds up. A
    // width of 161 with chroma 81 wide gives (161 + 80) / 81 = 2, and with chroma 161 wide gives
    // 321 / 161 = 1. Factors beyond 2, such as 4:1:1, end in the refusal below.
    hf = static_cast<int>((W + p[1].width - 1) / p[1].width);
    vf = static_cast<int>((H + p[1].height - 1) / p[1].height);
    if (hf == 2 && vf == 2) code = 0x50001811u;
    else if (hf == 2 && vf == 1) code = 0x50001810u;
    else if (hf == 1 && vf == 2) code = 0x50001801u;
    else if (hf == 1 && vf == 1) code = 0x50001800u;
    else return false;
    // Odd width: the last real chroma column repeats its neighbour; odd
    // height with vertical halving: the last chroma row repeats.
    if ((W & 1) && hf == 2 && W >= 2) {
      // For W = 161 this is column 80, the last of 81, which takes the value of column 79. W >= 2
      // keeps c - 1 from falling below zero.
      const uint32_t c = static_cast<uint32_t>(W / 2);
      for (int k = 1; k < 3; ++k)
        for (uint32_t r = 0; r < static_cast<uint32_t>(H / vf) && c < p[k].width; ++r)
          p[k].data[r * p[k].width + c] = p[k].data[r * p[k].width + c - 1];
    }
    // Rounds up, so H = 121 has 61 chroma rows, and row 59 is copied over row 60. The column
    // repeat above covers only H / vf = 60 rows; the copied row brings its own repeated column
    // along, so the column step has to come first. With a single row there is nothing to copy
    // from.
    const uint32_t rows = static_cast<uint32_t>((H + vf - 1) / vf);
    if ((H & 1) && vf == 2 && hf == 2 && rows > 1) {
      for (int k = 1; k < 3; ++k)
        std::copy_n(p[k].data.begin() + (rows - 2) * p[k].width, (W + 1) / 2,
                    p[k].data.begin() + (rows - 1) * p[k].width);
    }
  } else {
    return false;
  }
  *w = W;
  *h = H;
  // A VU row holds whole pairs, so an odd width is rounded up: 161 gives 162 bytes, or 81 pairs.
  // The test that compares against these planes must use the same pitch.
  const int32_t vuPitch = (W + 1) & ~1;
  y->assign(static_cast<size_t>(W) * H, 0);
  vu->assign(static_cast<size_t>(vuPitch) * ((H + 1) / 2), 0);
  MPP_IMAGEINFO di{0x70000002u, W, H, nullptr}, si{code, W, H, nullptr};
  MPP_PARAM param{};
  param.dwResample = 1;
  param.dwBlockMode = MPP_BLOCK_AUTO;
  MPP_HANDLE mpp = nullptr;
  if (MPPCreate(&di, &si, &param, &mpp) != 0) return false;
  // A grey image has only luma, so the chroma pointers are null and their pitches zero.
  uint8_t* sp[3] = {p[0].data.data(), p.size() == 3 ? p[1].data.data() : nullptr,
                    p.size() == 3 ? p[2].data.data() : nullptr};
  int32_t spp[3] = {static_cast<int32_t>(p[0].width),
                    p.size() == 3 ? static_cast<int32_t>(p[1].width) : 0,
                    p.size() == 3 ? static_cast<int32_t>(p[2].width) : 0};
  // Plane order is Y, U, V, while NV21 stores V first. U therefore starts one byte into the VU
  // rows and V at their beginning, both with the same pitch.
  uint8_t* dp[3] = {y->data(), vu->data() + 1, vu->data()};
  int32_t dpp[3] = {W, vuPitch, vuPitch};
  // The result is kept in a variable so that the handle is destroyed on failure too.
  const bool ok = MPProcess(mpp, dp, nullptr, dpp, sp, spp) == 0;
  MPPDestroy(mpp);
  return ok;
}

TEST(PhotoRoad, EveryThumbnailLoadsAsNv21WithinOneOfTheReference) {
  OPTA_REQUIRE_DATA("exif");
  Manager mgr;
  int compared = 0, worst = 0, refused = 0;
  for (const std::string& file : PhotoFiles()) {
    std::vector<uint8_t> thumb = Thumbnail(file);
    if (thumb.size() < 4) continue;
    SCOPED_TRACE(file);
    MStream* s = MStreamOpenFromMemoryBlock(thumb.data(), static_cast<int64_t>(thumb.size()));
    ASSERT_NE(s, nullptr);
    // Starts off the beginning of the stream on purpose: the calls below must still find the image
    // and must put the position back to 3.
    MStreamSeek(s, 0, 3);
    MD_IMGFILE_INFO info{};
    const MERR_CODE infoRes = MdGetImgFileInfo(mgr.h, s, &info);
    EXPECT_EQ(MStreamTell(s), 3);
    std::vector<uint8_t> wy, wvu;
    int32_t rw = 0, rh = 0;
    const bool haveRef = Reference(thumb, &wy, &wvu, &rw, &rh);
    // Either side refusing skips the comparison, so the refused count also includes thumbnails the
    // road reads but Reference has no sampling code for.
    if (infoRes != 0 || !haveRef) {
      // Whatever libjpeg-turbo cannot read, the road must refuse cleanly.
      std::printf("not compared: %s (info %u, reference %d)\n", file.c_str(), infoRes, haveRef);
      ++refused;
      MStreamClose(s);
      continue;
    }
    EXPECT_EQ(info.dwFileType, 2u);
    // These are assertions because the block below is sized from the reference; a mismatch would
    // make the load and the comparison run on different geometry.
    ASSERT_EQ(static_cast<int32_t>(info.dwWidth), rw);
    ASSERT_EQ(static_cast<int32_t>(info.dwHeight), rh);
    // The app host's layout: luma pitch = width, VU rows of even width.
    const int32_t vuPitch = (rw + 1) & ~1;
    // For 161 x 121 this is 161 * 121 = 19481 luma bytes plus 162 * 61 = 9882 chroma bytes, 29363
    // in all.
    std::vector<uint8_t> block(static_cast<size_t>(rw) * rh + vuPitch * ((rh + 1) / 2));
    MBITMAP bm{0x70000002u, rw, rh, {rw, vuPitch, vuPitch}, {}};
    bm.pPlane[0] = block.data();
    // V begins right after the luma and U one byte later, the same order as in Reference.
    bm.pPlane[2] = block.data() + static_cast<size_t>(rw) * rh;
    bm.pPlane[1] = bm.pPlane[2] + 1;
    ASSERT_EQ(MdBitmapLoad(mgr.h, s, 2, &bm), 0u);
    EXPECT_EQ(MStreamTell(s), 3);
    int d = 0;
    // Neither side has padding and the pitches agree, so a flat index walks both in step; the VU
    // bytes start at wy.size().
    for (size_t i = 0; i < wy.size(); ++i) d = std::max(d, std::abs(block[i] - wy[i]));
    for (size_t i = 0; i < wvu.size(); ++i)
      d = std::max(d, std::abs(block[wy.size() + i] - wvu[i]));
    EXPECT_LE(d, 1) << rw << "x" << rh;
    worst = std::max(worst, d);
    ++compared;
    MStreamClose(s);
  }
  std::printf("road thumbnails compared: %d, refused: %d, largest difference: %d\n", compared,
              refused, worst);
  // Skipped and refused files fail nothing by themselves, so this floor keeps the test from
  // passing with hardly anything compared.
  EXPECT_GE(compared, 20);
}

// Returns an empty vector when no photo yields a thumbnail of more than 4 bytes, which the caller
// asserts against.
std::vector<uint8_t> FirstThumbnail() {
  for (const std::string& f : PhotoFiles()) {
    std::vector<uint8_t> t = Thumbnail(f);
    if (t.size() > 4) return t;
  }
  return {};
}

TEST(BitmapLoad, SizelessBitmapTakesTheImageSizeAndPlanes) {
  OPTA_REQUIRE_DATA("exif");
  Manager mgr;
  std::vector<uint8_t> thumb = FirstThumbnail();
  ASSERT_FALSE(thumb.empty());
  MStream* s = MStreamOpenFromMemoryBlock(thumb.data(), static_cast<int64_t>(thumb.size()));
  MD_IMGFILE_INFO info{};
  ASSERT_EQ(MdGetImgFileInfo(mgr.h, s, &info), 0u);
  // Zero size and null planes ask the loader to fill in the size and allocate the planes, which
  // the caller then has to free.
  MBITMAP bm{0x16000777u, 0, 0, {0, 0, 0}, {}};
  ASSERT_EQ(MdBitmapLoad(mgr.h, s, 0, &bm), 0u);  // type detected
  EXPECT_EQ(static_cast<uint32_t>(bm.lWidth), info.dwWidth);
  EXPECT_EQ(static_cast<uint32_t>(bm.lHeight), info.dwHeight);
  ASSERT_NE(bm.pPlane[0], nullptr);
  MdBitmapFree(&bm);
  // A scaled load into a smaller caller bitmap.
  MBITMAP half{0x70000002u, static_cast<int32_t>(info.dwWidth / 2),
               static_cast<int32_t>(info.dwHeight / 2), {0, 0, 0}, {}};
  // Here the planes exist before the load, so the image has to be fitted to the bitmap: a 160 x
  // 120 thumbnail goes into 80 x 60.
  ASSERT_EQ(MdBitmapAlloc(&half), 0u);
  EXPECT_EQ(MdBitmapLoad(mgr.h, s, 2, &half), 0u);
  MdBitmapFree(&half);
  MStreamClose(s);
}

TEST(BitmapLoad, ForgedHugeSizeIsRefusedAndTheRecordCleared) {
  Manager mgr;
  std::vector<uint8_t> jpeg = ReadFile(opta_test::SourcePath("tests/codec/fixtures/jpg_baseline.jpg"));
  ASSERT_GT(jpeg.size(), 16u);
  // SOF0 claims 65535 x 65535: the bitmap would need about 6 GiB.
  bool patched = false;
  // After the FF C0 marker come two length bytes and one precision byte, so height sits at i + 5
  // and i + 6 and width at i + 7 and i + 8. The loop bound keeps those writes inside the buffer,
  // and only the first match is patched.
  for (size_t i = 0; i + 9 < jpeg.size() && !patched; ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = jpeg[i + 6] = jpeg[i + 7] = jpeg[i + 8] = 0xFF;
      patched = true;
    }
  }
  ASSERT_TRUE(patched);
  MStream* s = MStreamOpenFromMemoryBlock(jpeg.data(), static_cast<int64_t>(jpeg.size()));
  MD_IMGFILE_INFO info{};
  // Reading the header alone must still succeed; the size is refused only when a bitmap of it is
  // wanted.
  ASSERT_EQ(MdGetImgFileInfo(mgr.h, s, &info), 0u);
  EXPECT_EQ(info.dwWidth, 65535u);
  MBITMAP bm{0x70000002u, 0, 0, {0, 0, 0}, {}};
  // Luma alone takes 4,294,836,225 bytes, just below 2^32, and the chroma carries the total past
  // it. A size computed in 32 bits would wrap to a small number and let the allocation through.
  EXPECT_EQ(MdBitmapLoad(mgr.h, s, 2, &bm), 4u);
  // The whole record is compared, so the pixel format the caller had set must be gone as well.
  const MBITMAP zero{};
  EXPECT_EQ(std::memcmp(&bm, &zero, sizeof bm), 0);
  // A truncated stream fails before any plane is allocated and leaves the
  // caller's record alone.
  MStream* cut = MStreamOpenFromMemoryBlock(jpeg.data(), 40);
  MBITMAP kept{0x70000002u, 0, 0, {0, 0, 0}, {}};
  EXPECT_NE(MdBitmapLoad(mgr.h, cut, 2, &kept), 0u);
  EXPECT_EQ(kept.pPlane[0], nullptr);
  MStreamClose(cut);
  MStreamClose(s);
}

TEST(BitmapLoad, ArgumentAndTypeRefusals) {
  Manager mgr;
  // Only the signature is present and the rest is zero, so no call below could succeed by decoding
  // this stream.
  uint8_t bmpHead[64] = {'B', 'M'};
  MStream* s = MStreamOpenFromMemoryBlock(bmpHead, sizeof bmpHead);
  MBITMAP nv21{0x70000002u, 4, 4, {0, 0, 0}, {}};
  EXPECT_EQ(MdBitmapLoad(mgr.h, s, 1, &nv21), 3u);   // YUV target for a BMP, before any decoder
  MBITMAP i420{0x50000811u, 4, 4, {0, 0, 0}, {}};
  EXPECT_EQ(MdBitmapLoad(mgr.h, s, 4, &i420), 3u);
  EXPECT_EQ(MdBitmapLoad(mgr.h, s, 128, &nv21), 2u);  // not loaded through codec handles
  EXPECT_EQ(MdBitmapLoad(nullptr, s, 2, &nv21), 2u);
  EXPECT_EQ(MdBitmapLoad(mgr.h, nullptr, 2, &nv21), 2u);
  // A record without a pixel format is refused as a bad argument, even with a valid manager,
  // stream and type.
  MBITMAP noFormat{};
  EXPECT_EQ(MdBitmapLoad(mgr.h, s, 2, &noFormat), 2u);
  EXPECT_EQ(MdBitmapLoad2(mgr.h, "/nonexistent/x.jpg", 2, &nv21), 0x1008u);
  EXPECT_EQ(MdBitmapLoad2(mgr.h, nullptr, 2, &nv21), 2u);
  // The path does not exist here either, yet the code is 2 and not 0x1008: the arguments are
  // refused before the file is opened.
  EXPECT_EQ(MdBitmapLoad2WithAlphaTrans(mgr.h, "/nonexistent/x.jpg", 2, &nv21, 128), 2u);
  // The same record went through most of the refusals above, so none of them may have left a plane
  // behind in it.
  EXPECT_EQ(nv21.pPlane[0], nullptr);
  MStreamClose(s);
  for (uint32_t t : {1u, 2u, 4u, 8u, 32u, 1024u, 2048u}) EXPECT_TRUE(MdUtils_bSupportedFileFormat(t));
  // The value is matched as a whole and not as a mask: 3 is refused although 1 and 2 are both
  // supported.
  for (uint32_t t : {0u, 128u, 256u, 4096u, 3u}) EXPECT_FALSE(MdUtils_bSupportedFileFormat(t));
}

TEST(FileInfo, NotAnImage) {
  Manager mgr;
  uint8_t text[100];
  std::memset(text, 'x', sizeof text);
  MStream* s = MStreamOpenFromMemoryBlock(text, sizeof text);
  MStreamSeek(s, 0, 17);
  MD_IMGFILE_INFO info;
  // Filled with a non-zero pattern so that the comparison with zero shows the failing call cleared
  // the record.
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(MdGetImgFileInfo(mgr.h, s, &info), 3u);
  const MD_IMGFILE_INFO zero{};
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
  // The position must come back after a failure as well as after a success.
  EXPECT_EQ(MStreamTell(s), 17);
  uint32_t type = 99;
  // The same unrecognised bytes give 2 here but 3 from MdGetImgFileInfo, so callers cannot treat
  // the two codes alike.
  EXPECT_EQ(MdGetImgFileFormat(mgr.h, s, &type), 2u);
  EXPECT_EQ(MdGetImgFileInfo(mgr.h, s, nullptr), 2u);
  EXPECT_EQ(MdGetImgFileFormat(mgr.h, s, nullptr), 2u);
  MStreamClose(s);
}

TEST(FileInfo, FixturesOfOtherTypes) {
  Manager mgr;
  const struct {
    const char* file;
    uint32_t type, extra;
  } cases[] = {{"tests/codec/fixtures/jpg_progressive.jpg", 2, 5},
               {"tests/codec/fixtures/jpg_baseline.jpg", 2, 4},
               {"tests/codec/fixtures/png_rgba.png", 8, 0},
               {"tests/codec/fixtures/bmp24.bmp", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<uint8_t> bytes = ReadFile(opta_test::SourcePath(c.file));
    // GTEST_SKIP returns from the test, so one missing fixture also leaves the later cases
    // unchecked.
    if (bytes.empty()) GTEST_SKIP() << "fixture missing";
    MStream* s = MStreamOpenFromMemoryBlock(bytes.data(), static_cast<int64_t>(bytes.size()));
    MD_IMGFILE_INFO info{};
    EXPECT_EQ(MdGetImgFileInfo(mgr.h, s, &info), 0u);
    EXPECT_EQ(info.dwFileType, c.type);
    if (c.type == 2) {
      EXPECT_EQ(info.dwExtra, c.extra);
    }
    EXPECT_GT(info.dwWidth, 0u);
    // Starts at 7 so that the zero expected for JPEG must have been written by the call.
    uint64_t transparent = 7;
    // JPEG and BMP must succeed. For PNG the call still runs, but either result is accepted.
    EXPECT_EQ(MdUtilsImgIsTransparent(mgr.h, s, &transparent) == 0 || c.type == 8, true);
    if (c.type == 2) {
      EXPECT_EQ(transparent, 0u);
    }
    MStreamClose(s);
  }
}

}  // namespace

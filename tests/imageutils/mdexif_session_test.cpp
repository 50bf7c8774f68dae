// The EXIF session over real camera files: fields, thumbnail and private
// blocks set through a session come back through exiftool and exiv2 after
// the write-back, the image data stay byte for byte what djpeg decoded
// before, and the private blocks are written once however often the
// file is written back. Skips the tool checks when the tools are missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/mcodec_plugin.h"
#include "exif/mexif_jpeg_segments.h"
#include "exif/mexif_private_blocks.h"
#include "imageutils/mdexif.h"
#include "imageutils/mdutils_bitmap.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "jpeg/qjl2_encoder_plugin.h"
#include "platform/qmcm.h"
#include "postprocess/mpaf_formats.h"
#include "shell_tools.h"
#include "test_data.h"

namespace {

using Bytes = std::vector<uint8_t>;

using opta_test::HasTool;
using opta_test::Shell;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// A manager with both JPEG plug-ins.
struct Codecs {
  QMCM_HANDLE h = nullptr;
  Codecs() {
    QMCM_Create(nullptr, &h);
    QMCM_RegisterEx(h, MCODEC_COMPID_JPEG_DECODER, MCODEC_CLASS_DECODER, 2, 3, MDecoder_QJL2Create);
    QMCM_RegisterEx(h, MCODEC_COMPID_JPEG_ENCODER, MCODEC_CLASS_ENCODER, 2, 3, MEncoder_QJL2Create);
  }
  ~Codecs() { QMCM_Destroy(h); }
  Codecs(const Codecs&) = delete;
  Codecs& operator=(const Codecs&) = delete;
};

// An RGB bitmap with a smooth pattern (R G B bytes in memory).
struct RgbBitmap {
  MBITMAP bm{};
  RgbBitmap(int32_t w, int32_t h) {
    bm.dwPixelArrayFormat = MPAF_RGB24_B8G8R8;
    bm.lWidth = w;
    bm.lHeight = h;
    MdBitmapAlloc(&bm);
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = bm.pPlane[0] + static_cast<size_t>(y) * static_cast<size_t>(bm.lPitch[0]);
      for (int32_t x = 0; x < w; ++x) {
        row[3 * x] = static_cast<uint8_t>(x * 255 / w);
        row[3 * x + 1] = static_cast<uint8_t>(y * 255 / h);
        row[3 * x + 2] = 128;
      }
    }
  }
  ~RgbBitmap() { MdBitmapFree(&bm); }
  RgbBitmap(const RgbBitmap&) = delete;
  RgbBitmap& operator=(const RgbBitmap&) = delete;
};

// A session over a file opened for reading and writing; Close destroys it.
struct FileSession {
  MStream* s = nullptr;
  MDEXIF_SESSION x = nullptr;
  MERR_CODE created = MERR_FAILED;
  FileSession(QMCM_HANDLE mgr, const std::string& path, uint16_t mode = MSTREAM_MODE_READ_PLUS) {
    s = MStreamOpenFromFileS(path.c_str(), mode);
    if (s != nullptr) created = MdExifCreate(mgr, s, &x);
  }
  MERR_CODE Close() {
    const MERR_CODE r = x != nullptr ? MdExifDestroy(x) : MERR_NONE;
    x = nullptr;
    if (s != nullptr) MStreamClose(s);
    s = nullptr;
    return r;
  }
  ~FileSession() { Close(); }
  FileSession(const FileSession&) = delete;
  FileSession& operator=(const FileSession&) = delete;
};

// The private blocks of a JPEG as the EXIF library gathers them: data and
// declared total per index; size 0 when absent.
struct Block {
  Bytes data;
  uint32_t total = 0;
};
Block ReadBlock(const Bytes& jpeg, uint32_t index) {
  Block b;
  MStream* s = MStreamOpenFromMemoryBlock(const_cast<uint8_t*>(jpeg.data()), static_cast<int64_t>(jpeg.size()));
  uint8_t* list = nullptr;
  uint32_t listSize = 0;
  if (MeGetExifData(s, &list, &listSize) == 0) {
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (MeReadExifApp2(list, listSize, index, &data, &size, &b.total) == 0) b.data.assign(data, data + size);
    MeFreeExifData(data);
  }
  MeFreeExifData(list);
  MStreamClose(s);
  return b;
}

uint16_t Le16(uint16_t v) { return v; }

class MdExifSession : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = opta_test::ProcessTempDir("mdexif_", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Shell("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");
  }
  void TearDown() override { Shell("rm -rf '" + dir_ + "'"); }
  // A copy of a shared photo in the test's folder.
  std::string Copy(const std::string& relative, const std::string& name) {
    const std::string out = dir_ + "/" + name;
    WriteFile(out, ReadFile(opta_test::DataPath(relative)));
    return out;
  }
  std::string Djpeg(const std::string& path) { return Shell("djpeg -ppm '" + path + "' | md5sum"); }
  Codecs codecs_;
  std::string dir_;
};

TEST_F(MdExifSession, WriteBackReadsBackThroughExiftoolAndExiv2AndKeepsTheImage) {
  if (!HasTool("exiftool") || !HasTool("exiv2") || !HasTool("djpeg")) GTEST_SKIP() << "exiftool, exiv2 or djpeg missing";
  OPTA_REQUIRE_DATA("exif");
  const std::string path = Copy("exif/Canon_DIGITAL_IXUS_400.jpg", "photo.jpg");
  const std::string imageBefore = Djpeg(path);
  const Bytes block1(100, 0x5A), block2(70000, 0xC3);  // block 2 needs two segments
  {
    FileSession f(codecs_.h, path);
    ASSERT_EQ(f.created, MERR_NONE);
    const uint16_t orientation = Le16(8);
    ASSERT_EQ(MdExifSetFieldData(f.x, QME_TAGID_ORIENTATION, &orientation, 2), MERR_NONE);
    const char model[] = "Session Model";
    ASSERT_EQ(MdExifSetFieldData(f.x, 0x0110, model, sizeof model - 1), MERR_NONE);
    RgbBitmap thumb(96, 64);
    ASSERT_EQ(MdExifSetFieldData(f.x, QME_EXIF_THUMBNAIL_BITMAP, &thumb.bm, sizeof(MBITMAP)), MERR_NONE);
    uint32_t wh[2] = {}, n = 8;
    ASSERT_EQ(MdExifGetFieldData(f.x, QME_EXIF_THUMBNAIL_SIZE, wh, &n), MERR_NONE);
    EXPECT_EQ(wh[0], 96u);
    EXPECT_EQ(wh[1], 64u);
    ASSERT_EQ(MdExifSetFieldData(f.x, QME_EXIF_APP2_BLOCK1, block1.data(), 100), MERR_NONE);
    ASSERT_EQ(MdExifSetFieldData(f.x, QME_EXIF_APP2_BLOCK2, block2.data(), 70000), MERR_NONE);
    RgbBitmap ext(32, 16);
    ASSERT_EQ(MdExifSetFieldData(f.x, QME_EXIF_EXT_DATA, &ext.bm, sizeof(MBITMAP)), MERR_NONE);
    ASSERT_EQ(f.Close(), MERR_NONE);
  }
  EXPECT_EQ(Trim(Shell("exiftool -n -s -s -s -IFD0:Orientation '" + path + "'")), "8");
  EXPECT_EQ(Trim(Shell("exiftool -s -s -s -IFD0:Model '" + path + "'")), "Session Model");
  EXPECT_EQ(Trim(Shell("exiv2 -q -Pv -K Exif.Image.Orientation '" + path + "'")), "8");
  EXPECT_EQ(Trim(Shell("exiv2 -q -Pv -K Exif.Image.Model '" + path + "'")), "Session Model");
  // The new thumbnail, as exiftool extracts it, is a 96x64 JPEG djpeg reads.
  const std::string thumbPath = dir_ + "/thumb.jpg";
  Shell("exiftool -b -ThumbnailImage '" + path + "' > '" + thumbPath + "'");
  EXPECT_EQ(Shell("djpeg -ppm '" + thumbPath + "' | head -c 16 | sed -n 2p"), "96 64\n");
  EXPECT_EQ(Djpeg(path), imageBefore);

  const Bytes once = ReadFile(path);
  EXPECT_EQ(ReadBlock(once, 1).data, block1);
  EXPECT_EQ(ReadBlock(once, 2).data, block2);

  // Written back again (a tag changed) and again (a block replaced by a
  // shorter one): each block once, the file no longer than after the first.
  {
    FileSession f(codecs_.h, path);
    ASSERT_EQ(f.created, MERR_NONE);
    Bytes got(100);
    uint32_t n = 100;
    ASSERT_EQ(MdExifGetFieldData(f.x, QME_EXIF_APP2_BLOCK1, got.data(), &n), MERR_NONE);
    EXPECT_EQ(got, block1);
    MBITMAP ext{};
    ext.dwPixelArrayFormat = MPAF_RGB24_B8G8R8;
    n = sizeof ext;
    ASSERT_EQ(MdExifGetFieldData(f.x, QME_EXIF_EXT_DATA, &ext, &n), MERR_NONE);
    EXPECT_EQ(ext.lWidth, 32);
    EXPECT_EQ(ext.lHeight, 16);
    MdBitmapFree(&ext);
    const uint16_t orientation = 8;
    ASSERT_EQ(MdExifSetFieldData(f.x, QME_TAGID_ORIENTATION, &orientation, 2), MERR_NONE);
    ASSERT_EQ(f.Close(), MERR_NONE);
  }
  const Bytes twice = ReadFile(path);
  EXPECT_EQ(twice.size(), once.size());
  EXPECT_EQ(ReadBlock(twice, 1).data, block1);
  EXPECT_EQ(ReadBlock(twice, 2).data, block2);
  {
    FileSession f(codecs_.h, path);
    ASSERT_EQ(f.created, MERR_NONE);
    const Bytes shorter(10, 0x11);
    ASSERT_EQ(MdExifSetFieldData(f.x, QME_EXIF_APP2_BLOCK1, shorter.data(), 10), MERR_NONE);
    ASSERT_EQ(f.Close(), MERR_NONE);
  }
  const Bytes thrice = ReadFile(path);
  EXPECT_EQ(thrice.size(), once.size() + 22);  // one more segment head
  // The block keeps its total: 10 data bytes, 90 in a reserve segment.
  const Block b1 = ReadBlock(thrice, 1);
  EXPECT_EQ(b1.data, Bytes(10, 0x11));
  EXPECT_EQ(b1.total, 100u);
  EXPECT_EQ(ReadBlock(thrice, 2).data, block2);
  EXPECT_EQ(Djpeg(path), imageBefore);
  EXPECT_EQ(Trim(Shell("exiftool -s -s -s -IFD0:Model '" + path + "'")), "Session Model");
}

TEST_F(MdExifSession, ThumbnailBitmapAndResize) {
  if (!HasTool("exiftool") || !HasTool("djpeg")) GTEST_SKIP() << "exiftool or djpeg missing";
  OPTA_REQUIRE_DATA("exif");
  const std::string path = Copy("exif/Canon_DIGITAL_IXUS_400.jpg", "photo.jpg");
  const Bytes before = ReadFile(path);
  uint32_t wh[2] = {}, n = 8;
  {
    FileSession f(codecs_.h, path);
    ASSERT_EQ(f.created, MERR_NONE);
    ASSERT_EQ(MdExifGetFieldData(f.x, QME_EXIF_THUMBNAIL_SIZE, wh, &n), MERR_NONE);
    ASSERT_EQ(wh[0], 75u);
    ASSERT_EQ(wh[1], 56u);
    // The thumbnail decodes at the bitmap's size, in its format; without
    // a format there is nothing to decode into.
    MBITMAP bm{};
    n = sizeof bm;
    EXPECT_EQ(MdExifGetFieldData(f.x, QME_EXIF_THUMBNAIL_BITMAP, &bm, &n), MERR_FIELD_ABSENT);
    n = 47;
    bm.dwPixelArrayFormat = MPAF_RGB24_B8G8R8;
    EXPECT_EQ(MdExifGetFieldData(f.x, QME_EXIF_THUMBNAIL_BITMAP, &bm, &n), MERR_INVALID_PARAM);
    n = sizeof bm;
    ASSERT_EQ(MdExifGetFieldData(f.x, QME_EXIF_THUMBNAIL_BITMAP, &bm, &n), MERR_NONE);
    EXPECT_EQ(bm.lWidth, 75);
    EXPECT_EQ(bm.lHeight, 56);
    // Against djpeg's decode of the same thumbnail bytes.
    uint32_t size = 0;
    ASSERT_EQ(MdExifGetFieldData(f.x, QME_EXIF_COMPRESSED_THUMBNAIL, nullptr, &size), MERR_NONE);
    Bytes jpeg(size);
    ASSERT_EQ(MdExifGetFieldData(f.x, QME_EXIF_COMPRESSED_THUMBNAIL, jpeg.data(), &size), MERR_NONE);
    WriteFile(dir_ + "/t.jpg", jpeg);
    Shell("djpeg -nosmooth -ppm '" + dir_ + "/t.jpg' | tail -c " + std::to_string(75 * 56 * 3) + " > '" + dir_ + "/t.rgb'");
    const Bytes ref = ReadFile(dir_ + "/t.rgb");
    ASSERT_EQ(ref.size(), 75u * 56u * 3u);
    double err = 0;
    for (int y = 0; y < 56; ++y) {
      for (int x = 0; x < 75 * 3; ++x) {
        err += std::abs(int(bm.pPlane[0][y * bm.lPitch[0] + x]) - int(ref[y * 225 + x]));
      }
    }
    EXPECT_LT(err / ref.size(), 3.0);
    MdBitmapFree(&bm);

    // The same size again: nothing to do, nothing to write back.
    ASSERT_EQ(MdExifSetFieldData(f.x, QME_EXIF_THUMBNAIL_SIZE, wh, 8), MERR_NONE);
    EXPECT_EQ(MdExifSetFieldData(f.x, QME_EXIF_THUMBNAIL_SIZE, wh, 4), MERR_INVALID_PARAM);
    ASSERT_EQ(f.Close(), MERR_NONE);
  }
  EXPECT_EQ(ReadFile(path), before);
  {
    FileSession f(codecs_.h, path);
    ASSERT_EQ(f.created, MERR_NONE);
    const uint32_t half[2] = {40, 30};
    ASSERT_EQ(MdExifSetFieldData(f.x, QME_EXIF_THUMBNAIL_SIZE, half, 8), MERR_NONE);
    n = 8;
    ASSERT_EQ(MdExifGetFieldData(f.x, QME_EXIF_THUMBNAIL_SIZE, wh, &n), MERR_NONE);
    EXPECT_EQ(wh[0], 40u);
    EXPECT_EQ(wh[1], 30u);
    ASSERT_EQ(f.Close(), MERR_NONE);
  }
  Shell("exiftool -b -ThumbnailImage '" + path + "' > '" + dir_ + "/small.jpg'");
  EXPECT_EQ(Shell("djpeg -ppm '" + dir_ + "/small.jpg' | head -c 16 | sed -n 2p"), "40 30\n");
}

TEST_F(MdExifSession, FileWithoutExifOrBlocks) {
  OPTA_REQUIRE_DATA("jpeg/reference");
  const std::string path = Copy("jpeg/reference/rgb.jpg", "plain.jpg");
  FileSession f(codecs_.h, path, MSTREAM_MODE_READ);
  ASSERT_EQ(f.created, MERR_NONE);
  uint64_t has = 9;
  uint32_t n = 8;
  EXPECT_EQ(MdExifGetFieldData(f.x, QME_EXIF_HAS_EXIF, &has, &n), MERR_NONE);
  EXPECT_EQ(has, 0u);
  uint8_t value[8];
  n = sizeof value;
  EXPECT_EQ(MdExifGetFieldData(f.x, QME_TAGID_ORIENTATION, value, &n), MERR_BAD_STATE);
  MBITMAP bm{};
  bm.dwPixelArrayFormat = MPAF_RGB24_B8G8R8;
  n = sizeof bm;
  for (uint32_t id : {QME_EXIF_THUMBNAIL_BITMAP, QME_EXIF_APP2_BLOCK1_BITMAP, QME_EXIF_EXT_DATA}) {
    EXPECT_EQ(MdExifGetFieldData(f.x, id, &bm, &n), MERR_FIELD_ABSENT) << std::hex << id;
  }
  for (uint32_t id : {QME_EXIF_APP2_BLOCK1, QME_EXIF_APP2_BLOCK2, QME_EXIF_EXT_DATA_SIZE}) {
    EXPECT_EQ(MdExifGetFieldData(f.x, id, nullptr, &n), MERR_FIELD_ABSENT) << std::hex << id;
  }
  EXPECT_EQ(MdExifSetFieldData(f.x, QME_EXIF_HAS_EXIF, &has, 8), MERR_UNSUPPORTED);
  // Null arguments.
  MDEXIF_SESSION none = reinterpret_cast<MDEXIF_SESSION>(1);
  EXPECT_EQ(MdExifCreate(codecs_.h, nullptr, &none), MERR_INVALID_PARAM);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(MdExifDestroy(nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(MdExifGetFieldData(f.x, QME_EXIF_HAS_EXIF, &has, nullptr), MERR_INVALID_PARAM);
}

// Blocks 1 and 3 in the file: two slots; block 2 is absent.
TEST_F(MdExifSession, BlocksOneAndThree) {
  OPTA_REQUIRE_DATA("exif");
  Bytes jpeg = ReadFile(opta_test::DataPath("exif/Canon_DIGITAL_IXUS_400.jpg"));
  Bytes segments(22 * 2 + 30 + 40);
  ASSERT_EQ(MeWriteExifApp2(segments.data(), 52, 1, Bytes(30, 1).data(), 30, 30), MERR_NONE);
  ASSERT_EQ(MeWriteExifApp2(segments.data() + 52, 62, 3, Bytes(40, 3).data(), 40, 40), MERR_NONE);
  jpeg.insert(jpeg.begin() + 2, segments.begin(), segments.end());
  const std::string path = dir_ + "/blocks.jpg";
  WriteFile(path, jpeg);
  FileSession f(codecs_.h, path, MSTREAM_MODE_READ);
  ASSERT_EQ(f.created, MERR_NONE);
  uint32_t n = 0;
  EXPECT_EQ(MdExifGetFieldData(f.x, QME_EXIF_APP2_BLOCK1, nullptr, &n), MERR_NONE);
  EXPECT_EQ(n, 30u);
  EXPECT_EQ(MdExifGetFieldData(f.x, QME_EXIF_APP2_BLOCK2, nullptr, &n), MERR_FIELD_ABSENT);
  Bytes small(29);
  n = 29;
  EXPECT_EQ(MdExifGetFieldData(f.x, QME_EXIF_APP2_BLOCK1, small.data(), &n), MERR_INVALID_PARAM);
  // The blocks lie before the EXIF APP1, where a write-back would leave
  // them beside the new ones: it is refused and the file stays.
  f.Close();
  FileSession w(codecs_.h, path);
  ASSERT_EQ(w.created, MERR_NONE);
  const uint16_t orientation = 3;
  ASSERT_EQ(MdExifSetFieldData(w.x, QME_TAGID_ORIENTATION, &orientation, 2), MERR_NONE);
  EXPECT_EQ(w.Close(), MERR_UNSUPPORTED);
  EXPECT_EQ(ReadFile(path), jpeg);
}

// A file with an ICC profile in an APP2 of its own: its blocks are
// found, and a write-back of one block keeps the other.
TEST_F(MdExifSession, BlocksBesideAnIccProfile) {
  OPTA_REQUIRE_DATA("exif");
  const std::string path = Copy("exif/Canon_40D.jpg", "icc.jpg");
  const Bytes first(40, 0x41), second(50, 0x42);
  for (uint32_t id : {QME_EXIF_APP2_BLOCK1, QME_EXIF_APP2_BLOCK2}) {
    FileSession f(codecs_.h, path);
    ASSERT_EQ(f.created, MERR_NONE);
    const Bytes& b = id == QME_EXIF_APP2_BLOCK1 ? first : second;
    ASSERT_EQ(MdExifSetFieldData(f.x, id, b.data(), static_cast<uint32_t>(b.size())), MERR_NONE);
    ASSERT_EQ(f.Close(), MERR_NONE);
  }
  const size_t size = ReadFile(path).size();
  {
    FileSession f(codecs_.h, path);
    ASSERT_EQ(f.created, MERR_NONE);
    Bytes got(50);
    uint32_t n = 50;
    ASSERT_EQ(MdExifGetFieldData(f.x, QME_EXIF_APP2_BLOCK1, got.data(), &n), MERR_NONE);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + n), first);
    n = 50;
    ASSERT_EQ(MdExifGetFieldData(f.x, QME_EXIF_APP2_BLOCK2, got.data(), &n), MERR_NONE);
    EXPECT_EQ(got, second);
    const uint16_t orientation = 3;
    ASSERT_EQ(MdExifSetFieldData(f.x, QME_TAGID_ORIENTATION, &orientation, 2), MERR_NONE);
    ASSERT_EQ(f.Close(), MERR_NONE);
  }
  EXPECT_EQ(ReadFile(path).size(), size);
}

// A file whose EXIF APP1 is followed by extern-data chunks: a write-back
// with a private block, which replaces the run behind the APP1, keeps
// the chunks byte for byte, and a second one changes nothing more.
TEST_F(MdExifSession, ExternChunksBehindTheExifSurviveABlockWrite) {
  OPTA_REQUIRE_DATA("exif");
  Bytes jpeg = ReadFile(opta_test::DataPath("exif/Canon_DIGITAL_IXUS_400.jpg"));
  // The end of the EXIF APP1, among the segments after SOI.
  size_t app1End = 0;
  for (size_t at = 2; app1End == 0 && at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA;) {
    const size_t next = at + 2 + ((size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
    if (jpeg[at + 1] == 0xE1) app1End = next;
    at = next;
  }
  ASSERT_NE(app1End, 0u);
  Bytes chunk = {0xFF, 0xE2, 0, 0, 'F', 'P', 'X', 'R', 0, 0, 2, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 300; ++i) chunk.push_back(static_cast<uint8_t>(i * 7));
  chunk[2] = static_cast<uint8_t>((chunk.size() - 2) >> 8);
  chunk[3] = static_cast<uint8_t>(chunk.size() - 2);
  jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(app1End), chunk.begin(), chunk.end());
  const std::string path = dir_ + "/extern.jpg";
  WriteFile(path, jpeg);
  // The file's extern-data segments (APP2 "FPXR" that are not private
  // blocks), whole and in order.
  auto externData = [](const Bytes& file) {
    Bytes out;
    for (size_t at = 2; at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA;) {
      const size_t next = at + 2 + ((size_t{file[at + 2]} << 8) | file[at + 3]);
      if (next > file.size()) break;
      if (file[at + 1] == 0xE2 && next - at >= 12 && std::memcmp(&file[at + 4], "FPXR", 4) == 0 &&
          std::memcmp(&file[at + 10], "QM", 2) != 0)
        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(next));
      at = next;
    }
    return out;
  };
  const Bytes before = externData(jpeg);
  ASSERT_EQ(before, chunk);
  size_t once = 0;
  for (int pass = 0; pass < 2; ++pass) {
    FileSession f(codecs_.h, path);
    ASSERT_EQ(f.created, MERR_NONE);
    const Bytes block(64, 0x5A);
    ASSERT_EQ(MdExifSetFieldData(f.x, QME_EXIF_APP2_BLOCK1, block.data(), 64), MERR_NONE);
    ASSERT_EQ(f.Close(), MERR_NONE);
    const Bytes after = ReadFile(path);
    EXPECT_EQ(externData(after), before) << "pass " << pass;
    EXPECT_EQ(ReadBlock(after, 1).data, block);
    if (pass == 0) once = after.size();
    else EXPECT_EQ(after.size(), once);
  }
}

// Every size the fields need, from one call without buffers.
TEST_F(MdExifSession, SizesOfManyFieldsInOneCall) {
  OPTA_REQUIRE_DATA("exif");
  Bytes jpeg = ReadFile(opta_test::DataPath("exif/Canon_DIGITAL_IXUS_400.jpg"));
  MStream* s = MStreamOpenFromMemoryBlock(jpeg.data(), static_cast<int64_t>(jpeg.size()));
  const uint32_t ids[] = {QME_EXIF_THUMBNAIL_BITMAP, QME_EXIF_HAS_EXIF, QME_EXIF_THUMBNAIL_SIZE,
                          QME_EXIF_COMPRESSED_THUMBNAIL, 0x010F /* Make */};
  uint32_t sizes[5] = {};
  ASSERT_EQ(MdGetExifFieldData(codecs_.h, s, ids, nullptr, sizes, 5), MERR_NONE);
  EXPECT_EQ(sizes[0], 48u);
  EXPECT_EQ(sizes[1], 8u);
  EXPECT_EQ(sizes[2], 8u);
  EXPECT_GT(sizes[3], 1000u);
  EXPECT_EQ(sizes[4], 6u);  // "Canon" and its terminator
  EXPECT_EQ(MdGetExifFieldData(codecs_.h, s, ids, nullptr, sizes, 0), MERR_INVALID_PARAM);
  EXPECT_EQ(MdGetExifFieldData(codecs_.h, s, ids, nullptr, nullptr, 5), MERR_INVALID_PARAM);
  MStreamClose(s);
}

// A clear changes nothing in the stream; a write-back that cannot write
// is reported and leaves the file as it was.
TEST_F(MdExifSession, ClearsLeaveTheStreamAndFailuresAreReported) {
  OPTA_REQUIRE_DATA("exif");
  const std::string path = Copy("exif/Canon_DIGITAL_IXUS_400.jpg", "photo.jpg");
  const Bytes before = ReadFile(path);
  {
    FileSession f(codecs_.h, path);
    ASSERT_EQ(f.created, MERR_NONE);
    const uint8_t data[4] = {1, 2, 3, 4};
    ASSERT_EQ(MdExifSetFieldData(f.x, QME_EXIF_EXTERN_DATA, data, 4), MERR_NONE);
    ASSERT_EQ(MdExifSetFieldData(f.x, QME_EXIF_EXTERN_DATA, nullptr, 0), MERR_NONE);
    uint32_t n = 9;
    EXPECT_EQ(MdExifGetFieldData(f.x, QME_EXIF_EXTERN_DATA, nullptr, &n), MERR_NONE);
    EXPECT_EQ(n, 0u);
    ASSERT_EQ(f.Close(), MERR_NONE);
  }
  EXPECT_EQ(ReadFile(path), before);
  {
    FileSession f(codecs_.h, path, MSTREAM_MODE_READ);
    ASSERT_EQ(f.created, MERR_NONE);
    const char model[] = "Unwritable";
    ASSERT_EQ(MdExifSetFieldData(f.x, 0x0110, model, sizeof model - 1), MERR_NONE);
    EXPECT_NE(f.Close(), MERR_NONE);
  }
  EXPECT_EQ(ReadFile(path), before);
}

TEST(MdExifSubsampling, PlanarYuvAndGreyCodes) {
  struct Case {
    uint32_t code, h, v;
  } cases[] = {{0x50000800, 1, 1}, {0x50001800, 1, 1}, {0x50000801, 1, 2}, {0x50001801, 1, 2},
               {0x50000810, 2, 1}, {0x50001810, 2, 1}, {0x50000811, 2, 2}, {0x50001811, 2, 2},
               {0x64000000, 1, 1}, {0x64001000, 1, 1}, {0x16001777, 7, 7}, {0x50000a11, 7, 7}};
  for (const Case& c : cases) {
    uint32_t h = 7, v = 7;
    MdGetYuvSubsampling(c.code, &h, &v);
    EXPECT_EQ(h, c.h) << std::hex << c.code;
    EXPECT_EQ(v, c.v) << std::hex << c.code;
  }
}

}  // namespace

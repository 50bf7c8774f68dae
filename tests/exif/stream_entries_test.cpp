// The exported stream functions of the EXIF library on real files and
// on bad arguments, and the version text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "exif/mexif.h"
#include "exif/mexif_jpeg_segments.h"
#include "exif_oracle_support.h"
#include "exif_readers.h"
#include "platform/mstream.h"
#include "test_data.h"

namespace {

// Keeps a test file's stream open for the length of a scope, so a failed assertion that leaves the
// test early still closes it. `s` is null when the file cannot be opened; tests check it before
// use.
struct File {
  explicit File(const std::string& relative)
      : s(MStreamOpenFromFileS(opta_test::DataPath(relative).c_str(), MSTREAM_MODE_READ)) {}
  ~File() {
    if (s != nullptr) MStreamClose(s);
  }
  MStream* s;
};

}  // namespace

TEST(StreamEntries, RecordThumbnailAndFrameOfACameraFile) {
  OPTA_REQUIRE_DATA("exif/Canon_40D.jpg");
  File f("exif/Canon_40D.jpg");
  ASSERT_NE(f.s, nullptr);
  MEXIF_INFO* info = nullptr;
  ASSERT_EQ(MeGetExifInfo(f.s, &info, 1), 0u);
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->Make, "Canon");
  EXPECT_EQ(info->Orientation, 1);

  uint8_t* thumb = nullptr;
  int32_t size = 0;
  ASSERT_EQ(MeGetThumbnailData(f.s, &thumb, &size), 0u);
  // The thumbnail call reports a signed size while the record's length is unsigned, hence the
  // cast. Both must describe the same bytes.
  EXPECT_EQ(static_cast<uint32_t>(size), info->JPEGInterchangeFormatLength);
  ASSERT_GE(size, 2);
  EXPECT_EQ(thumb[0], 0xFF);
  EXPECT_EQ(thumb[1], 0xD8);
  MeFreeThumbnailData(thumb);

  // The frame reader starts at the current position: at the thumbnail
  // inside the file it reads the thumbnail's frame. The TIFF header
  // follows "Exif\0\0" (after the file's JFIF APP0).
  const std::vector<uint8_t> file = exif_test::ReadFile(opta_test::DataPath("exif/Canon_40D.jpg"));
  // The array has six bytes: four letters, the written NUL and the one the literal adds. That
  // makes `id + 6` its end, and the search covers both NULs.
  const char id[] = "Exif\0";
  const auto at = std::search(file.begin(), file.end(), id, id + 6);
  ASSERT_NE(at, file.end());
  const int64_t tiff = (at - file.begin()) + 6;
  // The thumbnail offset in the record counts from the TIFF header, not from the start of the
  // file, so the header's position is added.
  ASSERT_EQ(MStreamSeek(f.s, MSTREAM_SEEK_BEGIN, tiff + info->JPEGInterchangeFormat), 0);
  uint32_t w = 0, h = 0, bits = 0, kind = 0;
  ASSERT_EQ(_GetInfoFromJpegStream(f.s, &w, &h, &bits, &kind), 0u);
  EXPECT_EQ(w, 68u);  // exiftool's reading of the thumbnail
  EXPECT_EQ(h, 46u);
  EXPECT_EQ(bits, 24u);
  EXPECT_EQ(kind, 4u);
  // The stream now stands inside the thumbnail. Going back to the start makes the next search find
  // the main frame, 100 by 68, and not the thumbnail's 68 by 46.
  ASSERT_EQ(MStreamSeek(f.s, MSTREAM_SEEK_BEGIN, 0), 0);
  int64_t baseline = -1;
  ASSERT_EQ(MeFindSofInfoChecked(f.s, &w, &h, &bits, &baseline), 0u);
  EXPECT_EQ(w, 100u);  // the main frame, as exiftool reads it
  EXPECT_EQ(h, 68u);
  EXPECT_EQ(baseline, 1);
  MeFreeExifInfo(info);

  uint8_t* list = nullptr;
  uint32_t listSize = 0;
  ASSERT_EQ(MeGetExifData(f.s, &list, &listSize), 0u);
  ASSERT_GT(listSize, 4u);
  EXPECT_EQ(list[1], 0xE0);  // JFIF APP0, then the EXIF APP1
  // A segment's length counts its own two bytes but not the marker, so the next marker starts at 2
  // + length and its type is one byte further. With a length of 16 that is index 19.
  EXPECT_EQ(list[2 + ((list[2] << 8) | list[3]) + 1], 0xE1);
  MeFreeExifData(list);
}

// Null streams, handles and data are refused with 2, except by MeReadU16BE, which answers with the
// stream read error.
TEST(StreamEntries, NullArguments) {
  uint32_t size = 0;
  int32_t isize = 0;
  uint8_t* bytes = nullptr;
  // Not null on purpose, so that the check below shows the output being cleared even when the
  // stream is refused.
  MEXIF_INFO* info = reinterpret_cast<MEXIF_INFO*>(1);
  EXPECT_EQ(MeGetExifInfo(nullptr, &info, 1), 2u);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(MeGetExifData(nullptr, &bytes, &size), 2u);
  EXPECT_EQ(MeGetThumbnailData(nullptr, &bytes, &isize), 2u);
  EXPECT_EQ(MeGetExternStreamData(nullptr, &bytes, &size), 2u);
  EXPECT_EQ(_GetInfoFromJpegStream(nullptr, &size, &size, &size, &size), 2u);
  EXPECT_EQ(MeFindSofInfo(nullptr, &size, &size, &size, nullptr), 2u);
  EXPECT_EQ(MeFindSofInfoChecked(nullptr, &size, &size, &size, nullptr), 2u);
  EXPECT_EQ(MeReadU16BE(nullptr), MERR_STREAM_READ);

  MEXIF_HANDLE h = nullptr;
  ASSERT_EQ(MExif_Create(nullptr, &h), 0u);
  EXPECT_EQ(MExif_InitFromStream(h, nullptr), 2u);
  EXPECT_EQ(MExif_InitFromStream(nullptr, nullptr), 2u);
  // Start and end markers with nothing between them: a handle can be initialised from it, but as
  // data to write it holds no EXIF segment and is refused.
  uint8_t block[4] = {0xFF, 0xD8, 0xFF, 0xD9};
  MStream* s = MStreamOpenFromMemoryBlock(block, sizeof block);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(MExif_InitFromStream(nullptr, s), 2u);
  EXPECT_EQ(MExif_InitFromStream(h, s), 0u);
  // Entry points of the writers and the trailer reader.
  EXPECT_EQ(MExif_AddExifToJpegFile(nullptr, block, 4), 2u);
  EXPECT_EQ(MExif_AddExifToJpegFile(s, nullptr, 4), 2u);
  EXPECT_EQ(MExif_AddExtExifToJpegFile(s, block, 0), 2u);
  EXPECT_EQ(MExif_AddExifToReservedSpaceInJpegFile(s, block, 4), MERR_UNSUPPORTED);
  EXPECT_EQ(MExif_AddExifToJpegFile(s, block, 4), 2u);  // not EXIF segments
  EXPECT_EQ(MExif_InitExtExifFromStream(h, nullptr), 2u);
  // A missing trailer is reported as a read error, so callers can tell it from the bad argument
  // just above.
  EXPECT_EQ(MExif_InitExtExifFromStream(h, s), MERR_STREAM_READ);  // no trailer
  // The stream is closed before the handle is destroyed; the handle does not need it for that.
  MStreamClose(s);
  EXPECT_EQ(MExif_Destroy(h), 0u);
}

TEST(StreamEntries, VersionText) {
  // `minor` starts at 9 because 0 is the expected answer; the other two expect non-zero values and
  // can start at 0.
  uint32_t major = 0, minor = 9, build = 0;
  char text[64];
  ASSERT_EQ(MdEXIFGetVersionInfo(&major, &minor, &build, text, sizeof text), 0u);
  EXPECT_EQ(major, 4u);
  EXPECT_EQ(minor, 0u);
  EXPECT_EQ(build, 1u);
  EXPECT_STREQ(text, "4.0.1.exif_basalith_0_97_20140619");
  // Each output may be left out, and the call still succeeds with none at all.
  EXPECT_EQ(MdEXIFGetVersionInfo(nullptr, nullptr, nullptr, nullptr, 0), 0u);
}

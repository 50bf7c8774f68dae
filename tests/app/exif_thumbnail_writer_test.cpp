// CExifData's write side on copies of a camera photo: a re-made or given
// thumbnail and changed or deleted fields, written in place and read back
// with exiftool; djpeg judges the thumbnail and that the image data are
// what they were. Skips without exiftool or djpeg.
#include "exif_thumbnail_reader.h"

#include "codec/mcodec_plugin.h"
#include "jpeg/qjl2_decoder_plugin.h"
#include "jpeg/qjl2_encoder_plugin.h"
#include "photo_bitmap.h"
#include "platform/mmem.h"
#include "shell_tools.h"
#include "test_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using opta_app::CExifData;
using opta_app::FieldValue;

using opta_test::HasTool;
using opta_test::Shell;

// Edits a private copy of a camera photo through CExifData and lets command-line tools judge the
// resulting file. SetUp makes the copy, registers a JPEG decoder and encoder with a codec manager
// and records a hash of the decoded image. A test then initialises CExifData with that manager,
// queues field changes, and commits them with a Set call on a stream opened for reading and
// writing. The stream is closed before the tools open the path, and the manager is destroyed only
// in TearDown, after the test's own CExifData is gone.
class ExifThumbnailWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasTool("exiftool") || !HasTool("djpeg")) GTEST_SKIP() << "exiftool or djpeg missing";
    OPTA_REQUIRE_DATA("exif");
    dir_ = opta_test::ProcessTempDir("exif_writer_app_", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing the directory first clears what an interrupted run may have left.
    Shell("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");
    path_ = dir_ + "/photo.jpg";
    Shell("cp '" + opta_test::DataPath("exif/Canon_DIGITAL_IXUS_400.jpg") + "' '" + path_ + "'");
    QMCM_Create(nullptr, &mgr_);
    QMCM_RegisterEx(mgr_, MCODEC_COMPID_JPEG_DECODER, MCODEC_CLASS_DECODER, 2, 3, MDecoder_QJL2Create);
    QMCM_RegisterEx(mgr_, MCODEC_COMPID_JPEG_ENCODER, MCODEC_CLASS_ENCODER, 2, 3, MEncoder_QJL2Create);
    imageBefore_ = Image(path_);
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when the manager is still null and the directory
    // name still empty.
    if (mgr_ != nullptr) QMCM_Destroy(mgr_);
    if (!dir_.empty()) Shell("rm -rf '" + dir_ + "'");
  }
  // Hashes decoded pixels, not file bytes: a metadata edit changes the file but must not change
  // the picture.
  std::string Image(const std::string& path) { return Shell("djpeg -ppm '" + path + "' | md5sum"); }
  // With -n exiftool prints the raw number, so orientation reads "6" and not a phrase; the three
  // -s leave the bare value. A tag that is absent gives an empty string, which is how a deletion
  // is checked.
  std::string Tag(const char* tag) { return Shell("exiftool -n -s -s -s -" + std::string(tag) + " '" + path_ + "'"); }
  // "width height" of the written thumbnail, as djpeg decodes it.
  std::string ThumbnailSize() {
    Shell("exiftool -b -ThumbnailImage '" + path_ + "' > '" + dir_ + "/t.jpg'");
    // A binary PPM starts "P6", then "75 56", then "255", each on its own line, so the second line
    // is the size and 16 bytes are enough to hold it.
    return Shell("djpeg -ppm '" + dir_ + "/t.jpg' | head -c 16 | sed -n 2p");
  }
  QMCM_HANDLE mgr_ = nullptr;
  std::string dir_, path_, imageBefore_;
};

TEST_F(ExifThumbnailWriter, RemadeThumbnailAndFieldEditsReadBack) {
  EXPECT_EQ(ThumbnailSize(), "75 56\n");
  CExifData exif;
  ASSERT_EQ(exif.Init(mgr_), MERR_NONE);
  MStream* s = MStreamOpenFromFileS(path_.c_str(), MSTREAM_MODE_READ_PLUS);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(exif.GetExifData(s), MERR_NONE);
  const FieldValue orientation{0x0112, 6};
  const uint32_t exposureTime = 0x829A;
  ASSERT_EQ(exif.ModifyFields(&orientation, 1), MERR_NONE);
  // The edits are only queued up to here; SetExifData writes them to the stream.
  ASSERT_EQ(exif.DeleteFields(&exposureTime, 1), MERR_NONE);
  EXPECT_EQ(exif.SetExifData(s, nullptr), MERR_NONE);
  MStreamClose(s);
  exif.Uninit();
  EXPECT_EQ(Tag("IFD0:Orientation"), "6\n");
  EXPECT_EQ(Tag("ExifIFD:ExposureTime"), "");
  // FNumber sits in the same directory as the deleted ExposureTime, so it shows that the
  // neighbours survive.
  EXPECT_EQ(Tag("ExifIFD:FNumber"), "10\n");
  EXPECT_EQ(Tag("IFD0:Model"), "Canon DIGITAL IXUS 400\n");
  EXPECT_EQ(ThumbnailSize(), "75 56\n");
  EXPECT_EQ(Image(path_), imageBefore_);
}

TEST_F(ExifThumbnailWriter, GivenNv21ThumbnailReadsBack) {
  MBITMAP thumb{};
  thumb.dwPixelArrayFormat = opta_app::kMpafNv21;
  thumb.lWidth = 64;
  thumb.lHeight = 48;
  ASSERT_EQ(opta_app::MBitmapAlloc(thumb), MERR_NONE);
  // A horizontal ramp, the same in each row: column 0 is 0 and column 63 is 252, so the value
  // never wraps.
  for (int i = 0; i < 64 * 48; ++i) thumb.pPlane[0][i] = static_cast<uint8_t>(i % 64 * 4);
  // No read before the write: the photo's own fields still come through.
  CExifData exif;
  ASSERT_EQ(exif.Init(mgr_), MERR_NONE);
  MStream* s = MStreamOpenFromFileS(path_.c_str(), MSTREAM_MODE_READ_PLUS);
  ASSERT_NE(s, nullptr);
  const FieldValue orientation{0x0112, 3};
  ASSERT_EQ(exif.ModifyFields(&orientation, 1), MERR_NONE);
  EXPECT_EQ(exif.SetThumbnailExifData(s, &thumb), MERR_NONE);
  // The encoder saw the full-range code; the caller's comes back.
  EXPECT_EQ(thumb.dwPixelArrayFormat, opta_app::kMpafNv21);
  MStreamClose(s);
  exif.Uninit();
  opta_app::MBitmapFree(thumb);
  EXPECT_EQ(Tag("IFD0:Orientation"), "3\n");
  EXPECT_EQ(Tag("IFD0:Model"), "Canon DIGITAL IXUS 400\n");
  // The photo's own thumbnail is 75x56, so 64x48 can only be the given one.
  EXPECT_EQ(ThumbnailSize(), "64 48\n");
  EXPECT_EQ(Image(path_), imageBefore_);
}

TEST_F(ExifThumbnailWriter, NullArgumentsAndRefusedFieldsLeaveTheFile) {
  CExifData exif;
  ASSERT_EQ(exif.Init(mgr_), MERR_NONE);
  MBITMAP none{};
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  EXPECT_EQ(exif.SetExifData(nullptr, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(exif.SetThumbnailExifData(nullptr, &none), MERR_INVALID_PARAM);
  EXPECT_EQ(exif.EncodingJpeg(&bytes, &size, nullptr), MERR_INVALID_PARAM);
  // The whole file is hashed here, since a refused write must leave the metadata as it was too,
  // not just the picture.
  const std::string before = Shell("md5sum < '" + path_ + "'");
  MStream* s = MStreamOpenFromFileS(path_.c_str(), MSTREAM_MODE_READ_PLUS);
  ASSERT_EQ(exif.GetExifData(s), MERR_NONE);
  const FieldValue notATag{0x9999, 5};  // no such tag
  // ModifyFields accepts the unknown tag; the refusal comes only when the fields are written, so
  // callers must check the result of SetExifData.
  ASSERT_EQ(exif.ModifyFields(&notATag, 1), MERR_NONE);
  EXPECT_NE(exif.SetExifData(s, nullptr), MERR_NONE);
  MStreamClose(s);
  EXPECT_EQ(Shell("md5sum < '" + path_ + "'"), before);
}

}  // namespace

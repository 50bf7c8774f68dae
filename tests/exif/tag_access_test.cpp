// Field access on the EXIF record: sizes, presence, the value forms, the
// side effects on the GPS and Interoperability versions, delete flags.
#include <gtest/gtest.h>

#include <cstring>

#include "exif/mexif_info.h"

namespace {

class TagAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    void* out = nullptr;
    ASSERT_EQ(MeCreateExifInfo(&out, 1), 0u);
    r_ = static_cast<MEXIF_INFO*>(out);
  }
  void TearDown() override { MeFreeExifInfo(r_); }
  MEXIF_INFO* r_ = nullptr;
};

}  // namespace

TEST_F(TagAccess, FixedSizeGetChecksTheSize) {
  const uint16_t six = 6;
  ASSERT_EQ(MeSetExifFieldData(r_, QME_TAGID_ORIENTATION, &six, 2), 0u);
  uint32_t size = 99;
  EXPECT_EQ(MeGetExifFieldData(r_, QME_TAGID_ORIENTATION, nullptr, &size), 0u);
  EXPECT_EQ(size, 2u);
  uint32_t value = 0;
  size = 4;
  EXPECT_EQ(MeGetExifFieldData(r_, QME_TAGID_ORIENTATION, &value, &size), 2u);
  uint16_t v16 = 0;
  size = 2;
  EXPECT_EQ(MeGetExifFieldData(r_, QME_TAGID_ORIENTATION, &v16, &size), 0u);
  EXPECT_EQ(v16, 6);
  // A wrong-size set changes nothing.
  EXPECT_EQ(MeSetExifFieldData(r_, QME_TAGID_ORIENTATION, &value, 4), 2u);
  EXPECT_EQ(MeSetExifFieldData(r_, QME_TAGID_ORIENTATION, nullptr, 2), 2u);
  EXPECT_EQ(r_->Orientation, 6);
}

TEST_F(TagAccess, AbsentFieldsAndNullArguments) {
  uint32_t size = 7;
  uint16_t v = 5;
  EXPECT_EQ(MeGetExifFieldData(r_, QME_TAGID_ORIENTATION, &v, &size), MERR_FIELD_ABSENT);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(MeGetExifFieldData(nullptr, QME_TAGID_ORIENTATION, nullptr, &size), 2u);
  EXPECT_EQ(MeGetExifFieldData(r_, QME_TAGID_ORIENTATION, nullptr, nullptr), 2u);
  EXPECT_EQ(MeSetExifFieldData(nullptr, 0x010F, "a", 1), 2u);
  EXPECT_EQ(MeIsTagHas(nullptr, 0x010F), 0);
  // Identifiers without a slot read as present and are not served.
  EXPECT_EQ(MeIsTagHas(r_, 0x1234), 1);
  EXPECT_EQ(MeGetExifFieldData(r_, 0x1234, nullptr, &size), 3u);
  EXPECT_EQ(MeSetExifFieldData(r_, 0x1234, &v, 2), 3u);
  // The GPS IFD offset is reported present and cannot be read or set.
  EXPECT_EQ(MeIsTagHas(r_, 0x8825), 1);
  EXPECT_EQ(MeGetExifFieldData(r_, 0x8825, nullptr, &size), 3u);
  const uint32_t off = 8;
  EXPECT_EQ(MeSetExifFieldData(r_, 0x8769, &off, 4), 3u);
}

TEST_F(TagAccess, StringsCarryTheirTerminator) {
  ASSERT_EQ(MeSetExifFieldData(r_, 0x010F, "AB", 2), 0u);
  uint32_t size = 0;
  ASSERT_EQ(MeGetExifFieldData(r_, 0x010F, nullptr, &size), 0u);
  EXPECT_EQ(size, 3u);
  char small[2];
  size = 2;
  EXPECT_EQ(MeGetExifFieldData(r_, 0x010F, small, &size), 2u);
  char text[8] = {};
  size = sizeof text;
  EXPECT_EQ(MeGetExifFieldData(r_, 0x010F, text, &size), 0u);
  EXPECT_STREQ(text, "AB");
  // An empty text makes the tag absent; a null buffer clears it.
  ASSERT_EQ(MeSetExifFieldData(r_, 0x010F, "", 1), 0u);
  EXPECT_EQ(MeGetExifFieldData(r_, 0x010F, nullptr, &size), MERR_FIELD_ABSENT);
  ASSERT_EQ(MeSetExifFieldData(r_, 0x0110, "Model", 5), 0u);
  ASSERT_EQ(MeSetExifFieldData(r_, 0x0110, nullptr, 0), 0u);
  EXPECT_EQ(r_->Model, nullptr);
  EXPECT_EQ(MeIsTagHas(r_, 0x0110), 0);
}

TEST_F(TagAccess, MakerNoteAndIsoCounts) {
  const uint8_t note[5] = {1, 0, 2, 0, 3};
  ASSERT_EQ(MeSetExifFieldData(r_, 0x927C, note, 5), 0u);
  EXPECT_EQ(r_->TagLength[44], 5);
  uint8_t out[5] = {};
  uint32_t size = 5;
  ASSERT_EQ(MeGetExifFieldData(r_, 0x927C, out, &size), 0u);
  EXPECT_EQ(std::memcmp(out, note, 5), 0);

  const uint16_t three[3] = {100, 200, 400};
  ASSERT_EQ(MeSetExifFieldData(r_, 0x8827, three, 6), 0u);
  EXPECT_EQ(r_->TagLength[14], 3);
  size = 6;
  EXPECT_EQ(MeGetExifFieldData(r_, 0x8827, nullptr, &size), 2u);  // more than 2 values
  ASSERT_EQ(MeSetExifFieldData(r_, 0x8827, three, 4), 0u);
  size = 0;
  ASSERT_EQ(MeGetExifFieldData(r_, 0x8827, nullptr, &size), 0u);
  EXPECT_EQ(size, 4u);
}

TEST_F(TagAccess, VariableSizesBeyondALengthWordAreRefused) {
  // The length word holds 16 bits: a maker note of 65536 bytes would
  // read back as absent.
  std::vector<uint8_t> big(65536, 7);
  EXPECT_EQ(MeSetExifFieldData(r_, 0x927C, big.data(), 65536), 2u);
  EXPECT_EQ(MeSetExifFieldData(r_, 0x927C, big.data(), 65535), 0u);
  EXPECT_EQ(r_->TagLength[44], 65535);
}

TEST_F(TagAccess, GpsAndInteropSetsCreateTheirVersions) {
  const MEXIF_RATIONAL alt = {1200, 10};
  ASSERT_EQ(bExistGps(r_), 0);
  ASSERT_EQ(MeSetExifFieldData(r_, 0x0006, &alt, 8), 0u);
  EXPECT_EQ(bExistGps(r_), 1);
  const uint8_t v[4] = {2, 2, 0, 0};
  EXPECT_EQ(std::memcmp(r_->GPSVersionID, v, 4), 0);
  EXPECT_NE(r_->TagLength[45], 0);
  // GPSAreaInformation alone does not count as GPS data, but its set
  // creates the version too.
  void* other = nullptr;
  ASSERT_EQ(MeCreateExifInfo(&other, 1), 0u);
  auto* r2 = static_cast<MEXIF_INFO*>(other);
  ASSERT_EQ(MeSetExifFieldData(r2, 0x001C, "area", 4), 0u);
  EXPECT_EQ(r2->GPSVersionID[0], 2);
  MeFreeExifInfo(r2);

  ASSERT_EQ(bExistInteroperabilty(r_), 0);
  ASSERT_EQ(MeSetExifFieldData(r_, QME_EXIF_INTEROP_INDEX, "R98", 3), 0u);
  EXPECT_EQ(std::memcmp(r_->InteroperabilityVersion, "0100", 4), 0);
  EXPECT_EQ(bExistInteroperabilty(r_), 1);
}

TEST_F(TagAccess, ThumbOrientationIsWriteOnly) {
  const uint16_t eight = 8;
  ASSERT_EQ(MeSetExifFieldData(r_, QME_EXIF_THUMB_ORIENTATION, &eight, 2), 0u);
  EXPECT_EQ(r_->ThumbOrientation, 8);
  EXPECT_EQ(MeIsTagHas(r_, 0xA420), 0);  // ImageUniqueID untouched
  uint32_t size = 2;
  EXPECT_EQ(MeGetExifFieldData(r_, QME_EXIF_THUMB_ORIENTATION, nullptr, &size), 3u);
}

TEST_F(TagAccess, DeleteFlagsAndLengthWords) {
  EXPECT_EQ(MeSetDeleteTagFlag(r_, 0x011A, 0), 0u);
  EXPECT_EQ(r_->TagDeleteFlag[5], 0u);
  EXPECT_EQ(MeSetDeleteTagFlag(r_, 0x9201, 1), 0u);
  EXPECT_EQ(r_->TagDeleteFlag[21], 1u);
  EXPECT_EQ(MeSetDeleteTagFlag(r_, 0x8769, 1), 0u);
  EXPECT_EQ(r_->TagDeleteFlag[61], 1u);
  EXPECT_EQ(MeSetDeleteTagFlag(r_, 0x4242, 1), 0u);
  EXPECT_EQ(MeSetDeleteTagFlag(nullptr, 0x011A, 1), 2u);

  EXPECT_EQ(MeUpdateTagLength(r_, 0x8769), 3u);
  EXPECT_EQ(MeUpdateTagLength(nullptr, 0x0112), 2u);
  ASSERT_EQ(MeUpdateTagLengthAll(r_), 0u);
  EXPECT_NE(r_->TagLength[36], 0);  // fixed-size tags become present
  EXPECT_EQ(r_->TagLength[0], 0);   // strings follow their text
  EXPECT_EQ(r_->TagLength[68], 0);  // GainControl is left alone
  EXPECT_EQ(r_->TagLength[69], 0);  // InteroperabilityVersion too
  EXPECT_EQ(r_->TagLength[61], 0);  // pointers are not settable
}

TEST_F(TagAccess, PointersAreReadableAsNumbers) {
  r_->JPEGInterchangeFormat = 1234;
  r_->TagLength[64] = 4;
  uint32_t v = 0, size = 4;
  ASSERT_EQ(MeGetExifFieldData(r_, 0x0201, &v, &size), 0u);
  EXPECT_EQ(v, 1234u);
}

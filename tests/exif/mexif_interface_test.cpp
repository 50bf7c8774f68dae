// The MExif handle: life cycle, the pseudo identifiers, files without
// EXIF or thumbnail, and the entry points that this build does not
// carry yet.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "exif/mexif.h"
#include "exif_fixture_builder.h"
#include "exif_oracle_support.h"
#include "mexif_handle.h"

using namespace exif_test;

namespace {

// Each test starts with a newly created handle from the default allocator (null pool). If creation
// fails, the fatal assertion in SetUp skips the test body, and TearDown then passes null to
// MExif_Destroy, which accepts it with 0.
class Handle : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(MExif_Create(nullptr, &h_), 0u); }
  void TearDown() override { EXPECT_EQ(MExif_Destroy(h_), 0u); }
  MEXIF_HANDLE h_ = nullptr;
};

// Tag 0x0100 in IFD1 says 160 whatever thumbnail is passed, so a test that reads 80 or 0 as the
// width shows that the size comes from the thumbnail's own JPEG frame and not from this tag. An
// empty `thumb` leaves a thumbnail directory without an image.
Bytes PhotoWithThumbnail(const Bytes& thumb, uint16_t orientation) {
  TiffBuilder b(false);
  b.Short(kIfd0, 0x0112, {orientation});
  // The explicit length 6 keeps the closing NUL in the text; without it the string would stop at
  // five characters.
  b.Text(kIfd0, 0x010F, std::string("Maker\0", 6));
  b.Short(kIfd1, 0x0100, {160});
  if (!thumb.empty()) b.Thumbnail(thumb);
  return JpegWith({ExifApp1(b.Build())});
}

}  // namespace

TEST_F(Handle, ThumbnailSizeOrientationAsThePhotoDecoderReadsThem) {
  const Bytes thumb = TinyJpeg(160, 120);
  ASSERT_EQ(InitFromBytes(h_, PhotoWithThumbnail(thumb, 8)), 0u);
  uint32_t size = 0;
  // A null buffer asks only for the size: 8 bytes here, for two 32-bit values, width then height.
  ASSERT_EQ(MExif_GetFieldData(h_, QME_EXIF_THUMBNAIL_SIZE, nullptr, &size), 0u);
  ASSERT_EQ(size, 8u);
  uint32_t wh[2] = {};
  ASSERT_EQ(MExif_GetFieldData(h_, QME_EXIF_THUMBNAIL_SIZE, wh, &size), 0u);
  EXPECT_EQ(wh[0], 160u);
  EXPECT_EQ(wh[1], 120u);
  size = 0;
  ASSERT_EQ(MExif_GetFieldData(h_, QME_EXIF_COMPRESSED_THUMBNAIL, nullptr, &size), 0u);
  ASSERT_EQ(size, thumb.size());
  std::vector<uint8_t> out(size + 10);
  // The size argument goes in as the buffer's capacity and comes back as the bytes written, so ten
  // spare bytes must not show up in the result. It has to be set again before each call.
  size = static_cast<uint32_t>(out.size());
  ASSERT_EQ(MExif_GetFieldData(h_, QME_EXIF_COMPRESSED_THUMBNAIL, out.data(), &size), 0u);
  EXPECT_EQ(size, thumb.size());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + size), thumb);
  // One byte too few is refused with 2; the data are not cut to fit.
  size = static_cast<uint32_t>(thumb.size() - 1);
  EXPECT_EQ(MExif_GetFieldData(h_, QME_EXIF_COMPRESSED_THUMBNAIL, out.data(), &size), 2u);
  uint16_t orientation = 0;
  size = 2;
  ASSERT_EQ(MExif_GetFieldData(h_, QME_TAGID_ORIENTATION, &orientation, &size), 0u);
  EXPECT_EQ(orientation, 8);
  // Fixed-size pseudo fields demand their exact size.
  size = 4;
  EXPECT_EQ(MExif_GetFieldData(h_, QME_EXIF_THUMBNAIL_SIZE, wh, &size), 2u);
  uint64_t has = 0;
  size = 8;
  ASSERT_EQ(MExif_GetFieldData(h_, QME_EXIF_HAS_EXIF, &has, &size), 0u);
  EXPECT_EQ(has, 1u);
}

// A missing thumbnail is no error when its size is asked for, but it is one when its bytes are
// read.
TEST_F(Handle, PhotoWithoutThumbnail) {
  ASSERT_EQ(InitFromBytes(h_, PhotoWithThumbnail({}, 1)), 0u);
  // Filled with 5 so that the zeros below can only come from the call itself. The 99 further down
  // serves the same purpose.
  uint32_t wh[2] = {5, 5};
  uint32_t size = 8;
  ASSERT_EQ(MExif_GetFieldData(h_, QME_EXIF_THUMBNAIL_SIZE, wh, &size), 0u);
  EXPECT_EQ(wh[0], 0u);
  EXPECT_EQ(wh[1], 0u);
  size = 99;
  ASSERT_EQ(MExif_GetFieldData(h_, QME_EXIF_COMPRESSED_THUMBNAIL, nullptr, &size), 0u);
  EXPECT_EQ(size, 0u);
  uint8_t buffer[16];
  size = sizeof buffer;
  // Refused although 16 bytes would hold an empty result, so a caller has to ask for the size
  // first and skip the read when it is 0.
  EXPECT_EQ(MExif_GetFieldData(h_, QME_EXIF_COMPRESSED_THUMBNAIL, buffer, &size), 2u);
}

// Initialising from a file without EXIF succeeds. The absence shows up later, as 0 from the
// HAS_EXIF identifier and as 5 from a tag read.
TEST_F(Handle, JpegWithoutExif) {
  ASSERT_EQ(InitFromBytes(h_, TinyJpeg(32, 32)), 0u);
  uint64_t has = 7;
  uint32_t size = 8;
  ASSERT_EQ(MExif_GetFieldData(h_, QME_EXIF_HAS_EXIF, &has, &size), 0u);
  EXPECT_EQ(has, 0u);
  uint16_t orientation = 0;
  size = 2;
  EXPECT_EQ(MExif_GetFieldData(h_, QME_TAGID_ORIENTATION, &orientation, &size), 5u);
  // Not even a JPEG: still an empty, valid handle.
  ASSERT_EQ(InitFromBytes(h_, Bytes{1, 2, 3}), 0u);
  EXPECT_EQ(MExif_GetFieldData(h_, QME_TAGID_ORIENTATION, &orientation, &size), 5u);
}

// Forty bytes of 0x11 hold no JPEG marker, so no width can be found, yet the stored bytes still
// count: the compressed thumbnail is reported with its full 40 bytes.
TEST_F(Handle, ThumbnailThatIsNotAJpegHasNoSize) {
  const Bytes junk(40, 0x11);
  ASSERT_EQ(InitFromBytes(h_, PhotoWithThumbnail(junk, 1)), 0u);
  uint32_t wh[2] = {5, 5};
  uint32_t size = 8;
  ASSERT_EQ(MExif_GetFieldData(h_, QME_EXIF_THUMBNAIL_SIZE, wh, &size), 0u);
  EXPECT_EQ(wh[0], 0u);
  size = 0;
  ASSERT_EQ(MExif_GetFieldData(h_, QME_EXIF_COMPRESSED_THUMBNAIL, nullptr, &size), 0u);
  EXPECT_EQ(size, junk.size());
}

// A second initialisation needs no MExif_UnInit in between, and nothing of the first photo
// remains.
TEST_F(Handle, ReinitReplacesAndUninitEmpties) {
  ASSERT_EQ(InitFromBytes(h_, PhotoWithThumbnail(TinyJpeg(160, 120), 3)), 0u);
  ASSERT_EQ(InitFromBytes(h_, PhotoWithThumbnail(TinyJpeg(80, 60), 6)), 0u);
  uint32_t wh[2] = {};
  uint32_t size = 8;
  ASSERT_EQ(MExif_GetFieldData(h_, QME_EXIF_THUMBNAIL_SIZE, wh, &size), 0u);
  EXPECT_EQ(wh[0], 80u);
  // This empties the handle without destroying it. `wh` still holds 80 from the read above, so the
  // 0 read next must have been written by the call.
  ASSERT_EQ(MExif_UnInit(h_), 0u);
  size = 8;
  ASSERT_EQ(MExif_GetFieldData(h_, QME_EXIF_THUMBNAIL_SIZE, wh, &size), 0u);
  EXPECT_EQ(wh[0], 0u);
  uint16_t o = 0;
  size = 2;
  EXPECT_EQ(MExif_GetFieldData(h_, QME_TAGID_ORIENTATION, &o, &size), 5u);
}

TEST_F(Handle, PseudoIdentifiersWithoutData) {
  // Starts at 1 so that the 0 expected below proves the call wrote it.
  uint32_t size = 1;
  EXPECT_EQ(MExif_GetFieldData(h_, QME_EXIF_EXTERN_DATA, nullptr, &size), 0u);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(MExif_GetFieldData(h_, QME_EXIF_APP2_BLOCK1, nullptr, &size), 0u);
  // Without ext-EXIF data these two refuse even the size query, unlike the extern data and first
  // APP2 block above, which report an empty result.
  EXPECT_EQ(MExif_GetFieldData(h_, QME_EXIF_EXT_DATA, nullptr, &size), 2u);
  EXPECT_EQ(MExif_GetFieldData(h_, QME_EXIF_EXT_DATA_SIZE, nullptr, &size), 2u);
  // Bitmap and block identifiers go to the tag access: 5 without a
  // record, 3 with one.
  EXPECT_EQ(MExif_GetFieldData(h_, QME_EXIF_THUMBNAIL_BITMAP, nullptr, &size), 5u);
  ASSERT_EQ(MExif_InitBlank(h_), 0u);
  EXPECT_EQ(MExif_GetFieldData(h_, QME_EXIF_THUMBNAIL_BITMAP, nullptr, &size), 3u);
  EXPECT_EQ(MExif_GetFieldData(h_, QME_EXIF_APP2_BLOCK2, nullptr, &size), 3u);
  // The blank record's defaults read through the handle.
  uint16_t colorSpace = 0;
  size = 2;
  ASSERT_EQ(MExif_UnInit(h_), 0u);
  ASSERT_EQ(MExif_InitBlank(h_), 0u);
  // The public handle is a plain pointer to MExifHandle, which lets the test look into the record
  // directly. The record stays with the handle and is not freed here.
  MEXIF_INFO* info = static_cast<opta_exif::MExifHandle*>(h_)->info;
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->ColorSpace, 1);
  // The record holds 1 for the colour space, but a read of its tag reports the field absent: a
  // default in the struct does not count as a stored field.
  EXPECT_EQ(MExif_GetFieldData(h_, 0xA001, &colorSpace, &size), MERR_FIELD_ABSENT);
}

TEST_F(Handle, DeleteFlags) {
  EXPECT_EQ(MExif_DeleteFieldData(h_, 0x0112), 2u);  // no record
  ASSERT_EQ(MExif_InitBlank(h_), 0u);
  EXPECT_EQ(MExif_DeleteFieldData(h_, 0x0112), 0u);
  // Deleting marks the tag in the record's flag array. Slot 36 belongs to tag 0x0112, so a change
  // in the slot order fails here.
  EXPECT_EQ(static_cast<opta_exif::MExifHandle*>(h_)->info->TagDeleteFlag[36], 1u);
}

// Destroying or unlocking null is harmless and returns 0, while calls that need a handle's
// contents refuse null with 2.
TEST(HandleArguments, NullsAndAnEmptyHandle) {
  EXPECT_EQ(MExif_Create(nullptr, nullptr), 2u);
  EXPECT_EQ(MExif_Destroy(nullptr), 0u);
  EXPECT_EQ(MExif_UnInit(nullptr), 2u);
  EXPECT_EQ(MExif_InitBlank(nullptr), 2u);
  uint32_t size = 0;
  EXPECT_EQ(MExif_GetFieldData(nullptr, QME_EXIF_HAS_EXIF, nullptr, &size), 2u);
  EXPECT_EQ(MExif_DeleteFieldData(nullptr, 0x0112), 2u);
  EXPECT_EQ(MExif_UnLockExifData(nullptr), 0u);
  EXPECT_EQ(MExif_UnLockExtExifData(nullptr), 0u);

  MEXIF_HANDLE h = nullptr;
  ASSERT_EQ(MExif_Create(nullptr, &h), 0u);
  EXPECT_EQ(MExif_GetFieldData(h, QME_EXIF_HAS_EXIF, nullptr, nullptr), 2u);
  // A non-null pointer and a non-zero size make it visible that locking an empty handle succeeds
  // and clears both outputs.
  uint8_t* bytes = reinterpret_cast<uint8_t*>(1);
  size = 7;
  EXPECT_EQ(MExif_LockExifData(h, &bytes, &size), 0u);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(MExif_LockExtExifData(h, &bytes, &size), 0u);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(MExif_SetFieldData(nullptr, QME_TAGID_ORIENTATION, nullptr, 0), 2u);
  EXPECT_EQ(MExif_UnLockExifData(h), 0u);
  EXPECT_EQ(MExif_Destroy(h), 0u);
}

TEST(HandleArguments, HandleComesFromTheCallersPool) {
  alignas(8) static uint8_t arena[4096];
  MMEM_POOL pool = MMemMgrCreate(arena, sizeof arena);
  ASSERT_NE(pool, nullptr);
  // Taken before the handle exists and compared after its destruction. The photo loaded in between
  // makes the comparison cover the record's memory as well as the handle's.
  const int64_t before = GetMaxAllocMemSize(pool);
  MEXIF_HANDLE h = nullptr;
  ASSERT_EQ(MExif_Create(pool, &h), 0u);
  EXPECT_GE(reinterpret_cast<uint8_t*>(h), arena);
  EXPECT_LT(reinterpret_cast<uint8_t*>(h), arena + sizeof arena);
  ASSERT_EQ(InitFromBytes(h, PhotoWithThumbnail(TinyJpeg(16, 16), 1)), 0u);
  EXPECT_EQ(MExif_Destroy(h), 0u);
  EXPECT_EQ(GetMaxAllocMemSize(pool), before);
  MMemMgrDestroy(pool);

  alignas(8) static uint8_t tiny[64];
  MMEM_POOL small = MMemMgrCreate(tiny, sizeof tiny);
  ASSERT_NE(small, nullptr);
  // Sixty-four bytes are enough to set up the pool but not to hold a handle. `h` still has the
  // value of the handle destroyed above, so the null check proves that a failed creation clears
  // it.
  EXPECT_EQ(MExif_Create(small, &h), 4u);
  EXPECT_EQ(h, nullptr);
  MMemMgrDestroy(small);
}

// The TIFF/IFD parser: stored forms of the tags, both byte orders, and
// hostile structures (offsets out of the payload, overflowing counts,
// directories that point at each other).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "exif/mexif_info.h"
#include "exif_fixture_builder.h"

using namespace exif_test;

namespace {

// Builds small EXIF payloads in memory, parses each into a fresh record and checks which fields
// were stored. Parse ties the steps together: it creates the record, runs the parser over the
// payload and hands the result to a smart pointer that frees it. The tests read two things side by
// side, the field itself and its TagLength word, because the two can disagree: a tag may be
// recorded as present while its value was dropped. Damaged payloads are expected to return 0 with
// a partly filled record, not an error.
struct RecordDeleter {
  void operator()(MEXIF_INFO* r) const { MeFreeExifInfo(r); }
};
using Record = std::unique_ptr<MEXIF_INFO, RecordDeleter>;

// The record is returned whatever the parser answers. Without a result pointer a nonzero answer
// fails the test here; with one, the check is left to the caller.
Record Parse(const Bytes& payload, int32_t* result = nullptr) {
  void* blank = nullptr;
  EXPECT_EQ(MeCreateExifInfo(&blank, 1), 0u);
  auto* r = static_cast<MEXIF_INFO*>(blank);
  const int32_t res = MeParseExifIfds(payload.data(), static_cast<uint32_t>(payload.size()), r);
  if (result != nullptr) *result = res;
  else EXPECT_EQ(res, 0);
  return Record(r);
}

// A payload with one tag of every storage form.
TiffBuilder FullBuilder(bool little) {
  // The expected values are spelled out in ExpectFullRecord, so a tag added or changed here needs
  // its counterpart there.
  TiffBuilder b(little);
  b.Text(kIfd0, 0x010F, std::string("Canon\0", 6));
  b.Text(kIfd0, 0x0110, std::string("EOS 40D\0", 8));
  b.Short(kIfd0, 0x0112, {6});
  b.Rational(kIfd0, 0x011A, {{72, 1}});
  b.Short(kIfd0, 0x0128, {2});
  b.Text(kIfd0, 0x0132, std::string("2008:07:31 10:38:11\0", 20));
  b.Short(kIfd0, 0x0213, {2});
  b.Rational(kExif, 0x829A, {{1, 160}});
  // Type 10 is the signed rational. The cast stores -2 as 0xFFFFFFFE, which must come back as -2
  // and not as a large unsigned number.
  b.Rational(kExif, 0x9204, {{static_cast<uint32_t>(-2), 3}}, 10);
  b.Short(kExif, 0x8827, {100});
  b.Text(kExif, 0x9000, "0221", 7);
  b.Text(kExif, 0x9003, std::string("2008:05:30 15:56:01\0", 20));
  b.Short(kExif, 0x9209, {16});
  // The width is written as a LONG and the height as a SHORT, so both integer types are read into
  // the pixel dimensions.
  b.Long(kExif, 0xA002, {3888});
  b.Short(kExif, 0xA003, {2592});
  b.Text(kExif, 0xA300, "\x03", 7);
  b.Short(kExif, 0xA214, {10, 20});
  // The first 8 bytes name the character code and are not part of the text, so the record should
  // hold just "hello".
  b.Text(kExif, 0x9286, std::string("ASCII\0\0\0hello", 13), 7);
  b.Text(kExif, 0x927C, "maker note bytes", 7);
  b.Text(kInterop, 0x0001, std::string("R98\0", 4));
  b.Text(kInterop, 0x0002, "0100", 7);
  b.Text(kGps, 0x0000, std::string("\x02\x02\x00\x00", 4), 1);
  b.Text(kGps, 0x0001, std::string("N\0", 2));
  b.Rational(kGps, 0x0002, {{43, 1}, {28, 1}, {2814, 100}});
  b.Text(kGps, 0x0005, std::string("\x00", 1), 1);
  b.Rational(kGps, 0x0006, {{120, 10}});
  b.Short(kIfd1, 0x0100, {160});
  b.Long(kIfd1, 0x0101, {120});
  b.Short(kIfd1, 0x0112, {3});
  b.Thumbnail(TinyJpeg(160, 120));
  return b;
}

void ExpectFullRecord(const MEXIF_INFO& r) {
  EXPECT_EQ(r.Kind, 1u);
  EXPECT_STREQ(r.Make, "Canon");
  EXPECT_STREQ(r.Model, "EOS 40D");
  EXPECT_EQ(r.Orientation, 6);
  EXPECT_EQ(r.XResolution.Numerator, 72u);
  EXPECT_EQ(r.XResolution.Denominator, 1u);
  EXPECT_EQ(r.ResolutionUnit, 2u);
  EXPECT_STREQ(r.DateTime, "2008:07:31 10:38:11");
  EXPECT_EQ(r.YCbCrPositioning, 2);
  EXPECT_EQ(r.ExposureTime.Numerator, 1u);
  EXPECT_EQ(r.ExposureTime.Denominator, 160u);
  EXPECT_EQ(r.ExposureBiasValue.Numerator, -2);
  EXPECT_EQ(r.ExposureBiasValue.Denominator, 3);
  ASSERT_NE(r.ISOSpeedRatings, nullptr);
  EXPECT_EQ(r.ISOSpeedRatings[0], 100);
  EXPECT_EQ(std::memcmp(r.ExifVersion, "0221", 4), 0);
  EXPECT_STREQ(r.DateTimeOriginal, "2008:05:30 15:56:01");
  EXPECT_EQ(r.Flash, 16);
  EXPECT_EQ(r.PixelXDimension, 3888);
  EXPECT_EQ(r.PixelYDimension, 2592);
  EXPECT_EQ(r.FileSource, 3);
  EXPECT_EQ(r.SubjectLocation[0], 10);
  EXPECT_EQ(r.SubjectLocation[1], 20);
  EXPECT_STREQ(r.UserComment, "hello");
  ASSERT_NE(r.MakerNote, nullptr);
  // The maker note is raw bytes without a terminator, so its size is known only from its TagLength
  // word, 16 here.
  EXPECT_EQ(r.TagLength[44], 16);
  EXPECT_EQ(std::memcmp(r.MakerNote, "maker note bytes", 16), 0);
  EXPECT_STREQ(r.InteroperabilityIndex, "R98");
  EXPECT_EQ(std::memcmp(r.InteroperabilityVersion, "0100", 4), 0);
  EXPECT_EQ(r.GPSVersionID[0], 2);
  EXPECT_EQ(r.GPSLatitudeRef, 'N');
  EXPECT_EQ(r.GPSLatitude[2].Numerator, 2814u);
  EXPECT_EQ(r.GPSLatitude[2].Denominator, 100u);
  EXPECT_EQ(r.GPSAltitude.Numerator, 120u);
  EXPECT_EQ(r.ThumbImageWidth, 160u);
  EXPECT_EQ(r.ThumbImageLength, 120u);
  EXPECT_EQ(r.ThumbOrientation, 3);
  EXPECT_NE(r.JPEGInterchangeFormat, 0u);
  EXPECT_EQ(r.JPEGInterchangeFormatLength, TinyJpeg(160, 120).size());
  EXPECT_EQ(bExistGps(&r), 1);
  EXPECT_EQ(bExistInteroperabilty(&r), 1);
}

}  // namespace

TEST(IfdParser, StoresEveryFormInBothByteOrders) {
  Record le = Parse(FullBuilder(true).Build());
  Record be = Parse(FullBuilder(false).Build());
  ExpectFullRecord(*le);
  ExpectFullRecord(*be);
  // Same tags, same record: length words and inline fields included.
  EXPECT_EQ(std::memcmp(le->TagLength, be->TagLength, sizeof le->TagLength), 0);
}

TEST(IfdParser, DateWithOtherCountIsPresentButEmpty) {
  TiffBuilder b;
  b.Text(kIfd0, 0x0132, std::string("2008:07:31 10:38:1\0", 19));
  Record r = Parse(b.Build());
  // The value has 19 bytes, yet the length word says 20 while the text is empty. A nonzero length
  // word therefore does not prove that a date was stored.
  EXPECT_EQ(r->TagLength[34], 20);
  EXPECT_EQ(r->DateTime[0], 0);
}

TEST(IfdParser, UnterminatedDateStillReadsAsText) {
  TiffBuilder b;
  b.Text(kIfd0, 0x0132, "2008:07:31 10:38:11X");  // 20 bytes, no zero
  Record r = Parse(b.Build());
  // All 20 bytes are taken by text, so the last one, the X, has to give way to the terminator and
  // 19 characters remain.
  EXPECT_EQ(std::strlen(r->DateTime), 19u);
}

TEST(IfdParser, Ifd0OffsetAtPayloadEndGivesEmptyRecord) {
  Bytes p = TiffBuilder().Build();
  const uint32_t len = static_cast<uint32_t>(p.size());
  // Bytes 4 to 7 of a TIFF header hold the offset of IFD0. Setting them to the payload length
  // points just past the last byte.
  std::memcpy(&p[4], &len, 4);  // little-endian host and payload
  Record r = Parse(p);
  MEXIF_INFO empty;
  std::memset(&empty, 0, sizeof empty);
  empty.Kind = 1;
  // A new record starts with defaults such as ExifVersion "0210" and ColorSpace 1. Comparing the
  // whole struct with zeros, Kind aside, shows that the parse cleared them even though it found no
  // directory.
  EXPECT_EQ(std::memcmp(r.get(), &empty, sizeof empty), 0);
}

TEST(IfdParser, ValueEndingOnLastPayloadByteIsKept) {
  TiffBuilder b;
  b.Text(kIfd0, 0x010F, std::string("Nikon\0", 6));  // the last data of the payload
  Record r = Parse(b.Build());
  EXPECT_STREQ(r->Make, "Nikon");
  // One byte less and the value runs past the end: the parse stops there.
  Bytes cut = b.Build();
  cut.pop_back();
  Record r2 = Parse(cut);
  EXPECT_EQ(r2->Make, nullptr);
  EXPECT_EQ(r2->TagLength[0], 0);
}

TEST(IfdParser, CharacterCodesOfComments) {
  // When kept is false the text is not compared and the field must be null; an empty comment that
  // is kept must be "" instead.
  struct Case { std::string value; bool kept; const char* text; };
  const Case cases[] = {
      {std::string("UNICODE\0h\0i\0", 12), false, nullptr},
      {std::string("ASCII\0\0\0", 8), true, ""},
      {std::string("ASCII\0\0\0hi", 10), true, "hi"},
      {std::string("\0\0\0\0\0\0\0\0x", 9), true, "x"},
  };
  for (const Case& c : cases) {
    TiffBuilder b;
    b.Text(kExif, 0x9286, c.value, 7);
    Record r = Parse(b.Build());
    // The length word counts the whole stored value with its 8-byte code, kept or not: "hi" gives
    // 10, and the rejected UNICODE value still gives 12.
    EXPECT_EQ(r->TagLength[8], c.value.size());
    if (!c.kept) {
      EXPECT_EQ(r->UserComment, nullptr);
    } else {
      ASSERT_NE(r->UserComment, nullptr);
      EXPECT_STREQ(r->UserComment, c.text);
    }
  }
}

TEST(IfdParser, RepeatedTagsReplaceEarlierValues) {
  TiffBuilder b;
  b.Text(kIfd0, 0x010F, std::string("First\0", 6));
  b.Text(kIfd0, 0x010F, std::string("Second\0", 7));
  b.Text(kExif, 0x9286, std::string("ASCII\0\0\0old", 11), 7);
  b.Text(kExif, 0x9286, std::string("Unicode\0\0a", 10), 7);
  Record r = Parse(b.Build());
  EXPECT_STREQ(r->Make, "Second");
  // The second comment is of a kind that is not kept, but it still displaces the first. Leaving
  // "old" in place would pair that text with the length 10 of the newer entry.
  EXPECT_EQ(r->UserComment, nullptr);
  EXPECT_EQ(r->TagLength[8], 10);
}

TEST(IfdParser, NumbersAreNarrowedToTheirFields) {
  TiffBuilder b;
  b.Long(kExif, 0xA002, {0x12345});
  b.Short(kExif, 0x03A0, {480});  // byte-swapped PixelYDimension
  b.Long(kExif, 0x9207, {0x10005});
  b.Long(kIfd0, 0x0128, {0x10002});
  b.Short(kExif, 0x02A0, {640});  // after 0xA002: the later entry wins
  Record r = Parse(b.Build());
  // The two swapped codes, 0x02A0 and 0x03A0, land in the same fields as 0xA002 and 0xA003.
  EXPECT_EQ(r->PixelXDimension, 640);
  EXPECT_EQ(r->PixelYDimension, 480);
  // MeteringMode keeps the low 16 bits of 0x10005, which is 5, while ResolutionUnit on the next
  // line keeps all of 0x10002.
  EXPECT_EQ(r->MeteringMode, 5u);
  EXPECT_EQ(r->ResolutionUnit, 0x10002u);

  // In the first record 640 overwrote the wide value, so the width is parsed again alone: 0x12345
  // loses its top bit and leaves 0x2345.
  TiffBuilder b2;
  b2.Long(kExif, 0xA002, {0x12345});
  Record r2 = Parse(b2.Build());
  EXPECT_EQ(r2->PixelXDimension, 0x2345);
}

TEST(IfdParser, ThumbnailDirectoryWithoutOffsetTags) {
  TiffBuilder b;
  b.Short(kIfd1, 0x0100, {160});
  Record r = Parse(b.Build());
  EXPECT_EQ(r->ThumbImageWidth, 160u);
  EXPECT_EQ(r->TagLength[64], 0);
  EXPECT_EQ(r->TagLength[65], 0);
}

TEST(IfdParser, HostileCountsAndOffsetsEndTheParse) {
  // ISOSpeedRatings whose count times 2 overflows 32 bits, then a Make
  // that must not be reached.
  {
    TiffBuilder b;
    // 0x80000002 times 2 is 0x100000004, which in 32 bits becomes 4. A check on the wrapped
    // product would accept it as a value small enough to sit inside the entry.
    b.Raw(kExif, 0x8827, 3, 0x80000002u, 0);
    b.Text(kExif, 0x9286, std::string("ASCII\0\0\0x", 9), 7);
    Record r = Parse(b.Build());
    EXPECT_EQ(r->ISOSpeedRatings, nullptr);
    EXPECT_EQ(r->TagLength[14], 0);
    // This comment is well formed but follows the bad entry in the same directory, so it stays
    // unread.
    EXPECT_EQ(r->UserComment, nullptr);
  }
  // Strings and maker notes whose size would wrap size + 1 or ask for
  // gigabytes are refused before any allocation.
  for (uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu, 100000u}) {
    // 0xFFFFFFFF plus 1 wraps to 0, and 100000 does not wrap at all but is far larger than this
    // payload, so both kinds of check are needed.
    TiffBuilder b;
    b.Raw(kIfd0, 0x010F, 2, count, 8);
    b.Raw(kExif, 0x927C, 7, count, 8);
    Record r = Parse(b.Build());
    EXPECT_EQ(r->Make, nullptr);
    EXPECT_EQ(r->MakerNote, nullptr);
  }
  // A rational at an offset beyond the payload.
  {
    TiffBuilder b;
    b.Raw(kIfd0, 0x011A, 5, 1, 0xFFFFFFF0u);
    b.Short(kIfd0, 0x0112, {8});
    Record r = Parse(b.Build());
    EXPECT_EQ(r->TagLength[5], 0);
    EXPECT_EQ(r->Orientation, 0);  // after the offending entry
  }
  // An entry count that runs past the payload keeps the entries before.
  {
    TiffBuilder b;
    b.Short(kIfd0, 0x0112, {3});
    Bytes p = b.Build();
    // IFD0 starts at offset 8, right behind the TIFF header, so these two bytes are its entry
    // count. It now claims 65535 entries where one exists.
    p[8] = 0xFF;
    p[9] = 0xFF;
    Record r = Parse(p);
    EXPECT_EQ(r->Orientation, 3);
  }
}

TEST(IfdParser, DirectoriesThatRepeatAreParsedOnce) {
  // IFD1 and the Exif IFD both point back at IFD0.
  TiffBuilder b;
  b.Short(kIfd0, 0x0100, {4000});
  // Offset 8 is IFD0 itself. The pointer value is still recorded in the result, although the
  // directory is not parsed a second time.
  b.Raw(kIfd0, 0x8769, 4, 1, 8);
  b.ForceIfd1Offset(8);
  Record r = Parse(b.Build());
  EXPECT_EQ(r->ImageWidth, 4000);
  // Tag 0x0100 means the thumbnail's width when read from IFD1, so a second pass over IFD0 would
  // put 4000 here.
  EXPECT_EQ(r->ThumbImageWidth, 0u);  // IFD0 not read again as IFD1
  EXPECT_EQ(r->ExifIFDPointer, 8u);
}

TEST(IfdParser, TruncatedPayloadsNeverFail) {
  const Bytes full = FullBuilder(false).Build();
  // The range covers the empty payload and the full one as well as each cut between them.
  for (size_t n = 0; n <= full.size(); ++n) {
    Bytes p(full.begin(), full.begin() + n);
    // Starts at 1 so that a 0 afterwards must have come from the parser.
    int32_t res = 1;
    Record r = Parse(p, &res);
    EXPECT_EQ(res, 0);
    EXPECT_EQ(r->Kind, 1u);
  }
}

// An entry has 4 bytes of room for its value, so 5 or 6 bytes are stored elsewhere and the entry
// holds their offset. In this big-endian payload a small offset begins with a zero byte, so
// reading the entry in place would give FileSource 0 instead of 3.
TEST(IfdParser, CodesLongerThanTheValueFieldAreReadAtTheirOffset) {
  TiffBuilder b(false);
  b.Text(kExif, 0xA000, std::string("0100\0", 5));  // one camera writes this
  b.Text(kExif, 0xA300, std::string("\x03\0\0\0\0", 5), 7);
  b.Text(kGps, 0x0001, std::string("S\0\0\0\0\0", 6));
  Record r = Parse(b.Build());
  EXPECT_EQ(std::memcmp(r->FlashpixVersion, "0100", 4), 0);
  EXPECT_EQ(r->FileSource, 3);
  EXPECT_EQ(r->GPSLatitudeRef, 'S');
}

TEST(IfdParser, UnknownTypesAreSkipped) {
  TiffBuilder b;
  b.Raw(kIfd0, 0x0112, 11, 1, 5);  // FLOAT
  b.Raw(kIfd0, 0x0213, 0, 1, 1);
  Record r = Parse(b.Build());
  // Neither tag leaves a length word, so both count as absent: type 11 is a float and 0 is no TIFF
  // type.
  EXPECT_EQ(r->TagLength[36], 0);
  EXPECT_EQ(r->TagLength[38], 0);
}

TEST(ExifRecord, BlankAndResolutionRecords) {
  // The non-null start value makes the call prove that it sets the pointer; the same is done again
  // before the refused kind below.
  void* out = reinterpret_cast<void*>(1);
  ASSERT_EQ(MeCreateExifInfo(&out, 1), 0u);
  auto* r = static_cast<MEXIF_INFO*>(out);
  EXPECT_EQ(r->Kind, 1u);
  EXPECT_EQ(std::memcmp(r->ExifVersion, "0210", 4), 0);
  EXPECT_EQ(std::memcmp(r->ComponentsConfiguration, "0021", 4), 0);
  EXPECT_EQ(std::memcmp(r->FlashpixVersion, "0100", 4), 0);
  EXPECT_EQ(r->ColorSpace, 1);
  EXPECT_EQ(r->PixelXDimension, 1);
  EXPECT_EQ(r->PixelYDimension, 1);
  // The defaults above are not marked as present tags, so a length word of 0 can go with a field
  // that has a value.
  for (uint16_t w : r->TagLength) EXPECT_EQ(w, 0);
  MeFreeExifInfo(r);

  ASSERT_EQ(MeCreateExifInfo(&out, 0), 0u);
  // Kind 0 yields a different, smaller layout, read here as plain 32-bit words, yet it is released
  // with the same call.
  const uint32_t* words = static_cast<const uint32_t*>(out);
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[1], 300u);
  EXPECT_EQ(words[2], 300u);
  EXPECT_EQ(words[3], 2u);
  MeFreeExifInfo(static_cast<MEXIF_INFO*>(out));

  out = reinterpret_cast<void*>(1);
  // An unknown kind gives 4 and clears the output, while a null output pointer gives 2.
  EXPECT_EQ(MeCreateExifInfo(&out, 2), 4u);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(MeCreateExifInfo(nullptr, 1), 2u);
  MeFreeExifInfo(nullptr);
}

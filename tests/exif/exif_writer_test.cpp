// The APP1 builder, the stream rewrite and the in-place EXIF and XMP
// writers on small fixture files: layout of what is built, what a file
// keeps around the replaced block, and the refusals that leave a file
// untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exif/mexif.h"
#include "exif/mexif_jpeg_segments.h"
#include "exif/mexif_writer.h"
#include "exif_write_support.h"

namespace {

using exif_test::Append;
using exif_test::Bytes;
using exif_test::ExifApp1;
using exif_test::GrowingStream;
using exif_test::JpegWith;
using exif_test::ListedSegment;
using exif_test::Segment;
using exif_test::TinyJpeg;

// The shifts run on promoted ints, and the result is widened to uint32_t so that Le32 can move the
// high half up by 16 without signed overflow. Bytes 0x34 0x12 give 0x1234.
uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }
// JPEG segment lengths are big-endian, whereas the TIFF data checked here is little-endian, so the
// tests need both readers.
uint32_t Be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

// Owns one MEXIF_INFO from creation to the end of the scope. Copying is deleted because two copies
// would free the same record twice.
struct Record {
  MEXIF_INFO* info = nullptr;
  Record() {
    void* p = nullptr;
    MeCreateExifInfo(&p, 1);
    info = static_cast<MEXIF_INFO*>(p);
  }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  ~Record() { MeFreeExifInfo(info); }
  // ASSERT_EQ returns from this helper and not from the calling test, so a refused field is
  // recorded as a failure while the test body carries on.
  void Set(uint32_t id, const void* v, uint32_t n) { ASSERT_EQ(MeSetExifFieldData(info, id, v, n), 0u); }
  // Passes the length without the terminating zero. "Abc" goes in as 3 bytes, and the entry
  // written for it has count 4, so the builder adds the zero.
  void Text(uint32_t id, const char* t) { Set(id, t, static_cast<uint32_t>(std::strlen(t))); }
};

// Runs the builder and copies its output into a Bytes so that the library's buffer can be released
// at once. The result starts at the APP1 marker, with any extern-data chunks behind it. A missing
// thumbnail or extern stream goes in as null with size 0. If the build fails with out and size
// still at their initial values, the result is empty.
Bytes Build(MEXIF_INFO* info, const Bytes* thumb = nullptr, const Bytes* extern_ = nullptr) {
  uint8_t* out = nullptr;
  int32_t size = 0;
  const MERR_CODE r = MeMakeExifDataWithExternStream(
      info, thumb ? thumb->data() : nullptr, thumb ? static_cast<uint32_t>(thumb->size()) : 0,
      extern_ ? extern_->data() : nullptr, extern_ ? static_cast<int32_t>(extern_->size()) : 0, &out, &size);
  EXPECT_EQ(r, 0u);
  Bytes b(out, out + size);
  MeFreeExifData(out);
  return b;
}

// The entries of the IFD at a TIFF offset: (tag, count, value field).
struct Entry {
  // The value is the raw 4-byte field: the data itself when it fits there, otherwise its offset
  // from the TIFF header. The entry's type is not kept, so the test must know which of the two it
  // is reading.
  uint32_t tag, count, value;
};
std::vector<Entry> Ifd(const Bytes& app1, uint32_t at) {
  // The TIFF header starts after 10 bytes: 2 of marker, 2 of length and 6 of "Exif\0\0". IFD
  // offsets count from there.
  const uint8_t* t = app1.data() + 10;
  std::vector<Entry> out;
  for (uint32_t i = 0; i < Le16(t + at); ++i) {
    // An IFD is a 2-byte count followed by 12-byte entries: tag at 0, type at 2, count at 4, value
    // at 8. Entry 1 of the IFD at offset 8 therefore starts at 8 + 2 + 12 = 22.
    const uint8_t* e = t + at + 2 + 12 * i;
    out.push_back({Le16(e), Le32(e + 4), Le32(e + 8)});
  }
  return out;
}

// Reads the TIFF part of a built APP1 into a new record, which the caller must release with
// FreeParsed. A parse error is recorded but the record is still returned, so later checks run on
// whatever was filled in.
MEXIF_INFO* Parse(const Bytes& app1) {
  void* p = nullptr;
  MeCreateExifInfo(&p, 1);
  auto* r = static_cast<MEXIF_INFO*>(p);
  EXPECT_EQ(MeParseExifIfds(app1.data() + 10, static_cast<uint32_t>(app1.size() - 10), r), 0);
  return r;
}
void FreeParsed(MEXIF_INFO* r) { MeFreeExifInfo(r); }

TEST(App1Builder, BlankRecordLayout) {
  Record rec;
  const Bytes app1 = Build(rec.info);
  ASSERT_EQ(app1.size(), 138u);
  // The length field counts itself but not the 2-byte marker, hence 138 - 2. Taking off the length
  // and the 6-byte identifier as well leaves 128 bytes of TIFF data.
  EXPECT_EQ(Be16(&app1[2]), 136u);
  EXPECT_EQ(std::memcmp(&app1[4], "Exif\0\0II*\0", 10), 0);
  const auto ifd0 = Ifd(app1, 8);
  ASSERT_EQ(ifd0.size(), 1u);
  // 0x8769 is the pointer to the Exif IFD. Its value is an offset from the TIFF header and can go
  // straight back into Ifd.
  EXPECT_EQ(ifd0[0].tag, 0x8769u);
  const auto exif = Ifd(app1, ifd0[0].value);
  ASSERT_EQ(exif.size(), 6u);
  // TIFF asks for entries in ascending tag order. The strict comparison also catches a tag written
  // twice.
  for (size_t i = 1; i < exif.size(); ++i) EXPECT_LT(exif[i - 1].tag, exif[i].tag) << "entries in tag order";
}

TEST(App1Builder, ValuesSurviveTheParser) {
  Record rec;
  rec.Text(0x010F, "Abc");   // three characters: inline, count 4
  rec.Text(0x0110, "Q");     // one character: inline, count 2
  rec.Text(0x0131, "optasnap test writer");
  const uint16_t orientation = 6;
  rec.Set(0x0112, &orientation, 2);
  const uint32_t exposure[2] = {1, 250};
  rec.Set(0x829A, exposure, 8);
  const uint16_t iso[1] = {400};
  rec.Set(0x8827, iso, 2);
  rec.Text(0x9286, "a comment");
  // Three rationals as numerator and denominator pairs: 51/1 degrees, 30/1 minutes and 1234/100 =
  // 12.34 seconds.
  const uint32_t lat[6] = {51, 1, 30, 1, 1234, 100};
  rec.Set(0x0002, lat, 24);
  const char north = 'N';
  rec.Set(0x0001, &north, 1);
  char date[20] = "2024:01:02 03:04:05";
  // The 20 bytes are 19 characters plus the terminating zero, so this date is passed with its
  // terminator, unlike the strings set through Text.
  rec.Set(0x0132, date, 20);
  Bytes maker(300, 0x5A);
  rec.Set(0x927C, maker.data(), 300);
  const Bytes app1 = Build(rec.info);
  const auto ifd0 = Ifd(app1, 8);
  // Looks at the raw entries for layout that the parser would hide. A tag missing from the IFD
  // skips its check here; the string comparisons on the parsed record catch that case.
  for (const Entry& e : ifd0) {
    if (e.tag == 0x010F) {
      EXPECT_EQ(e.count, 4u);
    }
    if (e.tag == 0x0110) {
      EXPECT_EQ(e.count, 2u);
      // The character and its terminator take 2 of the 4 bytes. Comparing the whole field also
      // demands that the unused bytes are zero.
      EXPECT_EQ(e.value, uint32_t{'Q'});
    }
    if (e.tag == 0x0131 || e.tag == 0x0132) {
      // The software string takes 21 bytes with its terminator, so data placed straight behind it
      // would land on an odd offset without a padding byte.
      EXPECT_EQ(e.value % 2, 0u) << "data on even offsets";
    }
  }
  MEXIF_INFO* back = Parse(app1);
  EXPECT_STREQ(back->Make, "Abc");
  EXPECT_STREQ(back->Model, "Q");
  EXPECT_STREQ(back->Software, "optasnap test writer");
  EXPECT_EQ(back->Orientation, 6);
  EXPECT_EQ(back->ExposureTime.Denominator, 250u);
  EXPECT_EQ(back->ISOSpeedRatings[0], 400);
  EXPECT_STREQ(back->UserComment, "a comment");
  EXPECT_EQ(back->GPSLatitude[2].Numerator, 1234u);
  EXPECT_EQ(back->GPSLatitudeRef, 'N');
  EXPECT_STREQ(back->DateTime, date);
  // Slot 44 holds the byte count of the maker note. The note is binary, so its length has to
  // travel beside the pointer.
  EXPECT_EQ(back->TagLength[44], 300u);
  EXPECT_EQ(std::memcmp(back->MakerNote, maker.data(), 300), 0);
  FreeParsed(back);
}

// Maker notes often contain offsets of their own, counted from the TIFF header. Moving the note to
// another offset would break them, so a record that was parsed and then rebuilt must put it back
// where it was.
TEST(App1Builder, MakerNoteKeepsItsOffsetFromTheTiffHeader) {
  exif_test::TiffBuilder b;
  b.Short(exif_test::kIfd0, 0x0112, {1});
  // Sixteen extra values of 30 characters, stored as type 7 (undefined), give the Exif IFD far
  // more data than a blank record has, so the note's old offset is not simply the one a small
  // layout would produce.
  for (uint16_t tag = 0x9000; tag < 0x9010; ++tag) b.Text(exif_test::kExif, tag, std::string(30, 'x'), 7);
  b.Text(exif_test::kExif, 0x927C, std::string(200, 'M'), 7);
  const Bytes app1 = ExifApp1(b.Build());
  MEXIF_INFO* parsed = Parse(app1);
  // The parser records where the note was. A zero here would leave the rebuild without an offset
  // to keep, and the comparison below would prove nothing.
  ASSERT_GT(parsed->MakerNoteOffset, 0u);
  const Bytes rebuilt = Build(parsed);
  const auto ifd0 = Ifd(rebuilt, 8);
  const auto pointer = std::find_if(ifd0.begin(), ifd0.end(), [](const Entry& e) { return e.tag == 0x8769; });
  ASSERT_NE(pointer, ifd0.end());
  const auto exif = Ifd(rebuilt, pointer->value);
  const auto note = std::find_if(exif.begin(), exif.end(), [](const Entry& e) { return e.tag == 0x927C; });
  ASSERT_NE(note, exif.end());
  EXPECT_EQ(note->value, parsed->MakerNoteOffset);
  // The entry's offset being right is not enough: the 200 bytes must really be there. The 10
  // converts from the TIFF header to the start of the segment.
  EXPECT_EQ(Bytes(rebuilt.begin() + 10 + note->value, rebuilt.begin() + 10 + note->value + 200), Bytes(200, 'M'));
  FreeParsed(parsed);
}

TEST(App1Builder, DeleteFlagsAndExternChunks) {
  Record rec;
  const uint32_t r[2] = {1, 100};
  rec.Set(0x829A, r, 8);
  char date[20] = "2024:01:02 03:04:05";
  rec.Set(0x0132, date, 20);
  ASSERT_EQ(MeSetDeleteTagFlag(rec.info, 0x829A, 1), 0u);
  ASSERT_EQ(MeSetDeleteTagFlag(rec.info, 0x0132, 1), 0u);  // has no effect on the writer
  const Bytes plain = Build(rec.info);
  MEXIF_INFO* back = Parse(plain);
  // The flagged exposure time was left out of the output, so the parsed record still has the zero
  // denominator.
  EXPECT_EQ(back->ExposureTime.Denominator, 0u);
  EXPECT_STREQ(back->DateTime, date);
  FreeParsed(back);

  // These sizes sit on either side of a chunk boundary. A chunk's length field covers 15 bytes
  // besides the data, so 65518 bytes give 65533 and fill one chunk, while 65519 spill a single
  // byte into a second.
  for (uint32_t n : {65518u, 65519u}) {
    const Bytes ext(n, 0x33);
    const Bytes all = Build(rec.info, nullptr, &ext);
    // The chunks come after the APP1, which has the same size as in the build without an extern
    // stream, so the first one starts here.
    size_t p = plain.size();
    ASSERT_EQ(Be16(&all[p + 2]), 65533u);
    EXPECT_EQ(std::memcmp(&all[p + 4], "FPXR\0\0\2", 7), 0);
    if (n == 65519u) {
      // Skips the first chunk whole: 65533 by its length field plus the 2-byte marker. The second
      // takes 17 bytes of framing and 1 of data, which makes 18 in total and 16 in its length
      // field.
      p += 65535;
      ASSERT_EQ(all.size(), p + 18);
      EXPECT_EQ(Be16(&all[p + 2]), 16u);
      // The little-endian number behind the 7-byte signature is 1 in the second chunk.
      EXPECT_EQ(Le16(&all[p + 11]), 1u);
    }
  }
}

// The length field has 16 bits, so a segment can declare at most 65535. One that needs more must
// be refused with code 2, since a wrapped length would send a reader into the middle of the data.
TEST(App1Builder, LengthFieldNeverWraps) {
  Record rec;
  Bytes thumb = TinyJpeg(160, 120);
  // Zero bytes behind the small image bring it to exactly the permitted maximum. With a blank
  // record that reaches 0xFFFF, so there is no room left for another entry.
  thumb.resize(MEXIF_MAX_THUMBNAIL_SIZE, 0);
  const Bytes app1 = Build(rec.info, &thumb);
  EXPECT_EQ(Be16(&app1[2]), 0xFFFFu) << "the largest thumbnail fills a blank record's APP1";
  rec.Text(0x010F, "Maker");  // now it no longer fits
  uint8_t* out = reinterpret_cast<uint8_t*>(1);
  int32_t size = 0;
  EXPECT_EQ(MeMakeExifDataEx(rec.info, thumb.data(), static_cast<uint32_t>(thumb.size()), &out, &size), 2u);
  EXPECT_EQ(MeMakeExifData(rec.info, 1, &out, &size), 2u);
  EXPECT_EQ(MeMakeExifData(nullptr, 0, &out, &size), 2u);
}

// A file with APP0, XMP, an EXIF APP1, ICC APP2, APP13 and a comment.
Bytes RichFile(const Bytes& exif) {
  // The second segment is an APP1 that is not EXIF. A writer that goes by the marker alone would
  // replace the wrong block.
  std::vector<Bytes> segs = {Segment(0xE0, {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0}),
                             Segment(0xE1, Bytes{'h', 't', 't', 'p', ':', '/', '/', 'n', 's', 0})};
  // An empty argument gives the same file without an EXIF segment, for the tests that insert one.
  if (!exif.empty()) segs.push_back(exif);
  segs.push_back(Segment(0xE2, {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1}));
  segs.push_back(Segment(0xED, {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p'}));
  segs.push_back(Segment(0xFE, {'h', 'i'}));
  return JpegWith(segs);
}

// Makes an EXIF segment of a chosen size: padTo is the length of the TIFF data, zero-filled at the
// end, and the segment is 10 bytes longer. OldExif(400) takes 410 bytes in the file. The padding
// must not be smaller than the built data, or resize would cut it.
Bytes OldExif(uint32_t padTo) {
  exif_test::TiffBuilder b;
  b.Short(exif_test::kIfd0, 0x0112, {3});
  Bytes payload = b.Build();
  payload.resize(padTo, 0);
  return ExifApp1(payload);
}

// The signature tells these chunks from the ICC profile, which uses the same APP2 marker.
bool IsNewChunk(const Bytes& s) { return s[1] == 0xE2 && std::memcmp(&s[4], "FPXR\0\0\2", 7) == 0; }

// Checks that every non-EXIF segment and the image data came through;
// `newChunks` extern-data segments were added with the EXIF.
void ExpectKept(const Bytes& before, const Bytes& after, int newChunks = 0) {
  std::vector<ListedSegment> a, b;
  size_t restA = 0, restB = 0;
  ASSERT_TRUE(exif_test::ListSegments(before, &a, &restA));
  ASSERT_TRUE(exif_test::ListSegments(after, &b, &restB));
  std::vector<Bytes> kept = exif_test::OtherSegments(b);
  // The new chunks are counted and then removed, so what remains can be compared with the old list
  // byte for byte and in order.
  const auto added = std::count_if(kept.begin(), kept.end(), IsNewChunk);
  EXPECT_EQ(added, newChunks);
  kept.erase(std::remove_if(kept.begin(), kept.end(), IsNewChunk), kept.end());
  EXPECT_EQ(exif_test::OtherSegments(a), kept);
  EXPECT_EQ(exif_test::CountExif(b), 1);
  // The two offsets may differ because the header can change size, but everything from there to
  // the end must be identical.
  EXPECT_EQ(Bytes(before.begin() + restA, before.end()), Bytes(after.begin() + restB, after.end()));
}

TEST(StreamRewrite, KeepsEverySegmentButTheExif) {
  Record rec;
  const uint16_t o = 8;
  rec.Set(0x0112, &o, 2);
  // The first input has an EXIF block to replace, the second has none, so the new one must be
  // added. Both must end with exactly one.
  for (const Bytes& in : {RichFile(OldExif(400)), RichFile({})}) {
    GrowingStream src(in), dst({});
    ASSERT_EQ(MeSetExifInfo(dst.get(), src.get(), rec.info, nullptr, 0), 0u);
    const Bytes out = dst.Contents();
    ExpectKept(in, out);
    GrowingStream check(out);
    MEXIF_INFO* info = nullptr;
    ASSERT_EQ(MeGetExifInfo(check.get(), &info, 1), 0u);
    EXPECT_EQ(info->Orientation, 8);
    MeFreeExifInfo(info);
    // The rewrite goes to a second stream and must leave the source as it was.
    EXPECT_EQ(src.Contents(), in);
  }
  GrowingStream notJpeg(Bytes{'P', 'N', 'G', 0, 0, 0}), dst({});
  EXPECT_EQ(MeSetExifInfo(dst.get(), notJpeg.get(), rec.info, nullptr, 0), 3u);
}

struct InPlaceCase {
  const char* what;
  uint32_t oldPayload;  // 0: the file has no EXIF
  bool withApp2;        // new bytes carry an extern-data chunk
  // Number of bytes of extern data, used when withApp2 is set. The chunk in the file is 17 bytes
  // longer.
  int extern_;
};

TEST(InPlaceExif, GrowShrinkAndInsertKeepTheRest) {
  const InPlaceCase cases[] = {
      {"new EXIF longer than the old", 40, false, 0},
      {"new EXIF shorter: the APP1 stretches", 2000, false, 0},
      {"shorter with an APP2 after the APP1: a padding segment", 4000, true, 500},
      {"file without EXIF: inserted after APP0, nothing deleted", 0, false, 0},
  };
  for (const InPlaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    Record rec;
    const uint16_t o = 6;
    rec.Set(0x0112, &o, 2);
    const Bytes ext(static_cast<size_t>(c.extern_), 0x44);
    Bytes bytes = Build(rec.info, nullptr, c.withApp2 ? &ext : nullptr);
    const Bytes before = RichFile(c.oldPayload ? OldExif(c.oldPayload) : Bytes{});
    GrowingStream s(before);
    // An arbitrary position away from the start, so that a writer that merely rewinds the stream
    // fails the check after the call.
    MStreamSeek(s.get(), MSTREAM_SEEK_BEGIN, 7);
    ASSERT_EQ(MeAddExifToJpegFile(s.get(), bytes.data(), static_cast<uint32_t>(bytes.size())), 0u);
    EXPECT_EQ(MStreamTell(s.get()), 7) << "position restored";
    const Bytes after = s.Contents();
    ExpectKept(before, after, c.withApp2 ? 1 : 0);
    const uint64_t oldExif = c.oldPayload ? c.oldPayload + 10 : 0;
    // A longer block grows the file by the difference. A shorter one leaves the size alone,
    // because the spare room is filled instead of closed. With no old EXIF, oldExif is 0 and the
    // file grows by all the new bytes.
    const size_t expected = bytes.size() >= oldExif ? before.size() + bytes.size() - oldExif : before.size();
    EXPECT_EQ(after.size(), expected);
    std::vector<ListedSegment> segs;
    size_t rest = 0;
    ASSERT_TRUE(exif_test::ListSegments(after, &segs, &rest));
    EXPECT_EQ(segs[0].marker, 0xE0) << "the JFIF APP0 stays first";
    GrowingStream check(after);
    MEXIF_INFO* info = nullptr;
    ASSERT_EQ(MeGetExifInfo(check.get(), &info, 1), 0u);
    EXPECT_EQ(info->Orientation, 6);
    // The record did not set a width, so the 8 comes from the image the block was added to.
    EXPECT_EQ(info->PixelXDimension, 8) << "frame size written into the tags";
    MeFreeExifInfo(info);
    if (c.withApp2) {
      const auto exif = std::find_if(segs.begin(), segs.end(), [](const ListedSegment& x) { return x.IsExif(); });
      ASSERT_NE(exif + 1, segs.end());
      EXPECT_TRUE(IsNewChunk((exif + 1)->bytes)) << "the chunk right after its APP1";
      // The 17 bytes are marker and length (4) plus the chunk's own header (13), so 500 bytes of
      // data give a segment of 517.
      EXPECT_EQ((exif + 1)->bytes.size(), ext.size() + 17);
    }
  }
}

TEST(InPlaceExif, SmallGapsGrowByAPaddingSegment) {
  // APP1 + APP2 new bytes, 1 to 3 bytes shorter than the old block.
  for (uint32_t gap = 1; gap <= 3; ++gap) {
    Record rec;
    const Bytes ext(100, 1);
    Bytes bytes = Build(rec.info, nullptr, &ext);
    // Subtracting 10 undoes what ExifApp1 adds, which makes the old segment exactly gap bytes
    // longer than the new block.
    const Bytes before = RichFile(OldExif(static_cast<uint32_t>(bytes.size()) + gap - 10));
    GrowingStream s(before);
    ASSERT_EQ(MeAddExifToJpegFile(s.get(), bytes.data(), static_cast<uint32_t>(bytes.size())), 0u);
    const Bytes after = s.Contents();
    // A segment needs at least 4 bytes for marker and length, so a gap of 1 to 3 cannot hold one.
    // The file grows by the shortfall: 3 bytes for a gap of 1, 1 byte for a gap of 3.
    EXPECT_EQ(after.size(), before.size() + 4 - gap);
    ExpectKept(before, after, 1);
  }
}

TEST(InPlaceExif, RefusalsLeaveTheFileUntouched) {
  const Bytes before = RichFile(OldExif(3000));
  GrowingStream s(before);
  Bytes notExif = Segment(0xE2, Bytes(20, 7));  // no APP1 in the bytes
  EXPECT_EQ(MeAddExifToJpegFile(s.get(), notExif.data(), static_cast<uint32_t>(notExif.size())), 2u);
  Bytes cut = OldExif(100);
  // The segment takes 110 bytes, so 50 end in the middle of it and its length field points past
  // the data.
  EXPECT_EQ(MeAddExifToJpegFile(s.get(), cut.data(), 50), 2u) << "not whole segments";
  Bytes withEoi = Segment(0xD9, Bytes(7, 0));  // an EOI given a length: it would end the header
  Append(withEoi, OldExif(100));
  EXPECT_EQ(MeAddExifToJpegFile(s.get(), withEoi.data(), static_cast<uint32_t>(withEoi.size())), 2u);
  EXPECT_EQ(MeAddExifToReservedSpaceInJpegFile(s.get(), withEoi.data(), static_cast<uint32_t>(withEoi.size())), 2u);
  // One comparison covers the four refused calls above, since they all ran on this stream.
  EXPECT_EQ(s.Contents(), before);
  Record rec;
  Bytes bytes = Build(rec.info);
  GrowingStream png(Bytes{'P', 'N', 'G', 1, 2, 3});
  EXPECT_EQ(MeAddExifToJpegFile(png.get(), bytes.data(), static_cast<uint32_t>(bytes.size())), MEXIF_ERR_NOT_JPEG);
  // Start marker, APP0 and end marker, with no frame header. The file passes as a JPEG at first,
  // but there is no frame to take the image size from, and it must be refused before anything is
  // written.
  Bytes headerOnly = {0xFF, 0xD8};
  Append(headerOnly, Segment(0xE0, Bytes(14, 0)));
  Append(headerOnly, Bytes{0xFF, 0xD9});
  GrowingStream noFrame(headerOnly);
  EXPECT_EQ(MeAddExifToJpegFile(noFrame.get(), bytes.data(), static_cast<uint32_t>(bytes.size())), 3u);
  EXPECT_EQ(noFrame.Contents(), headerOnly);
}

TEST(InPlaceExif, ReservedSpaceKeepsItsLength) {
  // The old segment takes 65010 bytes, far more than the new one, so nearly all of the reserved
  // room has to be filled again to keep the file's length.
  const Bytes before = RichFile(OldExif(65000));
  GrowingStream s(before);
  Record rec;
  const uint16_t o = 5;
  rec.Set(0x0112, &o, 2);
  Bytes bytes = Build(rec.info);
  ASSERT_EQ(MeAddExifToReservedSpaceInJpegFile(s.get(), bytes.data(), static_cast<uint32_t>(bytes.size())), 0u);
  const Bytes after = s.Contents();
  EXPECT_EQ(after.size(), before.size());
  ExpectKept(before, after);
  GrowingStream check(after);
  MEXIF_INFO* info = nullptr;
  ASSERT_EQ(MeGetExifInfo(check.get(), &info, 1), 0u);
  EXPECT_EQ(info->Orientation, 5);
  MeFreeExifInfo(info);
}

TEST(ThumbnailSwap, NewThumbnailReadsBackAndOversizeIsRefused) {
  Record rec;
  const Bytes small = TinyJpeg(16, 8);
  Bytes bytes = Build(rec.info, &small);
  Bytes bigger = TinyJpeg(32, 24);
  // The zeros lie behind the image's end marker. They must come back too, so the reader has to go
  // by the recorded thumbnail length and not by where the image ends.
  bigger.resize(900, 0);
  // The call takes the buffer and its size by address and can hand back a different block, so this
  // has to be a heap allocation and not the storage of a vector.
  uint8_t* buf = static_cast<uint8_t*>(std::malloc(bytes.size()));
  std::memcpy(buf, bytes.data(), bytes.size());
  uint32_t size = static_cast<uint32_t>(bytes.size());
  ASSERT_EQ(MeReplaceThumbnailInExif(&buf, &size, bigger.data(), static_cast<uint32_t>(bigger.size())), 0u);
  const Bytes swapped(buf, buf + size);
  // The length field plus the marker must cover the whole result, which shows it was updated for
  // the larger thumbnail.
  EXPECT_EQ(Be16(&swapped[2]) + 2u, swapped.size());
  GrowingStream s(JpegWith({swapped}));
  uint8_t* thumb = nullptr;
  int32_t n = 0;
  ASSERT_EQ(MeGetThumbnailData(s.get(), &thumb, &n), 0u);
  EXPECT_EQ(Bytes(thumb, thumb + n), bigger);
  MeFreeThumbnailData(thumb);
  // More than a 16-bit segment length can describe, so the swap is refused. Buffer and size must
  // then still describe the previous result.
  Bytes huge(70000, 0);
  EXPECT_EQ(MeReplaceThumbnailInExif(&buf, &size, huge.data(), static_cast<uint32_t>(huge.size())), 3u);
  EXPECT_EQ(Bytes(buf, buf + size), swapped);
  MeFreeExifData(buf);
}

Bytes XmpSegment(const std::string& packet) {
  Bytes p;
  const char id[] = "http://ns.adobe.com/xap/1.0/";
  // sizeof counts the terminating zero, which is part of the XMP identifier: 28 characters plus
  // the zero make 29 bytes before the packet.
  p.insert(p.end(), id, id + sizeof id);
  p.insert(p.end(), packet.begin(), packet.end());
  return Segment(0xE1, p);
}

TEST(XmpBlock, ReplaceShorterPadsWithSpacesAndAbsentGoesAfterTheExif) {
  const Bytes exif = OldExif(100);
  const Bytes before = JpegWith({exif, XmpSegment(std::string(300, 'x'))});
  GrowingStream s(before);
  Bytes seg = XmpSegment("<short/>");
  ASSERT_EQ(MeAddLumbrixInfoToJpegFile(s.get(), seg.data(), static_cast<uint32_t>(seg.size())), 0u);
  EXPECT_EQ(s.Contents().size(), before.size());
  uint8_t* packet = nullptr;
  int32_t n = 0;
  ASSERT_EQ(MeGetLumbrixInfoFromExif(s.get(), &packet, &n), 0u);
  // The packet keeps its old length of 300: 8 characters of new text followed by 292 spaces. XML
  // allows trailing white space, so the padding does no harm to the packet.
  ASSERT_EQ(n, 300);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(packet), 8), "<short/>");
  EXPECT_EQ(packet[n - 1], ' ');
  MeFreeExifData(packet);

  const Bytes plain = JpegWith({exif});
  GrowingStream t(plain);
  ASSERT_EQ(MeGetLumbrixInfoFromExif(t.get(), &packet, &n), 0u);
  // A file without XMP is not an error: the call returns 0 with a null packet. The variable still
  // held the freed pointer from above, so this also shows that the call resets it.
  EXPECT_EQ(packet, nullptr);
  ASSERT_EQ(MeAddLumbrixInfoToJpegFile(t.get(), seg.data(), static_cast<uint32_t>(seg.size())), 0u);
  const Bytes after = t.Contents();
  // The 2 skips the start-of-image marker. The EXIF must still come first, unchanged, with the XMP
  // segment directly behind it.
  EXPECT_EQ(Bytes(after.begin() + 2, after.begin() + 2 + exif.size()), exif);
  EXPECT_EQ(Bytes(after.begin() + 2 + exif.size(), after.begin() + 2 + exif.size() + seg.size()), seg);
}

TEST(MExifWriteSide, SetLockAddReadBack) {
  MEXIF_HANDLE h = nullptr;
  ASSERT_EQ(MExif_Create(nullptr, &h), 0u);
  const uint16_t o = 3;
  ASSERT_EQ(MExif_SetFieldData(h, QME_TAGID_ORIENTATION, &o, 2), 0u);
  const Bytes thumb = TinyJpeg(40, 30);
  ASSERT_EQ(MExif_SetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, thumb.data(), static_cast<int32_t>(thumb.size())), 0u);
  Bytes big(MEXIF_MAX_THUMBNAIL_SIZE + 1, 0);
  // One byte above the limit is enough to be refused, with code 2.
  EXPECT_EQ(MExif_SetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, big.data(), static_cast<int32_t>(big.size())), 2u);
  const Bytes notJpeg(50, 1);
  EXPECT_EQ(MExif_SetFieldData(h, QME_EXIF_HAS_EXIF, notJpeg.data(), 8), 3u);
  // Set again after the two refused calls, so the locked data carries the 40 by 30 image whatever
  // those calls did to the field.
  ASSERT_EQ(MExif_SetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, thumb.data(), static_cast<int32_t>(thumb.size())), 0u);
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(MExif_LockExifData(h, &bytes, &size), 0u);
  uint8_t* again = nullptr;
  uint32_t againSize = 0;
  EXPECT_EQ(MExif_LockExifData(h, &again, &againSize), 5u) << "one lock at a time";
  const Bytes before = RichFile({});
  GrowingStream s(before);
  // The bytes belong to the handle while it is locked, so they are written to the file before the
  // unlock.
  ASSERT_EQ(MExif_AddExifToJpegFile(s.get(), bytes, size), 0u);
  EXPECT_EQ(MExif_UnLockExifData(h), 0u);
  ExpectKept(before, s.Contents());
  MEXIF_HANDLE back = nullptr;
  ASSERT_EQ(MExif_Create(nullptr, &back), 0u);
  ASSERT_EQ(MExif_InitFromStream(back, s.get()), 0u);
  uint16_t got = 0;
  // The size goes in by address and states the room at the destination: 2 bytes for the
  // orientation, then 8 for the pair of 32-bit thumbnail dimensions.
  uint32_t n = 2;
  ASSERT_EQ(MExif_GetFieldData(back, QME_TAGID_ORIENTATION, &got, &n), 0u);
  EXPECT_EQ(got, 3);
  uint32_t wh[2] = {};
  n = 8;
  ASSERT_EQ(MExif_GetFieldData(back, QME_EXIF_THUMBNAIL_SIZE, wh, &n), 0u);
  EXPECT_EQ(wh[0], 40u);
  EXPECT_EQ(wh[1], 30u);
  MExif_Destroy(back);
  MExif_Destroy(h);
}

}  // namespace

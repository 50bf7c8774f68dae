// JPEG segment reading: the EXIF APP1 search, the segment list, the
// thumbnail copy and its bounds, the extern data and the SOF readers.
#include <gtest/gtest.h>

#include <cstring>

#include "exif_byte_source.h"
#include "exif_fixture_builder.h"
#include "exif_readers.h"
#include "platform/mmem.h"

using namespace exif_test;
using namespace opta_exif;

namespace {

// Assembles JPEG byte strings in memory, wraps them in a byte source and checks what the segment
// readers return. The small helpers build a file, run one reader and take over its result, so a
// test compares plain byte vectors. Buffers returned by the readers belong to the caller and are
// freed here. Outputs are often preset to odd values to show whether a failing call overwrites
// them. The expected codes separate data that is absent or malformed from reads that run out of
// bytes.
MERR_CODE FindInfo(const Bytes& jpeg, MEXIF_INFO** out) {
  MemoryByteSource src(jpeg.data(), jpeg.size());
  return GetExifInfo(src, out, 1);
}

struct Thumb {
  MERR_CODE result;
  Bytes bytes;
};

// Copies the result into a vector and frees the reader's buffer, so tests own nothing. It also
// enforces the failure contract for each caller: a nonzero code must come with a null pointer and
// size 0, and the initial -1 shows that the size was written.
Thumb ThumbnailOf(const Bytes& jpeg) {
  MemoryByteSource src(jpeg.data(), jpeg.size());
  uint8_t* t = nullptr;
  int32_t size = -1;
  Thumb out;
  out.result = GetThumbnailData(src, &t, &size);
  if (t != nullptr) out.bytes.assign(t, t + size);
  if (out.result != 0) {
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(size, 0);
  }
  MMemFree(nullptr, t);
  return out;
}

// The EXIF APP1 goes first and the extra segments follow it, which lets a test place bytes
// directly behind the APP1.
Bytes ExifJpeg(const TiffBuilder& b, const std::vector<Bytes>& after = {}) {
  std::vector<Bytes> segs = {ExifApp1(b.Build())};
  segs.insert(segs.end(), after.begin(), after.end());
  return JpegWith(segs);
}

// With withLength false the directory lacks tag 0x0202, and a test can add one of its own with a
// wrong value.
TiffBuilder WithThumbnail(bool little, const Bytes& thumb, bool withLength = true) {
  TiffBuilder b(little);
  b.Short(kIfd0, 0x0112, {1});
  b.Short(kIfd1, 0x0100, {64});
  b.Thumbnail(thumb, withLength);
  return b;
}

}  // namespace

TEST(ExifApp1Search, TheExifApp1BeforeDqtCountsPastAnXmpApp1) {
  TiffBuilder b;
  b.Short(kIfd0, 0x0112, {6});
  const Bytes exif = ExifApp1(b.Build());
  const Bytes xmp = Segment(0xE1, Bytes{'h', 't', 't', 'p', ':', '/', '/', 0});
  const Bytes jfif = Segment(0xE0, Bytes{'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0});
  MEXIF_INFO* info = reinterpret_cast<MEXIF_INFO*>(1);
  EXPECT_EQ(FindInfo(JpegWith({jfif, exif}), &info), 0u);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Orientation, 6);
  MeFreeExifInfo(info);
  // The XMP segment is also an APP1, so the marker alone cannot decide; the search has to look at
  // the identifier and go on.
  EXPECT_EQ(FindInfo(JpegWith({xmp, exif}), &info), 0u);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Orientation, 6);
  MeFreeExifInfo(info);
  // DQT before the APP1.
  Bytes dqtFirst = {0xFF, 0xD8};
  const Bytes dqt = Segment(0xDB, Bytes(65, 1));
  dqtFirst.insert(dqtFirst.end(), dqt.begin(), dqt.end());
  dqtFirst.insert(dqtFirst.end(), exif.begin(), exif.end());
  // The APP1 is the one found above, but the quantization table in front of it ends the search.
  EXPECT_EQ(FindInfo(dqtFirst, &info), kExifNotFound);
  // Not a JPEG; an APP1 too short to carry a payload; a cut payload.
  EXPECT_EQ(FindInfo(Bytes{0x89, 'P', 'N', 'G'}, &info), kExifNotFound);
  // The segment holds just the 6-byte identifier, with no TIFF data after it.
  EXPECT_EQ(FindInfo(JpegWith({Segment(0xE1, Bytes{'E', 'x', 'i', 'f', 0, 0})}), &info), kExifNotFound);
  Bytes cut = JpegWith({exif});
  // Two bytes of SOI plus the APP1 less its last three bytes: the header is whole, but its length
  // promises more than the file has.
  cut.resize(2 + exif.size() - 3);
  EXPECT_EQ(FindInfo(cut, &info), kExifNotFound);
  // Here the data ends inside a marker, which is reported as a read error and not as missing EXIF.
  EXPECT_EQ(FindInfo(Bytes{0xFF, 0xD8, 0xFF}, &info), MERR_STREAM_READ);
  // The pointer was freed earlier in the test and not reset, so null here shows that a failing
  // search clears it.
  EXPECT_EQ(info, nullptr);
}

TEST(ExifApp1Search, SegmentLengthsBelowEightAreRefused) {
  // An APP1 whose length word says 4: the payload length must not wrap.
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x04, 'E', 'x', 'i', 'f', 0, 0, 0xFF, 0xD9};
  MEXIF_INFO* info = nullptr;
  // The length word covers itself and the identifier, 8 bytes together. 4 minus 8 in unsigned 32
  // bits would be 0xFFFFFFFC.
  EXPECT_EQ(FindInfo(jpeg, &info), kExifNotFound);
  // An APP0 whose length is 0 or 1 would step backwards.
  const Bytes loop = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xD9};
  // A length counts its own two bytes, so 1 would leave -1 bytes to skip.
  EXPECT_EQ(FindInfo(loop, &info), kExifNotFound);
}

TEST(SegmentList, CollectsMetadataSegmentsInOrder) {
  const Bytes app0 = Segment(0xE0, Bytes(14, 0xA0));
  const Bytes app4 = Segment(0xE4, Bytes(10, 0xA4));  // not collected
  const Bytes com = Segment(0xFE, Bytes{'h', 'i'});
  const Bytes app13 = Segment(0xED, Bytes(6, 0xAD));
  const Bytes jpeg = JpegWith({app0, app4, com, app13});
  MemoryByteSource src(jpeg.data(), jpeg.size());
  uint32_t size = 0;
  ASSERT_EQ(GetExifData(src, nullptr, &size), 0u);
  // Segments are counted whole, with marker and length word: 18 + 6 + 10 = 34 bytes. The APP4
  // between them is left out without ending the walk.
  EXPECT_EQ(size, app0.size() + com.size() + app13.size());
  uint8_t* list = nullptr;
  // The same source serves the size query and the copy, with no rewind between them.
  ASSERT_EQ(GetExifData(src, &list, &size), 0u);
  Bytes expected = app0;
  expected.insert(expected.end(), com.begin(), com.end());
  expected.insert(expected.end(), app13.begin(), app13.end());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Bytes(list, list + size), expected);
  MMemFree(nullptr, list);
}

TEST(SegmentList, EdgeCases) {
  uint8_t* list = reinterpret_cast<uint8_t*>(1);
  uint32_t size = 7;
  // SOI then DQT: nothing, and no buffer.
  const Bytes dqtFirst = TinyJpeg(8, 8);
  MemoryByteSource a(dqtFirst.data(), dqtFirst.size());
  // Finding no metadata is a success with a null list, so a caller must check the pointer as well
  // as the code.
  EXPECT_EQ(GetExifData(a, &list, &size), 0u);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(size, 0u);
  // Not a JPEG.
  const Bytes png = {0x89, 'P', 'N', 'G', 0, 0};
  MemoryByteSource b(png.data(), png.size());
  EXPECT_EQ(GetExifData(b, &list, &size), 3u);
  // A length below 2 cannot be walked.
  const Bytes bad = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xDA};
  MemoryByteSource c(bad.data(), bad.size());
  EXPECT_EQ(GetExifData(c, &list, &size), 3u);
  EXPECT_EQ(list, nullptr);
  // Segments that run off the end of the data.
  Bytes cut = JpegWith({Segment(0xE0, Bytes(100, 1))});
  // SOI and the APP0 take 106 bytes, so the cut falls inside the segment. No partial list is
  // handed out.
  cut.resize(60);
  MemoryByteSource d(cut.data(), cut.size());
  EXPECT_EQ(GetExifData(d, &list, &size), MERR_STREAM_READ);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(size, 0u);
}

TEST(Thumbnail, CopiedInBothByteOrders) {
  const Bytes thumb = TinyJpeg(64, 48);
  const Thumb le = ThumbnailOf(ExifJpeg(WithThumbnail(true, thumb)));
  const Thumb be = ThumbnailOf(ExifJpeg(WithThumbnail(false, thumb)));
  EXPECT_EQ(le.result, 0u);
  EXPECT_EQ(be.result, 0u);
  EXPECT_EQ(le.bytes, thumb);
  EXPECT_EQ(be.bytes, thumb);
}

// Without a length tag, the size is what remains of the APP1 after the thumbnail's offset.
TEST(Thumbnail, MissingLengthRunsToTheEndOfTheApp1) {
  const Bytes thumb = TinyJpeg(64, 48);
  // An APP2 after the APP1 is not part of the thumbnail.
  const Thumb t = ThumbnailOf(ExifJpeg(WithThumbnail(true, thumb, false), {Segment(0xE2, Bytes(40, 9))}));
  EXPECT_EQ(t.result, 0u);
  EXPECT_EQ(t.bytes, thumb);  // the thumbnail is the APP1's last data
}

TEST(Thumbnail, OutsideTheApp1IsAbsent) {
  // Length one byte beyond the segment; offset beyond it; offset near
  // 2^32 (the sum must not wrap).
  TiffBuilder longer = WithThumbnail(true, TinyJpeg(8, 8), false);
  longer.Long(kIfd1, 0x0202, {static_cast<uint32_t>(TinyJpeg(8, 8).size()) + 1});
  // The APP2 behind it means that the one extra byte does exist in the file. The refusal must
  // therefore come from the APP1's bound, not from the end of the data.
  EXPECT_EQ(ThumbnailOf(ExifJpeg(longer, {Segment(0xE2, Bytes(40, 9))})).result, kThumbnailOutside);

  // 0x8000 simply lies past the segment. 0xFFFFFFF0 plus the length 16 is exactly 2^32, which in
  // 32 bits is 0 and would pass a check on the sum.
  for (uint32_t offset : {0x8000u, 0xFFFFFFF0u}) {
    TiffBuilder b;
    b.Short(kIfd1, 0x0100, {8});
    b.Long(kIfd1, 0x0201, {offset});
    b.Long(kIfd1, 0x0202, {16});
    EXPECT_EQ(ThumbnailOf(ExifJpeg(b)).result, kThumbnailOutside) << offset;
  }
}

TEST(Thumbnail, AbsentCases) {
  // No IFD1; IFD1 without an offset tag; XMP as the first APP1; no APP1;
  // DQT right after SOI; an IFD1 offset beyond the APP1.
  TiffBuilder noIfd1;
  noIfd1.Short(kIfd0, 0x0112, {1});
  EXPECT_EQ(ThumbnailOf(ExifJpeg(noIfd1)).result, 3u);
  TiffBuilder noOffset;
  noOffset.Short(kIfd1, 0x0100, {8});
  EXPECT_EQ(ThumbnailOf(ExifJpeg(noOffset)).result, 3u);
  const Bytes xmp = Segment(0xE1, Bytes{'h', 't', 't', 'p', ':', '/', '/', 0});
  // An XMP segment in front does not hide the thumbnail: this call is expected to succeed, unlike
  // its neighbours.
  EXPECT_EQ(ThumbnailOf(JpegWith({xmp, ExifApp1(WithThumbnail(true, TinyJpeg(8, 8)).Build())})).result, 0u);
  EXPECT_EQ(ThumbnailOf(JpegWith({Segment(0xE0, Bytes(14, 0))})).result, 3u);
  EXPECT_EQ(ThumbnailOf(TinyJpeg(8, 8)).result, 3u);
  TiffBuilder far;
  far.Short(kIfd0, 0x0112, {1});
  // 0x7000 is 28672, far past the end of this small segment.
  far.ForceIfd1Offset(0x7000);
  EXPECT_EQ(ThumbnailOf(ExifJpeg(far)).result, 3u);
  TiffBuilder count;
  count.Short(kIfd1, 0x0100, {8});
  Bytes p = count.Build();
  // The offset of IFD1 is stored behind IFD0's entries. With 0x7FFF entries of 12 bytes each that
  // place is 393204 bytes further on, more than a segment can hold.
  p[8] = 0xFF;  // IFD0 entry count runs past the APP1
  p[9] = 0x7F;
  EXPECT_EQ(ThumbnailOf(JpegWith({ExifApp1(p)})).result, 3u);
}

TEST(ExternData, Fpxr) {
  auto fpxr = [](const Bytes& chunk) {
    Bytes p = {'F', 'P', 'X', 'R', 0, 1, 2, 3, 4, 5, 6, 7, 8};  // 13 header bytes
    p.insert(p.end(), chunk.begin(), chunk.end());
    return Segment(0xE2, p);
  };
  TiffBuilder b;
  b.Short(kIfd0, 0x0112, {1});
  const Bytes jpeg = ExifJpeg(b, {fpxr({1, 2, 3}), fpxr({4, 5})});
  MemoryByteSource src(jpeg.data(), jpeg.size());
  uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(GetExternStreamData(src, &data, &size), 0u);
  // The 13 header bytes are removed from each segment and the rest is joined in file order, 3
  // bytes and then 2.
  EXPECT_EQ(Bytes(data, data + size), (Bytes{1, 2, 3, 4, 5}));
  MMemFree(nullptr, data);

  // An ICC APP2; an APP2 too short for its header; none at all.
  const Bytes icc = ExifJpeg(b, {Segment(0xE2, Bytes{'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1})});
  const Bytes shortApp2 = ExifJpeg(b, {Segment(0xE2, Bytes{'F', 'P', 'X', 'R', 0})});
  // On entry data still holds the pointer freed above, so the null check shows that the reader
  // resets its outputs.
  for (const Bytes& j : {icc, shortApp2, ExifJpeg(b)}) {
    MemoryByteSource s(j.data(), j.size());
    EXPECT_EQ(GetExternStreamData(s, &data, &size), 3u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
  }
}

TEST(SofReader, KindsBitsAndMarkerRuns) {
  struct Case { uint8_t sof; uint8_t components; uint32_t kind; uint32_t bits; int64_t baseline; };
  // One component gives 8 bits, while three and four both give 24. The last column is 0 for 0xC2
  // and 0xCA only; 0xC6 shares their kind 5 but still reports 1.
  const Case cases[] = {
      {0xC0, 3, 4, 24, 1}, {0xC2, 3, 5, 24, 0}, {0xCA, 1, 5, 8, 0},
      {0xC6, 3, 5, 24, 1}, {0xC1, 4, 1, 24, 1}, {0xC9, 1, 1, 8, 1},
  };
  for (const Case& c : cases) {
    const Bytes j = TinyJpeg(321, 123, c.sof, c.components);
    MemoryByteSource a(j.data(), j.size());
    uint32_t w = 0, h = 0, bits = 0, kind = 0;
    ASSERT_EQ(GetInfoFromJpeg(a, &w, &h, &bits, &kind), 0u);
    EXPECT_EQ(w, 321u);
    EXPECT_EQ(h, 123u);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(kind, c.kind);
    // For these well-formed files the checked and unchecked variants must agree.
    for (bool checked : {true, false}) {
      MemoryByteSource b(j.data(), j.size());
      int64_t baseline = -1;
      ASSERT_EQ(FindSofInfo(b, &w, &h, &bits, &baseline, checked), 0u);
      EXPECT_EQ(baseline, c.baseline);
    }
  }
  // Fill bytes before the SOF marker.
  Bytes run = {0xFF, 0xD8, 0xFF, 0xFF, 0xFF};
  const Bytes sof = Sof(0xC0, 10, 20, 3);
  // Leaves out the segment's own 0xFF because the run already ends in three of them, so the reader
  // meets FF FF FF C0.
  run.insert(run.end(), sof.begin() + 1, sof.end());
  MemoryByteSource r(run.data(), run.size());
  uint32_t w = 0, h = 0;
  // Outputs the caller does not want may be null.
  ASSERT_EQ(GetInfoFromJpeg(r, &w, &h, nullptr, nullptr), 0u);
  EXPECT_EQ(w, 10u);
  EXPECT_EQ(h, 20u);
}

TEST(SofReader, Failures) {
  const Bytes notJpeg = {0x00, 0x01, 0x02};
  const Bytes sosFirst = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02};
  const Bytes cut = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 1, 2};
  const Bytes badLength = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xC0};
  struct Case { const Bytes* data; MERR_CODE result; };
  // The scan gives up at SOS because no frame header came first. The cut file claims 16 bytes for
  // its APP0 but has 4, counting the length word.
  const Case cases[] = {{&notJpeg, 3}, {&sosFirst, 3}, {&cut, MERR_STREAM_READ}, {&badLength, 3}};
  for (const Case& c : cases) {
    MemoryByteSource s(c.data->data(), c.data->size());
    uint32_t w = 77;
    EXPECT_EQ(GetInfoFromJpeg(s, &w, nullptr, nullptr, nullptr), c.result);
    // Unlike the list and thumbnail readers, this one leaves its outputs untouched when it fails.
    EXPECT_EQ(w, 77u);
  }
}

TEST(SmallReaders, U16AndMultiByteNumbers) {
  const Bytes b = {0x12, 0x34, 0x56};
  MemoryByteSource s(b.data(), b.size());
  EXPECT_EQ(ReadU16BE(s), 0x1234u);
  // One byte is left, too few for a number. The error comes back through the return value that
  // otherwise carries the number.
  EXPECT_EQ(ReadU16BE(s), MERR_STREAM_READ);
  const Bytes m = {0x81, 0x82, 0x03, 0x04};
  MemoryByteSource t(m.data(), m.size());
  uint16_t v = 0;
  // Each byte gives 7 bits, and a set high bit means another follows: 0x81, 0x82, 0x03 give 1, 2,
  // 3, so the value is 16643. The result is the count of bytes used; 0x04 is not part of the
  // number.
  EXPECT_EQ(ReadMultiByteInt(t, &v), 3);
  EXPECT_EQ(v, (1 * 128 + 2) * 128 + 3);
  const Bytes four = {0xFF, 0xFF, 0xFF, 0xFF};
  MemoryByteSource u(four.data(), four.size());
  // The third byte also asks for another, but reading stops at three, which bounds the loop on bad
  // data.
  EXPECT_EQ(ReadMultiByteInt(u, &v), 3);
}

TEST(SmallReaders, WorkBuffers) {
  // The size is passed by pointer because the call can report the size it obtained; callers must
  // use that value afterwards.
  uint32_t size = 32768;
  uint8_t* work = MeAllocHalving(&size);
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(size, 32768u);
  // Touches the last byte so that a block smaller than reported shows up under a memory checker.
  work[size - 1] = 1;
  MeFreeWork(work);
  size = 0;
  EXPECT_EQ(MeAllocHalving(&size), nullptr);
  EXPECT_EQ(MeAllocHalving(nullptr), nullptr);
  MeFreeWork(nullptr);
  MeFreeExifData(nullptr);
  MeFreeThumbnailData(nullptr);
}

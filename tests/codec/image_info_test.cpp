// File-type detection and header facts, checked against ImageMagick's
// identify on files it made (fixtures/header_facts.txt), against exiftool
// on the EXIF thumbnails of the shared camera files, and on hand-made
// hostile headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "codec/mimg_info.h"
#include "mimg_info_internal.h"
#include "test_data.h"

namespace {

// Feeds fixture files and hand-built byte arrays to type detection and the header readers, then
// compares the answers with reference facts. Most checks go through InfoOf, which wraps the bytes
// in a memory stream, asks for all facts and verifies that the stream position is put back. Tests
// that pass null arguments or call one reader directly open their own stream. The last tests cover
// file name extensions, the BMP writer and the size arithmetic, which need no input stream.
std::vector<uint8_t> ReadFile(const std::string& path) {
  // A file that cannot be opened yields an empty vector, so a missing fixture shows up in the
  // caller's checks.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// res has no default; InfoOf sets it on both of its paths.
struct Info {
  MERR_CODE res;
  uint32_t type = 0, extra = 0, bits = 0;
  int32_t size[2] = {0, 0};
};

// Takes the bytes by value: the stream wants a writable pointer, and the copy outlives the stream.
Info InfoOf(std::vector<uint8_t> bytes, bool thumb = false) {
  Info info;
  MStream* s = MStreamOpenFromMemoryBlock(bytes.empty() ? nullptr : bytes.data(),
                                          static_cast<int64_t>(bytes.size()));
  if (s == nullptr) {
    // Marks a stream that could not be opened. No test expects this value, so it fails whichever
    // result was wanted.
    info.res = 0xFFFF;
    return info;
  }
  // Starts in the middle so that a reader which relies on the stream standing at 0, or leaves it
  // there, is caught.
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, bytes.size() / 2);
  const int64_t before = MStreamTell(s);
  info.res = thumb ? MdUtilsGetThumbImgInfoEx(s, &info.type, info.size, &info.extra, &info.bits)
                   : MdUtilsGetImgInfoEx(s, &info.type, info.size, &info.extra, &info.bits);
  // Holds for refused input as well, since it runs whatever res is.
  EXPECT_EQ(MStreamTell(s), before) << "position restored";
  MStreamClose(s);
  return info;
}

// Maps the format names in the facts file to type codes; an unknown name gives 0, which then
// disagrees with the detected type.
uint32_t TypeOfFormat(const std::string& fmt) {
  if (fmt == "BMP" || fmt == "BMP3") return MD_FILETYPE_BMP;
  if (fmt == "JPEG") return MD_FILETYPE_JPEG;
  if (fmt == "GIF") return MD_FILETYPE_GIF;
  if (fmt == "PNG") return MD_FILETYPE_PNG;
  if (fmt == "WBMP") return MD_FILETYPE_WBMP;
  if (fmt == "TIFF") return MD_FILETYPE_TIFF;
  if (fmt == "ICO") return MD_FILETYPE_ICO;
  return 0;
}

// Each line of the facts file holds a file name, format, width, height, bits per pixel and frame
// kind, separated by blanks.
TEST(HeaderFacts, AgreeWithIdentifyOnEveryKind) {
  const std::string dir = opta_test::SourcePath("tests/codec/fixtures/");
  std::ifstream facts(dir + "header_facts.txt");
  ASSERT_TRUE(facts.good());
  std::string line;
  int files = 0;
  while (std::getline(facts, line)) {
    std::istringstream ls(line);
    std::string name, fmt;
    int32_t w, h;
    uint32_t bits, kind;
    ls >> name >> fmt >> w >> h >> bits >> kind;
    const Info info = InfoOf(ReadFile(dir + name));
    SCOPED_TRACE(name);
    // ASSERT ends the whole test here, because the other facts mean nothing once the read has
    // failed.
    ASSERT_EQ(info.res, 0u);
    EXPECT_EQ(info.type, TypeOfFormat(fmt));
    EXPECT_EQ(info.size[0], w);
    EXPECT_EQ(info.size[1], h);
    EXPECT_EQ(info.bits, bits);
    EXPECT_EQ(info.extra, kind);  // the frame kind for JPEG, 0 for the others
    ++files;
  }
  // Keeps a shortened or unparsed list from passing with fewer comparisons; it must change when
  // fixtures are added.
  EXPECT_EQ(files, 18);
}

TEST(HeaderFacts, GifFrameProbe) {
  const std::string dir = opta_test::SourcePath("tests/codec/fixtures/");
  for (const auto& [name, several] : {std::pair<const char*, bool>{"gif_single.gif", false},
                                      {"gif_anim.gif", true}}) {
    std::vector<uint8_t> bytes = ReadFile(dir + name);
    MStream* s = MStreamOpenFromMemoryBlock(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Starts as the opposite of the expected answer, so a probe that succeeds without writing its
    // result fails.
    bool got = !several;
    EXPECT_EQ(opta_codec::IsGifAnimated(s, &got), 0u) << name;
    EXPECT_EQ(got, several) << name;
    MStreamClose(s);
  }
  // As long as a GIF signature plus screen descriptor, 6 + 7 bytes, so the wrong third letter is
  // the reason for refusal and not the length.
  std::vector<uint8_t> notGif = {'G', 'I', 'X', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0};
  MStream* s = MStreamOpenFromMemoryBlock(notGif.data(), 13);
  bool got;
  EXPECT_EQ(opta_codec::IsGifAnimated(s, &got), MERR_BAD_STATE);
  // The stream is still no GIF, yet the null result pointer decides the error code.
  EXPECT_EQ(opta_codec::IsGifAnimated(s, nullptr), MERR_INVALID_PARAM);
  MStreamClose(s);
}

TEST(Sniffing, FirstBytes) {
  struct Case {
    std::vector<uint8_t> bytes;
    MERR_CODE res;
    uint32_t type;
  };
  // Several entries differ from a neighbour by little. Three JPEG bytes are too few where four
  // suffice, and 0, 0, 1 is an icon when followed by 0 but WBMP when followed by 5. A gzip head
  // counts as SVG, the form .svgz files have.
  const Case cases[] = {
      {{0xFF, 0xD8, 0xFF}, MERR_UNSUPPORTED, 0},
      {{0xFF, 0xD8, 0xFF, 0xE0}, 0, MD_FILETYPE_JPEG},
      {{0, 0, 1, 0}, 0, MD_FILETYPE_ICO},
      {{0, 0, 2, 0}, 0, MD_FILETYPE_ICO},
      {{0, 0, 1, 5}, 0, MD_FILETYPE_WBMP},
      {{0, 0, 0, 0x18, 'f', 't', 'y', 'p'}, MERR_UNSUPPORTED, 0},
      {{0, 0, 0, 0, 0, 0}, 0, MD_FILETYPE_WBMP},
      {{'F', 'W', 'S', 9}, 0, MD_FILETYPE_SWF},
      {{'I', 'I', 42, 0}, 0, MD_FILETYPE_TIFF},
      {{0x1F, 0x8B, 0x08, 0}, 0, MD_FILETYPE_SVG},
      {{'R', 'I', 'F', 'F', 0, 0}, MERR_UNSUPPORTED, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = c.bytes;
    MStream* s = MStreamOpenFromMemoryBlock(b.data(), static_cast<int64_t>(b.size()));
    // A value no case expects: refused input must set the type to 0, not leave it alone.
    uint32_t type = 77;
    EXPECT_EQ(MdUtilsGetImgInfoEx(s, &type, nullptr, nullptr, nullptr), c.res) << b.size();
    EXPECT_EQ(type, c.type) << b.size();
    MStreamClose(s);
  }
}

TEST(Sniffing, SvgTagMustLieInOneChunk) {
  // Puts the tag at byte tagAt by padding with blanks. tagAt must be at least 21, the length of
  // the XML declaration, or resize would cut into it.
  auto svgType = [](size_t tagAt) {
    std::string text = "<?xml version=\"1.0\"?>";
    text.resize(tagAt, ' ');
    text += "<svg width=\"4\"/>";
    std::vector<uint8_t> b(text.begin(), text.end());
    MStream* s = MStreamOpenFromMemoryBlock(b.data(), static_cast<int64_t>(b.size()));
    uint32_t type = 0;
    const MERR_CODE res = MdUtilsGetImgInfoEx(s, &type, nullptr, nullptr, nullptr);
    MStreamClose(s);
    // A failed call returns a value that differs from the SVG type, so one comparison covers both
    // result and type.
    return res == 0 ? type : 0xDEADu;
  };
  EXPECT_EQ(svgType(40), MD_FILETYPE_SVG);
  // Byte 600 lies in the third chunk of 256, so the search has to go on past the first two.
  EXPECT_EQ(svgType(600), MD_FILETYPE_SVG);
  // The first two characters of the tag fall on bytes 254 and 255 and the rest in the next chunk,
  // so neither chunk holds it whole.
  EXPECT_EQ(svgType(254), 0xDEADu);  // split over the 256-byte boundary
  std::string noTag = "<?xml version=\"1.0\"?><html/>";
  std::vector<uint8_t> b(noTag.begin(), noTag.end());
  EXPECT_EQ(InfoOf(b).res, MERR_UNSUPPORTED);
}

// Prepends the start-of-image marker and adds no end marker, so cases can stop wherever they like.
std::vector<uint8_t> JpegWith(const std::vector<uint8_t>& segments) {
  std::vector<uint8_t> b(segments.size() + 2);
  b[0] = 0xFF;
  b[1] = 0xD8;
  std::copy(segments.begin(), segments.end(), b.begin() + 2);
  return b;
}

TEST(HeaderReaders, JpegFrames) {
  const std::vector<uint8_t> app0 = {0xFF, 0xE0, 0, 4, 1, 2};
  // Builds a frame header of 8-bit samples, height 47 and width 121. The length covers 8 bytes
  // plus 3 per component: 17 for n = 3. Its high byte is fixed at 0, which is enough for the small
  // n used here.
  auto sof = [](uint8_t marker, uint8_t n) {
    std::vector<uint8_t> s = {0xFF, marker, 0, static_cast<uint8_t>(8 + 3 * n), 8, 0, 47, 0, 121, n};
    for (uint8_t i = 0; i < n; ++i) s.insert(s.end(), {static_cast<uint8_t>(i + 1), 0x11, 0});
    return s;
  };
  struct Case {
    std::vector<uint8_t> bytes;
    MERR_CODE res;
    uint32_t extra, bits;
  };
  auto cat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // The frame kind follows the marker: C0 gives 4, C2 and C6 give 5, C1 gives 1. Bits are 8 per
  // component up to 24. A scan or end marker before any frame stops the search, even with C0
  // behind it. A segment running past the data is a read error, while malformed contents are
  // unsupported.
  const Case cases[] = {
      {JpegWith(cat(app0, sof(0xC0, 3))), 0, 4, 24},
      {JpegWith(cat(app0, sof(0xC2, 3))), 0, 5, 24},
      {JpegWith(sof(0xC6, 1)), 0, 5, 8},
      {JpegWith(sof(0xC1, 4)), 0, 1, 24},  // CMYK reports 24 bits
      {JpegWith(cat({0xFF, 0xFF, 0xFF}, sof(0xC0, 2))), 0, 4, 16},  // fill bytes
      {JpegWith({0xFF, 0xDA, 0, 2, 0xFF, 0xC0}), MERR_UNSUPPORTED, 0, 0},
      {JpegWith({0xFF, 0xD9}), MERR_UNSUPPORTED, 0, 0},
      {JpegWith({0xFF, 0xE1, 0, 1, 0, 0}), MERR_UNSUPPORTED, 0, 0},  // length below 2
      {JpegWith({0xFF, 0xC0, 0, 8, 8, 0, 47, 0, 0, 1}), MERR_UNSUPPORTED, 0, 0},  // width 0
      {JpegWith({0xFF, 0xC0, 0, 8, 8, 0, 47, 0, 5, 3}), MERR_UNSUPPORTED, 0, 0},  // short SOF
      {JpegWith({0xFF, 0xE0, 0, 40, 1}), MERR_STREAM_READ, 0, 0},  // truncated
  };
  for (const Case& c : cases) {
    const Info info = InfoOf(c.bytes);
    EXPECT_EQ(info.res, c.res) << c.bytes.size();
    // Refused headers are checked for their code alone; the facts below apply to the accepted
    // ones.
    if (c.res != 0) continue;
    EXPECT_EQ(info.size[0], 121);
    EXPECT_EQ(info.size[1], 47);
    EXPECT_EQ(info.extra, c.extra);
    EXPECT_EQ(info.bits, c.bits);
  }
}

// Overwrites four bytes in little-endian order, as BMP, ICO and the TIFF fixture store them. The
// vector must already reach at + 4.
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(HeaderReaders, HostileSizesAndOffsets) {
  std::vector<uint8_t> bmp = ReadFile(opta_test::SourcePath("tests/codec/fixtures/bmp24.bmp"));
  // 54 bytes are the BMP file header and info header together, so the patches at 18 and 22 stay
  // inside them.
  ASSERT_GT(bmp.size(), 54u);
  struct Patch {
    size_t at;
    uint32_t value;
    MERR_CODE res;
    int32_t height;
  };
  // Offset 18 holds the width and 22 the height. A negative height means rows stored top first and
  // is reported as its magnitude, so -23 reads as 23. The smallest int32 has no positive
  // counterpart and is refused, as are a height of 0 and a negative width.
  for (const Patch& p : {Patch{22, 0x80000000u, MERR_UNSUPPORTED, 0},  // |INT32_MIN|
                         Patch{22, static_cast<uint32_t>(-23), 0, 23},  // top-down
                         Patch{22, 0, MERR_UNSUPPORTED, 0},
                         Patch{18, static_cast<uint32_t>(-5), MERR_UNSUPPORTED, 0}}) {
    std::vector<uint8_t> b = bmp;
    PutLe32(b, p.at, p.value);
    const Info info = InfoOf(b);
    EXPECT_EQ(info.res, p.res) << p.at << " " << p.value;
    if (p.res == 0) {
      EXPECT_EQ(info.size[1], p.height);
    }
  }

  // PNG sides beyond the PNG limit or zero.
  std::vector<uint8_t> png = ReadFile(opta_test::SourcePath("tests/codec/fixtures/png_rgb.png"));
  for (uint32_t w : {0x80000000u, 0u}) {
    std::vector<uint8_t> b = png;
    // PNG stores the width big-endian at byte 16, after the 8-byte signature and the chunk's
    // length and type, hence the falling shifts.
    for (int i = 0; i < 4; ++i) b[16 + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
    EXPECT_EQ(InfoOf(b).res, MERR_UNSUPPORTED) << w;
  }

  // ICO: an image offset beyond the file, a truncated directory, a PNG icon.
  std::vector<uint8_t> ico = ReadFile(opta_test::SourcePath("tests/codec/fixtures/ico32.ico"));
  {
    std::vector<uint8_t> b = ico;
    // The directory entry starts at byte 6 and keeps its image offset 12 bytes in.
    PutLe32(b, 6 + 12, 0xFFFFFFF0u);
    EXPECT_EQ(InfoOf(b).res, MERR_UNSUPPORTED);
    // Ten bytes end inside the first 16-byte entry, so the code changes from unsupported to a read
    // error.
    b.resize(10);
    EXPECT_EQ(InfoOf(b).res, MERR_STREAM_READ);
    // One entry, left zero apart from its offset 22 = 6 + 16, where the PNG follows at once. The
    // width 37 and the 48 bits can therefore come from the PNG header alone.
    std::vector<uint8_t> pngIco = {0, 0, 1, 0, 1, 0};
    pngIco.resize(22, 0);
    PutLe32(pngIco, 6 + 12, 22);
    pngIco.insert(pngIco.end(), png.begin(), png.end());
    const Info info = InfoOf(pngIco);
    EXPECT_EQ(info.res, 0u);
    EXPECT_EQ(info.size[0], 37);
    EXPECT_EQ(info.bits, 48u);
  }

  // TIFF: an IFD beyond the file, an entry count the file cannot hold, and
  // SamplesPerPixel 4 against three BitsPerSample values.
  std::vector<uint8_t> tif = ReadFile(opta_test::SourcePath("tests/codec/fixtures/tiff_rgb_le.tif"));
  {
    std::vector<uint8_t> b = tif;
    PutLe32(b, 4, 0x7FFFFFF0u);
    EXPECT_EQ(InfoOf(b).res, MERR_UNSUPPORTED);
    // The patches below need the IFD position, read here from bytes 4 to 7 in the fixture's
    // little-endian order.
    const uint32_t ifd = tif[4] | (tif[5] << 8) | (tif[6] << 16) | (static_cast<uint32_t>(tif[7]) << 24);
    b = tif;
    // Makes the count 65535; at 12 bytes an entry the table runs far beyond the end of the file.
    b[ifd] = 0xFF;
    b[ifd + 1] = 0xFF;
    EXPECT_EQ(InfoOf(b).res, MERR_STREAM_READ);
    b = tif;
    const uint32_t count = tif[ifd] | (tif[ifd + 1] << 8);
    for (uint32_t i = 0; i < count; ++i) {
      const size_t e = ifd + 2 + i * 12;
      // Tag 277 is SamplesPerPixel and its value starts 8 bytes into the entry. Writing the low
      // byte is enough in a little-endian file.
      if ((b[e] | (b[e + 1] << 8)) == 277) b[e + 8] = 4;
    }
    EXPECT_EQ(InfoOf(b).res, MERR_UNSUPPORTED);
  }

  // WBMP with a zero side; GIF shorter than its header.
  EXPECT_EQ(InfoOf({0, 0, 0, 0, 5, 0}).res, MERR_UNSUPPORTED);
  // Eight bytes stop inside the screen descriptor, after the width.
  EXPECT_EQ(InfoOf({'G', 'I', 'F', '8', '9', 'a', 1, 0}).res, MERR_UNSUPPORTED);
}

TEST(HeaderFacts, OnlyTheTypeReadsNoHeader) {
  // A JPEG signature with nothing behind it: the type alone succeeds.
  std::vector<uint8_t> b = {0xFF, 0xD8, 0xFF, 0xE0, 0, 40};
  MStream* s = MStreamOpenFromMemoryBlock(b.data(), static_cast<int64_t>(b.size()));
  uint32_t type = 0;
  EXPECT_EQ(MdUtilsGetImgInfoEx(s, &type, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(type, MD_FILETYPE_JPEG);
  int32_t size[2];
  // Asking for the size makes the reader walk the segments, and the 40-byte APP0 announced here is
  // not present.
  EXPECT_EQ(MdUtilsGetImgInfo(s, &type, size, nullptr), MERR_STREAM_READ);
  EXPECT_EQ(MdUtilsGetImgInfoEx(nullptr, &type, size, nullptr, nullptr), MERR_INVALID_PARAM);
  MStreamClose(s);
}

// What exiftool and identify say of a camera file's thumbnail.
bool ThumbFacts(const std::string& path, int32_t* w, int32_t* h) {
  // Pipes the embedded thumbnail into identify. The path stands in single quotes, so it must not
  // contain one itself.
  const std::string cmd = "exiftool -b -ThumbnailImage '" + path +
                          "' 2>/dev/null | identify -format '%w %h' - 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return false;
  // A file without a thumbnail produces no numbers, so the scan fails and w and h keep their
  // values.
  const bool ok = std::fscanf(p, "%d %d", w, h) == 2;
  pclose(p);
  return ok;
}

TEST(ThumbnailFacts, AgreeWithExiftoolOnCameraFiles) {
  OPTA_REQUIRE_DATA("exif");
  if (std::system("exiftool -ver >/dev/null 2>&1") != 0) GTEST_SKIP() << "exiftool missing";
  const char* files[] = {"Canon_40D.jpg", "Canon_PowerShot_S40.jpg", "Fujifilm_FinePix_E500.jpg",
                         "Kodak_CX7530.jpg", "Nikon_D70.jpg", "Konica_Minolta_DiMAGE_Z3.jpg"};
  int compared = 0;
  for (const char* name : files) {
    const std::string path = opta_test::DataPath(std::string("exif/") + name);
    int32_t w = 0, h = 0;
    const bool has = ThumbFacts(path, &w, &h);
    const Info info = InfoOf(ReadFile(path), true);
    SCOPED_TRACE(name);
    // Where the tools find no thumbnail, the reader has to fail as well; such files do not count
    // as compared.
    if (!has) {
      EXPECT_NE(info.res, 0u);
      continue;
    }
    ASSERT_EQ(info.res, 0u);
    EXPECT_EQ(info.type, MD_FILETYPE_JPEG);
    EXPECT_EQ(info.size[0], w);
    EXPECT_EQ(info.size[1], h);
    ++compared;
  }
  // Without a minimum, the test would pass even if no thumbnail had been found on either side.
  EXPECT_GE(compared, 4);
}

TEST(ThumbnailFacts, OffsetsOutsideTheSegmentAreRefused) {
  // A minimal little-endian EXIF APP1 with IFD1 pointing at a thumbnail.
  auto build = [](uint32_t thumbOffset, uint32_t ifd1) {
    // Offsets in this block count from the first 'I'. IFD0 stands at 8 with its two-byte count of
    // 0, so the link to the next IFD takes bytes 10 to 13.
    std::vector<uint8_t> t = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};  // IFD0 with 0 entries
    t.resize(14, 0);
    PutLe32(t, 10, ifd1);
    // IFD1 at 14: two entries (513, 514).
    t.insert(t.end(), {2, 0});
    // Tag 513 holds the thumbnail's offset as one 32-bit value, appended just below.
    t.insert(t.end(), {0x01, 0x02, 4, 0, 1, 0, 0, 0});
    t.resize(t.size() + 4);
    PutLe32(t, t.size() - 4, thumbOffset);
    t.insert(t.end(), {0x02, 0x02, 4, 0, 1, 0, 0, 0, 20, 0, 0, 0});
    t.resize(t.size() + 4, 0);
    // 14 bytes of header and IFD0, then 2 + 12 + 12 + 4 for IFD1, put the thumbnail at 44.
    const size_t thumbAt = t.size();
    const std::vector<uint8_t> thumb = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 9, 0, 13, 1, 1, 0x11, 0};
    t.insert(t.end(), thumb.begin(), thumb.end());
    std::vector<uint8_t> f = {0xFF, 0xD8, 0xFF, 0xE1};
    // The segment length counts its own 2 bytes and the 6 of the Exif mark: 59 + 8 = 67.
    const uint32_t len = static_cast<uint32_t>(t.size() + 8);
    f.push_back(static_cast<uint8_t>(len >> 8));
    f.push_back(static_cast<uint8_t>(len));
    f.insert(f.end(), {'E', 'x', 'i', 'f', 0, 0});
    f.insert(f.end(), t.begin(), t.end());
    f.insert(f.end(), {0xFF, 0xD9});
    return std::make_pair(f, static_cast<uint32_t>(thumbAt));
  };
  // The first call serves to learn where the thumbnail lands. The offset does not alter the
  // layout, so the second call can store it.
  auto good = build(0, 14);
  good = build(good.second, 14);
  const Info ok = InfoOf(good.first, true);
  ASSERT_EQ(ok.res, 0u);
  EXPECT_EQ(ok.size[0], 13);
  EXPECT_EQ(ok.size[1], 9);
  // An offset this close to the top of the range wraps in 32-bit sums: 0xFFFFFFF8 + 20 is 12,
  // which would look as if it lay inside the segment.
  EXPECT_EQ(InfoOf(build(0xFFFFFFF8u, 14).first, true).res, MERR_INVALID_PARAM);
  EXPECT_EQ(InfoOf(build(good.second, 0xFFFFFFF8u).first, true).res, MERR_INVALID_PARAM);
  // A link of 0 ends the IFD chain, so there is no IFD1 to look in.
  EXPECT_EQ(InfoOf(build(good.second, 0).first, true).res, MERR_INVALID_PARAM);
}

TEST(FileNames, Extensions) {
  // The last dot decides and letter case does not matter. A name that is nothing but an extension
  // gets 0, like one without any.
  const std::pair<const char*, uint32_t> cases[] = {
      {"a.bmp", 1},  {"a.GIF", 4},   {"x.y.ico", 2048}, {"a.icon", 2048}, {"a.jpg", 2},
      {"A.JPEG", 2}, {"a.png", 8},   {"a.swf", 128},    {"a.svgz", 256},  {"a.tif", 1024},
      {"a.TIFF", 1024}, {"a.wbmp", 32}, {".bmp", 0},    {"a.", 0},        {"noext", 0},
      {"a.webp", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(MdUtilsGetFileType(c.first), c.second) << c.first;
  EXPECT_EQ(MdUtilsGetFileType(nullptr), 0u);
  EXPECT_TRUE(opta_codec::WbmpNameAgrees("x.WbMp"));
  // A name without an extension does not contradict WBMP, whereas a different extension does.
  EXPECT_TRUE(opta_codec::WbmpNameAgrees("noext"));
  EXPECT_FALSE(opta_codec::WbmpNameAgrees("x.bmp"));
}

TEST(BmpWriter, HeaderAndRowsReadBackByIdentify) {
  // The process ID keeps test runs that share a temporary directory from overwriting each other's
  // file.
  const std::string path = ::testing::TempDir() + "codec_bmp_1bit_" + std::to_string(getpid()) + ".bmp";
  // Ten 1-bit pixels need 2 bytes, padded to the 4-byte row BMP asks for, times three rows.
  std::vector<uint8_t> rows(4 * 3, 0xAA);
  ASSERT_EQ(MdUtilsSaveAsBmp(path.c_str(), rows.data(), 10, 3, 1), 1);
  std::vector<uint8_t> f = ReadFile(path);
  ASSERT_EQ(f.size(), 62u + 12u);
  EXPECT_EQ(f[10], 62);  // pixel offset: 54 + two palette entries
  EXPECT_EQ(f[28], 1);
  // Byte 58 opens the second palette entry, so index 1 is the bright one.
  EXPECT_EQ(f[58], 255);
  const Info info = InfoOf(f);
  EXPECT_EQ(info.size[0], 10);
  EXPECT_EQ(info.bits, 1u);

  std::vector<uint8_t> rgb(12 * 5, 0x40);  // width 4, 24 bits: 12-byte rows
  ASSERT_EQ(MdUtilsSaveAsBmp(path.c_str(), rgb.data(), 4, 5, 24), 1);
  if (std::system("identify -version >/dev/null 2>&1") == 0) {
    FILE* p = popen(("identify -format '%w %h %m' '" + path + "'").c_str(), "r");
    int w = 0, h = 0;
    char fmt[16] = {};
    // The width limit of 15 leaves room for the terminator in fmt.
    ASSERT_EQ(std::fscanf(p, "%d %d %15s", &w, &h, fmt), 3);
    pclose(p);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 5);
    EXPECT_STREQ(fmt, "BMP3");
  }
  // The writer reports failure as 0 and success as 1, unlike the MERR codes elsewhere.
  EXPECT_EQ(MdUtilsSaveAsBmp("/nonexistent-dir/x.bmp", rgb.data(), 4, 5, 24), 0);
  std::remove(path.c_str());
}

TEST(ZoomAndFit, Sizes) {
  // Times 1.5 these are 1.5, 3, 4.5 and 7.5; halves go up, so 4.5 becomes 5 and not the even 4.
  int32_t r[4] = {1, 2, 3, 5};
  MdUtilsCalcZoomRegion(r, 1.5);
  EXPECT_EQ(r[0], 2);
  EXPECT_EQ(r[1], 3);
  EXPECT_EQ(r[2], 5);
  EXPECT_EQ(r[3], 8);
  // 3 x 0.1 would round to 0, but a side never drops below 1 here.
  int32_t w = 3, h = 100;
  MdUtilsCalcZoomSize(&w, &h, 0.1);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 10);

  struct Case {
    bool in;
    int32_t bw, bh, w, h, ew, eh;
    double scale;
  };
  // Fitting in takes the smaller side ratio and fitting out the larger, with neither enlarging.
  // For 400 x 300 and a 200 x 200 box the ratios are 0.5 and 2/3, giving 200 x 150 or 266 x 200;
  // 266.67 is cut, not rounded. In the last case the ratio of 0 is passed over and 100 / 400
  // applies.
  const Case cases[] = {
      {true, 200, 200, 400, 300, 200, 150, 0.5},
      {false, 200, 200, 100, 50, 100, 50, 1.0},
      {true, 200, 200, 100, 50, 100, 50, 1.0},
      {false, 200, 200, 400, 300, 266, 200, 200.0 / 300.0},
      {true, 100, 0, 400, 300, 100, 75, 0.25},  // a zero box side gives a ratio of 0
  };
  for (const Case& c : cases) {
    int32_t cw = c.w, ch = c.h;
    // No valid scale is negative, so a function that fails to write one is noticed.
    double scale = -1;
    if (c.in) {
      MdUtilsCalcFitinSize(c.bw, c.bh, &cw, &ch, &scale);
    } else {
      MdUtilsCalcFitoutSize(c.bw, c.bh, &cw, &ch, &scale);
    }
    EXPECT_EQ(cw, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(ch, c.eh) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(scale, c.scale) << c.w << "x" << c.h;
  }
  // The scale pointer may be null; the call just has to return.
  MdUtilsCalcFitinSize(10, 10, &w, &h, nullptr);
}

}  // namespace

// Round trips of the EXIF writer over every photo of the shared data:
// each photo gets a set of tags through the MExif handle and is written
// in place through a copy; exiftool and exiv2 then read the values back,
// `exiftool -validate` must report no warning the original did not
// have, djpeg must decode the image data as before, and every original
// non-EXIF segment must come through unchanged and in order. A refused
// write must leave the file as it was. Skips when the tools are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exif/mexif.h"
#include "exif/mexif_jpeg_segments.h"
#include "exif/mexif_private_blocks.h"
#include "exif_oracle_support.h"
#include "exif_write_support.h"
#include "shell_tools.h"
#include "test_data.h"

namespace {

using exif_test::Bytes;

using opta_test::HasTool;
using opta_test::Shell;

// Returns void because gtest's ASSERT macros require it. A failed assertion is recorded and leaves
// this helper only, not the test that called it.
void WriteFile(const std::string& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(b.data(), 1, b.size(), f), b.size());
  std::fclose(f);
}

// One tag the test writes: its value as set, and as exiftool (-n) and
// exiv2 (-Pkv) print it back.
struct TagCase {
  uint32_t id;
  // The bytes exactly as they go to MExif_SetFieldData, with numbers stored low byte first.
  Bytes value;
  const char* exiftool;
  const char* exiftoolValue;
  const char* exiv2;
  const char* exiv2Value;
};

// Low byte first: 800 is 0x0320 and becomes 20 03.
Bytes U16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
// Leaves the terminator out; the length handed to the setter is the number of characters.
Bytes Text(const char* t) { return Bytes(t, t + std::strlen(t)); }
// Takes numerators and denominators in turn and stores each as four bytes, low byte first, so
// {300, 1} becomes 2C 01 00 00 01 00 00 00.
Bytes Rationals(std::vector<uint32_t> v) {
  Bytes b;
  for (uint32_t x : v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(x >> (8 * i)));
  }
  return b;
}
// Pads with zeros up to n, which must not be less than the length of the text. A date has 19
// characters and fills 20 bytes with its terminator.
Bytes Fixed(const char* t, size_t n) {
  Bytes b(n, 0);
  std::memcpy(b.data(), t, std::strlen(t));
  return b;
}

// exiftool prints a rational as a decimal and exiv2 as the stored fraction, hence two expected
// texts, such as 2.8 and 28/10. The -2 is stored as 0xFFFFFFFE and must come back as a signed
// number. The order of the list is also the order of the cells in exiftool's output.
std::vector<TagCase> Tags() {
  return {
      {0x0112, U16(6), "IFD0:Orientation", "6", "Exif.Image.Orientation", "6"},
      {0x0110, Text("Writer One"), "IFD0:Model", "Writer One", "Exif.Image.Model", "Writer One"},
      {0x0131, Text("round trip 1.0"), "IFD0:Software", "round trip 1.0", "Exif.Image.Software", "round trip 1.0"},
      {0x010E, Text("a described photo"), "IFD0:ImageDescription", "a described photo", "Exif.Image.ImageDescription",
       "a described photo"},
      {0x8298, Text("(c) tests"), "IFD0:Copyright", "(c) tests", "Exif.Image.Copyright", "(c) tests"},
      {0x0132, Fixed("2024:02:03 04:05:06", 20), "IFD0:ModifyDate", "2024:02:03 04:05:06", "Exif.Image.DateTime",
       "2024:02:03 04:05:06"},
      {0x011A, Rationals({300, 1}), "IFD0:XResolution", "300", "Exif.Image.XResolution", "300/1"},
      {0x9003, Fixed("2023:12:31 23:59:58", 20), "ExifIFD:DateTimeOriginal", "2023:12:31 23:59:58",
       "Exif.Photo.DateTimeOriginal", "2023:12:31 23:59:58"},
      {0x829A, Rationals({1, 250}), "ExifIFD:ExposureTime", "0.004", "Exif.Photo.ExposureTime", "1/250"},
      {0x829D, Rationals({28, 10}), "ExifIFD:FNumber", "2.8", "Exif.Photo.FNumber", "28/10"},
      {0x8827, U16(800), "ExifIFD:ISO", "800", "Exif.Photo.ISOSpeedRatings", "800"},
      {0x920A, Rationals({4500, 1000}), "ExifIFD:FocalLength", "4.5", "Exif.Photo.FocalLength", "4500/1000"},
      {0x9204, Rationals({static_cast<uint32_t>(-2), 3}), "ExifIFD:ExposureCompensation", "-0.6666666667",
       "Exif.Photo.ExposureBiasValue", "-2/3"},
      {0x9209, U16(16), "ExifIFD:Flash", "16", "Exif.Photo.Flash", "16"},
      {0xA403, U16(1), "ExifIFD:WhiteBalance", "1", "Exif.Photo.WhiteBalance", "1"},
      {0x9286, Text("hello comment"), "ExifIFD:UserComment", "hello comment", "Exif.Photo.UserComment",
       "charset=Ascii hello comment"},
      {0x0001, Bytes{'S'}, "GPS:GPSLatitudeRef", "S", "Exif.GPSInfo.GPSLatitudeRef", "S"},
      {0x0002, Rationals({33, 1, 52, 1, 3000, 100}), "GPS:GPSLatitude", "33.875", "Exif.GPSInfo.GPSLatitude",
       "33/1 52/1 3000/100"},
      {0x0006, Rationals({125, 2}), "GPS:GPSAltitude", "62.5", "Exif.GPSInfo.GPSAltitude", "125/2"},
  };
}

std::vector<std::string> Photos() {
  std::vector<std::string> out;
  for (const char* sub : {"exif", "jpeg/reference"}) {
    std::stringstream found(Shell("find '" + opta_test::DataPath(sub) + "' -name '*.jpg' -o -name '*.jpeg'"));
    std::string path;
    while (std::getline(found, path)) out.push_back(path);
  }
  // find gives no fixed order. Sorting ties each photo to the same index, and so to the same copy
  // names, on every run.
  std::sort(out.begin(), out.end());
  return out;
}

// Sets every tag (and a thumbnail when one is given) and writes the
// handle's APP1 into the file in place.
MERR_CODE WriteTags(const std::string& path, const Bytes* thumbnail) {
  // The first failing step sets r, and the steps after it are skipped, so a refused tag or
  // thumbnail never reaches the file. Unlocking and destroying the handle happen on both paths.
  MEXIF_HANDLE h = nullptr;
  if (MExif_Create(nullptr, &h) != 0) return 1;
  MERR_CODE r = exif_test::InitFromFile(h, path);
  for (const TagCase& t : Tags()) {
    if (r == 0) r = MExif_SetFieldData(h, t.id, t.value.data(), static_cast<int32_t>(t.value.size()));
  }
  if (r == 0 && thumbnail != nullptr) {
    r = MExif_SetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, thumbnail->data(), static_cast<int32_t>(thumbnail->size()));
  }
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  if (r == 0) r = MExif_LockExifData(h, &bytes, &size);
  if (r == 0) {
    // InitFromFile has closed its own stream by now, so the file is opened a second time, for
    // reading and writing.
    MStream* s = MStreamOpenFromFileS(path.c_str(), MSTREAM_MODE_READ_PLUS);
    r = s == nullptr ? MERR_FILE_OPEN : MExif_AddExifToJpegFile(s, bytes, size);
    if (s != nullptr) MStreamClose(s);
  }
  // The locked bytes are the ones being written, so the unlock has to come after
  // MExif_AddExifToJpegFile.
  MExif_UnLockExifData(h);
  MExif_Destroy(h);
  return r;
}

// exiftool's warnings per file, with the file's own path left out.
std::map<std::string, std::set<std::string>> Warnings(const std::vector<std::string>& files) {
  // The format puts the path before the bar, and the path has the same spelling as in the files
  // argument, so callers can look results up by it. A file without warnings gets no entry.
  std::string cmd = "exiftool -q -q -validate -warning -a -s -s -s -p '$directory/$filename|$warning'";
  for (const std::string& f : files) cmd += " '" + f + "'";
  std::map<std::string, std::set<std::string>> out;
  std::stringstream lines(Shell(cmd));
  std::string line;
  while (std::getline(lines, line)) {
    const auto bar = line.find('|');
    // Splits at the first bar, so a warning that contains one stays whole. Repeated warnings of a
    // file collapse in the set.
    if (bar != std::string::npos) out[line.substr(0, bar)].insert(line.substr(bar + 1));
  }
  return out;
}

// Gives each test a scratch folder and skips it when a tool or the data is missing. The tests
// write only to copies in that folder, never to the shared photos.
class WriterRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasTool("exiftool") || !HasTool("exiv2") || !HasTool("djpeg")) GTEST_SKIP() << "exiftool, exiv2 or djpeg missing";
    OPTA_REQUIRE_DATA("exif");
    // One folder per test and process: ctest runs the tests of this suite
    // side by side, and other checkouts may run the same suite at once.
    dir_ = opta_test::ProcessTempDir("exif_writer_", ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left, so no old copy is taken for a new result.
    Shell("rm -rf '" + dir_ + "' && mkdir -p '" + dir_ + "'");
  }
  void TearDown() override {
    // gtest calls TearDown after a skipped SetUp too; dir_ is then still empty and there is
    // nothing to remove.
    if (!dir_.empty()) Shell("rm -rf '" + dir_ + "'");
  }
  std::string dir_;
};

// Works in two stages. The loop writes the tags into a copy of each photo and checks the bytes
// directly: segments, EXIF count and image data. Only the copies that were written go on to the
// second stage, where exiftool and exiv2 read the values back, djpeg decodes both versions and the
// warnings are compared.
TEST_F(WriterRoundTrip, EveryPhotoReadsBackItsTagsAndKeepsTheRest) {
  const std::vector<std::string> photos = Photos();
  ASSERT_GE(photos.size(), 120u);
  std::vector<std::string> originals, written, sources;
  int refused = 0;
  for (size_t i = 0; i < photos.size(); ++i) {
    SCOPED_TRACE(photos[i]);
    const Bytes before = exif_test::ReadFile(photos[i]);
    const std::string orig = dir_ + "/orig_" + std::to_string(i) + ".jpg";
    const std::string out = dir_ + "/out_" + std::to_string(i) + ".jpg";
    // Two copies are made: one takes the tags, the other stays as it is for the comparisons of
    // decoded pixels and warnings.
    WriteFile(orig, before);
    WriteFile(out, before);
    const MERR_CODE r = WriteTags(out, nullptr);
    const Bytes after = exif_test::ReadFile(out);
    if (r != 0) {
      ++refused;
      std::printf("refused %s: %u\n", photos[i].c_str(), r);
      // A refusal is allowed, but only when it leaves every byte in place.
      EXPECT_EQ(after, before) << "refused with " << r << " but changed";
      continue;
    }
    std::vector<exif_test::ListedSegment> a, b;
    size_t restA = 0, restB = 0;
    // The two offsets usually differ, because the header changes length with the new APP1. The
    // image data is therefore compared from each file's own offset.
    ASSERT_TRUE(exif_test::ListSegments(before, &a, &restA));
    ASSERT_TRUE(exif_test::ListSegments(after, &b, &restB));
    // EXIF segments and zero-filled comments are left out on both sides, so the writer may replace
    // the one and add the other, but the remaining segments must match in content and order.
    EXPECT_EQ(exif_test::OtherSegments(a), exif_test::OtherSegments(b));
    EXPECT_EQ(exif_test::CountExif(b), 1);
    // With both ends given, std::equal also fails when the lengths differ.
    EXPECT_TRUE(std::equal(before.begin() + restA, before.end(), after.begin() + restB, after.end()))
        << "image data moved unchanged";
    // The three lists grow together, so one index means the same photo in each. The output rows
    // below depend on that.
    originals.push_back(orig);
    written.push_back(out);
    sources.push_back(photos[i]);
  }

  // exiftool reads back every value, one line per file.
  const std::vector<TagCase> tags = Tags();
  // One call covers all files, and its lines come in the order in which the files are named, so
  // line number row belongs to written[row].
  std::string cmd = "exiftool -T -n -f";
  for (const TagCase& t : tags) cmd += std::string(" -") + t.exiftool;
  for (const std::string& f : written) cmd += " '" + f + "'";
  std::stringstream lines(Shell(cmd));
  std::string line;
  size_t row = 0;
  int exiftoolValues = 0;
  while (std::getline(lines, line) && row < written.size()) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) cells.push_back(cell);
    // A line that ends in an empty value splits into too few cells; resizing restores the last
    // ones and keeps the index below in range.
    cells.resize(tags.size());
    for (size_t t = 0; t < tags.size(); ++t) {
      EXPECT_EQ(cells[t], tags[t].exiftoolValue) << written[row] << " " << tags[t].exiftool;
      exiftoolValues += cells[t] == tags[t].exiftoolValue;
    }
    ++row;
  }
  // Catches output with fewer lines than files, which the loop alone would let pass.
  EXPECT_EQ(row, written.size());

  // exiv2, and djpeg on both files.
  int exiv2Values = 0, decodes = 0;
  for (size_t i = 0; i < written.size(); ++i) {
    std::string k = "exiv2 -q -Pkv";
    for (const TagCase& t : tags) k += std::string(" -K ") + t.exiv2;
    std::map<std::string, std::string> got;
    std::stringstream kv(Shell(k + " '" + written[i] + "'"));
    while (std::getline(kv, line)) {
      const auto sp = line.find(' ');
      if (sp == std::string::npos) continue;
      // exiv2 pads the key with spaces to align the values. The key ends at the first space and
      // the value starts at the next other character, so spaces inside "Writer One" survive.
      std::string v = line.substr(line.find_first_not_of(' ', sp));
      got[line.substr(0, sp)] = v;
    }
    for (const TagCase& t : tags) {
      // Looking up a key that exiv2 did not print yields an empty string, so a missing tag fails
      // here as a mismatch.
      EXPECT_EQ(got[t.exiv2], t.exiv2Value) << written[i] << " " << t.exiv2;
      exiv2Values += got[t.exiv2] == t.exiv2Value;
    }
    const std::string d0 = Shell("djpeg -ppm '" + originals[i] + "' 2>/dev/null | md5sum");
    const std::string d1 = Shell("djpeg -ppm '" + written[i] + "' 2>/dev/null | md5sum");
    EXPECT_EQ(d0, d1) << written[i];
    decodes += d0 == d1;
  }

  // No warning the original did not have.
  const auto warnOrig = Warnings(originals);
  const auto warnNew = Warnings(written);
  int newWarnings = 0;
  for (size_t i = 0; i < written.size(); ++i) {
    const auto o = warnOrig.find(originals[i]);
    const auto n = warnNew.find(written[i]);
    if (n == warnNew.end()) continue;
    for (const std::string& w : n->second) {
      // A warning that the untouched copy gives as well does not count; many camera files have
      // some of their own.
      if (o != warnOrig.end() && o->second.count(w)) continue;
      ++newWarnings;
      ADD_FAILURE() << sources[i] << ": new warning: " << w;
    }
  }
  std::printf("round trips: %zu written, %d refused with the file untouched; exiftool %d and exiv2 %d of %zu values; "
              "%d identical decodes; %d new validate warnings\n",
              written.size(), refused, exiftoolValues, exiv2Values, written.size() * tags.size(), decodes,
              newWarnings);
}

}  // namespace

namespace {

// A real JPEG just under the setter's thumbnail limit, made with cjpeg.
Bytes NearLimitThumbnail(const std::string& dir) {
  const std::string src = opta_test::DataPath("jpeg/reference/rgb.jpg");
  // Lowers the quality in steps of 2 and takes the first result that fits the limit, which is the
  // largest of those tried that fits if size falls with quality. Each attempt overwrites
  // thumb.jpg, so on return that file holds the same bytes as the result.
  for (int q = 84; q >= 60; q -= 2) {
    const std::string out = dir + "/thumb.jpg";
    Shell("djpeg '" + src + "' | cjpeg -quality " + std::to_string(q) + " > '" + out + "'");
    const Bytes b = exif_test::ReadFile(out);
    if (!b.empty() && b.size() <= MEXIF_MAX_THUMBNAIL_SIZE) return b;
  }
  return {};
}

}  // namespace

// The thumbnail shares the APP1 with the tags, and that segment's 16-bit length field allows at
// most 65535 bytes. Each photo must therefore either take the thumbnail and give it back unchanged
// or be refused with its bytes intact.
TEST_F(WriterRoundTrip, ThumbnailNearTheLimitFitsOrIsRefusedUntouched) {
  const Bytes thumb = NearLimitThumbnail(dir_);
  // Also fails when no attempt fitted, since the helper then returns an empty array.
  ASSERT_GT(thumb.size(), 50000u);
  int written = 0, refused = 0;
  for (const char* photo : {"jpeg/reference/rgb.jpg", "exif/Canon_40D.jpg", "exif/xmp/no_exif.jpg"}) {
    SCOPED_TRACE(photo);
    const Bytes before = exif_test::ReadFile(opta_test::DataPath(photo));
    const std::string orig = dir_ + "/thumb_orig.jpg", out = dir_ + "/thumb_out.jpg";
    WriteFile(orig, before);
    WriteFile(out, before);
    const MERR_CODE r = WriteTags(out, &thumb);
    const Bytes after = exif_test::ReadFile(out);
    if (r != 0) {
      // Only this error code is accepted, so a refusal for another reason fails the test.
      EXPECT_EQ(r, 2u) << "the APP1 would outgrow its length field";
      EXPECT_EQ(after, before);
      ++refused;
      continue;
    }
    ++written;
    // Compares what exiftool extracts with the thumb.jpg that the helper left in the folder.
    EXPECT_EQ(Shell("exiftool -b -ThumbnailImage '" + out + "' | md5sum"), Shell("md5sum < '" + dir_ + "/thumb.jpg'"));
    EXPECT_EQ(Shell("exiv2 -q -K Exif.Thumbnail.JPEGInterchangeFormatLength -Pv '" + out + "'"),
              std::to_string(thumb.size()) + "\n");
    EXPECT_EQ(Shell("djpeg -ppm '" + orig + "' | md5sum"), Shell("djpeg -ppm '" + out + "' | md5sum"));
    const auto w0 = Warnings({orig}), w1 = Warnings({out});
    for (const auto& kv : w1) {
      for (const std::string& w : kv.second) {
        const auto o = w0.find(orig);
        EXPECT_TRUE(o != w0.end() && o->second.count(w)) << "new warning: " << w;
      }
    }
  }
  std::printf("thumbnail of %zu bytes: %d written, %d refused\n", thumb.size(), written, refused);
  // Refusing all three photos would satisfy the branch above, so at least one must be written.
  EXPECT_GE(written, 1);
}

// Appends one of the two blocks to a photo, then tries the other, in both orders. The second must
// be refused with MERR_UNSUPPORTED and change nothing, and the photo must still show the
// original's orientation, model and pixels.
TEST_F(WriterRoundTrip, TrailerAndKlvmBlockNeverHideEachOther) {
  const Bytes photo = exif_test::ReadFile(opta_test::DataPath("exif/Canon_40D.jpg"));
  const Bytes trailer = exif_test::TrailerBytes(64, 0x42), klvm = exif_test::KlvmBytes({}, Bytes(40, 0x17));
  for (bool trailerFirst : {true, false}) {
    const std::string path = dir_ + "/ends.jpg";
    WriteFile(path, photo);
    MStream* s = MStreamOpenFromFileS(path.c_str(), MSTREAM_MODE_READ_PLUS);
    ASSERT_NE(s, nullptr);
    const Bytes& first = trailerFirst ? trailer : klvm;
    const Bytes& second = trailerFirst ? klvm : trailer;
    // Captures s by reference, so after the file is reopened the same lambda writes to the new
    // stream. The flag picks the writer that fits the block: trailerFirst for the first, its
    // opposite for the second.
    auto add = [&](const Bytes& b, bool isTrailer) {
      return isTrailer ? MExif_AddExtExifToJpegFile(s, b.data(), static_cast<uint32_t>(b.size()))
                       : MeAddedKLVMTOStream(s, b.data(), static_cast<uint32_t>(b.size()));
    };
    ASSERT_EQ(add(first, trailerFirst), 0u);
    // Closed before the file is read back, so that the bytes on disk are complete when withOne is
    // taken.
    MStreamClose(s);
    const Bytes withOne = exif_test::ReadFile(path);
    s = MStreamOpenFromFileS(path.c_str(), MSTREAM_MODE_READ_PLUS);
    EXPECT_EQ(add(second, !trailerFirst), MERR_UNSUPPORTED);
    MStreamClose(s);
    // The reference is the file with the first block, not the plain photo, so damage to that block
    // would show as well.
    EXPECT_EQ(exif_test::ReadFile(path), withOne) << "refused without a byte changed";
    EXPECT_EQ(Shell("exiftool -T -n -Orientation -Model '" + path + "'"),
              Shell("exiftool -T -n -Orientation -Model '" + opta_test::DataPath("exif/Canon_40D.jpg") + "'"));
    EXPECT_EQ(Shell("djpeg -ppm '" + path + "' | md5sum"),
              Shell("djpeg -ppm '" + opta_test::DataPath("exif/Canon_40D.jpg") + "' | md5sum"));
  }
}

// The rest of the record's fields against exiftool run at test time
// over the shared EXIF set (`exiftool -T -n`, one line per file). The
// test skips when exiftool is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "exif/mexif_info.h"
#include "platform/mstream.h"
#include "test_data.h"

namespace {

// Runs exiftool once over the EXIF folder and compares each cell of its tab-separated output with
// the value that the record from MeGetExifInfo yields. The kColumns table drives both sides: its
// order fixes the tag arguments, and so the cells, while its form tells Ours how to turn a field's
// bytes into exiftool's notation. Same compares the two texts, first as text and then by form or
// as numbers. What still differs goes to KnownDifference before it counts as a failure. Failures
// are collected and reported after the last file, so one run shows them together.
enum class Form { kU16, kU32, kU8, kRational, kSRational, kText, kCodedText, kBytesAsNumbers, kVersionText,
                  kChar, kPair, kThumbWidth, kThumbOrientation };

// The two thumbnail forms ignore the id and read members of the record instead. Their id of 0 is
// also the id of GPSVersionID, so the form has to be tested before the id is used.
struct Column {
  const char* tag;  // exiftool tag with its group
  uint32_t id;      // field identifier
  Form form;
};

// Cell 2 + i of an output line belongs to kColumns[i]. The command and the loops take their length
// from this table, so a new tag needs a row here and, if its bytes are laid out differently, a new
// form.
constexpr Column kColumns[] = {
    {"IFD0:ImageWidth", 0x0100, Form::kU16},
    {"IFD0:ImageHeight", 0x0101, Form::kU16},
    {"IFD0:ImageDescription", 0x010E, Form::kText},
    {"IFD0:Software", 0x0131, Form::kText},
    {"IFD0:Copyright", 0x8298, Form::kText},
    {"IFD0:XResolution", 0x011A, Form::kRational},
    {"IFD0:YResolution", 0x011B, Form::kRational},
    {"IFD0:ResolutionUnit", 0x0128, Form::kU32},
    {"IFD0:YCbCrPositioning", 0x0213, Form::kU16},
    {"ExifIFD:ExifVersion", 0x9000, Form::kVersionText},
    {"ExifIFD:FlashpixVersion", 0xA000, Form::kVersionText},
    {"ExifIFD:ComponentsConfiguration", 0x9101, Form::kBytesAsNumbers},
    {"ExifIFD:CreateDate", 0x9004, Form::kText},
    {"ExifIFD:CompressedBitsPerPixel", 0x9102, Form::kRational},
    {"ExifIFD:ExposureCompensation", 0x9204, Form::kSRational},
    {"ExifIFD:BrightnessValue", 0x9203, Form::kSRational},
    {"ExifIFD:SubjectDistance", 0x9206, Form::kRational},
    {"ExifIFD:MeteringMode", 0x9207, Form::kU32},
    {"ExifIFD:LightSource", 0x9208, Form::kU16},
    {"ExifIFD:ExposureProgram", 0x8822, Form::kU16},
    {"ExifIFD:UserComment", 0x9286, Form::kCodedText},
    {"ExifIFD:ColorSpace", 0xA001, Form::kU16},
    {"ExifIFD:FlashEnergy", 0xA20B, Form::kRational},
    {"ExifIFD:SubjectLocation", 0xA214, Form::kPair},
    {"ExifIFD:ExposureIndex", 0xA215, Form::kRational},
    {"ExifIFD:SensingMethod", 0xA217, Form::kU16},
    {"ExifIFD:FileSource", 0xA300, Form::kU8},
    {"ExifIFD:SceneType", 0xA301, Form::kU8},
    {"ExifIFD:CustomRendered", 0xA401, Form::kU16},
    {"ExifIFD:ExposureMode", 0xA402, Form::kU16},
    {"ExifIFD:WhiteBalance", 0xA403, Form::kU16},
    {"ExifIFD:DigitalZoomRatio", 0xA404, Form::kRational},
    {"ExifIFD:FocalLengthIn35mmFormat", 0xA405, Form::kU16},
    {"ExifIFD:SceneCaptureType", 0xA406, Form::kU16},
    {"ExifIFD:GainControl", 0xA407, Form::kU16},
    {"ExifIFD:Contrast", 0xA408, Form::kU16},
    {"ExifIFD:Saturation", 0xA409, Form::kU16},
    {"ExifIFD:Sharpness", 0xA40A, Form::kU16},
    {"ExifIFD:ImageUniqueID", 0xA420, Form::kText},
    {"GPS:GPSVersionID", 0x0000, Form::kBytesAsNumbers},
    {"GPS:GPSLatitudeRef", 0x0001, Form::kChar},
    {"GPS:GPSLongitudeRef", 0x0003, Form::kChar},
    {"GPS:GPSAltitudeRef", 0x0005, Form::kU8},
    {"GPS:GPSAltitude", 0x0006, Form::kRational},
    {"InteropIFD:InteropIndex", QME_EXIF_INTEROP_INDEX, Form::kText},
    {"InteropIFD:InteropVersion", QME_EXIF_INTEROP_VERSION, Form::kVersionText},
    {"IFD1:ImageWidth", 0, Form::kThumbWidth},
    {"IFD1:Orientation", 0, Form::kThumbOrientation},
};

// Twelve significant digits without trailing zeros: 28/10 gives "2.8" and 300/1 gives "300".
// Quotients that do not end are left to the tolerance in Same.
std::string Number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.12g", v);
  return text;
}

// Applied to exiftool's cell as well as to the record's text, so padding on either side does not
// count as a difference.
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The record's value of a column in exiftool's -n notation; "-" when absent.
std::string Ours(MEXIF_INFO* r, const Column& c) {
  if (c.form == Form::kThumbWidth) return r->ThumbImageWidth != 0 ? std::to_string(r->ThumbImageWidth) : "-";
  if (c.form == Form::kThumbOrientation) return r->ThumbOrientation != 0 ? std::to_string(r->ThumbOrientation) : "-";
  if (!MeIsTagHas(r, c.id)) return "-";
  uint32_t size = 0;
  // The first call passes no buffer and only asks for the size. A failed call gives "?", which is
  // neither a number nor the mark for absent, so it shows up as a failure.
  if (MeGetExifFieldData(r, c.id, nullptr, &size) != 0) return "?";
  // The extra zero byte ends the text forms even when the field has no terminator, and it makes an
  // empty field read as empty text.
  std::vector<uint8_t> b(size + 1, 0);
  if (size > 0 && MeGetExifFieldData(r, c.id, b.data(), &size) != 0) return "?";
  uint16_t u16;
  uint32_t u32;
  int32_t s32[2];
  switch (c.form) {
    case Form::kU16: std::memcpy(&u16, b.data(), 2); return std::to_string(u16);
    case Form::kU32: std::memcpy(&u32, b.data(), 4); return std::to_string(u32);
    case Form::kU8: return std::to_string(b[0]);
    case Form::kChar: return std::string(1, static_cast<char>(b[0]));
    case Form::kRational: {
      uint32_t nd[2];
      std::memcpy(nd, b.data(), 8);
      // A zero denominator gives the word "undef" in place of a division, and Same then matches it
      // as plain text.
      return nd[1] == 0 ? "undef" : Number(static_cast<double>(nd[0]) / nd[1]);
    }
    case Form::kSRational:
      // The parts must be read as signed: -2/3 would otherwise turn into 4294967294/3.
      std::memcpy(s32, b.data(), 8);
      return s32[1] == 0 ? "undef" : Number(static_cast<double>(s32[0]) / s32[1]);
    case Form::kPair: {
      uint16_t xy[2];
      std::memcpy(xy, b.data(), 4);
      return std::to_string(xy[0]) + " " + std::to_string(xy[1]);
    }
    case Form::kBytesAsNumbers:
      // All four bytes are printed, zeros included, so the text can be longer than exiftool's.
      // Same allows for that.
      return std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(b[2]) + " " +
             std::to_string(b[3]);
    case Form::kVersionText: return std::string(reinterpret_cast<char*>(b.data()), 4);
    // Both text forms end here. The text stops at its first zero byte, then loses its trailing
    // spaces.
    default: return TrimRight(reinterpret_cast<char*>(b.data()));
  }
}

bool Same(const std::string& want, const std::string& ours, Form form) {
  if (want == ours) return true;
  // exiftool lists configuration bytes up to the last non-zero one.
  if (form == Form::kBytesAsNumbers) return ours.compare(0, want.size(), want) == 0;
  char* end = nullptr;
  const double a = std::strtod(want.c_str(), &end);
  // strtod leaves end at the terminator for an empty string too, so emptiness needs its own test;
  // otherwise an empty text would pass as the number 0.
  if (want.empty() || *end != 0) return false;
  const double b = std::strtod(ours.c_str(), &end);
  if (ours.empty() || *end != 0) return false;
  // The tolerance is relative above 1 and absolute below it: 300 may differ by 0.0003, 0.5 by
  // 0.000001.
  return std::fabs(a - b) <= 1e-6 * std::fmax(1.0, std::fabs(a));
}

// Where the reader's own rules differ from exiftool's on purpose.
bool KnownDifference(const std::string& file, const char* tag, const std::string& want, const std::string& ours) {
  // An empty text: the record keeps no text for it (a zero byte count
  // makes the tag absent).
  if (want.empty() && (ours == "-" || ours.empty())) return true;
  // A date written with 19 bytes is kept only with exactly 20: present,
  // and empty.
  if (file == "Kodak_CX7530.jpg" && std::strcmp(tag, "ExifIFD:CreateDate") == 0 && ours.empty()) return true;
  return false;
}

}  // namespace

TEST(ExifOracleLive, OtherRecordFieldsAgreeWithExiftool) {
  OPTA_REQUIRE_DATA("exif");
  const std::string dir = opta_test::DataPath("exif");
  // Directory and FileName fill the first two cells. With -f a missing tag prints as "-", which
  // keeps the later cells in their columns.
  std::string cmd = "exiftool -T -n -f -r -ext jpg -ext jpeg -Directory -FileName";
  for (const Column& c : kColumns) cmd += std::string(" -") + c.tag;
  cmd += " '" + dir + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) GTEST_SKIP() << "exiftool cannot be run";
  std::string out;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
  pclose(p);
  // popen starts a shell, which succeeds even when the tool is missing, so empty output is what
  // tells that exiftool did not run.
  if (out.empty()) GTEST_SKIP() << "exiftool is not installed";

  int files = 0, present = 0, agreed = 0, known = 0;
  std::vector<std::string> failures;
  std::stringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // Splitting at tabs yields no cell after a final tab, so a line whose last value is empty
    // comes out short and is padded to full length.
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) cells.push_back(cell);
    while (cells.size() < 2 + std::size(kColumns)) cells.push_back("");
    const std::string path = cells[0] + "/" + cells[1];
    MStream* s = MStreamOpenFromFileS(path.c_str(), MSTREAM_MODE_READ);
    ASSERT_NE(s, nullptr) << path;
    MEXIF_INFO* r = nullptr;
    const MERR_CODE res = MeGetExifInfo(s, &r, 1);
    MStreamClose(s);
    if (res != 0) continue;  // no EXIF in the first APP1: the table test covers these
    ++files;
    for (size_t i = 0; i < std::size(kColumns); ++i) {
      const Column& c = kColumns[i];
      const std::string want = TrimRight(cells[2 + i]);
      const std::string ours = Ours(r, c);
      // A tag absent on both sides is left out of the counts.
      if (want == "-" && ours == "-") continue;
      if (want != "-") ++present;
      if (want != "-" && ours != "-" && Same(want, ours, c.form)) {
        ++agreed;
      } else if (KnownDifference(cells[1], c.tag, want, ours)) {
        ++known;
      } else {
        failures.push_back(path.substr(dir.size() + 1) + " " + c.tag + ": exiftool '" + want + "', ours '" + ours + "'");
      }
    }
    MeFreeExifInfo(r);
  }
  std::printf("exiftool agreement on %d files: %d of %d present values, %d known differences\n", files, agreed,
              present, known);
  // Keeps the test from passing when hardly any file was read.
  EXPECT_GE(files, 70);
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

// Every camera JPEG of the shared EXIF set against exiftool's reading of
// it (tests/exif/fixtures/exif_oracle.tsv, written by make_exif_oracle.py):
// thumbnail bytes and size, orientation and the other fields the record
// holds, in both byte orders.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "exif/mexif.h"
#include "exif_oracle_support.h"
#include "test_data.h"

namespace {

using Row = std::map<std::string, std::string>;

// The first non-empty line names the columns, and each later line becomes a map from column name
// to cell. A file that cannot be opened gives no rows, which the row count check in the test
// catches. A line with too few cells leaves its last columns out of the map, and looking one up
// with at() then throws.
std::vector<Row> LoadOracle() {
  std::ifstream in(opta_test::SourcePath("tests/exif/fixtures/exif_oracle.tsv"));
  std::vector<Row> rows;
  std::string line;
  std::vector<std::string> columns;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) cells.push_back(cell);
    if (columns.empty()) {
      columns = cells;
      continue;
    }
    Row row;
    for (size_t i = 0; i < columns.size() && i < cells.size(); ++i) row[columns[i]] = cells[i];
    rows.push_back(row);
  }
  return rows;
}

// Each byte is XORed in before the multiplication, and the product wraps at 64 bits. The oracle's
// thumb_fnv column holds the same hash, so a thumbnail can be compared byte for byte without
// storing it.
uint64_t Fnv1a64(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
  return h;
}

// Text that is empty after trimming becomes "-", so a tag that is present but blank compares like
// an absent one. The known difference for date_original relies on this.
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s.empty() ? "-" : s;
}

// Reads a field through the handle: "-" when absent.
std::string GetText(MEXIF_HANDLE h, uint32_t id) {
  uint32_t size = 0;
  // A size query without a buffer comes first; a failed query and an empty field both count as
  // absent.
  if (MExif_GetFieldData(h, id, nullptr, &size) != 0 || size == 0) return "-";
  std::vector<char> text(size);
  if (MExif_GetFieldData(h, id, text.data(), &size) != 0) return "?";
  return TrimRight(std::string(text.data()));
}

// The size handed over is that of T, so an array has to be passed by its address. With &wh, T is
// uint32_t[2] and the size is 8; plain wh would make T a uint32_t and the size 4.
template <typename T>
bool GetFixed(MEXIF_HANDLE h, uint32_t id, T* value) {
  uint32_t size = sizeof(T);
  return MExif_GetFieldData(h, id, value, &size) == 0;
}

// Where the reader's own rules differ from exiftool's on purpose:
// file, column, and what the reader gives instead.
struct KnownDifference {
  const char* file;
  const char* column;
  const char* ours;
};
// A listed value replaces exiftool's and is then compared like any other, so the reader must still
// give exactly this result. The file name has to equal the row's file cell, subfolder included.
constexpr KnownDifference kKnownDifferences[] = {
    // DateTimeOriginal written with 19 bytes: a date is kept only when
    // the entry holds exactly 20; the tag reads as present and empty.
    {"Kodak_CX7530.jpg", "date_original", "-"},
    // ThumbnailLength 0: the thumbnail runs to the end of the APP1, so
    // the reader hands out those 1036 bytes (not a JPEG: no frame size);
    // exiftool reports no thumbnail.
    {"tests/87_OSError.jpg", "thumb_len", "1036"},
    {"tests/87_OSError.jpg", "thumb_fnv", "965241ef794eef2e"},
    {"tests/87_OSError.jpg", "thumb_w", "0"},
    {"tests/87_OSError.jpg", "thumb_h", "0"},
};

// Collects the outcome of the comparisons over all files. Nothing fails inside Check; the test
// prints the counts and reports the stored failures at the end.
class Tally {
 public:
  void Check(const Row& row, const char* column, const std::string& ours) {
    std::string want = row.at(column);
    // Multi-valued numbers: the record keeps the first value.
    if (want.find(' ') != std::string::npos && std::isdigit(static_cast<unsigned char>(want[0])) &&
        std::strtod(want.c_str(), nullptr) != 0 && want.find(':') == std::string::npos) {
      // "100 200" becomes "100". Dates keep their second half because of the colon, and names that
      // start with a letter are not touched.
      want = want.substr(0, want.find(' '));
    }
    for (const KnownDifference& k : kKnownDifferences) {
      if (row.at("file") == k.file && std::strcmp(column, k.column) == 0) {
        want = k.ours;
        // Counts the substitution itself, whether or not the comparison below succeeds.
        ++known_;
      }
    }
    // Runs after the substitution, so a value replaced by "-" does not count as present, while a
    // thumbnail that only the reader reports does.
    if (want != "-") ++present_;
    if (want == "-" && ours == "-") return;
    if (want != "-" && ours != "-" && Same(want, ours)) {
      ++agreed_;
      return;
    }
    failures_.push_back(row.at("file") + " " + column + ": exiftool " + want + ", ours " + ours);
  }
  // Numbers from exiftool (printed with about 10 significant digits).
  static bool Same(const std::string& want, const std::string& ours) {
    if (want == ours) return true;
    char* end = nullptr;
    const double a = std::strtod(want.c_str(), &end);
    if (*end != 0) return false;
    const double b = std::strtod(ours.c_str(), &end);
    if (*end != 0) return false;
    // The oracle's 0.01666666667 and our 0.0166666666667 for 1/60 differ far less than the
    // 0.000001 allowed here.
    return std::fabs(a - b) <= 1e-6 * std::fmax(1.0, std::fabs(a));
  }
  int present_ = 0, agreed_ = 0, known_ = 0;
  std::vector<std::string> failures_;
};

// A zero denominator reads as absent, unlike in Degrees, where it gives "?" and so a failure.
std::string Ratio(const MEXIF_RATIONAL& r) {
  if (r.Denominator == 0) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.12g", static_cast<double>(r.Numerator) / r.Denominator);
  return text;
}

// Degrees, minutes and seconds become one decimal number: 33/1, 52/1 and 3000/100 give 33 + 52/60
// + 30/3600 = 33.875. The hemisphere is not applied, so the result has no sign.
std::string Degrees(const MEXIF_RATIONAL d[3]) {
  double v = 0;
  const double scale[3] = {1, 60, 3600};
  for (int i = 0; i < 3; ++i) {
    if (d[i].Denominator == 0) return "?";
    v += static_cast<double>(d[i].Numerator) / d[i].Denominator / scale[i];
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.12g", v);
  return text;
}

}  // namespace

// Each row of the oracle names one file, which is loaded into a fresh handle, queried field by
// field and checked column by column. Thumbnail columns are checked for every file, the other
// fields only where the row says there is an EXIF APP1. The handle's own setup must succeed in
// both cases: a photo without EXIF is not an error.
TEST(ExifOracle, EveryCameraFileAgreesWithExiftool) {
  OPTA_REQUIRE_DATA("exif");
  const std::vector<Row> rows = LoadOracle();
  ASSERT_GE(rows.size(), 88u);
  Tally t;
  int thumbnails = 0, orders[2] = {0, 0};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.at("file"));
    const std::string path = opta_test::DataPath("exif/" + row.at("file"));
    MEXIF_HANDLE h = nullptr;
    ASSERT_EQ(MExif_Create(nullptr, &h), 0u);
    ASSERT_EQ(exif_test::InitFromFile(h, path), 0u);

    const bool exif = row.at("exif_app1") == "1";
    // Starts at 2, which is neither answer, so a call that reports success without writing the
    // value is noticed. The 1 in size and the 9s in wh below serve the same end.
    uint64_t has = 2;
    ASSERT_TRUE(GetFixed(h, QME_EXIF_HAS_EXIF, &has));
    EXPECT_EQ(has, exif ? 1u : 0u);

    // A file without an EXIF APP1 before its DQT has neither record nor
    // thumbnail; an XMP APP1 before the EXIF one is stepped over.
    uint32_t size = 1;
    ASSERT_EQ(MExif_GetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, nullptr, &size), 0u);
    std::vector<uint8_t> thumb(size);
    if (size > 0) {
      ASSERT_EQ(MExif_GetFieldData(h, QME_EXIF_COMPRESSED_THUMBNAIL, thumb.data(), &size), 0u);
    }
    uint32_t wh[2] = {9, 9};
    ASSERT_TRUE(GetFixed(h, QME_EXIF_THUMBNAIL_SIZE, &wh));
    Row expected = row;
    if (!exif) {
      for (auto& kv : expected) {
        // Without EXIF every value is expected to be absent, so a thumbnail handed out for such a
        // file fails. The file name stays, because Check looks it up.
        if (kv.first != "file" && kv.first != "exif_app1") kv.second = "-";
      }
    }
    char hash[32];
    // Padded to 16 lower-case digits, so a hash with leading zeros still equals the oracle's text.
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a64(thumb)));
    t.Check(expected, "thumb_len", size == 0 ? "-" : std::to_string(size));
    t.Check(expected, "thumb_fnv", size == 0 ? "-" : hash);
    t.Check(expected, "thumb_w", size == 0 ? "-" : std::to_string(wh[0]));
    t.Check(expected, "thumb_h", size == 0 ? "-" : std::to_string(wh[1]));
    if (size > 0) ++thumbnails;

    if (exif) {
      orders[row.at("order") == "MM" ? 1 : 0]++;
      uint16_t orientation = 0;
      t.Check(expected, "orientation",
              GetFixed(h, QME_TAGID_ORIENTATION, &orientation) ? std::to_string(orientation) : "-");
      t.Check(expected, "make", GetText(h, 0x010F));
      t.Check(expected, "model", GetText(h, 0x0110));
      // Room for the 19 characters of a date and its terminator. The buffer serves both dates, and
      // it is read only after a call that filled it.
      char date[20];
      t.Check(expected, "modify_date", GetFixed(h, 0x0132, &date) ? TrimRight(date) : "-");
      t.Check(expected, "date_original", GetFixed(h, 0x9003, &date) ? TrimRight(date) : "-");
      MEXIF_RATIONAL r;
      t.Check(expected, "exposure", GetFixed(h, 0x829A, &r) ? Ratio(r) : "-");
      t.Check(expected, "fnumber", GetFixed(h, 0x829D, &r) ? Ratio(r) : "-");
      t.Check(expected, "focal", GetFixed(h, 0x920A, &r) ? Ratio(r) : "-");
      uint16_t iso[2] = {0, 0};
      uint32_t isoSize = 0;
      std::string isoText = "-";
      // The field may hold one or two 16-bit values, so its size is asked for first and limited to
      // the 4 bytes of iso. Only the first value is compared, just as Check cuts a list to its
      // first number.
      if (MExif_GetFieldData(h, 0x8827, nullptr, &isoSize) == 0 && isoSize > 0 && isoSize <= 4 &&
          MExif_GetFieldData(h, 0x8827, iso, &isoSize) == 0) {
        isoText = std::to_string(iso[0]);
      }
      t.Check(expected, "iso", isoText);
      uint16_t v = 0;
      t.Check(expected, "flash", GetFixed(h, 0x9209, &v) ? std::to_string(v) : "-");
      t.Check(expected, "pixel_x", GetFixed(h, 0xA002, &v) ? std::to_string(v) : "-");
      t.Check(expected, "pixel_y", GetFixed(h, 0xA003, &v) ? std::to_string(v) : "-");
      MEXIF_RATIONAL deg[3];
      t.Check(expected, "gps_lat", GetFixed(h, 0x0002, &deg) ? Degrees(deg) : "-");
      t.Check(expected, "gps_lon", GetFixed(h, 0x0004, &deg) ? Degrees(deg) : "-");
    }
    EXPECT_EQ(MExif_Destroy(h), 0u);
  }
  std::printf("exiftool agreement: %d of %d present values (%d known differences), %d thumbnails, "
              "%d II and %d MM files\n",
              t.agreed_, t.present_, t.known_, thumbnails, orders[0], orders[1]);
  for (const std::string& f : t.failures_) ADD_FAILURE() << f;
}

// Utility kit: path helpers, decimal and version text, the version
// getters and the colour-depth helpers.
#include "platform/mstream.h"
#include "platform/qdk_utils.h"
#include "platform/qmcm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the utility kit with tables of inputs and expected results: splitting paths, writing
// numbers and versions as text, reading module versions and mapping colour codes to depths. Output
// buffers are filled with junk beforehand, so the tests can see both that an empty result was
// really written and that nothing was written past the end. Sizes passed for text count the
// terminator, which is why the cases cluster around the exact fit.
TEST(PathHelpers, FileExtension) {
  struct Case { const char* path; int ext_at; };  // -1: none
  const Case cases[] = {
      {"/a/b.c.jpg", 6}, {"dir.x/file", -1}, {".profile", 0}, {"name.", 4},
      {"c:\\pics\\x.JPG", 9}, {"c:\\pics.d\\x", -1}, {"", -1}, {"plain", -1},
  };
  for (const Case& c : cases) {
    const char* ext = QDK_GetFileExt(c.path);
    // Compares pointers, not text: the result has to point into the caller's own string, at the
    // last dot of the final path component. A dot in a directory name does not count, while a
    // trailing dot does.
    EXPECT_EQ(ext, c.ext_at < 0 ? nullptr : c.path + c.ext_at) << c.path;
  }
  EXPECT_EQ(QDK_GetFileExt(nullptr), nullptr);
}

TEST(PathHelpers, SplitFullPath) {
  // In each row dir, name and ext joined together give the path again: the directory keeps its
  // separator and the extension its dot.
  struct Case { const char* path; const char* dir; const char* name; const char* ext; };
  const Case cases[] = {
      {"/a/b.c.jpg", "/a/", "b.c", ".jpg"},
      {"photo.jpg", "", "photo", ".jpg"},
      {"/dir.d/file", "/dir.d/", "file", ""},
      {"/a/b/", "/a/b/", "", ""},
      {"c:\\x\\y.bmp", "c:\\x\\", "y", ".bmp"},
      {".profile", "", "", ".profile"},
      {"/", "/", "", ""},
  };
  for (const Case& c : cases) {
    // The junk text makes sure that an empty part is written as an empty string and not just
    // skipped.
    char dir[256] = "junk", name[256] = "junk", ext[256] = "junk";
    ASSERT_EQ(QDK_SplitFullPath(nullptr, c.path, dir, name, ext), MERR_NONE) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
  char name[256];
  EXPECT_EQ(QDK_SplitFullPath(nullptr, "/a/b.c", nullptr, name, nullptr), MERR_NONE);  // outputs optional
  EXPECT_STREQ(name, "b");

  // 255 characters plus the terminator exactly fill the 256-byte name buffer; one more character
  // is refused.
  std::string longest(255, 'p'), too_long(256, 'p');
  EXPECT_EQ(QDK_SplitFullPath(nullptr, longest.c_str(), nullptr, name, nullptr), MERR_NONE);
  EXPECT_EQ(std::strlen(name), 255u);
  // The marker shows that the refused call still clears its output.
  name[0] = 'x';
  EXPECT_EQ(QDK_SplitFullPath(nullptr, too_long.c_str(), nullptr, name, nullptr), MERR_INVALID_PARAM);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(QDK_SplitFullPath(nullptr, "", nullptr, name, nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(QDK_SplitFullPath(nullptr, nullptr, nullptr, name, nullptr), MERR_INVALID_PARAM);

  // The work copy comes from the given pool.
  alignas(8) uint8_t small[128];
  MMEM_POOL pool = MMemMgrCreate(small, sizeof small);
  // The path has only four characters, yet a 128-byte pool cannot supply the work copy, so the
  // call reports the lack of memory.
  EXPECT_EQ(QDK_SplitFullPath(pool, "/a/b", nullptr, name, nullptr), MERR_NO_MEMORY);
}

TEST(VersionText, DecimalDigits) {
  char buf[16];
  // A capacity of 3 holds two digits and the terminator. The leading digits are kept, so a cut
  // result reads as a smaller number, 98 for 987.
  EXPECT_EQ(QDK_U2Str(987, buf, 3), 2u);
  EXPECT_STREQ(buf, "98");
  EXPECT_EQ(QDK_U2Str(987, buf, 4), 3u);
  EXPECT_STREQ(buf, "987");
  EXPECT_EQ(QDK_U2Str(4294967295u, buf, sizeof buf), 10u);
  EXPECT_STREQ(buf, "4294967295");
  EXPECT_EQ(QDK_U2Str(0, buf, 2), 1u);
  EXPECT_STREQ(buf, "0");
  buf[0] = 'x';
  // With no capacity even the terminator must not be written; with a capacity of 1 it is the only
  // thing written.
  EXPECT_EQ(QDK_U2Str(5, buf, 0), 0u);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(QDK_U2Str(5, buf, 1), 0u);
  EXPECT_EQ(buf[0], '\0');
}

TEST(VersionText, FormatVersionInfo) {
  // A null text means that the buffer contents are not checked for that row.
  struct Case { uint32_t size; const char* label; MERR_CODE rc; const char* text; };
  const Case cases[] = {
      {15, "01302007", MERR_NONE, "1.2.0.01302007"},
      {14, "01302007", MERR_NONE, "1.2.0.0130200"},
      {8, "01302007", MERR_NONE, "1.2.0.0"},
      {7, "01302007", MERR_NONE, "1.2.0."},
      {5, "01302007", MERR_BUFFER_TOO_SMALL, nullptr},
      {15, "", MERR_NONE, "1.2.0"},
      {6, "", MERR_BUFFER_TOO_SMALL, nullptr},  // each number leaves room for a dot
      {2, "", MERR_BUFFER_TOO_SMALL, nullptr},
  };
  // The full text has 14 characters, so size 15 is the exact fit. A smaller size cuts the label
  // but never a number: size 8 leaves one label digit, and size 5 cannot hold the three numbers
  // with their dots and fails.
  for (const Case& c : cases) {
    char buf[32];
    // The marker byte just behind the given size must survive the call.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(QDK_FormatVersionInfo(1, 2, 0, c.label, buf, c.size), c.rc) << c.size << c.label;
    if (c.text != nullptr) {
      EXPECT_STREQ(buf, c.text) << c.size;
    }
    EXPECT_EQ(buf[c.size], 'x');  // nothing past the buffer
  }
  char buf[32];
  EXPECT_EQ(QDK_FormatVersionInfo(10, 200, 3000, "x", buf, sizeof buf), MERR_NONE);
  EXPECT_STREQ(buf, "10.200.3000.x");
  EXPECT_EQ(QDK_FormatVersionInfo(1, 2, 0, nullptr, buf, 15), MERR_INVALID_PARAM);
  EXPECT_EQ(QDK_FormatVersionInfo(1, 2, 0, "", nullptr, 15), MERR_INVALID_PARAM);
  EXPECT_EQ(QDK_FormatVersionInfo(1, 2, 0, "", buf, 0), MERR_INVALID_PARAM);
}

TEST(VersionText, ModuleVersionGetters) {
  for (auto getter : {MPSTREAM_GetVersion, QMCM_GetVersion, QDKUTILS_GetVersion}) {
    char version[40], date[20], notice[40];
    std::memset(version, 'x', sizeof version);
    std::memset(date, 'x', sizeof date);
    std::memset(notice, 'x', sizeof notice);
    MPKERNEL_VERSION v{0, 9, 9, 9, version, date, notice};
    ASSERT_EQ(getter(&v), MERR_NONE);
    EXPECT_EQ(v.lCodebase, 3);
    EXPECT_EQ(v.lMajor, 0);
    EXPECT_EQ(v.lMinor, 0);
    EXPECT_EQ(v.lBuild, 1);
    EXPECT_STREQ(version, "kelvora_mpstream_3.0.0.1");
    EXPECT_EQ(version[30], '\0');  // zero-padded to 31 bytes
    EXPECT_EQ(version[31], 'x');
    EXPECT_STREQ(date, "08/26/2014");
    EXPECT_EQ(date[11], 'x');
    EXPECT_EQ(std::strlen(notice), 32u);
    EXPECT_EQ(notice[33], 'x');
    EXPECT_EQ(getter(nullptr), MERR_INVALID_PARAM);
  }
  // Null text pointers are accepted here, and the numbers are still filled in.
  MPKERNEL_VERSION k{0, 0, 0, 0, nullptr, nullptr, nullptr};
  EXPECT_EQ(MPKERNEL_GetVersion(&k), MERR_NONE);
  EXPECT_EQ(k.lCodebase, 3);
  EXPECT_EQ(k.lBuild, 1);

  for (auto info : {QMCM_GetVersionInfo, QDKUTILS_GetVersionInfo}) {
    // build starts at 9 because the expected value is 0, which an untouched zero would also
    // satisfy.
    uint32_t major = 0, minor = 0, build = 9;
    char text[32];
    EXPECT_EQ(info(&major, &minor, &build, text, sizeof text), MERR_NONE);
    EXPECT_EQ(major, 1u);
    EXPECT_EQ(minor, 2u);
    EXPECT_EQ(build, 0u);
    EXPECT_STREQ(text, "1.2.0.01302007");
    EXPECT_EQ(info(nullptr, nullptr, nullptr, text, 3), MERR_NONE);  // the formatter's 9 is not passed on
  }
}

TEST(ColourDepth, SixteenBitCodes) {
  for (int32_t code : {5, 6}) {
    EXPECT_EQ(QDK_GetColorDepth(code), 16);
    EXPECT_EQ(QDK_GetPixelBytes(code), 2);
  }
  // Codes other than 5 and 6, negative ones included, fall back to 24 bits, that is 3 bytes.
  for (int32_t code : {0, 4, 7, -1}) {
    EXPECT_EQ(QDK_GetColorDepth(code), 24);
    EXPECT_EQ(QDK_GetPixelBytes(code), 3);
  }
}

}  // namespace

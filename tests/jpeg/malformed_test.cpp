// Hostile input: every file of the malformed set and truncations of a
// valid file create and decode to an error code or a defined result,
// without a memory fault (checked in the sanitizer lane) or a hang (the
// test's time limit).
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jpeg_test_util.h"
#include "test_data.h"

namespace {

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> out;
  DIR* dp = opendir(dir.c_str());
  if (dp == nullptr) return out;
  while (dirent* e = readdir(dp)) {
    std::string n = e->d_name;
    if (e->d_type != DT_DIR && n != "README.md") out.push_back(dir + "/" + n);
  }
  closedir(dp);
  std::sort(out.begin(), out.end());
  return out;
}

// The files of the malformed set and of its imagetestsuite folder.
std::vector<std::string> MalformedSet() {
  std::vector<std::string> files = FilesIn(opta_test::DataPath("jpeg/malformed"));
  std::vector<std::string> more = FilesIn(opta_test::DataPath("jpeg/malformed/imagetestsuite"));
  files.insert(files.end(), more.begin(), more.end());
  return files;
}

bool KnownCode(qjlJpgResult r) {
  return r == JPG_OK || r == JPG_ERR_PARAM || r == JPG_ERR_NO_MEMORY || r == JPG_ERR_UNSUPPORTED ||
         r == JPG_ERR_STREAM;
}

TEST(DecoderMalformed, EveryFileEndsInACodeWithoutFault) {
  OPTA_REQUIRE_DATA("jpeg/malformed");
  const std::vector<std::string> files = MalformedSet();
  int ok = 0, refused = 0;
  for (const std::string& f : files) {
    std::vector<uint8_t> bytes = jpeg_test::ReadFile(f);
    for (uint32_t scale : {1u, 8u}) {
      qjlJpgResult r = jpeg_test::DecodeInBands(bytes.data(), bytes.size(), scale, 8192);
      EXPECT_TRUE(KnownCode(r)) << f << " gave " << std::hex << r;
      (r == JPG_OK ? ok : refused) += scale == 1;
    }
  }
  std::printf("%zu malformed files: %d decoded to a defined result, %d refused\n", files.size(), ok, refused);
  EXPECT_GT(files.size(), 100u);
}

// The set against libjpeg-turbo's djpeg (exit 0, or 2 for a file read
// with warnings): the library decodes at least as many of its files.
TEST(DecoderMalformed, DecodesAtLeastAsManyAsDjpeg) {
  OPTA_REQUIRE_DATA("jpeg/malformed");
  if (std::system("command -v djpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "djpeg not installed";
  const std::vector<std::string> files = MalformedSet();
  int library = 0, djpeg = 0;
  for (const std::string& f : files) {
    std::vector<uint8_t> bytes = jpeg_test::ReadFile(f);
    library += jpeg_test::DecodeInBands(bytes.data(), bytes.size(), 1, 1u << 30) == JPG_OK;
    const int status = std::system(("djpeg -outfile /dev/null '" + f + "' >/dev/null 2>&1").c_str());
    djpeg += WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2);
  }
  std::printf("%zu malformed files: the library decodes %d, djpeg %d\n", files.size(), library, djpeg);
  EXPECT_GE(library, djpeg);
}

// Every prefix of a small file (headers and data cut at each byte).
TEST(DecoderMalformed, EveryTruncationOfAValidFile) {
  std::vector<uint8_t> bytes = jpeg_test::ReadFile(opta_test::SourcePath("tests/jpeg/fixtures/restart_3mcu_64x48.jpg"));
  ASSERT_FALSE(bytes.empty());
  for (size_t n = 0; n <= bytes.size(); ++n) {
    qjlJpgResult r = jpeg_test::DecodeInBands(bytes.data(), n, 1, 1000);
    EXPECT_TRUE(r == JPG_OK || r == JPG_ERR_STREAM) << n << " bytes: " << std::hex << r;
  }
}

}  // namespace

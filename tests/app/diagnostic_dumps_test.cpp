// Dump names and contents: frame dumps as raw NV21, blur dumps, text dumps.
#include "app_log.h"
#include "app_test_support.h"
#include "diagnostic_dumps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using opta_app::kDumpNameSize;

// Formats dump names into a fixed buffer, then runs the dump and log writers against real files
// and compares what they left byte for byte. Writing tests take a directory from mkdtemp, or plain
// /tmp/ if that fails, and build their file name on it, so the trailing slash matters. The log and
// dump switches and paths are process-wide globals, so a test that sets one puts it back before it
// ends.
std::string TempDir() {
  char tmpl[] = "/tmp/opta_dump_XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d != nullptr ? std::string(d) + "/" : std::string("/tmp/");
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(DumpNames, PrefixAndIndex) {
  char name[kDumpNameSize];
  ASSERT_TRUE(opta_app::FormatFrameDumpName(name, "/sdcard/d/", 3, 160, 120));
  EXPECT_STREQ(name, "/sdcard/d/3_160x120.nv21");
  ASSERT_TRUE(opta_app::FormatBlurDumpName(name, "/sdcard/d/", 3));
  EXPECT_STREQ(name, "/sdcard/d/3.bin");
  // The dump path is a prefix, not a directory.
  ASSERT_TRUE(opta_app::FormatBlurDumpName(name, "/sdcard/d", 3));
  EXPECT_STREQ(name, "/sdcard/d3.bin");
}

TEST(DumpNames, TooLongForTheBufferDisablesTheDump) {
  opta_app::g_EnableLog = 1;
  opta_app_test::LogCapture log;
  const std::string prefix(250, 'p');  // 250 + "12_160x120.nv21" does not fit 255 characters
  char name[kDumpNameSize];
  // Junk in the buffer first, so the terminator found at name[0] must have been written by the
  // failed call. An empty name is also what DumpOffscreenImage turns down with 2.
  std::memset(name, 'x', sizeof name);
  EXPECT_FALSE(opta_app::FormatFrameDumpName(name, prefix.c_str(), 12, 160, 120));
  EXPECT_EQ(name[0], '\0');
  // 250 + 5 makes 255 characters, the longest name that fits; the fifteen characters of the frame
  // suffix would have made 265.
  EXPECT_TRUE(opta_app::FormatBlurDumpName(name, prefix.c_str(), 1));  // 250 + "1.bin" fits
  EXPECT_EQ(std::string(name), prefix + "1.bin");
  const auto entries = log.Stop();
  // Switched off before the ASSERT, which would leave the test on failure and keep logging on for
  // later tests.
  opta_app::g_EnableLog = 0;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].priority, 6);
}

TEST(DumpSwitch, NeedsTheSwitchAndAPath) {
  opta_app::g_EnableDump = 1;
  opta_app::g_DumpPath[0] = '\0';
  EXPECT_FALSE(opta_app::DumpsEnabled());
  std::strcpy(opta_app::g_DumpPath, "/tmp/x");
  EXPECT_TRUE(opta_app::DumpsEnabled());
  opta_app::g_EnableDump = 0;
  EXPECT_FALSE(opta_app::DumpsEnabled());
  opta_app::g_DumpPath[0] = '\0';
}

TEST(DumpOffscreenImage, WritesTheNv21BytesOfTheFrame) {
  const std::string dir = TempDir();
  opta_app_test::Burst b(1, 160, 120);
  char name[kDumpNameSize];
  ASSERT_TRUE(opta_app::FormatFrameDumpName(name, dir.c_str(), 3, 160, 120));
  EXPECT_EQ(opta_app::DumpOffscreenImage(name, &b.frames[0]), 0u);
  const auto bytes = ReadFile(name);
  // 160 * 120 = 19200 luma bytes plus half as many, 9600, for VU.
  ASSERT_EQ(bytes.size(), 28800u);
  EXPECT_EQ(bytes, b.pixels[0]);
  std::remove(name);
}

TEST(DumpOffscreenImage, PlanesApartGiveTheSameBytes) {
  // Luma and VU in separate blocks with a pitch wider than the frame.
  const int w = 6, h = 4, pitch = 10;
  // 0xEE marks the padding, four bytes per row here. Pixel values stay at 35 or below in luma and
  // 115 or below in VU, so a padding byte in the output can't pass for a pixel.
  std::vector<uint8_t> luma(pitch * h, 0xEE), vu(pitch * h / 2, 0xEE), expected;
  // The inner assignment stores the pixel at its pitched place and yields the same value for the
  // packed list: x = 1, y = 2 puts 21 at luma[21] but at expected[13].
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) expected.push_back(luma[y * pitch + x] = static_cast<uint8_t>(y * 10 + x));
  // VU has half the rows but the full width in bytes, since each 2x2 block of pixels shares one V
  // and U pair.
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w; ++x) expected.push_back(vu[y * pitch + x] = static_cast<uint8_t>(100 + y * 10 + x));
  QSVL_OFFSCREEN f{};
  f.u32PixelArrayFormat = QSVL_FORMAT_NV21;
  f.i32Width = w;
  f.i32Height = h;
  f.ppu8Plane[0] = luma.data();
  f.ppu8Plane[1] = vu.data();
  f.pi32Pitch[0] = pitch;
  f.pi32Pitch[1] = pitch;
  const std::string path = TempDir() + "apart.nv21";
  EXPECT_EQ(opta_app::DumpOffscreenImage(path.c_str(), &f), 0u);
  EXPECT_EQ(ReadFile(path), expected);
  std::remove(path.c_str());
}

TEST(DumpOffscreenImage, RefusesWhatItCannotWrite) {
  const std::string dir = TempDir();
  opta_app_test::Burst b(1, 16, 8);
  const std::string path = dir + "refused.nv21";
  // A shallow copy: the pixels are still the burst's, and only the format differs from a frame
  // that can be written.
  QSVL_OFFSCREEN nv12 = b.frames[0];
  nv12.u32PixelArrayFormat = QSVL_FORMAT_NV12;
  EXPECT_EQ(opta_app::DumpOffscreenImage(path.c_str(), &nv12), 3u);
  EXPECT_EQ(opta_app::DumpOffscreenImage(path.c_str(), nullptr), 2u);
  EXPECT_EQ(opta_app::DumpOffscreenImage("", &b.frames[0]), 2u);
  EXPECT_EQ(opta_app::DumpOffscreenImage(nullptr, &b.frames[0]), 2u);
  QSVL_OFFSCREEN empty = b.frames[0];
  empty.i32Height = 0;
  EXPECT_EQ(opta_app::DumpOffscreenImage(path.c_str(), &empty), 2u);
  // The refusals must come before the file is opened, or an empty file would be left here.
  EXPECT_FALSE(Exists(path));
}

TEST(DumpData, WritesANewFileAndSkipsNothingToWrite) {
  const std::string dir = TempDir();
  char name[kDumpNameSize];
  ASSERT_TRUE(opta_app::FormatBlurDumpName(name, dir.c_str(), 0));
  const uint8_t rec[16] = {160, 0, 0, 0, 120, 0, 0, 0, 2, 8, 0, 0, 0x10, 0x27, 0, 0};
  opta_app::DumpData(name, rec, 16);
  // The second record is shorter on purpose: appending would leave 24 bytes and overwriting
  // without truncation 16, so only a fresh file gives 8.
  opta_app::DumpData(name, rec, 8);  // a new file each time
  EXPECT_EQ(ReadFile(name), std::vector<uint8_t>(rec, rec + 8));
  const std::string none = dir + "none.bin";
  opta_app::DumpData(none.c_str(), rec, 0);
  opta_app::DumpData(none.c_str(), nullptr, 16);
  EXPECT_FALSE(Exists(none));
  std::remove(name);
}

TEST(DumpText, AppendsLinesCutToTheBuffer) {
  const std::string path = TempDir() + "log.txt";
  opta_app::DumpText(path.c_str(), "first");
  // The cut keeps room for the newline: 298 characters and "\n" make 299. The empty text that
  // follows adds nothing, not even a newline.
  opta_app::DumpText(path.c_str(), std::string(400, 'a').c_str());
  opta_app::DumpText(path.c_str(), "");
  const auto bytes = ReadFile(path);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text, "first\n" + std::string(298, 'a') + "\n");
  std::remove(path.c_str());
}

TEST(WriteLog, AppendsOnlyWhenSwitchedOn) {
  const std::string path = TempDir() + "write.txt";
  char saved[256];
  std::memcpy(saved, opta_app::g_writeLogPath, sizeof saved);
  EXPECT_STREQ(saved, "/storage/emulated/0/Optasnap_WriteLog.txt");
  std::snprintf(opta_app::g_writeLogPath, sizeof opta_app::g_writeLogPath, "%s", path.c_str());
  // The path already points at the test's file, so only the switch can keep it from appearing.
  opta_app::WriteLog("off %d", 1);
  EXPECT_FALSE(Exists(path));
  opta_app::g_writeLogFile = 1;
  opta_app::WriteLog("on %d", 2);
  // Switch and path are restored before the file is read, so a failed check below can't affect
  // other tests.
  opta_app::g_writeLogFile = 0;
  std::memcpy(opta_app::g_writeLogPath, saved, sizeof saved);
  const auto bytes = ReadFile(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "on 2\r\n");
  std::remove(path.c_str());
}

}  // namespace

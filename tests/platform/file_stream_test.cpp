// File streams and path operations: open modes, seeks and sizes, copy,
// rename, move, delete, and 16-bit paths converted to UTF-8.
#include "platform/mstream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Gives each test its own temporary directory, so fixed file names cannot clash between tests or
// with earlier runs.
class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/opta_stream_XXXXXX";
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the caller goes on. Existing content is replaced.
  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Adds the terminating zero that the wide functions need, as they get only a pointer. A
  // surrogate pair stays two units. A temporary result lives until the end of the full expression,
  // long enough for a call that uses its data directly.
  static std::vector<uint16_t> Wide(const std::u16string& s) {
    std::vector<uint16_t> w(s.begin(), s.end());
    w.push_back(0);
    return w;
  }
  std::string dir_;
};

TEST_F(FileStreamTest, ModesOpenAsLibcDoes) {
  const std::string p = Path("modes.bin");
  EXPECT_EQ(MStreamOpenFromFileS(p.c_str(), MSTREAM_MODE_READ), nullptr);  // absent
  MStream* w = MStreamOpenFromFileS(p.c_str(), MSTREAM_MODE_WRITE);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(MStreamWrite(w, "hello", 5), 5u);
  // Flush and close report success as 1, while a seek reports it as 0.
  EXPECT_EQ(MStreamFlush(w), 1);
  EXPECT_EQ(MStreamClose(w), 1);

  MStream* a = MStreamOpenFromFileS(p.c_str(), MSTREAM_MODE_APPEND);
  EXPECT_EQ(MStreamWrite(a, "!!", 2), 2u);
  EXPECT_EQ(MStreamClose(a), 1);
  EXPECT_EQ(ReadFile(p), "hello!!");

  // Unknown modes read: a write through them fails.
  for (uint16_t mode : {uint16_t{0}, uint16_t{7}}) {
    MStream* r = MStreamOpenFromFileS(p.c_str(), mode);
    ASSERT_NE(r, nullptr) << mode;
    EXPECT_EQ(MStreamWrite(r, "x", 1), 0u);
    char buf[16] = {};
    // Asks for 16 bytes but gets the 7 in the file. The zeroed buffer supplies the terminator for
    // the string comparison.
    EXPECT_EQ(MStreamRead(r, buf, sizeof buf), 7u);
    EXPECT_STREQ(buf, "hello!!");
    MStreamClose(r);
  }

  // This mode keeps the existing content: only the byte at offset 1 changes.
  MStream* rw = MStreamOpenFromFileS(p.c_str(), MSTREAM_MODE_READ_PLUS);
  MStreamSeek(rw, MSTREAM_SEEK_BEGIN, 1);
  MStreamWrite(rw, "E", 1);
  MStreamClose(rw);
  EXPECT_EQ(ReadFile(p), "hEllo!!");
}

TEST_F(FileStreamTest, SeekTellAndSizeOfAFile) {
  const std::string p = Path("seek.bin");
  WriteFile(p, "0123456789");
  MStream* s = MStreamOpenFromFileS(p.c_str(), MSTREAM_MODE_READ);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(MStreamSeek(s, MSTREAM_SEEK_END, -3), 0);
  EXPECT_EQ(MStreamTell(s), 7);
  EXPECT_EQ(MStreamSeek(s, MSTREAM_SEEK_CURRENT, -2), 0);
  EXPECT_EQ(MStreamTell(s), 5);
  EXPECT_EQ(MStreamGetSize(s), 10);
  EXPECT_EQ(MStreamTell(s), 5);  // the size query keeps the position
  // The position was 5, so counting from the current position would have given 9 instead of 4.
  EXPECT_EQ(MStreamSeek(s, 3, 4), 0);  // unknown origin: from the beginning
  EXPECT_EQ(MStreamTell(s), 4);
  EXPECT_NE(MStreamSeek(s, MSTREAM_SEEK_BEGIN, -1), 0);
  EXPECT_EQ(MStreamSetSize(s, 2), -1);
  char c;
  MStreamSeek(s, MSTREAM_SEEK_BEGIN, 9);
  EXPECT_EQ(MStreamRead(s, &c, 1), 1u);
  EXPECT_EQ(c, '9');
  EXPECT_EQ(MStreamRead(s, &c, 1), 0u);
  EXPECT_EQ(MStreamClose(s), 1);
}

TEST_F(FileStreamTest, CopyBetweenFileAndMemoryStreams) {
  const std::string p = Path("big.bin");
  std::string text(70000, '\0');
  // 31 is odd, so each run of 256 positions goes through all byte values. The zeros among them
  // would expose a copy that treats the data as text.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 31);
  WriteFile(p, text);
  MStream* f = MStreamOpenFromFileS(p.c_str(), MSTREAM_MODE_READ);
  MStream* m = MStreamOpenFromMemoryBlock(nullptr, 0);
  // The limit is far above the file size; the result is the number of bytes really copied.
  EXPECT_EQ(MStreamCopy(f, m, 1 << 30), 70000);
  std::string back(70000, '\0');
  // The copy left the position behind the written data, so reading without this seek would not
  // return it.
  MStreamSeek(m, MSTREAM_SEEK_BEGIN, 0);
  MStreamRead(m, &back[0], back.size());
  EXPECT_EQ(back, text);
  MStreamClose(f);
  MStreamClose(m);
}

TEST_F(FileStreamTest, PathOperations) {
  const std::string a = Path("a.txt"), b = Path("b.txt"), c = Path("c.txt");
  const std::string text(2500, 'q');  // more than two copy blocks
  WriteFile(a, text);
  EXPECT_EQ(MStreamFileGetSizeS(a.c_str()), 2500);
  EXPECT_EQ(MStreamFileGetSizeS(b.c_str()), -1);
  EXPECT_EQ(MStreamFileExistsS(a.c_str()), 1);
  EXPECT_EQ(MStreamFileExistsS(b.c_str()), 0);

  EXPECT_EQ(MStreamFileCopyS(b.c_str(), a.c_str()), 1);  // (destination, source)
  EXPECT_EQ(ReadFile(b), text);
  // A missing source must fail before the destination is created, which the next check confirms.
  EXPECT_EQ(MStreamFileCopyS(c.c_str(), Path("none").c_str()), 0);
  EXPECT_EQ(MStreamFileExistsS(c.c_str()), 0);
  EXPECT_EQ(MStreamFileCopyS(Path("no/dir").c_str(), a.c_str()), 0);

  EXPECT_EQ(MStreamFileRenameS(b.c_str(), c.c_str()), 1);  // (old, new)
  EXPECT_EQ(MStreamFileExistsS(b.c_str()), 0);
  EXPECT_EQ(ReadFile(c), text);
  // Takes its arguments in the opposite order to the rename above, so swapping one call for the
  // other means swapping the paths too.
  EXPECT_EQ(MStreamFileMoveS(b.c_str(), c.c_str()), 1);  // (new, old): c -> b
  EXPECT_EQ(MStreamFileExistsS(c.c_str()), 0);
  EXPECT_EQ(MStreamFileExistsS(b.c_str()), 1);
  EXPECT_EQ(MStreamFileRenameS(c.c_str(), a.c_str()), 0);

  EXPECT_EQ(MStreamFileDeleteS(b.c_str()), 1);
  EXPECT_EQ(MStreamFileDeleteS(b.c_str()), 0);

  MStream* created = MStreamFileCreateS(c.c_str());
  ASSERT_NE(created, nullptr);
  MStreamClose(created);
  // An empty file has size 0, which stays distinct from the -1 for a missing one.
  EXPECT_EQ(MStreamFileGetSizeS(c.c_str()), 0);

  // Null paths get the same answers as files that do not exist.
  EXPECT_EQ(MStreamFileGetSizeS(nullptr), -1);
  EXPECT_EQ(MStreamFileExistsS(nullptr), 0);
  EXPECT_EQ(MStreamFileDeleteS(nullptr), 0);
  EXPECT_EQ(MStreamFileRenameS(nullptr, a.c_str()), 0);
}

TEST_F(FileStreamTest, CopyReportsADestinationThatCannotTakeTheData) {
  const std::string a = Path("small.txt");
  WriteFile(a, "short text");
  // On Linux, writes to this device fail as if the disk were full. Opening it for reading only
  // tests that it exists.
  if (!std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The write is buffered and only fails when the file is closed.
  EXPECT_EQ(MStreamFileCopyS("/dev/full", a.c_str()), 0);
}

TEST_F(FileStreamTest, WidePathsAreConvertedToUtf8) {
  // "é" (2 bytes), "日" (3 bytes) and U+1F600 as a surrogate pair (4 bytes).
  const std::string utf8name = "caf\xC3\xA9_\xE6\x97\xA5_\xF0\x9F\x98\x80.txt";
  // The file is made through the standard library with the UTF-8 bytes spelled out, so the
  // conversion is checked against an independent name.
  WriteFile(Path(utf8name), "wide");
  std::vector<uint16_t> wide = Wide(u"caf\u00e9_\u65e5_\U0001F600.txt");
  // Widening char by char is only right because the directory name is plain ASCII.
  std::u16string dir16(dir_.begin(), dir_.end());
  std::vector<uint16_t> full = Wide(dir16 + u"/caf\u00e9_\u65e5_\U0001F600.txt");
  EXPECT_EQ(MStreamFileExistsW(full.data()), 1);
  MStream* s = MStreamOpenFromFileW(full.data(), MSTREAM_MODE_READ);
  ASSERT_NE(s, nullptr);
  char buf[8] = {};
  EXPECT_EQ(MStreamRead(s, buf, sizeof buf), 4u);
  EXPECT_STREQ(buf, "wide");
  MStreamClose(s);

  std::vector<uint16_t> created = Wide(dir16 + u"/\u00fcber.bin");
  MStream* c = MStreamFileCreateW(created.data());
  ASSERT_NE(c, nullptr);
  MStreamClose(c);
  // The literal is split because b and e are hex digits and would otherwise be read as part of the
  // escape. The file made through the wide call is looked up by its UTF-8 name.
  EXPECT_EQ(MStreamFileExistsS(Path("\xC3\xBC" "ber.bin").c_str()), 1);
  EXPECT_EQ(MStreamFileExistsW(nullptr), 0);
}

TEST_F(FileStreamTest, WidePathLongerThanTheBufferIsRefusedNotCut) {
  // 255 bytes of UTF-8 fit with the terminator; 256 do not. The file
  // with the cut name exists, so cutting would be seen.
  std::string prefix = dir_ + "/";
  // Pads the whole path, directory included, to exactly 255 bytes.
  std::string cut = prefix + std::string(255 - prefix.size(), 'n');
  WriteFile(cut, "x");
  std::u16string fits16(cut.begin(), cut.end());
  EXPECT_EQ(MStreamFileExistsW(Wide(fits16).data()), 1);
  EXPECT_EQ(MStreamFileExistsW(Wide(fits16 + u"n").data()), 0);
  // The limit counts UTF-8 bytes, not units: one "é" is two bytes.
  std::u16string two = fits16.substr(0, fits16.size() - 1) + u"\u00e9";
  // The path has 255 units, as many as the one accepted above, but 254 + 2 = 256 bytes, so it is
  // refused.
  EXPECT_EQ(MStreamOpenFromFileW(Wide(two).data(), MSTREAM_MODE_WRITE), nullptr);
}

}  // namespace

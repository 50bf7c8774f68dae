// The text configuration reader over files with comments, blank lines,
// keys that begin one another, over-long lines and hostile values.
#include "config_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using opta_app::CReadConfigEng;
using opta_app::kConfigLineSize;

class ConfigReader : public ::testing::Test {
 protected:
  void Write(const std::string& text) {
    char name[] = "/tmp/opta_config_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    path_ = name;
    ASSERT_EQ(reader_.Init(path_.c_str()), 0u);
  }
  void TearDown() override {
    reader_.Uninit();
    if (!path_.empty()) std::remove(path_.c_str());
  }
  int Int(const char* key, int initial = -1) {
    int v = initial;
    EXPECT_EQ(reader_.GetIntField(key, &v), 0u);
    return v;
  }
  std::string Text(const char* key) {
    char out[kConfigLineSize] = {};
    EXPECT_EQ(reader_.GetCharArrayField(key, out), 0u);
    return out;
  }
  long Bool(const char* key, long initial = -1) {
    long v = initial;
    EXPECT_EQ(reader_.GetBoolField(key, &v), 0u);
    return v;
  }

  CReadConfigEng reader_;
  std::string path_;
};

TEST_F(ConfigReader, ReadsFieldsAmongCommentsBlankLinesAndKeysThatPrefixOneAnother) {
  Write("# a comment: width=1\n"
        "\n"
        "   \n"
        "widthx=5\n"
        "width_max=9\n"
        "width=640\n"
        "width=7\n"
        "height = 480\n"
        "name:abc def\n"
        "flag=true\r\n"
        "off=false\n"
        "upper=TRUE\n"
        "neg=-12px\n"
        "huge=99999999999999999999\n"
        "bare\n"
        "w=1");
  EXPECT_EQ(Int("width"), 640);       // the first line whose whole key matches
  EXPECT_EQ(Int("widthx"), 5);
  EXPECT_EQ(Int("height"), 0);        // a blank before the value: empty
  EXPECT_EQ(Int("neg"), -12);         // the leading integer
  EXPECT_EQ(Int("huge"), INT_MAX);    // held to the int range
  EXPECT_EQ(Int("name"), 0);          // no integer
  EXPECT_EQ(Int("w"), 1);             // last line without a line feed
  EXPECT_EQ(Int("missing"), -1);      // absent: untouched
  EXPECT_EQ(Int("comment:"), -1);     // only a line's first word is a key
  EXPECT_EQ(Int("bare"), 0);          // the key alone: found, value empty
  EXPECT_EQ(Text("name"), "abc");     // the value ends at the first blank
  EXPECT_EQ(Text("bare"), "");
  EXPECT_EQ(Bool("flag"), 1);
  EXPECT_EQ(Bool("off"), 0);
  EXPECT_EQ(Bool("upper"), -1);       // case-sensitive
  EXPECT_EQ(Bool("width"), -1);
}

TEST_F(ConfigReader, AnOverLongLineIsCutAndItsRestNeverReadsAsALine) {
  const std::string longValue(400, '7');
  const std::string tailKey = std::string(kConfigLineSize - 1, 'x') + "after=3";
  Write("long=" + longValue + "\n" + tailKey + "\nnext=2\n");
  EXPECT_EQ(Text("long"), std::string(kConfigLineSize - 1 - 5, '7'));
  EXPECT_EQ(Int("after"), -1);  // sits past the cut of its line
  EXPECT_EQ(Int("next"), 2);
}

TEST_F(ConfigReader, NulBytesAndBinaryDoNotDerailTheSearch) {
  std::string text = "a=1";
  text += '\0';
  text += "b=2\n\xff\xfe=3\nc=4\n";
  Write(text);
  EXPECT_EQ(Int("a"), 1);
  EXPECT_EQ(Int("b"), -1);  // hidden behind the NUL of its line
  EXPECT_EQ(Int("c"), 4);
}

TEST(ConfigReaderInit, RefusesMissingFilesAndBadArguments) {
  CReadConfigEng reader;
  EXPECT_EQ(reader.Init(nullptr), 2u);
  EXPECT_EQ(reader.Init(""), 2u);
  EXPECT_EQ(reader.Init("/nonexistent/dir/optasnap.cfg"), 2u);
  int v = 5;
  long b = 5;
  EXPECT_EQ(reader.GetIntField("width", &v), 0u);  // nothing open: absent
  EXPECT_EQ(v, 5);
  EXPECT_EQ(reader.GetIntField(nullptr, &v), 2u);
  EXPECT_EQ(reader.GetIntField("", &v), 2u);
  EXPECT_EQ(reader.GetIntField("width", nullptr), 2u);
  EXPECT_EQ(reader.GetCharArrayField("width", nullptr), 2u);
  EXPECT_EQ(reader.GetBoolField(nullptr, &b), 2u);
  EXPECT_EQ(reader.GetBoolField("flag", nullptr), 2u);
}

TEST(ConfigReaderWords, MatchAndCompareWholeWords) {
  struct Case {
    const char* line;
    const char* key;
    int match;
    const char* value;
  } cases[] = {
      {"width=640", "width", 1, "640"}, {"widthx=5", "width", 0, ""},  {"width", "width", 1, ""},
      {"wid=1", "width", 0, ""},        {" width=1", "width", 0, ""},  {"width:a b", "width", 1, "a"},
      {"width==2", "width", 1, "=2"},   {"", "width", 0, ""},
  };
  for (const Case& c : cases) {
    char out[kConfigLineSize] = {};
    EXPECT_EQ(CReadConfigEng::StartWithAndGetDiff(c.line, c.key, out), c.match) << c.line;
    EXPECT_STREQ(out, c.value) << c.line;
  }
  char out[kConfigLineSize] = {};
  EXPECT_EQ(CReadConfigEng::StartWithAndGetDiff(nullptr, "a", out), 0);
  EXPECT_EQ(CReadConfigEng::Compare("true", "true"), 1);
  EXPECT_EQ(CReadConfigEng::Compare("true\r", "true"), 1);
  EXPECT_EQ(CReadConfigEng::Compare("tru", "true"), 0);
  EXPECT_EQ(CReadConfigEng::Compare("truex", "true"), 0);
  EXPECT_EQ(CReadConfigEng::Compare(nullptr, "true"), 0);
}

}  // namespace

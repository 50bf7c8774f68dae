// Byte and 16-bit strings: the libc aliases, 16-bit length, copy, append
// and search, ASCII case changes, and the widening and narrowing copies.
#include "platform/mstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Runs the byte and 16-bit string functions on short literals and checks the returned value
// together with the buffer it leaves. W turns a char16_t literal into a zero-terminated vector
// whose data() goes to the 16-bit functions; it stops at the first zero unit, so it cannot carry
// an embedded one. The widening test fills its destination with a marker first, so that a unit
// left alone can be told from a written zero.
std::vector<uint16_t> W(const char16_t* s) {
  std::vector<uint16_t> v;
  for (; *s; ++s) v.push_back(*s);
  v.push_back(0);
  return v;
}

TEST(ByteStrings, AliasesKeepLibcResults) {
  char buf[32];
  EXPECT_EQ(MSCsCpy(buf, "Photo"), buf);
  EXPECT_EQ(MSCsCat(buf, ".JPG"), buf);
  EXPECT_STREQ(buf, "Photo.JPG");
  EXPECT_EQ(MSCsLen(buf), 9u);
  EXPECT_EQ(MSCsICmp(buf, "photo.jpg"), 0);
  EXPECT_EQ(MSCsNICmp(buf, "PHOTO.png", 6), 0);
  EXPECT_LT(MSCsCmp("abc", "abd"), 0);
  EXPECT_EQ(MSCsNCmp("abc", "abd", 2), 0);
  EXPECT_EQ(MSCsRChr(buf, '.'), buf + 5);
  EXPECT_EQ(MSCsChr(buf, 'o'), buf + 2);
  EXPECT_EQ(MSCsStr(buf, "to."), buf + 3);
  EXPECT_EQ(MSCsStr(buf, "xyz"), nullptr);
  char n[4] = {'x', 'x', 'x', 'x'};
  MSCsNCpy(n, "ab", 4);  // pads with zeros as strncpy does
  EXPECT_EQ(n[3], '\0');
  char* end = nullptr;
  // Base 16 accepts the 0x prefix, and end is left on the first character that is no hex digit,
  // here the space.
  EXPECT_EQ(MSCsToUL("0x1F rest", &end, 16), 31u);
  EXPECT_STREQ(end, " rest");
  EXPECT_EQ(MStoi("-42x"), -42);
  EXPECT_EQ(MStol("123456789012"), 123456789012);
  EXPECT_EQ(MStoi64("-9000000000"), -9000000000LL);
  EXPECT_EQ(MSSprintf(buf, "%s%d_%dx%d.nv21", "/d/", 3, 640, 480), 17);
  EXPECT_STREQ(buf, "/d/3_640x480.nv21");
}

TEST(ByteStrings, CaseChangesTouchOnlyAsciiLetters) {
  // The last four characters are the direct neighbours of the letter ranges: @ and [ enclose A to
  // Z, ` and { enclose a to z. A range test that is off by one would change one of them.
  char s[] = "Ab-z\xC3\xA9\xFF[@`{";
  EXPECT_EQ(MSCsMakeUpper(s), MERR_NONE);
  EXPECT_STREQ(s, "AB-Z\xC3\xA9\xFF[@`{");
  EXPECT_EQ(MSCsMakeLower(s), MERR_NONE);
  EXPECT_STREQ(s, "ab-z\xC3\xA9\xFF[@`{");
  EXPECT_EQ(MSCsMakeLower(nullptr), MERR_INVALID_PARAM);
  EXPECT_EQ(MSCsMakeUpper(nullptr), MERR_INVALID_PARAM);

  auto w = W(u"aZ\u00e9\u00c9\u0130");
  EXPECT_EQ(MWCsMakeUpper(w.data()), MERR_NONE);
  EXPECT_EQ(w, W(u"AZ\u00e9\u00c9\u0130"));
  EXPECT_EQ(MWCsMakeLower(w.data()), MERR_NONE);
  EXPECT_EQ(w, W(u"az\u00e9\u00c9\u0130"));
  EXPECT_EQ(MWCsMakeLower(nullptr), MERR_INVALID_PARAM);
}

TEST(WideStrings, LengthCopyAppendAndSearch) {
  auto abc = W(u"abc\u4e2d");
  EXPECT_EQ(MWCsLen(abc.data()), 4u);
  EXPECT_EQ(MWCsLen(nullptr), 0u);

  uint16_t buf[16];
  EXPECT_EQ(MWCsCpy(buf, abc.data()), buf);
  EXPECT_EQ(MWCsCat(buf, W(u"de").data()), buf);
  EXPECT_EQ(std::vector<uint16_t>(buf, buf + 7), W(u"abc\u4e2dde"));
  EXPECT_EQ(MWCsCpy(buf, buf), buf);  // the same string is left as it is
  EXPECT_EQ(MWCsCpy(nullptr, abc.data()), nullptr);
  EXPECT_EQ(MWCsCat(buf, nullptr), nullptr);

  auto hay = W(u"abcabd");
  // The match at offset 0 fails on its third unit, so the search has to go back and try later
  // starts to find offset 3.
  EXPECT_EQ(MWCsStr(hay.data(), W(u"abd").data()), hay.data() + 3);
  EXPECT_EQ(MWCsStr(hay.data(), W(u"").data()), hay.data());
  EXPECT_EQ(MWCsStr(hay.data(), W(u"abe").data()), nullptr);
  // The needle equals the whole haystack plus one more unit, so the comparison must stop at the
  // haystack's terminator.
  EXPECT_EQ(MWCsStr(hay.data(), W(u"abcabda").data()), nullptr);
  EXPECT_EQ(MWCsStr(W(u"").data(), W(u"").data()) != nullptr, true);
  EXPECT_EQ(MWCsStr(nullptr, hay.data()), nullptr);
}

TEST(WideStrings, WideningAndNarrowingCopies) {
  // The literal is split because a hex escape takes every hex digit that follows, and e and f
  // would become part of it.
  const uint8_t six[] = "abc\xE9" "ef";
  uint16_t w[8];
  std::fill(std::begin(w), std::end(w), 0xAAAA);
  EXPECT_EQ(MCharToWChar(six, w, 4), 4u);  // cut: three characters and a terminator
  EXPECT_EQ(std::vector<uint16_t>(w, w + 5), (std::vector<uint16_t>{'a', 'b', 'c', 0, 0xAAAA}));
  EXPECT_EQ(MCharToWChar(six, w, 8), 7u);  // whole, with its terminator
  EXPECT_EQ(w[3], 0xE9);  // zero-extended
  EXPECT_EQ(w[6], 0);
  w[0] = 0xAAAA;
  EXPECT_EQ(MCharToWChar(six, w, 1), 1u);
  EXPECT_EQ(w[0], 0);
  w[0] = 0xAAAA;
  // A capacity of 0 returns 1, as a capacity of 1 does, so the count alone does not tell whether a
  // terminator was written.
  EXPECT_EQ(MCharToWChar(six, w, 0), 1u);
  EXPECT_EQ(w[0], 0xAAAA);

  // Narrowing keeps the low byte of each unit: 0x1E9 becomes 0xE9 and 0xFF42 becomes 0x42.
  const uint16_t units[] = {0x41, 0x1E9, 0xFF42, 0};
  uint8_t b[8];
  EXPECT_EQ(MWCharToChar(units, b, 8), 4u);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0x41, 0xE9, 0x42, 0}));
  EXPECT_EQ(MWCharToChar(units, b, 2), 2u);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(MWCharToChar(nullptr, b, 2), 0u);
}

}  // namespace

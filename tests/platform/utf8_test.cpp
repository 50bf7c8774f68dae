// UTF-8 conversion of 16-bit units: the encoder against Java's modified
// UTF-8, both decoders back, measuring, and the does-not-fit and
// malformed cases.
#include "platform/mstring.h"
#include "fixtures/modified_utf8_vectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Units = std::vector<uint16_t>;

TEST(Utf8, WideToMultiByteMatchesJavaModifiedUtf8) {
  for (const auto& v : ModifiedUtf8Vectors()) {
    Bytes out(v.bytes.size() + 1, 0xEE);
    ASSERT_EQ(MWideCharToMultiByte(0, v.units.data(), static_cast<int64_t>(v.units.size()), out.data(),
                                   static_cast<int64_t>(out.size())),
              static_cast<int64_t>(v.bytes.size()));
    EXPECT_EQ(out.back(), 0);
    out.pop_back();
    EXPECT_EQ(out, v.bytes);
    // One byte short: the output ends before the unit that no longer fits,
    // on a whole sequence, still terminated.
    Bytes shorter(v.bytes.size(), 0xEE);
    int64_t n = MWideCharToMultiByte(0, v.units.data(), static_cast<int64_t>(v.units.size()), shorter.data(),
                                     static_cast<int64_t>(shorter.size()));
    ASSERT_LT(n, static_cast<int64_t>(v.bytes.size()));
    EXPECT_EQ(shorter[static_cast<size_t>(n)], 0);
    EXPECT_TRUE(std::equal(shorter.begin(), shorter.begin() + n, v.bytes.begin()));
    EXPECT_NE(v.bytes[static_cast<size_t>(n)] & 0xC0, 0x80);  // not inside a sequence
  }
}

TEST(Utf8, DecodersReadJavaModifiedUtf8Back) {
  for (const auto& v : ModifiedUtf8Vectors()) {
    Units out(v.units.size() + 4, 0xAAAA);
    ASSERT_EQ(MMultiByteToWideChar(0, v.bytes.data(), static_cast<int64_t>(v.bytes.size()), out.data(),
                                   static_cast<int64_t>(out.size())),
              static_cast<int64_t>(v.units.size()));
    EXPECT_TRUE(std::equal(v.units.begin(), v.units.end(), out.begin()));
    EXPECT_EQ(out[v.units.size()], 0xAAAA);  // no terminator

    Bytes text = v.bytes;
    text.push_back(0);  // modified UTF-8 has no zero bytes of its own
    EXPECT_EQ(MUTF8ToUnicode(text.data(), nullptr, 0), static_cast<int64_t>(v.units.size()));
    Units term(v.units.size() + 1, 0xAAAA);
    ASSERT_EQ(MUTF8ToUnicode(text.data(), term.data(), static_cast<int64_t>(term.size())),
              static_cast<int64_t>(v.units.size()));
    EXPECT_TRUE(std::equal(v.units.begin(), v.units.end(), term.begin()));
    EXPECT_EQ(term.back(), 0);
    // One unit short of room for the terminator: 0.
    EXPECT_EQ(MUTF8ToUnicode(text.data(), term.data(), static_cast<int64_t>(v.units.size())), 0);
  }
}

TEST(Utf8, UnicodeToUtf8IsStandardUtf8ForTextWithoutZeros) {
  for (const auto& v : ModifiedUtf8Vectors()) {
    if (std::find(v.units.begin(), v.units.end(), 0) != v.units.end()) continue;
    Units text = v.units;
    text.push_back(0);
    EXPECT_EQ(MUnicodeToUTF8(text.data(), nullptr, 0), static_cast<int64_t>(v.bytes.size()));
    Bytes out(v.bytes.size() + 1, 0xEE);
    ASSERT_EQ(MUnicodeToUTF8(text.data(), out.data(), static_cast<int64_t>(out.size())),
              static_cast<int64_t>(v.bytes.size()));
    EXPECT_EQ(out.back(), 0);
    out.pop_back();
    EXPECT_EQ(out, v.bytes);
    // Without room for the terminator the result is 0.
    EXPECT_EQ(MUnicodeToUTF8(text.data(), out.data(), static_cast<int64_t>(v.bytes.size())), 0);
  }
}

TEST(Utf8, EncoderEdgeCases) {
  const uint16_t e9[] = {0xE9};
  uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(MWideCharToMultiByte(0, e9, 1, out, 3), 2);
  EXPECT_EQ(out[0], 0xC3);
  EXPECT_EQ(out[1], 0xA9);
  EXPECT_EQ(out[2], 0);
  std::fill(out, out + 4, 0xEE);
  EXPECT_EQ(MWideCharToMultiByte(0, e9, 1, out, 2), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0xEE);
  EXPECT_EQ(MWideCharToMultiByte(0, e9, 0, out, 4), 0);
  EXPECT_EQ(MWideCharToMultiByte(0, e9, 1, out, 0), 0);
  EXPECT_EQ(MWideCharToMultiByte(0, nullptr, 1, out, 4), 0);

  const uint16_t u800[] = {0x800, 0};
  EXPECT_EQ(MUnicodeToUTF8(u800, nullptr, 0), 3);
  const uint16_t empty[] = {0};
  out[0] = 0xEE;
  EXPECT_EQ(MUnicodeToUTF8(empty, out, 4), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(MUnicodeToUTF8(u800, out, 3), 0);  // 3 bytes and no room for the terminator
  EXPECT_EQ(MUnicodeToUTF8(nullptr, out, 4), 0);
}

TEST(Utf8, DecoderEdgeCases) {
  uint16_t out[8];
  const uint8_t abc[] = "abc";
  EXPECT_EQ(MUTF8ToUnicode(abc, out, 3), 0);  // no room for the terminator
  EXPECT_EQ(MUTF8ToUnicode(abc, out, 4), 3);
  EXPECT_EQ(MUTF8ToUnicode(abc, out, 1), 0);
  out[0] = 0xAAAA;
  EXPECT_EQ(MUTF8ToUnicode(reinterpret_cast<const uint8_t*>(""), out, 1), 0);
  EXPECT_EQ(out[0], 0);

  for (const char* bad : {"\xF0\x9F\x98\x80", "\xC3", "\xE6\x97", "a\x80", "\xFF"}) {
    const auto* p = reinterpret_cast<const uint8_t*>(bad);
    EXPECT_EQ(MUTF8ToUnicode(p, out, 8), -1) << bad;
    EXPECT_EQ(MUTF8ToUnicode(p, nullptr, 0), -1) << bad;
  }

  // getWideChar: the lead byte alone decides the length.
  const uint8_t seq[] = {0x7A, 0xC3, 0xA9, 0xE6, 0x97, 0xA5, 0xD0, 0x41};
  const uint8_t* cur = seq;
  uint64_t len = 0;
  EXPECT_EQ(getWideChar(&cur, &len), 0x7A);
  EXPECT_EQ(len, 1u);
  EXPECT_EQ(getWideChar(&cur, &len), 0xE9);
  EXPECT_EQ(len, 2u);
  EXPECT_EQ(getWideChar(&cur, &len), 0x65E5);
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(getWideChar(&cur, &len), ((0xD0 & 0x1F) << 6) | (0x41 & 0x3F));  // not checked
  EXPECT_EQ(cur, seq + 8);

  // MMultiByteToWideChar leaves a sequence cut by the byte count alone,
  // and stops when the destination is full.
  EXPECT_EQ(MMultiByteToWideChar(0, seq, 5, out, 8), 2);
  EXPECT_EQ(MMultiByteToWideChar(0, seq, 8, out, 3), 3);
  EXPECT_EQ(MMultiByteToWideChar(0, seq, 0, out, 8), 0);
  EXPECT_EQ(MMultiByteToWideChar(0, seq, 8, out, 0), 0);
  EXPECT_EQ(MMultiByteToWideChar(0, nullptr, 8, out, 8), 0);
}

}  // namespace

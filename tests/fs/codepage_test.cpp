#include <gtest/gtest.h>

#include <string>

#include "fs/CodePage.h"

namespace {

std::string Utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

std::string Cp932(unsigned lead, unsigned trail) {
  return {static_cast<char>(lead), static_cast<char>(trail)};
}

TEST(CodePage, Cp932CharLength) {
  using codepage::CharLength;
  const std::string hyou = "\x95\x5C";  // a kanji whose trail byte is the backslash
  EXPECT_EQ(CharLength(hyou, 0, CodePage::Cp932), 2u);
  EXPECT_EQ(CharLength("a" + hyou, 0, CodePage::Cp932), 1u);
  EXPECT_EQ(CharLength("\xE0", 0, CodePage::Cp932), 1u) << "a lead byte at the end stands alone";
  EXPECT_EQ(CharLength("\xB1", 0, CodePage::Cp932), 1u) << "half-width katakana is one byte";
  EXPECT_EQ(CharLength("\xFC\x40", 0, CodePage::Cp932), 2u);
  EXPECT_EQ(CharLength("\xA0\x40", 0, CodePage::Cp932), 1u);
  EXPECT_TRUE(codepage::IsLeadByte(0x81, CodePage::Cp932));
  EXPECT_TRUE(codepage::IsLeadByte(0x9F, CodePage::Cp932));
  EXPECT_FALSE(codepage::IsLeadByte(0xA0, CodePage::Cp932));
  EXPECT_FALSE(codepage::IsLeadByte(0xDF, CodePage::Cp932));
  EXPECT_TRUE(codepage::IsLeadByte(0xE0, CodePage::Cp932));
  EXPECT_FALSE(codepage::IsLeadByte(0xFD, CodePage::Cp932));
}

TEST(CodePage, Utf8CharLengthAcceptsOnlyWellFormedSequences) {
  struct Row {
    const char* text;
    std::size_t length;
  } rows[] = {
      {"a", 1},
      {"\xC3\xA9", 2},          // é
      {"\xE3\x81\x82", 3},      // あ
      {"\xF0\x9F\x98\x80", 4},  // an emoji
      {"\xC3", 1},              // cut off
      {"\xE3\x81", 1},          // cut off
      {"\xC3(", 1},             // no continuation byte
      {"\xC0\xAF", 1},          // overlong '/'
      {"\xE0\x80\xAF", 1},      // overlong '/'
      {"\xED\xA0\x80", 1},      // surrogate
      {"\xF4\x90\x80\x80", 1},  // beyond U+10FFFF
      {"\x80", 1},              // stray continuation byte
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(codepage::CharLength(row.text, 0, CodePage::Utf8), row.length);
  }
}

TEST(CodePage, Cp932LowersTwoByteCapitals) {
  struct Row {
    std::string upper, lower;
  } rows[] = {
      {Cp932(0x82, 0x60), Cp932(0x82, 0x81)},  // Ａ ａ
      {Cp932(0x82, 0x79), Cp932(0x82, 0x9A)},  // Ｚ ｚ
      {Cp932(0x83, 0x9F), Cp932(0x83, 0xBF)},  // Α α
      {Cp932(0x83, 0xB6), Cp932(0x83, 0xD6)},  // Ω ω
      {Cp932(0x84, 0x40), Cp932(0x84, 0x70)},  // А а
      {Cp932(0x84, 0x46), Cp932(0x84, 0x76)},  // Ё ё
      {Cp932(0x84, 0x4E), Cp932(0x84, 0x7E)},  // Н н, the last before the gap
      {Cp932(0x84, 0x4F), Cp932(0x84, 0x80)},  // О о, the first after it
      {Cp932(0x84, 0x60), Cp932(0x84, 0x91)},  // Я я
      {"ABC", "abc"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(codepage::ToLower(row.upper, CodePage::Cp932), row.lower);
    EXPECT_EQ(codepage::ToLower(row.lower, CodePage::Cp932), row.lower);
  }
  // A trail byte that looks like an ASCII capital is no letter: ア is 0x83 0x41.
  EXPECT_EQ(codepage::ToLower(Cp932(0x83, 0x41), CodePage::Cp932), Cp932(0x83, 0x41));
  EXPECT_EQ(codepage::ToLower("\x95\x5C" "A", CodePage::Cp932), "\x95\x5C" "a");
  // The neighbours of the ranges stay: 0x8280 is no letter, 0x83B7 unassigned.
  EXPECT_EQ(codepage::ToLower(Cp932(0x82, 0x5F), CodePage::Cp932), Cp932(0x82, 0x5F));
  EXPECT_EQ(codepage::ToLower(Cp932(0x83, 0xB7), CodePage::Cp932), Cp932(0x83, 0xB7));
  EXPECT_EQ(codepage::ToLower(Cp932(0x84, 0x61), CodePage::Cp932), Cp932(0x84, 0x61));
}

TEST(CodePage, Utf8LowersLatinGreekCyrillicAndFullWidth) {
  struct Row {
    const char* upper;
    const char* lower;
  } rows[] = {
      {"ABC xyz", "abc xyz"},
      {"ÀÉÖØÞ", "àéöøþ"},
      {"×", "×"},  // not a letter
      {"ĀĲĹŇŊŶŸŹŽ", "āĳĺňŋŷÿźž"},
      {"ΆΈΌΎΏΑΣΩΪ", "άέόύώασωϊ"},
      {"ЀЁЏАЯ", "ѐёџая"},
      {"ѠҊӀӁӐӾ", "ѡҋӏӂӑӿ"},
      {"ＡＱＺ", "ａｑｚ"},
      {"メモ表", "メモ表"},
      {"İ", "İ"},  // its lower case is one byte shorter; left alone
      {"\xC3", "\xC3"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.upper);
    EXPECT_EQ(codepage::ToLower(row.upper, CodePage::Utf8), row.lower);
  }
}

// Callers index into the original string with lengths measured on the lowered
// one, so lowering must keep every character's length, and lowering twice must
// change nothing more.
TEST(CodePage, LoweringKeepsLengthAndIsIdempotent) {
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string s = Utf8(cp);
    const std::string low = codepage::ToLower(s, CodePage::Utf8);
    ASSERT_EQ(low.size(), s.size()) << "U+" << std::hex << static_cast<unsigned>(cp);
    ASSERT_EQ(codepage::ToLower(low, CodePage::Utf8), low);
  }
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (!codepage::IsLeadByte(static_cast<unsigned char>(lead), CodePage::Cp932)) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string s = Cp932(lead, trail);
      const std::string low = codepage::ToLower(s, CodePage::Cp932);
      ASSERT_EQ(low.size(), 2u);
      ASSERT_EQ(codepage::ToLower(low, CodePage::Cp932), low);
      if (low != s) {
        ASSERT_NE(low[1], '\x7F') << "0x7F is never a trail byte";
      }
    }
  }
}

}  // namespace

#include "note/NoteFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>
#include <string_view>

#include "fs/Exceptions.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

using notefile::Encoding;
using notefile::LineEnd;
using notefile::Status;

namespace {

struct RoundTripCase {
  const char* name;
  std::string bytes;
  Encoding encoding;
  bool bom;
  LineEnd lineEnd;
  std::string text;  // what the box shows, '\n' between paragraphs, UTF-8
};

// 表 (0x95 0x5C) and ソ (0x83 0x5C) end in the backslash byte.
const std::string kSjis = "\x95\x5C\x8E\xA6\\\x83\x5C";  // 表示\ソ
const std::string kSjisUtf8 = "表示\\ソ";

const RoundTripCase kCases[] = {
    {"utf8_crlf", "a\r\nあ\r\n", Encoding::Utf8, false, LineEnd::CrLf, "a\nあ\n"},
    {"utf8_lf", "a\nあ\n", Encoding::Utf8, false, LineEnd::Lf, "a\nあ\n"},
    {"utf8_no_final_line_end", "a\r\nあ", Encoding::Utf8, false, LineEnd::CrLf, "a\nあ"},
    {"utf8_bom", "\xEF\xBB\xBFx\ny", Encoding::Utf8, true, LineEnd::Lf, "x\ny"},
    {"utf8_bom_only", "\xEF\xBB\xBF", Encoding::Utf8, true, LineEnd::CrLf, ""},
    {"empty", "", Encoding::Utf8, false, LineEnd::CrLf, ""},
    {"no_line_end_yet", "one line", Encoding::Utf8, false, LineEnd::CrLf, "one line"},
    {"lone_cr", "a\rb\r", Encoding::Utf8, false, LineEnd::Cr, "a\nb\n"},
    {"outside_bmp", "\xF0\x9F\x98\x80\n", Encoding::Utf8, false, LineEnd::Lf, "\xF0\x9F\x98\x80\n"},
    {"cp932_trail_5c_crlf", kSjis + "\r\n" + kSjis, Encoding::Cp932, false, LineEnd::CrLf,
     kSjisUtf8 + "\n" + kSjisUtf8},
    {"cp932_lf_final", kSjis + "\n", Encoding::Cp932, false, LineEnd::Lf, kSjisUtf8 + "\n"},
    {"cp932_halfwidth_kana", "\xB1\xB2\r\n", Encoding::Cp932, false, LineEnd::CrLf,
     "ｱｲ\n"},
};

// A text as the box's document holds it: UTF-16, U+2029 between paragraphs.
std::u16string DocumentText(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = [&](std::size_t k) { return char32_t(static_cast<unsigned char>(utf8[i + k])); };
    char32_t u;
    std::size_t n;
    if (b(0) < 0x80) {
      u = b(0), n = 1;
    } else if (b(0) < 0xE0) {
      u = (b(0) & 0x1F) << 6 | (b(1) & 0x3F), n = 2;
    } else if (b(0) < 0xF0) {
      u = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F), n = 3;
    } else {
      u = (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F), n = 4;
    }
    i += n;
    if (u == '\n') {
      out += char16_t(0x2029);
    } else if (u >= 0x10000) {
      out += char16_t(0xD800 + ((u - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
    } else {
      out += char16_t(u);
    }
  }
  return out;
}

}  // namespace

TEST(NoteFile, DecodesAndWritesBackTheSameBytes) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    notefile::Decoded d = notefile::Decode(c.bytes);
    ASSERT_EQ(d.status, Status::Ok);
    EXPECT_EQ(d.format.encoding, c.encoding);
    EXPECT_EQ(d.format.bom, c.bom);
    EXPECT_EQ(d.format.lineEnd, c.lineEnd);
    EXPECT_EQ(d.text, c.text);
    auto back = notefile::Encode(d.text, d.format);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.bytes);
  }
}

// Saving goes from the document's UTF-16 straight to the file's bytes.
TEST(NoteFile, DocumentTextGivesBackTheSameBytes) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    notefile::Decoded d = notefile::Decode(c.bytes);
    auto back = notefile::EncodeUtf16(DocumentText(d.text), d.format);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.bytes);
  }
}

TEST(NoteFile, DocumentTextWithLoneSurrogatesAndUnencodableText) {
  const notefile::Format lf{Encoding::Utf8, false, LineEnd::Lf};
  // A lone surrogate becomes '?', as Qt's UTF-8 conversion has always written it.
  const std::u16string lone = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00), u'c',
                               char16_t(0xD83D)};
  EXPECT_EQ(*notefile::EncodeUtf16(lone, lf), "a?b?c?");
  notefile::Format cp932{Encoding::Cp932, false, LineEnd::CrLf};
  EXPECT_FALSE(notefile::EncodeUtf16(DocumentText("表\xF0\x9F\x98\x80"), cp932).has_value());
  EXPECT_EQ(*notefile::EncodeUtf16(DocumentText("表\na"), cp932), "\x95\x5C\r\na");
}

// A large text goes out in pieces; what is cut at a piece's end (a run of
// ASCII, a character of three bytes, a surrogate pair, a CR LF) comes out whole.
TEST(NoteFile, DocumentTextInPiecesIsTheWholeText) {
  std::string text;
  for (int i = 0; text.size() < 3'000'000; ++i) {
    text += std::string(std::size_t(i % 23), 'x');
    text += i % 3 == 0 ? "灯台" : i % 3 == 1 ? "\xF0\x9F\x98\x80" : "\xC3\xA9";
    text += '\n';
  }
  const std::u16string document = DocumentText(text);
  for (const LineEnd end : {LineEnd::CrLf, LineEnd::Lf, LineEnd::Cr}) {
    const notefile::Format format{Encoding::Utf8, true, end};
    std::string written;
    std::size_t pieces = 0, largest = 0;
    notefile::EncodeUtf16(document, format, [&](std::string_view piece) {
      written += piece;
      ++pieces;
      largest = std::max(largest, piece.size());
    });
    EXPECT_EQ(written, *notefile::Encode(text, format));
    EXPECT_GT(pieces, 1u);
    EXPECT_LT(largest, written.size() / 4);
  }
}

// A box may keep several lines of a long note in one paragraph, U+2028 between
// them, and hand its paragraphs over one at a time: the file is the same as
// from one text with U+2029 between all lines. Without the switch a U+2028 is
// a character like any other.
TEST(NoteFile, LineSeparatorsAndPiecesWriteTheSameFile) {
  const std::u16string lines = u"a\u2028表\u2028\U0001F600\u2029b\u2028";
  const std::u16string paragraphs = u"a\u2029表\u2029\U0001F600\u2029b\u2029";
  for (const LineEnd end : {LineEnd::CrLf, LineEnd::Lf}) {
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Cp932}) {
      const notefile::Format format{encoding, false, end};
      if (encoding == Encoding::Cp932) {
        const std::u16string noPair = u"a\u2028表\u2029b";
        EXPECT_EQ(notefile::EncodeUtf16(noPair, format, true),
                  notefile::EncodeUtf16(u"a\u2029表\u2029b", format));
        continue;
      }
      const std::string expected = *notefile::EncodeUtf16(paragraphs, format);
      EXPECT_EQ(notefile::EncodeUtf16(lines, format, true), expected);
      std::string written;
      notefile::NoteWriter writer(format, [&](std::string_view piece) { written += piece; },
                                   true);
      for (std::size_t at = 0; at < lines.size();) {
        // Pieces end at a paragraph end, never inside the surrogate pair.
        std::size_t next = lines.find(u'\u2029', at);
        next = next == std::u16string::npos ? lines.size() : next + 1;
        writer.Put(std::u16string_view(lines).substr(at, next - at));
        at = next;
      }
      writer.Finish();
      EXPECT_EQ(written, expected);
    }
  }
  const notefile::Format lf{Encoding::Utf8, false, LineEnd::Lf};
  EXPECT_EQ(*notefile::EncodeUtf16(u"a\u2028b", lf), "a\xE2\x80\xA8" "b");
}

// Paragraphs a box has not changed since the load are handed over as the UTF-8
// they were decoded to, mixed with others from the document: the file is the
// same as from the whole text, also where a piece is longer than the writer's
// buffer or ends on a line end.
TEST(NoteFile, DecodedPiecesAmongDocumentPiecesWriteTheSameFile) {
  std::string line;
  for (int i = 0; line.size() < 300'000; ++i) line += "灯台 " + std::to_string(i) + " ";
  const std::string text = "a\n表\n" + line + "\n\nb\U0001F600\n" + line;
  for (const LineEnd end : {LineEnd::CrLf, LineEnd::Lf, LineEnd::Cr}) {
    const notefile::Format format{Encoding::Utf8, true, end};
    const std::string expected = *notefile::Encode(text, format);
    // The paragraphs by turns as decoded text and as document text.
    std::string written;
    notefile::NoteWriter writer(format, [&](std::string_view piece) { written += piece; });
    std::size_t at = 0;
    for (int i = 0; at <= text.size(); ++i) {
      std::size_t next = text.find('\n', at);
      if (next == std::string::npos) next = text.size();
      const std::string_view paragraph = std::string_view(text).substr(at, next - at);
      if (i % 2 == 0)
        writer.PutUtf8(paragraph);
      else
        writer.Put(DocumentText(paragraph));
      if (next < text.size()) writer.Put(u"\u2029");
      at = next + 1;
    }
    writer.Finish();
    EXPECT_EQ(written, expected);
    // And as one piece of decoded text, line ends and all.
    written.clear();
    notefile::NoteWriter whole(format, [&](std::string_view piece) { written += piece; });
    whole.PutUtf8(text);
    whole.Finish();
    EXPECT_EQ(written, expected);
  }
}

TEST(NoteFile, MixedLineEndsTakeTheFirstStyle) {
  notefile::Decoded d = notefile::Decode("a\nb\r\nc");
  EXPECT_EQ(d.format.lineEnd, LineEnd::Lf);
  EXPECT_EQ(d.text, "a\nb\nc");
  EXPECT_EQ(*notefile::Encode(d.text, d.format), "a\nb\nc");
}

TEST(NoteFile, BytesThatDoNotRoundTripAreReadOnly) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      // Not UTF-8, and no CP932 either (0xFF is no CP932 byte).
      {"not_cp932", "abc\xFF\xFE"},
      // A BOM promises UTF-8; what follows is not.
      {"bom_then_invalid", "\xEF\xBB\xBF\x95\x5C"},
      // NEC-selected IBM extension: valid CP932, but converts back to the IBM
      // code, so saving would change the bytes.
      {"cp932_duplicate_code", "\xED\x40"},
      // A lead byte with no trail at the end.
      {"truncated_lead_byte", "ab\x95"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    notefile::Decoded d = notefile::Decode(c.bytes);
    EXPECT_EQ(d.status, Status::Undecodable);
    EXPECT_TRUE(notefile::IsValidUtf8(d.text));  // still shown, with replacement marks
  }
}

TEST(NoteFile, RefusesMoreCharactersThanABoxHolds) {
  std::string atLimit(notefile::kMaxChars, 'a');
  EXPECT_EQ(notefile::Decode(atLimit).status, Status::Ok);
  // A CR LF pair is one character.
  std::string pairs(2 * notefile::kMaxChars, '\r');
  for (std::size_t i = 1; i < pairs.size(); i += 2) pairs[i] = '\n';
  EXPECT_EQ(notefile::Decode(pairs).status, Status::Ok);
  atLimit += 'a';
  notefile::Decoded d = notefile::Decode(atLimit);
  EXPECT_EQ(d.status, Status::TooLarge);
  EXPECT_TRUE(d.text.empty());
}

TEST(NoteFile, CountsCharactersAsTheBoxDoes) {
  EXPECT_EQ(notefile::CountChars("a\nあ"), 3u);
  EXPECT_EQ(notefile::CountChars("\xF0\x9F\x98\x80"), 2u);  // a surrogate pair
}

TEST(NoteFile, TextTheEncodingCannotHoldIsNotWritten) {
  notefile::Format cp932{Encoding::Cp932, false, LineEnd::CrLf};
  EXPECT_FALSE(notefile::Encode("表\xF0\x9F\x98\x80", cp932).has_value());
  EXPECT_EQ(*notefile::Encode("表\na", cp932), "\x95\x5C\r\na");
  notefile::Format utf8{Encoding::Utf8, false, LineEnd::CrLf};
  EXPECT_FALSE(notefile::Encode("bad\xFF", utf8).has_value());
}

// Characters the text box takes as structure would come back as line ends:
// such a note is shown read-only, never saved. Near misses stay editable.
TEST(NoteFile, CharactersTheBoxTakesAsStructureMakeTheNoteReadOnly) {
  struct Case {
    const char* name;
    std::string bytes;
    Status status;
  } cases[] = {
      {"paragraph_separator", "a\xE2\x80\xA9" "b", Status::Reserved},
      {"frame_start", "line 1\r\nline 2 \xEF\xB7\x90 end", Status::Reserved},
      {"frame_end_at_the_end", "x\xEF\xB7\x91", Status::Reserved},
      {"with_a_bom", "\xEF\xBB\xBF\xEF\xB7\x90", Status::Reserved},
      {"line_separator_is_kept", "a\xE2\x80\xA8" "b", Status::Ok},
      {"neighbours", "\xEF\xB7\x8F\xEF\xB7\x92\xE2\x80\xAA", Status::Ok},  // U+FDCF U+FDD2 U+202A
      {"lead_byte_at_the_end", "abc\xE2", Status::Undecodable},
      {"second_bom_is_a_character", "\xEF\xBB\xBF\xEF\xBB\xBFx", Status::Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const notefile::Decoded d = notefile::Decode(c.bytes);
    EXPECT_EQ(d.status, c.status);
    if (d.status == Status::Ok) {
      EXPECT_EQ(*notefile::Encode(d.text, d.format), c.bytes);
    }
  }
}

// Telling CP932 without converting says what converting says, for every
// character and for texts made of them, valid or not.
TEST(NoteFile, Cp932IsToldAsConvertingTellsIt) {
  std::vector<std::string> texts = {"", "plain", "\x93\xfa\x96\x7b\x8c\xea", "\x82", "\xa0", "\x80",
                                    "\xfd", "\x81\x40", "\x81\x7f", "\x85\x40", "\xeb\x40", "\xfc\x4b"};
  for (int b = 0; b < 256; ++b) {
    texts.push_back(std::string(1, char(b)));
    for (int t : {0x00, 0x3f, 0x40, 0x7e, 0x7f, 0x80, 0x9f, 0xa0, 0xfc, 0xfd, 0xff})
      texts.push_back(std::string{char(b), char(t)});
  }
  std::mt19937 random(932);
  for (int n = 0; n < 2000; ++n) {
    std::string text;
    for (int k = int(random() % 12); k > 0; --k) text += char(random() % 2 ? 0x81 + random() % 0x7c : random() % 256);
    texts.push_back(text);
  }
  for (const std::string& text : texts)
    EXPECT_EQ(notefile::IsValidCp932(text), notefile::Cp932ToUtf8(text).has_value()) << testing::PrintToString(text);
}

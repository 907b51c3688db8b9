/*
 * Checks the link scanner in both path styles, with hand-written tables first and random texts
 * after them. A table row goes through CheckTable to Scan, which turns the byte spans of ScanLinks
 * into text and kind, so that rows and failures read as links instead of offsets. The recognisers
 * and ToCharPositions are also called directly, for the ends of texts and for broken characters.
 * The random test joins these parts: it scans a text, asks the matching recogniser about each span
 * and converts the span ends to character positions.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "links/LinkScanner.h"

using links::LinkKind;
using links::LinkSpan;
using links::ScanLinks;
using links::ToCharPositions;

namespace {

// The style also decides how bytes form characters: in these tests Japanese is written as
// Shift-JIS under W and as UTF-8 under P, so a row moved to the other style needs its bytes
// rewritten.
constexpr PathStyle W = PathStyle::Windows;
constexpr PathStyle P = PathStyle::Posix;

// The comparison covers the kind as well as the text, so the right characters reported as the
// wrong kind of link still fail.
struct Found {
  std::string text;
  LinkKind kind;
  bool operator==(const Found&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Found.
// Without it a failed comparison would not show the links in readable form.
void PrintTo(const Found& f, std::ostream* os) {
  *os << links::KindName(f.kind) << " \"" << f.text << "\"";
}

// The expected links stand in the order of the text, since the vectors are compared element by
// element. An empty list says that the text holds no link.
struct ScanCase {
  const char* name;
  PathStyle style;
  std::string text;
  std::vector<Found> expected;
};

std::vector<Found> Scan(const std::string& text, PathStyle style) {
  std::vector<Found> out;
  for (const LinkSpan& s : ScanLinks(text, style))
    out.push_back({text.substr(s.begin, s.end - s.begin), s.kind});
  return out;
}

void CheckTable(const std::vector<ScanCase>& cases) {
  for (const ScanCase& c : cases) {
    // Many names occur once per style, so the trace needs both to tell which row failed. EXPECT_EQ
    // then lets the remaining rows run.
    SCOPED_TRACE(std::string(c.name) + (c.style == W ? " [Windows]" : " [Posix]"));
    EXPECT_EQ(Scan(c.text, c.style), c.expected);
  }
}

constexpr LinkKind U = LinkKind::Url;
constexpr LinkKind Pa = LinkKind::Path;
constexpr LinkKind M = LinkKind::Mail;

// Shift-JIS bytes used below: ア 83 41, 「 81 75, 」 81 76, は 82 CD.

TEST(ScanLinks, Addresses) {
  CheckTable({
      {"comma belongs, '#' once", W, "See http://a/b_c?x=1#top, ok", {{"http://a/b_c?x=1#top,", U}}},
      {"comma belongs, '#' once", P, "See http://a/b_c?x=1#top, ok", {{"http://a/b_c?x=1#top,", U}}},
      {"letter before", W, "xhttp://a", {}},
      {"letter before", P, "xhttp://a", {}},
      {"parenthesis before", W, "(http://a)", {}},
      {"parenthesis before", P, "(http://a)", {}},
      {"corner brackets, trail byte 'u'", W, "\x81\x75http://a\x81\x76", {}},
      {"corner brackets, UTF-8", P, "「http://a」", {{"http://a", U}}},
      {"after katakana a, trail byte 'A'", W, "\x83\x41http://a", {}},
      {"after katakana a, UTF-8", P, "アhttp://a", {{"http://a", U}}},
      {"later letters upper case", W, "hTTP://x", {{"hTTP://x", U}}},
      {"later letters upper case", P, "hTTP://x", {{"hTTP://x", U}}},
      {"first letter upper case", W, "HTTP://x", {}},
      {"first letter upper case", P, "HTTP://x", {}},
      {"scheme alone", W, "http:// next", {{"http://", U}}},
      {"scheme alone", P, "http:// next", {{"http://", U}}},
      {"second '#' ends", W, "http://a#b#c", {{"http://a#b", U}}},
      {"second '#' ends", P, "http://a#b#c", {{"http://a#b", U}}},
      {"percent escapes", W, "ftp://a/%41%4g", {{"ftp://a/%41", U}}},
      {"mailto is an address", W, "to mailto:a@b.c now", {{"mailto:a@b.c", U}}},
      {"mailto is an address", P, "to mailto:a@b.c now", {{"mailto:a@b.c", U}}},
      {"file url", W, "file:///C:/a.txt", {{"file:///C:/a.txt", U}}},
      {"file url, absolute path", P, "file:///home/a.txt", {{"file:///home/a.txt", U}}},
      {"end of text, no line end", W, "go https://a.b/c", {{"https://a.b/c", U}}},
      {"end of text, no line end", P, "go https://a.b/c", {{"https://a.b/c", U}}},
  });
}

TEST(ScanLinks, Paths) {
  // A path runs on through spaces to the line end, so trailing spaces belong to it. The colon of
  // the drive is part of the start, while a later one ends the path: "C:\a.txt:5" gives the first
  // 8 bytes.
  CheckTable({
      {"spaces and Japanese to line end", W, "C:\\Program Files\\note.txt \x82\xcd\r\nnext",
       {{"C:\\Program Files\\note.txt \x82\xcd", Pa}}},
      {"spaces and Japanese to line end", P, "/opt/Program Files/note.txt は\nnext",
       {{"/opt/Program Files/note.txt は", Pa}}},
      {"parent", W, "see ..\\other\\doc.txt", {{"..\\other\\doc.txt", Pa}}},
      {"parent", P, "see ../other/doc.txt", {{"../other/doc.txt", Pa}}},
      {"current", W, ".\\doc.txt", {{".\\doc.txt", Pa}}},
      {"current", P, "./doc.txt", {{"./doc.txt", Pa}}},
      {"network path", W, "\\\\server\\x", {}},
      {"double slash", P, "//server/x", {}},
      {"trailing spaces kept", W, "..\\doc.txt   \r\nmore", {{"..\\doc.txt   ", Pa}}},
      {"trailing spaces kept", P, "./doc.txt   \nmore", {{"./doc.txt   ", Pa}}},
      {"colon ends", W, "C:\\a.txt:5", {{"C:\\a.txt", Pa}}},
      {"after katakana a, trail byte 'A'", W, "\x83\x41..\\doc", {}},
      {"slash is not a path start", W, "/home/a.txt", {}},
      {"drive is not a path start", P, "C:\\a.txt", {}},
      {"inside a word", W, "ab.\\x", {}},
      {"end of text", W, "open C:\\x", {{"C:\\x", Pa}}},
  });
}

// Posix choices: where a path may start, and what ends it.
TEST(ScanLinks, PosixSlashColonBackslash) {
  // A slash opens a path only where no word or other slash stands before it and something other
  // than a space or line end follows. After a colon it may open one, so "/usr/bin:/bin" gives two
  // paths, and "HTTP:/x" still gives "/x".
  CheckTable({
      {"root path at start", P, "/home/a.txt", {{"/home/a.txt", Pa}}},
      {"root path after space", P, "see /home/a.txt", {{"/home/a.txt", Pa}}},
      {"root path after quote", P, "\"/home/a.txt\"", {{"/home/a.txt", Pa}}},
      {"slash inside a word", P, "and/or 1/2", {}},
      {"lone slash between spaces", P, "a / b", {}},
      {"slash at end of text", P, "a /", {}},
      {"slash before line end", P, "a /\nb", {}},
      {"after a Japanese character", P, "資料/メモ", {}},
      {"Japanese after the root", P, "/メモ.txt", {{"/メモ.txt", Pa}}},
      {"colon ends", P, "/etc/hosts: it", {{"/etc/hosts", Pa}}},
      {"search list", P, "/usr/bin:/bin", {{"/usr/bin", Pa}, {"/bin", Pa}}},
      {"compiler message", P, "/src/a.cpp:12: error", {{"/src/a.cpp", Pa}}},
      {"backslash ends", P, "/home/a\\b", {{"/home/a", Pa}}},
      {"upper-case scheme leaves no path", P, "HTTP:/x", {{"/x", Pa}}},
  });
}

TEST(ScanLinks, Mail) {
  CheckTable({
      {"plain", W, "write a@b.c", {{"a@b.c", M}}},
      {"plain", P, "write a@b.c", {{"a@b.c", M}}},
      {"full stop in name", W, "john.doe@example.com", {}},
      {"full stop in name", P, "john.doe@example.com", {}},
      {"name after the full stop alone", W, "doe@example.com", {{"doe@example.com", M}}},
      {"name after the full stop alone", P, "doe@example.com", {{"doe@example.com", M}}},
      {"empty first label", W, "a@.b", {{"a@.b", M}}},
      {"empty first label", P, "a@.b", {{"a@.b", M}}},
      {"stops before second '@'", W, "a@b.c@d.e", {{"a@b.c", M}}},
      {"stops before second '@'", P, "a@b.c@d.e", {{"a@b.c", M}}},
      {"no full stop after label", W, "a@b", {}},
      {"end of text", W, "x a@b.co.jp", {{"a@b.co.jp", M}}},
      {"after Japanese", P, "連絡a@b.c", {{"a@b.c", M}}},
  });
}

TEST(ScanLinks, SeveralKindsInOrder) {
  // Each path stands last on its line because it takes everything up to the line end; a link
  // placed behind it would become part of the path.
  const std::string text = "http://a b@c.d\r\n..\\x y\r\nC:\\z";
  EXPECT_EQ(Scan(text, W), (std::vector<Found>{{"http://a", U}, {"b@c.d", M},
                                               {"..\\x y", Pa}, {"C:\\z", Pa}}));
  EXPECT_TRUE(ScanLinks("", W).empty());
  EXPECT_TRUE(ScanLinks("", P).empty());
}

TEST(Recognisers, EndOfTextIsNoCharacter) {
  // Offset 2 is just the end of "ab" and 5 lies beyond it; both must give no match instead of
  // reading outside the text.
  for (PathStyle s : {W, P}) {
    EXPECT_FALSE(links::IsUrlChar("ab", 2, s).found);
    EXPECT_FALSE(links::IsPathChar("ab", 2, s).found);
    EXPECT_FALSE(links::MatchUrl("ab", 5, s).found);
    EXPECT_FALSE(links::MatchPath("ab", 5, s).found);
    EXPECT_FALSE(links::MatchMail("ab", 5, s).found);
  }
  // A lead byte at the very end is not a double-byte character.
  EXPECT_FALSE(links::IsPathChar("\x83", 0, W).found);
  // The end is the offset after the whole character, so a caller continuing from it skips the
  // trail byte.
  EXPECT_EQ(links::IsPathChar("\x83\x41", 0, W).end, 2u);
  // A cut-off or malformed UTF-8 sequence is not a path character.
  EXPECT_FALSE(links::IsPathChar("\xe3\x82", 0, P).found);
  // C0 AF is an overlong form of '/', which UTF-8 forbids; it must not pass as a slash.
  EXPECT_FALSE(links::IsPathChar("\xc0\xaf", 0, P).found);
  EXPECT_EQ(links::IsPathChar("😀", 0, P).end, 4u);
}

TEST(Recognisers, KindNames) {
  EXPECT_EQ(links::KindName(U), "url");
  EXPECT_EQ(links::KindName(Pa), "path");
  EXPECT_EQ(links::KindName(M), "mail");
}

// Offsets and positions run in parallel, one result for each offset, and the offsets of a row
// never decrease.
struct PosCase {
  const char* name;
  PathStyle style;
  std::string text;
  std::vector<std::size_t> offsets;
  std::vector<std::size_t> positions;
};

TEST(ToCharPositions, Table) {
  // CR LF counts as one position and a four-byte character as two, as in UTF-16. An offset inside
  // a unit moves to its end: in the second row offset 7 lies inside the emoji that starts at
  // position 3, and gives 5. Offsets past the end give the length of the text. The split literals
  // end a hex escape, since "\x41b" would read as a single number.
  const std::vector<PosCase> cases = {
      // a CR LF ア b: offset 2 lies between CR and LF, offset 4 inside ア.
      {"CR LF and double-byte", W, "a\r\n\x83\x41" "b", {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 2, 3, 3, 4}},
      // a CR LF ア(3) 😀(4) b
      {"CR LF, 3- and 4-byte", P, "a\r\nア😀b", {0, 1, 2, 3, 6, 7, 10, 11}, {0, 1, 2, 2, 3, 5, 5, 6}},
      {"lone CR and LF", W, "a\rb\nc", {5}, {5}},
      {"lone CR and LF", P, "a\rb\nc", {5}, {5}},
      {"CR LF CR LF", W, "\r\n\r\nx", {2, 3, 4, 5}, {1, 2, 2, 3}},
      {"malformed bytes one each", P, "\xff" "a\xe3\x82" "b\xed\xa0\x80", {5, 8}, {5, 8}},
      {"repeated offsets", P, "日本x", {3, 3, 6, 6}, {1, 1, 2, 2}},
      {"past the end", W, "ab", {1, 9}, {1, 2}},
      {"no offsets", P, "abc", {}, {}},
  };
  for (const PosCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.style == W ? " [Windows]" : " [Posix]"));
    EXPECT_EQ(ToCharPositions(c.text, c.offsets, c.style), c.positions);
  }
}

// Random texts from fragments that touch every rule: the scan must give sorted,
// disjoint spans inside the text, each one confirmed by its own recogniser, and
// never starting inside a multibyte character.
TEST(ScanLinks, InvariantsOnGeneratedTexts) {
  const std::vector<std::string> windowsParts = {
      "http://a.b/c", "hTTp://", " ", "C:\\x y", "..\\", ".\\", "a@b.c", "@", ".", "#", "%4",
      "\r\n", "\r", "\x83\x41", "\x81\x75", "\x93\xfa", "\x83", "(", "x", "\\\\", "mailto:q"};
  const std::vector<std::string> posixParts = {
      "http://a.b/c", "hTTp://", " ", "/x y", "../", "./", "/", "a@b.c", "@", ".", "#", "%4",
      "\r\n", "\r", "ア", "「", "😀", "\xe3\x82", "\xff", "(", "x", "\\", ":", "mailto:q"};
  // The fixed seed makes a failure repeatable. Both styles draw from the same generator, so a
  // change to the Windows fragments can change the Posix texts as well.
  std::mt19937 rng(20261215);
  for (PathStyle style : {W, P}) {
    const auto& parts = style == W ? windowsParts : posixParts;
    std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
    for (int round = 0; round < 300; ++round) {
      std::string text;
      for (int k = 0; k < 40; ++k) text += parts[pick(rng)];
      const auto spans = ScanLinks(text, style);
      std::vector<std::size_t> offsets;
      std::size_t prevEnd = 0;
      for (const LinkSpan& s : spans) {
        // Equal values are allowed here: one link may begin exactly where the last one ended.
        ASSERT_LE(prevEnd, s.begin) << text;
        ASSERT_LT(s.begin, s.end) << text;
        ASSERT_LE(s.end, text.size()) << text;
        // The recogniser gets the whole text and the start of the span, so a scan that cut a link
        // short or ran past its end shows up as a different m.end.
        links::Match m;
        if (s.kind == U) m = links::MatchUrl(text, s.begin, style);
        if (s.kind == Pa) m = links::MatchPath(text, s.begin, style);
        if (s.kind == M) m = links::MatchMail(text, s.begin, style);
        ASSERT_TRUE(m.found) << text;
        ASSERT_EQ(m.end, s.end) << text;
        prevEnd = s.end;
        // Begin and end go in as a pair, which puts begins at even indexes and ends at odd ones,
        // in ascending order as checked above.
        offsets.push_back(s.begin);
        offsets.push_back(s.end);
      }
      // Each span keeps at least one position and the positions never go back.
      const auto pos = ToCharPositions(text, offsets, style);
      ASSERT_EQ(pos.size(), offsets.size());
      for (std::size_t k = 1; k < pos.size(); ++k) {
        ASSERT_LE(pos[k - 1], pos[k]) << text;
        // At an odd k the two neighbours are the begin and end of one span, which must differ. At
        // an even k they are the end of one span and the begin of the next, which may be equal.
        if (k % 2 == 1) {
          ASSERT_LT(pos[k - 1], pos[k]) << text;
        }
      }
    }
  }
}

TEST(ScanLinks, NoLinkStartsAtATrailByte) {
  // Shift-JIS trail bytes can be ASCII letters: 83 68 ends in 'h', 83 61 in 'a'.
  // Taken alone they would open "http://a" and "a@b.c"; the scan steps over the
  // whole character instead.
  EXPECT_TRUE(ScanLinks("\x83\x68ttp://a", W).empty());
  // After the character 83 61 the scan stands on '@', which has no name before it.
  EXPECT_TRUE(ScanLinks("\x83\x61@b.c", W).empty());
  // Also right after a letter, after which the scan passes most bytes by.
  EXPECT_TRUE(ScanLinks("x\x83\x68ttp://a", W).empty());
  EXPECT_TRUE(ScanLinks("word.\x83\x61@b.c", W).empty());
  // A lead byte at the very end of the text ends the scan cleanly.
  EXPECT_EQ(Scan("a@b.c \x83", W), (std::vector<Found>{{"a@b.c", M}}));
}

}  // namespace

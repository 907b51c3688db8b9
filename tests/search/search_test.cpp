// Searching a notebook: what a term and a pattern find (case, Unicode classes,
// CP932 notes), what is refused and where, that the look at a note's bytes
// never loses a match, what is skipped (undecodable notes, hidden names, links
// out of the notebook, pipes), the tree's order, texts open with unsaved
// edits, where each hit says it is, stopping (also inside one large note) and
// the cap on hits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <random>
#include <sstream>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "note/NoteFile.h"
#include "search/NotebookSearch.h"
#include "search/Pattern.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace {

using search::PatternError;
using Code = search::PatternError::Code;

std::shared_ptr<const search::Pattern> Make(std::string_view term, bool regex = false) {
  PatternError error;
  auto p = search::Pattern::Make(term, regex, &error);
  EXPECT_TRUE(p) << term << ": error " << int(error.code) << " at " << error.position;
  return p;
}

// The matches of a pattern in a text, as strings.
std::vector<std::string> Matches(const search::Pattern& p, std::string_view text) {
  std::vector<std::string> out;
  search::Span m;
  for (std::size_t at = 0; at < text.size() && p.Next(text, at, text.size(), m); at = m.begin + m.size)
    out.emplace_back(text.substr(m.begin, m.size));
  return out;
}

struct Result {
  std::vector<search::NoteHits> notes;  // in the order they came
  search::Counts counts;
  int emits = 0;
};

Result SearchIn(const std::string& root, std::string_view term, bool regex = false,
                search::Options options = {}, std::vector<search::OpenText> open = {}) {
  Result r;
  const auto pattern = Make(term, regex);
  r.counts = search::Search(root, *pattern, {}, [&](std::vector<search::NoteHits>&& batch,
                                                     const search::Counts&, bool) {
    ++r.emits;
    for (auto& n : batch) r.notes.push_back(std::move(n));
  }, options, std::move(open));
  return r;
}

// "note:line" for every hit, the notes in the tree's order.
std::vector<std::string> Rows(Result r) {
  std::sort(r.notes.begin(), r.notes.end(),
            [](const auto& a, const auto& b) { return a.order < b.order; });
  std::vector<std::string> rows;
  for (const auto& n : r.notes)
    for (const auto& h : n.hits) rows.push_back(n.note + ":" + std::to_string(h.line));
  return rows;
}

std::string Cp932(std::string_view utf8) { return *notefile::Utf8ToCp932(utf8); }

}  // namespace

TEST(Pattern, APlainTermMatchesWithoutRegardToCaseInEveryScript) {
  struct Case {
    const char* term;
    const char* text;
    bool found;
  } cases[] = {
      {"lighthouse", "The LightHouse keeper", true},
      {"ＡＢＣ", "全角のａｂｃです", true},            // full-width Latin
      {"ÉCOLE", "une école", true},                     // Latin-1
      {"ΑΘΗΝΑ", "αθηνα", true},                         // Greek
      {"МОСКВА", "москва", true},                       // Cyrillic
      {"灯台守", "岬の灯台守の日記", true},
      {"灯台守", "灯台と守", false},
      {"abc", "ab\nc", false},                          // never across a line end
      {"a.c", "abc", false},                            // a plain string, not a pattern
      {"(a", "x(a)", true},
      {"灯台ABC", "灯台abcの", true},                   // Japanese and letters together
      {"ｌｉｇｈｔ", "ＬＩＧＨＴ house", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!Matches(*Make(c.term), c.text).empty(), c.found) << c.term << " in " << c.text;
}

TEST(Pattern, ClassesAreUnicodeLinesAreApartAndTheLongestMatchIsTaken) {
  struct Case {
    const char* pattern;
    const char* text;
    std::vector<std::string> matches;
  } cases[] = {
      {"\\d+", "第１２３号 and 45", {"１２３", "45"}},      // full-width digits are digits
      {"a\\sb", "a\u3000b a\tb", {"a\u3000b", "a\tb"}},  // so is the ideographic space a space
      {"\\w+", "灯台守 writes", {"灯台守", "writes"}},
      {"[\\w-]+", "light-house 灯台", {"light-house", "灯台"}},  // '-' after a class stays a character
      {"[^\\W\\d]+", "ab12cd", {}},  // refused below; here only that it compiles to nothing
      {"\\W+", "灯台, 守", {", "}},
      {"[\\Wx]+", "ax, b", {"x, "}},
      {"[[:alpha:]]+", "灯台123", {"灯台"}},
      {"[[:^digit:]]+", "ab１c", {"ab", "c"}},
      {"\\p{Han}+", "岬の灯台守", {"岬", "灯台守"}},
      {"(?<name>灯台)守", "灯台守", {"灯台守"}},
      {"^light.house$", "x\nlight-house\ny", {"light-house"}},
      {"a.b", "a\nb", {}},
      {"a\\s*b", "a\n\nb", {}},
      {"[^x]+", "ab\ncd", {"ab", "cd"}},
      {"a|ab", "abc", {"ab"}},  // the longest, as grep takes it
      {"x*", "abc", {}},        // empty matches show nothing
      {"x*|b", "abc", {"b"}},
      {"量子.{0,3}暗号", "量子力学と量子の暗号", {"量子の暗号"}},
  };
  for (const auto& c : cases) {
    PatternError error;
    const auto p = search::Pattern::Make(c.pattern, true, &error);
    if (!p) {
      EXPECT_TRUE(std::string(c.pattern) == "[^\\W\\d]+") << c.pattern;
      continue;
    }
    EXPECT_EQ(Matches(*p, c.text), c.matches) << c.pattern << " in " << c.text;
  }
}

TEST(Pattern, WhatCannotBeTakenIsSaidWithWhereItLies) {
  constexpr std::size_t kEnd = std::string::npos;
  struct Case {
    const char* pattern;
    Code code;
    std::size_t position;  // characters from 0
  } cases[] = {
      {"(abc", Code::MissingParen, kEnd},
      {"a)b", Code::UnexpectedParen, 1},
      {"(a)b)c", Code::UnexpectedParen, 4},
      {"\\)a)", Code::UnexpectedParen, 3},
      {"[)]a)", Code::UnexpectedParen, 4},
      {"灯台)", Code::UnexpectedParen, 2},
      {"*a", Code::RepeatArgument, 0},
      {"x{3,1}", Code::RepeatSize, 1},
      {"[z-a]", Code::BadCharRange, 1},
      {"([", Code::MissingBracket, kEnd},
      {"ab\\", Code::TrailingBackslash, kEnd},
      {"\\y", Code::BadEscape, 0},
      {"\\\\y\\y", Code::BadEscape, 3},  // the second, not the escaped backslash
      {"\U0002000B*\\y", Code::BadEscape, 2},  // beyond the basic plane: one character
      {"a**", Code::RepeatOp, 1},
      {"[[:nothing:]]", Code::BadCharClass, 1},
      // Valid for a backtracking engine; refused with what they are.
      {"(a)\\1", Code::BackReference, 3},
      {"(?P<n>a)(?P=n)", Code::BackReference, 8},
      {"(a)\\k<n>", Code::BackReference, 3},
      {"a(?=b)", Code::Lookaround, 1},
      {"(?<!a)b", Code::Lookaround, 0},
      {"(?>a+)b", Code::AtomicGroup, 0},
      {"a*+b", Code::Possessive, 1},
      {"a{2}+", Code::Possessive, 1},
      {"(?x)a", Code::BadPerlOp, 0},
      {"(?P<n>a)(?i", Code::BadPerlOp, 8},
      {"(a|(?R))", Code::Recursion, 3},
      {"(?(1)a|b)", Code::Conditional, 0},
      {"a\\Kb", Code::MatchReset, 1},
      {"a\\Cb", Code::SingleByte, 1},
      {"[^\\W\\d]", Code::NegatedClassInNegatedClass, 2},
      // A syntax error before a refused construct is said first.
      {"[z-a](a)\\1", Code::BadCharRange, 1},
  };
  for (const auto& c : cases) {
    PatternError error;
    EXPECT_FALSE(search::Pattern::Make(c.pattern, true, &error)) << c.pattern;
    EXPECT_EQ(int(error.code), int(c.code)) << c.pattern;
    EXPECT_EQ(error.position, c.position) << c.pattern;
    EXPECT_EQ(error.Unsupported(), c.code >= Code::BackReference) << c.pattern;
  }
  // What looks like those but is not.
  for (const char* fine : {"\\12", "a+b+", "a{2}b+", "\\Q(?=\\E", "(?i)a", "(?i-s:a)", "a++"}) {
    PatternError error;
    const bool made = bool(search::Pattern::Make(fine, true, &error));
    EXPECT_EQ(made, std::string(fine) != "a++") << fine;  // a++ is possessive
  }
}

// A note is looked at as its bytes lie before it is decoded: whatever the
// pattern, that never loses a match the decoded note has (capitals, line
// ends, a byte-order mark, CP932, literals a pattern needs in either case).
TEST(Pattern, TheLookAtTheBytesNeverLosesAMatch) {
  const std::vector<std::string> texts = {
      "THE LIGHTHOUSE\r\nＫＥＥＰＥＲ\r\n",
      "\xEF\xBB\xBF" "灯台守\r\nend",
      "量子の暗号\r\n",
      "ｱｲｳ アイウ カタカナ\r\n",
      "Kelvin \u212A and long \u017Fign\n",
      "x\rlight-house\r",
  };
  const std::vector<std::pair<std::string, bool>> terms = {
      {"lighthouse", false}, {"ｋｅｅｐｅｒ", false}, {"灯台守", false}, {"lighthouse\r", false},
      {"量子.{0,3}暗号", true}, {"^light.house$", true}, {"(灯台|暗号)", true}, {"カタカナ", false},
      {"kelvin k", false},  {"SIGN", false},        {"light-house$", true}, {"アイウ", false},
  };
  std::string scratch;
  for (const auto& [term, regex] : terms) {
    const auto p = Make(term, regex);
    for (const std::string& bytes : texts) {
      for (const bool cp932 : {false, true}) {
        std::string raw = bytes;
        if (cp932) {
          const auto encoded = notefile::Utf8ToCp932(notefile::Decode(bytes).text);
          if (!encoded) continue;
          raw = *encoded;
        }
        const std::string text = notefile::Decode(raw).text;
        std::string_view body(raw);
        if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
        if (!Matches(*p, text).empty()) {
          EXPECT_TRUE(p->MayMatch(body, cp932, scratch)) << term << " in " << text;
        }
      }
    }
  }
  // And it does rule notes out.
  EXPECT_FALSE(Make("灯台守")->MayMatch("岬の灯台と守", false, scratch));
  EXPECT_FALSE(Make("量子.{0,3}暗号", true)->MayMatch("量子だけ", false, scratch));
  EXPECT_FALSE(Make("lighthouse")->MayMatch(Cp932("灯台 LIGHT"), true, scratch));
}

TEST(FindInText, GivesLineNumberPositionLengthAndEveryMatchOnTheLine) {
  // "é" is two bytes and one UTF-16 unit; "𝄞" four bytes and two units.
  const std::string text = "first line\nsecond é𝄞 Term here and term again\nterm";
  std::vector<search::Hit> hits;
  search::FindInText(text, *Make("TERM"), 100, [&](search::Hit&& h) { hits.push_back(std::move(h)); });
  ASSERT_EQ(hits.size(), 2u);  // one row per line
  EXPECT_EQ(hits[0].line, 2u);
  EXPECT_EQ(hits[0].text, "second é𝄞 Term here and term again");
  ASSERT_EQ(hits[0].inText.size(), 2u);
  EXPECT_EQ(hits[0].text.substr(hits[0].inText[0].begin, hits[0].inText[0].size), "Term");
  EXPECT_EQ(hits[0].text.substr(hits[0].inText[1].begin, hits[0].inText[1].size), "term");
  EXPECT_EQ(hits[0].position, 11u + 7u + 1u + 2u + 1u);
  EXPECT_EQ(hits[0].length, 4u);
  EXPECT_EQ(hits[1].line, 3u);
  EXPECT_EQ(hits[1].position, std::u16string(u"first line\nsecond é𝄞 Term here and term again\n").size());
}

TEST(FindInText, ShowsAWindowOfALongLineCutOnCharacters) {
  std::string line;
  for (int i = 0; i < 300; ++i) line += "あ";
  line += "needle";
  for (int i = 0; i < 300; ++i) line += "い";
  line += "needle";
  std::vector<search::Hit> hits;
  search::FindInText(line, *Make("needle"), 100, [&](search::Hit&& h) { hits.push_back(std::move(h)); });
  ASSERT_EQ(hits.size(), 1u);
  const auto& h = hits[0];
  EXPECT_TRUE(h.cutBefore);
  EXPECT_TRUE(h.cutAfter);
  EXPECT_LT(h.text.size(), 400u);
  EXPECT_TRUE(notefile::IsValidUtf8(h.text));
  ASSERT_EQ(h.inText.size(), 1u);  // the second match lies outside the window
  EXPECT_EQ(h.text.substr(h.inText[0].begin, h.inText[0].size), "needle");
  EXPECT_EQ(h.position, 300u);

  // A match longer than a row is cut too; the hit still selects all of it.
  hits.clear();
  search::FindInText("xy " + std::string(10000, 'a') + " z", *Make("a+", true), 100,
                     [&](search::Hit&& h) { hits.push_back(std::move(h)); });
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_LE(hits[0].text.size(), 400u);
  EXPECT_FALSE(hits[0].cutBefore);
  EXPECT_TRUE(hits[0].cutAfter);
  ASSERT_EQ(hits[0].inText.size(), 1u);
  EXPECT_EQ(hits[0].inText[0].begin, 3u);
  EXPECT_EQ(hits[0].inText[0].begin + hits[0].inText[0].size, hits[0].text.size());
  EXPECT_EQ(hits[0].position, 3u);
  EXPECT_EQ(hits[0].length, 10000u);
}

TEST(NotebookSearch, FindsInUtf8AndCp932NotesAndSkipsWhatItCannotRead) {
  TempDir dir;
  dir.Write("a.txt", "nothing here\r\n");
  dir.Write("b.txt", "\xEF\xBB\xBF" "岬の灯台守\r\n");            // UTF-8 with a byte-order mark
  dir.Write("sub/c.txt", Cp932("一行目\r\n灯台守の記録\r\n"));  // CP932
  dir.Write("sub/d.txt", "\x80\xFF\xFE broken \x81");           // neither
  dir.Write("sub/e.md", "灯台守 in a file that is no note");
  dir.Write(".hidden/f.txt", "灯台守");
  dir.Write(".g.txt", "灯台守");
  for (const bool regex : {false, true}) {
    const Result r = SearchIn(dir.Path(), regex ? "灯台[守]" : "灯台守", regex);
    EXPECT_EQ(Rows(r), (std::vector<std::string>{"sub/c.txt:2", "b.txt:1"}));
    EXPECT_EQ(r.counts.notes, 4u);
    EXPECT_EQ(r.counts.notesWithHits, 2u);
    EXPECT_EQ(r.counts.hits, 2u);
    EXPECT_EQ(r.counts.undecodable, 1u);
    EXPECT_FALSE(r.counts.stopped);
  }
  const Result r = SearchIn(dir.Path(), "灯台守");
  const auto c = std::find_if(r.notes.begin(), r.notes.end(), [](auto& n) { return n.note == "sub/c.txt"; });
  ASSERT_NE(c, r.notes.end());
  EXPECT_EQ(c->hits[0].text, "灯台守の記録");
  EXPECT_EQ(c->hits[0].position, 4u);  // "一行目" and the line end
  EXPECT_EQ(c->open, -1);
  EXPECT_EQ(c->file, FileIdentity::Of(dir / "sub/c.txt"));
}

// Folders before documents at every level, names without regard to case, as
// the tree shows them.
TEST(NotebookSearch, ResultsSortAsTheTreeShowsTheNotes) {
  TempDir dir;
  for (const char* name : {"b.txt", "A.txt", "a/z.txt", "a/b/c.txt", "B/a.txt", "a/B.txt", "ab.txt", "a b/x.txt"})
    dir.Write(name, "needle\n");
  search::Options options;
  options.threads = 2;
  const Result r = SearchIn(dir.Path(), "needle", false, options);
  EXPECT_EQ(Rows(r), (std::vector<std::string>{"a/b/c.txt:1", "a/B.txt:1", "a/z.txt:1", "a b/x.txt:1",
                                               "B/a.txt:1", "A.txt:1", "ab.txt:1", "b.txt:1"}));
  for (const auto& n : r.notes) EXPECT_EQ(n.order, search::TreeOrder(n.note)) << n.note;
}

TEST(NotebookSearch, FollowsLinksInsideTheNotebookOnlyAndNeverLoops) {
  TempDir outside;
  outside.Write("secret.txt", "needle outside");
  TempDir dir;
  dir.Write("real/n.txt", "needle inside");
  ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "alias").c_str()), 0);
  ASSERT_EQ(::symlink(outside.Path().c_str(), (dir / "out").c_str()), 0);
  ASSERT_EQ(::symlink((outside / "secret.txt").c_str(), (dir / "leak.txt").c_str()), 0);
  ASSERT_EQ(::symlink(dir.Path().c_str(), (dir / "real/loop").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);  // never waited on
  const Result r = SearchIn(dir.Path(), "needle");
  EXPECT_EQ(Rows(r), (std::vector<std::string>{"alias/n.txt:1", "real/n.txt:1"}));
}

// A note open with unsaved edits is searched in the text its box holds, found
// by its path or, under another name, by its file; each result says which
// text it was found in.
TEST(NotebookSearch, ANoteOpenWithUnsavedEditsIsSearchedInItsText) {
  TempDir dir;
  dir.Write("a.txt", "needle on disk\n");
  dir.Write("b.txt", "needle\n");
  dir.Write("real/c.txt", "nothing\n");
  ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "alias").c_str()), 0);
  std::vector<search::OpenText> open = {
      {dir / "a.txt", FileIdentity::Of(dir / "a.txt"), "first\nsecond needle in the box\n"},
      {dir / "real/c.txt", FileIdentity::Of(dir / "real/c.txt"), "a needle typed\n"},
  };
  const Result r = SearchIn(dir.Path(), "needle", false, {}, open);
  EXPECT_EQ(Rows(r), (std::vector<std::string>{"alias/c.txt:1", "real/c.txt:1", "a.txt:2", "b.txt:1"}));
  for (const auto& n : r.notes) {
    const int expected = n.note == "a.txt" ? 0 : n.note == "b.txt" ? -1 : 1;
    EXPECT_EQ(n.open, expected) << n.note;
    if (n.note == "a.txt") {
      EXPECT_EQ(n.hits[0].text, "second needle in the box");
    }
  }
}

TEST(NotebookSearch, StopsWhenAskedAndKeepsAtMostTheCap) {
  TempDir dir;
  for (int i = 0; i < 30; ++i) dir.Write("n" + std::to_string(100 + i) + ".txt", "x\nx\nx\n");
  search::Options options;
  options.maxHits = 10;
  const Result capped = SearchIn(dir.Path(), "x", false, options);
  EXPECT_EQ(Rows(capped).size(), 10u);
  EXPECT_TRUE(capped.counts.truncated);
  EXPECT_FALSE(capped.counts.stopped);

  std::stop_source stop;
  std::size_t seen = 0;
  options.maxHits = 1000;
  options.batchInterval = std::chrono::milliseconds(0);
  options.threads = 1;
  const auto pattern = Make("x");
  const search::Counts counts = search::Search(
      dir.Path(), *pattern, stop.get_token(),
      [&](std::vector<search::NoteHits>&& batch, const search::Counts&, bool) {
        for (const auto& n : batch) seen += n.hits.size();
        stop.request_stop();  // after the first batch
      },
      options);
  EXPECT_EQ(counts.notes, 1u);
  EXPECT_EQ(seen, 3u);
  EXPECT_TRUE(counts.stopped);
}

// A stop asked for while one large note is being matched is honoured before
// the next piece of it: counted in pieces, not timed.
TEST(NotebookSearch, AStopInsideOneLargeNoteEndsItWithinAPiece) {
  TempDir dir;
  std::string big;
  while (big.size() < 10u * 1024 * 1024) big += "the quick brown fox jumps over the lazy dog 灯台守\n";
  dir.Write("big.txt", big);
  dir.Write("z.txt", "灯台守\n");
  std::stop_source stop;
  std::size_t pieces = 0, afterStop = 0, bytes = 0;
  search::Options options;
  options.threads = 1;
  options.matched = [&](std::size_t n) {
    ++pieces;
    bytes += n;
    if (stop.stop_requested()) ++afterStop;
    if (pieces == 3) stop.request_stop();
  };
  const auto pattern = Make("(quick|lazy).*灯台守$", true);
  const search::Counts counts = search::Search(dir.Path(), *pattern, stop.get_token(), {}, options);
  EXPECT_TRUE(counts.stopped);
  EXPECT_EQ(pieces, 3u);
  EXPECT_EQ(afterStop, 0u);
  EXPECT_LT(bytes, big.size() / 16);
  EXPECT_EQ(counts.notes, 1u);  // z.txt never read
}

// Patterns that make a backtracking engine try every way of splitting a long
// run (and give up at its limit, saying nothing was found) are matched here
// in time linear in the text: the notes found are those grep -E finds.
TEST(NotebookSearch, PatternsThatDefeatBacktrackingFindWhatGrepFinds) {
  TempDir dir;
  const std::string run(5000, 'a');
  dir.Write("runs.txt", "start\n" + run + "\nend\n");
  dir.Write("runs_c.txt", run + "c\n");
  dir.Write("runs_b.txt", run + "b\n");
  dir.Write("x.txt", std::string(3000, 'x') + "\n");
  dir.Write("xy.txt", std::string(3000, 'x') + "y\n");
  std::string words;
  for (int i = 0; i < 1000; ++i) words += "word ";
  dir.Write("words.txt", words + "\n");
  dir.Write("words_bang.txt", words + "!\n");
  dir.Write("bang.txt", run + "!\n");
  dir.Write("plain.txt", "aaaa\n");
  dir.Write("a30x.txt", std::string(30, 'a') + "x\n");
  dir.Write("dots.txt", std::string(2000, 'a') + ".b.1xyz\nabc.def.1xyz\n");
  const char* patterns[] = {
      "(a|aa)*c",    "(a+)+b",       "(a*)*b",          "(a|a)*c",         "(.*a){12}b",
      "(x+x+)+y",    "^(a+)+$",      "([a-z]+ ?)+!",    "(a|b|ab)*c",      "(a?){30}a{30}x",
      "^(([a-z])+.)+[0-9]([a-z])+$", "(a|aa)+$",   "([a-z]*)*!",
  };
  search::Options options;
  options.threads = 2;
  for (const char* pattern : patterns) {
    const ChildRun grep = RunChild({"grep", "-rlE", "-e", pattern, dir.Path()});
    if (!grep.started) GTEST_SKIP() << "grep cannot be run";
    std::set<std::string> byGrep;
    std::istringstream lines(grep.output);
    for (std::string line; std::getline(lines, line);) byGrep.insert(line.substr(dir.Path().size() + 1));
    const Result r = SearchIn(dir.Path(), pattern, true, options);
    std::set<std::string> byUs;
    for (const auto& n : r.notes) byUs.insert(n.note);
    EXPECT_EQ(byUs, byGrep) << pattern;
    EXPECT_FALSE(byUs.empty()) << pattern;
  }
}

// Any term, however broken, is taken or refused with a place inside it, and
// a pattern taken matches without reaching outside the text.
TEST(Pattern, AnyTermIsTakenOrRefusedSafely) {
  const std::vector<std::string> pieces = {
      "(", ")", "[", "]", "^", "$", "\\", "*", "+", "?", "{", "}", ",", "|", ".", "-", ":", "=", "!", "<",
      ">", "P", "Q", "E", "d", "W", "s", "w", "1", "2", "a", "灯", "\U0002000B", "[:alpha:]", "(?", "\\p{Han}",
      "{2,3}", "\\Q", "\\E", "[^", "(?<n>", "\\x{41}", "'", "#", "&"};
  std::mt19937 random(20261218);
  const std::string text = "aa 灯台守\nline 12 a-b [x] (y) \U0002000B\n";
  for (int round = 0; round < 20000; ++round) {
    std::string term;
    const int n = 1 + int(random() % 8);
    for (int k = 0; k < n; ++k) term += pieces[random() % pieces.size()];
    PatternError error;
    const auto p = search::Pattern::Make(term, round % 5 != 0, &error);
    if (!p) {
      const std::size_t chars = notefile::CountChars(term) + 1;  // one beyond the BMP counts two units
      EXPECT_TRUE(error.position == std::string::npos || error.position < chars) << term;
      continue;
    }
    for (const auto& m : Matches(*p, text)) EXPECT_NE(text.find(m), std::string::npos) << term;
  }
}

// Searching a notebook: what is found (case, full-width letters, CP932 notes),
// what is skipped (undecodable notes, hidden names, links out of the notebook,
// pipes), where each hit says it is, stopping and the cap on hits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "note/NoteFile.h"
#include "search/NotebookSearch.h"
#include "support/TempDir.h"

namespace {

struct Result {
  std::vector<search::Hit> hits;
  search::Counts counts;
  int emits = 0;
};

Result SearchIn(const std::string& root, std::string_view term, search::Options options = {}) {
  Result r;
  std::atomic<bool> stop{false};
  const search::PlainMatcher matcher(term);
  r.counts = search::Search(root, matcher, stop, [&](std::vector<search::Hit>&& hits,
                                                      const search::Counts&) {
    ++r.emits;
    for (auto& h : hits) r.hits.push_back(std::move(h));
  }, options);
  return r;
}

std::vector<std::string> Notes(const Result& r) {
  std::vector<std::string> notes;
  for (const auto& h : r.hits) notes.push_back(h.note + ":" + std::to_string(h.line));
  return notes;
}

std::string Cp932(std::string_view utf8) { return *notefile::Utf8ToCp932(utf8); }

}  // namespace

TEST(PlainMatcher, MatchesWithoutRegardToCaseInEveryScriptTheProgramLowers) {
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
      {"灯台ABC", "灯台abcの", true},                   // Japanese and letters together
      {"ｌｉｇｈｔ", "ＬＩＧＨＴ house", true},
  };
  for (const auto& c : cases) {
    std::vector<search::Span> spans;
    search::PlainMatcher(c.term).Find(c.text, [&](search::Span s) {
      spans.push_back(s);
      return s.begin + s.size;
    });
    EXPECT_EQ(!spans.empty(), c.found) << c.term << " in " << c.text;
  }
}

TEST(FindInText, GivesLineNumberLinePositionAndLengthAsTheBoxCounts) {
  // "é" is two bytes and one UTF-16 unit; "𝄞" four bytes and two units.
  const std::string text = "first line\nsecond é𝄞 Term here and term again\nterm";
  std::vector<search::Hit> hits;
  search::FindInText(text, search::PlainMatcher("TERM"), 100,
                     [&](search::Hit&& h) { hits.push_back(std::move(h)); });
  ASSERT_EQ(hits.size(), 2u);  // one row per line, the first match on it
  EXPECT_EQ(hits[0].line, 2u);
  EXPECT_EQ(hits[0].text, "second é𝄞 Term here and term again");
  EXPECT_EQ(hits[0].text.substr(hits[0].inText.begin, hits[0].inText.size), "Term");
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
  std::vector<search::Hit> hits;
  search::FindInText(line, search::PlainMatcher("needle"), 100,
                     [&](search::Hit&& h) { hits.push_back(std::move(h)); });
  ASSERT_EQ(hits.size(), 1u);
  const auto& h = hits[0];
  EXPECT_TRUE(h.cutBefore);
  EXPECT_TRUE(h.cutAfter);
  EXPECT_LT(h.text.size(), 400u);
  EXPECT_TRUE(notefile::IsValidUtf8(h.text));
  EXPECT_EQ(h.text.substr(h.inText.begin, h.inText.size), "needle");
  EXPECT_EQ(h.position, 300u);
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
  const Result r = SearchIn(dir.Path(), "灯台守");
  EXPECT_EQ(Notes(r), (std::vector<std::string>{"b.txt:1", "sub/c.txt:2"}));
  EXPECT_EQ(r.counts.notes, 4u);
  EXPECT_EQ(r.counts.notesWithHits, 2u);
  EXPECT_EQ(r.counts.hits, 2u);
  EXPECT_EQ(r.counts.undecodable, 1u);
  EXPECT_EQ(r.hits[1].text, "灯台守の記録");
  EXPECT_EQ(r.hits[1].position, 4u);  // "一行目" and the line end
}

// A note is looked at undecoded first; whatever the term, that never loses a
// match the decoded note has (capitals, CR LF, a byte-order mark).
TEST(NotebookSearch, TheLookBeforeDecodingMissesNothing) {
  TempDir dir;
  dir.Write("caps.txt", "THE LIGHTHOUSE\r\nＫＥＥＰＥＲ\r\n");
  dir.Write("bom.txt", "\xEF\xBB\xBF" "灯台守\r\n");
  for (const char* term : {"lighthouse", "ｋｅｅｐｅｒ", "灯台守", "lighthouse\r"}) {
    const Result r = SearchIn(dir.Path(), term);
    EXPECT_EQ(r.hits.size(), std::string(term).find('\r') == std::string::npos ? 1u : 0u) << term;
  }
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
  EXPECT_EQ(Notes(r), (std::vector<std::string>{"alias/n.txt:1", "real/n.txt:1"}));
}

TEST(NotebookSearch, StopsWhenAskedAndKeepsAtMostTheCap) {
  TempDir dir;
  for (int i = 0; i < 30; ++i) dir.Write("n" + std::to_string(100 + i) + ".txt", "x\nx\nx\n");
  search::Options options;
  options.maxHits = 10;
  const Result capped = SearchIn(dir.Path(), "x", options);
  EXPECT_EQ(capped.hits.size(), 10u);
  EXPECT_TRUE(capped.counts.truncated);

  std::atomic<bool> stop{false};
  std::size_t seen = 0;
  const search::PlainMatcher matcher("x");
  options.maxHits = 1000;
  options.batchInterval = std::chrono::milliseconds(0);
  const search::Counts counts =
      search::Search(dir.Path(), matcher, stop, [&](std::vector<search::Hit>&& hits, const search::Counts&) {
        seen += hits.size();
        stop = true;  // after the first batch
      }, options);
  EXPECT_EQ(counts.notes, 1u);
  EXPECT_EQ(seen, 3u);
}

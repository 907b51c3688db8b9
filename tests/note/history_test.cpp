// The line diff of the history of saves: lines compared as bytes, whatever
// their ends, and hunks that turn the old text into the new.
#include "note/HistoryDiff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// ---------------------------------------------------------------- the diff

TEST(HistoryDiff, ComparesLinesAsBytesWhateverTheirEnds) {
  using history::LineKind;
  const struct {
    const char* name;
    std::string before, after;
    std::size_t added, removed;
  } cases[] = {
      {"CR LF against LF", "a\r\nb\r\n", "a\nb\n", 0, 0},
      {"no last line end", "a\nb", "a\nb\n", 0, 0},
      {"a lone CR is no line end", "a\rb\n", "a\nb\n", 2, 1},
      {"one line changed", "a\nb\nc\n", "a\nB\nc\n", 1, 1},
      {"CP932 (0x5C trail byte)", "\x95\x5c\r\n\x93\xfa\r\n", "\x95\x5c\r\n\x93\xfb\r\n", 1, 1},
      {"NUL bytes", std::string("a\0b\nc\n", 6), std::string("a\0x\nc\n", 6), 1, 1},
      {"from nothing", "", "a\nb\n", 2, 0},
      {"to nothing", "a\nb\n", "", 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const history::LineDiff diff = history::DiffLines(c.before, c.after);
    EXPECT_EQ(diff.added, c.added);
    EXPECT_EQ(diff.removed, c.removed);
    const history::LineCounts counts = history::CountChangedLines(c.before, c.after);
    EXPECT_EQ(counts.added, c.added);
    EXPECT_EQ(counts.removed, c.removed);
    EXPECT_EQ(diff.hunks.empty(), c.added + c.removed == 0);
  }

  // The hunk of one changed line among many, with one line of context: line
  // numbers on both sides, the lines' text inside the texts given.
  std::string before, after;
  for (int i = 1; i <= 10; ++i) {
    before += "line " + std::to_string(i) + "\r\n";
    after += (i == 5 ? "changed" : "line " + std::to_string(i)) + "\n";
  }
  after += "11\n";
  const history::LineDiff diff = history::DiffLines(before, after, 1);
  ASSERT_EQ(diff.hunks.size(), 2u);
  const history::DiffHunk& hunk = diff.hunks[0];
  EXPECT_EQ(hunk.oldStart, 4u);
  EXPECT_EQ(hunk.oldCount, 3u);
  EXPECT_EQ(hunk.newStart, 4u);
  ASSERT_EQ(hunk.lines.size(), 4u);
  const LineKind kinds[] = {LineKind::Kept, LineKind::Removed, LineKind::Added, LineKind::Kept};
  const char* texts[] = {"line 4", "line 5", "changed", "line 6"};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hunk.lines[i].kind, kinds[i]);
    EXPECT_EQ(hunk.lines[i].text, texts[i]);
    const std::string& source = kinds[i] == LineKind::Added ? after : before;
    EXPECT_TRUE(hunk.lines[i].text.data() >= source.data() &&
                hunk.lines[i].text.data() < source.data() + source.size());
  }
  EXPECT_EQ(hunk.lines[1].oldNumber, 5u);
  EXPECT_EQ(hunk.lines[1].newNumber, 0u);
  EXPECT_EQ(hunk.lines[2].newNumber, 5u);
  EXPECT_EQ(diff.hunks[1].lines.back().text, "11");
  EXPECT_EQ(history::DiffLines(before, after, SIZE_MAX).hunks.size(), 1u);

  // A long text with every thousandth line changed counts exactly those.
  std::string longBefore, longAfter;
  for (int i = 0; i < 100000; ++i) {
    longBefore += "row " + std::to_string(i) + "\n";
    longAfter += (i % 1000 == 0 ? "new " : "row ") + std::to_string(i) + "\n";
  }
  const history::LineCounts counts = history::CountChangedLines(longBefore, longAfter);
  EXPECT_EQ(counts.added, 100u);
  EXPECT_EQ(counts.removed, 100u);
}

TEST(HistoryDiff, HunksTurnTheOldTextIntoTheNew) {
  using history::LineKind;
  // The lines of a text as the diff compares them.
  const auto linesOf = [](const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t lf = text.find('\n', pos);
      std::size_t end = lf == std::string::npos ? text.size() : lf;
      lines.push_back(text.substr(pos, end - pos - (end > pos && lf != std::string::npos &&
                                                     text[end - 1] == '\r')));
      pos = lf == std::string::npos ? text.size() : lf + 1;
    }
    return lines;
  };
  std::mt19937 random(11);
  const char* words[] = {"a", "b", "c", "", "\x95\x5c"};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Texts of a few lines from few words, so that lines repeat; line ends
    // mixed, the last one sometimes missing; the new text an edit of the old.
    std::vector<std::string> base;
    for (std::size_t n = random() % 12; n > 0; --n) base.push_back(words[random() % 5]);
    std::vector<std::string> edited = base;
    for (std::size_t edits = random() % 4; edits > 0; --edits) {
      const std::size_t at = edited.empty() ? 0 : random() % (edited.size() + 1);
      if (random() % 2 == 0 && at < edited.size())
        edited.erase(edited.begin() + static_cast<long>(at));
      else
        edited.insert(edited.begin() + static_cast<long>(at), words[random() % 5]);
    }
    const auto join = [&random](const std::vector<std::string>& lines) {
      std::string text;
      for (std::size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 == lines.size() && random() % 3 == 0 ? ""
                            : random() % 2 ? "\r\n" : "\n");
      return text;
    };
    const std::string before = join(base), after = join(edited);
    const std::size_t context = random() % 3;
    const history::LineDiff diff = history::DiffLines(before, after, context);
    // Applying the hunks to the old lines gives the new ones.
    const std::vector<std::string> oldLines = linesOf(before);
    std::vector<std::string> made;
    std::size_t next = 1;  // the next old line to copy
    std::size_t added = 0, removed = 0;
    for (const history::DiffHunk& hunk : diff.hunks) {
      const std::size_t first = hunk.oldCount == 0 ? hunk.oldStart + 1 : hunk.oldStart;
      ASSERT_GE(first, next);
      for (; next < first; ++next) made.push_back(oldLines[next - 1]);
      for (const history::DiffLine& line : hunk.lines) {
        if (line.kind == LineKind::Added) {
          ++added;
          EXPECT_EQ(line.newNumber, made.size() + 1);
          made.emplace_back(line.text);
          continue;
        }
        ASSERT_EQ(line.oldNumber, next);
        ASSERT_LE(next, oldLines.size());
        EXPECT_EQ(line.text, oldLines[next - 1]);
        ++next;
        if (line.kind == LineKind::Kept) {
          EXPECT_EQ(line.newNumber, made.size() + 1);
          made.emplace_back(line.text);
        } else {
          ++removed;
        }
      }
    }
    for (; next <= oldLines.size(); ++next) made.push_back(oldLines[next - 1]);
    EXPECT_EQ(made, linesOf(after));
    EXPECT_EQ(diff.added, added);
    EXPECT_EQ(diff.removed, removed);
    const history::LineCounts counts = history::CountChangedLines(before, after);
    EXPECT_EQ(counts.added, added);
    EXPECT_EQ(counts.removed, removed);
  }
}

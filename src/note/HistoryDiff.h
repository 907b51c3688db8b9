#pragma once
// The differences between two versions of a note, line by line, for the
// history's list (lines added and removed) and its view of one version against
// the text in the box. Lines are compared as bytes, so UTF-8 and CP932 notes
// alike; a line ends at LF, a CR right before the LF belongs to the line end,
// and how a line ends (CR LF, LF, or nothing at the end of the text) is no
// difference: the box's text has LF where the file may have CR LF. Plain C++.
#include <cstddef>
#include <string_view>
#include <vector>

namespace history {

enum class LineKind { Kept, Removed, Added };

struct DiffLine {
  LineKind kind = LineKind::Kept;
  // 1-based line numbers in the old and the new text; 0 on the side the line
  // is not in (an added line has no old number, a removed one no new number).
  std::size_t oldNumber = 0;
  std::size_t newNumber = 0;
  // The line without its end, inside the text it comes from (old for kept and
  // removed lines, new for added ones): valid while that text is.
  std::string_view text;
};

// A run of changes with the kept lines around it.
struct DiffHunk {
  std::size_t oldStart = 0, oldCount = 0;  // as in a unified diff's hunk header
  std::size_t newStart = 0, newCount = 0;
  std::vector<DiffLine> lines;
};

struct LineDiff {
  std::vector<DiffHunk> hunks;
  std::size_t added = 0;
  std::size_t removed = 0;
};

// The hunks turning oldText into newText, each with up to `context` kept lines
// before and after its changes (hunks whose context would touch are one), and
// the count of lines added and removed.
LineDiff DiffLines(std::string_view oldText, std::string_view newText, std::size_t context = 3);

struct LineCounts {
  std::size_t added = 0;
  std::size_t removed = 0;
};
// Only the counts of DiffLines, without building the hunks.
LineCounts CountChangedLines(std::string_view oldText, std::string_view newText);
// The number of lines of a text (a last line without a line end counts).
std::size_t CountLines(std::string_view text);

}  // namespace history

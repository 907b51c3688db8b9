#include "note/HistoryDiff.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "note/HistoryGit.h"

// The diff itself is libgit2's (git_diff_buffers: git's xdiff, Myers with
// git's heuristics, memory linear in the lines). We hand it the part of both
// texts that differs, every line ended by a plain LF, so that CR LF against LF
// and a missing last line end make no difference, and map its line numbers
// back to the lines of the texts we were given.

namespace history {
namespace {

// The part of two texts that differs, in whole lines: the lines both start
// with and end with, byte for byte, are left out but for `context` of them on
// each side, so that a line changed in a 16 MB note costs a comparison of
// bytes rather than a diff of every line.
struct Middle {
  std::string_view before, after;
  std::size_t skippedLines = 0;  // left out at the start, the same in both
};

Middle Trim(std::string_view a, std::string_view b, std::size_t context) {
  const std::size_t limit = std::min(a.size(), b.size());
  const std::size_t common =
      static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + static_cast<long>(limit),
                                             b.begin())
                                   .first -
                               a.begin());
  if (common == a.size() && common == b.size()) return {{}, {}, 0};
  // Back to the start of its line, then `context` lines more.
  const auto lineStart = [&a](std::size_t pos) {
    while (pos > 0 && a[pos - 1] != '\n') --pos;
    return pos;
  };
  std::size_t start = lineStart(common);
  for (std::size_t i = 0; i < context && start > 0; ++i) start = lineStart(start - 1);

  // The same from the end, not into what the start left out.
  const std::size_t room = limit - start;
  std::size_t same = static_cast<std::size_t>(
      std::mismatch(a.rbegin(), a.rbegin() + static_cast<long>(room), b.rbegin()).first -
      a.rbegin());
  std::size_t endA = a.size() - same, endB = b.size() - same;
  const auto lineStartIn = [](std::string_view text, std::size_t pos) {
    return pos == 0 || text[pos - 1] == '\n';
  };
  // Whole lines only: the common end starts after a line end in both texts.
  if (!lineStartIn(a, endA) || !lineStartIn(b, endB)) {
    const std::size_t lf = a.find('\n', endA);
    const std::size_t next = lf == std::string_view::npos ? a.size() : lf + 1;
    endB += next - endA;
    endA = next;
  }
  for (std::size_t i = 0; i < context && endA < a.size(); ++i) {
    const std::size_t lf = a.find('\n', endA);
    const std::size_t next = lf == std::string_view::npos ? a.size() : lf + 1;
    endB += next - endA;
    endA = next;
  }
  return {a.substr(start, endA - start), b.substr(start, endB - start),
          static_cast<std::size_t>(std::count(a.begin(), a.begin() + static_cast<long>(start), '\n'))};
}

// A text as the diff sees it: each line followed by one LF. keep: also the
// lines themselves (without their ends) inside the original text.
struct Prepared {
  std::string_view text;  // what the diff reads: the original or `own`
  std::string own;
  std::vector<std::string_view> lines;
};

void Prepare(std::string_view text, bool keepLines, Prepared& out) {
  // Most texts need no copy: no CR anywhere and an LF at the end.
  const bool asIs =
      text.find('\r') == std::string_view::npos && (text.empty() || text.back() == '\n');
  if (!asIs) out.own.reserve(text.size() + 1);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    const std::size_t contentEnd =
        lf != std::string_view::npos && end > pos && text[end - 1] == '\r' ? end - 1 : end;
    const std::string_view line = text.substr(pos, contentEnd - pos);
    if (!asIs) {
      out.own.append(line);
      out.own += '\n';
    }
    if (keepLines) out.lines.push_back(line);
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  out.text = asIs ? text : std::string_view(out.own);
}

git_diff_options Options(std::size_t context) {
  git_diff_options options;
  git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
  // A NUL byte does not make a note binary: its lines are compared all the same.
  options.flags = GIT_DIFF_FORCE_TEXT;
  options.max_size = -1;
  options.context_lines = static_cast<std::uint32_t>(std::min<std::size_t>(context, 1u << 30));
  return options;
}

struct Collect {
  LineDiff* result;
  const Prepared* before;
  const Prepared* after;
  std::size_t skipped;
};

int OnHunk(const git_diff_delta*, const git_diff_hunk* hunk, void* payload) {
  auto& c = *static_cast<Collect*>(payload);
  DiffHunk h;
  h.oldStart = static_cast<std::size_t>(hunk->old_start) + c.skipped;
  h.oldCount = static_cast<std::size_t>(hunk->old_lines);
  h.newStart = static_cast<std::size_t>(hunk->new_start) + c.skipped;
  h.newCount = static_cast<std::size_t>(hunk->new_lines);
  c.result->hunks.push_back(std::move(h));
  return 0;
}

int OnLine(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* payload) {
  auto& c = *static_cast<Collect*>(payload);
  if (c.result->hunks.empty()) return 0;
  DiffLine l;
  switch (line->origin) {
    case GIT_DIFF_LINE_CONTEXT: l.kind = LineKind::Kept; break;
    case GIT_DIFF_LINE_DELETION: l.kind = LineKind::Removed; break;
    case GIT_DIFF_LINE_ADDITION: l.kind = LineKind::Added; break;
    default: return 0;  // the end-of-file markers: every line ends here
  }
  const std::vector<std::string_view>& lines =
      l.kind == LineKind::Added ? c.after->lines : c.before->lines;
  const int number = l.kind == LineKind::Added ? line->new_lineno : line->old_lineno;
  if (number >= 1 && static_cast<std::size_t>(number) <= lines.size())
    l.text = lines[static_cast<std::size_t>(number) - 1];
  if (line->old_lineno > 0) l.oldNumber = static_cast<std::size_t>(line->old_lineno) + c.skipped;
  if (line->new_lineno > 0) l.newNumber = static_cast<std::size_t>(line->new_lineno) + c.skipped;
  if (l.kind == LineKind::Added) ++c.result->added;
  if (l.kind == LineKind::Removed) ++c.result->removed;
  c.result->hunks.back().lines.push_back(l);
  return 0;
}

int CountHunk(const git_diff_delta*, const git_diff_hunk* hunk, void* payload) {
  auto& counts = *static_cast<LineCounts*>(payload);
  // Without context a hunk's old lines are all removed and its new ones added.
  counts.removed += static_cast<std::size_t>(hunk->old_lines);
  counts.added += static_cast<std::size_t>(hunk->new_lines);
  return 0;
}

}  // namespace

LineDiff DiffLines(std::string_view oldText, std::string_view newText, std::size_t context) {
  git::Init();
  const Middle middle = Trim(oldText, newText, context);
  Prepared before, after;
  Prepare(middle.before, true, before);
  Prepare(middle.after, true, after);
  LineDiff result;
  Collect collect{&result, &before, &after, middle.skippedLines};
  const git_diff_options options = Options(context);
  if (git_diff_buffers(before.text.data(), before.text.size(), nullptr, after.text.data(),
                       after.text.size(), nullptr, &options, nullptr, nullptr, OnHunk, OnLine,
                       &collect) < 0) {
    // Only memory can fail here: show every line as changed rather than none.
    result = {};
    DiffHunk all;
    const std::size_t first = middle.skippedLines + 1;
    all.oldStart = before.lines.empty() ? first - 1 : first;
    all.oldCount = before.lines.size();
    all.newStart = after.lines.empty() ? first - 1 : first;
    all.newCount = after.lines.size();
    for (std::size_t i = 0; i < before.lines.size(); ++i)
      all.lines.push_back({LineKind::Removed, first + i, 0, before.lines[i]});
    for (std::size_t i = 0; i < after.lines.size(); ++i)
      all.lines.push_back({LineKind::Added, 0, first + i, after.lines[i]});
    result.removed = all.oldCount;
    result.added = all.newCount;
    if (!all.lines.empty()) result.hunks.push_back(std::move(all));
  }
  return result;
}

LineCounts CountChangedLines(std::string_view oldText, std::string_view newText) {
  git::Init();
  const Middle middle = Trim(oldText, newText, 0);
  Prepared before, after;
  Prepare(middle.before, false, before);
  Prepare(middle.after, false, after);
  LineCounts counts;
  const git_diff_options options = Options(0);
  if (git_diff_buffers(before.text.data(), before.text.size(), nullptr, after.text.data(),
                       after.text.size(), nullptr, &options, nullptr, nullptr, CountHunk, nullptr,
                       &counts) < 0)
    counts = {CountLines(middle.after), CountLines(middle.before)};
  return counts;
}

std::size_t CountLines(std::string_view text) {
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n';
  if (!text.empty() && text.back() != '\n') ++lines;
  return lines;
}

}  // namespace history

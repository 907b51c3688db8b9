#include "ops/SearchResult.h"

#include <QTextCursor>
#include <limits>
#include <utility>

#include "note/NoteFile.h"
#include "platform/QtBytes.h"
#include "search/NotebookSearch.h"
#include "text/CQLTextBox.h"
#include "text/NoteDocument.h"

namespace {

// Whether the box holds the very text the result was found in.
bool SameText(const NoteDocument& document, const SearchResult& r) {
  const QTextDocument* text = document.Text();
  if (r.document) return r.document == text && text->revision() == r.revision;
  return !document.IsModified() && document.File().Identity().file.SameContentsAs(r.file);
}

bool Holds(QTextDocument* text, int position, int length, const QString& match) {
  if (position < 0 || position + length > text->characterCount() - 1) return false;
  QTextCursor c(text);
  c.setPosition(position);
  c.setPosition(position + length, QTextCursor::KeepAnchor);
  return c.selectedText() == match;
}

}  // namespace

bool ShowResult(CQLTextBox& box, const SearchResult& r) {
  NoteDocument& document = box.Document();
  QTextDocument* text = document.Text();
  if (SameText(document, r) && Holds(text, r.position, r.length, r.match)) {
    box.SelectRange(r.position, r.length);
    return true;
  }
  // Another text: its matches, never the old offsets. Lines typed or
  // deleted above move the line, so its words count first.
  const std::string now = qtbytes::ToUtf8(document.WithLineEnds(text->toRawText(), QStringLiteral("\n")));
  bool found = false;
  search::Hit best;
  std::pair<int, std::size_t> bestScore{3, 0};  // (how unlike the line, how far), least first
  if (r.pattern) {
    search::FindInText(now, *r.pattern, std::numeric_limits<std::size_t>::max(), [&](search::Hit&& h) {
      const int unlike = h.text == r.lineText                                       ? 0
                         : !r.lineText.empty() && (h.text.find(r.lineText) != std::string::npos ||
                                                   r.lineText.find(h.text) != std::string::npos)
                             ? 1
                             : 2;
      const std::pair<int, std::size_t> score{unlike, h.line > r.line ? h.line - r.line : r.line - h.line};
      if (!found || score < bestScore) {
        bestScore = score;
        best = std::move(h);
        found = true;
      }
    });
  }
  if (found) {
    box.SelectRange(int(best.position), int(best.length));
    return true;
  }
  // Nothing matches any more: the caret goes to the start of that line.
  std::size_t at = 0;
  for (std::size_t line = 1; line < r.line; ++line) {
    const std::size_t nl = now.find('\n', at);
    if (nl == std::string::npos) break;
    at = nl + 1;
  }
  box.SelectRange(int(notefile::CountChars(std::string_view(now).substr(0, at))), 0);
  return false;
}

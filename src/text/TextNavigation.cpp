#include "text/TextNavigation.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace textnav {

Found FindNext(const QTextDocument& text, int selectionStart, int selectionEnd, const QString& term,
               bool pattern, bool backward) {
  if (term.isEmpty()) return {};
  const QTextDocument::FindFlags flags =
      backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  const QRegularExpression expression(
      term, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  if (pattern && !expression.isValid()) return {};
  auto find = [&](const QTextCursor& from) {
    return pattern ? text.find(expression, from, flags) : text.find(term, from, flags);
  };
  // Forward from the end of the selection, backward from its start.
  QTextCursor from(const_cast<QTextDocument*>(&text));
  from.setPosition(backward ? selectionStart : selectionEnd);
  QTextCursor found = find(from);
  Found result{Found::Here};
  if (found.isNull()) {
    from.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    found = find(from);
    result.kind = Found::Wrapped;
  }
  if (found.isNull() || !found.hasSelection()) return {};
  result.start = found.selectionStart();
  result.end = found.selectionEnd();
  return result;
}

int LineBelow(QTextDocument& text, int moving) {
  QAbstractTextDocumentLayout* layout = text.documentLayout();
  QTextBlock block = text.findBlock(moving);
  if (!block.isValid()) return -1;
  layout->blockBoundingRect(block);  // lays the paragraph out if it is not yet
  QTextLayout* lines = block.layout();
  const int rel = moving - block.position();
  const QTextLine line = lines->lineForTextPosition(rel);
  if (!line.isValid()) return -1;
  const qreal x = line.cursorToX(rel);
  QTextBlock nextBlock = block;
  QTextLine next;
  if (line.lineNumber() + 1 < lines->lineCount()) {
    next = lines->lineAt(line.lineNumber() + 1);
  } else {
    nextBlock = block.next();
    while (nextBlock.isValid() && !nextBlock.isVisible()) nextBlock = nextBlock.next();
    if (!nextBlock.isValid()) return -1;
    layout->blockBoundingRect(nextBlock);
    if (nextBlock.layout()->lineCount() == 0) return -1;
    next = nextBlock.layout()->lineAt(0);
  }
  return nextBlock.position() + next.xToCursor(x);
}

Line LineAround(const QTextDocument& text, int p) {
  const QTextBlock block = text.findBlock(p);
  const QString line = block.text();
  const int at = p - block.position();
  const int start = at == 0 ? 0 : int(line.lastIndexOf(QChar(0x2028), at - 1)) + 1;
  int end = int(line.indexOf(QChar(0x2028), at));
  if (end < 0) end = int(line.size());
  return {block.position() + start,
          std::min(block.position() + end + 1, text.characterCount() - 1)};
}

}  // namespace textnav

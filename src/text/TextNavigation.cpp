/*
 * Works out where a selection should go without changing the text or keeping state between calls.
 * A search joins whole paragraphs into chunks, matches each chunk as UTF-8 and maps the byte
 * offsets back to document positions, going first away from the selection and then round from the
 * other end. The step to the line below depends on the layout and may force it, while the lookup
 * of the line around a position reads the text alone.
 */
#include "text/TextNavigation.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/QtBytes.h"
#include "search/Pattern.h"

namespace textnav {

namespace {

// Whole paragraphs of about this many characters are matched at once.
constexpr int kChunk = 64 * 1024;

struct Match {
  int start, end;
};

// The matches in the paragraphs first to last, as positions of the text.
std::vector<Match> MatchesIn(const QTextBlock& first, const QTextBlock& last, const search::Pattern& pattern) {
  QString joined;
  for (QTextBlock b = first;; b = b.next()) {
    joined += b.text();
    if (b == last || !b.next().isValid()) break;
    joined += QLatin1Char('\n');
  }
  // The lines joined in one paragraph of a long note are lines too.
  joined.replace(QChar(0x2028), QLatin1Char('\n'));
  const std::string utf8 = qtbytes::ToUtf8(joined);
  // One cursor walks the text forward in both counts as the matches come.
  std::size_t byte = 0;
  int unit = 0;
  auto toUnit = [&](std::size_t target) {
    while (byte < target && byte < utf8.size()) {
      const auto b = static_cast<unsigned char>(utf8[byte]);
      const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      // Positions count UTF-16 units, where a four-byte character takes two: in "a", an emoji and
      // "b", byte 5 is unit 3.
      unit += n == 4 ? 2 : 1;
      byte += n;
    }
    return first.position() + unit;
  };
  std::vector<Match> found;
  search::Span m;
  // Going on from the end of each match keeps the targets given to toUnit in rising order, which
  // it needs because it cannot step back.
  for (std::size_t at = 0; at < utf8.size() && pattern.Next(utf8, at, utf8.size(), m); at = m.begin + m.size) {
    const int start = toUnit(m.begin);
    found.push_back({start, toUnit(m.begin + m.size)});
  }
  return found;
}

QTextBlock ChunkEnd(QTextBlock b) {
  // A paragraph is never split, so one longer than kChunk forms a chunk alone. The length of a
  // block includes its paragraph end.
  for (int size = b.length(); size < kChunk && b.next().isValid(); size += b.length()) b = b.next();
  return b;
}

QTextBlock ChunkStart(QTextBlock b) {
  for (int size = b.length(); size < kChunk && b.previous().isValid(); size += b.length()) b = b.previous();
  return b;
}

}  // namespace

Found FindNext(const QTextDocument& text, int selectionStart, int selectionEnd,
               const search::Pattern& pattern, bool backward) {
  QTextBlock at = text.findBlock(backward ? selectionStart : selectionEnd);
  if (!at.isValid()) at = text.lastBlock();
  if (!backward) {
    for (QTextBlock b = at; b.isValid();) {
      const QTextBlock e = ChunkEnd(b);
      for (const Match& m : MatchesIn(b, e, pattern))
        if (m.start >= selectionEnd) return {Found::Here, m.start, m.end};
      b = e.next();
    }
    // Reached only when nothing starts at or after selectionEnd, so the first match from the top
    // is the answer. The paragraph of the selection is searched again, since a match may lie
    // earlier in it.
    for (QTextBlock b = text.firstBlock(); b.isValid();) {
      const QTextBlock e = ChunkEnd(b);
      const std::vector<Match> found = MatchesIn(b, e, pattern);
      if (!found.empty()) return {Found::Wrapped, found.front().start, found.front().end};
      if (e.blockNumber() >= at.blockNumber()) break;
      b = e.next();
    }
    return {};
  }
  // Chunks are taken upwards, but matches inside one are still found top down, so the list is read
  // from its back.
  for (QTextBlock e = at; e.isValid();) {
    const QTextBlock b = ChunkStart(e);
    const std::vector<Match> found = MatchesIn(b, e, pattern);
    for (auto m = found.rbegin(); m != found.rend(); ++m)
      if (m->start < selectionStart) return {Found::Here, m->start, m->end};
    e = b.previous();
  }
  for (QTextBlock e = text.lastBlock(); e.isValid();) {
    const QTextBlock b = ChunkStart(e);
    const std::vector<Match> found = MatchesIn(b, e, pattern);
    if (!found.empty()) return {Found::Wrapped, found.back().start, found.back().end};
    if (b.blockNumber() <= at.blockNumber()) break;
    e = b.previous();
  }
  return {};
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
    // Hidden paragraphs have no line to land on and are passed over.
    nextBlock = block.next();
    while (nextBlock.isValid() && !nextBlock.isVisible()) nextBlock = nextBlock.next();
    if (!nextBlock.isValid()) return -1;
    layout->blockBoundingRect(nextBlock);
    if (nextBlock.layout()->lineCount() == 0) return -1;
    next = nextBlock.layout()->lineAt(0);
  }
  // xToCursor counts from the start of the paragraph, hence the added block position.
  return nextBlock.position() + next.xToCursor(x);
}

Line LineAround(const QTextDocument& text, int p) {
  const QTextBlock block = text.findBlock(p);
  const QString line = block.text();
  const int at = p - block.position();
  // At 0 the search is skipped, because lastIndexOf takes -1 as the last character and would look
  // through the whole paragraph.
  const int start = at == 0 ? 0 : int(line.lastIndexOf(QChar(0x2028), at - 1)) + 1;
  int end = int(line.indexOf(QChar(0x2028), at));
  if (end < 0) end = int(line.size());
  // With "ab", U+2028, "cd" at position 10, p = 11 gives 10 to 13 and p = 14 gives 13 to 16. If
  // that paragraph is the last, the end is held to 15, the last position a cursor can take.
  return {block.position() + start,
          std::min(block.position() + end + 1, text.characterCount() - 1)};
}

}  // namespace textnav

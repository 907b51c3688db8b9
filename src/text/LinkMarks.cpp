#include "text/LinkMarks.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "text/CQLTextBox.h"
#include "text/NoteDocument.h"

void LinkMarks::Schedule() {
  if (pending_ || updating_) return;
  pending_ = true;
  QMetaObject::invokeMethod(
      &box_, [this] { UpdateIfPending(); }, Qt::QueuedConnection);
}

void LinkMarks::Clear() {
  box_.setExtraSelections({});
  onScreen_ = false;
  pending_ = false;
}

QTextCharFormat LinkMarks::Look() const {
  QTextCharFormat look;
  look.setFontUnderline(true);
  look.setForeground(box_.palette().color(QPalette::Link));
  // A clear background: Qt draws a coloured text of a selection only where
  // no other one was drawn, and on a view scrolled to a fraction of a pixel
  // the areas of two marks on neighbouring lines of one paragraph overlap,
  // so every mark after the first of a wrapped paragraph would be dropped.
  // A selection with a background is always drawn.
  look.setBackground(Qt::transparent);
  return look;
}

QTextBlock LinkMarks::ComposingBlock() const {
  const QTextBlock block = box_.textCursor().block();
  const QTextLayout* layout = block.layout();
  return layout != nullptr && !layout->preeditAreaText().isEmpty() ? block : QTextBlock();
}

void LinkMarks::Update() {
  if (updating_) return;
  updating_ = true;
  pending_ = false;
  const LinkRanges& links = box_.Document().Links();
  QList<QTextEdit::ExtraSelection> marks;
  if (!links.Empty()) {
    // The characters on screen and a few around them; scrolling brings the
    // next ones in (the box's updateRequest).
    constexpr int kMargin = 256;
    const QRect view = box_.viewport()->rect();
    const int from = std::max(0, box_.cursorForPosition(view.topLeft()).position() - kMargin);
    const int to = box_.cursorForPosition(view.bottomRight()).position() + kMargin;
    const QTextCharFormat look = Look();
    // The paragraph of a composition draws its marks itself.
    const QTextBlock composing = ComposingBlock();
    const int composingFrom = composing.isValid() ? composing.position() : -1;
    const int composingTo = composing.isValid() ? composingFrom + composing.length() : -1;
    for (std::size_t i = links.FirstEndingAfter(from); i < links.Size(); ++i) {
      const auto r = links.At(i);
      if (r.first >= to) break;
      if (r.first < composingTo && r.second > composingFrom) continue;
      QTextEdit::ExtraSelection mark;
      mark.cursor = QTextCursor(box_.document());
      mark.cursor.setPosition(r.first);
      mark.cursor.setPosition(r.second, QTextCursor::KeepAnchor);
      mark.format = look;
      marks.append(mark);
    }
  }
  // Marks that did not change are not redrawn.
  onScreen_ = !marks.isEmpty();
  box_.setExtraSelections(marks);
  updating_ = false;
}

void LinkMarks::PaintBesideComposition(const QRegion& exposed) {
  // An input method's composition lies in its paragraph's layout, not in the
  // text. Qt draws extra selections there as if it were not, so a mark after
  // it would be drawn on the composition and the characters before the mark.
  // That paragraph's marks are drawn here instead, counted as the layout
  // counts: those after the composition move on by its length.
  const LinkRanges& links = box_.Document().Links();
  const QTextBlock block = ComposingBlock();
  if (!block.isValid() || links.Empty()) return;
  QTextLayout* layout = block.layout();
  const int start = block.position(), end = start + block.length() - 1;
  const int at = layout->preeditAreaPosition();
  const int extra = int(layout->preeditAreaText().size());
  const QTextCharFormat look = Look();
  QList<QTextLayout::FormatRange> ranges;
  for (std::size_t i = links.FirstEndingAfter(start); i < links.Size(); ++i) {
    const auto r = links.At(i);
    if (r.first >= end) break;
    int from = std::max(r.first, start) - start, to = std::min(r.second, end) - start;
    if (from >= at) from += extra;
    if (to > at) to += extra;  // a composition inside a link is part of it
    ranges.append(QTextLayout::FormatRange{from, to - from, look});
  }
  if (ranges.isEmpty()) return;
  const QPointF offset =
      box_.blockBoundingGeometry(block).translated(box_.contentOffset()).topLeft();
  QRegion area;
  for (const QTextLayout::FormatRange& range : ranges) {
    for (int n = 0; n < layout->lineCount(); ++n) {
      const QTextLine line = layout->lineAt(n);
      const int from = std::max(range.start, line.textStart());
      const int to = std::min(range.start + range.length, line.textStart() + line.textLength());
      if (from >= to) continue;
      const qreal x1 = line.cursorToX(from), x2 = line.cursorToX(to);
      area += QRectF(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height())
                  .translated(offset)
                  .toAlignedRect();
    }
  }
  area &= exposed;
  if (area.isEmpty()) return;
  // The mark's characters anew, in the link's look, over the plain ones.
  QPainter painter(box_.viewport());
  painter.setClipRegion(area);
  for (const QRect& rect : area) painter.fillRect(rect, box_.palette().color(QPalette::Base));
  layout->draw(&painter, offset, ranges, area.boundingRect());
}

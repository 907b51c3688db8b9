/*
 * Shows a line diff of two texts, or one numbered text, in a read-only editor with a painted
 * margin of line numbers and signs. ShowDiff and ShowText both reset the view, build one string
 * with a block per line, set it at once and then size the margin. ShowDiff also stores each line's
 * numbers and kind in its block format, and the margin reads them back when it paints, so no list
 * of lines is kept beside the document. The highest line number and the text mode flag decide the
 * margin's width, so both must be settled before UpdateMargin runs.
 */
#include "text/DiffView.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

#include "note/HistoryDiff.h"
#include "platform/ModalDialog.h"

using namespace DiffBlock;

namespace {

constexpr int kPad = 4;  // between the margin's columns, in pixels

// Kept has no colour of its own and yields an invalid QColor; ShowDiff leaves such lines before it
// asks for one.
QColor Background(Kind kind) {
  switch (kind) {
    case Kind::Removed: return QColor(0xff, 0xeb, 0xe9);
    case Kind::Added: return QColor(0xe6, 0xff, 0xec);
    case Kind::Header: return QColor(0xea, 0xee, 0xf2);
    case Kind::Kept: break;
  }
  return {};
}

// The margin beside a line: a shade stronger than the line itself.
QColor MarginBackground(Kind kind) {
  switch (kind) {
    case Kind::Removed: return QColor(0xff, 0xd7, 0xd5);
    case Kind::Added: return QColor(0xcc, 0xff, 0xd8);
    case Kind::Header: return QColor(0xdd, 0xe3, 0xea);
    case Kind::Kept: break;
  }
  return {};
}

// A line as one block of the document: characters the document would take as
// the end of a block (CR, U+2029, and the frame marks U+FDD0 and U+FDD1) are
// shown as U+FFFD, so that every line stays one block and its numbers right.
void AppendLine(QString& out, std::string_view line) {
  // LF is not replaced here, so the caller must have split the text at it. Each replacement swaps
  // one UTF-16 unit for one, which keeps the length.
  const qsizetype from = out.size();
  out += QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  for (qsizetype i = from; i < out.size(); ++i) {
    const char16_t c = out[i].unicode();
    if (c == u'\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1) out[i] = QChar::ReplacementCharacter;
  }
}

QString HunkHeader(const history::DiffHunk& hunk) {
  std::size_t oldLine = hunk.oldStart, newLine = hunk.newStart;
  const auto firstOld = std::find_if(hunk.lines.begin(), hunk.lines.end(),
                                     [](const history::DiffLine& l) { return l.oldNumber > 0; });
  const auto firstNew = std::find_if(hunk.lines.begin(), hunk.lines.end(),
                                     [](const history::DiffLine& l) { return l.newNumber > 0; });
  if (firstOld != hunk.lines.end()) oldLine = firstOld->oldNumber;
  if (firstNew != hunk.lines.end()) newLine = firstNew->newNumber;
  if (oldLine == newLine) return QStringLiteral("@@ %1 行目").arg(oldLine);
  return QStringLiteral("@@ %1 → %2 行目").arg(oldLine).arg(newLine);
}

}  // namespace

// Hands its painting back to the view, which knows the blocks and where they lie. As a child
// widget it is destroyed with the view, so the raw pointer does not outlive its target.
class DiffView::Margin : public QWidget {
 public:
  explicit Margin(DiffView* view) : QWidget(view), view(view) {}
  QSize sizeHint() const override { return {view->MarginWidth(), 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override { view->PaintMargin(event); }

 private:
  DiffView* view;
};

DiffView::DiffView(QWidget* parent) : QPlainTextEdit(parent), margin(new Margin(this)) {
  setObjectName(QStringLiteral("diffView"));
  setAccessibleName(QStringLiteral("差分"));
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setTabChangesFocus(true);
  // The formatting edits in ShowDiff would otherwise be recorded as undo steps.
  document()->setUndoRedoEnabled(false);
  // Keeps the margin level with the text: on a scroll its pixels are shifted and just the
  // uncovered strip is painted anew, otherwise the same rows as in the text are repainted.
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
    if (dy != 0)
      margin->scroll(0, dy);
    else
      margin->update(0, rect.y(), margin->width(), rect.height());
  });
  UpdateMargin();
}

// Leaves the margin's width as it was: each caller runs UpdateMargin once it knows the new largest
// number.
void DiffView::Clear() {
  textMode = false;
  largestNumber = 0;
  setPlaceholderText(QString());
  clear();
}

void DiffView::ShowDiff(std::string_view oldText, std::string_view newText) {
  Clear();
  const history::LineDiff diff = history::DiffLines(oldText, newText, 3);
  if (diff.hunks.empty()) {
    setPlaceholderText(QStringLiteral("違いはありません。"));
    UpdateMargin();
    return;
  }
  // The whole text goes in at once, which lays out far faster than a block
  // inserted per line; the formats of the lines that are not kept follow.
  QString all;
  // One entry per block, in order: entry i belongs to block i. A hunk of two lines adds three
  // entries, its header included.
  std::vector<Kind> kinds;
  std::vector<Numbers> numbers;
  for (const history::DiffHunk& hunk : diff.hunks) {
    // A line end before the very first header would open an empty block and shift every format by
    // one line.
    if (!kinds.empty()) all += QLatin1Char('\n');
    all += HunkHeader(hunk);
    kinds.push_back(Kind::Header);
    numbers.push_back({});
    for (const history::DiffLine& line : hunk.lines) {
      all += QLatin1Char('\n');
      AppendLine(all, line.text);
      kinds.push_back(line.kind == history::LineKind::Removed ? Kind::Removed
                      : line.kind == history::LineKind::Added ? Kind::Added
                                                              : Kind::Kept);
      numbers.push_back({line.oldNumber, line.newNumber});
      largestNumber = std::max({largestNumber, line.oldNumber, line.newNumber});
    }
  }
  setPlainText(all);

  QTextCursor cursor(document());
  // Grouped into one edit, the format changes are laid out together at the end instead of one by
  // one.
  cursor.beginEditBlock();
  QTextBlock block = document()->begin();
  for (std::size_t i = 0; i < kinds.size() && block.isValid(); ++i, block = block.next()) {
    // The numbers live in the line's own format, where the margin and any
    // reader of the document find them.
    QTextBlockFormat format;
    // The cast picks one of QVariant's integer constructors; a std::size_t that is unsigned long
    // matches none of them exactly.
    format.setProperty(kOldNumberProperty, static_cast<qulonglong>(numbers[i].oldNumber));
    format.setProperty(kNewNumberProperty, static_cast<qulonglong>(numbers[i].newNumber));
    cursor.setPosition(block.position());
    // Kept lines store their numbers but no kind, which KindOf reads as Kept, and their text stays
    // in the palette's colour.
    if (kinds[i] == Kind::Kept) {
      cursor.setBlockFormat(format);
      continue;
    }
    format.setProperty(kKindProperty, static_cast<int>(kinds[i]));
    format.setBackground(Background(kinds[i]));
    cursor.setBlockFormat(format);
    // Dark text on the light backgrounds, whatever the palette's text colour.
    QTextCharFormat chars;
    chars.setForeground(kinds[i] == Kind::Header ? QColor(0x57, 0x60, 0x6a) : QColor(Qt::black));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(chars);
    cursor.clearSelection();
  }
  cursor.endEditBlock();
  moveCursor(QTextCursor::Start);
  UpdateMargin();
}

void DiffView::ShowText(std::string_view text) {
  Clear();
  textMode = true;
  if (text.empty()) {
    setPlaceholderText(QStringLiteral("このノートは空です。"));
    UpdateMargin();
    return;
  }
  // The line end of the last line opens no line of its own.
  if (text.back() == '\n') text.remove_suffix(1);
  // A text that was a lone LF is empty by now, and back() must not be called on an empty view.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  QString all;
  // UTF-8 never needs more UTF-16 units than it has bytes, so this is enough for the whole text.
  all.reserve(static_cast<qsizetype>(text.size()));
  // "a\r\n\r\nb" gives the lines "a", "" and "b"; the one without an LF ends the loop. The CR is
  // cut first because AppendLine would turn it into U+FFFD.
  for (std::size_t start = 0;;) {
    const std::size_t lf = text.find('\n', start);
    std::string_view line = text.substr(start, lf == std::string_view::npos ? text.npos : lf - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    AppendLine(all, line);
    if (lf == std::string_view::npos) break;
    all += QLatin1Char('\n');
    start = lf + 1;
  }
  setPlainText(all);
  largestNumber = static_cast<std::size_t>(document()->blockCount());
  moveCursor(QTextCursor::Start);
  UpdateMargin();
}

void DiffView::ShowNothing(const QString& why) {
  Clear();
  setPlaceholderText(why);
  UpdateMargin();
}

Kind DiffBlock::KindOf(const QTextBlock& block) {
  const QVariant kind = block.blockFormat().property(kKindProperty);
  return kind.isValid() ? static_cast<Kind>(kind.toInt()) : Kind::Kept;
}

// A block without the property gives an invalid QVariant, which converts to 0: no number.
std::size_t DiffBlock::OldNumberOf(const QTextBlock& block) {
  return block.blockFormat().property(kOldNumberProperty).toULongLong();
}

std::size_t DiffBlock::NewNumberOf(const QTextBlock& block) {
  // An invalid block may have no document, which the fallback below asks.
  if (!block.isValid()) return 0;
  const QVariant number = block.blockFormat().property(kNewNumberProperty);
  // A text shown as it is numbers its lines as they come.
  if (!number.isValid())
    return block.document()->isEmpty() ? 0 : static_cast<std::size_t>(block.blockNumber()) + 1;
  return number.toULongLong();
}

namespace {

// The width of the widest digit: numbers are right-aligned in columns of
// this many digits, so they line up also in a font whose digits differ.
int DigitWidth(const QFontMetrics& metrics) {
  int width = 0;
  for (char d = '0'; d <= '9'; ++d) width = std::max(width, metrics.horizontalAdvance(QLatin1Char(d)));
  return width;
}

// Counts by dividing: 1234, 123, 12, 1 makes four digits. The minimum of two keeps the width the
// same for all numbers up to 99.
int Digits(std::size_t largest) {
  int digits = 1;
  for (; largest >= 10; largest /= 10) ++digits;
  return std::max(digits, 2);
}

}  // namespace

// The columns add up from the left and must match the x positions in PaintMargin. With a column of
// 16 and a sign of 9 pixels, a diff takes 4+16+8+16+8+9+4 = 65, a plain text 4+16+8 = 28.
int DiffView::MarginWidth() const {
  const QFontMetrics metrics = fontMetrics();
  const int column = Digits(largestNumber) * DigitWidth(metrics);
  if (textMode) return kPad + column + 2 * kPad;
  const int sign = std::max(metrics.horizontalAdvance(QChar(0x2212)),
                            metrics.horizontalAdvance(QLatin1Char('+')));
  return kPad + column + 2 * kPad + column + 2 * kPad + sign + kPad;
}

// Reserves the strip left of the viewport and lays the margin widget over it. Needed after any
// change of the largest number, the mode, the font or the size.
void DiffView::UpdateMargin() {
  setViewportMargins(MarginWidth(), 0, 0, 0);
  const QRect area = contentsRect();
  margin->setGeometry(QRect(area.left(), area.top(), MarginWidth(), area.height()));
  margin->update();
}

void DiffView::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  UpdateMargin();
}

void DiffView::changeEvent(QEvent* event) {
  QPlainTextEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange) UpdateMargin();
}

void DiffView::PaintMargin(QPaintEvent* event) {
  QPainter painter(margin);
  const QRect area = event->rect();
  painter.fillRect(area, palette().color(QPalette::Window));
  const QFontMetrics metrics = fontMetrics();
  const int column = Digits(largestNumber) * DigitWidth(metrics);
  const int lineHeight = metrics.height();
  const QColor numberColour(0x6e, 0x77, 0x81);
  // Draws nothing for 0, so an added line leaves the old column blank and a header leaves both
  // blank.
  const auto number = [&](std::size_t n, int x, qreal top) {
    if (n == 0) return;
    painter.drawText(QRectF(x, top, column, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(n));
  };

  QTextBlock block = firstVisibleBlock();
  qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
  while (block.isValid() && top <= area.bottom()) {
    // A wrapped line is as tall as all its rows; the background fills them, while the numbers stay
    // on the first row.
    const qreal height = blockBoundingRect(block).height();
    // Blocks above the area to repaint are skipped, but their height still counts towards top.
    if (block.isVisible() && top + height >= area.top()) {
      const Kind kind = KindOf(block);
      if (kind != Kind::Kept) painter.fillRect(QRectF(0, top, margin->width(), height), MarginBackground(kind));
      painter.setPen(kind == Kind::Kept ? numberColour : QColor(0x40, 0x40, 0x40));
      if (textMode) {
        number(NewNumberOf(block), kPad, top);
      } else {
        number(OldNumberOf(block), kPad, top);
        number(NewNumberOf(block), kPad + column + 2 * kPad, top);
        // The sign starts behind both number columns: 4 + 2 * (16 + 8) = 52 for a column of 16.
        const int signX = kPad + 2 * (column + 2 * kPad);
        if (kind == Kind::Removed || kind == Kind::Added)
          painter.drawText(QRectF(signX, top, margin->width() - signX, lineHeight),
                           Qt::AlignLeft | Qt::AlignVCenter,
                           kind == Kind::Removed ? QString(QChar(0x2212)) : QStringLiteral("+"));
      }
    }
    block = block.next();
    top += height;
  }
}

QString DiffView::Legend(const QString& oldTitle, const QString& newTitle) {
  // Both titles go in with one call, so a "%2" inside the first title is not taken for a
  // placeholder.
  return QStringLiteral("− %1 にだけある行　+ %2 にだけある行").arg(oldTitle, newTitle);
}

void DiffView::ShowDialog(QWidget* parent, const QString& title, const QString& oldTitle,
                          std::string_view oldText, const QString& newTitle,
                          std::string_view newText) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("diffDialog"));
  dialog.setWindowTitle(title);
  auto* legend = new QLabel(Legend(oldTitle, newTitle), &dialog);
  legend->setObjectName(QStringLiteral("legend"));
  // Titles are shown as they are, even if they look like markup.
  legend->setTextFormat(Qt::PlainText);
  legend->setWordWrap(true);
  auto* view = new DiffView(&dialog);
  view->ShowDiff(oldText, newText);
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* close = buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
  close->setObjectName(QStringLiteral("close"));
  close->setDefault(true);
  // The button is connected directly, since nothing here listens to the button box's own rejected
  // signal.
  QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(legend);
  // The view alone stretches, so it takes the extra height when the dialog grows.
  layout->addWidget(view, 1);
  layout->addWidget(buttons);
  dialog.resize(640, 480);
  view->setFocus();
  ModalDialog::Run(dialog);
}

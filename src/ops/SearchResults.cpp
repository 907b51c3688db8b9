/*
 * Keeps search hits as groups in tree order and flattens them into one list, a heading row
 * followed by that group's line rows, then paints those rows. Batches arrive through Add, which
 * keeps groups_, firstRow_ and rows_ in step; row lookups depend on all three agreeing. data
 * answers each role from the note and line that RowAt finds. The delegate reads the text, number
 * and match spans back through those roles, so the display text and the spans must be built by the
 * same code.
 */
#include "ops/SearchResults.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

#include "fs/Path.h"
#include "platform/QtBytes.h"
#include "tree/TreeLabel.h"

namespace {

// A name as the tree shows it (an undecodable byte as \xNN), on one line.
QString OneLine(std::string_view raw) {
  // Each line break character gets its own mark, so "\r\n" in a name shows as two.
  QString shown = TreeLabel::Display(raw);
  return shown.replace(QLatin1Char('\n'), QChar(0x21B5)).replace(QLatin1Char('\r'), QChar(0x21B5));
}

// The display text of a line row begins with exactly this prefix, and paint cuts off as many
// characters as kNumber has. Both roles must go on using this function.
QString Number(std::size_t line) { return QString::number(line) + QStringLiteral(": "); }

// The line as shown ("…" where a long line was cut) and its matches in it.
QString Shown(const search::Hit& hit, QList<int>* spans) {
  // The hit's spans count UTF-8 bytes, while the spans given out count UTF-16 units of the shown
  // line, a leading "…" included. With cutBefore set and the text "あb", a match at byte 3 of size
  // 1 comes out as 2, 1. The hit's spans must be in rising order without overlap, because s.begin
  // - done is unsigned.
  const std::string_view text(hit.text);
  QString shown = hit.cutBefore ? QStringLiteral("…") : QString();
  std::size_t done = 0;
  for (const search::Span& s : hit.inText) {
    shown += qtbytes::FromUtf8(text.substr(done, s.begin - done));
    const QString match = qtbytes::FromUtf8(text.substr(s.begin, s.size));
    if (spans != nullptr) *spans << int(shown.size()) << int(match.size());
    shown += match;
    done = s.begin + s.size;
  }
  shown += qtbytes::FromUtf8(text.substr(done));
  if (hit.cutAfter) shown += QStringLiteral("…");
  return shown;
}

}  // namespace

// Held by pointer in groups_, so the note and line pointers given out by RowAt stay good when a
// later Add moves the vector's elements. Clear ends them.
struct SearchResults::Group {
  search::NoteHits hits;
  QString path;  // relative, as the tree shows its names
};

SearchResults::SearchResults(QObject* parent) : QAbstractListModel(parent) {}
// Defined here, where Group is a complete type, as destroying the unique_ptrs requires.
SearchResults::~SearchResults() = default;

void SearchResults::Clear() {
  beginResetModel();
  groups_.clear();
  firstRow_.clear();
  rows_ = 0;
  endResetModel();
}

// Each note is inserted as its own run of rows, so views are told of one contiguous range at a
// time. A note whose order equals that of a group already present goes after it.
void SearchResults::Add(std::vector<search::NoteHits>&& notes) {
  std::sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
  for (search::NoteHits& note : notes) {
    // Notes come nearly in the tree's order: the place is found from the end.
    auto at = groups_.end();
    while (at != groups_.begin() && (*std::prev(at))->hits.order > note.order) --at;
    const std::size_t g = std::size_t(at - groups_.begin());
    // With groups of 2 and 3 lines, firstRow_ is {0, 3} and rows_ is 7. A note with 1 line that
    // belongs between them gets g = 1, row = 3 and count = 2, so rows 3 to 4 are announced.
    // Afterwards firstRow_ is {0, 3, 5} and rows_ is 9.
    const int row = g < firstRow_.size() ? firstRow_[g] : rows_;
    const int count = 1 + int(note.hits.size());
    // Must come before any change to the groups or rows_, and endInsertRows after all of them,
    // since views may ask for the new rows as soon as it is called.
    beginInsertRows(QModelIndex(), row, row + count - 1);
    auto group = std::make_unique<Group>();
    // Taken before the note is moved into the group on the next line.
    group->path = OneLine(note.note);
    group->hits = std::move(note);
    groups_.insert(at, std::move(group));
    firstRow_.insert(firstRow_.begin() + std::ptrdiff_t(g), row);
    for (std::size_t k = g + 1; k < firstRow_.size(); ++k) firstRow_[k] += count;
    rows_ += count;
    endInsertRows();
  }
}

SearchResults::At SearchResults::RowAt(int row) const {
  if (row < 0 || row >= rows_) return {};
  // The last heading at or above the row. The first heading is at row 0, so stepping back one is
  // valid for any row in range. With firstRow_ {0, 3, 5}, row 4 falls in the group at 3 with k =
  // 1, its first hit.
  const auto it = std::upper_bound(firstRow_.begin(), firstRow_.end(), row) - 1;
  const Group& group = *groups_[std::size_t(it - firstRow_.begin())];
  const int k = row - *it;
  return {&group.hits, k == 0 ? nullptr : &group.hits.hits[std::size_t(k - 1)]};
}

int SearchResults::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant SearchResults::data(const QModelIndex& index, int role) const {
  const At at = RowAt(index.row());
  if (at.note == nullptr) return {};
  // At carries no group, so the search is repeated to reach the path already made for display. The
  // row is known to be in range by now.
  const auto it = std::upper_bound(firstRow_.begin(), firstRow_.end(), index.row()) - 1;
  const QString& path = groups_[std::size_t(it - firstRow_.begin())]->path;
  if (at.line == nullptr) {
    const int lines = int(at.note->hits.size());
    switch (role) {
      case Qt::DisplayRole: return path;
      case kHeading: return true;
      case kCount: return lines;
      case Qt::AccessibleTextRole: return QStringLiteral("%1 (%2 行)").arg(path).arg(lines);
      case Qt::ToolTipRole: return OneLine(Path::Combine(root_, at.note->note));
      default: return {};
    }
  }
  const search::Hit& hit = *at.line;
  switch (role) {
    case Qt::DisplayRole: return Number(hit.line) + Shown(hit, nullptr);
    case kHeading: return false;
    case kNumber: return Number(hit.line);
    case kSpans: {
      QList<int> spans;
      Shown(hit, &spans);
      return QVariant::fromValue(spans);
    }
    case Qt::AccessibleTextRole:
      return path + QLatin1Char(':') + Number(hit.line) + Shown(hit, nullptr);
    case Qt::ToolTipRole: {
      // The note's full path and the line's number, then the line. Escaped: a
      // line of a note is never taken for markup.
      const QString where = OneLine(Path::Combine(root_, at.note->note)) + QLatin1Char(':') +
                            QString::number(hit.line);
      // The paragraph tag makes the tooltip rich text, which lets a long line wrap. Both values go
      // into one arg call, so a "%2" inside the path is not taken for a placeholder.
      return QStringLiteral("<p>%1<br>%2</p>").arg(where.toHtmlEscaped(), Shown(hit, nullptr).toHtmlEscaped());
    }
    default: return {};
  }
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return QSize(1, QStyledItemDelegate::sizeHint(option, index).height());
}

void SearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QString text = opt.text;
  // The style then draws the background, selection and focus without the text, which is painted by
  // hand below.
  opt.text.clear();
  QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
  const QRect area =
      style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(2, 0, -2, 0);
  const bool selected = (opt.state & QStyle::State_Selected) != 0;
  const QColor ink = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
  const QColor quiet = selected ? ink : opt.palette.color(QPalette::PlaceholderText);
  const QFontMetrics plain(opt.font);
  QFont boldFont = opt.font;
  boldFont.setBold(true);
  const QFontMetrics bold(boldFont);
  // Centres the plain font's height in the row: height 20, font height 16 and ascent 12 put the
  // baseline 14 below the top. Bold pieces share this baseline.
  const int baseline = area.top() + (area.height() - plain.height()) / 2 + plain.ascent();
  // The clip, pen and font changed below must not leak into the next row, so both ways out call
  // restore.
  painter->save();
  painter->setClipRect(area);

  if (index.data(SearchResults::kHeading).toBool()) {
    // The path in bold, elided in the middle, so that both its first folders
    // and the note's name stay; the number of lines at the right.
    const QString count = QString::number(index.data(SearchResults::kCount).toInt());
    const int countWidth = plain.horizontalAdvance(count) + plain.horizontalAdvance(QLatin1Char(' ')) * 2;
    painter->setFont(boldFont);
    painter->setPen(ink);
    painter->drawText(area.left(), baseline, bold.elidedText(text, Qt::ElideMiddle, area.width() - countWidth));
    painter->setFont(opt.font);
    painter->setPen(quiet);
    painter->drawText(area.right() - plain.horizontalAdvance(count), baseline, count);
    painter->restore();
    return;
  }

  // A line: its number, then the line with its matches drawn as selected
  // text is. A line wider than the room loses text before its first match (a
  // third of the room at most while text follows it) and after it.
  const QString number = index.data(SearchResults::kNumber).toString();
  const QList<int> spans = index.data(SearchResults::kSpans).value<QList<int>>();
  int x = area.left() + plain.horizontalAdvance(QLatin1Char(' ')) * 2;
  painter->setPen(quiet);
  painter->drawText(x, baseline, number);
  x += plain.horizontalAdvance(number);
  const QString line = text.mid(number.size());
  struct Piece {
    QString text;
    bool match;
  };
  // Plain and matched text alternate, starting and ending with a plain piece that may be empty:
  // "foo bar foo" with spans 0, 3, 8, 3 gives "", "foo", " bar ", "foo", "". The front piece is
  // thus the text before the first match.
  std::vector<Piece> pieces;
  int done = 0;
  for (int i = 0; i + 1 < spans.size(); i += 2) {
    pieces.push_back({line.mid(done, spans[i] - done), false});
    pieces.push_back({line.mid(spans[i], spans[i + 1]), true});
    done = spans[i] + spans[i + 1];
  }
  pieces.push_back({line.mid(done), false});
  const auto widthOf = [&](const Piece& p) {
    return (p.match ? bold : plain).horizontalAdvance(p.text);
  };
  const int room = area.right() - x;
  int total = 0;
  for (const Piece& p : pieces) total += widthOf(p);
  if (total > room && pieces.size() > 1) {
    const int before = widthOf(pieces.front());
    const int rest = total - before;
    // With room 300 and before 300, a rest of 400 leaves the front piece 100, a third; a rest of
    // 150 leaves it 150, all that the rest does not need. A front piece already narrower than its
    // share is kept whole.
    const int beforeRoom = std::min(before, std::max(room / 3, room - rest));
    if (beforeRoom < before)
      pieces.front().text = plain.elidedText(pieces.front().text, Qt::ElideLeft, beforeRoom);
  }
  for (const Piece& p : pieces) {
    if (x >= area.right()) break;
    QString piece = p.text;
    const QFontMetrics& fm = p.match ? bold : plain;
    if (x + fm.horizontalAdvance(piece) > area.right())
      piece = fm.elidedText(piece, Qt::ElideRight, area.right() - x);
    const int w = fm.horizontalAdvance(piece);
    if (p.match) {
      // A selected row is already in highlight colours, so its matches take the Base and Text
      // colours to stand out from it.
      painter->fillRect(QRect(x, area.top() + 1, w, area.height() - 2),
                        opt.palette.color(selected ? QPalette::Base : QPalette::Highlight));
      painter->setPen(opt.palette.color(selected ? QPalette::Text : QPalette::HighlightedText));
      painter->setFont(boldFont);
    } else {
      painter->setPen(ink);
      painter->setFont(opt.font);
    }
    painter->drawText(x, baseline, piece);
    x += w;
  }
  painter->restore();
}

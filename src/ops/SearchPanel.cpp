#include "ops/SearchPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "fs/Path.h"
#include "ops/PatternFault.h"
#include "platform/QtBytes.h"
#include "tree/TreeLabel.h"

namespace {

enum Role {
  kMatchBegin = Qt::UserRole,  // the match within the row's text (UTF-16)
  kMatchLength,
  kPrefixLength,               // "folder/note:line: " at the row's start
  kNameStart,                  // where the note's own name begins in it
  kNote,                       // QByteArray: the note's path relative to the root
  kPosition,                   // the match in the note, as a box counts
  kLength,
};

// A pattern, matched in a note's text as Qt matches in a QString; offsets are
// turned back into the text's bytes.
class PatternMatcher : public search::Matcher {
 public:
  explicit PatternMatcher(QRegularExpression expression) : expression_(std::move(expression)) {}

  void Find(std::string_view text,
            const std::function<std::size_t(search::Span)>& found) const override {
    const QString subject = qtbytes::FromUtf8(text);
    // One cursor walks the text forward in both counts as the matches come.
    qsizetype unit = 0;
    std::size_t byte = 0;
    auto step = [&] {
      const auto b = static_cast<unsigned char>(text[byte]);
      const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      unit += n == 4 ? 2 : 1;
      byte += n;
    };
    auto toByte = [&](qsizetype target) {
      while (unit < target && byte < text.size()) step();
      return byte;
    };
    auto toUnit = [&](std::size_t target) {
      while (byte < target && byte < text.size()) step();
      return unit;
    };
    qsizetype from = 0;
    while (from <= subject.size()) {
      const QRegularExpressionMatch m = expression_.match(subject, from);
      if (!m.hasMatch()) return;
      const qsizetype start = m.capturedStart(), end = m.capturedEnd();
      if (end == start) {  // an empty match shows nothing: look further
        from = start + 1;
        continue;
      }
      const std::size_t begin = toByte(start);
      const std::size_t size = toByte(end) - begin;
      const std::size_t next = found(search::Span{begin, size});
      if (next == std::string_view::npos) return;
      from = std::max(end, toUnit(next));
    }
  }

 private:
  QRegularExpression expression_;
};

// A row: "note:line: text", the match drawn as selected text is. A row wider
// than the list is shortened so that the match stays in sight: first the
// folders of the note's path go ("…/note:line: "), then the line loses text
// before the match (a third of the room at most while text follows it) and
// after it. The row's text itself, which a screen reader reads and a tooltip
// shows, stays whole.
class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // As wide as the list, whatever the text: the row fits itself to the width.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(1, QStyledItemDelegate::sizeHint(option, index).height());
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget)
                           .adjusted(2, 0, -2, 0);
    const int begin = index.data(kMatchBegin).toInt();
    const int length = index.data(kMatchLength).toInt();
    const int prefixLength = index.data(kPrefixLength).toInt();
    const bool selected = (opt.state & QStyle::State_Selected) != 0;
    const QPalette::ColorRole textRole = selected ? QPalette::HighlightedText : QPalette::Text;
    const QFontMetrics plain(opt.font);
    QFont boldFont = opt.font;
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);

    QString prefix = text.left(prefixLength);
    QString before = text.mid(prefixLength, begin - prefixLength);
    QString match = text.mid(begin, length);
    QString after = text.mid(begin + length);
    auto width = [&] {
      return plain.horizontalAdvance(prefix + before) + bold.horizontalAdvance(match) +
             plain.horizontalAdvance(after);
    };
    if (width() > area.width()) {
      if (const int name = index.data(kNameStart).toInt(); name > 0)
        prefix = QStringLiteral("…/") + prefix.mid(name);
      const int room =
          area.width() - plain.horizontalAdvance(prefix) - bold.horizontalAdvance(match);
      if (room <= 0) {
        before.clear();
        after.clear();
        match = bold.elidedText(match, Qt::ElideRight, area.width() - plain.horizontalAdvance(prefix));
      } else if (width() > area.width()) {
        const int afterWidth = plain.horizontalAdvance(after);
        const int beforeRoom =
            std::min(plain.horizontalAdvance(before), std::max(room / 3, room - afterWidth));
        before = plain.elidedText(before, Qt::ElideLeft, beforeRoom);
        after = plain.elidedText(after, Qt::ElideRight, room - plain.horizontalAdvance(before));
      }
    }

    painter->save();
    painter->setClipRect(area);
    int x = area.left();
    const int baseline = area.top() + (area.height() - plain.height()) / 2 + plain.ascent();
    auto draw = [&](const QString& piece, bool isMatch) {
      const QFontMetrics& fm = isMatch ? bold : plain;
      const int w = fm.horizontalAdvance(piece);
      if (isMatch) {
        painter->fillRect(QRect(x, area.top() + 1, w, area.height() - 2),
                          opt.palette.color(selected ? QPalette::Base : QPalette::Highlight));
        painter->setPen(opt.palette.color(selected ? QPalette::Text : QPalette::HighlightedText));
        painter->setFont(boldFont);
      } else {
        painter->setPen(opt.palette.color(textRole));
        painter->setFont(opt.font);
      }
      painter->drawText(x, baseline, piece);
      x += w;
    };
    draw(prefix + before, false);
    draw(match, true);
    draw(after, false);
    painter->restore();
  }
};

QString Seconds(std::chrono::steady_clock::duration d) {
  return QString::number(std::chrono::duration<double>(d).count(), 'f', 2);
}

}  // namespace

SearchPanel::SearchPanel(QWidget* parent) : QWidget(parent) {
  setAccessibleName(QStringLiteral("ノートの検索"));
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("searchField"));
  field_->setAccessibleName(QStringLiteral("検索語"));
  field_->setPlaceholderText(QStringLiteral("ノートを検索"));
  field_->setClearButtonEnabled(true);
  // The field's one button, its clear button.
  for (QToolButton* button : field_->findChildren<QToolButton*>())
    button->setAccessibleName(QStringLiteral("検索語を消去"));
  pattern_ = new QCheckBox(QStringLiteral("正規表現(&R)"), this);
  pattern_->setObjectName(QStringLiteral("searchPattern"));
  pattern_->setFocusPolicy(Qt::NoFocus);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("searchResults"));
  list_->setAccessibleName(QStringLiteral("検索結果"));
  list_->setItemDelegate(new RowDelegate(list_));
  list_->setUniformItemSizes(true);
  list_->setTextElideMode(Qt::ElideNone);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(field_, 1);
  row->addWidget(pattern_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addLayout(row);
  layout->addWidget(list_, 1);
  field_->installEventFilter(this);
  list_->installEventFilter(this);
  connect(field_, &QLineEdit::returnPressed, this, &SearchPanel::Run);
  connect(list_, &QListWidget::itemActivated, this, &SearchPanel::OpenRow);
  hide();
}

SearchPanel::~SearchPanel() {
  status = nullptr;  // the window that shows it may be going too
  Stop();
}

void SearchPanel::OpenBar() {
  show();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

void SearchPanel::CloseBar() {
  Stop();
  hide();
}

QString SearchPanel::Term() const { return field_->text(); }
void SearchPanel::SetTerm(const QString& term) { field_->setText(term); }
bool SearchPanel::PatternMode() const { return pattern_->isChecked(); }

void SearchPanel::Join() {
  if (stop_) stop_->store(true);
  if (worker_.joinable()) worker_.join();
}

void SearchPanel::Stop() {
  const bool wasRunning = Running();
  Join();
  ++generation_;  // batches still queued from the stopped run are dropped
  if (wasRunning) {
    finished_ = true;
    if (status) status(QStringLiteral("検索を中止しました。"));
  }
}

void SearchPanel::Run() {
  Stop();
  list_->clear();
  const QString term = Term();
  if (term.isEmpty()) return;
  if (PatternMode()) {
    // ^ and $ at every line's ends: the pattern runs over a whole note.
    QRegularExpression expression(term, QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::UseUnicodePropertiesOption |
                                            QRegularExpression::MultilineOption);
    if (!expression.isValid()) {
      if (status) status(PatternFault::Describe(expression));
      return;
    }
    expression.optimize();
    matcher_ = std::make_unique<PatternMatcher>(std::move(expression));
  } else {
    matcher_ = std::make_unique<search::PlainMatcher>(qtbytes::ToUtf8(term));
  }
  root_ = root ? root() : std::string();
  if (status) status(QStringLiteral("検索しています…"));
  stop_ = std::make_shared<std::atomic<bool>>(false);
  finished_ = false;
  started_ = std::chrono::steady_clock::now();
  const int generation = ++generation_;
  worker_ = std::thread([this, generation, stop = stop_, matcher = matcher_.get(), root = root_] {
    const search::Counts counts = search::Search(
        root, *matcher, *stop, [&](std::vector<search::Hit>&& hits, const search::Counts& now) {
          auto batch = std::make_shared<std::vector<search::Hit>>(std::move(hits));
          QMetaObject::invokeMethod(this, [this, generation, batch, now] {
            if (generation == generation_) Add(*batch, now);
          }, Qt::QueuedConnection);
        });
    QMetaObject::invokeMethod(this, [this, generation, counts] {
      if (generation == generation_) Finish(counts);
    }, Qt::QueuedConnection);
  });
}

void SearchPanel::Add(const std::vector<search::Hit>& hits, const search::Counts& counts) {
  const bool first = list_->count() == 0;
  list_->setUpdatesEnabled(false);
  // Paths as the tree shows its names (an undecodable byte as \xNN), on one line.
  const auto oneLine = [](QString shown) {
    return shown.replace(QLatin1Char('\n'), QChar(0x21B5)).replace(QLatin1Char('\r'), QChar(0x21B5));
  };
  for (const search::Hit& hit : hits) {
    const QString path = oneLine(TreeLabel::Display(hit.note));
    const QString prefix = path + QLatin1Char(':') + QString::number(hit.line) + QStringLiteral(": ");
    const std::string_view line(hit.text);
    const QString before = qtbytes::FromUtf8(line.substr(0, hit.inText.begin));
    const QString match = qtbytes::FromUtf8(line.substr(hit.inText.begin, hit.inText.size));
    const QString after = qtbytes::FromUtf8(line.substr(hit.inText.begin + hit.inText.size));
    const QString lead = hit.cutBefore ? QStringLiteral("…") : QString();
    const QString shown =
        lead + before + match + after + (hit.cutAfter ? QStringLiteral("…") : QString());
    auto* item = new QListWidgetItem(prefix + shown);
    item->setData(kMatchBegin, int(prefix.size() + lead.size() + before.size()));
    item->setData(kMatchLength, int(match.size()));
    item->setData(kPrefixLength, int(prefix.size()));
    item->setData(kNameStart, int(path.lastIndexOf(QLatin1Char('/')) + 1));
    // The whole of it where the row is shortened: the note's full path and
    // the line's number, then the line. Escaped: a line of a note is never
    // taken for markup.
    const QString where = oneLine(TreeLabel::Display(Path::Combine(root_, hit.note))) +
                          QLatin1Char(':') + QString::number(hit.line);
    item->setToolTip(QStringLiteral("<p>%1<br>%2</p>").arg(where.toHtmlEscaped(), shown.toHtmlEscaped()));
    item->setData(kNote, QByteArray(hit.note.data(), qsizetype(hit.note.size())));
    item->setData(kPosition, qlonglong(hit.position));
    item->setData(kLength, qlonglong(hit.length));
    list_->addItem(item);
  }
  list_->setUpdatesEnabled(true);
  if (first && list_->count() > 0) {
    list_->setCurrentRow(0);
    if (field_->hasFocus()) list_->setFocus(Qt::OtherFocusReason);
  }
  if (status)
    status(QStringLiteral("検索しています… %1 件 (%2 ノート)")
               .arg(counts.hits)
               .arg(counts.notesWithHits));
}

void SearchPanel::Finish(const search::Counts& counts) {
  Join();
  finished_ = true;
  if (!status) return;
  QString message = counts.hits == 0
                        ? QStringLiteral("見つかりませんでした")
                        : QStringLiteral("%1 件 (%2 ノート)").arg(counts.hits).arg(counts.notesWithHits);
  if (counts.truncated) message += QStringLiteral("、最初の %1 件で打ち切りました").arg(counts.hits);
  message += QStringLiteral("。%1 ノートを %2 秒で検索しました。")
                 .arg(counts.notes)
                 .arg(Seconds(std::chrono::steady_clock::now() - started_));
  if (counts.undecodable > 0)
    message += QStringLiteral("読めないノート %1 件は飛ばしました。").arg(counts.undecodable);
  status(message);
}

void SearchPanel::OpenRow(const QListWidgetItem* item) {
  if (item == nullptr || !open) return;
  const QByteArray note = item->data(kNote).toByteArray();
  open(Path::Combine(root_, std::string_view(note.constData(), std::size_t(note.size()))),
       int(item->data(kPosition).toLongLong()), int(item->data(kLength).toLongLong()));
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
      // A running search stops first; then the list gives the keys back to
      // the field, and the field closes the bar.
      if (Running()) {
        Stop();
      } else if (watched == list_) {
        field_->setFocus(Qt::OtherFocusReason);
      } else if (watched == field_) {
        CloseBar();
        if (closed) closed();
      }
      return true;
    }
    // Down from the field goes into the list.
    if (watched == field_ && key->key() == Qt::Key_Down && list_->count() > 0) {
      list_->setFocus(Qt::OtherFocusReason);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

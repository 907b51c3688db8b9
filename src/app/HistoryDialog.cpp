/*
 * Shows what the history store holds, in one of two modes: the versions of a note, compared with
 * its current text, or the deleted notes under a folder, with their last text. The constructor of
 * each mode delegates to a shared one that builds the widgets, then fills the list. Selecting the
 * first row runs OnCurrentChanged, which reads that row's bytes and decides whether they can be
 * restored. OnRestore only copies the choice into the chosen fields and accepts the dialog. Line
 * counts are costly, so they are fetched later, for the rows in view.
 */
#include "app/HistoryDialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ByteCount.h"
#include "text/DiffView.h"
#include "platform/QtBytes.h"

namespace {

QString When(std::int64_t secondsSinceEpoch) {
  return QDateTime::fromSecsSinceEpoch(secondsSinceEpoch).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

QString Size(std::int64_t bytes) { return ByteCountText(bytes); }

// The folder part of a '/' path ("" for a name at the top).
std::string_view FolderOf(std::string_view path) {
  // "a/b/c.txt" gives "a/b".
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// What versions[index] records. A move that left the note in its folder is a
// rename (F2 in the tree); the path it had before is the next older
// version's, and without one it is told as the move it was recorded as.
QString ActionText(const std::vector<history::Version>& versions, std::size_t index) {
  const history::Version& v = versions[index];
  switch (v.action) {
    case history::Action::Saved: return QStringLiteral("保存");
    case history::Action::Moved:
      // The list runs from newest to oldest, so index + 1 is the version before this one. From
      // "work/a.txt" to "work/b.txt" is a rename, from "work/a.txt" to "home/a.txt" a move.
      if (index + 1 < versions.size() && versions[index + 1].path != v.path &&
          FolderOf(versions[index + 1].path) == FolderOf(v.path))
        return QStringLiteral("名前の変更");
      return QStringLiteral("移動");
    case history::Action::Deleted: return QStringLiteral("削除");
    case history::Action::Before: return QStringLiteral("変更前");
    case history::Action::Elsewhere: return QStringLiteral("外部の変更");
  }
  return {};
}

// The last name of a '/' path; the whole path when it has one name.
std::string LastName(const std::string& path) {
  // Trailing slashes are dropped first, so "/home/notes/" gives "notes" and not an empty name.
  std::string_view p = path;
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  const std::size_t slash = p.rfind('/');
  return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

const QString kEmpty = QStringLiteral("この項目の履歴はありません。");
// In the list's place when the history could not be read (the message line
// below says why): not "no history", which would not be known.
const QString kUnreadable = QStringLiteral("履歴を読めませんでした。");

// Why a version's text cannot go back into the box: it would not come back
// from it as the same bytes, and a lossy text must never be saved over a note.
QString RefusalOf(notefile::Status status) {
  // An empty result means the version may be restored; ShowVersion tests for just that. Of the
  // refusals, only TooLarge also keeps the text from being shown.
  switch (status) {
    case notefile::Status::Ok: return {};
    case notefile::Status::Undecodable:
      return QStringLiteral("この版は UTF-8 としても Shift_JIS としても読めないため、戻せません"
                            "（読めない文字は � で表示しています）。");
    case notefile::Status::Reserved:
      return QStringLiteral("この版にはテキスト ボックスで扱えない文字 (U+2029, U+FDD0, U+FDD1) "
                            "があるため、戻せません。");
    case notefile::Status::TooLarge:
      return QStringLiteral("この版は 16,777,215 文字を超えるため、表示も復元もできません。");
  }
  return {};
}

}  // namespace

// Builds what both modes share and loads nothing. The constructor that delegates here must set its
// path, headers and buttons first and load last, because loading selects a row and so already uses
// them.
HistoryDialog::HistoryDialog(QWidget* parent, history::Store& store, bool folderMode)
    : QDialog(parent), store(store), folderMode(folderMode) {
  list = new QTreeWidget(this);
  list->setObjectName(QStringLiteral("versions"));
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);

  legend = new QLabel(this);
  legend->setObjectName(QStringLiteral("legend"));
  legend->setTextFormat(Qt::PlainText);
  legend->setWordWrap(true);
  view = new DiffView(this);

  message = new QLabel(this);
  message->setObjectName(QStringLiteral("message"));
  message->setTextFormat(Qt::PlainText);
  message->setWordWrap(true);
  message->setTextInteractionFlags(Qt::TextSelectableByMouse);
  message->hide();

  auto* buttons = new QDialogButtonBox(this);
  // The role only places the button, as the box's accepted signal is not connected. A click goes
  // through OnRestore, which checks the row before it accepts.
  restoreButton = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
  restoreButton->setObjectName(QStringLiteral("restore"));
  restoreButton->setDefault(true);
  restoreButton->setEnabled(false);
  closeButton = buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
  closeButton->setObjectName(QStringLiteral("close"));
  connect(restoreButton, &QPushButton::clicked, this, [this] { OnRestore(false); });
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* lower = new QWidget(this);
  auto* lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  lowerLayout->addWidget(legend);
  lowerLayout->addWidget(view, 1);
  splitter = new QSplitter(Qt::Vertical, this);
  splitter->setAccessibleName(folderMode ? QStringLiteral("一覧と内容") : QStringLiteral("一覧と差分"));
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(list);
  splitter->addWidget(lower);
  splitter->setStretchFactor(0, 2);
  splitter->setStretchFactor(1, 3);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter, 1);
  layout->addWidget(message);
  layout->addWidget(buttons);
  resize(720, 560);

  // Connected before a list is loaded, so that the load's own setCurrentItem already shows the
  // first row.
  connect(list, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem*, QTreeWidgetItem*) { OnCurrentChanged(); });
  // Lines are counted for the rows a user sees: the newest ones when the list
  // opens, the others as it scrolls to them.
  connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { CountVisibleLines(); });
  // A resize can bring rows into view without moving the scroll bar's value, so a change of its
  // range counts too.
  connect(list->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { CountVisibleLines(); });
  list->setFocus();
}

HistoryDialog::HistoryDialog(QWidget* parent, history::Store& store, std::string relativePath,
                             std::string text, QString currentTitle)
    : HistoryDialog(parent, store, false) {
  path = std::move(relativePath);
  // Must be set before LoadVersions, which selects the newest version and compares it with this
  // text right away.
  currentText = std::move(text);
  setObjectName(QStringLiteral("noteHistory"));
  setWindowTitle(QStringLiteral("履歴 - ") + currentTitle);
  list->setAccessibleName(QStringLiteral("版の一覧"));
  list->setHeaderLabels({QStringLiteral("日時"), QStringLiteral("サイズ"), QStringLiteral("行"),
                         QStringLiteral("操作")});
  const QFontMetrics metrics = list->fontMetrics();
  // Widths are measured in the list's own font from sample values, with 24 pixels to spare. The
  // date format has a fixed number of characters, so any date serves as the sample.
  list->setColumnWidth(kWhen, metrics.horizontalAdvance(When(0)) + 24);
  list->setColumnWidth(kSize, metrics.horizontalAdvance(Size(99999999)) + 24);
  list->setColumnWidth(kLines, metrics.horizontalAdvance(QStringLiteral("+99999 −99999")) + 24);
  restoreButton->setText(QStringLiteral("この版に戻す"));
  LoadVersions();
}

HistoryDialog::HistoryDialog(QWidget* parent, history::Store& store, std::string relativeFolder,
                             FolderTag)
    : HistoryDialog(parent, store, true) {
  path = std::move(relativeFolder);
  setObjectName(QStringLiteral("folderHistory"));
  // An empty path stands for the whole notebook, whose own folder name then goes into the title.
  const std::string name = LastName(path.empty() ? store.NotebookPath() : path);
  setWindowTitle(QStringLiteral("履歴 - ") + qtbytes::FromPath(name));
  list->setAccessibleName(QStringLiteral("削除したノートの一覧"));
  view->setAccessibleName(QStringLiteral("削除したノートの内容"));
  list->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("削除日時"), QStringLiteral("サイズ")});
  const QFontMetrics metrics = list->fontMetrics();
  list->setColumnWidth(kName, 320);
  list->setColumnWidth(kDeletedAt, metrics.horizontalAdvance(When(0)) + 24);
  restoreButton->setText(QStringLiteral("復元"));
  // Where the name is taken now, or to keep both: under another name.
  auto* buttons = restoreButton->parentWidget();
  restoreAsButton = new QPushButton(QStringLiteral("別の名前で復元..."), buttons);
  restoreAsButton->setObjectName(QStringLiteral("restoreAs"));
  // With auto-default on, this button would become the default when focused. Off, Enter keeps
  // meaning the plain restore.
  restoreAsButton->setAutoDefault(false);
  restoreAsButton->setEnabled(false);
  if (auto* box = qobject_cast<QDialogButtonBox*>(buttons))
    box->addButton(restoreAsButton, QDialogButtonBox::ActionRole);
  connect(restoreAsButton, &QPushButton::clicked, this, [this] { OnRestore(true); });
  LoadDeleted();
}

HistoryDialog::~HistoryDialog() = default;

void HistoryDialog::LoadVersions() {
  std::string error;
  versions = store.Versions(path, 100, &error);
  // An error does not end the load: versions that came with it are still listed under the message.
  // Only an empty list gets the placeholder line, worded by whether there was an error.
  if (!error.empty()) ShowError(error);
  if (versions.empty()) {
    ShowEmpty(error.empty() ? kEmpty : kUnreadable);
    return;
  }
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(versions.size()));
  for (std::size_t i = 0; i < versions.size(); ++i) {
    const history::Version& v = versions[i];
    auto* item = new QTreeWidgetItem;
    // The row carries its index into versions. SetLinesText and CountVisibleLines also take the
    // row number itself for that index, so the list must not be sorted or have rows inserted.
    item->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
    item->setText(kWhen, When(v.time));
    // A deletion has no text, so its size stays blank.
    if (v.action != history::Action::Deleted) item->setText(kSize, Size(v.size));
    item->setText(kAction, ActionText(versions, i));
    item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(kLines, Qt::AlignRight | Qt::AlignVCenter);
    // Where the note lay at this version (a move changes it).
    const QString where = qtbytes::FromPath(v.path);
    for (int c = kWhen; c <= kAction; ++c) item->setToolTip(c, where);
    items.append(item);
  }
  list->addTopLevelItems(items);
  // Only now, since SetLinesText looks the rows up in the list and would find none before they are
  // added.
  for (std::size_t i = 0; i < versions.size(); ++i) SetLinesText(i);
  list->setCurrentItem(list->topLevelItem(0));
}

void HistoryDialog::LoadDeleted() {
  std::string error;
  deleted = store.DeletedUnder(path, &error);
  if (!error.empty()) ShowError(error);
  if (deleted.empty()) {
    ShowEmpty(error.empty() ? kEmpty : kUnreadable);
    return;
  }
  // The slash keeps "work" from matching "workshop/a.txt". Under "work", the note "work/x/a.txt"
  // is listed as "x/a.txt"; for the whole notebook the prefix is empty and the full path is shown.
  const std::string prefix = path.empty() ? std::string() : path + "/";
  QList<QTreeWidgetItem*> items;
  for (std::size_t i = 0; i < deleted.size(); ++i) {
    const history::DeletedNote& d = deleted[i];
    auto* item = new QTreeWidgetItem;
    item->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
    const bool under = d.path.compare(0, prefix.size(), prefix) == 0;
    item->setText(kName, qtbytes::FromPath(under ? d.path.substr(prefix.size()) : d.path));
    item->setToolTip(kName, qtbytes::FromPath(d.path));
    item->setText(kDeletedAt, When(d.deletedAt));
    item->setText(kDeletedSize, Size(d.size));
    item->setTextAlignment(kDeletedSize, Qt::AlignRight | Qt::AlignVCenter);
    items.append(item);
  }
  list->addTopLevelItems(items);
  list->setCurrentItem(list->topLevelItem(0));
}

void HistoryDialog::ShowEmpty(const QString& why) {
  // This line gets no index in Qt::UserRole, so CurrentIndex gives -1 for it and it can be neither
  // shown nor restored.
  auto* item = new QTreeWidgetItem(list, {why});
  item->setFlags(Qt::ItemIsEnabled);  // a line to read, not a row to choose
  item->setFirstColumnSpanned(true);
  view->ShowNothing(QString());
  legend->clear();
  restoreButton->setEnabled(false);
}

void HistoryDialog::ShowError(const std::string& error) {
  // Kept apart from the row's notice: OnCurrentChanged clears that one at each change of row,
  // while a failure of the list stays readable.
  listError = qtbytes::FromUtf8(error);
  UpdateMessage();
}

void HistoryDialog::ShowRowNotice(const QString& notice) {
  rowNotice = notice;
  UpdateMessage();
}

void HistoryDialog::UpdateMessage() {
  QStringList lines;
  if (!listError.isEmpty()) lines << listError;
  if (!rowNotice.isEmpty()) lines << rowNotice;
  message->setText(lines.join(QLatin1Char('\n')));
  message->setVisible(!lines.isEmpty());
}

void HistoryDialog::SetLinesText(std::size_t index) {
  QTreeWidgetItem* item = list->topLevelItem(static_cast<int>(index));
  const history::Version& v = versions[index];
  if (item == nullptr) return;
  // A negative count means the lines are not counted yet, or could not be, and leaves the cell
  // blank.
  item->setText(kLines, v.added < 0 || v.removed < 0
                            ? QString()
                            : QStringLiteral("+%1 −%2").arg(v.added).arg(v.removed));
}

// Finds the first row in view without a count, widens the range from there to a block, and has the
// store count that block in one call. It runs at each scroll, so it must return quickly when the
// rows in view are done.
void HistoryDialog::CountVisibleLines() {
  // A hidden list has no rows in view yet; showEvent calls again once it is shown.
  if (folderMode || versions.empty() || !list->isVisible()) return;
  const QModelIndex top = list->indexAt(QPoint(0, 0));
  const QModelIndex bottom = list->indexAt(QPoint(0, list->viewport()->height() - 1));
  const std::size_t first = top.isValid() ? static_cast<std::size_t>(top.row()) : 0;
  // No row at the bottom edge means the list ends above it, so the last version is the last one in
  // view.
  const std::size_t last =
      bottom.isValid() ? static_cast<std::size_t>(bottom.row()) : versions.size() - 1;
  std::size_t from = first;
  while (from <= last && from < versions.size() && versions[from].added >= 0) ++from;
  if (from > last || from >= versions.size()) return;
  // 50 rows at least, so that scrolling line by line does not read the
  // history for each row: those in view and the next ones, or, at the end of
  // the list, the ones before.
  constexpr std::size_t kAtLeast = 50;
  // With 100 versions and rows 0 to 9 in view, none counted, from is 0 and end is 50, so rows 0 to
  // 49 are counted.
  const std::size_t end = std::min(versions.size(), std::max(last + 1, from + kAtLeast));
  // Near the end the block grows backwards: with 100 versions and rows 90 to 99 in view, end is
  // 100 and begin is 50. The loop below then moves begin past rows already counted, but never past
  // from.
  std::size_t begin = end - std::min(end, std::max(end - from, kAtLeast));
  while (begin < from && versions[begin].added >= 0) ++begin;
  std::string error;
  if (!store.CountLines(versions, begin, end - begin, &error)) ShowError(error);
  // Done after a failure too: rows that did get a count show it, and those still negative stay
  // blank and are tried again when next in view.
  for (std::size_t i = begin; i < end; ++i) SetLinesText(i);
}

int HistoryDialog::CurrentIndex() const {
  const QTreeWidgetItem* item = list->currentItem();
  if (item == nullptr) return -1;
  const QVariant index = item->data(0, Qt::UserRole);
  return index.isValid() ? index.toInt() : -1;
}

void HistoryDialog::OnCurrentChanged() {
  const int index = CurrentIndex();
  // Everything about the previous row is dropped before the new one is read. If that read fails,
  // no old bytes are left that could be restored under the new row, and the buttons stay off.
  shownIndex = -1;
  shownBytes.clear();
  shownDecoded = {};
  restoreButton->setEnabled(false);
  // This button exists only in folder mode.
  if (restoreAsButton != nullptr) restoreAsButton->setEnabled(false);
  ShowRowNotice(QString());
  if (index < 0) {
    view->ShowNothing(QString());
    legend->clear();
    return;
  }
  if (folderMode)
    ShowDeleted(static_cast<std::size_t>(index));
  else
    ShowVersion(static_cast<std::size_t>(index));
}

void HistoryDialog::ShowVersion(std::size_t index) {
  const history::Version& v = versions[index];
  legend->clear();
  // Returning here leaves shownIndex at -1 and the restore button off.
  if (v.action == history::Action::Deleted) {
    view->ShowNothing(QStringLiteral("削除の記録です。この版にはテキストがありません。"));
    return;
  }
  std::string error;
  // Read under the path the note had at that version, which differs from the dialog's path if it
  // was moved since.
  std::optional<std::string> bytes = store.Read(v.commit, v.path, &error);
  if (!bytes) {
    ShowRowNotice(error.empty() ? QStringLiteral("この版を履歴から読めません。") : qtbytes::FromUtf8(error));
    view->ShowNothing(QStringLiteral("この版を読めません。"));
    return;
  }
  shownIndex = static_cast<int>(index);
  // The exact bytes are kept beside the decoded text: OnRestore hands on both, the text being what
  // a note's box can take.
  shownBytes = std::move(*bytes);
  shownDecoded = notefile::Decode(shownBytes);
  const QString refusal = RefusalOf(shownDecoded.status);
  if (shownDecoded.status == notefile::Status::TooLarge) {
    view->ShowNothing(refusal);
    ShowRowNotice(refusal);
    return;
  }
  legend->setText(DiffView::Legend(When(v.time) + QStringLiteral(" の版"), QStringLiteral("今のテキスト")));
  view->ShowDiff(shownDecoded.text, currentText);
  // An empty refusal clears the notice. Undecodable and reserved characters are reported here,
  // with the comparison still shown.
  ShowRowNotice(refusal);
  const bool text = v.action == history::Action::Saved || v.action == history::Action::Before ||
                    v.action == history::Action::Elsewhere;
  // A move can be viewed but not restored, as it records a change of place. The other kinds need a
  // text that survives the box unchanged.
  restoreButton->setEnabled(text && refusal.isEmpty());
}

void HistoryDialog::ShowDeleted(std::size_t index) {
  const history::DeletedNote& d = deleted[index];
  legend->clear();
  std::string error;
  std::optional<std::string> bytes = store.Read(d.lastVersion, d.path, &error);
  if (!bytes) {
    ShowRowNotice(error.empty() ? QStringLiteral("このノートを履歴から読めません。")
                                : qtbytes::FromUtf8(error));
    view->ShowNothing(QStringLiteral("このノートを読めません。"));
    return;
  }
  shownIndex = static_cast<int>(index);
  shownBytes = std::move(*bytes);
  shownDecoded = notefile::Decode(shownBytes);
  legend->setText(qtbytes::FromPath(d.path) + QStringLiteral(" の最後の版"));
  // Unlike in ShowVersion, a text too large to show does not end the method: the restore works on
  // bytes and needs no decoded text.
  if (shownDecoded.status == notefile::Status::TooLarge)
    view->ShowNothing(QStringLiteral("このノートは 16,777,215 文字を超えるため、表示できません。"));
  else
    view->ShowText(shownDecoded.text);
  if (shownDecoded.status == notefile::Status::Undecodable)
    ShowRowNotice(QStringLiteral("このノートは UTF-8 としても Shift_JIS としても読めないため、"
                                 "読めない文字を � で表示しています。復元するとファイルはそのまま戻ります。"));
  // Its bytes go back to disk as they are: a note this program cannot read
  // comes back whole too.
  restoreButton->setEnabled(true);
  // No null check is needed: only folder mode comes here, and its constructor makes the button
  // before it loads the list.
  restoreAsButton->setEnabled(true);
}

void HistoryDialog::OnRestore(bool anotherName) {
  const int index = CurrentIndex();
  // Both restore buttons are switched together, so testing one covers both. The index must also
  // match shownIndex, so that the bytes handed on belong to the selected row.
  if (!restoreButton->isEnabled() || index < 0 || index != shownIndex) return;
  const auto i = static_cast<std::size_t>(index);
  chosenBytes = shownBytes;
  chosenAnotherName = anotherName;
  if (folderMode) {
    chosenDeleted = deleted[i];
  } else {
    chosenVersion = versions[i];
    // Only a note's version hands on decoded text; a deleted note is handed on as bytes, with its
    // record.
    chosenText = shownDecoded.text;
  }
  accept();
}

void HistoryDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The load in the constructor ran while the list was hidden, so no lines were counted then. This
  // makes the first count, even when all rows fit and the scroll bar never moves.
  CountVisibleLines();
}

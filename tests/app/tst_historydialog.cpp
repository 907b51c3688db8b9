// The 履歴 dialog and its line-diff view, on a real history: a notebook and a
// private history folder in a temporary folder, versions recorded as saves,
// moves and deletes record them (UTF-8 and CP932, LF and CR LF). Checked: the
// rows as the list shows them, the lines of a diff by their blocks' kinds and
// numbers (not by pixels), the text a chosen version gives back, the deleted
// notes of a folder and their bytes, and what an empty or damaged history
// shows.
#include <sys/stat.h>

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "text/DiffView.h"
#include "app/HistoryDialog.h"
#include "note/History.h"
#include "note/NoteFile.h"
#include "platform/ModalDialog.h"
#include "support/DialogScript.h"
#include "support/TempDir.h"

namespace {

using history::Store;

// A notebook and its history folder beside it.
struct Fixture {
  TempDir dir;
  std::string notebook = dir.MakeDir("notebook");
  std::string historyFolder = [this] {
    const std::string folder = dir.MakeDir("data/history");
    chmod(folder.c_str(), 0700);
    return folder;
  }();
  std::unique_ptr<Store> store = [this] {
    std::string error;
    auto opened = Store::Open(historyFolder, notebook, &error);
    if (opened == nullptr) qWarning("%s", error.c_str());
    return opened;
  }();

  void Save(const std::string& path, const std::string& bytes) const {
    std::string error;
    QVERIFY2(store->RecordSave(path, bytes, &error), error.c_str());
  }
};

// The dialog's parts, found as a screen reader or a user finds them: by name.
template <typename T>
T* Part(const QDialog& dialog, const char* name) {
  T* part = dialog.findChild<T*>(QString::fromLatin1(name));
  if (part == nullptr) qFatal("the dialog has no part %s", name);
  return part;
}
QTreeWidget* ListOf(const QDialog& d) { return Part<QTreeWidget>(d, "versions"); }
DiffView* ViewOf(const QDialog& d) { return Part<DiffView>(d, "diffView"); }
QLabel* MessageOf(const QDialog& d) { return Part<QLabel>(d, "message"); }
QPushButton* RestoreOf(const QDialog& d) { return Part<QPushButton>(d, "restore"); }
QPushButton* CloseOf(const QDialog& d) { return Part<QPushButton>(d, "close"); }

std::string Cp932(const std::string& utf8) {
  const auto bytes = notefile::Utf8ToCp932(utf8);
  return bytes ? *bytes : std::string("<not CP932>");
}

QStringList Column(const QTreeWidget* list, int column) {
  QStringList texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(column);
  return texts;
}

QString NameOf(QWidget* widget) {
  return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// Parts a user reaches (as the program's accessibility test counts them)
// that a screen reader could not name in Japanese.
QStringList Unnamed(QAccessibleInterface* node) {
  QStringList faults;
  if (node == nullptr || node->state().invisible) return faults;
  static const QList<QAccessible::Role> kNamed = {
      QAccessible::PushButton, QAccessible::EditableText, QAccessible::List, QAccessible::Tree,
      QAccessible::Table, QAccessible::Splitter, QAccessible::Dialog};
  const QString name = node->text(QAccessible::Name);
  const bool japanese = std::any_of(name.begin(), name.end(), [](QChar c) {
    return (c.unicode() >= 0x3000 && c.unicode() <= 0x30FF) || (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF);
  });
  if (kNamed.contains(node->role()) && !japanese)
    faults << QStringLiteral("role %1 '%2'").arg(int(node->role()), 0, 16).arg(name);
  for (int i = 0; i < node->childCount(); ++i) faults << Unnamed(node->child(i));
  return faults;
}

// The dialog shown and active, as its caller's ModalDialog::Run shows it.
void ShowActive(QDialog& dialog) {
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// A key as the user types it: to whatever has the focus.
void Type(Qt::Key key) {
  QWidget* focus = QApplication::focusWidget();
  QVERIFY(focus != nullptr);
  QTest::keyClick(focus, key);
}

// One line of a diff as the view holds it.
struct Row {
  DiffBlock::Kind kind;
  std::size_t oldNumber, newNumber;
  QString text;
  friend bool operator==(const Row&, const Row&) = default;
};

std::vector<Row> Rows(const DiffView* view) {
  std::vector<Row> rows;
  for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
    rows.push_back({DiffBlock::KindOf(b), DiffBlock::OldNumberOf(b), DiffBlock::NewNumberOf(b), b.text()});
  return rows;
}

char KindLetter(DiffBlock::Kind kind) {
  switch (kind) {
    case DiffBlock::Kind::Kept: return ' ';
    case DiffBlock::Kind::Removed: return '-';
    case DiffBlock::Kind::Added: return '+';
    case DiffBlock::Kind::Header: return '@';
  }
  return '?';
}

QString Describe(const std::vector<Row>& rows) {
  QStringList lines;
  for (const Row& r : rows)
    lines << QStringLiteral("%1 %2 %3 %4").arg(QLatin1Char(KindLetter(r.kind))).arg(r.oldNumber).arg(r.newNumber).arg(r.text);
  return lines.join(QLatin1Char('\n'));
}

QTextBlock BlockWithText(const DiffView* view, const QString& text) {
  for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
    if (b.text() == text) return b;
  return {};
}

// Where a line's text starts, in the view's own coordinates.
int TextStartX(DiffView* view, const QTextBlock& block) {
  QTextCursor cursor(block);
  return view->viewport()->x() + view->cursorRect(cursor).left();
}

const char* const kV1 = "一行目\n二行目\n三行目\n";
const char* const kV2 = "一行目\r\n二行目を変えた\r\n三行目\r\n";

// 12,345 bytes in 1,235 lines.
std::string Note12345() {
  std::string text;
  for (int i = 0; i < 1234; ++i) text += "abcdefghi\n";
  return text + "1234\n";
}

}  // namespace

class HistoryDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { history::SetDurableWrites(false); }
  void listsEveryVersionWithTimeSizeLinesAndAction();
  void aRenameIsToldApartFromAMove();
  void countsLinesOfRowsScrolledTo();
  void showsAChosenVersionAgainstTheBoxAndGivesItBack();
  void numbersStayInTheirColumnsBesideJapaneseText();
  void aLargeNoteShowsOnlyItsChangedLines();
  void folderListsItsDeletedNotesAndGivesTheirBytes();
  void emptyAndDamagedHistoriesAreSaid();
  void diffDialogShowsTwoTextsAndCloses();
};

void HistoryDialogTest::listsEveryVersionWithTimeSizeLinesAndAction() {
  // GIVEN a note saved as UTF-8 with LF, then as CP932 with CR LF, deleted,
  // saved again and moved.
  Fixture f;
  QVERIFY(f.store != nullptr);
  f.Save("日記/a.txt", kV1);
  f.Save("日記/a.txt", Cp932(kV2));
  std::string error;
  QVERIFY2(f.store->RecordDelete("日記/a.txt", "", &error), error.c_str());
  f.Save("日記/a.txt", Note12345());
  QVERIFY2(f.store->RecordMove("日記/a.txt", "日記/b.txt", &error), error.c_str());
  const auto versions = f.store->Versions("日記/b.txt");
  QCOMPARE(versions.size(), std::size_t(5));

  // WHEN its history is opened
  HistoryDialog dialog(nullptr, *f.store, "日記/b.txt", Note12345(), QStringLiteral("b.txt"));
  ShowActive(dialog);

  // THEN every version is a row, newest first, and the list has the keyboard.
  QCOMPARE(dialog.windowTitle(), QStringLiteral("履歴 - b.txt"));
  const QTreeWidget* list = ListOf(dialog);
  QCOMPARE(QApplication::focusWidget(), list);
  QCOMPARE(list->headerItem()->text(0), QStringLiteral("日時"));
  QCOMPARE(list->headerItem()->text(1), QStringLiteral("サイズ"));
  QCOMPARE(list->headerItem()->text(2), QStringLiteral("行"));
  QCOMPARE(list->headerItem()->text(3), QStringLiteral("操作"));
  QCOMPARE(Column(list, 3), (QStringList{"名前の変更", "保存", "削除", "保存", "保存"}));
  const QString v2Size = QString::number(Cp932(kV2).size()) + QStringLiteral(" バイト");
  QCOMPARE(Column(list, 1), (QStringList{"12,345 バイト", "12,345 バイト", "", v2Size,
                                         QString::number(std::string(kV1).size()) + " バイト"}));
  // A move changes no line; lines are compared as bytes, so the CP932
  // version changed all three.
  QCOMPARE(Column(list, 2), (QStringList{"+0 −0", "+1235 −0", "+0 −3", "+3 −3", "+3 −0"}));
  const QStringList times = Column(list, 0);
  for (std::size_t i = 0; i < versions.size(); ++i) {
    const QDateTime when = QDateTime::fromString(times[int(i)], QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    QVERIFY2(when.isValid(), qPrintable(times[int(i)]));
    QCOMPARE(when.toSecsSinceEpoch(), qint64(versions[i].time));
  }

  // Only a saved version goes back into the box: not the record of a move
  // (the newest, shown first), nor of a delete, which has no text.
  QCOMPARE(list->currentItem(), list->topLevelItem(0));
  QVERIFY(!RestoreOf(dialog)->isEnabled());
  ListOf(dialog)->setCurrentItem(list->topLevelItem(1));
  QVERIFY(RestoreOf(dialog)->isEnabled());
  ListOf(dialog)->setCurrentItem(list->topLevelItem(2));
  QVERIFY(!RestoreOf(dialog)->isEnabled());
  QVERIFY(ViewOf(dialog)->document()->isEmpty());
  QVERIFY(!ViewOf(dialog)->placeholderText().isEmpty());
  Type(Qt::Key_Return);  // nothing to take back: the dialog stays
  QVERIFY(dialog.isVisible());
  QCOMPARE(dialog.result(), int(QDialog::Rejected));
  QVERIFY(!dialog.ChosenVersion());
  QVERIFY(MessageOf(dialog)->isHidden());

  // A screen reader names every part a user reaches.
  const QStringList faults = Unnamed(QAccessible::queryAccessibleInterface(&dialog));
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  QCOMPARE(NameOf(&dialog), QStringLiteral("履歴 - b.txt"));
  QCOMPARE(NameOf(ListOf(dialog)), QStringLiteral("版の一覧"));
  QCOMPARE(NameOf(ViewOf(dialog)), QStringLiteral("差分"));
  QCOMPARE(NameOf(RestoreOf(dialog)), QStringLiteral("この版に戻す"));
  QCOMPARE(NameOf(CloseOf(dialog)), QStringLiteral("閉じる"));

  Type(Qt::Key_Escape);
  QVERIFY(!dialog.isVisible());
  QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// A move that leaves a note in its folder is the rename F2 makes: the list
// says 名前の変更 for it and 移動 for one into another folder, from the note's
// new name and from its old one alike; a folder renamed around it moved it.
void HistoryDialogTest::aRenameIsToldApartFromAMove() {
  Fixture f;
  QVERIFY(f.store != nullptr);
  f.Save("日記/a.txt", kV1);
  std::string error;
  QVERIFY2(f.store->RecordMove("日記/a.txt", "日記/b.txt", &error), error.c_str());
  QVERIFY2(f.store->RecordMove("日記/b.txt", "研究/b.txt", &error), error.c_str());
  QVERIFY2(f.store->RecordMove("研究", "資料", &error), error.c_str());
  struct Case {
    const char* path;
    QStringList actions;
  };
  const Case cases[] = {
      {"資料/b.txt", {"移動", "移動", "名前の変更", "保存"}},
      {"日記/a.txt", {"名前の変更", "保存"}},  // listed where it went
  };
  for (const Case& c : cases) {
    HistoryDialog dialog(nullptr, *f.store, c.path, kV1, QStringLiteral("b.txt"));
    QCOMPARE(Column(ListOf(dialog), 3), c.actions);
  }
}

void HistoryDialogTest::countsLinesOfRowsScrolledTo() {
  // GIVEN more versions than the list counts lines of when it opens.
  Fixture f;
  QVERIFY(f.store != nullptr);
  std::string text;
  for (int i = 0; i < 130; ++i) f.Save("n.txt", text += "line " + std::to_string(i) + "\n");
  HistoryDialog dialog(nullptr, *f.store, "n.txt", text, QStringLiteral("n.txt"));
  dialog.resize(600, 400);
  ShowActive(dialog);
  QTreeWidget* list = ListOf(dialog);
  QCOMPARE(list->topLevelItemCount(), 130);
  QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("+1 −0"));
  QCOMPARE(list->topLevelItem(129)->text(2), QString());  // not counted yet

  // WHEN the user goes to the oldest ones
  list->setCurrentItem(list->topLevelItem(129));
  list->scrollToBottom();
  QApplication::processEvents();

  // THEN the rows in view are counted.
  QVERIFY(list->verticalScrollBar()->value() > 0);
  int inView = 0;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    if (!list->visualItemRect(item).intersects(list->viewport()->rect())) continue;
    ++inView;
    QCOMPARE(item->text(2), QStringLiteral("+1 −0"));
  }
  QVERIFY(inView > 0);
  QCOMPARE(list->topLevelItem(129)->text(2), QStringLiteral("+1 −0"));
}

void HistoryDialogTest::showsAChosenVersionAgainstTheBoxAndGivesItBack() {
  Fixture f;
  QVERIFY(f.store != nullptr);
  f.Save("a.txt", kV1);
  f.Save("a.txt", Cp932(kV2));
  f.Save("a.txt", "now\n");
  const std::string inBox = "一行目\n二行目は今\n三行目\n四行目";

  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    HistoryDialog dialog(nullptr, *f.store, "a.txt", inBox, QStringLiteral("a.txt"));
    ShowActive(dialog);
    ListOf(dialog)->setCurrentItem(ListOf(dialog)->topLevelItem(1));  // the CP932 one

    // The version, decoded as a load decodes it, against the box's text.
    const std::vector<Row> expected = {
        {DiffBlock::Kind::Header, 0, 0, "@@ 1 行目"},
        {DiffBlock::Kind::Kept, 1, 1, "一行目"},
        {DiffBlock::Kind::Removed, 2, 0, "二行目を変えた"},
        {DiffBlock::Kind::Added, 0, 2, "二行目は今"},
        {DiffBlock::Kind::Kept, 3, 3, "三行目"},
        {DiffBlock::Kind::Added, 0, 4, "四行目"},
    };
    const std::vector<Row> rows = Rows(ViewOf(dialog));
    QVERIFY2(rows == expected, qPrintable(Describe(rows)));
    // Removed lines on light red, added on light green, kept ones plain.
    const QTextBlock removed = BlockWithText(ViewOf(dialog), "二行目を変えた");
    const QTextBlock added = BlockWithText(ViewOf(dialog), "二行目は今");
    const QColor red = removed.blockFormat().background().color();
    const QColor green = added.blockFormat().background().color();
    QVERIFY2(red.red() > red.green() && red.lightness() > 200, qPrintable(red.name()));
    QVERIFY2(green.green() > green.red() && green.lightness() > 200, qPrintable(green.name()));
    QCOMPARE(BlockWithText(ViewOf(dialog), "一行目").blockFormat().background().style(), Qt::NoBrush);
    const QString legend = dialog.findChild<QLabel*>(QStringLiteral("legend"))->text();
    QVERIFY2(legend.contains(QStringLiteral("今のテキスト")), qPrintable(legend));
    QVERIFY(RestoreOf(dialog)->isEnabled());

    Type(key);
    QVERIFY(!dialog.isVisible());
    if (key == Qt::Key_Escape) {
      QCOMPARE(dialog.result(), int(QDialog::Rejected));
      QVERIFY(!dialog.ChosenVersion());
      QVERIFY(dialog.ChosenText().empty());
      continue;
    }
    // この版に戻す: the text exactly, decoded from the CP932 bytes it was in.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.ChosenText(), std::string("一行目\n二行目を変えた\n三行目\n"));
    QCOMPARE(dialog.ChosenBytes(), Cp932(kV2));
    QVERIFY(dialog.ChosenVersion());
    QCOMPARE(dialog.ChosenVersion()->commit, f.store->Versions("a.txt")[1].commit);
    QVERIFY(!dialog.ChosenDeleted());
  }

  // A version the box could not give back as its bytes is shown, never taken
  // back into the box.
  f.Save("a.txt", "ok\n\x82\n");  // neither UTF-8 nor CP932
  HistoryDialog dialog(nullptr, *f.store, "a.txt", inBox, QStringLiteral("a.txt"));
  ShowActive(dialog);
  QVERIFY(!ViewOf(dialog)->document()->isEmpty());
  QVERIFY(!RestoreOf(dialog)->isEnabled());
  QVERIFY(MessageOf(dialog)->isVisible());
  Type(Qt::Key_Return);
  QVERIFY(dialog.isVisible());
  QVERIFY(!dialog.ChosenVersion());
  // Choosing another row takes the notice away.
  ListOf(dialog)->setCurrentItem(ListOf(dialog)->topLevelItem(1));
  QVERIFY(RestoreOf(dialog)->isEnabled());
  QVERIFY(MessageOf(dialog)->isHidden());
}

void HistoryDialogTest::numbersStayInTheirColumnsBesideJapaneseText() {
  // Full-width and ASCII lines, numbers of one, two and four digits: the
  // text starts at one x on every line, past the columns of the numbers.
  DiffView view;
  view.resize(500, 400);
  std::string before, after;
  for (int i = 1; i <= 1200; ++i) {
    const std::string line = i % 2 ? "全角の行です。灯台守の日記" : "ascii line";
    before += line + "\n";
    after += (i == 1 || i == 1100 ? line + " changed" : line) + "\n";
  }
  view.ShowDiff(before, after);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  const QTextBlock japanese = BlockWithText(&view, "全角の行です。灯台守の日記");
  const QTextBlock ascii = BlockWithText(&view, "ascii line");
  QVERIFY(japanese.isValid() && ascii.isValid());
  QCOMPARE(DiffBlock::KindOf(japanese), DiffBlock::Kind::Removed);  // the first line
  QCOMPARE(DiffBlock::OldNumberOf(japanese), std::size_t(1));
  QCOMPARE(DiffBlock::NewNumberOf(ascii), std::size_t(2));
  const int x = TextStartX(&view, japanese);
  QCOMPARE(TextStartX(&view, ascii), x);
  QCOMPARE(TextStartX(&view, view.document()->begin()), x);  // the header
  // Room for two columns of four digits left of the text's area.
  QVERIFY2(view.viewport()->x() >= 2 * view.fontMetrics().horizontalAdvance(QStringLiteral("1100")),
           qPrintable(QString::number(view.viewport()->x())));
  QCOMPARE(Rows(&view).back().newNumber, std::size_t(1103));

  // A character the document would take as the end of a block stays inside
  // its line, so that every line keeps its own numbers.
  view.ShowText("a\xe2\x80\xa9" "b\rc\nsecond\n");
  QCOMPARE(view.document()->blockCount(), 2);
  QCOMPARE(DiffBlock::NewNumberOf(view.document()->lastBlock()), std::size_t(2));
  QCOMPARE(view.document()->lastBlock().text(), QStringLiteral("second"));
  QCOMPARE(TextStartX(&view, view.document()->lastBlock()), TextStartX(&view, view.document()->begin()));
}

void HistoryDialogTest::aLargeNoteShowsOnlyItsChangedLines() {
  // 16 MB, one line changed: the one hunk with its three lines each side.
  std::string before;
  const std::string line = "灯台守の日記、その一行。the sea was calm and the lamp was lit.\n";
  while (before.size() < 16 * 1024 * 1024) before += line;
  const std::size_t lines = before.size() / line.size();
  std::string after = before;
  const std::size_t at = (lines / 2) * line.size();
  after.replace(at, line.size(), "changed\n");
  DiffView view;
  view.ShowDiff(before, after);
  const std::vector<Row> rows = Rows(&view);
  QCOMPARE(rows.size(), std::size_t(1 + 3 + 2 + 3));
  const std::size_t n = lines / 2 + 1;  // the changed line's number
  QCOMPARE(rows[0].text, QStringLiteral("@@ %1 行目").arg(n - 3));
  QVERIFY2((rows[4] == Row{DiffBlock::Kind::Removed, n, 0, QString::fromUtf8(line.data(), int(line.size()) - 1)}),
           qPrintable(Describe(rows)));
  QVERIFY2((rows[5] == Row{DiffBlock::Kind::Added, 0, n, "changed"}), qPrintable(Describe(rows)));
  QCOMPARE(rows[8].oldNumber, n + 3);
}

void HistoryDialogTest::folderListsItsDeletedNotesAndGivesTheirBytes() {
  Fixture f;
  QVERIFY(f.store != nullptr);
  const std::string c = Cp932("灯台の\r\n記録\r\n");
  f.Save("日記/c.txt", c);
  f.Save("日記/sub/d.txt", "d\n");
  f.Save("日記/kept.txt", "still here\n");
  f.Save("other/e.txt", "e\n");
  std::string error;
  QVERIFY2(f.store->RecordDelete("other/e.txt", "", &error), error.c_str());
  QVERIFY2(f.store->RecordDelete("日記/c.txt", "", &error), error.c_str());
  QVERIFY2(f.store->RecordDelete("日記/sub", "", &error), error.c_str());

  HistoryDialog dialog(nullptr, *f.store, "日記", HistoryDialog::FolderTag{});
  ShowActive(dialog);
  QCOMPARE(dialog.windowTitle(), QStringLiteral("履歴 - 日記"));
  const QTreeWidget* list = ListOf(dialog);
  QCOMPARE(QApplication::focusWidget(), list);
  QCOMPARE(list->headerItem()->text(0), QStringLiteral("名前"));
  QCOMPARE(list->headerItem()->text(1), QStringLiteral("削除日時"));
  QCOMPARE(list->headerItem()->text(2), QStringLiteral("サイズ"));
  // Relative to the folder, the newest delete first; only notes under it.
  QCOMPARE(Column(list, 0), (QStringList{"sub/d.txt", "c.txt"}));
  QCOMPARE(Column(list, 2), (QStringList{"2 バイト", QString::number(c.size()) + " バイト"}));
  const auto deleted = f.store->DeletedUnder("日記");
  QCOMPARE(QDateTime::fromString(list->topLevelItem(1)->text(1), QStringLiteral("yyyy/MM/dd HH:mm:ss"))
               .toSecsSinceEpoch(),
           qint64(deleted[1].deletedAt));
  const QStringList faults = Unnamed(QAccessible::queryAccessibleInterface(&dialog));
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
  QCOMPARE(NameOf(ListOf(dialog)), QStringLiteral("削除したノートの一覧"));
  QCOMPARE(NameOf(RestoreOf(dialog)), QStringLiteral("復元"));
  QCOMPARE(NameOf(ViewOf(dialog)), QStringLiteral("削除したノートの内容"));

  // The CP932 note's last text, decoded and numbered.
  ListOf(dialog)->setCurrentItem(list->topLevelItem(1));
  const std::vector<Row> rows = Rows(ViewOf(dialog));
  QVERIFY2((rows == std::vector<Row>{{DiffBlock::Kind::Kept, 0, 1, "灯台の"}, {DiffBlock::Kind::Kept, 0, 2, "記録"}}),
           qPrintable(Describe(rows)));

  // 復元: the dialog writes nothing; it gives the path and the bytes.
  Type(Qt::Key_Return);
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QVERIFY(dialog.ChosenDeleted());
  QCOMPARE(dialog.ChosenDeleted()->path, std::string("日記/c.txt"));
  QCOMPARE(dialog.ChosenBytes(), c);
  QCOMPARE(dialog.ChosenDeleted()->lastVersion, deleted[1].lastVersion);
  QCOMPARE(TempDir::Read(f.notebook + "/日記/c.txt"), std::string("<missing>"));

  // The whole notebook: every deleted note, with its path in the notebook.
  HistoryDialog all(nullptr, *f.store, "", HistoryDialog::FolderTag{});
  QCOMPARE(all.windowTitle(), QStringLiteral("履歴 - notebook"));
  QCOMPARE(Column(ListOf(all), 0), (QStringList{"日記/sub/d.txt", "日記/c.txt", "other/e.txt"}));
}

void HistoryDialogTest::emptyAndDamagedHistoriesAreSaid() {
  Fixture f;
  QVERIFY(f.store != nullptr);
  {
    // Nothing recorded: one line says so, and there is nothing to take.
    HistoryDialog note(nullptr, *f.store, "never.txt", "text\n", QStringLiteral("never.txt"));
    HistoryDialog folder(nullptr, *f.store, "", HistoryDialog::FolderTag{});
    for (HistoryDialog* dialog : {&note, &folder}) {
      ShowActive(*dialog);
      QCOMPARE(Column(ListOf(*dialog), 0), QStringList{QStringLiteral("この項目の履歴はありません。")});
      QVERIFY(!(ListOf(*dialog)->topLevelItem(0)->flags() & Qt::ItemIsSelectable));
      QVERIFY(!RestoreOf(*dialog)->isEnabled());
      QVERIFY(MessageOf(*dialog)->isHidden());
      Type(Qt::Key_Return);
      QVERIFY(dialog->isVisible());
      dialog->hide();
    }
  }

  f.Save("a.txt", "one\n");
  f.Save("a.txt", "two\n");
  f.Save("b.txt", "b\n");
  std::string error;
  QVERIFY2(f.store->RecordDelete("b.txt", "", &error), error.c_str());
  const std::string repository = f.store->RepositoryPath();

  {
    // The oldest version's bytes are gone: the list still shows, the message
    // line says what failed, and that version gives nothing.
    const auto versions = f.store->Versions("a.txt");
    QCOMPARE(versions.size(), std::size_t(2));
    const std::string& blob = versions[1].blob;
    const std::string object = repository + "/objects/" + blob.substr(0, 2) + "/" + blob.substr(2);
    QCOMPARE(::unlink(object.c_str()), 0);
    HistoryDialog dialog(nullptr, *f.store, "a.txt", "two\n", QStringLiteral("a.txt"));
    ShowActive(dialog);
    QCOMPARE(ListOf(dialog)->topLevelItemCount(), 2);
    ListOf(dialog)->setCurrentItem(ListOf(dialog)->topLevelItem(1));
    QVERIFY(MessageOf(dialog)->isVisible());
    QVERIFY2(MessageOf(dialog)->text().contains(QString::fromStdString(repository)),
             qPrintable(MessageOf(dialog)->text()));
    QVERIFY(ViewOf(dialog)->document()->isEmpty());
    QVERIFY(!RestoreOf(dialog)->isEnabled());
    Type(Qt::Key_Return);
    QVERIFY(dialog.isVisible());
  }

  // The branch names a commit that is not there: the store's own message.
  f.dir.Write(repository.substr(f.dir.Path().size() + 1) + "/refs/heads/main",
              "0123456789012345678901234567890123456789\n");
  std::string expected;
  QVERIFY(f.store->Versions("a.txt", Store::kAll, &expected).empty());
  QVERIFY(!expected.empty());
  HistoryDialog note(nullptr, *f.store, "a.txt", "two\n", QStringLiteral("a.txt"));
  HistoryDialog folder(nullptr, *f.store, "", HistoryDialog::FolderTag{});
  for (HistoryDialog* dialog : {&note, &folder}) {
    ShowActive(*dialog);
    QVERIFY(MessageOf(*dialog)->isVisible());
    QVERIFY2(MessageOf(*dialog)->text().contains(QString::fromStdString(repository)),
             qPrintable(MessageOf(*dialog)->text()));
    // Not "no history": it could not be read.
    QCOMPARE(Column(ListOf(*dialog), 0), QStringList{QStringLiteral("履歴を読めませんでした。")});
    QVERIFY(!RestoreOf(*dialog)->isEnabled());
    dialog->hide();
  }
  QCOMPARE(MessageOf(note)->text(), QString::fromStdString(expected));
}

void HistoryDialogTest::diffDialogShowsTwoTextsAndCloses() {
  QString title, legend, closeText;
  std::vector<Row> rows;
  QStringList faults;
  bool closed = false;
  QWidget window;
  DialogScript dialogs(&window);
  dialogs.ThenAnswer([&](QDialog& dialog) {
    ShowActive(dialog);
    faults = Unnamed(QAccessible::queryAccessibleInterface(&dialog));
    title = dialog.windowTitle();
    legend = dialog.findChild<QLabel*>(QStringLiteral("legend"))->text();
    const auto* view = dialog.findChild<DiffView*>();
    rows = Rows(view);
    closeText = dialog.findChild<QPushButton*>(QStringLiteral("close"))->text();
    Type(Qt::Key_Return);
    closed = !dialog.isVisible();
    return dialog.result();
  });
  DiffView::ShowDialog(&window, QStringLiteral("回復したテキスト"), QStringLiteral("ディスク上"),
                       "同じ\r\n古い\r\n", QStringLiteral("回復したテキスト"), "同じ\n新しい\n");
  QCOMPARE(dialogs.Runs(), 1);
  QCOMPARE(title, QStringLiteral("回復したテキスト"));
  QCOMPARE(legend, DiffView::Legend(QStringLiteral("ディスク上"), QStringLiteral("回復したテキスト")));
  QVERIFY(legend.contains(QStringLiteral("ディスク上")));
  const std::vector<Row> expected = {{DiffBlock::Kind::Header, 0, 0, "@@ 1 行目"},
                                     {DiffBlock::Kind::Kept, 1, 1, "同じ"},
                                     {DiffBlock::Kind::Removed, 2, 0, "古い"},
                                     {DiffBlock::Kind::Added, 0, 2, "新しい"}};
  QVERIFY2(rows == expected, qPrintable(Describe(rows)));
  QCOMPARE(closeText, QStringLiteral("閉じる"));
  QVERIFY(closed);
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(HistoryDialogTest)
#include "tst_historydialog.moc"

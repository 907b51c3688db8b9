// The window as real input meets it: events sent through the window system
// (QTest's QWindow overloads deliver them spontaneous, as a mouse does), Qt's
// own texts in Japanese, the font dialog's Escape, dialogs closed when the
// system ends the program, prompts in the status bar, a window larger than
// the screen, and the save dialog's filter and list.
#include <fcntl.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QMap>
#include <memory>

#include "app/CMainFrame.h"
#include "app/ScreenPlace.h"
#include "app/CQuilleryApp.h"
#include "app/ActionRegistry.h"
#include "prompts/CommandIds.h"
#include "support/ScriptedSeams.h"
#include "support/TempDir.h"
#include "support/FrameParts.h"
#include "text/CQLTextBox.h"
#include "text/NoteBar.h"
#include "text/FontChooser.h"
#include "text/SaveAsDialog.h"
#include "tree/CQLTreeView.h"

namespace {

std::unique_ptr<CMainFrame> Start(const std::string& root, Seams* seams = nullptr) {
  auto frame = std::make_unique<CMainFrame>(root, "/", seams);
  frame->show();
  QApplication::setActiveWindow(frame.get());
  return frame;
}

// A point of a widget in its window's coordinates, for the QWindow overloads.
QPoint InWindow(QWidget* widget, QPoint local) {
  return widget->mapTo(widget->window(), local);
}

// Closes the popup menu or modal dialog that opens next, from the event loop.
void CloseWhatOpens() {
  QTimer::singleShot(100, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
}

}  // namespace

class RealInputTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void aRightClickNeverMovesTheKeyboardFocus();
  void qtsOwnTextsAreJapanese();
  void escapeAndEnterInTheFontDialogAreItsOwn();
  void endingTheProgramClosesEveryDialog();
  void menuPromptsShowForEveryItemAndGoWithTheMenu();
  void aWindowLargerThanTheScreenIsFittedIntoIt();
  void theAllFilesFilterShowsNamesWithoutAFullStop();
  void theSaveDialogListsFilesInJapanese();
};

void RealInputTest::initTestCase() { QVERIFY(CQuilleryApp::LoadQtTranslation()); }

void RealInputTest::aRightClickNeverMovesTheKeyboardFocus() {
  TempDir dir;
  const std::string note = dir.Write("a.txt", "note");
  dir.Write("b.txt", "other");
  dir.Write("Quillery.qli", "[Directory]\nSelected=" + note + "\n");
  ScriptedSeams prompts;
  auto frame = Start(dir.Path(), &prompts);
  QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
  QWindow* window = frame->windowHandle();
  CQLTextBox* box1 = frame->textBox1();
  CQLTextBox* box2 = frame->textBox2();
  CQLTreeView* tree = frame->treeView();

  // Focus in the note box; a right click on a tree item opens the tree menu
  // (dismissed) and leaves the focus where it was, so Ctrl+D deletes nothing.
  QTest::mouseClick(window, Qt::LeftButton, {}, InWindow(box1->viewport(), QPoint(5, 5)));
  QTRY_VERIFY(box1->IsFocused());
  const TreeNode other = frame->treeView()->RootNode().FindByPath(dir / "b.txt");
  QVERIFY(other.IsValid());
  const QPoint item = tree->visualItemRect(other.Item()).center();
  CloseWhatOpens();
  QTest::mouseClick(window, Qt::RightButton, {}, InWindow(tree->viewport(), item));
  QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
  QVERIFY(box1->IsFocused());
  QVERIFY(!tree->HasFocus());
  QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier);
  QVERIFY(prompts.Asked().empty());
  QVERIFY(QFile::exists(QString::fromStdString(dir / "b.txt")));

  // The same in the text boxes: a right click on the manuscript, Escape, and
  // what is typed goes into the note.
  CloseWhatOpens();
  QTest::mouseClick(window, Qt::RightButton, {}, InWindow(box2->viewport(), QPoint(5, 5)));
  QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
  QVERIFY(box1->IsFocused());
  QTest::keyClick(window, Qt::Key_X);
  QVERIFY(box1->toPlainText().contains(QLatin1Char('x')));
  QVERIFY(!box2->toPlainText().contains(QLatin1Char('x')));

  // A left click still gives the focus.
  QTest::mouseClick(window, Qt::LeftButton, {}, InWindow(tree->viewport(), item));
  QTRY_VERIFY(tree->HasFocus());
}

void RealInputTest::qtsOwnTextsAreJapanese() {
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok);
  QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("はい(&Y)"));
  QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("いいえ(&N)"));
  QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));
  QLineEdit edit;
  std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList texts;
  for (QAction* action : menu->actions()) texts << action->text();
  QVERIFY2(texts.join(' ').contains(QStringLiteral("コピー")), qPrintable(texts.join(' ')));
  // The font dialog, its sample in Japanese.
  FontChooser chooser(TextFont::DefaultFormat());
  bool japaneseSample = false;
  for (QLineEdit* line : chooser.findChildren<QLineEdit*>())
    japaneseSample = japaneseSample || line->text().contains(QStringLiteral("灯台守"));
  QVERIFY(japaneseSample);
}

void RealInputTest::escapeAndEnterInTheFontDialogAreItsOwn() {
  FontChooser chooser(TextFont::DefaultFormat());
  int result = -1;
  bool chooserStayed = false;
  QTimer::singleShot(100, [&] {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr && chooser.isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_Escape);
    chooserStayed = chooser.findChild<QFontDialog*>()->isVisibleTo(&chooser);
    if (chooser.isVisible()) chooser.reject();
  });
  result = chooser.exec();
  QCOMPARE(result, int(QDialog::Rejected));
  QVERIFY(chooserStayed);  // the dialog closed whole, not the chooser inside it
  // Enter in the chooser is the dialog's OK.
  QTimer::singleShot(100, [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); });
  QCOMPARE(chooser.exec(), int(QDialog::Accepted));
}

// SIGTERM or the end of the session while a dialog or a question is open: it
// is cancelled, the texts are saved without asking, and the window closes.
void RealInputTest::endingTheProgramClosesEveryDialog() {
  TempDir dir;
  const std::string note = dir.Write("a.txt", "note");
  dir.Write("Quillery.qli", "[Directory]\nSelected=" + note + "\n");
  DesktopSeams desktop;  // the program's own
  auto frame = Start(dir.Path(), &desktop);
  frame->textBox1()->insertPlainText(QStringLiteral("typed "));
  bool dialogOpen = false;
  QTimer::singleShot(100, [&] {
    dialogOpen = QApplication::activeModalWidget() != nullptr;
    frame->CloseWithoutQuestions();
  });
  frame->RunCommand(ID_FONT);  // the real font dialog, run by exec()
  QVERIFY(dialogOpen);
  QVERIFY(!frame->isVisible());
  QVERIFY(QApplication::activeModalWidget() == nullptr);
  QCOMPARE(TempDir::Read(note), std::string("typed note"));
}

void RealInputTest::menuPromptsShowForEveryItemAndGoWithTheMenu() {
  TempDir dir;
  ScriptedSeams prompts;
  auto frame = Start(dir.Path(), &prompts);
  QStatusBar* bar = frame->statusBar();
  QAction* undo = frame->Actions().Action(ID_EDIT_UNDO);
  frame->UpdateCommandStates();
  QMenu* edit = nullptr;
  for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>())
    if (menu->actions().contains(undo)) edit = menu;
  QVERIFY(edit != nullptr);
  for (QMenu* menu : {edit, TextMenuOf(*frame)}) {
    menu->popup(frame->mapToGlobal(QPoint(20, 20)));
    QTRY_VERIFY(menu->isVisible());
    QAction* item = nullptr;
    for (QAction* action : menu->actions())
      if (action->data().toInt() == ID_EDIT_UNDO) item = action;
    QVERIFY(item != nullptr && !item->isEnabled());  // greyed: nothing to undo
    menu->setActiveAction(item);
    QTRY_COMPARE(bar->currentMessage(), QStringLiteral("直前に行った動作を元に戻す"));
    menu->close();
    QTRY_VERIFY(bar->currentMessage().isEmpty());
  }
}

void RealInputTest::aWindowLargerThanTheScreenIsFittedIntoIt() {
  const QRect screen(0, 0, 640, 488);
  // Too large: as large as the screen, on it.
  QCOMPARE(ScreenPlace::FitInto(QRect(0, 0, 800, 600), screen), QRect(0, 0, 640, 488));
  QCOMPARE(ScreenPlace::FitInto(QRect(300, 100, 900, 300), screen), QRect(0, 100, 640, 300));
  QCOMPARE(ScreenPlace::FitInto(QRect(100, 400, 500, 600), QRect(640, 0, 640, 488)),
           QRect(640, 0, 500, 488));
  // Fitting: kept as stored, even partly off the screen.
  QCOMPARE(ScreenPlace::FitInto(QRect(500, 300, 400, 300), screen), QRect(500, 300, 400, 300));
}

void RealInputTest::theAllFilesFilterShowsNamesWithoutAFullStop() {
  TempDir dir;
  dir.Write("README", "no full stop");
  dir.Write("a.txt", "a");
  QStringList listed;
  QString filter;
  QWidget owner;
  ScriptedSeams seams;
  Seams::Attach(&owner, &seams);
  seams.Then([&](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    dialog.show();
    auto* model = files->findChild<QFileSystemModel*>();
    const QModelIndex folder = model->index(QString::fromStdString(dir.Path()));
    if (!QTest::qWaitFor([&] { return model->rowCount(folder) >= 2; }, 3000)) return int(QDialog::Rejected);
    for (int row = 0; row < model->rowCount(folder); ++row)
      listed << model->index(row, 0, folder).data().toString();
    filter = files->selectedNameFilter();
    return int(QDialog::Rejected);
  });
  SaveAsDialog::Ask(&owner, dir / "new.txt", dir.Path());
  QCOMPARE(seams.dialogs, 1);
  QCOMPARE(filter, QStringLiteral("すべてのファイル (*.*)"));
  QVERIFY2(listed.contains(QStringLiteral("README")), qPrintable(listed.join(' ')));
  QVERIFY(listed.contains(QStringLiteral("a.txt")));
}

// The save dialog's list speaks the program's language: a folder's kind, a
// size in bytes and the dates, which Qt gives in English (or in the system's
// locale, English where that is C) whatever its translation holds.
void RealInputTest::theSaveDialogListsFilesInJapanese() {
  TempDir dir;
  const std::string note = dir.Write("a.txt", std::string(12345, 'a'));
  dir.MakeDir("sub");
  const QDateTime when(QDate(2026, 12, 18), QTime(9, 5));
  const timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
  QCOMPARE(::utimensat(AT_FDCWD, note.c_str(), times, 0), 0);
  QMap<QString, QStringList> rows;
  QWidget owner;
  ScriptedSeams seams;
  Seams::Attach(&owner, &seams);
  seams.Then([&](QDialog& dialog) {
    dialog.show();
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (details == nullptr) return int(QDialog::Rejected);
    QAbstractItemModel* model = details->model();
    if (!QTest::qWaitFor([&] { return model->rowCount(details->rootIndex()) >= 2; }, 3000))
      return int(QDialog::Rejected);
    for (int row = 0; row < model->rowCount(details->rootIndex()); ++row) {
      QStringList columns;
      for (int column = 0; column < 4; ++column)
        columns << model->index(row, column, details->rootIndex()).data().toString();
      rows[columns.front()] = columns;
    }
    return int(QDialog::Rejected);
  });
  SaveAsDialog::Ask(&owner, dir / "new.txt", dir.Path());
  Seams::Attach(&owner, nullptr);
  QCOMPARE(seams.dialogs, 1);
  QCOMPARE(rows.value(QStringLiteral("sub")).value(2), QStringLiteral("フォルダ"));
  QCOMPARE(rows.value(QStringLiteral("a.txt")).value(1), QStringLiteral("12,345 バイト"));
  QCOMPARE(rows.value(QStringLiteral("a.txt")).value(3), QStringLiteral("2026/12/18 09:05"));
  for (const QStringList& columns : rows)
    for (const QString& text : columns)
      for (const char* english : {"Folder", "bytes", "Dec", "File"})
        QVERIFY2(!text.contains(QLatin1String(english)), qPrintable(columns.join(QLatin1Char('|'))));
}

QTEST_MAIN(RealInputTest)
#include "tst_realinput.moc"

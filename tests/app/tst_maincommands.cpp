// The main window's commands and keys: focus cycling, the accelerator table's
// keys in each pane, enable rules, check marks, selection and saving, open,
// About.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <memory>

#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CommandTable.h"
#include "fs/FileOps.h"
#include "ops/SearchPanel.h"
#include "platform/Profile.h"
#include "prompts/CommandIds.h"
#include "support/DialogScript.h"
#include "support/PromptScript.h"
#include "support/TempDir.h"
#include "support/FrameParts.h"
#include "text/CQLTextBox.h"
#include "text/FontChooser.h"
#include "text/NoteBar.h"
#include "text/NoteDocument.h"
#include "tree/CQLTreeView.h"

namespace {

// Drives a real main window through its commands and checks what reaches the panes, the disk, the
// clipboard and the dialogs. Qt Test calls init before each test function and data row, which
// builds a temporary notebook with a.txt selected and opens the window on it; cleanup takes both
// down again, so no test sees another's files. Tests act by pressing keys on the focused widget,
// by running a command id directly, or by emitting the signal a menu or the tree would send.
// Questions and dialogs are answered by scripts that must be set up before the command that opens
// them. Checks that depend on focus, file watching or queued work wait with the QTRY macros.
void Replace(CQLTextBox* box, const QString& text) {
  // Replacing the selection is an edit like typing, so the document becomes modified. Setting the
  // whole text in one call would leave it unmodified, and the save tests need a modified box.
  box->selectAll();
  box->insertPlainText(text);
}

// Counts the key presses a widget itself receives.
class KeySpy : public QObject {
 public:
  // The filter sees the target's events before the target does. The spy can be a local variable,
  // since Qt drops a filter object when it is destroyed.
  explicit KeySpy(QObject* target) { target->installEventFilter(this); }
  int presses = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The modifier keys themselves are pressed on the way to a chord; count
    // the chords' own keys.
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt) ++presses;
    }
    // False passes the event on, so counting does not change what the box does with the key.
    return false;
  }
};

// Finds a command by the id stored in the action's data. It looks at the menu's own entries and
// does not descend into submenus; null means the id is not there. An action without data reads as
// 0, so 0 is no usable id here.
QAction* ItemOf(QMenu* menu, int id) {
  for (QAction* action : menu->actions()) {
    if (action->data().toInt() == id) return action;
  }
  return nullptr;
}

// Searches the top-level menus from left to right and returns the first match. Bar entries that
// have no menu are skipped.
QAction* MainMenuItem(QMenuBar* bar, int id) {
  for (QAction* popup : bar->actions()) {
    if (QMenu* menu = popup->menu()) {
      if (QAction* found = ItemOf(menu, id)) return found;
    }
  }
  return nullptr;
}

// Counts direct subfolders, not nested ones, so a folder made in notes/sub leaves the count for
// notes as it was.
int CountDirectories(const std::string& path) {
  return int(QDir(QString::fromStdString(path)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

}  // namespace

// Fixture for the command tests. The members are rebuilt around each test function, so a test may
// edit, move or overwrite the notes freely.
class MainCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void focusCyclesForwardsAndBackwards();
  void focusCyclingDoesNothingWithoutAPaneFocused();
  void deleteKeyOnTheRootDoesNothing();
  void copyKeyWithTheTreeFocusedDoesNothing();
  void searchItemsAtTheEndOfTheEditMenu();
  void keysWithoutHandlerNeverReachATextBox();
  void newFolderKeyWorksFromATextBox();
  void linkSwitchCheckMarkInBothMenus();
  void viewSwitchesCarryCheckMarks();
  void selectionChangeAsksAboutTheShownDocument_data();
  void selectionChangeAsksAboutTheShownDocument();
  void overwriteSaveWritesOnlyModifiedBoxes();
  void openOnAFolderExpandsIt();
  void openOnADocumentHandsItToTheDesktop();
  void aboutBoxShowsTheVersionRecord();
  void treeMenuChoiceRunsAfterTheMenuReturns();
  void fontDialogSetsBothBoxesAndTheSettings();
  void aDropInTheTreeMovesOrCopiesAfterAsking();

 private:
  // Control is the default modifier because most of the table's keys tested here are Ctrl chords;
  // Press(Qt::Key_T) means Ctrl+T.
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier);

  // Must outlive the window, which works on files in it. Declaring it first also makes it the last
  // of the two to be destroyed.
  std::unique_ptr<TempDir> dir;
  std::unique_ptr<CMainFrame> frame;
  // Full paths of notes/a.txt, the note selected at the start, and of notes/b.txt.
  std::string docA, docB;
};

void MainCommandsTest::init() {
  dir = std::make_unique<TempDir>();
  docA = dir->Write("notes/a.txt", "alpha\r\n");
  docB = dir->Write("notes/b.txt", "beta\r\n");
  dir->Write("notes/sub/c.txt", "gamma\r\n");
  // Has to be written before the window is constructed, which reads the selection at start-up. It
  // makes a.txt the selected node and the text of the first box, and many tests count on that
  // without selecting anything themselves.
  dir->Write("Quillery.qli", "[Directory]\nSelected=" + docA + "\n");
  frame = std::make_unique<CMainFrame>(dir->Path(), "/");
  frame->show();
  // Keyboard focus exists only in an active window, so without this wait the focus checks and key
  // presses could run too early.
  QVERIFY(QTest::qWaitForWindowActive(frame.get()));
}

void MainCommandsTest::cleanup() {
  // Leave without the closing questions of a modified box.
  frame->textBox1()->document()->setModified(false);
  frame->textBox2()->document()->setModified(false);
  // The window goes first, while its notebook still exists; the directory follows.
  frame.reset();
  dir.reset();
}

// Sends the key where a user's keyboard would send it: to the widget that has the focus, or to the
// window itself if none has. A test must therefore set the focus, and usually wait for it, before
// pressing.
void MainCommandsTest::Press(int key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr) target = frame.get();
  QTest::keyClick(target, Qt::Key(key), modifiers);
}

void MainCommandsTest::focusCyclesForwardsAndBackwards() {
  CQLTreeView* tree = frame->treeView();
  CQLTextBox* box1 = frame->textBox1();
  CQLTextBox* box2 = frame->textBox2();
  tree->setFocus();
  QTRY_VERIFY(frame->treeView()->HasFocus());
  // Starting from the tree, three presses of Ctrl+T give box 1, box 2 and the tree again. The loop
  // ends where it began, so the backward round below also starts from the tree.
  const QList<QWidget*> forward{box1, box2, tree};
  for (QWidget* expected : forward) {
    Press(Qt::Key_T);
    QTRY_COMPARE(QApplication::focusWidget(), expected);
  }
  const QList<QWidget*> backward{box2, box1, tree};
  for (QWidget* expected : backward) {
    Press(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), expected);
  }
}

void MainCommandsTest::focusCyclingDoesNothingWithoutAPaneFocused() {
  frame->treeView()->clearFocus();
  frame->setFocus();
  QTRY_VERIFY(!frame->treeView()->HasFocus());
  QVERIFY(!frame->textBox1()->IsFocused() && !frame->textBox2()->IsFocused());
  // This may be null or some widget outside the three panes. What matters is that it is the same
  // after both commands.
  QWidget* before = QApplication::focusWidget();
  frame->RunCommand(ID_NEXT_PANE);
  frame->RunCommand(ID_PREV_PANE);
  QCOMPARE(QApplication::focusWidget(), before);
}

void MainCommandsTest::deleteKeyOnTheRootDoesNothing() {
  PromptScript prompts(frame.get());
  const TreeNode root = frame->treeView()->RootNode();
  frame->treeView()->SelectNode(root);
  frame->treeView()->setFocus();
  // The enable rule is asked afresh after each selection: false for the root here, true for the
  // document further down.
  QVERIFY(!frame->Commands().IsEnabled(ID_DELETE));
  QVERIFY(!frame->Commands().IsEnabled(ID_RENAME));
  Press(Qt::Key_D);
  QCOMPARE(int(prompts.Asked().size()), 0);
  QVERIFY(frame->treeView()->RootNode() == root);
  // On a document the tree commands are enabled.
  frame->treeView()->SelectNode(root.FindByPath(docA));
  QVERIFY(frame->Commands().IsEnabled(ID_DELETE));
  QVERIFY(frame->Commands().IsEnabled(ID_COPY_TO_FOLDER));
  // ... and the key reaches the delete command: it asks first.
  prompts.Answer(Prompt::IDCANCEL);
  frame->treeView()->setFocus();
  QTRY_VERIFY(frame->treeView()->HasFocus());
  Press(Qt::Key_D);
  QCOMPARE(int(prompts.Asked().size()), 1);
  QCOMPARE(prompts.Asked()[0].caption, std::string("ファイルの削除"));
  QCOMPARE(TempDir::Read(docA), std::string("alpha\r\n"));
}

void MainCommandsTest::copyKeyWithTheTreeFocusedDoesNothing() {
  QApplication::clipboard()->setText(QStringLiteral("before"));
  // Gives the box a selection that could be copied, so an unchanged clipboard shows that the key
  // did not act on the box while the tree had the focus.
  frame->textBox1()->selectAll();
  frame->treeView()->setFocus();
  QTRY_VERIFY(frame->treeView()->HasFocus());
  QVERIFY(!frame->Commands().IsEnabled(ID_EDIT_COPY));
  Press(Qt::Key_C);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
  // With the box focused, the same key copies its selection.
  frame->textBox1()->Focus();
  QTRY_VERIFY(frame->textBox1()->IsFocused());
  frame->textBox1()->selectAll();
  Press(Qt::Key_C);
  QVERIFY(QApplication::clipboard()->text().startsWith(QStringLiteral("alpha")));
}

void MainCommandsTest::searchItemsAtTheEndOfTheEditMenu() {
  // After the items every notebook user knows, with what they do in the
  // status bar; find next and previous look in the focused box, greyed while
  // the tree has the keys.
  QMenu* edit = frame->menuBar()->actions()[1]->menu();
  const QList<QAction*> items = edit->actions();
  QVERIFY(items.size() >= 4);
  // The last four entries are a separator and the three search items. Counting from the end keeps
  // the test independent of what is placed above them.
  QVERIFY(items[items.size() - 4]->isSeparator());
  const int ids[] = {ID_FIND_IN_NOTEBOOK, ID_FIND_NEXT, ID_FIND_PREVIOUS};
  const char* tips[] = {"ノートの中を検索し、語を含む行を一覧にする",
                        "検索語の次の箇所を、フォーカスのあるテキスト ボックスで探す",
                        "検索語の前の箇所を、フォーカスのあるテキスト ボックスで探す"};
  for (int i = 0; i < 3; ++i) {
    QAction* item = items[items.size() - 3 + i];
    QCOMPARE(item->data().toInt(), ids[i]);
    QCOMPARE(item->statusTip(), QString::fromUtf8(tips[i]));
    // Stands in for the pointer resting on the item, which is what puts its tip in the status bar.
    emit edit->hovered(item);
    QCOMPARE(frame->statusBar()->currentMessage(), QString::fromUtf8(tips[i]));
  }
  frame->treeView()->setFocus();
  QTRY_VERIFY(frame->treeView()->HasFocus());
  // The enabled states are brought up to date when the menu is about to open, so the signal is
  // sent after each change of focus and before the items are read.
  emit edit->aboutToShow();
  QVERIFY(items[items.size() - 3]->isEnabled());
  QVERIFY(!items[items.size() - 2]->isEnabled());
  QVERIFY(!items[items.size() - 1]->isEnabled());
  frame->textBox1()->Focus();
  QTRY_VERIFY(frame->textBox1()->IsFocused());
  emit edit->aboutToShow();
  QVERIFY(items[items.size() - 2]->isEnabled());
  QVERIFY(items[items.size() - 1]->isEnabled());

  // The item opens the search bar as its key does.
  items[items.size() - 3]->trigger();
  QVERIFY(frame->SearchBar()->isVisible());
  QTRY_VERIFY(frame->SearchBar()->Field()->hasFocus());
}

void MainCommandsTest::keysWithoutHandlerNeverReachATextBox() {
  CQLTextBox* box = frame->textBox1();
  frame->textBox1()->Focus();
  QTRY_VERIFY(frame->textBox1()->IsFocused());
  KeySpy spy(box);
  const std::string before = frame->textBox1()->GetText();
  for (int key : {Qt::Key_E, Qt::Key_R, Qt::Key_J, Qt::Key_L, Qt::Key_I}) Press(key);
  QCOMPARE(spy.presses, 0);
  QCOMPARE(frame->textBox1()->GetText(), before);
  // A key outside the table reaches the box.
  Press(Qt::Key_A);
  // Ctrl+A gives one press, since the Control key itself is not counted. This also proves that the
  // spy was working when it counted 0 above.
  QCOMPARE(spy.presses, 1);
}

void MainCommandsTest::newFolderKeyWorksFromATextBox() {
  frame->textBox2()->Focus();
  QTRY_VERIFY(frame->textBox2()->IsFocused());
  // The target is the selected document a.txt: the folder goes beside it.
  const int before = CountDirectories(*dir / "notes");
  Press(Qt::Key_F);
  // The notebook starts with one folder in notes, namely sub, so the count goes from 1 to 2.
  QCOMPARE(CountDirectories(*dir / "notes"), before + 1);
}

void MainCommandsTest::linkSwitchCheckMarkInBothMenus() {
  QAction* mainItem = MainMenuItem(frame->menuBar(), ID_SHOW_LINKS);
  QAction* textItem = ItemOf(TextMenuOf(*frame), ID_SHOW_LINKS);
  QVERIFY(mainItem != nullptr && textItem != nullptr);
  // The settings file written in init has no link entry, so the switch starts off and three runs
  // give on, off, on. The last step shows that it can be turned on again after being cleared.
  for (bool on : {true, false, true}) {
    frame->RunCommand(ID_SHOW_LINKS);
    QCOMPARE(frame->ShowLinks(), on);
    // The text menu is told that it is opening before its mark is read. The main menu gets no such
    // signal here, yet its mark must agree.
    emit TextMenuOf(*frame)->aboutToShow();
    QVERIFY(mainItem->isEnabled());
    QCOMPARE(mainItem->isChecked(), on);
    QCOMPARE(textItem->isChecked(), on);
  }
}

void MainCommandsTest::viewSwitchesCarryCheckMarks() {
  QAction* toolbar = MainMenuItem(frame->menuBar(), ID_VIEW_TOOLBAR);
  QAction* status = MainMenuItem(frame->menuBar(), ID_VIEW_STATUS_BAR);
  QVERIFY(toolbar != nullptr && status != nullptr);
  // Brings the mark up to date before its first check. After the commands below no such call is
  // made, so running the command must refresh the mark by itself.
  frame->Commands().Update(ID_VIEW_TOOLBAR);
  QVERIFY(toolbar->isChecked());
  frame->RunCommand(ID_VIEW_TOOLBAR);
  frame->RunCommand(ID_VIEW_STATUS_BAR);
  QVERIFY(!ToolBarOf(*frame)->isVisible());
  QVERIFY(!frame->statusBar()->isVisible());
  QVERIFY(!toolbar->isChecked());
  QVERIFY(!status->isChecked());
  frame->RunCommand(ID_VIEW_TOOLBAR);
  QVERIFY(ToolBarOf(*frame)->isVisible());
  QVERIFY(toolbar->isChecked());
}

// Each row pairs the answer with the content a.txt must have afterwards: Yes replaces it with the
// edit, No leaves what init wrote.
void MainCommandsTest::selectionChangeAsksAboutTheShownDocument_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<QString>("onDisk");
  QTest::newRow("Yes writes A") << int(Prompt::IDYES) << "edited";
  QTest::newRow("No keeps A") << int(Prompt::IDNO) << "alpha\r\n";
}

void MainCommandsTest::selectionChangeAsksAboutTheShownDocument() {
  QFETCH(int, answer);
  QFETCH(QString, onDisk);
  PromptScript prompts(frame.get());
  prompts.Answer(answer);
  Replace(frame->textBox1(), QStringLiteral("edited"));
  const TreeNode b = frame->treeView()->RootNode().FindByPath(docB);
  QVERIFY(b.IsValid());
  // Selecting the other note raises the question before b.txt replaces the edited text in the box,
  // which is why the prompt names a.txt.
  frame->treeView()->SelectNode(b);
  QCOMPARE(int(prompts.Asked().size()), 1);
  QCOMPARE(prompts.Asked()[0].caption, std::string("ファイルの保存"));
  QVERIFY(prompts.Asked()[0].text.find("a.txt") != std::string::npos);
  // There is no Cancel among the buttons, so the change of selection goes ahead with either
  // answer, and the box ends on b.txt in both rows.
  QCOMPARE(prompts.Asked()[0].buttons, int(Prompt::YesNo));
  QCOMPARE(QString::fromStdString(TempDir::Read(docA)), onDisk);
  QCOMPARE(frame->textBox1()->FilePath(), docB);
  QCOMPARE(frame->textBox1()->GetText(), std::string("beta\r\n"));
}

void MainCommandsTest::overwriteSaveWritesOnlyModifiedBoxes() {
  // Files changed behind the boxes' backs stay as they are while the boxes
  // are unmodified.
  dir->Write("notes/a.txt", "external");
  // This is the file shown in the second box; it lies in the notebook's root, not under notes.
  dir->Write("main.txt", "external");
  frame->treeView()->setFocus();
  // The boxes may still hold their old texts at this point. Had the command written them
  // regardless, the external contents would be gone from both files.
  Press(Qt::Key_S);
  QCOMPARE(TempDir::Read(docA), std::string("external"));
  QCOMPARE(TempDir::Read(*dir / "main.txt"), std::string("external"));
  // The boxes follow the files (the watching reloads them).
  QTRY_COMPARE_WITH_TIMEOUT(frame->textBox1()->GetText(), std::string("external"), 3000);
  QTRY_COMPARE_WITH_TIMEOUT(frame->textBox2()->GetText(), std::string("external"), 3000);
  // Modified boxes are written, without a question.
  PromptScript prompts(frame.get());
  Replace(frame->textBox1(), QStringLiteral("one"));
  Replace(frame->textBox2(), QStringLiteral("two"));
  frame->treeView()->setFocus();
  Press(Qt::Key_S);
  QCOMPARE(TempDir::Read(docA), std::string("one"));
  QCOMPARE(TempDir::Read(*dir / "main.txt"), std::string("two"));
  QCOMPARE(int(prompts.Asked().size()), 0);
}

void MainCommandsTest::openOnAFolderExpandsIt() {
  // Records the paths that would go to the desktop, so that no other program is started by the
  // test.
  OpenRecorder shell(frame.get());
  const std::vector<std::string>& opened = shell.opened;
  const TreeNode sub = frame->treeView()->RootNode().FindByPath(*dir / "notes/sub");
  QVERIFY(sub.IsValid());
  QVERIFY(!sub.IsExpanded());
  frame->treeView()->SelectNode(sub);
  frame->treeView()->setFocus();
  Press(Qt::Key_O);
  // The node is a handle to the live tree item and not a snapshot: the same constant object
  // reported collapsed above and now reports expanded.
  QVERIFY(sub.IsExpanded());
  QVERIFY(sub.FirstChild().IsValid());
  QVERIFY(opened.empty());
}

void MainCommandsTest::openOnADocumentHandsItToTheDesktop() {
  OpenRecorder shell(frame.get());
  const std::vector<std::string>& opened = shell.opened;
  frame->treeView()->setFocus();
  // Nothing is selected here because init already left a.txt selected, and that is the path
  // expected in the record.
  Press(Qt::Key_O);
  QCOMPARE(int(opened.size()), 1);
  QCOMPARE(opened.front(), docA);
}

void MainCommandsTest::aboutBoxShowsTheVersionRecord() {
  QString version, copyright;
  DialogScript dialogs(frame.get());
  // The answer runs while the dialog is open, inside RunCommand, so both strings are filled by the
  // time that call returns. If a different dialog appeared they would stay empty and the
  // comparisons below would fail.
  dialogs.ThenAnswer([&](QDialog& dialog) {
    auto* about = qobject_cast<CAboutDlg*>(&dialog);
    if (about != nullptr) {
      version = about->findChild<QLabel*>(QStringLiteral("versionText"))->text();
      copyright = about->findChild<QLabel*>(QStringLiteral("copyrightText"))->text();
    }
    return int(QDialog::Accepted);
  });
  QVERIFY(frame->RunCommand(ID_APP_ABOUT));
  QCOMPARE(version, QStringLiteral("Quillery Version 1.0.4.0"));
  QVERIFY(!copyright.isEmpty());
  QCOMPARE(dialogs.Runs(), 1);
}

void MainCommandsTest::treeMenuChoiceRunsAfterTheMenuReturns() {
  // The tree view still needs its pointer position when the menu call
  // returns, so the chosen command is queued, not run inside.
  const int before = CountDirectories(*dir / "notes");
  CQLTreeView* tree = frame->treeView();
  const TreeNode sub = tree->RootNode().FindByPath(*dir / "notes/sub");
  QVERIFY(sub.IsValid());
  // The label's position is used for a mouse event sent to the viewport, which is the widget that
  // receives clicks in a scrolling view.
  const QPoint at = tree->LabelRect(sub.Item()).center();
  // The menu runs its own event loop inside the mouse press below, so that call does not return
  // until the menu closes. The key that closes it must come from a timer started beforehand.
  QTimer::singleShot(100, this, [] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      QTest::keyClick(menu, Qt::Key_F);  // 新規フォルダ作成 (&F)
    }
  });
  QTest::mousePress(tree->viewport(), Qt::RightButton, {}, at);
  QCOMPARE(CountDirectories(*dir / "notes"), before);
  // Made in the right-clicked folder, not in the selected note's.
  QTRY_COMPARE(CountDirectories(*dir / "notes/sub"), 1);
  QCOMPARE(CountDirectories(*dir / "notes"), before);
  // A dismissed menu runs nothing and forgets the pointer: the selected
  // item is the target again.
  QTimer::singleShot(100, this, [] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      QTest::keyClick(menu, Qt::Key_Escape);
    }
  });
  QTest::mousePress(tree->viewport(), Qt::RightButton, {}, at);
  // Gives anything wrongly queued by the dismissed menu the chance to run, so that the folder
  // count below would reveal it.
  QApplication::processEvents();
  QCOMPARE(tree->TargetNode().FullPath(), tree->SelectedNode().FullPath());
  QCOMPARE(CountDirectories(*dir / "notes/sub"), 1);
}

void MainCommandsTest::fontDialogSetsBothBoxesAndTheSettings() {
  const std::string ini = *dir / "Quillery.qli";
  CQLTextBox* box1 = frame->textBox1();
  CQLTextBox* box2 = frame->textBox2();
  // Leaves one box modified and the other not, so the later checks can show that a font change
  // neither sets nor clears the flag.
  Replace(box1, "edited");
  QVERIFY(box1->IsModified());
  QVERIFY(!box2->IsModified());

  // Nothing chosen yet: no font keys are written.
  frame->SaveSettings();
  QVERIFY(TempDir::Read(ini).find("[Font]") == std::string::npos);

  // Cancelled: nothing changes.
  const TextFont before = box1->Font();
  DialogScript dialogs(frame.get());
  // Scripted answers are used in the order given: this one serves the first font command, the next
  // serves the second.
  dialogs.ThenAnswer([](QDialog&) { return int(QDialog::Rejected); });
  QVERIFY(frame->RunCommand(ID_FONT));
  QVERIFY(box1->Font() == before);
  QVERIFY(box2->Font() == before);

  dialogs.ThenAnswer([](QDialog& dialog) {
    auto* chooser = qobject_cast<FontChooser*>(&dialog);
    // With an unexpected dialog the font stays as it was, and the checks after the command fail.
    if (!chooser) return int(QDialog::Rejected);
    // A family that has a bold face, as a user would pick in the list.
    QString family;
    // Installed fonts differ between machines, so the first family with a style named Bold is
    // taken instead of a fixed name.
    for (const QString& name : QFontDatabase::families())
      if (QFontDatabase::styles(name).contains("Bold")) {
        family = name;
        break;
      }
    QFont f(family);
    f.setBold(true);
    f.setUnderline(true);
    f.setPointSize(15);
    chooser->findChild<QFontDialog*>(QStringLiteral("fonts"))->setCurrentFont(f);
    auto* colour = chooser->findChild<QComboBox*>(QStringLiteral("colour"));
    colour->setCurrentIndex(colour->findText(QStringLiteral("赤")));
    return int(QDialog::Accepted);
  });
  QVERIFY(frame->RunCommand(ID_FONT));
  QCOMPARE(dialogs.Runs(), 2);

  QVERIFY(box1->Font().changed);
  QCOMPARE(box1->Font().format.effects, std::uint32_t(CharFormat::Bold | CharFormat::Underline));
  // The colour is stored with red in the lowest byte, so pure red is 255; the palette check below
  // sees the same colour as QColor(255, 0, 0).
  QCOMPARE(box1->Font().format.textColor, 255u);
  // Heights are kept in twentieths of a point: 15 points times 20 is 300.
  QCOMPARE(box1->Font().format.height, 300);
  // Equality with the first box carries the checks above over to the second. The lines after it
  // look at the widget's own font and palette, to show that the format was really applied.
  QVERIFY(box2->Font() == box1->Font());
  QVERIFY(box2->font().bold());
  QVERIFY(box2->font().underline());
  QCOMPARE(box2->palette().color(QPalette::Text), QColor(255, 0, 0));
  // The font changes no modified flag, set or clear.
  QVERIFY(box1->IsModified());
  QVERIFY(!box2->IsModified());

  frame->SaveSettings();
  // The default of -1 cannot be mistaken for a stored value, so a missing key fails the
  // comparison. 5 is the number for bold and underline together.
  QCOMPARE(Profile::GetPrivateProfileInt("Font", "Effects", -1, ini), 5);
  QCOMPARE(Profile::GetPrivateProfileInt("Font", "TextColor", -1, ini), 255);
  QCOMPARE(Profile::GetPrivateProfileInt("Font", "Height", -1, ini), 300);
}

// A note dropped on a folder of the tree is moved there (copied with Ctrl),
// after the question the Edit menu's command asks.
void MainCommandsTest::aDropInTheTreeMovesOrCopiesAfterAsking() {
  PromptScript prompts(frame.get());
  // One answer for each of the two drops, used in order; both questions are counted at the end.
  prompts.Answer(Prompt::IDOK).Answer(Prompt::IDOK);
  // Emitting the signal replaces a real drag. The arguments are the dropped entry, the target
  // folder and whether to copy; false makes this a move, so b.txt must vanish from notes.
  emit frame->treeView()->entryDropped(docB, *dir / "notes/sub", false);
  QTRY_VERIFY(File::Exists(*dir / "notes/sub/b.txt"));
  QVERIFY(!File::Exists(docB));
  // The copy goes the other way, from sub up to notes, and the source must still be there
  // afterwards.
  emit frame->treeView()->entryDropped(*dir / "notes/sub/c.txt", *dir / "notes", true);
  QTRY_VERIFY(File::Exists(*dir / "notes/c.txt"));
  QVERIFY(File::Exists(*dir / "notes/sub/c.txt"));
  QCOMPARE(int(prompts.Asked().size()), 2);
  QCOMPARE(prompts.Asked()[0].caption, std::string("ファイルの移動"));
  QCOMPARE(prompts.Asked()[1].caption, std::string("ファイルのコピー"));
}

// Supplies main with an application object and runs the private slots. The moc file included after
// it is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MainCommandsTest)
#include "tst_maincommands.moc"

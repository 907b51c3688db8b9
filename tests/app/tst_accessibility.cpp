// What a screen reader finds in the main window and in every dialog of the
// program, through Qt's accessibility interfaces: each part a user reaches has
// a name in Japanese and a role; the tree gives its items, the boxes their text
// and caret. (tests/app/e2e_a11y.sh reads the same through AT-SPI under X.)
#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <functional>
#include <memory>

#include "app/CMainFrame.h"
#include "app/CQuilleryApp.h"
#include "app/NotebookChooser.h"
#include "ops/SearchPanel.h"
#include "prompts/CommandIds.h"
#include "support/DialogScript.h"
#include "support/ScriptedSeams.h"
#include "support/StartedFrame.h"
#include "support/TempDir.h"
#include "text/CQLTextBox.h"
#include "text/NoteBar.h"
#include "tree/CQLTreeView.h"

namespace {

// One character is enough: "バージョン情報 Quillery" counts and "Quillery" does not. The ranges are CJK
// punctuation with kana, the common ideographs, and the full-width and half-width forms. The text
// is read in UTF-16 units, so an ideograph stored as a surrogate pair does not count.
bool Japanese(const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF))
      return true;
  }
  return false;
}

// Roles a user reaches or reads as a part of the window. Viewports, scroll
// bars and splitter handles are Qt's own and carry no name.
bool NeedsName(QAccessible::Role role) {
  // A role outside this list may go without a name, but Faults still goes on to its children.
  switch (role) {
    case QAccessible::PushButton: case QAccessible::CheckBox: case QAccessible::RadioButton:
    case QAccessible::EditableText: case QAccessible::List: case QAccessible::Tree:
    case QAccessible::Table: case QAccessible::ComboBox: case QAccessible::SpinBox:
    case QAccessible::Slider: case QAccessible::PageTab: case QAccessible::PageTabList:
    case QAccessible::ToolBar: case QAccessible::StatusBar: case QAccessible::Splitter:
    case QAccessible::Dialog: case QAccessible::AlertMessage: case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown: case QAccessible::MenuItem:
      return true;
    default:
      return false;
  }
}

// Each visible part that needs a name and lacks a Japanese one (or carries a
// key or mnemonic in it), as "role 'name' in 'parent'".
QStringList Faults(QAccessibleInterface* node, const QString& where = QString()) {
  QStringList faults;
  // An invisible part ends the walk with everything below it, so whatever a test wants checked
  // must be shown first.
  if (node == nullptr || node->state().invisible) return faults;
  const QString name = node->text(QAccessible::Name);
  const QAccessible::Role role = node->role();
  // The role is printed in hexadecimal, as Qt's header lists the values: a push button named OK
  // reads "2b 'OK'".
  const QString what = QStringLiteral("%1 '%2' in '%3'").arg(int(role), 0, 16).arg(name, where);
  // Names accepted although they hold no Japanese.
  static const QStringList kAsIs{"OK", "CAP", "NUM", "SCRL"};
  // A combo box reads its value as its name on this desktop; its label goes
  // with it as a relation.
  bool labelled = false;
  for (const auto& [other, relation] : node->relations(QAccessible::Label))
    labelled = labelled || Japanese(other->text(QAccessible::Name));
  // Only a combo box with a Japanese label is let off; one without such a label is judged by its
  // own name.
  if (NeedsName(role) && !(role == QAccessible::ComboBox && labelled)) {
    // A part gets one of these two faults at most. An escaped "&&" is taken out before looking for
    // a mnemonic, so "保存 && 終了" passes and "保存(&S)" does not. Menu items skip the second check
    // only.
    if (name.isEmpty() || (!Japanese(name) && !kAsIs.contains(name)))
      faults << QStringLiteral("not named in Japanese: ") + what;
    else if (role != QAccessible::MenuItem &&
             (name.contains(QLatin1Char('\t')) || QString(name).remove(QStringLiteral("&&")).contains(QLatin1Char('&'))))
      faults << QStringLiteral("a key or mnemonic in the name: ") + what;
  }
  // This applies to a part with any name, whether or not its role was in the list above.
  if (!name.isEmpty() && role == QAccessible::NoRole) faults << QStringLiteral("no role: ") + what;
  for (int i = 0; i < node->childCount(); ++i) faults << Faults(node->child(i), name);
  return faults;
}

// A widget that has no accessibility interface gives an empty list, not a fault.
QStringList Faults(QWidget* window) {
  return Faults(QAccessible::queryAccessibleInterface(window));
}

// Runs command on the frame, hands the dialog it opens to check and cancels it.
void CheckDialog(CMainFrame& frame, ScriptedSeams& seams, int command, const QString& title) {
  bool ran = false;
  // The step is queued before the command runs, because the seams take it from the queue when the
  // dialog is opened. The dialog is shown here since the seams do not show it and Faults would
  // pass over an invisible one.
  seams.Then([&](QDialog& dialog) {
    dialog.show();
    QTest::qWait(20);
    ran = true;
    // The checks sit in a lambda of their own because QCOMPARE and QVERIFY2 leave with a bare
    // return on failure. The step around them still returns Rejected, so the command ends as
    // cancelled either way.
    [&] {
      QCOMPARE(dialog.windowTitle(), title);
      QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&dialog);
      QCOMPARE(node->role(), QAccessible::Dialog);
      QCOMPARE(node->text(QAccessible::Name), title);
      const QStringList faults = Faults(&dialog);
      QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }();
    return int(QDialog::Rejected);
  });
  frame.RunCommand(command);
  // Without this, a command that opened no dialog would pass unchecked.
  QVERIFY2(ran, qPrintable(title));
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this once before the first test, so the translation is in place before a frame
  // or dialog is built.
  void initTestCase() { CQuilleryApp::LoadQtTranslation(); }
  void mainWindowPanesAreNamed();
  void treeGivesItsItemsAndBoxesTheirTextAndCaret();
  void everyDialogIsNamed();
  void notebookChooserIsNamed();
};

void AccessibilityTest::mainWindowPanesAreNamed() {
  TempDir dir;
  dir.Write("a.txt", "alpha\n");
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  // The search bar is opened so that its parts are visible and Faults looks at them too.
  frame->SearchBar()->OpenBar();
  QApplication::processEvents();
  const QStringList faults = Faults(frame.get());
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

  // The panes a screen reader names when the keyboard reaches them.
  auto nameOf = [](QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
  };
  QCOMPARE(nameOf(frame->treeView()), QStringLiteral("ノートのツリー"));
  QCOMPARE(nameOf(frame->textBox1()), QStringLiteral("ノート"));
  QCOMPARE(nameOf(frame->textBox2()), QStringLiteral("原稿"));
  QCOMPARE(nameOf(frame->SearchBar()->Field()), QStringLiteral("検索語"));
  QCOMPARE(nameOf(frame->SearchBar()->findChild<QListView*>(QStringLiteral("searchResults"))),
           QStringLiteral("検索結果"));
  QCOMPARE(QAccessible::queryAccessibleInterface(frame->textBox1())->role(),
           QAccessible::EditableText);
  QCOMPARE(QAccessible::queryAccessibleInterface(frame->treeView())->role(), QAccessible::Tree);
  // The 変更 pane says both of its states.
  QWidget* modified = frame->findChild<QWidget*>(QStringLiteral("modifiedIndicator"));
  QCOMPARE(nameOf(modified), QStringLiteral("未保存の変更なし"));
  // Typing into the manuscript must change the name of the same widget, so the name has to follow
  // the state.
  frame->textBox2()->insertPlainText(QStringLiteral("x"));
  QCOMPARE(nameOf(modified), QStringLiteral("未保存の変更あり"));
}

void AccessibilityTest::treeGivesItsItemsAndBoxesTheirTextAndCaret() {
  TempDir dir;
  dir.Write("a.txt", "alpha\r\nbeta\r\n");
  dir.Write("Ideas/b.txt", "");
  dir.Write("main.txt", "原稿の文");
  // Written before the frame is started, so that the start finds it and a.txt is the note in the
  // first box.
  dir.Write("Quillery.qli", SelectionSettings(dir / "a.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);

  QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(frame->treeView());
  QStringList items;
  // A std::function, because the lambda calls itself for the children of each node.
  std::function<void(QAccessibleInterface*)> collect = [&](QAccessibleInterface* node) {
    for (int i = 0; i < node->childCount(); ++i) {
      QAccessibleInterface* child = node->child(i);
      // Both roles are taken for an entry of the tree.
      if (child->role() == QAccessible::TreeItem || child->role() == QAccessible::Cell)
        items << child->text(QAccessible::Name);
      collect(child);
    }
  };
  collect(tree);
  // Looked up by name, so the order and any further items do not matter. default.txt is expected
  // although this test does not write it.
  for (const char* label : {"Ideas", "a.txt", "default.txt", "main.txt"})
    QVERIFY2(items.contains(QString::fromUtf8(label)), qPrintable(items.join(QLatin1Char(','))));

  CQLTextBox* box1 = frame->textBox1();
  QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(box1)->textInterface();
  QVERIFY(text != nullptr);
  // The file has CRLF line ends, while the interface must give one character for each.
  QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("alpha\nbeta\n"));
  QTextCursor c = box1->textCursor();
  // "alpha" and its line end take positions 0 to 5, so 7 is the place after the "b" of "beta". The
  // caret is set through the widget and read through the interface.
  c.setPosition(7);
  box1->setTextCursor(c);
  QCOMPARE(text->cursorPosition(), 7);
  QAccessibleTextInterface* manuscript =
      QAccessible::queryAccessibleInterface(frame->textBox2())->textInterface();
  QCOMPARE(manuscript->text(0, manuscript->characterCount()), QStringLiteral("原稿の文"));
}

void AccessibilityTest::everyDialogIsNamed() {
  TempDir dir;
  dir.Write("a.txt", "alpha\n");
  dir.Write("Ideas/b.txt", "");
  dir.Write("Quillery.qli", SelectionSettings(dir / "a.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  // A failed check leaves CheckDialog only, so the dialogs after it are still tried.
  CheckDialog(*frame, seams, ID_COPY_TO_FOLDER, QStringLiteral("フォルダの選択"));
  // A widget holds the keyboard focus only in the active window, so the frame is made active
  // before its box is focused. QTRY_VERIFY keeps handling events until the focus has arrived or
  // its time is up.
  QApplication::setActiveWindow(frame.get());
  frame->textBox1()->Focus();
  QTRY_VERIFY(frame->textBox1()->IsFocused());
  CheckDialog(*frame, seams, ID_INSERT_PATH, QStringLiteral("文書またはフォルダの選択"));
  CheckDialog(*frame, seams, ID_FONT, QStringLiteral("フォント"));
  CheckDialog(*frame, seams, ID_APP_ABOUT, QStringLiteral("バージョン情報 Quillery"));
  CheckDialog(*frame, seams, ID_SAVE_MANUSCRIPT_AS, QStringLiteral("名前を付けて保存"));
}

void AccessibilityTest::notebookChooserIsNamed() {
  TempDir dir;
  QStringList faults;
  QString title;
  QWidget owner;
  DialogScript dialogs(&owner);
  // The title and the faults are carried out of the step and compared after Ask has returned, for
  // the checks cannot return from a lambda that gives an int.
  dialogs.ThenAnswer([&](QDialog& dialog) {
    dialog.show();
    QTest::qWait(20);
    title = QAccessible::queryAccessibleInterface(&dialog)->text(QAccessible::Name);
    faults = Faults(&dialog);
    return int(QDialog::Rejected);
  });
  QCOMPARE(NotebookChooser::Ask(&owner, dir.Path()), std::string());
  // An empty list of faults means something only if the dialog did run.
  QCOMPARE(dialogs.Runs(), 1);
  QCOMPARE(title, QStringLiteral("ノートのフォルダを選択"));
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"

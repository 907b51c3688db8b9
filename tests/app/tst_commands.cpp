// Keys of the accelerator table reach the command table before the focused
// widget; the label editor keeps its clipboard keys; disabled commands' keys
// do nothing.
#include "app/ActionRegistry.h"
#include "app/CommandTable.h"
#include "app/Resources.h"
#include "app/ShortcutRouter.h"
#include "prompts/CommandIds.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// Records the keys a widget itself is offered (after the application's filters).
class KeySpy : public QObject {
 public:
  // Presses in the order they came, repeats included. Nothing here empties it, so a spy that
  // outlives one test has to be cleared by hand.
  std::vector<QKeyCombination> pressed;
  // Compares key and modifiers together: a recorded Ctrl+C does not answer for a plain C or for
  // Ctrl+Shift+C.
  bool Saw(QKeyCombination key) const {
    for (QKeyCombination k : pressed) {
      if (k == key) return true;
    }
    return false;
  }

 protected:
  // Returns false on every path, so the watched widget still handles the key; the spy only
  // listens. Modifier presses are skipped because they would otherwise break the checks that a
  // pane saw nothing at all.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    // The modifier keys themselves are pressed on their own first.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta) return false;
    pressed.push_back(static_cast<QKeyEvent*>(event)->keyCombination());
    return false;
  }
};

std::string NoStrings(int) { return std::string(); }

}  // namespace

// Each test drives real key events into a small window with two panes and compares two records:
// ran_, filled by the command handlers, and the spies, filled by what got past the router. A key
// should show up in one of them or, when it is swallowed, in neither.
class TestCommands : public QObject {
  Q_OBJECT

 private:
  // Owns both panes through the Qt parent chain, so text_ and label_ are plain pointers that are
  // valid only between init and cleanup.
  std::unique_ptr<QWidget> window_;
  QPlainTextEdit* text_ = nullptr;
  QLineEdit* label_ = nullptr;
  // The next three depend on each other: commands_ is given a pointer to actions_, and router_ is
  // built on commands_ and the window. They are made in this order and taken down from the router
  // backwards.
  std::unique_ptr<ActionRegistry> actions_;
  std::unique_ptr<CommandTable> commands_;
  std::unique_ptr<ShortcutRouter> router_;
  KeySpy textSpy_;
  KeySpy labelSpy_;
  // Ids in the order their handlers ran. Tests compare the whole vector, so a command that runs
  // twice fails as surely as one that does not run.
  std::vector<int> ran_;
  // This flag and the next are read through lambdas given out in init, so a test can flip them at
  // any time without registering anything again.
  bool editing_ = false;
  bool copyEnabled_ = true;

  // Focus arrives asynchronously and only in an active window, hence the two waits. A failed check
  // returns from this helper alone; the failure is recorded, but the calling test goes on.
  void Focus(QWidget* widget) {
    widget->activateWindow();
    widget->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(widget->window()));
    QTRY_VERIFY(widget->hasFocus());
  }

 private slots:
  // Qt Test calls this before each test function and before each data row, so no test inherits a
  // window, command or key from another.
  void init() {
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    text_ = new QPlainTextEdit(QStringLiteral("some note text"));
    label_ = new QLineEdit(QStringLiteral("label"));
    layout->addWidget(text_);
    layout->addWidget(label_);
    text_->installEventFilter(&textSpy_);
    label_->installEventFilter(&labelSpy_);
    // The spies are members of the test object and outlast each window, so their records must be
    // emptied here.
    textSpy_.pressed.clear();
    labelSpy_.pressed.clear();
    ran_.clear();
    editing_ = false;
    copyEnabled_ = true;

    actions_ = std::make_unique<ActionRegistry>(NoStrings);
    commands_ = std::make_unique<CommandTable>(actions_.get());
    for (const AcceleratorData& entry : Resources::Accelerators()) {
      const int id = entry.command;
      // These ids stay without a handler on purpose: the data rows with command 0 and
      // commandsWithoutHandlerAreDisabled depend on it.
      if (id == ID_KEY_CTRL_E || id == ID_KEY_CTRL_I || id == ID_KEY_CTRL_J_L || id == ID_KEY_CTRL_R) continue;
      // The id is captured by value, since the handler runs long after the loop variable is gone.
      commands_->Register(id, [this, id] { ran_.push_back(id); });
    }
    // Replaces the plain copy handler from the loop with one that has an enabled rule. It must
    // come after the loop, which would otherwise put the rule-less handler back.
    commands_->Register(ID_EDIT_COPY, [this] { ran_.push_back(ID_EDIT_COPY); }, [this] { return copyEnabled_; });
    router_ = std::make_unique<ShortcutRouter>(*commands_, window_.get());
    router_->SetLineEditing([this] { return editing_; });
    // A filter on the application sees events before the filters of the receiving widget, so a key
    // the router swallows never reaches a spy. It also sees the keys of other windows.
    qApp->installEventFilter(router_.get());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  void cleanup() {
    qApp->removeEventFilter(router_.get());
    router_.reset();
    window_.reset();
    commands_.reset();
    actions_.reset();
  }

  // A command of 0 means that the key is swallowed and nothing runs. The columns are int, and
  // QFETCH must name the same type; the test casts back to Qt's key types.
  void everyKeyRunsItsCommand_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("command");
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << int(ID_EDIT_COPY);
    QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert) << ctrl << int(ID_EDIT_COPY);
    QTest::newRow("Ctrl+X") << int(Qt::Key_X) << ctrl << int(ID_EDIT_CUT);
    QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << shift << int(ID_EDIT_CUT);
    QTest::newRow("Ctrl+V") << int(Qt::Key_V) << ctrl << int(ID_EDIT_PASTE);
    QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << shift << int(ID_EDIT_PASTE);
    QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << int(ID_EDIT_UNDO);
    QTest::newRow("Alt+Backspace") << int(Qt::Key_Backspace) << alt << int(ID_EDIT_UNDO);
    QTest::newRow("Ctrl+Y") << int(Qt::Key_Y) << ctrl << int(ID_EDIT_REDO);
    QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << (ctrl | shift) << int(ID_EDIT_REDO);
    QTest::newRow("Ctrl+D") << int(Qt::Key_D) << ctrl << int(ID_DELETE);
    QTest::newRow("Ctrl+N") << int(Qt::Key_N) << ctrl << int(ID_NEW_DOCUMENT);
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << ctrl << int(ID_NEW_FOLDER);
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << ctrl << int(ID_FILE_OPEN);
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << ctrl << int(ID_OVERWRITE_SAVE);
    QTest::newRow("F1") << int(Qt::Key_F1) << 0 << int(ID_HELP);
    QTest::newRow("Ctrl+T") << int(Qt::Key_T) << ctrl << int(ID_NEXT_PANE);
    QTest::newRow("Ctrl+Shift+T") << int(Qt::Key_T) << (ctrl | shift) << int(ID_PREV_PANE);
    // Taken from the panes, handled by nobody.
    QTest::newRow("Ctrl+E") << int(Qt::Key_E) << ctrl << 0;
    QTest::newRow("Ctrl+I") << int(Qt::Key_I) << ctrl << 0;
    QTest::newRow("Ctrl+J") << int(Qt::Key_J) << ctrl << 0;
    QTest::newRow("Ctrl+L") << int(Qt::Key_L) << ctrl << 0;
    QTest::newRow("Ctrl+R") << int(Qt::Key_R) << ctrl << 0;
  }

  void everyKeyRunsItsCommand() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, command);
    for (QWidget* target : {static_cast<QWidget*>(text_), static_cast<QWidget*>(label_)}) {
      ran_.clear();
      textSpy_.pressed.clear();
      labelSpy_.pressed.clear();
      Focus(target);
      QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
      if (command == 0) {
        QVERIFY(ran_.empty());
      } else {
        QCOMPARE(ran_, std::vector<int>{command});
      }
      // Neither pane ever sees a key of the table.
      QVERIFY(textSpy_.pressed.empty());
      QVERIFY(labelSpy_.pressed.empty());
    }
  }

  void ctrlEDoesNotChangeTheText() {
    Focus(text_);
    const QString before = text_->toPlainText();
    QTest::keyClick(text_, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(text_, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(text_->toPlainText(), before);
    QVERIFY(!textSpy_.Saw(Qt::CTRL | Qt::Key_E));
  }

  void ctrlAGoesToTheFocusedControl() {
    Focus(text_);
    QTest::keyClick(text_, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(ran_.empty());
    QVERIFY(textSpy_.Saw(Qt::CTRL | Qt::Key_A));
    // The two strings can be equal because the note is a single line; selectedText would mark a
    // line break with a different character than toPlainText does.
    QCOMPARE(text_->textCursor().selectedText(), text_->toPlainText());
  }

  void plainTypingReachesTheText() {
    Focus(text_);
    // The cursor of a new editor stands at the start; without this move the typed keys would give
    // "xysome note text".
    text_->moveCursor(QTextCursor::End);
    QTest::keyClicks(text_, QStringLiteral("xy"));
    QCOMPARE(text_->toPlainText(), QStringLiteral("some note textxy"));
    QVERIFY(ran_.empty());
  }

  void labelEditorKeepsItsClipboardKeys() {
    editing_ = true;
    Focus(label_);
    label_->selectAll();
    // A marker that differs from the label, so finding "label" afterwards proves that the field
    // itself did the copy.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(label_, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(labelSpy_.Saw(Qt::CTRL | Qt::Key_C));
    QVERIFY(ran_.empty());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("label"));

    // The selection made above survives the copy, so the cut empties the whole field and the undo
    // has the full word to bring back.
    QTest::keyClick(label_, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(label_->text(), QString());
    QTest::keyClick(label_, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(label_->text(), QStringLiteral("label"));
    QTest::keyClick(label_, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(ran_.empty());

    // The other keys of the same commands, and the rest of the table, still
    // belong to the frame.
    QTest::keyClick(label_, Qt::Key_Insert, Qt::ControlModifier);
    QTest::keyClick(label_, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(ran_, (std::vector<int>{ID_EDIT_COPY, ID_OVERWRITE_SAVE}));

    // Once the edit is over Ctrl+C is the frame's copy again.
    editing_ = false;
    ran_.clear();
    QTest::keyClick(label_, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(ran_, std::vector<int>{ID_EDIT_COPY});
  }

  void disabledCommandKeyDoesNothing() {
    copyEnabled_ = false;
    Focus(text_);
    // With nothing selected, a Ctrl+C that slipped through would leave the clipboard alone and the
    // check below would prove nothing.
    text_->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(text_, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(text_, Qt::Key_Insert, Qt::ControlModifier);
    QVERIFY(ran_.empty());
    QVERIFY(textSpy_.pressed.empty());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    // The key refreshed the action on its way.
    QVERIFY(!actions_->Action(ID_EDIT_COPY)->isEnabled());

    // No refresh follows: the next key press must ask the rule again instead of relying on the
    // action, which was just left disabled.
    copyEnabled_ = true;
    QTest::keyClick(text_, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(ran_, std::vector<int>{ID_EDIT_COPY});
  }

  void tableKeyRunsOnceEvenWithAStrayShortcut() {
    int stray = 0;
    auto* action = new QAction(window_.get());
    action->setShortcut(Qt::CTRL | Qt::Key_S);
    action->setShortcutContext(Qt::WindowShortcut);
    // The lambda refers to a local, while the action lives until cleanup deletes the window, so
    // nothing may trigger it after this function returns.
    connect(action, &QAction::triggered, this, [&stray] { ++stray; });
    window_->addAction(action);
    for (QWidget* target : {static_cast<QWidget*>(text_), static_cast<QWidget*>(label_)}) {
      ran_.clear();
      Focus(target);
      QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
      QCOMPARE(ran_, std::vector<int>{ID_OVERWRITE_SAVE});
      QCOMPARE(stray, 0);
    }
  }

  // The router filters the whole application but was built for window_. Ctrl+E shows this best: it
  // is swallowed in the main window, yet must arrive here.
  void keysInAnotherWindowAreLeftAlone() {
    QWidget dialog;
    auto* field = new QLineEdit(QStringLiteral("field"), &dialog);
    KeySpy spy;
    field->installEventFilter(&spy);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    Focus(field);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(ran_.empty());
    QVERIFY(spy.Saw(Qt::CTRL | Qt::Key_C));
    QVERIFY(spy.Saw(Qt::CTRL | Qt::Key_E));
  }

  void actionsRunCommandsOnlyWhenEnabledNow() {
    commands_->UpdateAll();
    QAction* copy = actions_->Action(ID_EDIT_COPY);
    QVERIFY(copy->isEnabled());
    copyEnabled_ = false;  // the action is stale now
    // QAction ignores trigger when disabled, so the action has to be still enabled here; only then
    // is it the command's own rule that stops the copy.
    copy->trigger();
    QVERIFY(ran_.empty());
    QVERIFY(!copy->isEnabled());

    actions_->Action(ID_NEW_FOLDER)->trigger();
    QCOMPARE(ran_, std::vector<int>{ID_NEW_FOLDER});
  }

  void commandsWithoutHandlerAreDisabled() {
    QVERIFY(!commands_->IsEnabled(ID_KEY_CTRL_E));
    QVERIFY(!commands_->Execute(ID_KEY_CTRL_E));
    QVERIFY(!commands_->IsEnabled(ID_FONT));
    commands_->Update(ID_FONT);
    QVERIFY(!actions_->Action(ID_FONT)->isEnabled());
    commands_->Register(ID_FONT, [this] { ran_.push_back(ID_FONT); });
    // No Update call comes between: registering the handler is enough for the action to be
    // enabled.
    QVERIFY(actions_->Action(ID_FONT)->isEnabled());
    QVERIFY(commands_->Execute(ID_FONT));
    QCOMPARE(ran_, std::vector<int>{ID_FONT});
  }

  void checkRuleSetsTheCheckMark() {
    bool shown = false;
    // The empty third argument leaves the command without an enabled rule, and it still runs. Both
    // lambdas refer to the local shown, so the command must not be run or refreshed once this
    // function has ended.
    commands_->Register(
        ID_SHOW_LINKS, [&shown] { shown = !shown; }, {}, [&shown] { return shown; });
    QAction* action = actions_->Action(ID_SHOW_LINKS);
    QVERIFY(action->isCheckable());
    QVERIFY(!action->isChecked());
    action->trigger();
    QVERIFY(shown);
    QVERIFY(action->isChecked());
    // A change made elsewhere shows after the next refresh.
    shown = false;
    // Still checked although shown is false: the mark is a copy taken at the last refresh, not a
    // live view of the rule.
    QVERIFY(action->isChecked());
    commands_->UpdateAll();
    QVERIFY(!action->isChecked());
  }
};

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"

// Tree view behaviour: selection reports, the collapse rule, the right button,
// the context-menu key, the label editor's keys, focus, no dragging.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>
#include <QVBoxLayout>

#include "support/TreeTestSupport.h"
#include "prompts/CommandIds.h"
#include "support/TempDir.h"
#include "support/TreeParts.h"
#include "tree/ClassQLTreeCtrl.h"
#include "tree/TreeCommands.h"
#include "tree/CQLTreeView.h"
#include "tree/TreeDrag.h"

using Labels = std::vector<std::string>;

namespace {

// A notebook with a folder f holding a document and a subfolder, and documents
// beside it.
void MakeNotebook(const TempDir& dir) {
  dir.Write("f/inner.txt", "");
  dir.Write("f/g/deep.txt", "");
  dir.Write("one.txt", "");
  dir.Write("two.txt", "");
}

struct Window {
  QWidget window;
  CQLTreeView* view;
  RecordingOwner* owner;
  explicit Window(const TempDir& dir, const std::string& select) {
    auto* layout = new QVBoxLayout(&window);
    view = new CQLTreeView;
    layout->addWidget(view);
    owner = new RecordingOwner(view);
    window.resize(400, 500);
    window.show();
    view->LoadTree(dir.Path(), select, true);
    owner->selections.clear();
  }
  ~Window() { delete owner; }
  TreeNode Node(const std::string& path) const { return view->RootNode().FindByPath(path); }
};

void Click(CQLTreeView* view, QPoint point, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseClick(view->viewport(), button, Qt::NoModifier, point);
}

// A selection dialog's tree on the notebook, shown and read down to f/g.
bool ShowDialogTree(ClassQLTreeCtrl& tree, const TempDir& dir) {
  tree.resize(400, 500);
  tree.show();
  if (!QTest::qWaitForWindowExposed(&tree)) return false;
  tree.LoadTree(dir.Path(), dir / "f/g", true);
  return true;
}

// A click on a node's expander, collapsing an open branch.
void ClickExpander(ClassQLTreeCtrl& tree, const TreeNode& node) {
  const QRect row = tree.visualItemRect(node.Item());
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(row.left() - tree.indentation() / 2, row.center().y()));
}

}  // namespace

class TreeViewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false); }

  // The frame hears of every selection change, and while it does, the pointer
  // position lies on the new item (the target of any command asked then).
  void selectionChangesAreReportedWithThePointerOnTheItem() {
    TempDir dir;
    MakeNotebook(dir);
    Window w(dir, dir.Path());
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    bool onItem = false;
    // The target of a command asked while the change is told is the item.
    w.owner->onSelection = [&](TreeNode node) { onItem = w.view->TargetNode() == node; };

    Click(w.view, LabelPoint(*w.view, w.Node(dir / "one.txt")));
    QCOMPARE(w.owner->selections, (Labels{dir / "one.txt"}));
    QVERIFY(onItem);

    // The clicked point is forgotten afterwards: the selection moved by key
    // is the target, not the item clicked before.
    onItem = false;
    w.view->setFocus();
    QTest::keyClick(w.view, Qt::Key_Down);
    QCOMPARE(w.owner->selections.back(), dir / "two.txt");
    QVERIFY(onItem);
    QVERIFY(w.view->TargetNode() == w.Node(dir / "two.txt"));

    // Selecting through the handle reports the same way.
    w.view->SelectNode(w.Node(dir / "f"));
    QCOMPARE(w.owner->selections.back(), dir / "f");
  }

  // Collapsing the folder above the selected document selects the folder and
  // tells the frame nothing; the next change is reported again.
  void collapsingAnAncestorSelectsItSilently() {
    TempDir dir;
    MakeNotebook(dir);
    Window w(dir, dir / "f/g/deep.txt");
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    TreeNode f = w.Node(dir / "f");
    QVERIFY(f.IsExpanded());

    Click(w.view, ButtonPoint(*w.view, f));
    QVERIFY(!f.IsExpanded());
    QCOMPARE(w.view->SelectedNode(), f);
    QVERIFY(w.owner->selections.empty());
    QVERIFY(!w.view->IsSelectionByCollapse());

    Click(w.view, LabelPoint(*w.view, w.Node(dir / "one.txt")));
    QCOMPARE(w.owner->selections, (Labels{dir / "one.txt"}));
  }

  void expandButtonsNotAboveTheSelectionSetNothing() {
    TempDir dir;
    MakeNotebook(dir);
    Window w(dir, dir / "f/g");
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    TreeNode g = w.Node(dir / "f/g");
    QVERIFY(g.IsExpanded());
    // The selected folder's own button: it collapses and stays selected.
    Click(w.view, ButtonPoint(*w.view, g));
    QVERIFY(!g.IsExpanded());
    QCOMPARE(w.view->SelectedNode(), g);
    QVERIFY(!w.view->IsSelectionByCollapse());
    // The next change is reported.
    Click(w.view, LabelPoint(*w.view, w.Node(dir / "f/inner.txt")));
    QCOMPARE(w.owner->selections, (Labels{dir / "f/inner.txt"}));
  }

  void dialogTreeFlagsTheSelectionByCollapse() {
    TempDir dir;
    MakeNotebook(dir);
    ClassQLTreeCtrl tree;
    QVERIFY(ShowDialogTree(tree, dir));
    std::vector<std::pair<std::string, bool>> seen;
    QObject::connect(&tree, &QTreeWidget::currentItemChanged, [&](QTreeWidgetItem* item) {
      seen.emplace_back(TreeNode(&tree, item).FullPath(), tree.IsSelectionByCollapse());
      tree.ClearSelectionByCollapse();
    });
    TreeNode f = tree.RootNode().FindByPath(dir / "f");
    ClickExpander(tree, f);
    QCOMPARE(seen.size(), std::size_t(1));
    QCOMPARE(seen[0].first, dir / "f");
    QVERIFY(seen[0].second);
  }

  // What a selection dialog does on a selection change: a folder chosen is read
  // again (and opened), one selected by collapsing its branch is left alone.
  void dialogTreeReadsAChosenFolderAgain() {
    TempDir dir;
    MakeNotebook(dir);
    ClassQLTreeCtrl tree;
    QVERIFY(ShowDialogTree(tree, dir));
    dir.Write("f/new.txt", "");
    std::vector<std::string> taken;
    QObject::connect(&tree, &QTreeWidget::currentItemChanged,
                     [&] { taken.push_back(tree.TakeSelection(true).FullPath()); });
    TreeNode f = tree.RootNode().FindByPath(dir / "f");
    ClickExpander(tree, f);
    QCOMPARE(taken, (Labels{dir / "f"}));
    QVERIFY(!tree.IsSelectionByCollapse());
    QVERIFY(!f.IsExpanded());
    QVERIFY(f.FindChild("new.txt", false).IsNull());

    tree.setCurrentItem(tree.RootNode().Item());
    tree.setCurrentItem(f.Item());
    QCOMPARE(taken, (Labels{dir / "f", dir.Path(), dir / "f"}));
    QVERIFY(f.IsExpanded());
    QVERIFY(f.FindChild("new.txt", false).IsValid());
  }

  // A right click opens the menu for the item under it without selecting it;
  // the item is highlighted only while the menu is open; a chosen command acts
  // on that item, a dismissed menu leaves the selected node as the target.
  void rightClickTargetsTheItemUnderThePointer() {
    TempDir dir;
    MakeNotebook(dir);
    Window w(dir, dir / "one.txt");
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    TreeNode two = w.Node(dir / "two.txt");
    CQLTreeView& tree = *w.view;

    w.owner->menuAnswer = ID_RENAME;
    Click(w.view, LabelPoint(*w.view, two), Qt::RightButton);
    QCOMPARE(w.owner->menuCalls.size(), std::size_t(1));
    QCOMPARE(w.owner->menuCalls[0].target, dir / "two.txt");
    QCOMPARE(QPoint(w.owner->menuCalls[0].x, w.owner->menuCalls[0].y),
             w.view->viewport()->mapToGlobal(LabelPoint(*w.view, two)));
    QVERIFY(!DropHighlighted(two));
    QCOMPARE(w.view->SelectedNode().FullPath(), dir / "one.txt");
    QVERIFY(w.owner->selections.empty());
    QCOMPARE(tree.TargetNode(), two);
    QVERIFY(TreeCommands::CanActOnTarget(tree));
    // The chosen rename edits the right-clicked document, not the selected one.
    TreeCommands::OnRename(tree);
    QVERIFY(w.view->IsLabelEditing());
    QCOMPARE(w.view->EditedNode(), two);
    QTest::keyClick(LabelEditorOf(*w.view), Qt::Key_Escape);
    QVERIFY(!w.view->IsLabelEditing());

    // Dismissed: the target is the selected node again.
    w.owner->menuAnswer = 0;
    Click(w.view, LabelPoint(*w.view, two), Qt::RightButton);
    QCOMPARE(tree.TargetNode().FullPath(), dir / "one.txt");

    // The top item: the commands that need another target are disabled.
    w.owner->menuAnswer = ID_DELETE;
    Click(w.view, LabelPoint(*w.view, w.view->RootNode()), Qt::RightButton);
    QVERIFY(tree.IsTargetRoot());
    QVERIFY(!TreeCommands::CanActOnTarget(tree));
    tree.ForgetPointer();
    QVERIFY(TreeCommands::CanActOnTarget(tree));
  }

  // The whole row is the item a right click names, as in a file manager:
  // beside a short label, in the indent and on an expander too.
  void rightClickAnywhereOnARowTargetsItsItem() {
    TempDir dir;
    MakeNotebook(dir);
    Window w(dir, dir / "one.txt");
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    const TreeNode two = w.Node(dir / "two.txt");
    const TreeNode f = w.Node(dir / "f");
    const QRect twoRow = w.view->visualItemRect(two.Item());
    const QRect label = w.view->LabelRect(two.Item());
    QVERIFY(label.right() + 20 < w.view->viewport()->width() - 5);
    struct Case {
      QPoint at;
      std::string target;
    };
    const Case cases[] = {
        {QPoint(w.view->viewport()->width() - 5, twoRow.center().y()), dir / "two.txt"},
        {QPoint(label.right() + 10, twoRow.center().y()), dir / "two.txt"},
        {QPoint(std::max(1, twoRow.left() - 3), twoRow.center().y()), dir / "two.txt"},
        {ButtonPoint(*w.view, f), dir / "f"},
    };
    w.owner->menuAnswer = ID_RENAME;
    for (const Case& c : cases) {
      w.owner->menuCalls.clear();
      Click(w.view, c.at, Qt::RightButton);
      QCOMPARE(w.owner->menuCalls.size(), std::size_t(1));
      QCOMPARE(w.owner->menuCalls[0].target, c.target);
      QCOMPARE(w.view->TargetNode().FullPath(), c.target);
      QCOMPARE(w.view->SelectedNode().FullPath(), dir / "one.txt");
      w.view->ForgetPointer();
    }
  }

  void rightClickOnNothingOrDuringAnEditDoesNothing() {
    TempDir dir;
    MakeNotebook(dir);
    Window w(dir, dir / "one.txt");
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QRect last = w.view->visualItemRect(w.Node(dir / "two.txt").Item());
    Click(w.view, QPoint(last.left() + 5, last.bottom() + 30), Qt::RightButton);
    QVERIFY(w.owner->menuCalls.empty());
    QVERIFY(w.view->TargetNode() == w.view->SelectedNode());

    QApplication::setActiveWindow(&w.window);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QVERIFY(w.view->BeginEdit(w.view->SelectedNode()));
    Click(w.view, LabelPoint(*w.view, w.Node(dir / "f")), Qt::RightButton);
    QVERIFY(w.owner->menuCalls.empty());
    QVERIFY(w.view->IsLabelEditing());
    // A left click elsewhere ends the edit.
    QTest::keyClicks(LabelEditorOf(*w.view), "x");
    Click(w.view, LabelPoint(*w.view, w.Node(dir / "f")));
    QVERIFY(!w.view->IsLabelEditing());
    QCOMPARE(w.owner->labelEdits.size(), std::size_t(1));
    QCOMPARE(w.owner->labelEdits[0].newName, std::string("x.txt"));
    QVERIFY(w.view->HasFocus());
  }

  void contextMenuKeyOpensTheMenuBelowTheSelectedLabel() {
    TempDir dir;
    MakeNotebook(dir);
    Window w(dir, dir / "two.txt");
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QApplication::sendEvent(w.view->viewport(), &key);
    QCOMPARE(w.owner->keyMenuCalls.size(), std::size_t(1));
    QRect label = w.view->LabelRect(w.view->SelectedNode().Item());
    QPoint expected = w.view->viewport()->mapToGlobal(QPoint(label.left(), label.bottom() + 1));
    QCOMPARE(QPoint(w.owner->keyMenuCalls[0].x, w.owner->keyMenuCalls[0].y), expected);

    // No selected item: no menu.
    w.view->SelectNode(TreeNode(w.view, nullptr));
    QContextMenuEvent again(QContextMenuEvent::Keyboard, QPoint(0, 0), QPoint(0, 0));
    QApplication::sendEvent(w.view->viewport(), &again);
    QCOMPARE(w.owner->keyMenuCalls.size(), std::size_t(1));
  }

  // While a label is edited, Ctrl+C and Ctrl+Z belong to the editor; otherwise
  // the window's accelerator gets Ctrl+C.
  void clipboardKeysGoToTheLabelEditor() {
    TempDir dir;
    MakeNotebook(dir);
    Window w(dir, dir / "one.txt");
    int copies = 0;
    QAction copy(&w.window);
    copy.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    w.window.addAction(&copy);
    QObject::connect(&copy, &QAction::triggered, [&] { ++copies; });
    QApplication::setActiveWindow(&w.window);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));

    w.view->setFocus();
    QTest::keyClick(w.view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copies, 1);
    QVERIFY(!w.view->IsLabelEditing());

    QTest::keyClick(w.view, Qt::Key_F2);
    QVERIFY(w.view->IsLabelEditing());
    QLineEdit* editor = LabelEditorOf(*w.view);
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->text(), QStringLiteral("one.txt"));
    editor->setSelection(0, 3);
    QApplication::clipboard()->clear();
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copies, 1);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one"));

    editor->end(false);
    QTest::keyClicks(editor, "x");
    QCOMPARE(editor->text(), QStringLiteral("one.txtx"));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor->text(), QStringLiteral("one.txt"));
    QCOMPARE(copies, 1);
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!w.view->IsLabelEditing());
  }

  void focusFlagAndNoDragging() {
    TempDir dir;
    MakeNotebook(dir);
    Window w(dir, dir.Path());
    auto* other = new QLineEdit(&w.window);
    w.window.layout()->addWidget(other);
    QApplication::setActiveWindow(&w.window);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.view->setFocus();
    QTRY_VERIFY(w.view->HasFocus());
    other->setFocus();
    QTRY_VERIFY(!w.view->HasFocus());

    // Qt's own item drag, which would move the items in the widget alone, is
    // off: a drag is the tree's own (below).
    QVERIFY(!w.view->dragEnabled());
    QVERIFY(!(w.Node(dir / "one.txt").Item()->flags() & Qt::ItemIsDragEnabled));
  }

  // What a drag carries and where it may be dropped: folders only, never the
  // entry itself, never from another tree; passing over
  // the tree selects nothing. The drop is told once the drag is over.
  void dragAndDropTellsTheSourceTheFolderAndTheAction() {
    TempDir dir;
    MakeNotebook(dir);
    Window w(dir, dir.Path());
    CQLTreeView* view = w.view;
    view->RootNode().SyncWithDisk(dir / "f/g", true, false);
    // Every row the drag passes over is in sight.
    w.Node(dir / "f").ExpandAndSort();
    for (const char* shown : {"f/g", "f/inner.txt", "one.txt"})
      QVERIFY(!view->LabelRect(w.Node(dir / shown).Item()).isEmpty());
    const TreeNode selected = view->SelectedNode();
    QSignalSpy dropped(view, &CQLTreeView::entryDropped);
    auto at = [&](const std::string& path) {
      return view->LabelRect(w.Node(path).Item()).center();
    };
    auto send = [&](QEvent* event) { QApplication::sendEvent(view->viewport(), event); };

    const std::string source = dir / "one.txt";
    std::unique_ptr<QMimeData> data(treedrag::Data(*view, source));
    QDragEnterEvent enter(at(source), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    send(&enter);
    QVERIFY(enter.isAccepted());
    struct Case {
      std::string over;
      bool accepted;
    };
    for (const Case& c : {Case{dir / "f", true}, Case{dir / "f/inner.txt", false},
                          Case{source, false}, Case{dir.Path(), true}}) {
      QDragMoveEvent move(at(c.over), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
      send(&move);
      QVERIFY2(move.isAccepted() == c.accepted, c.over.c_str());
      QCOMPARE(DropHighlighted(w.Node(c.over)), c.accepted);
    }
    QVERIFY(view->SelectedNode() == selected);

    // A folder is not dropped on itself; inside itself the drop is taken, and
    // the move it runs refuses it with its message (as the menu does), rather
    // than nothing happening without a word.
    std::unique_ptr<QMimeData> folderData(treedrag::Data(*view, dir / "f"));
    for (const auto& [over, accepted] : {std::pair{dir / "f", false}, std::pair{dir / "f/g", true}}) {
      QDragMoveEvent move(at(over), Qt::MoveAction, folderData.get(), Qt::LeftButton,
                          Qt::NoModifier);
      send(&move);
      QVERIFY2(move.isAccepted() == accepted, over.c_str());
    }

    for (const bool copy : {false, true}) {
      // Each drop ends a drag of its own.
      const Qt::KeyboardModifiers modifiers = copy ? Qt::ControlModifier : Qt::NoModifier;
      QDragEnterEvent again(at(source), Qt::MoveAction | Qt::CopyAction, data.get(),
                            Qt::LeftButton, modifiers);
      send(&again);
      QDragMoveEvent over(at(dir / "f"), Qt::MoveAction | Qt::CopyAction, data.get(),
                          Qt::LeftButton, modifiers);
      send(&over);
      QCOMPARE(over.dropAction(), copy ? Qt::CopyAction : Qt::MoveAction);
      QDropEvent drop(at(dir / "f"), Qt::MoveAction | Qt::CopyAction, data.get(), Qt::LeftButton,
                      copy ? Qt::ControlModifier : Qt::NoModifier);
      send(&drop);
      QCOMPARE(dropped.count(), copy ? 1 : 0);  // told after the drag, not during it
      QTRY_COMPARE(dropped.count(), copy ? 2 : 1);
      const QList<QVariant> told = dropped.last();
      QCOMPARE(told[0].value<std::string>(), source);
      QCOMPARE(told[1].value<std::string>(), dir / "f");
      QCOMPARE(told[2].toBool(), copy);
    }
    QVERIFY(!DropHighlighted(w.Node(dir / "f")));

    // Another tree's drag is no drag of this one.
    CQLTreeView other;
    std::unique_ptr<QMimeData> foreign(treedrag::Data(other, source));
    QDragEnterEvent strange(at(source), Qt::MoveAction, foreign.get(), Qt::LeftButton,
                            Qt::NoModifier);
    send(&strange);
    QVERIFY(!strange.isAccepted());
  }
};

QTEST_MAIN(TreeViewTest)
#include "tst_tree_view.moc"

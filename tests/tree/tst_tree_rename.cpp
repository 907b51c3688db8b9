// Renaming by label editing: the name rules, the disk, the prompt on failure,
// how an edit starts, and names that are not UTF-8.
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "support/TreeTestSupport.h"
#include "fs/FileOps.h"
#include "support/PromptScript.h"
#include "support/TempDir.h"
#include "support/TreeParts.h"
#include "tree/TreeLabel.h"
#include "tree/TreeCommands.h"
#include "tree/CQLTreeView.h"

using Labels = std::vector<std::string>;

// Drives renaming by three routes: FinishLabelEdit called directly with typed text, the line
// editor opened by F2, OnRename or BeginEdit, and a mouse click on a label. Each test that touches
// the disk builds its own temporary directory and view. LoadTree must come before the edit,
// because the path passed to it selects the node that gets renamed. The outcome is then checked on
// disk, in the node's text and, where an owner or prompt script is attached, in what was reported.
class TreeRenameTest : public QObject {
  Q_OBJECT

 private slots:
  // Each forbidden character becomes exactly one space, so nine of them between ten letters leave
  // the length unchanged.
  void sanitizeReplacesForbiddenCharacters() {
    QCOMPARE(CQLTreeView::SanitizeLabel("a/b:c*d?e\"f<g>h|i\\j"),
             std::string("a b c d e f g h i j"));
    // The bytes of a multibyte character are copied untouched.
    const std::string kana = "\xE3\x83\xA1:\xE3\x83\xA2";
    // Only the ASCII colon between the two three-byte characters changes; seven bytes go in and
    // seven come out.
    QCOMPARE(CQLTreeView::SanitizeLabel(kana), std::string("\xE3\x83\xA1 \xE3\x83\xA2"));
    QCOMPARE(CQLTreeView::SanitizeLabel(""), std::string());
  }

  // An empty result means that no rename took place, so onDisk then holds the old name. Document
  // rows start from old.txt and folder rows from old, as set up in renameRules.
  void renameRules_data() {
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("onDisk");  // the entry's name afterwards
    QTest::addColumn<QString>("result");  // what FinishLabelEdit returns
    QTest::newRow("document gets .txt") << false << "plan" << "plan.txt" << "plan.txt";
    QTest::newRow("upper-case extension") << false << "plan.TXT" << "plan.txt" << "plan.txt";
    QTest::newRow("other extension") << false << "plan.md" << "plan.txt" << "plan.txt";
    // Only the part after the last dot is replaced: .c goes, a.b stays, and .txt is added.
    QTest::newRow("last extension only") << false << "a.b.c" << "a.b.txt" << "a.b.txt";
    QTest::newRow("document forbidden chars") << false << "x:y" << "x y.txt" << "x y.txt";
    QTest::newRow("document unchanged") << false << "old.txt" << "old.txt" << "";
    // The extension is added before the comparison with the current name: old becomes old.txt,
    // which is no change.
    QTest::newRow("document unchanged without .txt") << false << "old" << "old.txt" << "";
    QTest::newRow("existing document") << false << "other.txt" << "old.txt" << "";
    QTest::newRow("folder forbidden chars") << true << "a/b:c" << "a b c" << "a b c";
    // The extension rule is for documents; a folder name keeps whatever follows its dot.
    QTest::newRow("folder keeps .txt") << true << "work.txt" << "work.txt" << "work.txt";
    QTest::newRow("folder unchanged") << true << "old" << "old" << "";
    QTest::newRow("existing folder") << true << "taken" << "old" << "";
  }

  void renameRules() {
    QFETCH(bool, folder);
    QFETCH(QString, typed);
    QFETCH(QString, onDisk);
    QFETCH(QString, result);
    TempDir dir;
    if (folder) {
      // The file inside shows that a folder rename carries its contents along.
      dir.Write("old/inside.txt", "kept");
      dir.MakeDir("taken");
    } else {
      dir.Write("old.txt", "text");
    }
    // Written for every row; it is the occupied name in the "existing document" row, and its
    // content must survive.
    dir.Write("other.txt", "other");
    const std::string oldPath = dir / (folder ? "old" : "old.txt");
    CQLTreeView view;
    PromptScript prompts(&view);
    view.LoadTree(dir.Path(), oldPath, true);

    std::string got = view.FinishLabelEdit(typed.toStdString());

    QCOMPARE(QString::fromStdString(got), result);
    // Built from onDisk and not from the returned name, which is empty when nothing was renamed.
    const std::string newPath = dir / onDisk.toStdString();
    QVERIFY(std::filesystem::exists(newPath));
    QCOMPARE(view.SelectedNode().Text(), onDisk.toStdString());
    // Rows that rename nothing have equal paths, and there the old entry must still exist.
    if (newPath != oldPath) QVERIFY(!std::filesystem::exists(oldPath));
    if (folder) QCOMPARE(TempDir::Read(newPath + "/inside.txt"), std::string("kept"));
    else QCOMPARE(TempDir::Read(newPath), std::string("text"));
    QCOMPARE(TempDir::Read(dir / "other.txt"), std::string("other"));
    // A name that is already taken is turned down silently, without a prompt.
    QVERIFY(prompts.Asked().empty());
  }

  // A move the disk refuses is reported; the label keeps its old text.
  void failedMoveIsReported() {
    TempDir dir;
    dir.Write("old.txt", "text");
    CQLTreeView view;
    PromptScript prompts(&view);
    // Queued before the rename, since the prompt is raised while FinishLabelEdit runs.
    prompts.Answer(Prompt::IDOK);
    view.LoadTree(dir.Path(), dir / "old.txt", true);
    // With .txt added this makes 304 bytes, over the usual limit of 255 for one file name, so the
    // move fails without any change to permissions.
    const std::string tooLong(300, 'n');

    QCOMPARE(view.FinishLabelEdit(tooLong), std::string());

    QCOMPARE(prompts.Asked().size(), std::size_t(1));
    const Prompt::Request& asked = prompts.Asked()[0];
    QCOMPARE(asked.caption, std::string("名前の変更"));
    // The message quotes the final name, extension included, and not the text as typed.
    QCOMPARE(asked.text, "名前を " + tooLong + ".txt に変更することはできません。");
    QCOMPARE(asked.buttons, int(Prompt::OK));
    QCOMPARE(asked.icon, int(Prompt::IconInformation));
    QCOMPARE(view.SelectedNode().Text(), std::string("old.txt"));
    QCOMPARE(TempDir::Read(dir / "old.txt"), std::string("text"));
  }

  // Through the editor: F2 on the selected document, a new name, Enter. The
  // frame hears of it with the old label and the new name; Escape renames
  // nothing and tells the frame nothing.
  void editorRenamesAndTellsTheFrame() {
    TempDir dir;
    dir.Write("f/old.txt", "text");
    QWidget window;
    // The window owns the view as its child widget, so the test doesn't delete it.
    auto* view = new CQLTreeView(&window);
    RecordingOwner owner(view);
    window.resize(400, 400);
    view->resize(400, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    // Keyboard focus only takes effect in an active window, so this has to succeed before setFocus
    // and the key clicks.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view->LoadTree(dir.Path(), dir / "f/old.txt", true);
    view->setFocus();

    QTest::keyClick(view, Qt::Key_F2);
    QVERIFY(view->IsLabelEditing());
    // setText replaces the whole text, extension included, so the .txt found on disk afterwards
    // comes from the rename rules.
    LabelEditorOf(*view)->setText(QStringLiteral("new"));
    QTest::keyClick(LabelEditorOf(*view), Qt::Key_Return);
    // Return may close the editor only once the event loop runs, hence polling instead of a direct
    // check.
    QTRY_VERIFY(!view->IsLabelEditing());
    QCOMPARE(TempDir::Read(dir / "f/new.txt"), std::string("text"));
    QCOMPARE(owner.labelEdits.size(), std::size_t(1));
    QCOMPARE(owner.labelEdits[0].path, dir / "f/new.txt");
    QCOMPARE(owner.labelEdits[0].oldLabel, std::string("old.txt"));
    QCOMPARE(owner.labelEdits[0].newName, std::string("new.txt"));
    QVERIFY(view->TargetNode() == view->SelectedNode());

    QTest::keyClick(view, Qt::Key_F2);
    LabelEditorOf(*view)->setText(QStringLiteral("other"));
    QTest::keyClick(LabelEditorOf(*view), Qt::Key_Escape);
    QVERIFY(std::filesystem::exists(dir / "f/new.txt"));
    // Still the one entry from the first rename, so Escape reported nothing.
    QCOMPARE(owner.labelEdits.size(), std::size_t(1));
    QCOMPARE(view->SelectedNode().Text(), std::string("new.txt"));

    // Renaming the folder: the frame gets the folder's node, whose path already
    // holds the new name.
    view->SelectNode(view->RootNode().FindChild("f", false));
    TreeCommands::OnRename(*view);
    LabelEditorOf(*view)->setText(QStringLiteral("g"));
    QTest::keyClick(LabelEditorOf(*view), Qt::Key_Return);
    QTRY_VERIFY(!view->IsLabelEditing());
    QCOMPARE(owner.labelEdits.back().path, dir / "g");
    QCOMPARE(owner.labelEdits.back().oldLabel, std::string("f"));
    // The child was neither renamed nor read again, yet its path already runs through g.
    QCOMPARE(view->RootNode().FindChild("g", false).FirstChild().FullPath(), dir / "g/new.txt");
  }

  // A click on the selected item's label starts the edit; the top item's label
  // never opens an editor.
  void clickOnTheSelectedLabelStartsAnEdit() {
    TempDir dir;
    dir.Write("a.txt", "");
    QWidget window;
    auto* view = new CQLTreeView(&window);
    RecordingOwner owner(view);
    view->resize(400, 400);
    window.resize(400, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view->LoadTree(dir.Path(), dir / "a.txt", true);
    TreeNode a = view->SelectedNode();

    // Off the label (right of the text) nothing starts.
    QRect label = view->LabelRect(a.Item());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(label.right() + 40, label.center().y()));
    // An edit started by a click can wait until a double click is ruled out, so checking at once
    // would prove nothing. The pause also keeps the next click from pairing with this one.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(!view->IsLabelEditing());

    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, label.center());
    QTRY_VERIFY(view->IsLabelEditing());
    QCOMPARE(view->EditedNode(), a);
    // NodeAt takes global coordinates and must find the node even while the editor covers its
    // label.
    QVERIFY(view->NodeAt(view->viewport()->mapToGlobal(label.center())) == view->EditedNode());
    QTest::keyClick(LabelEditorOf(*view), Qt::Key_Escape);

    // The top item.
    view->SelectNode(view->RootNode());
    QRect top = view->LabelRect(view->RootNode().Item());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, top.center());
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(!view->IsLabelEditing());
    // The refusal also holds without the mouse: BeginEdit returns false for the top item, and
    // Rename, acting on the selected top item, opens nothing.
    QVERIFY(!view->BeginEdit(view->RootNode()));
    view->Rename();
    QVERIFY(!view->IsLabelEditing());
  }

  // A file whose name is not UTF-8 is shown readably, renamed from its shown
  // form and deleted by the path the tree gives.
  void nonUtf8NameRenamedAndDeleted() {
    TempDir dir;
    // The bytes FF and FE never occur in UTF-8. The n after them isn't a hex digit, so it ends the
    // escape in the literal.
    const std::string raw = "bad\xFF\xFEname.txt";
    dir.Write(raw, "bytes");
    // This is the name that would be left if everything from the first odd byte to the extension
    // were lost, so its survival shows that the right file was handled.
    dir.Write("bad.txt", "neighbour");
    CQLTreeView view;
    RecordingOwner owner(&view);
    view.show();
    view.LoadTree(dir.Path(), dir / raw, true);
    TreeNode node = view.SelectedNode();
    QCOMPARE(node.Text(), raw);
    // Text gives the raw bytes, while the item shows each undecodable byte as a backslash, an x
    // and two hex digits.
    QCOMPARE(node.Item()->text(0), QStringLiteral("bad\\xFF\\xFEname.txt"));

    QVERIFY(view.BeginEdit(node));
    QCOMPARE(LabelEditorOf(view)->text(), QStringLiteral("bad\\xFF\\xFEname.txt"));
    // The escapes must turn back into bytes before forbidden characters are replaced, because
    // SanitizeLabel makes a space of a backslash.
    LabelEditorOf(view)->setText(QStringLiteral("good\\xFF\\xFEname.txt"));
    QTest::keyClick(LabelEditorOf(view), Qt::Key_Return);
    QTRY_VERIFY(!view.IsLabelEditing());
    const std::string renamed = "good\xFF\xFEname.txt";
    QCOMPARE(TempDir::Read(dir / renamed), std::string("bytes"));
    QVERIFY(!std::filesystem::exists(dir / raw));
    QCOMPARE(node.Text(), renamed);
    QCOMPARE(node.FullPath(), dir / renamed);

    // Confirming the shown label unchanged renames nothing.
    QVERIFY(view.BeginEdit(node));
    QTest::keyClick(LabelEditorOf(view), Qt::Key_Return);
    QTRY_VERIFY(!view.IsLabelEditing());
    // Unlike Escape, Return on an unchanged label does reach the frame, with an empty new name.
    QCOMPARE(owner.labelEdits.back().newName, std::string());
    QCOMPARE(TempDir::Read(dir / renamed), std::string("bytes"));

    // The path has to be taken while the item still exists. Deleting a QTreeWidgetItem also takes
    // it out of its parent, so the node must not be used after that.
    File::Delete(node.FullPath());
    delete node.Item();
    QVERIFY(!std::filesystem::exists(dir / renamed));
    QCOMPARE(TempDir::Read(dir / "bad.txt"), std::string("neighbour"));
    QCOMPARE(ChildLabels(view.RootNode()), (Labels{"bad.txt"}));
  }
};

// Supplies main with an application object. The moc output is included below it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TreeRenameTest)
#include "tst_tree_rename.moc"

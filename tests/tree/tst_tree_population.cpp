// Filling the tree from disk: lazy start-up, synchronisation, the dialog tree.
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cctype>
#include <filesystem>

#include "support/TreeTestSupport.h"
#include "fs/FileOps.h"
#include "support/TempDir.h"
#include "tree/ClassQLTreeCtrl.h"

using Labels = std::vector<std::string>;

class TreePopulationTest : public QObject {
  Q_OBJECT

 private slots:
  // Only the directories on the way to the remembered selection are read.
  void startUpReadsOnlyTheWayToTheSelection() {
    TempDir dir;
    dir.Write("a/b/c.txt", "c");
    dir.Write("a/b/d.txt", "");
    dir.MakeDir("a/b/sub/deeper");
    dir.Write("a/side/x.txt", "");
    dir.Write("other/y.txt", "");
    dir.Write("top.txt", "");
    CQLTreeView view;
    RecordingOwner owner(&view);

    view.LoadTree(dir.Path(), dir / "a/b/c.txt", true);

    TreeNode selected = view.SelectedNode();
    QCOMPARE(selected.FullPath(), dir / "a/b/c.txt");
    QCOMPARE(owner.selections.back(), dir / "a/b/c.txt");
    TreeNode top = view.RootNode();
    QCOMPARE(ChildLabels(top), (Labels{"a", "other", "top.txt"}));
    TreeNode a = top.FindChild("a", false);
    QCOMPARE(ChildLabels(a), (Labels{"b", "side"}));
    TreeNode b = a.FindChild("b", false);
    QCOMPARE(ChildLabels(b), (Labels{"sub", "c.txt", "d.txt"}));
    QVERIFY(top.IsExpanded() && a.IsExpanded() && b.IsExpanded());
    // Folders beside the way stay unread.
    QCOMPARE(top.FindChild("other", false).ChildCount(), 0);
    QCOMPARE(a.FindChild("side", false).ChildCount(), 0);
    QCOMPARE(b.FindChild("sub", false).ChildCount(), 0);
  }

  void startUpEdges() {
    TempDir dir;
    dir.Write("a.txt", "");
    dir.Write("f/g.txt", "");
    CQLTreeView view;

    // The remembered selection is the root itself: selected and read.
    view.LoadTree(dir.Path(), dir.Path(), true);
    QCOMPARE(view.SelectedNode(), view.RootNode());
    QCOMPARE(ChildLabels(view.RootNode()), (Labels{"f", "a.txt"}));
    QVERIFY(view.RootNode().IsExpanded());

    // A remembered path differing only in letter case is not found.
    std::string upper = dir.Path();
    for (char& c : upper) {
      if (std::isalpha(static_cast<unsigned char>(c))) {
        c = std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : char(std::toupper(c));
        break;
      }
    }
    view.LoadTree(dir.Path(), upper + "/a.txt", true);
    QCOMPARE(view.SelectedNode(), view.RootNode());

    // Outside the root, or a document when documents are not shown: the top item.
    view.LoadTree(dir.Path(), "/elsewhere/a.txt", true);
    QCOMPARE(view.SelectedNode(), view.RootNode());
    view.LoadTree(dir.Path(), dir / "f/g.txt", false);
    QCOMPARE(view.SelectedNode(), view.RootNode());
    QCOMPARE(ChildLabels(view.RootNode()), (Labels{"f"}));

    // A root that does not exist: the top item, expanded and empty.
    view.LoadTree(dir / "missing", dir / "missing/a.txt", true);
    QCOMPARE(view.SelectedNode(), view.RootNode());
    QCOMPARE(view.RootNode().ChildCount(), 0);
    QVERIFY(view.RootNode().IsExpanded());
  }

  void onlyFoldersAndTxtDocumentsGetNodes() {
    TempDir dir;
    dir.Write("Read.Me", "");
    dir.Write("notes.TXT", "");
    dir.Write(".hidden.txt", "");
    dir.MakeDir(".git");
    dir.Write("kept.txt", "");
    dir.MakeDir("folder.txt");
    CQLTreeView view;
    view.LoadTree(dir.Path(), dir.Path(), true);
    QCOMPARE(ChildLabels(view.RootNode()), (Labels{"folder.txt", "kept.txt"}));
    QVERIFY(view.RootNode().FindChild("folder.txt", false).IsFolder());
  }

  // A sync adds what is new in sorted place, removes what has gone, and keeps
  // the nodes that stay with their expansion and their own children.
  void syncAddsRemovesAndKeepsExpansion() {
    TempDir dir;
    for (const char* f : {"b.txt", "c.txt", "d.txt", "e.txt"}) dir.Write(f, "");
    dir.Write("open/inner/deep.txt", "");
    dir.Write("shut/s.txt", "");
    CQLTreeView view;
    view.LoadTree(dir.Path(), dir / "open/inner/deep.txt", true);
    TreeNode top = view.RootNode();
    TreeNode open = top.FindChild("open", false);
    TreeNode inner = open.FindChild("inner", false);
    TreeNode shut = top.FindChild("shut", false);
    shut.Refresh(false, true);
    QVERIFY(!shut.IsExpanded());
    QCOMPARE(shut.ChildCount(), 1);

    // Outside the program: two neighbours go, new entries come.
    std::filesystem::remove(dir / "c.txt");
    std::filesystem::remove(dir / "d.txt");
    dir.Write("A.txt", "");
    dir.Write("cc.txt", "");
    dir.MakeDir("New");
    dir.Write("skip.md", "");

    top.Refresh(false, true);
    QCOMPARE(ChildLabels(top), (Labels{"New", "open", "shut", "A.txt", "b.txt", "cc.txt", "e.txt"}));
    // The same items, still expanded or collapsed as they were, children kept.
    QCOMPARE(top.FindChild("open", false), open);
    QCOMPARE(open.FindChild("inner", false), inner);
    QVERIFY(top.IsExpanded() && open.IsExpanded() && inner.IsExpanded());
    QVERIFY(!shut.IsExpanded());
    QCOMPARE(ChildLabels(inner), (Labels{"deep.txt"}));
    QCOMPARE(view.SelectedNode().FullPath(), dir / "open/inner/deep.txt");
    // A new folder has no children (and no expand button) until it is read.
    QCOMPARE(top.FindChild("New", false).ChildCount(), 0);

    // Refresh(true) expands a collapsed folder; a plain sync does not.
    shut.Refresh(true, true);
    QVERIFY(shut.IsExpanded());
  }

  // The selected document vanishes: the selection moves to the last child that
  // stays, and the frame hears of it once, even when it reacts by reading the
  // same folder again.
  void removingTheSelectedNodeMovesTheSelectionFirst() {
    TempDir dir;
    for (const char* f : {"a.txt", "b.txt", "c.txt", "d.txt"}) dir.Write(f, "");
    CQLTreeView view;
    RecordingOwner owner(&view);
    view.LoadTree(dir.Path(), dir / "c.txt", true);
    owner.selections.clear();
    owner.onSelection = [](TreeNode node) {
      if (node.IsValid()) node.Parent().Refresh(true, true);
    };
    std::filesystem::remove(dir / "c.txt");
    std::filesystem::remove(dir / "d.txt");
    view.RootNode().Refresh(false, true);
    QCOMPARE(ChildLabels(view.RootNode()), (Labels{"a.txt", "b.txt"}));
    QCOMPARE(owner.selections, (Labels{dir / "b.txt"}));
    QCOMPARE(view.SelectedNode().FullPath(), dir / "b.txt");

    // Everything goes: the folder itself is selected.
    owner.onSelection = nullptr;
    std::filesystem::remove(dir / "a.txt");
    std::filesystem::remove(dir / "b.txt");
    view.RootNode().Refresh(false, true);
    QCOMPARE(view.RootNode().ChildCount(), 0);
    QCOMPARE(view.SelectedNode(), view.RootNode());
  }

  void nodesWhosePathStillExistsStay() {
    TempDir dir;
    dir.MakeDir("was-folder");
    dir.Write("a.txt", "");
    CQLTreeView view;
    view.LoadTree(dir.Path(), dir.Path(), true);
    // The folder becomes a file of another kind: its node stays a folder node.
    std::filesystem::remove(dir / "was-folder");
    dir.Write("was-folder", "");
    // A node added by hand whose file exists but is hidden from listings.
    dir.Write(".dot.txt", "");
    view.RootNode().AddDocumentNode(".dot.txt");
    view.RootNode().Refresh(false, true);
    QCOMPARE(ChildLabels(view.RootNode()), (Labels{"was-folder", ".dot.txt", "a.txt"}));
    QVERIFY(view.RootNode().FindChild("was-folder", false).IsFolder());

    // A folder whose directory vanished keeps its children when refreshed.
    dir.Write("gone/x.txt", "");
    view.RootNode().Refresh(false, true);
    TreeNode gone = view.RootNode().FindChild("gone", false);
    gone.Refresh(true, true);
    QCOMPARE(gone.ChildCount(), 1);
    std::filesystem::remove_all(dir / "gone");
    QVERIFY(gone.SyncWithDisk("*", true, false).IsNull());
    QCOMPARE(gone.ChildCount(), 1);
    view.RootNode().Refresh(false, true);
    QVERIFY(view.RootNode().FindChild("gone", false).IsNull());
  }

  // However the children stood before a sync (added by hand out of order, a
  // few or many runs, an item of another type among them), they end in order,
  // the same items, with an expanded folder still expanded.
  void syncPutsChildrenInOrderHoweverTheyStood() {
    for (int added : {3, 20}) {
      TempDir dir;
      Labels expected;
      for (int i = 0; i < 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "n%02d.txt", i);
        dir.Write(name, "");
        expected.push_back(name);
      }
      dir.Write("Sub/inner.txt", "");
      expected.insert(expected.begin(), "Sub");
      CQLTreeView view;
      view.LoadTree(dir.Path(), dir / "Sub/inner.txt", true);
      TreeNode top = view.RootNode();
      TreeNode sub = top.FindChild("Sub", false);
      QVERIFY(sub.IsExpanded());
      // Hand-added nodes for files that exist, in descending order: one run
      // each, so a few are merged and many are sorted.
      for (int i = 0; i < added; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "z%02d.txt", added - i);
        dir.Write(name, "");
        top.AddDocumentNode(name);
      }
      for (int i = 1; i <= added; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "z%02d.txt", i);
        expected.push_back(name);
      }
      dir.Write("m.txt", "");  // fresh from the listing
      expected.insert(std::find(expected.begin(), expected.end(), "n00.txt"), "m.txt");
      top.Refresh(false, true);
      QCOMPARE(ChildLabels(top), expected);
      QCOMPARE(top.FindChild("Sub", false), sub);
      QVERIFY(sub.IsExpanded());
      QCOMPARE(view.SelectedNode().FullPath(), dir / "Sub/inner.txt");
    }

    // An item that is not one of ours is ordered by Qt's own comparison.
    TempDir dir;
    dir.Write("b.txt", "");
    dir.Write("a.txt", "");
    CQLTreeView view;
    view.LoadTree(dir.Path(), dir.Path(), true);
    auto* foreign = new QTreeWidgetItem;
    foreign->setData(0, NoteTreeWidget::kLabelRole, QByteArray("c.txt"));
    foreign->setData(0, NoteTreeWidget::kImageRole, TreeNode::kDocumentImage);
    foreign->setText(0, QStringLiteral("c.txt"));
    dir.Write("c.txt", "");
    view.RootNode().Item()->insertChild(0, foreign);
    view.RootNode().Refresh(false, true);
    QCOMPARE(ChildLabels(view.RootNode()), (Labels{"a.txt", "b.txt", "c.txt"}));
  }

  // With case ignored, names that differ only in case make one node, named as
  // the first listed; the listing's other spelling does not add a second.
  void caseIgnoredNamesDifferingInCaseMakeOneNode() {
    TempDir dir;
    dir.Write("f/Note.txt", "");
    dir.Write("f/NOTE.txt", "");
    dir.Write("f/other.txt", "");
    CQLTreeView view;
    view.LoadTree(dir.Path(), dir.Path(), true);
    TreeNode f = view.RootNode().FindChild("f", false);
    QCOMPARE(f.ChildCount(), 0);  // not read yet
    TreeNode found = view.RootNode().SyncWithDisk(dir / "F/note.txt", true, true);
    QVERIFY(found.IsValid());
    QCOMPARE(found.Parent(), f);
    QCOMPARE(f.ChildCount(), 2);
    const std::string label = found.Text();
    QVERIFY(label == "Note.txt" || label == "NOTE.txt");
    QVERIFY(std::filesystem::exists(dir / ("f/" + label)));
    // Read again, case-sensitively: the other spelling gets its own node.
    f.Refresh(false, true);
    QCOMPARE(ChildLabels(f), (Labels{"NOTE.txt", "Note.txt", "other.txt"}));
  }

  void refreshAndFindChildAndAddNewEntries() {
    TempDir dir;
    dir.Write("f/old.txt", "");
    CQLTreeView view;
    view.LoadTree(dir.Path(), dir.Path(), true);
    TreeNode f = view.RootNode().FindChild("f", false);
    QCOMPARE(f.RefreshAndFindChild("old.txt").FullPath(), dir / "f/old.txt");

    dir.Write("f/new.txt", "");
    dir.MakeDir("f/Sub");
    std::filesystem::remove(dir / "f/old.txt");
    f.AddNewEntries();  // adds, removes nothing, sorts, expands
    QCOMPARE(ChildLabels(f), (Labels{"Sub", "new.txt", "old.txt"}));
    QVERIFY(f.IsExpanded());

    // On a document it does nothing at all, not even sorting.
    TreeNode doc = f.FindChild("new.txt", false);
    doc.AddFolderNode("z");
    doc.AddFolderNode("a");
    doc.AddNewEntries();
    QCOMPARE(ChildLabels(doc), (Labels{"z", "a"}));
    QVERIFY(!doc.IsExpanded());
  }

  void showPathOpensTheBranch() {
    TempDir dir;
    dir.Write("x/y/Z.txt", "");
    CQLTreeView view;
    RecordingOwner owner(&view);
    view.LoadTree(dir.Path(), dir.Path(), true);
    view.ShowPath(dir / "x/y/z.txt", true, true);
    QCOMPARE(view.SelectedNode().FullPath(), dir / "x/y/Z.txt");
    view.ShowPath(dir / "x/y/z.txt", true, false);
    QCOMPARE(view.SelectedNode(), view.RootNode());
    view.ShowPath(dir / "x/y", true, false);
    QCOMPARE(view.SelectedNode().FullPath(), dir / "x/y");
    QVERIFY(view.SelectedNode().IsExpanded());
  }

  // A node matched only without regard to case takes the name on disk, so the
  // node returned names an existing file (and is not removed from under it).
  void caseInsensitiveMatchTakesTheNameOnDisk() {
    TempDir dir;
    dir.Write("A.txt", "");
    CQLTreeView view;
    view.LoadTree(dir.Path(), dir.Path(), true);
    TreeNode node = view.RootNode().FindChild("A.txt", false);
    std::filesystem::rename(dir / "A.txt", dir / "a.txt");
    view.ShowPath(dir / "a.txt", true, true);
    QCOMPARE(view.SelectedNode(), node);
    QCOMPARE(node.Text(), std::string("a.txt"));
    QCOMPARE(ChildLabels(view.RootNode()), (Labels{"a.txt"}));
  }

  void dialogTreeSelectsOnlyWhatItFinds() {
    TempDir dir;
    dir.Write("p/q/r.txt", "");
    dir.MakeDir("other");
    {
      ClassQLTreeCtrl tree;
      tree.LoadTree(dir.Path(), dir / "p/q", false);
      QCOMPARE(tree.SelectedNode().FullPath(), dir / "p/q");
      QVERIFY(tree.SelectedNode().IsExpanded());
      QCOMPARE(tree.SelectedNode().ChildCount(), 0);  // documents not shown
      QCOMPARE(ChildLabels(tree.RootNode()), (Labels{"other", "p"}));
    }
    {
      ClassQLTreeCtrl tree;
      tree.LoadTree(dir.Path(), dir / "p/q/r.txt", false);
      QVERIFY(tree.SelectedNode().IsNull());
      QVERIFY(!tree.RootNode().IsExpanded());
    }
  }
};

QTEST_MAIN(TreePopulationTest)
#include "tst_tree_population.moc"

// New folder and new document: names made from the time, the suffix rule, where
// the item goes and what is selected; the tree command handlers.
#include <QTest>
#include <filesystem>

#include "fs/DateTime.h"
#include "support/TreeTestSupport.h"
#include "prompts/CommandIds.h"
#include "support/TempDir.h"
#include "tree/TreeCommands.h"
#include "tree/CQLTreeView.h"

using Labels = std::vector<std::string>;

namespace {
const std::string kBase = "20260102030405";

struct FixedClock {
  FixedClock() { DateTime::SetClock([] { return DateTime(2026, 1, 2, 3, 4, 5); }); }
  ~FixedClock() { DateTime::SetClock({}); }
};
}  // namespace

class TreeNewTest : public QObject {
  Q_OBJECT

 private slots:
  void namesAreMadeFromTheTimeWithASuffix() {
    FixedClock clock;
    TempDir dir;
    QCOMPARE(CQLTreeView::MakeNewName(dir.Path(), ""), dir / kBase);
    QCOMPARE(CQLTreeView::MakeNewDocumentName(dir.Path()), dir / (kBase + ".txt"));
    // Only the whole candidate must be free: a folder of the base name does not
    // take a document's name.
    dir.MakeDir(kBase);
    QCOMPARE(CQLTreeView::MakeNewDocumentName(dir.Path()), dir / (kBase + ".txt"));
    QCOMPARE(CQLTreeView::MakeNewName(dir.Path(), ""), dir / (kBase + "1"));
    dir.Write(kBase + "1", "");
    QCOMPARE(CQLTreeView::MakeNewName(dir.Path(), ""), dir / (kBase + "2"));
    // All 101 candidates taken: no name.
    for (int i = 2; i <= 100; ++i) dir.MakeDir(kBase + std::to_string(i));
    QCOMPARE(CQLTreeView::MakeNewName(dir.Path(), ""), std::string());
    QCOMPARE(CQLTreeView::MakeNewDocumentName(dir.Path()), dir / (kBase + ".txt"));
  }

  void theRealClockGivesFourteenDigits() {
    TempDir dir;
    std::string name = std::filesystem::path(CQLTreeView::MakeNewName(dir.Path(), "")).filename();
    QCOMPARE(name.size(), std::size_t(14));
    QVERIFY(name.find_first_not_of("0123456789") == std::string::npos);
  }

  // With a folder as target: the new folder is made inside, sorted among the
  // folders, the target expanded, the new folder selected.
  void newFolderInTheSelectedFolder() {
    FixedClock clock;
    TempDir dir;
    dir.MakeDir("f/a");
    dir.MakeDir("f/z");
    dir.Write("f/b.txt", "");
    CQLTreeView view;
    RecordingOwner owner(&view);
    view.LoadTree(dir.Path(), dir / "f", true);
    TreeNode f = view.SelectedNode();

    TreeCommands::OnNewFolder(view);

    QVERIFY(std::filesystem::is_directory(dir / ("f/" + kBase)));
    QCOMPARE(ChildLabels(f), (Labels{kBase, "a", "z", "b.txt"}));
    QVERIFY(f.IsExpanded());
    QCOMPARE(view.SelectedNode().FullPath(), dir / ("f/" + kBase));
    QCOMPARE(owner.selections.back(), dir / ("f/" + kBase));
    QVERIFY(view.TargetNode() == view.SelectedNode());
  }

  // With a document as target: made beside it, at the end of its folder.
  void newDocumentsBesideTheSelectedDocument() {
    FixedClock clock;
    TempDir dir;
    dir.Write("f/a.txt", "");
    dir.Write("f/z.txt", "");
    CQLTreeView view;
    view.LoadTree(dir.Path(), dir / "f/a.txt", true);
    TreeNode f = view.SelectedNode().Parent();

    TreeCommands::OnNewDocument(view);
    QCOMPARE(ChildLabels(f), (Labels{"a.txt", "z.txt", kBase + ".txt"}));
    QCOMPARE(view.SelectedNode().FullPath(), dir / ("f/" + kBase + ".txt"));
    QCOMPARE(TempDir::Read(dir / ("f/" + kBase + ".txt")), std::string());

    // Again within the same second: the suffix 1.
    TreeCommands::OnNewDocument(view);
    QCOMPARE(ChildLabels(f), (Labels{"a.txt", "z.txt", kBase + ".txt", kBase + "1.txt"}));
    QCOMPARE(view.SelectedNode().Text(), kBase + "1.txt");
  }

  void topItemTargetMakesItInTheRoot() {
    FixedClock clock;
    TempDir dir;
    CQLTreeView view;
    view.LoadTree(dir.Path(), dir.Path(), true);
    CQLTreeView& tree = view;
    QVERIFY(!TreeCommands::CanActOnTarget(tree));
    TreeCommands::OnNewDocument(tree);
    QVERIFY(std::filesystem::exists(dir / (kBase + ".txt")));
    QVERIFY(TreeCommands::CanActOnTarget(tree));  // the new document is selected
  }

  void nothingToActOn() {
    TempDir dir;
    CQLTreeView view;
    CQLTreeView& tree = view;
    // An empty tree: target and top item are both null.
    QVERIFY(tree.IsTargetRoot());
    QVERIFY(!TreeCommands::CanActOnTarget(tree));
    tree.NewFolder();
    tree.NewDocument();
    tree.Rename();
    TreeCommands::OnNewFolder(tree);
    TreeCommands::OnNewDocument(tree);
    TreeCommands::OnRename(tree);
    QCOMPARE(view.topLevelItemCount(), 0);
  }
};

QTEST_MAIN(TreeNewTest)
#include "tst_tree_new.moc"

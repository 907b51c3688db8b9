// A notebook holding symbolic links that point outside it: deleting, copying,
// moving and renaming through the tree change the links and never what they
// point to.
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <set>

#include "fs/FileOps.h"
#include "ops/NoteOps.h"
#include "support/OpsTestHost.h"
#include "support/PromptScript.h"
#include "support/TempDir.h"
#include "tree/NoteTreeWidget.h"
#include "tree/CQLTreeView.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root))
    entries.insert(e.path().lexically_relative(root).string() + "=" +
                   (fs::is_directory(fs::symlink_status(e.path())) ? "dir"
                                                                    : TempDir::Read(e.path())));
  return entries;
}

bool IsLink(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }

// outside: keep.txt, deep/keep2.txt. notes: out -> outside, f/inner -> outside,
// f/own.txt, link.txt -> outside/keep.txt, dest/, moved/.
void MakeNotebook(const TempDir& notes, const TempDir& outside) {
  outside.Write("keep.txt", "keep");
  outside.Write("deep/keep2.txt", "keep2");
  notes.Write("f/own.txt", "own");
  notes.MakeDir("dest");
  notes.MakeDir("moved");
  QCOMPARE(::symlink(outside.Path().c_str(), (notes / "out").c_str()), 0);
  QCOMPARE(::symlink(outside.Path().c_str(), (notes / "f/inner").c_str()), 0);
  QCOMPARE(::symlink((outside / "keep.txt").c_str(), (notes / "link.txt").c_str()), 0);
}

}  // namespace

class OutsideLinksTest : public QObject {
  Q_OBJECT

 private slots:
  void operationsNeverReachOutside();
};

void OutsideLinksTest::operationsNeverReachOutside() {
  TempDir notes, outside;
  MakeNotebook(notes, outside);
  const auto before = Tree(outside.Path());
  OpsTestHost host(notes.Path(), notes / "f/own.txt");
  QVERIFY(host.FocusTree());

  // Copy the folder holding a link: the copy holds the link, not the outside.
  {
    PromptScript prompts(&host.widget);
    prompts.Answer(Prompt::IDOK);
    DialogScript dialogs(&host.widget);
    dialogs.Then(ChooseInTree(notes / "dest"));
    NoteOps::CopyToFolder(host, host.Node(notes / "f"));
    QVERIFY(IsLink(notes / "dest/f/inner"));
    QCOMPARE(TempDir::Read(notes / "dest/f/own.txt"), std::string("own"));
  }
  QCOMPARE(Tree(outside.Path()), before);

  // Links carry a link mark in the tree; what the notebook holds itself does not.
  host.tree->RootNode().SyncWithDisk(notes / "link.txt", true, false);
  const auto marked = [&](const std::string& path) {
    const TreeNode node = host.Node(path);
    return node.IsValid() && node.Item()->data(0, NoteTreeWidget::kLinkRole).toBool();
  };
  QVERIFY(marked(notes / "out"));
  QVERIFY(marked(notes / "link.txt"));
  QVERIFY(!marked(notes / "f"));
  QVERIFY(!marked(notes / "dest"));

  // Copy the linked note and the linked folder: the copies are the links, and
  // nothing is read from outside.
  for (const char* item : {"link.txt", "out"}) {
    PromptScript prompts(&host.widget);
    prompts.Answer(Prompt::IDOK);
    DialogScript dialogs(&host.widget);
    dialogs.Then(ChooseInTree(notes / "dest"));
    NoteOps::CopyToFolder(host, host.Node(notes / item));
    const std::string copy = notes / (std::string("dest/") + item);
    QVERIFY2(IsLink(copy), item);
    QCOMPARE(fs::read_symlink(copy), fs::read_symlink(notes / item));
    QVERIFY2(marked(copy), item);
  }
  QCOMPARE(Tree(outside.Path()), before);

  // Rename the linked folder: the link's name changes, the outside keeps its own.
  {
    PromptScript prompts(&host.widget);
    const TreeNode out = host.Node(notes / "out");
    QVERIFY(out.IsValid());
    QVERIFY(host.tree->BeginEdit(out));
    QCOMPARE(host.tree->FinishLabelEdit("elsewhere"), std::string("elsewhere"));
    QVERIFY(IsLink(notes / "elsewhere"));
    QVERIFY(fs::exists(outside.Path()));
  }
  QCOMPARE(Tree(outside.Path()), before);

  // Move the folder with its link inside.
  {
    PromptScript prompts(&host.widget);
    prompts.Answer(Prompt::IDOK);
    DialogScript dialogs(&host.widget);
    dialogs.Then(ChooseInTree(notes / "moved"));
    NoteOps::MoveToFolder(host, host.Node(notes / "f"), host.tree->SelectedNode());
    QVERIFY(!fs::exists(notes / "f"));
    QVERIFY(IsLink(notes / "moved/f/inner"));
  }
  QCOMPARE(Tree(outside.Path()), before);

  // Delete the linked document, the linked folder and the folder holding a link.
  QVERIFY(host.FocusTree());
  host.tree->RootNode().SyncWithDisk(notes / "link.txt", true, false);
  for (const char* item : {"link.txt", "elsewhere", "dest", "moved"}) {
    PromptScript prompts(&host.widget);
    prompts.Answer(Prompt::IDOK);
    const TreeNode node = host.Node(notes / item);
    QVERIFY2(node.IsValid(), item);
    NoteOps::DeleteNode(host, node, host.tree->SelectedNode());
    QVERIFY2(!fs::exists(fs::symlink_status(notes / item)), item);
    QCOMPARE(Tree(outside.Path()), before);
  }
}

QTEST_MAIN(OutsideLinksTest)
#include "tst_outsidelinks.moc"

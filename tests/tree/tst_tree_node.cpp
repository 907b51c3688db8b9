// Node handle: navigation, kind, full path, sorting, finding and removing by
// path, the selection kept after a removal, raw-byte labels.
#include <QPainter>
#include <algorithm>
#include <QTest>

#include "support/TreeTestSupport.h"
#include "fs/FileOps.h"
#include "support/TempDir.h"
#include "tree/ClassQLTreeCtrl.h"
#include "tree/TreeIcons.h"
#include "tree/TreeLabel.h"

using Labels = std::vector<std::string>;

class TreeNodeTest : public QObject {
  Q_OBJECT

 private slots:
  void fullPathJoinsLabelsFromTheTop() {
    ClassQLTreeCtrl tree;
    TreeNode top = tree.AddRootNode("/notes");
    TreeNode work = top.AddFolderNode("work");
    TreeNode plan = work.AddDocumentNode("plan.txt");
    QCOMPARE(plan.FullPath(), std::string("/notes/work/plan.txt"));
    QVERIFY(work.IsFolder() && !work.IsDocument());
    QVERIFY(plan.IsDocument() && !plan.IsFolder());
    QVERIFY(top.IsFolder());
    QCOMPARE(plan.Parent(), work);
    QVERIFY(top.Parent().IsNull());

    // The root directory "/" gives a single separator.
    ClassQLTreeCtrl rooted;
    QCOMPARE(rooted.AddRootNode("/").AddFolderNode("a").FullPath(), std::string("/a"));

    // The null node finds nothing and names no path.
    TreeNode none(&tree, nullptr);
    QVERIFY(none.Parent().IsNull() && none.FirstChild().IsNull() && none.NextSibling().IsNull());
    QCOMPARE(none.FullPath(), std::string());
    QCOMPARE(none.Image(), -1);
  }

  void sortPutsFoldersFirstAndIgnoresCase() {
    ClassQLTreeCtrl tree;
    TreeNode top = tree.AddRootNode("/n");
    for (const char* name : {"b.txt", "alpha.txt", "A.txt", "c.txt"}) top.AddDocumentNode(name);
    top.AddFolderNode("Zeta");
    top.AddFolderNode("beta");
    top.ExpandAndSort();
    QVERIFY(top.IsExpanded());
    QCOMPARE(ChildLabels(top), (Labels{"beta", "Zeta", "A.txt", "alpha.txt", "b.txt", "c.txt"}));
  }

  void sortComparesMultibyteLettersWithoutCase() {
    ClassQLTreeCtrl tree;
    TreeNode top = tree.AddRootNode("/n");
    // Full-width Ｃ, ｂ, Ａ; Latin-1 É and ê; a kanji after every letter.
    for (const char* name : {"\xEF\xBC\xA3.txt", "\xEF\xBD\x82.txt", "\xEF\xBC\xA1.txt",
                             "\xC3\x89.txt", "\xC3\xAA.txt", "\xE6\xBC\xA2.txt", "z.txt"})
      top.AddDocumentNode(name);
    top.ExpandAndSort();
    QCOMPARE(ChildLabels(top),
             (Labels{"z.txt", "\xC3\x89.txt", "\xC3\xAA.txt", "\xE6\xBC\xA2.txt",
                     "\xEF\xBC\xA1.txt", "\xEF\xBD\x82.txt", "\xEF\xBC\xA3.txt"}));
  }

  // Names that agree in their first 15 bytes or more, are a prefix of one
  // another, or differ only past the 15th byte: the same order whether a
  // folder's children are sorted or read from disk for the first time.
  void sortOrdersNamesSharingLongBeginnings() {
    const Labels expected{"Chapter", "chapter one", "chapter one two", "fifteen letters",
                          "fifteen letters and more",
                          "a long common beginning.txt", "a long common beginning2.txt",
                          "a long common beginnings.txt", "a long common.txt",
                          "a long commonx.txt", "a long commonx.txt2.txt", "b.txt"};
    Labels shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[1], shuffled[5]);

    ClassQLTreeCtrl tree;
    TreeNode top = tree.AddRootNode("/n");
    for (const std::string& name : shuffled) {
      if (name.find(".txt") == std::string::npos) top.AddFolderNode(name);
      else top.AddDocumentNode(name);
    }
    top.ExpandAndSort();
    QCOMPARE(ChildLabels(top), expected);

    TempDir dir;
    for (const std::string& name : shuffled) {
      if (name.find(".txt") == std::string::npos) dir.MakeDir(name);
      else dir.Write(name, "");
    }
    ClassQLTreeCtrl read;
    TreeNode root = read.AddRootNode(dir.Path());
    root.Refresh(true, true);
    QCOMPARE(ChildLabels(root), expected);
  }

  void sortKeepsGrandchildrenAndExpansion() {
    ClassQLTreeCtrl tree;
    TreeNode top = tree.AddRootNode("/n");
    TreeNode b = top.AddFolderNode("b");
    TreeNode a = top.AddFolderNode("a");
    b.AddFolderNode("y");
    b.AddFolderNode("x");
    b.ExpandAndSort();
    b.FirstChild().AddFolderNode("deep");
    b.FirstChild().ExpandAndSort();
    top.ExpandAndSort();
    QCOMPARE(top.FirstChild(), a);
    QVERIFY(b.IsExpanded());
    QVERIFY(b.FirstChild().IsExpanded());
    QCOMPARE(ChildLabels(b), (Labels{"x", "y"}));
  }

  void findChildWithAndWithoutCase() {
    ClassQLTreeCtrl tree;
    TreeNode top = tree.AddRootNode("/n");
    TreeNode plan = top.AddDocumentNode("plan.txt");
    QCOMPARE(top.FindChild("PLAN.TXT", true), plan);
    QVERIFY(top.FindChild("PLAN.TXT", false).IsNull());
    QCOMPARE(top.FindChild("plan.txt", false), plan);
  }

  void findByPathSearchesTheLoadedSubtreeByteForByte() {
    ClassQLTreeCtrl tree;
    TreeNode top = tree.AddRootNode("/notes");
    TreeNode work = top.AddFolderNode("work");
    TreeNode plan = work.AddDocumentNode("plan.txt");
    top.AddFolderNode("workshop").AddDocumentNode("plan.txt");
    QCOMPARE(top.FindByPath("/notes/work/plan.txt"), plan);
    QCOMPARE(top.FindByPath("/notes"), top);
    QVERIFY(top.FindByPath("/notes/Work/plan.txt").IsNull());
    QVERIFY(top.FindByPath("/notes/work/none.txt").IsNull());
  }

  void removeByPathDeletesTheSubtreeButNeverTheNodeItself() {
    ClassQLTreeCtrl tree;
    TreeNode top = tree.AddRootNode("/notes");
    TreeNode work = top.AddFolderNode("work");
    work.AddDocumentNode("plan.txt");
    TreeNode other = top.AddFolderNode("other");
    other.AddDocumentNode("x.txt");

    work.RemoveByPath("/notes/work");  // the node itself
    QCOMPARE(work.ChildCount(), 1);
    top.RemoveByPath("/notes/work/plan.txt");
    QCOMPARE(work.ChildCount(), 0);
    top.RemoveByPath("/notes/other");
    QCOMPARE(ChildLabels(top), (Labels{"work"}));
    top.RemoveByPath("/notes/nothing");
    QCOMPARE(top.ChildCount(), 1);
  }

  void nearestNeighbour() {
    ClassQLTreeCtrl tree;
    TreeNode top = tree.AddRootNode("/n");
    TreeNode only = top.AddFolderNode("only");
    QCOMPARE(only.NearestNeighbour(), top);
    TreeNode second = top.AddFolderNode("second");
    TreeNode third = top.AddFolderNode("third");
    QCOMPARE(only.NearestNeighbour(), second);
    QCOMPARE(third.NearestNeighbour(), second);
  }

  // The selection stays on "ab" when its sibling "a" goes: "inside" is decided
  // on whole path components, not on a byte prefix.
  void selectionAfterRemovingUsesWholeComponents() {
    ClassQLTreeCtrl tree;
    TreeNode top = tree.AddRootNode("/n");
    TreeNode a = top.AddFolderNode("a");
    TreeNode ab = top.AddFolderNode("ab");
    TreeNode abc = top.AddFolderNode("abc");
    TreeNode inner = ab.AddDocumentNode("x.txt");

    QCOMPARE(ab.SelectionAfterRemoving(a), ab);
    QCOMPARE(ab.SelectionAfterRemoving(abc), ab);
    QCOMPARE(ab.SelectionAfterRemoving(ab), abc);       // itself: its next sibling
    QCOMPARE(inner.SelectionAfterRemoving(ab), abc);    // inside the removed folder
    QCOMPARE(inner.SelectionAfterRemoving(inner), ab);  // an only child: its parent
    // Case counts: a folder "AB" is another folder.
    TreeNode upper = top.AddFolderNode("AB");
    QCOMPARE(ab.SelectionAfterRemoving(upper), ab);
  }

  void createOnDiskAndInTheTree() {
    TempDir dir;
    ClassQLTreeCtrl tree;
    TreeNode top = tree.AddRootNode(dir.Path());
    TreeNode folder = top.CreateFolder(dir / "new");
    TreeNode doc = top.CreateDocument(dir / "note.txt");
    QVERIFY(Directory::Exists(dir / "new"));
    QCOMPARE(TempDir::Read(dir / "note.txt"), std::string());
    QVERIFY(folder.IsFolder() && doc.IsDocument());
    QCOMPARE(ChildLabels(top), (Labels{"new", "note.txt"}));
    QVERIFY(top.CreateFolder("").IsNull());
    QVERIFY(top.CreateDocument("").IsNull());
    QCOMPARE(top.ChildCount(), 2);
  }

  // A name that is not UTF-8 keeps its bytes in the node and is shown readably;
  // the shown text turns back into the same bytes.
  void rawLabelsAreKeptAndShownReadably() {
    ClassQLTreeCtrl tree;
    TreeNode top = tree.AddRootNode("/n");
    const std::string raw = "bad\xFF\\name\x82.txt";
    TreeNode node = top.AddDocumentNode(raw);
    QCOMPARE(node.Text(), raw);
    QCOMPARE(node.Item()->text(0), QStringLiteral("bad\\xFF\\\\name\\x82.txt"));
    QCOMPARE(TreeLabel::Bytes(node.Item()->text(0), raw), raw);
    QCOMPARE(node.FullPath(), "/n/" + raw);

    const std::string utf8 = "\xE3\x83\xA1\xE3\x83\xA2 a\\b.txt";
    QCOMPARE(TreeLabel::Display(utf8), QString::fromUtf8(utf8.c_str()));
    QCOMPARE(TreeLabel::Bytes(TreeLabel::Display(utf8), utf8), utf8);
    // Overlong forms and surrogates are not UTF-8 either.
    QCOMPARE(TreeLabel::Display("\xC0\xAF"), QStringLiteral("\\xC0\\xAF"));
    QCOMPARE(TreeLabel::Display("\xED\xA0\x80"), QStringLiteral("\\xED\\xA0\\x80"));
  }

  // An edited label keeps the bytes of what was left as it was; what was typed
  // is taken as typed: an escape typed by the user is text, never a raw byte.
  void editedLabelsKeepOnlyTheUnchangedBytes() {
    struct Case {
      const char* name;
      std::string original;
      QString edited;
      std::string bytes;
    } cases[] = {
        {"unchanged", "caf\xE9.txt", QStringLiteral("caf\\xE9.txt"), "caf\xE9.txt"},
        {"letters added", "caf\xE9.txt", QStringLiteral("my caf\\xE9 2.txt"), "my caf\xE9 2.txt"},
        {"escape typed in a UTF-8 name", "a.txt", QStringLiteral("a\\x80b.txt"), "a\\x80b.txt"},
        {"escape typed beside a raw byte", "x\xFF.txt", QStringLiteral("x\\xFF\\x80.txt"),
         "x\xFF\\x80.txt"},
        {"plain text that reads like an escape", "n\\xE9.txt", QStringLiteral("n\\xE9a.txt"),
         "n\\xE9a.txt"},
        {"escaped byte removed", "a\xFF" "b.txt", QStringLiteral("ab.txt"), "ab.txt"},
        {"backslash of a non-UTF-8 name kept", "a\\\xFF.txt", QStringLiteral("a\\\\\\xFFz.txt"),
         "a\\\xFFz.txt"},
        {"everything replaced", "\xFF\xFE", QStringLiteral("新しい名前.txt"),
         "\xE6\x96\xB0\xE3\x81\x97\xE3\x81\x84\xE5\x90\x8D\xE5\x89\x8D.txt"},
        {"surrogate pair kept", "\xF0\x9F\x98\x80\xFF", QStringLiteral("\U0001F600\\xFFx"),
         "\xF0\x9F\x98\x80\xFFx"},
    };
    for (const Case& c : cases)
      QVERIFY2(TreeLabel::Bytes(c.edited, c.original) == c.bytes, c.name);
  }

  void iconsFollowTheKindAndTheSelection() {
    QList<QIcon> images = TreeIcons::ImageList();
    QCOMPARE(images.size(), 4);
    for (const QIcon& icon : images) {
      QImage image = icon.pixmap(QSize(32, 32)).toImage();
      QCOMPARE(image.size(), QSize(32, 32));
      // Something is drawn, and the corners stay transparent.
      int opaque = 0;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) opaque += qAlpha(image.pixel(x, y)) > 0;
      QVERIFY(opaque > 200);
      QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }
    // Each picture is its own.
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j)
        QVERIFY(images[i].pixmap(QSize(16, 16)).toImage() !=
                images[j].pixmap(QSize(16, 16)).toImage());

    // On a screen of twice the pixel density a 16-point icon is drawn from its
    // 32-pixel picture, not scaled up from the 16-pixel one; asked again, the
    // same picture comes back.
    const QImage sharp = images[2].pixmap(QSize(32, 32)).toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    for (int round = 0; round < 2; ++round) {
      QImage screen(32, 32, QImage::Format_ARGB32_Premultiplied);
      screen.setDevicePixelRatio(2.0);
      screen.fill(Qt::transparent);
      {
        QPainter painter(&screen);
        images[2].paint(&painter, QRect(0, 0, 16, 16));
      }
      screen.setDevicePixelRatio(1.0);
      QCOMPARE(screen, sharp);
    }
    // A disabled icon is fainter.
    auto coverage = [](const QImage& image) {
      long sum = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
      return sum;
    };
    QVERIFY(coverage(images[0].pixmap(QSize(32, 32), QIcon::Disabled).toImage()) <
            coverage(images[0].pixmap(QSize(32, 32)).toImage()) * 6 / 10);
  }
};

QTEST_MAIN(TreeNodeTest)
#include "tst_tree_node.moc"

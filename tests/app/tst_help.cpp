// The help pages: found beside the program in the build tree, opened as a file
// URL through the desktop's "open".
#include "app/Help.h"
#include "support/DialogScript.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

namespace {

// The program's build directory: the tests folder mirrors src/.
QString ProgramBuildDir() {
  // The test program's own folder is the start, so /b/tests/app gives /b/src/app. cleanPath folds
  // the ".." away in the text, which matters because the result is compared as a string.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../../src/app"));
}

QString Q(const std::string& bytes) { return QString::fromStdString(bytes); }

}  // namespace

// The first test reads the real built page; the others make their own folders in a TempDir, so
// what they find depends on what they wrote there.
class TestHelp : public QObject {
  Q_OBJECT

 private slots:
  void foundBesideTheProgramInTheBuildTree() {
    const QString page = FindHelpFile(ProgramBuildDir());
    QCOMPARE(page, ProgramBuildDir() + QStringLiteral("/help/index.html"));
    QVERIFY(QFile::exists(ProgramBuildDir() + QStringLiteral("/help/help.css")));
    QFile file(page);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QVERIFY(html.contains(QStringLiteral("lang=\"ja\"")));
    QVERIFY(html.contains(QStringLiteral("href=\"help.css\"")));
    // Every topic the program can open has its anchor.
    for (const char* anchor : {"window", "tree", "text", "commands", "keys", "links", "settings"}) {
      // The closing quote is part of the search, so id="text" is not satisfied by a longer id. The
      // anchor is also the failure message, naming the one that is missing.
      QVERIFY2(html.contains(QStringLiteral("id=\"%1\"").arg(QLatin1String(anchor))), anchor);
    }
  }

  void searchOrderBesideThenShareThenInstalled() {
    TempDir root;
    root.MakeDir("bin");
    const QString bin = Q(root / "bin");
    QStringList dirs = HelpSearchDirs(bin);
    // Guards the two indexes below; further folders may follow them.
    QVERIFY(dirs.size() >= 2);
    QCOMPARE(dirs[0], Q(root / "bin/help"));
    QCOMPARE(dirs[1], Q(root / "share/quillery/help"));

    // The share page is written first, while bin has no help, to show the fallback. Once both
    // pages exist, the one beside the program must win.
    root.Write("share/quillery/help/index.html", "<html></html>");
    QCOMPARE(FindHelpFile(bin), Q(root / "share/quillery/help/index.html"));
    root.Write("bin/help/index.html", "<html></html>");
    QCOMPARE(FindHelpFile(bin), Q(root / "bin/help/index.html"));
  }

  void opensTheTopicAsFileUrl() {
    TempDir root;
    root.Write("bin/help/index.html", "<html></html>");
    QWidget window;
    OpenRecorder shell(&window);
    // A reference, so it sees what the calls below add.
    const std::vector<std::string>& opened = shell.opened;
    QVERIFY(OpenHelp(&window, HelpTopic::Keys, Q(root / "bin")));
    QVERIFY(OpenHelp(&window, HelpTopic::Contents, Q(root / "bin")));
    QCOMPARE(opened.size(), std::size_t(2));
    const QUrl keys(Q(opened[0]));
    QVERIFY(keys.isLocalFile());
    QCOMPARE(keys.toLocalFile(), Q(root / "bin/help/index.html"));
    QCOMPARE(keys.fragment(), QStringLiteral("keys"));
    // Contents opens the page at its top: no fragment.
    QCOMPARE(QUrl(Q(opened[1])).fragment(), QString());
  }

  void missingHelpIsReportedNotOpened() {
    TempDir root;
    root.MakeDir("bin");
    QWidget window;
    OpenRecorder shell(&window);
    // The search may reach past the temporary folder to an installed page, and then the checks
    // below would not hold.
    const bool installed = !FindHelpFile(Q(root / "bin")).isEmpty();
    const bool opened = OpenHelp(&window, HelpTopic::Contents, Q(root / "bin"));
    if (installed) QSKIP("the help is installed on this machine");
    QVERIFY(!opened);
    QCOMPARE(int(shell.opened.size()), 0);
  }

  void pathWithSpacesAndNonAsciiIsEncoded() {
    TempDir root;
    root.Write("ノート 1/help/index.html", "<html></html>");
    const QString url = HelpUrl(FindHelpFile(Q(root / "ノート 1")), HelpTopic::Tree);
    QVERIFY(url.startsWith(QStringLiteral("file:///")));
    QVERIFY(!url.contains(QLatin1Char(' ')));
    // Parsing the URL back must give the same path, so encoding lost neither the space nor the
    // Japanese letters.
    QCOMPARE(QUrl(url).toLocalFile(), Q(root / "ノート 1/help/index.html"));
  }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"

// What the desktop cannot open is said in the window: the desktop's "open"
// hands a target to xdg-open as one argument and learns from its exit whether
// a program took it; help, web and mail links, documents and links to notes
// that are not there each leave a word in the status bar.
#include <sys/stat.h>

#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <atomic>
#include <cstdlib>

#include "app/CMainFrame.h"
#include "platform/Shell.h"
#include "prompts/CommandIds.h"
#include "support/ScriptedSeams.h"
#include "support/StartedFrame.h"
#include "support/TempDir.h"

namespace {

// An xdg-open of our own first on PATH: it writes its argument to a file and
// exits with the status given.
class FakeOpener {
 public:
  explicit FakeOpener(int status) : old_(qgetenv("PATH")) {
    dir_.Write("xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/argument\"\nexit " +
                               std::to_string(status) + "\n");
    ::chmod((dir_ / "xdg-open").c_str(), 0755);
    qputenv("PATH", QByteArray::fromStdString(dir_.Path()) + ":" + old_);
  }
  ~FakeOpener() { qputenv("PATH", old_); }
  std::string Argument() const { return TempDir::Read(dir_ / "argument"); }

 private:
  TempDir dir_;
  QByteArray old_;
};

}  // namespace

class DesktopOpenTest : public QObject {
  Q_OBJECT

 private slots:
  void theHandlersExitTellsWhetherItOpened_data();
  void theHandlersExitTellsWhetherItOpened();
  void whatCannotBeOpenedIsSaidInTheStatusBar();
};

void DesktopOpenTest::theHandlersExitTellsWhetherItOpened_data() {
  QTest::addColumn<QByteArray>("target");
  QTest::addColumn<QByteArray>("argument");  // what xdg-open got
  QTest::addColumn<int>("status");
  QTest::newRow("a web address opened") << QByteArray("https://example.org/灯台")
                                       << QByteArray("https://example.org/%E7%81%AF%E5%8F%B0") << 0;
  QTest::newRow("no program for mail") << QByteArray("mailto:someone@example.org")
                                      << QByteArray("mailto:someone@example.org") << 3;
  QTest::newRow("a path as its own bytes")
      << QByteArray("/notes/a b \xFF.txt") << QByteArray("/notes/a b \xFF.txt") << 4;
}

void DesktopOpenTest::theHandlersExitTellsWhetherItOpened() {
  QFETCH(QByteArray, target);
  QFETCH(QByteArray, argument);
  QFETCH(int, status);
  FakeOpener opener(status);
  std::atomic<int> failures = 0;
  QVERIFY(Shell::DesktopOpen(target.toStdString(), [&failures] { ++failures; }));
  QTRY_COMPARE(opener.Argument(), argument.toStdString());
  if (status != 0) {
    QTRY_COMPARE(failures.load(), 1);
  } else {
    QTest::qWait(300);
    QCOMPARE(failures.load(), 0);
  }
  // Nothing that reads as a switch to the handler is handed over.
  QVERIFY(!Shell::DesktopOpen("-e", {}));
}

void DesktopOpenTest::whatCannotBeOpenedIsSaidInTheStatusBar() {
  TempDir dir;
  const std::string note = dir.Write("a.txt", "see ./missing.txt\r\n");
  dir.Write("Quillery.qli", SelectionSettings(note));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  QStatusBar* bar = frame->statusBar();
  struct Case {
    const char* name;
    bool handedOver;
    bool failsLater;
    std::function<void()> act;
    QString said;  // the beginning of the status text
  };
  CMainFrame* f = frame.get();
  const Case cases[] = {
      {"help, no browser at all", false, false, [f] { f->RunCommand(ID_HELP); },
       QStringLiteral("ヘルプを開けませんでした")},
      {"help, the browser failed", true, true, [f] { f->RunCommand(ID_HELP_FINDER); },
       QStringLiteral("ヘルプを開けませんでした")},
      {"a web link no program takes", true, true,
       [f, note] { f->OpenLink("https://example.org", note, links::LinkKind::Url); },
       QStringLiteral("リンク先を開けませんでした (開くプログラムが見つからないか、うまく開けませんでした): "
                      "https://example.org")},
      {"a mail link that cannot be handed over", false, false,
       [f, note] { f->OpenLink("a@example.org", note, links::LinkKind::Mail); },
       QStringLiteral("リンク先を開けませんでした (開くプログラムが見つからないか、うまく開けませんでした): "
                      "mailto:a@example.org")},
      {"a link to a note that is not there", true, false,
       [f, note] { f->OpenLink("./missing.txt", note, links::LinkKind::Path); },
       QStringLiteral("リンク先のノートが見つかりません: ") + QString::fromStdString(dir / "missing.txt")},
  };
  for (const Case& c : cases) {
    bar->clearMessage();
    seams.openHandedOver = c.handedOver;
    seams.openFailsLater = c.failsLater;
    c.act();
    QTRY_VERIFY2(bar->currentMessage().startsWith(c.said), qPrintable(QString::fromUtf8(c.name) +
                                                                       ": " + bar->currentMessage()));
  }
  // A link the desktop took says nothing.
  bar->clearMessage();
  seams.openHandedOver = true;
  seams.openFailsLater = false;
  frame->OpenLink("https://example.org", note, links::LinkKind::Url);
  QTest::qWait(100);
  QCOMPARE(bar->currentMessage(), QString());
  QVERIFY(seams.Asked().empty());
}

QTEST_MAIN(DesktopOpenTest)
#include "tst_desktopopen.moc"

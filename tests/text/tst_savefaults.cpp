// Saving when the disk fails us: a save that runs out of room half-way, and a
// program killed again and again in the middle of saving. The note on disk is
// always one whole text, never a mix or a stump, and nothing is left beside it.
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <memory>

#include "support/FileSizeLimit.h"
#include "support/PromptScript.h"
#include "support/TempDir.h"
#include "text/CQLTextBox.h"
#include "text/NoteActions.h"

namespace {

// Every name in dir except "." and "..", sorted.
QStringList Names(const std::string& dir) {
  return QDir(QString::fromStdString(dir))
      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                 QDir::Name);
}

// Names a user sees: those not beginning with a dot.
QStringList VisibleNames(const std::string& dir) {
  QStringList visible;
  for (const QString& name : Names(dir))
    if (!name.startsWith('.')) visible << name;
  return visible;
}

}  // namespace

class SaveFaultsTest : public QObject {
  Q_OBJECT

 private slots:
  void saveThatFailsHalfWayKeepsTheOldNote_data();
  void saveThatFailsHalfWayKeepsTheOldNote();
  void killedWhileSavingLeavesOneWholeText();
};

void SaveFaultsTest::saveThatFailsHalfWayKeepsTheOldNote_data() {
  QTest::addColumn<QString>("how");
  // A real file system that fills up (needs the right to mount: root), and a
  // limit on the file size that any user can set.
  QTest::newRow("full tmpfs") << "tmpfs";
  QTest::newRow("file size limit") << "rlimit";
}

void SaveFaultsTest::saveThatFailsHalfWayKeepsTheOldNote() {
  QFETCH(QString, how);
  TempDir dir;
  std::string notebook = dir.Path();
  bool mounted = false;
  if (how == "tmpfs") {
    if (::geteuid() != 0) QSKIP("mounting a small file system needs root");
    notebook = dir.MakeDir("small");
    if (::mount("tmpfs", notebook.c_str(), "tmpfs", 0, "size=64k") != 0)
      QSKIP("a tmpfs cannot be mounted here");
    mounted = true;
  }
  auto unmount = qScopeGuard([&] {
    if (mounted) ::umount2(notebook.c_str(), MNT_DETACH);
  });
  const std::string note = notebook + "/note.txt";
  const std::string old = "the old text\r\n";
  {
    FILE* f = std::fopen(note.c_str(), "wb");
    QVERIFY(f != nullptr);
    std::fwrite(old.data(), 1, old.size(), f);
    std::fclose(f);
  }
  CQLTextBox box;
  CQLTextBox& ref = box;
  ref.LoadFile(note);
  // Far more than the room there is (64 KB on the tmpfs, 4 KB allowed by the
  // limit), but well within what a note may hold.
  box.selectAll();
  box.insertPlainText(QString(300 * 1024, QLatin1Char('x')));
  QVERIFY(box.IsModified());

  PromptScript prompts(&box);
  prompts.Answer(Prompt::IDOK);
  {
    std::unique_ptr<FileSizeLimit> limit;
    if (how == "rlimit") limit = std::make_unique<FileSizeLimit>(4096);
    NoteActions::SaveFile(ref, note);
  }

  QCOMPARE(TempDir::Read(note), old);
  QVERIFY(box.IsModified());
  QCOMPARE(int(prompts.Asked().size()), 1);
  QCOMPARE(prompts.Asked()[0].caption, std::string("エラー"));
  QCOMPARE(prompts.Asked()[0].buttons, int(Prompt::OK));
  QVERIFY2(prompts.Asked()[0].text.find(note) != std::string::npos,
           prompts.Asked()[0].text.c_str());
  if (how == "tmpfs")
    QVERIFY2(prompts.Asked()[0].text.find("Disk full") != std::string::npos,
             prompts.Asked()[0].text.c_str());
  // The half-written new file is gone with the failure.
  QCOMPARE(Names(notebook), QStringList{"note.txt"});

  // Room again (the limit lifted): the same box saves its text.
  if (how == "rlimit") {
    NoteActions::SaveFile(ref, note);
    QVERIFY(!box.IsModified());
    QCOMPARE(TempDir::Read(note).size(), std::size_t(300 * 1024));
  }
}

// A helper program saves the note over and over through its document,
// alternating two texts; it is killed at a random moment, fifty times.
void SaveFaultsTest::killedWhileSavingLeavesOneWholeText() {
  const QString helper =
      QCoreApplication::applicationDirPath() + "/text_saveloop";
  QVERIFY2(QFile::exists(helper), qPrintable(helper));
  TempDir dir;
  const std::string note = dir / "note.txt";
  // Big enough that a kill often lands inside a write.
  const std::string a(512 * 1024, 'a');
  const std::string b(512 * 1024, 'b');
  dir.Write("note.txt", a);
  // Every name made in the folder while saving, however briefly it lived: a
  // kill at that moment would have left it behind.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  QVERIFY(watch >= 0);
  auto closeWatch = qScopeGuard([watch] { ::close(watch); });
  QVERIFY(::inotify_add_watch(watch, dir.Path().c_str(), IN_CREATE | IN_MOVED_TO) >= 0);
  QStringList madeVisible;
  const auto readEvents = [&] {
    alignas(inotify_event) char buffer[65536];
    ssize_t n;
    while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        const QString name = event->len ? QString::fromUtf8(event->name) : QString();
        if (!name.isEmpty() && !name.startsWith('.') && name != "note.txt" &&
            !madeVisible.contains(name))
          madeVisible << name;
        p += sizeof(inotify_event) + event->len;
      }
    }
  };
  QRandomGenerator random(20240607);
  for (int round = 0; round < 50; ++round) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(helper, {QString::fromStdString(note)});
    QVERIFY(child.waitForStarted(10000));
    // "saving" is printed once the first save has been done.
    QVERIFY2(child.waitForReadyRead(30000), qPrintable(child.readAllStandardError()));
    QTest::qSleep(int(random.bounded(40)));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const std::string now = TempDir::Read(note);
    QVERIFY2(now == a || now == b,
             qPrintable(QString("round %1: %2 bytes, begins with %3")
                            .arg(round)
                            .arg(now.size())
                            .arg(QString::fromStdString(now.substr(0, 8)))));
    QVERIFY2(VisibleNames(dir.Path()) == QStringList{"note.txt"},
             qPrintable(QString("round %1: %2").arg(round).arg(Names(dir.Path()).join(", "))));
    readEvents();
    QVERIFY2(madeVisible.isEmpty(),
             qPrintable("a save made visible files: " + madeVisible.mid(0, 5).join(", ")));
  }
}

QTEST_MAIN(SaveFaultsTest)
#include "tst_savefaults.moc"

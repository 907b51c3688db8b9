// One window per notebook: the socket two starts meet on, what a second start
// is told, and what nobody's or a stranger's socket does.
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "app/SingleWindow.h"
#include "platform/QtBytes.h"
#include "support/TempDir.h"

namespace {

// A second start, on a thread of its own: its wait must not stop the first
// one's event loop here.
SingleWindow::Outcome ClaimElsewhere(const std::string& root, const std::string& sockets,
                                     int timeoutMs = 2000, const std::string& current = "/") {
  std::atomic<bool> done = false;
  SingleWindow::Outcome outcome = SingleWindow::Outcome::First;
  std::thread second([&] {
    SingleWindow other(root, current, sockets);
    outcome = other.Claim(timeoutMs);
    done = true;
  });
  while (!done) QTest::qWait(10);
  second.join();
  return outcome;
}

// A Unix socket at path, bound and listening, that never answers; or, closed,
// the socket file a crashed program leaves.
int BoundSocket(const QString& path, bool listening) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string bytes = qtbytes::ToPath(path);
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", bytes.c_str());
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  if (listening) ::listen(fd, 4);
  return fd;
}

// Puts a variable back as it was, unset when it was unset.
void Restore(const char* name, const QByteArray& value) {
  if (value.isNull())
    qunsetenv(name);
  else
    qputenv(name, value);
}

}  // namespace

class SingleWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void aSecondStartOnTheSameNotebookRaisesTheFirst_data();
  void aSecondStartOnTheSameNotebookRaisesTheFirst();
  void anotherNotebookIsNotDisturbed();
  void aSocketLeftByACrashIsTakenOver();
  void aWindowThatDoesNotAnswerIsToldAsSuch();
  void aStrangerCannotRaiseIt();
  void socketsLiveInAFolderOnlyTheUserCanEnter();
  void aClosedWindowLeavesNothingBehind();
  void otherNotebooksTellWhereTheirWindowsLie();
  void aWindowOpensClearOfTheOthers_data();
  void aWindowOpensClearOfTheOthers();
};

// However the notebook is spelled, it is one notebook.
void SingleWindowTest::aSecondStartOnTheSameNotebookRaisesTheFirst_data() {
  QTest::addColumn<QString>("spelling");
  QTest::newRow("the same") << "notes";
  QTest::newRow("trailing separator") << "notes/";
  QTest::newRow("through ..") << "notes/sub/..";
  QTest::newRow("through a link") << "link";
  QTest::newRow("renamed since") << "renamed";
  QTest::newRow("a bind mount of it") << "mounted";
}

void SingleWindowTest::aSecondStartOnTheSameNotebookRaisesTheFirst() {
  QFETCH(QString, spelling);
  TempDir dir, sockets;
  dir.MakeDir("notes/sub");
  QCOMPARE(::symlink((dir / "notes").c_str(), (dir / "link").c_str()), 0);
  SingleWindow first(dir / "notes", "/", sockets.Path());
  QSignalSpy raised(&first, &SingleWindow::raiseRequested);
  QCOMPARE(first.Claim(), SingleWindow::Outcome::First);
  // The notebook is its folder, by whatever name it has now.
  if (spelling == QStringLiteral("renamed")) QCOMPARE(::rename((dir / "notes").c_str(), (dir / "renamed").c_str()), 0);
  const auto unmount = qScopeGuard([&] {
    if (spelling == QStringLiteral("mounted")) ::umount2((dir / "mounted").c_str(), MNT_DETACH);
  });
  if (spelling == QStringLiteral("mounted")) {
    dir.MakeDir("mounted");
    if (::mount((dir / "notes").c_str(), (dir / "mounted").c_str(), nullptr, MS_BIND, nullptr) != 0)
      QSKIP("a folder cannot be bound to another here");
  }

  // Relative to the current folder as the command line gives it.
  const SingleWindow::Outcome outcome =
      ClaimElsewhere(spelling.toStdString(), sockets.Path(), 2000, dir.Path());
  QCOMPARE(outcome, SingleWindow::Outcome::Raised);
  QCOMPARE(raised.count(), 1);
}

void SingleWindowTest::anotherNotebookIsNotDisturbed() {
  TempDir dir, sockets;
  dir.MakeDir("one");
  dir.MakeDir("two");
  SingleWindow first(dir / "one", "/", sockets.Path());
  QSignalSpy raised(&first, &SingleWindow::raiseRequested);
  QCOMPARE(first.Claim(), SingleWindow::Outcome::First);
  QCOMPARE(ClaimElsewhere(dir / "two", sockets.Path()), SingleWindow::Outcome::First);
  QCOMPARE(raised.count(), 0);
}

void SingleWindowTest::aSocketLeftByACrashIsTakenOver() {
  TempDir dir, sockets;
  SingleWindow window(dir.Path(), "/", sockets.Path());
  ::close(BoundSocket(window.SocketPath(), false));
  QVERIFY(QFileInfo::exists(window.SocketPath()));

  QCOMPARE(window.Claim(), SingleWindow::Outcome::First);
  // It listens now: the next start is answered.
  QCOMPARE(ClaimElsewhere(dir.Path(), sockets.Path()), SingleWindow::Outcome::Raised);
}

// Hung (stopped) or busy: the connection is taken by the system but nobody
// answers within the time.
void SingleWindowTest::aWindowThatDoesNotAnswerIsToldAsSuch() {
  TempDir dir, sockets;
  SingleWindow window(dir.Path(), "/", sockets.Path());
  const int hung = BoundSocket(window.SocketPath(), true);
  QElapsedTimer timer;
  timer.start();
  QCOMPARE(window.Claim(300), SingleWindow::Outcome::NoAnswer);
  QVERIFY(timer.elapsed() >= 250);
  QVERIFY(timer.elapsed() < 2000);

  // Opened anyway: this window takes the name, and is the one raised next.
  QSignalSpy raised(&window, &SingleWindow::raiseRequested);
  window.TakeOver();
  QCOMPARE(ClaimElsewhere(dir.Path(), sockets.Path()), SingleWindow::Outcome::Raised);
  QCOMPARE(raised.count(), 1);
  ::close(hung);
}

void SingleWindowTest::aStrangerCannotRaiseIt() {
  TempDir dir, sockets;
  SingleWindow window(dir.Path(), "/", sockets.Path());
  QSignalSpy raised(&window, &SingleWindow::raiseRequested);
  QCOMPARE(window.Claim(), SingleWindow::Outcome::First);
  QLocalSocket stranger;
  stranger.connectToServer(window.SocketPath());
  QVERIFY(stranger.waitForConnected(2000));
  stranger.write("open /etc\n");
  stranger.flush();
  QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
  QCOMPARE(raised.count(), 0);
  // The socket itself is the user's alone.
  QFileInfo info(window.SocketPath());
  QVERIFY(!(info.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup |
                                  QFile::WriteGroup)));
}

// A runtime folder others may enter is not used; the fallback is made private.
void SingleWindowTest::socketsLiveInAFolderOnlyTheUserCanEnter() {
  TempDir open, tmp;
  QCOMPARE(::chmod(open.Path().c_str(), 0755), 0);
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray tmpdir = qgetenv("TMPDIR");
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(open.Path()));
  qputenv("TMPDIR", QByteArray::fromStdString(tmp.Path()));
  const std::string folder = SingleWindow::PrivateSocketFolder();
  QCOMPARE(QString::fromStdString(folder),
           QString::fromStdString(tmp / ("quillery-" + std::to_string(::geteuid()))));
  struct stat st {};
  QCOMPARE(::lstat(folder.c_str(), &st), 0);
  QCOMPARE(st.st_mode & 0777, 0700u);

  QCOMPARE(::chmod(open.Path().c_str(), 0700), 0);
  QCOMPARE(SingleWindow::PrivateSocketFolder(), open.Path());
  // A link where the private folder would be is not followed, nor a folder of
  // that name someone else made: the data folder, the user's own, takes over.
  TempDir data;
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.Path()));
  QCOMPARE(::chmod(open.Path().c_str(), 0755), 0);
  ::rmdir(folder.c_str());
  QCOMPARE(::symlink(open.Path().c_str(), folder.c_str()), 0);
  QCOMPARE(SingleWindow::PrivateSocketFolder(), data / "quillery/run");
  QCOMPARE(::lstat((data / "quillery/run").c_str(), &st), 0);
  QCOMPARE(st.st_mode & 0777, 0700u);
  if (::geteuid() == 0) {
    ::unlink(folder.c_str());
    QCOMPARE(::mkdir(folder.c_str(), 0777), 0);
    QCOMPARE(::chown(folder.c_str(), 65534, 65534), 0);
    QCOMPARE(SingleWindow::PrivateSocketFolder(), data / "quillery/run");
  }
  // The data folder's own one a link too: nowhere is private, and the start
  // knows it is not guarded.
  ::rmdir((data / "quillery/run").c_str());
  QCOMPARE(::symlink(open.Path().c_str(), (data / "quillery/run").c_str()), 0);
  QCOMPARE(SingleWindow::PrivateSocketFolder(), std::string());
  QVERIFY(!SingleWindow(data.Path(), "/").Guarded());
  Restore("XDG_DATA_HOME", dataHome);
  Restore("XDG_RUNTIME_DIR", runtime);
  Restore("TMPDIR", tmpdir);
}

// A window that closes takes its socket and its lock file with it; a start
// after it is the first again.
void SingleWindowTest::aClosedWindowLeavesNothingBehind() {
  TempDir sockets, notebook;
  QString socketPath;
  {
    SingleWindow window(notebook.Path(), "/", sockets.Path());
    QCOMPARE(window.Claim(), SingleWindow::Outcome::First);
    socketPath = window.SocketPath();
    QVERIFY(QFileInfo::exists(socketPath));
    QVERIFY(QFileInfo::exists(socketPath + ".lock"));
  }
  QVERIFY(!QFileInfo::exists(socketPath));
  QVERIFY(!QFileInfo::exists(socketPath + ".lock"));
  QCOMPARE(ClaimElsewhere(notebook.Path(), sockets.Path()), SingleWindow::Outcome::First);
}

// A start on another notebook asks the windows there where they lie; a
// window of an older start, a hung one and a stranger's socket tell nothing,
// within the time.
void SingleWindowTest::otherNotebooksTellWhereTheirWindowsLie() {
  const QByteArray display = qgetenv("DISPLAY"), wayland = qgetenv("WAYLAND_DISPLAY");
  const auto restore = qScopeGuard([&] {
    for (const auto& [name, value] : {std::pair{"DISPLAY", display}, std::pair{"WAYLAND_DISPLAY", wayland}})
      value.isNull() ? qunsetenv(name) : qputenv(name, value);
  });
  qunsetenv("WAYLAND_DISPLAY");
  qputenv("DISPLAY", ":70");
  TempDir dir, sockets;
  dir.MakeDir("one");
  dir.MakeDir("two");
  dir.MakeDir("three");
  SingleWindow one(dir / "one", "/", sockets.Path());
  one.place = [] { return QRect(10, 20, 800, 600); };
  QCOMPARE(one.Claim(), SingleWindow::Outcome::First);
  SingleWindow two(dir / "two", "/", sockets.Path());  // no place to tell
  QCOMPARE(two.Claim(), SingleWindow::Outcome::First);
  // A window on another display (it answers as it was started there).
  qputenv("DISPLAY", ":71");
  SingleWindow elsewhere(dir / "elsewhere", "/", sockets.Path());
  elsewhere.place = [] { return QRect(0, 0, 800, 600); };
  QCOMPARE(elsewhere.Claim(), SingleWindow::Outcome::First);
  qputenv("DISPLAY", ":70");
  const int hung = BoundSocket(QString::fromStdString(sockets / "notebook-0123456789abcdef0123456789abcdef"), true);

  std::atomic<bool> done = false;
  QList<QRect> found;
  qint64 took = 0;
  std::thread third([&] {
    SingleWindow window(dir / "three", "/", sockets.Path());
    QElapsedTimer timer;
    timer.start();
    found = window.OtherWindows(500);
    took = timer.elapsed();
    done = true;
  });
  while (!done) QTest::qWait(10);
  third.join();
  QCOMPARE(found, QList<QRect>{QRect(10, 20, 800, 600)});
  QVERIFY2(took < 1500, qPrintable(QString::number(took)));
  ::close(hung);
}

void SingleWindowTest::aWindowOpensClearOfTheOthers_data() {
  QTest::addColumn<QRect>("wanted");
  QTest::addColumn<QList<QRect>>("others");
  QTest::addColumn<QPoint>("opens");
  const QSize size(800, 600);
  QTest::newRow("nobody there") << QRect({0, 0}, size) << QList<QRect>{} << QPoint(0, 0);
  QTest::newRow("elsewhere") << QRect({0, 0}, size) << QList<QRect>{QRect({300, 200}, size)}
                             << QPoint(0, 0);
  QTest::newRow("just there") << QRect({0, 0}, size) << QList<QRect>{QRect({0, 0}, size)}
                              << QPoint(32, 32);
  // A window manager's frame moves a window by a pixel or two.
  QTest::newRow("nearly there") << QRect({100, 50}, size) << QList<QRect>{QRect({102, 49}, size)}
                                << QPoint(132, 82);
  QTest::newRow("two there, one a step on")
      << QRect({0, 0}, size) << QList<QRect>{QRect({32, 32}, size), QRect({0, 0}, size)}
      << QPoint(64, 64);
  QTest::newRow("off the screen a step on: back to its corner")
      << QRect({480, 200}, size) << QList<QRect>{QRect({480, 200}, size)} << QPoint(0, 0);
  QTest::newRow("as large as the screen: a step anyway")
      << QRect(0, 0, 1280, 800) << QList<QRect>{QRect(0, 0, 1280, 800)} << QPoint(32, 32);
}

void SingleWindowTest::aWindowOpensClearOfTheOthers() {
  QFETCH(QRect, wanted);
  QFETCH(QList<QRect>, others);
  QFETCH(QPoint, opens);
  QCOMPARE(SingleWindow::ClearOf(wanted, others, QRect(0, 0, 1280, 800)), opens);
}

QTEST_MAIN(SingleWindowTest)
#include "tst_singlewindow.moc"

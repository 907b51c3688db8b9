#pragma once
// Permission tests mean nothing as root. In a Qt Test program, RanAsNobody runs
// the current test function again, in a child process of this same program run
// as the unprivileged user "nobody", when we are root; it returns true when it
// did, and the caller returns at once: the child's result is the test's. The
// program is copied into a fresh directory first, so the child can run it
// wherever the build tree lives. As any other user it returns false and the
// test runs here.
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

inline bool RanAsNobody(const char* function) {
  if (::geteuid() != 0) return false;
  QString name = QString::fromLatin1(function);
  if (const char* tag = QTest::currentDataTag()) name += ':' + QString::fromUtf8(tag);

  QTemporaryDir copyDir;
  const QString program = copyDir.filePath("test-as-nobody");
  if (!copyDir.isValid() || !QFile::copy(QCoreApplication::applicationFilePath(), program) ||
      ::chmod(QFile::encodeName(copyDir.path()).constData(), 0755) != 0 ||
      ::chmod(QFile::encodeName(program).constData(), 0755) != 0) {
    QTest::qFail("could not copy the test program for the user nobody", __FILE__, __LINE__);
    return true;
  }

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("HOME", "/tmp");
  env.insert("XDG_RUNTIME_DIR", "/tmp");
  child.setProcessEnvironment(env);
  child.setWorkingDirectory("/tmp");
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", program, name});
  if (!child.waitForStarted(10000)) {
    QTest::qFail("setpriv (util-linux) is needed to run as nobody", __FILE__, __LINE__);
    return true;
  }
  if (!child.waitForFinished(120000)) {
    QTest::qFail("the case run as nobody did not finish", __FILE__, __LINE__);
    return true;
  }
  const QByteArray output = child.readAll();
  bool passed = false;
  for (const QByteArray& line : output.split('\n'))
    passed = passed || (line.startsWith("PASS   : ") && line.contains(QByteArray("::") + function));
  if (child.exitCode() != 0 || !passed)
    QTest::qFail(output.constData(), __FILE__, __LINE__);
  return true;
}

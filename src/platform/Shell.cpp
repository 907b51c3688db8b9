/*
 * Hands a path or address to the desktop: Open lets the asking window's seams take the request
 * first, and DesktopOpen starts the opener when there are none. A failure known at once is the
 * false return; one that shows only in the opener's exit status comes later through failedLater.
 */
#include "platform/Shell.h"

#include "platform/QtBytes.h"
#include "platform/Seams.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QString>
#include <QUrl>
#include <cerrno>
#include <thread>

bool Shell::DesktopOpen(const std::string& target, const std::function<void()>& failedLater) {
  // A local path is handed over as the path's raw bytes, an address as a
  // well-formed URL; one argument each, no shell ever sees the text.
  std::string argument;
  QUrl url;
  if (!target.empty() && target.front() == '/') {
    url = QUrl::fromLocalFile(qtbytes::FromPath(target));
    argument = target;
  } else {
    url = QUrl(qtbytes::FromUtf8(target), QUrl::StrictMode);
    argument = url.toString(QUrl::FullyEncoded).toStdString();
  }
  // A leading '-' would reach the opener as an option instead of a target.
  if (!url.isValid() || argument.empty() || argument.front() == '-') return false;
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) return QDesktopServices::openUrl(url);
  const std::string program = qtbytes::ToPath(opener);
  char* argv[] = {const_cast<char*>("xdg-open"), argument.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  std::thread([pid, failedLater] {
    int status = 0;
    // A signal can interrupt the wait before the child ends. Without the retry, status would still
    // be 0 and read as success.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (failedLater && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
      QMetaObject::invokeMethod(qApp, failedLater, Qt::QueuedConnection);
  }).detach();
  return true;
}

bool Shell::Open(const QWidget* window, const std::string& target,
                 const std::function<void()>& failedLater) {
  if (Seams* seams = Seams::Of(window)) return seams->Open(target, failedLater);
  return DesktopOpen(target, failedLater);
}

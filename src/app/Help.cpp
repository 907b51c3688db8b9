/*
 * Finds the help page on disk and opens it through the desktop as a file URL with the topic's
 * anchor as its fragment. OpenHelp runs the chain: FindHelpFile takes the first folder of
 * HelpSearchDirs that holds the page, and HelpUrl builds the address. An empty string stands for
 * "not found" all the way, and makes OpenHelp return false before Shell::Open is reached.
 */
#include "app/Help.h"

#include "platform/QtBytes.h"
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

const char* Anchor(HelpTopic topic) {
  switch (topic) {
    case HelpTopic::Contents: return "";
    case HelpTopic::Window: return "window";
    case HelpTopic::Tree: return "tree";
    case HelpTopic::Text: return "text";
    case HelpTopic::Commands: return "commands";
    case HelpTopic::Keys: return "keys";
    case HelpTopic::Links: return "links";
    case HelpTopic::Settings: return "settings";
  }
  return "";
}

}  // namespace

QStringList HelpSearchDirs(const QString& programDir) {
  const QDir dir(programDir);
  // The ".." is resolved as text: /opt/q/bin gives /opt/q/bin/help and /opt/q/share/quillery/help.
  QStringList dirs{QDir::cleanPath(dir.filePath(QStringLiteral("help"))),
                   QDir::cleanPath(dir.filePath(QStringLiteral("../share/quillery/help")))};
#ifdef QUILLERY_HELP_INSTALL_DIR
  const QString installed = QDir::cleanPath(QStringLiteral(QUILLERY_HELP_INSTALL_DIR));
  // Both sides are cleaned paths, so an installed program does not search the same folder twice.
  if (!dirs.contains(installed)) dirs.append(installed);
#endif
  return dirs;
}

QString FindHelpFile(const QString& programDir) {
  for (const QString& dir : HelpSearchDirs(programDir)) {
    const QFileInfo page(QDir(dir).filePath(QStringLiteral("index.html")));
    if (page.isFile()) return page.absoluteFilePath();
  }
  return QString();
}

QString HelpUrl(const QString& helpFile, HelpTopic topic) {
  if (helpFile.isEmpty()) return QString();
  QUrl url = QUrl::fromLocalFile(helpFile);
  const QString anchor = QString::fromLatin1(Anchor(topic));
  if (!anchor.isEmpty()) url.setFragment(anchor);
  return url.toString(QUrl::FullyEncoded);
}

bool OpenHelp(const QWidget* window, HelpTopic topic, const QString& programDir,
              const std::function<void()>& failedLater) {
  const QString dir = programDir.isEmpty() ? QCoreApplication::applicationDirPath() : programDir;
  const QString url = HelpUrl(FindHelpFile(dir), topic);
  if (url.isEmpty()) return false;
  return Shell::Open(window, qtbytes::ToUtf8(url), failedLater);
}

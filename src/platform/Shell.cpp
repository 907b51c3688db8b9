#include "platform/Shell.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace {

bool DesktopOpen(const std::string& target) {
  // A local path is turned into a file URL from its raw bytes; anything with a
  // scheme is an address. No shell ever sees the text.
  QUrl url;
  if (!target.empty() && target.front() == '/') {
    url = QUrl::fromLocalFile(QString::fromLocal8Bit(target.data(), qsizetype(target.size())));
  } else {
    url = QUrl(QString::fromUtf8(target.data(), qsizetype(target.size())), QUrl::StrictMode);
  }
  if (!url.isValid()) return false;
  return QDesktopServices::openUrl(url);
}

Shell::Opener& Current() {
  static Shell::Opener opener = DesktopOpen;
  return opener;
}

}  // namespace

Shell::Opener Shell::SetOpener(Opener opener) {
  Opener previous = std::move(Current());
  Current() = opener ? std::move(opener) : Opener(DesktopOpen);
  return previous;
}

bool Shell::Open(const std::string& target) { return Current()(target); }

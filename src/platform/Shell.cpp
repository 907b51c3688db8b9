#include "platform/Shell.h"

#include "platform/QtBytes.h"
#include "platform/Seams.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

bool Shell::DesktopOpen(const std::string& target) {
  // A local path is turned into a file URL from its raw bytes; anything with a
  // scheme is an address. No shell ever sees the text.
  QUrl url;
  if (!target.empty() && target.front() == '/') {
    url = QUrl::fromLocalFile(qtbytes::FromPath(target));
  } else {
    url = QUrl(qtbytes::FromUtf8(target), QUrl::StrictMode);
  }
  if (!url.isValid()) return false;
  return QDesktopServices::openUrl(url);
}

namespace {

Shell::Opener& Current() {
  static Shell::Opener opener = Shell::DesktopOpen;
  return opener;
}

}  // namespace

Shell::Opener Shell::SetOpener(Opener opener) {
  Opener previous = std::move(Current());
  Current() = opener ? std::move(opener) : Opener(Shell::DesktopOpen);
  return previous;
}

bool Shell::Open(const QWidget* window, const std::string& target) {
  if (Seams* seams = Seams::Of(window)) return seams->Open(target);
  return Current()(target);
}

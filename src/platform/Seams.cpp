#include "platform/Seams.h"

#include <QDialog>
#include <QWidget>
#include <map>

#include "platform/QtMessageBox.h"
#include "platform/Shell.h"

namespace {

std::map<const QWidget*, Seams*>& Windows() {
  static std::map<const QWidget*, Seams*> windows;
  return windows;
}

int Display(const Prompt::Request& request) {
  if (Seams* seams = Seams::Of(request.window)) return seams->Ask(request);
  return QtMessageBox::Show(request);
}

}  // namespace

void Seams::Plug() { Prompt::SetDisplay(&Display); }

void Seams::Attach(QWidget* window, Seams* seams) {
  if (seams == nullptr) {
    Windows().erase(window);
    return;
  }
  Plug();
  const bool known = Windows().count(window) != 0;
  Windows()[window] = seams;
  // A window that ends takes its seams with it: no later window at the same
  // address finds them.
  if (window != nullptr && !known)
    QObject::connect(window, &QObject::destroyed, [window] { Windows().erase(window); });
}

Seams* Seams::Of(const QWidget* widget) {
  if (Windows().empty()) return nullptr;
  // A dialog is a window of its own: its questions are those of the window
  // it belongs to.
  for (const QWidget* w = widget ? widget->window() : nullptr; w != nullptr;
       w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
    const auto found = Windows().find(w);
    if (found != Windows().end()) return found->second;
  }
  const auto fallback = Windows().find(nullptr);
  return fallback != Windows().end() ? fallback->second : nullptr;
}

int DesktopSeams::Ask(const Prompt::Request& request) { return QtMessageBox::Show(request); }

int DesktopSeams::RunDialog(QDialog& dialog) { return dialog.exec(); }

bool DesktopSeams::Open(const std::string& target, const std::function<void()>& failedLater) {
  return Shell::DesktopOpen(target, failedLater);
}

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

}  // namespace

void Seams::Attach(QWidget* window, Seams* seams) {
  if (seams == nullptr) {
    Windows().erase(window);
    return;
  }
  Windows()[window] = seams;
  // Questions go to the seams of the window that asks them, before any
  // process-wide handler.
  Prompt::SetWindowHandler([](const Prompt::Request& request) -> std::optional<int> {
    if (Seams* seams = Of(request.window))
      return seams->Ask(request);
    return std::nullopt;
  });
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
  return nullptr;
}

int DesktopSeams::Ask(const Prompt::Request& request) { return QtMessageBox::Show(request); }

int DesktopSeams::RunDialog(QDialog& dialog) { return dialog.exec(); }

bool DesktopSeams::Open(const std::string& target, const std::function<void()>& failedLater) {
  return Shell::DesktopOpen(target, failedLater);
}

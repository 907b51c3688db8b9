#include "app/ShortcutRouter.h"

#include "app/CommandTable.h"
#include "app/Resources.h"
#include "prompts/CommandIds.h"

#include <QApplication>
#include <QKeyEvent>

ShortcutRouter::ShortcutRouter(CommandTable& commands, QWidget* scope, QObject* parent)
    : QObject(parent), commands_(commands), scope_(scope) {}

int ShortcutRouter::CommandFor(QObject* receiver, const QKeyEvent& event) const {
  // Key events are seen first by the window object and then by each widget on
  // the way up from the focus widget; act on widgets of our own window only,
  // and never while a modal dialog of its own is up.
  auto* widget = qobject_cast<QWidget*>(receiver);
  if (!widget || !scope_ || widget->window() != scope_) return ID_NONE;
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != scope_) return ID_NONE;

  const int command = Resources::CommandForKey(event.keyCombination());
  if (command == ID_NONE) return ID_NONE;

  // A line editor keeps the clipboard and undo keys while it has the keys.
  if (lineEditing_ && lineEditing_() && (event.modifiers() & Qt::ControlModifier)) {
    switch (event.key()) {
      case Qt::Key_C:
      case Qt::Key_V:
      case Qt::Key_X:
      case Qt::Key_Z:
        return ID_NONE;
      default:
        break;
    }
  }
  return command;
}

bool ShortcutRouter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const int command = CommandFor(watched, *key);
  if (command == ID_NONE) return false;
  if (type == QEvent::ShortcutOverride) {
    // Taken from the widget (a text edit would claim Ctrl+C and the like
    // here) and accepted on our behalf: the key then comes as a KeyPress,
    // below, and no QShortcut or QAction shortcut can act on it as well.
    key->accept();
    return true;
  }
  commands_.Execute(command);
  key->accept();
  return true;
}

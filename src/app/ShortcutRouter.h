#pragma once
// The accelerator table acted on before the focused widget sees the key.
// Installed on the application (qApp->installEventFilter). For a key of the
// table typed anywhere in the scope window:
//  - ShortcutOverride: kept from the widget, so a focused text edit cannot
//    claim Ctrl+C, Ctrl+Z and the like for itself, and accepted, so no
//    QShortcut acts on the key besides the table;
//  - KeyPress: the command is executed through the command table (its enable
//    rule asked at that moment) and the key is consumed, whether the command
//    ran or not. Keys of commands without a handler therefore do nothing.
// While a line editor has the keys (a tree label being edited, the search
// field), Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z are left to it. Keys outside the table (Ctrl+A, typing) and keys
// in other windows (dialogs) pass untouched.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class CommandTable;
class QKeyEvent;

class ShortcutRouter : public QObject {
  Q_OBJECT

 public:
  ShortcutRouter(CommandTable& commands, QWidget* scope, QObject* parent = nullptr);

  // Tells whether a line editor (a tree label, the search field) has the keys.
  void SetLineEditing(std::function<bool()> predicate) { lineEditing_ = std::move(predicate); }

  // The command the key stands for here, or ID_NONE when the key is not ours.
  int CommandFor(QObject* receiver, const QKeyEvent& event) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CommandTable& commands_;
  QPointer<QWidget> scope_;
  std::function<bool()> lineEditing_;
};

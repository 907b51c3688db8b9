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
// While a tree label is being edited, Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z are
// left to the label editor. Keys outside the table (Ctrl+A, typing) and keys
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

  // Tells whether a tree label is being edited right now.
  void SetLabelEditing(std::function<bool()> predicate) { labelEditing_ = std::move(predicate); }

  // The command the key stands for here, or ID_NONE when the key is not ours.
  int CommandFor(QObject* receiver, const QKeyEvent& event) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CommandTable& commands_;
  QPointer<QWidget> scope_;
  std::function<bool()> labelEditing_;
};

#pragma once
// One QAction per command id, made once and shared by the menu bar, the context
// menus and the toolbar. The action's text is the command's main-menu text as
// the resource has it (see Resources.h), its status tip and tooltip come from
// the command's string-table entry ("prompt\ntip"), toolbar commands get their
// icon. The actions carry no QAction shortcut: keys go through ShortcutRouter,
// the one place the accelerator table is acted on.
#include <QList>
#include <QObject>

#include <functional>
#include <map>
#include <string>

class QAction;

class ActionRegistry : public QObject {
  Q_OBJECT

 public:
  // The string table lookup; the program passes LoadString.
  using StringLookup = std::function<std::string(int id)>;

  explicit ActionRegistry(StringLookup strings, QObject* parent = nullptr);

  // The command's action, made on first request.
  QAction* Action(int id);
  // The action if it has been made, else null.
  QAction* Find(int id) const;
  // Makes the actions of every command in the menus, toolbar and accelerators.
  void CreateAll();
  const std::map<int, QAction*>& Actions() const { return actions_; }

  // The command's text in the first menu resource that lists it (128, 150,
  // 151), or empty for a command with no menu item.
  static QString MenuText(int id);
  // The command's prompt (status bar) and tip (tooltip) from its string entry.
  QString Prompt(int id) const;
  QString Tip(int id) const;

  // Menus built from the resources ask for this just before they open, with
  // the ids of their items; the command table refreshes those enable rules.
  void RequestUpdate(const QList<int>& ids) { emit UpdateRequested(ids); }

 signals:
  // The command's action was triggered (menu item, context menu, toolbar).
  void Triggered(int id);
  void UpdateRequested(const QList<int>& ids);

 private:
  StringLookup strings_;
  std::map<int, QAction*> actions_;
};

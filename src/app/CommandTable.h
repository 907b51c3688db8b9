#pragma once
// The frame's command table: command id -> handler, enable rule and, for
// commands with a check mark, check rule. Every way a command arrives (menu
// item, context menu, toolbar button, key) ends in Execute, which asks the
// enable rule at that moment, so a disabled command never runs even if its
// action's state is stale.
#include <functional>
#include <unordered_map>

class ActionRegistry;

class CommandTable {
 public:
  using Handler = std::function<void()>;
  using Rule = std::function<bool()>;

  // With a registry, triggered actions run their command here and menus
  // refresh their items through Update before they open.
  explicit CommandTable(ActionRegistry* actions = nullptr);

  // An empty enable rule means "always enabled"; a check rule makes the
  // command's action checkable. Registering an id again replaces it.
  void Register(int id, Handler handler, Rule enabled = {}, Rule checked = {});
  bool Has(int id) const;

  // A command without a handler is disabled (its menu item is greyed); one
  // with a handler is enabled unless its rule says otherwise.
  bool IsEnabled(int id) const;
  bool IsChecked(int id) const;

  // Refreshes the command's action (enabled, checked); returns IsEnabled.
  bool Update(int id);
  void UpdateAll();

  // Runs the handler if the command has one and is enabled now; returns
  // whether it ran. The action is refreshed afterwards (its check mark may
  // have changed).
  bool Execute(int id);

 private:
  struct Entry {
    Handler handler;
    Rule enabled;
    Rule checked;
  };
  ActionRegistry* actions_;
  std::unordered_map<int, Entry> entries_;
};

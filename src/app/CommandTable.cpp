/*
 * Keeps one entry per command id and leads triggered actions into Execute, which asks the rules
 * afresh before it runs the handler. Update copies the rules' answers to the command's action;
 * registering, running and the registry's refresh request all go through it. Without a registry
 * the rules and handlers still work, and no action is touched.
 */
#include "app/CommandTable.h"

#include "app/ActionRegistry.h"

#include <QAction>

CommandTable::CommandTable(ActionRegistry* actions) : actions_(actions) {
  if (!actions_) return;
  QObject::connect(actions_, &ActionRegistry::Triggered, actions_, [this](int id) { Execute(id); });
  QObject::connect(actions_, &ActionRegistry::UpdateRequested, actions_, [this](const QList<int>& ids) {
    for (int id : ids) Update(id);
  });
}

void CommandTable::Register(int id, Handler handler, Rule enabled, Rule checked) {
  entries_[id] = Entry{std::move(handler), std::move(enabled), std::move(checked)};
  Update(id);
}

bool CommandTable::Has(int id) const { return entries_.count(id) != 0; }

bool CommandTable::IsEnabled(int id) const {
  const auto found = entries_.find(id);
  if (found == entries_.end() || !found->second.handler) return false;
  return !found->second.enabled || found->second.enabled();
}

bool CommandTable::IsChecked(int id) const {
  const auto found = entries_.find(id);
  return found != entries_.end() && found->second.checked && found->second.checked();
}

bool CommandTable::Update(int id) {
  const bool enabled = IsEnabled(id);
  if (actions_) {
    QAction* action = actions_->Action(id);
    action->setEnabled(enabled);
    const auto found = entries_.find(id);
    const bool checkable = found != entries_.end() && found->second.checked;
    action->setCheckable(checkable);
    if (checkable) action->setChecked(found->second.checked());
  }
  return enabled;
}

// With a registry the walk covers its actions, so one whose id has no entry is disabled too.
void CommandTable::UpdateAll() {
  if (actions_) {
    for (const auto& [id, action] : actions_->Actions()) Update(id);
  } else {
    for (const auto& [id, entry] : entries_) Update(id);
  }
}

bool CommandTable::Execute(int id) {
  const bool enabled = Update(id);
  if (!enabled) return false;
  // Copy the handler: it may re-register commands while it runs.
  const Handler handler = entries_.at(id).handler;
  handler();
  // A click makes Qt flip a checkable action's mark by itself; this sets it to what the check rule
  // says after the handler.
  Update(id);
  return true;
}

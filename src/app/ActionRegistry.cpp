/*
 * Builds command actions on demand and keeps them in a map keyed by command id. Action looks there
 * first, and otherwise combines the menu text with the two halves of the string entry, then adds
 * the icon and the signal forwarding. CreateAll gathers ids from the menus, toolbar and
 * accelerators and passes them through Action, so actions made earlier are kept.
 */
#include "app/ActionRegistry.h"

#include "app/Resources.h"
#include "platform/QtBytes.h"
#include "prompts/CommandIds.h"

#include <QAction>
#include <QIcon>

#include <set>

namespace {

// "prompt\ntip": the part before the first line break and the part after it.
std::pair<QString, QString> SplitEntry(const std::string& entry) {
  const QString text = qtbytes::FromUtf8(entry);
  const qsizetype cut = text.indexOf(QLatin1Char('\n'));
  // Without a line break the whole entry is the prompt and the tip is empty. "Open a note\nOpen"
  // has its break at 11, giving "Open a note" and "Open".
  if (cut < 0) return {text, QString()};
  return {text.left(cut), text.mid(cut + 1)};
}

}  // namespace

ActionRegistry::ActionRegistry(StringLookup strings, QObject* parent)
    : QObject(parent), strings_(std::move(strings)) {}

QString ActionRegistry::MenuText(int id) {
  for (int menuId : {int(IDR_MAINFRAME), int(IDR_TREE_MENU), int(IDR_TEXT_MENU)}) {
    const MenuData* menu = Resources::Menu(menuId);
    if (!menu) continue;
    for (const MenuPopupData& popup : menu->popups) {
      for (const MenuItemData& item : popup.items) {
        if (item.id == id && item.text) return QString::fromUtf8(item.text);
      }
    }
  }
  return QString();
}

QString ActionRegistry::Prompt(int id) const {
  // Calling an empty std::function throws, so a registry built without a lookup yields empty text
  // instead.
  return strings_ ? SplitEntry(strings_(id)).first : QString();
}

QString ActionRegistry::Tip(int id) const {
  return strings_ ? SplitEntry(strings_(id)).second : QString();
}

QAction* ActionRegistry::Find(int id) const {
  const auto found = actions_.find(id);
  return found == actions_.end() ? nullptr : found->second;
}

QAction* ActionRegistry::Action(int id) {
  if (QAction* existing = Find(id)) return existing;
  auto* action = new QAction(MenuText(id), this);
  action->setData(id);
  // Under macOS Qt may otherwise move an action to the application menu because of its text.
  action->setMenuRole(QAction::NoRole);
  const auto [prompt, tip] = strings_ ? SplitEntry(strings_(id)) : std::pair<QString, QString>();
  action->setStatusTip(prompt);
  // An empty tooltip would make Qt show the menu text, tab and mnemonic
  // included; a command without a tip shows its prompt instead.
  action->setToolTip(!tip.isEmpty() ? tip : prompt);
  if (const char* icon = Resources::ToolbarIcon(id)) action->setIcon(QIcon(QString::fromUtf8(icon)));
  // The icons belong to the toolbar; the menus stay text only, as their
  // resources are.
  action->setIconVisibleInMenu(false);
  // The lambda drops the checked flag of triggered and sends the id instead, so one signal serves
  // all commands.
  connect(action, &QAction::triggered, this, [this, id] { emit Triggered(id); });
  actions_.emplace(id, action);
  return action;
}

void ActionRegistry::CreateAll() {
  // The set merges ids that occur in several resources.
  std::set<int> ids;
  for (int menuId : {int(IDR_MAINFRAME), int(IDR_TREE_MENU), int(IDR_TEXT_MENU)}) {
    for (const MenuPopupData& popup : Resources::Menu(menuId)->popups) {
      for (const MenuItemData& item : popup.items) {
        if (item.id != ID_NONE) ids.insert(item.id);
      }
    }
  }
  for (const ToolbarButtonData& button : Resources::Toolbar()) {
    if (button.command != ID_NONE) ids.insert(button.command);
  }
  for (const AcceleratorData& entry : Resources::Accelerators()) ids.insert(entry.command);
  for (int id : ids) Action(id);
}

#include "app/MenuBuilder.h"

#include "app/ActionRegistry.h"
#include "app/Resources.h"
#include "prompts/CommandIds.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

// A menu-owned action with its own text that mirrors the shared action.
QAction* StandIn(QAction* shared, const QString& text, QMenu* menu) {
  auto* item = new QAction(text, menu);
  // Without this, Qt on macOS may move an item into the application menu because of its text.
  item->setMenuRole(QAction::NoRole);
  item->setData(shared->data());
  item->setStatusTip(shared->statusTip());
  auto mirror = [shared, item] {
    item->setEnabled(shared->isEnabled());
    item->setCheckable(shared->isCheckable());
    item->setChecked(shared->isChecked());
    item->setStatusTip(shared->statusTip());
  };
  mirror();
  // With item as context, and shared as context below, each connection ends when either action is
  // destroyed, so the captured pointers are not used afterwards.
  QObject::connect(shared, &QAction::changed, item, mirror);
  // The stand-in toggles itself when triggered; the shared action's state is
  // the one that counts, so mirror it back after the command ran.
  QObject::connect(item, &QAction::triggered, shared, [shared, mirror] {
    shared->trigger();
    // If the command leaves the shared action as it was, no changed signal comes, and the item
    // would keep its own toggle.
    mirror();
  });
  return item;
}

QMenu* FillMenu(const MenuPopupData& popup, ActionRegistry& actions, QMenu* menu) {
  QList<int> ids;
  for (const MenuItemData& entry : popup.items) {
    if (entry.id == ID_NONE) {
      menu->addSeparator();
      continue;
    }
    QAction* shared = actions.Action(entry.id);
    const QString text = QString::fromUtf8(entry.text);
    menu->addAction(shared->text() == text ? shared : StandIn(shared, text, menu));
    ids.append(entry.id);
  }
  // The ids are captured by copy because the list is local. Separators are not in it: item,
  // separator, item gives two ids.
  QObject::connect(menu, &QMenu::aboutToShow, &actions, [&actions, ids] { actions.RequestUpdate(ids); });
  return menu;
}

}  // namespace

QMenu* BuildMenu(int menuId, int popup, ActionRegistry& actions, QWidget* parent) {
  const MenuData* data = Resources::Menu(menuId);
  if (!data || popup < 0 || std::size_t(popup) >= data->popups.size()) return nullptr;
  const MenuPopupData& entry = data->popups[std::size_t(popup)];
  return FillMenu(entry, actions, new QMenu(QString::fromUtf8(entry.title), parent));
}

void BuildMenuBar(QMenuBar* bar, ActionRegistry& actions) {
  const MenuData* data = Resources::Menu(IDR_MAINFRAME);
  for (const MenuPopupData& popup : data->popups) {
    bar->addMenu(FillMenu(popup, actions, new QMenu(QString::fromUtf8(popup.title), bar)));
  }
}

void BuildToolBar(QToolBar* bar, ActionRegistry& actions) {
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(16, 16));
  for (const ToolbarButtonData& button : Resources::Toolbar()) {
    if (button.command == ID_NONE) {
      bar->addSeparator();
    } else {
      QAction* action = actions.Action(button.command);
      // Added first: the bar creates the button here, and widgetForAction finds it only
      // afterwards.
      bar->addAction(action);
      // A screen reader says the button's tooltip, not the menu text with its
      // key and mnemonic.
      bar->widgetForAction(action)->setAccessibleName(action->toolTip());
    }
  }
}

QList<int> ToolbarCommands() {
  QList<int> ids;
  for (const ToolbarButtonData& button : Resources::Toolbar()) {
    if (button.command != ID_NONE) ids.append(button.command);
  }
  return ids;
}

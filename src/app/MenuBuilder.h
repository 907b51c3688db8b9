#pragma once
// Menus and the toolbar built from the tables in res/ and the shared actions.
// Before a menu opens it asks the registry to refresh its items' enable rules
// (ActionRegistry::UpdateRequested, which CommandTable answers).
#include <QList>

class ActionRegistry;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

// Popup `popup` of menu resource `menuId` (context menus 150 and 151 use popup
// 0), owned by `parent`. Null if there is no such menu or popup. An item whose
// text differs from the shared action's (the context menus' own mnemonics)
// gets a stand-in action that follows the shared one's state and triggers it.
QMenu* BuildMenu(int menuId, int popup, ActionRegistry& actions, QWidget* parent);

// The main menu bar (menu 128) into `bar`.
void BuildMenuBar(QMenuBar* bar, ActionRegistry& actions);

// Toolbar 128 into `bar`, in order with its gaps; the bar neither moves nor
// floats.
void BuildToolBar(QToolBar* bar, ActionRegistry& actions);

// The command ids of toolbar 128, left to right, without the gaps: what the
// frame refreshes when it keeps the buttons' states current.
QList<int> ToolbarCommands();

#include "app/Resources.h"

#include "prompts/CommandIds.h"

namespace {
#include "res/accelerators.inc"
#include "res/menus.inc"
#include "res/toolbar.inc"
}  // namespace

const MenuData* Resources::Menu(int id) {
  for (const MenuData& menu : kMenus) {
    if (menu.id == id) return &menu;
  }
  return nullptr;
}

std::span<const AcceleratorData> Resources::Accelerators() { return kAccelerators; }

std::span<const ToolbarButtonData> Resources::Toolbar() { return kToolbar; }

int Resources::CommandForKey(QKeyCombination key) {
  // Only the four modifiers that accelerators name take part; Insert, Delete and
  // the rest arrive with the keypad flag when typed on the keypad.
  const Qt::KeyboardModifiers mods =
      key.keyboardModifiers() &
      (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  const QKeyCombination plain(mods, key.key());
  for (const AcceleratorData& entry : kAccelerators) {
    if (entry.key == plain) return entry.command;
  }
  return ID_NONE;
}

const char* Resources::ToolbarIcon(int command) {
  if (command == ID_NONE) return nullptr;
  for (const ToolbarButtonData& button : kToolbar) {
    if (button.command == command) return button.icon;
  }
  return nullptr;
}

const char* Resources::ProgramIconPath() { return kProgramIcon; }

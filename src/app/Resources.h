#pragma once
// The menu, accelerator and toolbar tables of res/ as data. The menu texts are
// kept exactly as the menu resources carry them: the item text, a tab, the key
// text and the mnemonic, e.g. "開く\tCtrl+O(&O)". A Qt menu draws the part after
// the tab right-aligned, as it does a shortcut, and takes the mnemonic from the
// '&' wherever it stands, so the literal text shows the same menu.
#include <QKeyCombination>

#include <span>

// id == ID_NONE (0) marks a separator.
struct MenuItemData {
  int id;
  const char* text;  // UTF-8; null for a separator
};

struct MenuPopupData {
  const char* title;
  std::span<const MenuItemData> items;
};

struct MenuData {
  int id;
  std::span<const MenuPopupData> popups;
};

struct AcceleratorData {
  QKeyCombination key;
  int command;
};

struct ToolbarButtonData {
  int command;       // ID_NONE: a gap (separator)
  const char* icon;  // Qt resource path of the button's icon; null for a gap
};

namespace Resources {

// Menu 128, 150 or 151; null for any other number.
const MenuData* Menu(int id);
// Accelerator table 128.
std::span<const AcceleratorData> Accelerators();
// Toolbar 128, left to right.
std::span<const ToolbarButtonData> Toolbar();
// The command a key stands for in the accelerator table, or ID_NONE. Keypad
// keys count as the same keys on the main keyboard.
int CommandForKey(QKeyCombination key);
// The toolbar icon of a command, or null when the command has no button.
const char* ToolbarIcon(int command);
// The program's icon (resource 128).
const char* ProgramIconPath();

}  // namespace Resources

#pragma once
// Every command of the program by number. Menus, the toolbar, the accelerator
// table and the string table (prompt and tooltip) are all keyed by these. Kept
// here, below the tree, the operations and the window, so that each of them
// names a command by the one number it has.

enum CommandId : int {
  ID_NONE = 0,  // a separator in menu and toolbar tables

  // File
  ID_FILE_OPEN = 57601,
  ID_NEW_FOLDER = 138,
  ID_NEW_DOCUMENT = 130,
  ID_RENAME = 131,
  ID_OVERWRITE_SAVE = 32776,
  ID_SAVE_MANUSCRIPT_AS = 32777,
  ID_APP_EXIT = 57665,

  // Edit
  ID_EDIT_UNDO = 57643,
  ID_EDIT_REDO = 32800,  // やり直し: what was undone comes back
  ID_EDIT_CUT = 57635,
  ID_EDIT_COPY = 57634,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_SELECT_ALL = 57642,
  ID_DELETE = 132,
  ID_COPY_TO_FOLDER = 133,
  ID_MOVE_TO_FOLDER = 134,
  ID_COPY_TO_MANUSCRIPT = 135,
  ID_MOVE_TO_MANUSCRIPT = 136,
  ID_COPY_ALL_TO_MANUSCRIPT = 137,
  ID_INSERT_PATH = 152,
  ID_HISTORY = 32793,  // 履歴: a note's saved versions, a folder's deleted notes

  // View
  ID_VIEW_TOOLBAR = 59392,
  ID_VIEW_STATUS_BAR = 59393,
  ID_FONT = 149,
  ID_SHOW_LINKS = 153,
  ID_REFRESH_LINKS = 154,
  ID_OPEN_LINK = 155,

  // Help
  ID_HELP_FINDER = 57667,
  ID_APP_ABOUT = 57664,
  ID_HELP = 57670,

  // Keys without a menu item
  ID_NEXT_PANE = 32778,
  ID_PREV_PANE = 32787,
  ID_FIND_IN_NOTEBOOK = 32790,  // the search bar of the tree pane
  ID_FIND_NEXT = 32791,         // in the focused text box
  ID_FIND_PREVIOUS = 32792,
  // Keys that are taken from the panes and do nothing.
  ID_KEY_CTRL_R = 32780,
  ID_KEY_CTRL_E = 32782,
  ID_KEY_CTRL_J_L = 32783,
  ID_KEY_CTRL_I = 32785,
};

// Resource numbers of the tables in res/.
enum ResourceId : int {
  IDR_MAINFRAME = 128,  // main menu, accelerators, toolbar, program icon
  IDR_TREE_MENU = 150,
  IDR_TEXT_MENU = 151,
  IDD_ABOUTBOX = 100,
};

// Status bar indicator texts in the string table.
enum IndicatorId : int {
  ID_INDICATOR_CAPS = 59137,
  ID_INDICATOR_NUM = 59138,
  ID_INDICATOR_SCRL = 59139,
};

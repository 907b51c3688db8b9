#pragma once
// Opening links found in the text boxes and inserting note paths into them
// (commands ID_OPEN_LINK and ID_INSERT_PATH).
#include <string>

#include "links/LinkScanner.h"

class CQLTextBox;
struct OpsPanes;

namespace LinkOps {

// What the main window's TextOwnerFrame::OpenLink does: resolves a relative
// path against the document's directory, puts "mailto:" before a bare mail
// address, shows a target inside the root directory in the tree and hands
// anything else to the desktop's "open".
void OpenLink(const OpsPanes& panes, const std::string& link, const std::string& documentPath,
              links::LinkKind kind);

// ID_OPEN_LINK on the focused box (textBox1, else textBox2); disabled when
// neither box has the focus.
void OnOpenLink(const OpsPanes& panes);
bool CanOpenLink(const OpsPanes& panes);

// ID_INSERT_PATH: the path selection dialog, then the chosen path inserted at
// the focused box's caret; enabled when either box has the focus.
void OnInsertPath(const OpsPanes& panes);
bool CanInsertPath(const OpsPanes& panes);
// The same for one box.
void InsertPath(const OpsPanes& panes, CQLTextBox& box);

}  // namespace LinkOps

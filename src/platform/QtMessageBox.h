#pragma once
// The desktop's display of Prompt::Show (DesktopSeams, and windows without
// seams): a QMessageBox with the caption, text, buttons and icon asked for.
#include "prompts/Prompt.h"

namespace QtMessageBox {
// Shows the box and gives the button pressed.
int Show(const Prompt::Request& request);
}

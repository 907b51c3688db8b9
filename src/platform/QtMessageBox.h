#pragma once
// The real display of Prompt::Show: a QMessageBox with the caption, text, buttons
// and icon asked for.
#include "prompts/Prompt.h"

namespace QtMessageBox {
// Shows the box and gives the button pressed.
int Show(const Prompt::Request& request);
// Makes it the process-wide display of Prompt::Show.
void Install();
}

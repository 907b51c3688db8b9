#pragma once
// The real display of Prompt::Show: a QMessageBox with the caption, text, buttons
// and icon asked for.
namespace QtMessageBox {
void Install();
}

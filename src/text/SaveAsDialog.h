#pragma once
// The program's save-as dialog: the file chosen, or "" when it was cancelled.
// Ours, not the desktop's, so that it looks the same everywhere and a script can
// fill it in tests (it runs through ModalDialog). A file chosen that exists is
// replaced only after the program's own overwrite question.
#include <string>

class QWidget;

namespace SaveAsDialog {

// proposal: the full path offered (its folder is opened, its name filled in);
// when empty, folder is opened with no name. replace false: a name that is
// taken is never given back (a note restored from the history goes over no
// file); the user is told and chooses again.
std::string Ask(QWidget* parent, const std::string& proposal, const std::string& folder,
                bool replace = true);

}  // namespace SaveAsDialog

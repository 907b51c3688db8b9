#include "ops/Manuscript.h"

#include <unistd.h>

#include <string>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "ops/OpsPanes.h"
#include "prompts/Prompt.h"
#include "text/CQLTextBox.h"
#include "text/NoteDocument.h"
#include "text/SaveAsDialog.h"
#include "text/NoteActions.h"
#include "tree/CQLTreeView.h"

namespace {

constexpr int kCopyCaption = 242;
constexpr int kMoveCaption = 243;
constexpr int kManuscriptPrefix = 244;
constexpr int kUnwritableText = 245;
constexpr int kUndecodableText = 246;
constexpr int kReservedText = 247;

// Whether the manuscript can take a transfer; when not, the user is told why
// under caption, before anything changes. A move also needs a manuscript that
// can be saved: the text leaves the note, and must not live only in a box
// whose file refuses it.
bool ManuscriptTakes(const OpsPanes& panes, int caption, bool moving) {
  CQLTextBox* manuscript = panes.box2;
  const std::string path = manuscript->FilePath();
  int why = 0;
  if (manuscript->IsReadOnlyNote())
    why = manuscript->Document().File().ReadOnlyReason() == notefile::Status::Reserved ? kReservedText : kUndecodableText;
  else if (moving && !path.empty() && File::Exists(path) && ::access(path.c_str(), W_OK) != 0)
    why = kUnwritableText;
  if (why == 0) return true;
  Prompt::Inform(panes.window, caption, kManuscriptPrefix, path, why);
  return false;
}

}  // namespace

namespace Manuscript {

void OnCopyToManuscript(const OpsPanes& panes) {
  if (ManuscriptTakes(panes, kCopyCaption, false))
    panes.box2->InsertText(panes.box1->GetSelectedText());
}

void OnMoveToManuscript(const OpsPanes& panes) {
  // A manuscript that cannot take the text, or could not save it, leaves the
  // note as it is.
  if (ManuscriptTakes(panes, kMoveCaption, true) && panes.box2->InsertText(panes.box1->GetSelectedText()))
    panes.box1->InsertText(std::string());
}

void OnCopyAllToManuscript(const OpsPanes& panes) {
  if (ManuscriptTakes(panes, kCopyCaption, false)) panes.box2->InsertText(panes.box1->GetText());
}

bool CanTransferSelection(const OpsPanes& panes) { return panes.box1->HasSelection(); }

void OnSaveManuscriptAs(const OpsPanes& panes) {
  const std::string proposal = CQLTreeView::MakeNewDocumentName(panes.root);
  const std::string path = SaveAsDialog::Ask(panes.window, proposal, panes.root);
  if (path.empty()) return;
  // The manuscript's own file first; the box keeps it as its file, and the one
  // written here is a copy.
  NoteActions::SaveIfModifiedSilently(*panes.box2);
  NoteActions::SaveFile(*panes.box2, path);
}

}  // namespace Manuscript

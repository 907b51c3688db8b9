#include "ops/LinkOps.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "ops/FormPathSelect.h"
#include "ops/OpsPanes.h"
#include "platform/ModalDialog.h"
#include "platform/Shell.h"
#include "prompts/StringTable.h"
#include "text/CQLTextBox.h"
#include "text/NoteActions.h"
#include "tree/CQLTreeView.h"

namespace {

constexpr int kCannotOpen = 248;
constexpr int kNoSuchNote = 250;

// The box commands on text act on: textBox1 when it has the focus, else
// textBox2 when it has it, else none.
CQLTextBox* FocusedBox(const OpsPanes& panes) {
  if (panes.box1 != nullptr && panes.box1->IsFocused()) return panes.box1;
  if (panes.box2 != nullptr && panes.box2->IsFocused()) return panes.box2;
  return nullptr;
}

}  // namespace

namespace LinkOps {

void OpenLink(const OpsPanes& panes, const std::string& link, const std::string& documentPath,
              links::LinkKind kind) {
  std::string target = link;
  if (kind == links::LinkKind::Path && Path::IsRelative(target))
    target = Path::ResolveRelative(Path::GetDirectoryName(documentPath), target);
  else if (kind == links::LinkKind::Mail)
    target = "mailto:" + target;
  CQLTreeView& tree = *panes.tree;
  const std::string root = tree.RootNode().Text();
  if (!root.empty() && Path::IsUnder(target, root, true)) {
    if (!File::Exists(target) && !Directory::Exists(target))
      panes.tellStatus(LoadString(kNoSuchNote) + " " + target);
    tree.ShowPath(target, true, true);
    return;
  }
  // The desktop's "open", given the target as one argument; no shell sees it.
  // Where it finds no program for the target, the window says so.
  const std::string said = LoadString(kCannotOpen) + " " + target;
  QPointer<QWidget> window = panes.window;
  const auto tell = panes.tellStatus;
  if (!Shell::Open(panes.window, target, [window, tell, said] {
        if (window) tell(said);
      }))
    tell(said);
}

void OnOpenLink(const OpsPanes& panes) {
  if (CQLTextBox* box = FocusedBox(panes)) box->OpenLinkAtSelection();
}

bool CanOpenLink(const OpsPanes& panes) {
  const CQLTextBox* box = FocusedBox(panes);
  return box != nullptr && box->CanOpenLink();
}

void OnInsertPath(const OpsPanes& panes) {
  if (CQLTextBox* box = FocusedBox(panes)) InsertPath(panes, *box);
}

bool CanInsertPath(const OpsPanes& panes) { return FocusedBox(panes) != nullptr; }

void InsertPath(const OpsPanes& panes, CQLTextBox& box) {
  FormPathSelect dialog(panes.window);
  dialog.SetDocumentPath(box.FilePath());
  dialog.SetRootPath(panes.root);
  dialog.SetWithDocuments(true);
  if (ModalDialog::Run(dialog) != QDialog::Accepted) return;
  // Undoable, and a link at once while links are shown.
  box.InsertLinkText(dialog.GetSelectedPath());
}

}  // namespace LinkOps

#include "ops/LinkOps.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "ops/FormPathSelect.h"
#include "ops/OpsHost.h"
#include "platform/ModalDialog.h"
#include "platform/Shell.h"
#include "prompts/StringTable.h"
#include "text/CQLTextBox.h"
#include "text/TextBoxRef.h"
#include "tree/TreeViewRef.h"

namespace {

constexpr int kCannotOpen = 248;
constexpr int kNoSuchNote = 250;

// The box commands on text act on: textBox1 when it has the focus, else
// textBox2 when it has it, else none (a null handle).
TextBoxRef FocusedBox(OpsHost& host) {
  TextBoxRef box1 = host.textBox1();
  if (box1.Box() != nullptr && box1.IsFocused()) return box1;
  TextBoxRef box2 = host.textBox2();
  if (box2.Box() != nullptr && box2.IsFocused()) return box2;
  return TextBoxRef();
}

}  // namespace

namespace LinkOps {

void OpenLink(OpsHost& host, const std::string& link, const std::string& documentPath,
              links::LinkKind kind) {
  std::string target = link;
  if (kind == links::LinkKind::Path && Path::IsRelative(target))
    target = Path::ResolveRelative(Path::GetDirectoryName(documentPath), target);
  else if (kind == links::LinkKind::Mail)
    target = "mailto:" + target;
  TreeViewRef tree = host.treeView();
  const std::string root = tree.RootNode().Text();
  if (!root.empty() && Path::IsUnder(target, root, true)) {
    if (!File::Exists(target) && !Directory::Exists(target))
      host.ShowStatus(LoadString(kNoSuchNote) + " " + target);
    tree.ShowPath(target, true, true);
    return;
  }
  // The desktop's "open", given the target as one argument; no shell sees it.
  // Where it finds no program for the target, the window says so.
  const std::string said = LoadString(kCannotOpen) + " " + target;
  QPointer<QWidget> window = host.Window();
  OpsHost* const teller = &host;
  if (!Shell::Open(host.Window(), target, [window, teller, said] {
        if (window) teller->ShowStatus(said);
      }))
    host.ShowStatus(said);
}

void OnOpenLink(OpsHost& host) {
  TextBoxRef box = FocusedBox(host);
  if (box.Box() != nullptr) box.OpenLinkAtSelection();
}

bool CanOpenLink(OpsHost& host) {
  TextBoxRef box = FocusedBox(host);
  return box.Box() != nullptr && box.CanOpenLink();
}

void OnInsertPath(OpsHost& host) {
  TextBoxRef box = FocusedBox(host);
  if (box.Box() != nullptr) InsertPath(host, box);
}

bool CanInsertPath(OpsHost& host) { return FocusedBox(host).Box() != nullptr; }

void InsertPath(OpsHost& host, const TextBoxRef& box) {
  if (box.Box() == nullptr) return;
  FormPathSelect dialog(host.Window());
  dialog.SetDocumentPath(box.Box()->FilePath());
  dialog.SetRootPath(host.RootDirectory());
  dialog.SetWithDocuments(true);
  if (ModalDialog::Run(dialog) != QDialog::Accepted) return;
  // Undoable, and a link at once while links are shown.
  box.InsertLinkText(dialog.GetSelectedPath());
}

}  // namespace LinkOps

#include "ops/Manuscript.h"

#include <string>

#include "fs/Path.h"
#include "ops/OpsHost.h"
#include "text/SaveAsDialog.h"
#include "text/TextBoxRef.h"
#include "tree/TreeViewRef.h"

namespace Manuscript {

void OnCopyToManuscript(OpsHost& host) {
  host.textBox2().InsertText(host.textBox1().GetSelectedText());
}

void OnMoveToManuscript(OpsHost& host) {
  TextBoxRef box1 = host.textBox1();
  // A manuscript that cannot take the text (read-only) leaves the note as it is.
  if (host.textBox2().InsertText(box1.GetSelectedText())) box1.InsertText(std::string());
}

void OnCopyAllToManuscript(OpsHost& host) { host.textBox2().InsertText(host.textBox1().GetText()); }

bool CanTransferSelection(OpsHost& host) { return host.textBox1().HasSelection(); }

void OnSaveManuscriptAs(OpsHost& host) {
  const std::string proposal = host.treeView().MakeNewDocumentName(host.RootDirectory());
  const std::string path = SaveAsDialog::Ask(host.Window(), proposal, host.RootDirectory());
  if (path.empty()) return;
  TextBoxRef box2 = host.textBox2();
  // The manuscript's own file first; the box keeps it as its file, and the one
  // written here is a copy.
  box2.SaveIfModifiedSilently();
  box2.SaveFile(path);
}

}  // namespace Manuscript

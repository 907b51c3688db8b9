#include "ops/Manuscript.h"

#include <unistd.h>

#include <string>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "ops/OpsHost.h"
#include "prompts/Prompt.h"
#include "text/CQLTextBox.h"
#include "text/SaveAsDialog.h"
#include "text/TextBoxRef.h"
#include "tree/TreeViewRef.h"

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
bool ManuscriptTakes(OpsHost& host, int caption, bool moving) {
  CQLTextBox* manuscript = host.textBox2().Box();
  const std::string path = manuscript->FilePath();
  int why = 0;
  if (manuscript->IsReadOnlyNote())
    why = manuscript->ReadOnlyReason() == notefile::Status::Reserved ? kReservedText : kUndecodableText;
  else if (moving && !path.empty() && File::Exists(path) && ::access(path.c_str(), W_OK) != 0)
    why = kUnwritableText;
  if (why == 0) return true;
  Prompt::Inform(host.Window(), caption, kManuscriptPrefix, path, why);
  return false;
}

}  // namespace

namespace Manuscript {

void OnCopyToManuscript(OpsHost& host) {
  if (ManuscriptTakes(host, kCopyCaption, false))
    host.textBox2().InsertText(host.textBox1().GetSelectedText());
}

void OnMoveToManuscript(OpsHost& host) {
  TextBoxRef box1 = host.textBox1();
  // A manuscript that cannot take the text, or could not save it, leaves the
  // note as it is.
  if (ManuscriptTakes(host, kMoveCaption, true) && host.textBox2().InsertText(box1.GetSelectedText()))
    box1.InsertText(std::string());
}

void OnCopyAllToManuscript(OpsHost& host) {
  if (ManuscriptTakes(host, kCopyCaption, false)) host.textBox2().InsertText(host.textBox1().GetText());
}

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

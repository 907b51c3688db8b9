#include "ops/Manuscript.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStringList>
#include <string>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "ops/OpsHost.h"
#include "platform/ModalDialog.h"
#include "prompts/Prompt.h"
#include "text/TextBoxRef.h"
#include "tree/TreeViewRef.h"

namespace {

QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The save dialog of the manuscript: the file chosen, or "" when cancelled.
// Ours, not the desktop's, so that it looks the same everywhere and a script can
// fill it in tests. The overwrite question is the program's own.
std::string AskSavePath(OpsHost& host, const std::string& proposal) {
  QFileDialog dialog(host.Window());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  dialog.setNameFilters({QStringLiteral("すべてのファイル (*.*)"),
                         QStringLiteral("テキスト ファイル (*.txt)")});
  if (proposal.empty()) {
    dialog.setDirectory(FromPath(host.RootDirectory()));
  } else {
    dialog.setDirectory(FromPath(Path::GetDirectoryName(proposal)));
    dialog.selectFile(FromPath(Path::GetFileName(proposal)));
  }
  for (;;) {
    if (ModalDialog::Run(dialog) != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return {};
    const std::string path = ToPath(files.front());
    if (!File::Exists(path) && !Directory::Exists(path)) return path;
    if (Prompt::AskOverwriteFile(host.Window(), Path::GetFileName(path)) == Prompt::IDYES)
      return path;
    // No: choose again, starting from the name just refused.
    dialog.selectFile(files.front());
  }
}

}  // namespace

namespace Manuscript {

void OnCopyToManuscript(OpsHost& host) {
  host.textBox2().InsertText(host.textBox1().GetSelectedText());
}

void OnMoveToManuscript(OpsHost& host) {
  TextBoxRef box1 = host.textBox1();
  host.textBox2().InsertText(box1.GetSelectedText());
  box1.InsertText(std::string());
}

void OnCopyAllToManuscript(OpsHost& host) { host.textBox2().InsertText(host.textBox1().GetText()); }

bool CanTransferSelection(OpsHost& host) { return host.textBox1().HasSelection(); }

void OnSaveManuscriptAs(OpsHost& host) {
  const std::string proposal = host.treeView().MakeNewDocumentName(host.RootDirectory());
  const std::string path = AskSavePath(host, proposal);
  if (path.empty()) return;
  TextBoxRef box2 = host.textBox2();
  // The manuscript's own file first; the box keeps it as its file, and the one
  // written here is a copy.
  box2.SaveIfModifiedSilently();
  box2.SaveFile(path);
}

}  // namespace Manuscript

#include "text/SaveAsDialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QStringList>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "platform/AccessibleNames.h"
#include "platform/ModalDialog.h"
#include "platform/QtBytes.h"
#include "prompts/Prompt.h"

namespace {

}  // namespace

std::string SaveAsDialog::Ask(QWidget* parent, const std::string& proposal,
                              const std::string& folder) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  AccessibleNames::OfFileDialog(dialog);
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  const QString allFiles = QStringLiteral("すべてのファイル (*.*)");
  dialog.setNameFilters({allFiles, QStringLiteral("テキスト ファイル (*.txt)")});
  // "All files" as its caption reads: a name without a full stop is a file
  // too, which the pattern *.* would hide.
  if (auto* model = dialog.findChild<QFileSystemModel*>()) {
    const auto matchAll = [model, allFiles](const QString& filter) {
      if (filter == allFiles) model->setNameFilters({});
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, model, matchAll);
    matchAll(dialog.selectedNameFilter());
  }
  if (proposal.empty()) {
    dialog.setDirectory(qtbytes::FromPath(folder));
  } else {
    dialog.setDirectory(qtbytes::FromPath(Path::GetDirectoryName(proposal)));
    dialog.selectFile(qtbytes::FromPath(Path::GetFileName(proposal)));
  }
  for (;;) {
    if (ModalDialog::Run(dialog) != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return {};
    const std::string path = qtbytes::ToPath(files.front());
    if (!File::Exists(path) && !Directory::Exists(path)) return path;
    if (Prompt::AskOverwriteFile(parent, Path::GetFileName(path)) == Prompt::IDYES) return path;
    // No: choose again, starting from the name just refused.
    dialog.selectFile(files.front());
  }
}

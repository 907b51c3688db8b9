/*
 * Runs a modal folder dialog and returns the chosen path as a std::string, converting from and to
 * Qt's strings on the way.
 */
#include "app/NotebookChooser.h"

#include <QFileDialog>

#include "platform/AccessibleNames.h"
#include "platform/ModalDialog.h"
#include "platform/QtBytes.h"
#include "prompts/StringTable.h"

namespace {
constexpr int kCaption = 230;
}

std::string NotebookChooser::Ask(QWidget* parent, const std::string& startFolder) {
  QFileDialog dialog(parent, qtbytes::FromUtf8(LoadString(kCaption)),
                     qtbytes::FromPath(startFolder));
  dialog.setObjectName(QStringLiteral("notebookChooser"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  AccessibleNames::OfFileDialog(dialog);
  if (ModalDialog::Run(dialog) != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  // Directory mode selects a single folder, so the first entry is the choice; an empty list gives
  // the same empty result as cancelling.
  return chosen.isEmpty() ? std::string() : qtbytes::ToPath(chosen.front());
}

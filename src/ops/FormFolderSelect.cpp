/*
 * Lays out the folder picker: the base dialog's tree on top, its buttons centred in a row below.
 */
#include "ops/FormFolderSelect.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "tree/ClassQLTreeCtrl.h"

FormFolderSelect::FormFolderSelect(QWidget* parent)
    : TreePickerDialog(QStringLiteral("フォルダの選択"), parent) {
  Buttons()->setCenterButtons(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TreeCtrl());
  layout->addWidget(Buttons());
}

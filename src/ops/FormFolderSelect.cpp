#include "ops/FormFolderSelect.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "tree/ClassQLTreeCtrl.h"
#include "tree/TreeIcons.h"
#include "tree/TreeNode.h"

FormFolderSelect::FormFolderSelect(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("フォルダの選択"));
  treeCtrl = new ClassQLTreeCtrl(this);
  treeCtrl->SetImageList(TreeIcons::ImageList());
  auto* buttons = new QDialogButtonBox(this);
  okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  okButton->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  buttons->setCenterButtons(true);
  connect(okButton, &QPushButton::clicked, this, &FormFolderSelect::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(treeCtrl);
  layout->addWidget(buttons);
  resize(340, 300);
}

void FormFolderSelect::showEvent(QShowEvent* event) {
  if (!initialised) {
    initialised = true;
    OnInitDialog();
  }
  QDialog::showEvent(event);
}

void FormFolderSelect::OnInitDialog() {
  // Folders only; the branch down to the starting folder is read from disk and
  // that folder is selected and opened.
  treeCtrl->LoadTree(rootPath, selectedPath, false);
  connect(treeCtrl, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem*, QTreeWidgetItem*) { OnSelectionChanged(); });
  treeCtrl->setFocus();
}

void FormFolderSelect::OnSelectionChanged() {
  if (treeCtrl->TakeSelection(false).IsValid()) okButton->setEnabled(true);
}

void FormFolderSelect::OnOk() {
  const TreeNode node = treeCtrl->SelectedNode();
  if (node.IsValid()) selectedPath = node.FullPath();
  accept();
}

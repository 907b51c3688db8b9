#include "ops/FormPathSelect.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "fs/Path.h"
#include "tree/ClassQLTreeCtrl.h"
#include "tree/TreeIcons.h"
#include "tree/TreeNode.h"

FormPathSelect::FormPathSelect(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("文書またはフォルダの選択"));
  treeCtrl = new ClassQLTreeCtrl(this);
  treeCtrl->SetImageList(TreeIcons::ImageList());
  relativeButton = new QRadioButton(QStringLiteral("相対パス"), this);
  absoluteButton = new QRadioButton(QStringLiteral("絶対パス"), this);
  auto* buttons = new QDialogButtonBox(this);
  okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  okButton->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  connect(okButton, &QPushButton::clicked, this, &FormPathSelect::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addWidget(relativeButton);
  row->addWidget(absoluteButton);
  row->addStretch();
  row->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(treeCtrl);
  layout->addLayout(row);
  resize(340, 300);
}

void FormPathSelect::SetDocumentPath(const std::string& path) {
  selectedPath = path;
  baseDirectory = Path::GetDirectoryName(path);
}

void FormPathSelect::showEvent(QShowEvent* event) {
  OnInitDialog();
  QDialog::showEvent(event);
}

void FormPathSelect::OnInitDialog() {
  if (treeCtrl->topLevelItemCount() == 0) {
    treeCtrl->LoadTree(rootPath, selectedPath, withDocuments);
    connect(treeCtrl, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem*, QTreeWidgetItem*) { OnSelectionChanged(); });
  }
  // Relative is the default every time the dialog opens.
  relativeButton->setChecked(true);
  treeCtrl->setFocus();
}

void FormPathSelect::OnSelectionChanged() {
  if (treeCtrl->TakeSelection(withDocuments).IsValid()) okButton->setEnabled(true);
}

void FormPathSelect::OnOk() {
  const TreeNode node = treeCtrl->SelectedNode();
  if (node.IsValid()) {
    selectedPath = node.FullPath();
    if (relativeButton->isChecked())
      selectedPath = Path::MakeRelative(selectedPath, baseDirectory, true);
  }
  accept();
}

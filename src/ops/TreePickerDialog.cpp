/*
 * A dialog that lets the user choose a node from a tree loaded when it is first shown. The root
 * path, starting path and document flag must be set before then, as LoadTree reads them only at
 * that point. selectedPath serves both ways: it holds the starting path until OnOk replaces it
 * with the chosen one.
 */
#include "ops/TreePickerDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QShowEvent>

#include "tree/ClassQLTreeCtrl.h"
#include "tree/TreeIcons.h"
#include "tree/TreeNode.h"

TreePickerDialog::TreePickerDialog(const QString& title, QWidget* parent) : QDialog(parent) {
  setWindowTitle(title);
  treeCtrl = new ClassQLTreeCtrl(this);
  treeCtrl->setObjectName(QStringLiteral("tree"));
  treeCtrl->setAccessibleName(QStringLiteral("ノートのツリー"));
  treeCtrl->SetImageList(TreeIcons::ImageList());
  buttons = new QDialogButtonBox(this);
  okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  okButton->setObjectName(QStringLiteral("ok"));
  okButton->setDefault(true);
  QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("cancel"));
  connect(okButton, &QPushButton::clicked, this, &TreePickerDialog::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(340, 300);
}

void TreePickerDialog::showEvent(QShowEvent* event) {
  if (treeCtrl->topLevelItemCount() == 0) {
    // The branch down to the starting path is read from disk and its node is
    // selected and opened.
    treeCtrl->LoadTree(rootPath, selectedPath, withDocuments);
    // Connected after the load, so the node selected by LoadTree does not reach OnSelectionChanged
    // and cannot enable OK.
    connect(treeCtrl, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem*, QTreeWidgetItem*) { OnSelectionChanged(); });
  }
  OnShown();
  treeCtrl->setFocus();
  QDialog::showEvent(event);
}

void TreePickerDialog::OnSelectionChanged() {
  // Only turns OK on; moving to an invalid selection leaves the button as it was.
  if (treeCtrl->TakeSelection(withDocuments).IsValid()) okButton->setEnabled(true);
}

void TreePickerDialog::OnOk() {
  const TreeNode node = treeCtrl->SelectedNode();
  if (node.IsValid()) selectedPath = Chosen(node.FullPath());
  accept();
}

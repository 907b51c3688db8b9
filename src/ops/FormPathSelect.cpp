/*
 * Lets the user pick an entry in the tree and have its path given back relative or absolute.
 * SetDocumentPath has to come before the choice is read, since Chosen measures relative paths from
 * the directory it stores.
 */
#include "ops/FormPathSelect.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "fs/Path.h"
#include "tree/ClassQLTreeCtrl.h"

FormPathSelect::FormPathSelect(QWidget* parent)
    : TreePickerDialog(QStringLiteral("文書またはフォルダの選択"), parent) {
  // Both buttons have the dialog as parent, so Qt lets only one of them be checked at a time.
  relativeButton = new QRadioButton(QStringLiteral("相対パス"), this);
  absoluteButton = new QRadioButton(QStringLiteral("絶対パス"), this);
  relativeButton->setObjectName(QStringLiteral("relative"));
  absoluteButton->setObjectName(QStringLiteral("absolute"));
  auto* row = new QHBoxLayout;
  row->addWidget(relativeButton);
  row->addWidget(absoluteButton);
  row->addStretch();
  row->addWidget(Buttons());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TreeCtrl());
  layout->addLayout(row);
}

void FormPathSelect::SetDocumentPath(const std::string& path) {
  SetStartPath(path);
  baseDirectory = Path::GetDirectoryName(path);
}

void FormPathSelect::OnShown() {
  // Relative is the default every time the dialog opens.
  relativeButton->setChecked(true);
}

std::string FormPathSelect::Chosen(const std::string& fullPath) const {
  if (!relativeButton->isChecked()) return fullPath;
  return Path::MakeRelative(fullPath, baseDirectory, true);
}

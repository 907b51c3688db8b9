#include "app/UnsavedChangesDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "prompts/StringTable.h"

namespace {
constexpr int kCaption = 261;
constexpr int kText = 262;
constexpr int kRestoreButton = 263;
constexpr int kDiscardButton = 264;

QString Text(int id) { return QString::fromUtf8(LoadString(id).c_str()); }
}  // namespace

UnsavedChangesDialog::UnsavedChangesDialog(const std::vector<Row>& rows, QWidget* parent)
    : QDialog(parent), list_(new QTreeWidget(this)) {
  setObjectName(QStringLiteral("unsavedChangesDialog"));
  setWindowTitle(Text(kCaption));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(Text(kText), this);
  text->setWordWrap(true);
  layout->addWidget(text);

  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({QStringLiteral("ノート"), QStringLiteral("最後の変更"), QStringLiteral("状態")});
  list_->setAccessibleName(QStringLiteral("保存されていない変更のあるノート"));
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  for (const Row& row : rows) {
    auto* item = new QTreeWidgetItem(list_, {row.note, row.lastEdit, row.state});
    item->setToolTip(0, row.note);
  }
  list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(list_);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* restore = buttons->addButton(Text(kRestoreButton), QDialogButtonBox::AcceptRole);
  QPushButton* discard = buttons->addButton(Text(kDiscardButton), QDialogButtonBox::DestructiveRole);
  restore->setObjectName(QStringLiteral("restore"));
  discard->setObjectName(QStringLiteral("discard"));
  // Enter keeps the changes: letting them go takes a deliberate click.
  restore->setDefault(true);
  restore->setAutoDefault(true);
  discard->setAutoDefault(false);
  connect(restore, &QPushButton::clicked, this, [this] { done(Restore); });
  connect(discard, &QPushButton::clicked, this, [this] { done(Discard); });
  layout->addWidget(buttons);
  restore->setFocus();
  resize(560, 300);
}

/*
 * Builds the window that lists notes with unsaved changes and hands the user's choice back as the
 * dialog's result code. The constructor does all the work: it copies the rows into list items,
 * wires the two buttons, then sizes the window. Sizing comes last because it measures the columns,
 * which need their headers and rows in place. Acting on the answer is left to the caller.
 */
#include "app/UnsavedChangesDialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>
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
    // What a narrow screen still cuts is read whole here.
    for (int column = 0; column < 3; ++column) item->setToolTip(column, item->text(column));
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
  // Push buttons in a dialog are auto-default unless told otherwise, so with the focus here Enter
  // would discard.
  discard->setAutoDefault(false);
  connect(restore, &QPushButton::clicked, this, [this] { done(Restore); });
  connect(discard, &QPushButton::clicked, this, [this] { done(Discard); });
  layout->addWidget(buttons);
  restore->setFocus();
  // As wide as the columns need, as far as the screen allows. Where that is
  // not enough, the note's path gives way (shortened in its middle, so its
  // name stays): the time and the state are read whole.
  int contents[3] = {0, 0, 0};
  for (int column = 0; column < 3; ++column) {
    list_->resizeColumnToContents(column);
    contents[column] = list_->columnWidth(column);
  }
  const QMargins margins = layout->contentsMargins();
  // The part of the width no column can use. The vertical scroll bar is counted even when the list
  // is too short to show one.
  const int chrome = 2 * list_->frameWidth() + margins.left() + margins.right() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  int width = chrome + contents[0] + contents[1] + contents[2];
  if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen())
    width = std::min(width, screen->availableGeometry().width() * 9 / 10);
  // Applied after the screen limit, so on a very narrow screen the 560 wins.
  width = std::max(width, 560);
  const int room = width - chrome;
  if (contents[0] + contents[1] + contents[2] > room) {
    // In ResizeToContents mode the header sets the width itself, and the one given next would have
    // no effect.
    list_->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    // With contents of 700, 150 and 80 and a room of 860, the path column gets 860 - 230 = 630.
    list_->setColumnWidth(0, std::max(room - contents[1] - contents[2], 120));
    list_->setTextElideMode(Qt::ElideMiddle);
  }
  resize(width, 300);
}

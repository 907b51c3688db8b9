/*
 * Builds a fixed-size modal box with an icon, two lines of text and an OK button, all set up in
 * the constructor. The texts come from the version functions and are converted from UTF-8 for the
 * labels. ShowAboutBox creates the dialog for a single showing and hands it to ModalDialog::Run;
 * clicking OK accepts it.
 */
#include "app/CAboutDlg.h"

#include "app/Resources.h"
#include "app/VersionInfo.h"
#include "platform/ModalDialog.h"
#include "platform/QtBytes.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString FromUtf8(const std::string& text) {
  return qtbytes::FromUtf8(text);
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  // The caption is the dialog's own text, not taken from the version record.
  setWindowTitle(QStringLiteral("バージョン情報 Quillery"));
  setModal(true);

  const QIcon icon(QString::fromUtf8(Resources::ProgramIconPath()));
  setWindowIcon(icon);
  auto* iconLabel = new QLabel(this);
  iconLabel->setObjectName(QStringLiteral("icon"));
  iconLabel->setPixmap(icon.pixmap(QSize(32, 32)));
  iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  versionLabel_ = new QLabel(this);
  versionLabel_->setObjectName(QStringLiteral("versionText"));
  versionLabel_->setTextFormat(Qt::PlainText);  // no mnemonic or markup in it
  copyrightLabel_ = new QLabel(this);
  copyrightLabel_->setObjectName(QStringLiteral("copyrightText"));
  copyrightLabel_->setTextFormat(Qt::PlainText);

  versionLabel_->setText(FromUtf8(GetProductName()) + QStringLiteral(" Version ") +
                         FromUtf8(GetProductVersion()));
  copyrightLabel_->setText(FromUtf8(GetLegalCopyright()));

  okButton_ = new QPushButton(QStringLiteral("OK"), this);
  okButton_->setObjectName(QStringLiteral("ok"));
  // As the default button, OK also answers the Enter key.
  okButton_->setDefault(true);
  okButton_->setAutoDefault(true);
  okButton_->setMinimumWidth(80);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

  // The two columns start without a parent; addLayout below hands them to the outer layout, which
  // then owns them.
  auto* texts = new QVBoxLayout;
  texts->setSpacing(8);
  texts->addWidget(versionLabel_);
  texts->addWidget(copyrightLabel_);
  // The stretch takes up spare height, so the labels stay together at the top.
  texts->addStretch(1);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(okButton_);
  buttons->addStretch(1);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 14, 14, 14);
  layout->setSpacing(16);
  layout->addWidget(iconLabel);
  // Stretch factor 1 gives spare width to the text column, not to the icon or the button.
  layout->addLayout(texts, 1);
  layout->addLayout(buttons);
  // The layout gives the labels room for their whole text; the box is not
  // meant to be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  okButton_->setFocus();
}

void ShowAboutBox(QWidget* parent) {
  // The dialog lives on the stack and owns its child widgets, so everything is destroyed when this
  // function returns.
  CAboutDlg dialog(parent);
  ModalDialog::Run(dialog);
}

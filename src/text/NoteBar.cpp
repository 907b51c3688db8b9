#include "text/NoteBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

NoteBar::NoteBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("noteBar"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, p.color(QPalette::ToolTipBase));
  p.setColor(QPalette::WindowText, p.color(QPalette::ToolTipText));
  setPalette(p);
  // Clicks only: the keyboard stays with the text the user is typing.
  setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("noteBarMessage"));
  label_->setWordWrap(true);
  label_->setTextFormat(Qt::PlainText);
  label_->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(label_);
  buttons_ = new QHBoxLayout;
  buttons_->addStretch(1);
  layout->addLayout(buttons_);
  setAccessibleName(QStringLiteral("ファイルの状態"));
  hide();
}

void NoteBar::Show(int kind, const QString& message, std::vector<Action> actions) {
  kind_ = kind;
  for (QPushButton* button : Buttons()) {
    buttons_->removeWidget(button);
    button->deleteLater();
  }
  label_->setText(message);
  setAccessibleDescription(message);
  for (Action& action : actions) {
    auto* button = new QPushButton(action.text, this);
    // Reached by a click or by Tab from a pane, never by a key typed in the
    // box (no default button, no mnemonic).
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    connect(button, &QPushButton::clicked, this, [this, run = std::move(action.run)] {
      Dismiss();
      if (run) run();
    });
    buttons_->addWidget(button);
  }
  shown_ = true;
  show();
  emit changed();
}

void NoteBar::Dismiss() {
  if (!shown_) return;
  shown_ = false;
  hide();
  emit changed();
}

QList<QPushButton*> NoteBar::Buttons() const {
  return findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

#include "text/NoteBar.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The bar's buttons, right-aligned, on as many rows as the width needs: a
// narrow box breaks the row instead of cutting a button off.
class ButtonRows : public QLayout {
 public:
  explicit ButtonRows(QWidget* parent = nullptr) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
  ~ButtonRows() override {
    while (QLayoutItem* item = takeAt(0)) delete item;
  }

  void addItem(QLayoutItem* item) override { items_.append(item); }
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
  }
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
  QSize sizeHint() const override {
    // All on one row when there is room.
    int width = 0, height = 0;
    for (const QLayoutItem* item : items_) {
      if (width > 0) width += Spacing();
      width += item->sizeHint().width();
      height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
  }
  QSize minimumSize() const override {
    // The widest button, whole.
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->sizeHint());
    return size;
  }
  void setGeometry(const QRect& rect) override {
    QLayout::setGeometry(rect);
    Arrange(rect, true);
  }

 private:
  int Spacing() const {
    const int own = spacing();
    return own >= 0 ? own : 6;
  }
  // Lays the items out in rect (place: for real), filling each row from the
  // right; gives the height they take.
  int Arrange(const QRect& rect, bool place) const {
    const int gap = Spacing();
    int y = rect.y();
    int first = 0;
    while (first < items_.size()) {
      // As many as fit on this row, at least one.
      int last = first, width = items_[first]->sizeHint().width(),
          height = items_[first]->sizeHint().height();
      while (last + 1 < items_.size() &&
             width + gap + items_[last + 1]->sizeHint().width() <= rect.width()) {
        ++last;
        width += gap + items_[last]->sizeHint().width();
        height = std::max(height, items_[last]->sizeHint().height());
      }
      if (place) {
        int x = rect.x() + std::max(0, rect.width() - width);
        for (int i = first; i <= last; ++i) {
          const QSize hint = items_[i]->sizeHint();
          items_[i]->setGeometry(QRect(QPoint(x, y), QSize(std::min(hint.width(), rect.width()), height)));
          x += hint.width() + gap;
        }
      }
      y += height + (last + 1 < items_.size() ? gap : 0);
      first = last + 1;
    }
    return y - rect.y();
  }

  QList<QLayoutItem*> items_;
};

}  // namespace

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
  // A selectable label lays its text out as a document does, which breaks a
  // word longer than the bar (a path) rather than letting it run past the
  // edge; the text can be copied, and the keyboard still never comes here.
  label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label_->setFocusPolicy(Qt::NoFocus);
  label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(label_);
  buttons_ = new ButtonRows;
  layout->addLayout(buttons_);
  setAccessibleName(QStringLiteral("ファイルの状態"));
  hide();
}

void NoteBar::Show(Kind kind, const QString& message, std::vector<Action> actions) {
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
    // box (no default button, no mnemonic). A click leaves the keyboard
    // where it was; one that came by Tab goes back to the box when the bar
    // goes (else Qt would hand it on to the next pane, the manuscript).
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    connect(button, &QPushButton::clicked, this, [this, button, run = std::move(action.run)] {
      const bool hadKeyboard = button->hasFocus();
      Dismiss();
      if (hadKeyboard && parentWidget() != nullptr) parentWidget()->setFocus(Qt::OtherFocusReason);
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

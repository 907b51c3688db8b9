#include "platform/QtMessageBox.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include "platform/ModalDialog.h"
#include "platform/QtBytes.h"
#include "prompts/Prompt.h"

namespace {

// A Yes/No question has no way out but its two buttons, as on the platform the
// program comes from: Escape and the window's close button do nothing, so a
// slip of the key never answers No and throws an edit away. Boxes with a
// Cancel or a lone OK close with Escape as usual.
class MessageBox : public QMessageBox {
 public:
  MessageBox(QWidget* parent, bool escapable) : QMessageBox(parent), escapable_(escapable) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!escapable_ && event->matches(QKeySequence::Cancel)) {
      event->accept();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (!escapable_) {
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }

 private:
  bool escapable_;
};

// The answer that stops the operation asking.
int StoppingAnswer(int buttons) {
  return buttons == Prompt::YesNo ? Prompt::IDNO : buttons == Prompt::OK ? Prompt::IDOK : Prompt::IDCANCEL;
}

}  // namespace

int QtMessageBox::Show(const Prompt::Request& request) {
  // The program is ending: nobody is asked anything any more.
  if (ModalDialog::Ending()) return StoppingAnswer(request.buttons);
  // Qt takes a parent it may change; the box only sits over the window.
  MessageBox box(const_cast<QWidget*>(request.window), request.buttons != Prompt::YesNo);
  box.setWindowTitle(qtbytes::FromUtf8(request.caption));
  box.setText(qtbytes::FromUtf8(request.text));
  box.setTextFormat(Qt::PlainText);
  box.setIcon(request.icon == Prompt::IconQuestion ? QMessageBox::Question
                                                   : QMessageBox::Information);
  switch (request.buttons) {
    case Prompt::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case Prompt::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    case Prompt::OKCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes: return Prompt::IDYES;
    case QMessageBox::No: return Prompt::IDNO;
    case QMessageBox::Ok: return Prompt::IDOK;
    case QMessageBox::Cancel: return Prompt::IDCANCEL;
    default:
      // Closed without a choice (the program is ending).
      return StoppingAnswer(request.buttons);
  }
}

#include "platform/QtMessageBox.h"

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include "prompts/Prompt.h"

namespace {

int ShowBox(const Prompt::Request& request) {
  auto* parent = static_cast<QWidget*>(request.window);
  QMessageBox box(parent);
  box.setWindowTitle(QString::fromUtf8(request.caption.data(), qsizetype(request.caption.size())));
  box.setText(QString::fromUtf8(request.text.data(), qsizetype(request.text.size())));
  box.setTextFormat(Qt::PlainText);
  box.setIcon(request.icon == Prompt::IconQuestion ? QMessageBox::Question
                                                   : QMessageBox::Information);
  switch (request.buttons) {
    case Prompt::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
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
    default:
      // Escape or the close box: the answer that stops the operation.
      return request.buttons == Prompt::YesNo ? Prompt::IDNO
             : request.buttons == Prompt::OKCancel ? Prompt::IDCANCEL
                                                   : Prompt::IDOK;
  }
}

}  // namespace

void QtMessageBox::Install() { Prompt::SetHandler(ShowBox); }

// Linked into every widget test: a question, dialog or "open" of a window that
// no script answers for fails the running test at once and is answered as
// cancelled, rather than waiting for a user who is not there.
#include <QDialog>
#include <QTest>
#include <string>

#include "platform/Seams.h"

namespace {

void Unexpected(const std::string& what) {
  const std::string message = "Nothing in this test answers: " + what;
  if (QTest::currentTestFunction() != nullptr)
    QTest::qFail(message.c_str(), __FILE__, __LINE__);
  else
    qFatal("%s", message.c_str());
}

class Unscripted : public Seams {
 public:
  int Ask(const Prompt::Request& request) override {
    Unexpected("the question \"" + request.caption + "\": " + request.text);
    return request.buttons == Prompt::YesNo ? Prompt::IDNO
           : request.buttons == Prompt::OK  ? Prompt::IDOK
                                            : Prompt::IDCANCEL;
  }
  int RunDialog(QDialog& dialog) override {
    Unexpected("the dialog \"" + dialog.windowTitle().toStdString() + "\"");
    return QDialog::Rejected;
  }
  bool Open(const std::string& target, const std::function<void()>&) override {
    Unexpected("the desktop's open of " + target);
    return false;
  }
};

[[maybe_unused]] const bool kInstalled = [] {
  static Unscripted unscripted;
  Seams::Attach(nullptr, &unscripted);
  return true;
}();

}  // namespace

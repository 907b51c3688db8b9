// Questions, dialogs and the desktop's "open" go to the seams of the window
// they come from, and a test's scripts share the one seams of their window.
#include <QDialog>
#include <QTest>
#include <QWidget>

#include "platform/ModalDialog.h"
#include "platform/Seams.h"
#include "platform/Shell.h"
#include "prompts/Prompt.h"
#include "support/DialogScript.h"
#include "support/PromptScript.h"
#include "support/ScriptedSeams.h"

class SeamsTest : public QObject {
  Q_OBJECT

 private slots:
  void everythingGoesToTheAskingWindowsSeams() {
    QWidget first, second;
    auto* inFirst = new QWidget(&first);
    auto* inSecond = new QWidget(&second);
    ScriptedSeams one, two;
    Seams::Attach(&first, &one);
    Seams::Attach(&second, &two);
    one.Answer(Prompt::IDYES);
    two.Answer(Prompt::IDCANCEL);

    QCOMPARE(Prompt::Show(inFirst, "text 1", "caption 1", Prompt::YesNo, Prompt::IconQuestion),
             int(Prompt::IDYES));
    QCOMPARE(Prompt::Show(inSecond, "text 2", "caption 2", Prompt::OKCancel, Prompt::IconQuestion),
             int(Prompt::IDCANCEL));
    QCOMPARE(int(one.asked.size()), 1);
    QCOMPARE(one.asked[0].caption, std::string("caption 1"));
    QVERIFY(one.asked[0].window == inFirst);
    QCOMPARE(int(two.asked.size()), 1);
    QCOMPARE(two.asked[0].text, std::string("text 2"));

    // A dialog is a window of its own: it runs through its parent's seams,
    // and what it asks goes there too.
    QDialog dialog(&second);
    two.Answer(Prompt::IDOK);
    two.Then([&](QDialog& d) {
      Prompt::Show(&d, "inside", "dialog", Prompt::OK, Prompt::IconInformation);
      return int(QDialog::Accepted);
    });
    QCOMPARE(ModalDialog::Run(dialog), int(QDialog::Accepted));
    QCOMPARE(two.dialogs, 1);
    QCOMPARE(one.dialogs, 0);
    QCOMPARE(int(two.asked.size()), 2);
    QCOMPARE(two.asked[1].text, std::string("inside"));

    QVERIFY(Shell::Open(inFirst, "/notes/a.txt"));
    QCOMPARE(one.opened, std::vector<std::string>{"/notes/a.txt"});
    QVERIFY(two.opened.empty());
    QCOMPARE(one.unanswered + two.unanswered, 0);

    Seams::Attach(&first, nullptr);
    Seams::Attach(&second, nullptr);
    QVERIFY(Seams::Of(inFirst) != &one);
  }

  // Scripts of one window share its seams; the last one takes them away.
  void scriptsOfAWindowShareItsSeams() {
    QWidget window;
    {
      PromptScript prompts(&window);
      Seams* const shared = Seams::Of(&window);
      QVERIFY(dynamic_cast<ScriptedSeams*>(shared) != nullptr);
      prompts.Answer(Prompt::IDNO);
      {
        DialogScript dialogs(&window);
        QCOMPARE(Seams::Of(&window), shared);
        QDialog dialog(&window);
        QCOMPARE(ModalDialog::Run(dialog), int(QDialog::Rejected));  // no step: rejected
        QCOMPARE(dialogs.Runs(), 1);
        QCOMPARE(dialogs.Unanswered(), 1);
        QCOMPARE(Prompt::AskSaveChanges(&dialog, "a.txt"), int(Prompt::IDNO));
      }
      QCOMPARE(Seams::Of(&window), shared);
      QCOMPARE(int(prompts.Asked().size()), 1);
      QCOMPARE(prompts.Pending(), 0);
      QCOMPARE(prompts.Unanswered(), 0);
    }
    QVERIFY(dynamic_cast<ScriptedSeams*>(Seams::Of(&window)) == nullptr);
  }

  // A main window made with scripted seams keeps them under a script.
  void aScriptUsesTheSeamsAWindowWasGiven() {
    QWidget window;
    ScriptedSeams own;
    Seams::Attach(&window, &own);
    {
      PromptScript prompts(&window);
      prompts.Answer(Prompt::IDOK);
      QCOMPARE(Seams::Of(&window), static_cast<Seams*>(&own));
      Prompt::Show(&window, "t", "c", Prompt::OKCancel, Prompt::IconInformation);
    }
    QCOMPARE(Seams::Of(&window), static_cast<Seams*>(&own));
    QCOMPARE(int(own.asked.size()), 1);
    Seams::Attach(&window, nullptr);
  }
};

QTEST_MAIN(SeamsTest)
#include "tst_seams.moc"

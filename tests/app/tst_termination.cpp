// The signals that end the program: SIGTERM and SIGHUP (logout, shutdown, a
// service manager) ask the owner to close without questions; SIGINT (Ctrl+C in
// the terminal, the user at hand) closes the windows the ordinary way.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <memory>

#include "app/CQuilleryApp.h"
#include "platform/ModalDialog.h"
#include "platform/QtMessageBox.h"
#include "prompts/Prompt.h"

namespace {
int g_argc = 1;
char g_name[] = "tst_termination";
char* g_argv[] = {g_name, nullptr};
}  // namespace

class TerminationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void endingSignalsAskForAQuietClose_data();
  void endingSignalsAskForAQuietClose();
  void aQuestionOfTheStartEndsOnEachSignal_data();
  void aQuestionOfTheStartEndsOnEachSignal();

 private:
  std::unique_ptr<CQuilleryApp> app_;
};

void TerminationTest::initTestCase() {
  app_ = std::make_unique<CQuilleryApp>(g_argc, g_argv);
}

void TerminationTest::cleanupTestCase() { app_.reset(); }

void TerminationTest::endingSignalsAskForAQuietClose_data() {
  QTest::addColumn<int>("signal");
  QTest::addColumn<bool>("quiet");  // terminationRequested, the window left to its owner
  QTest::newRow("SIGTERM") << SIGTERM << true;
  QTest::newRow("SIGHUP") << SIGHUP << true;
  QTest::newRow("SIGINT") << SIGINT << false;
}

void TerminationTest::endingSignalsAskForAQuietClose() {
  QFETCH(int, signal);
  QFETCH(bool, quiet);
  QWidget window;
  window.show();
  QSignalSpy requested(app_.get(), &CQuilleryApp::terminationRequested);
  QVERIFY(std::raise(signal) == 0);
  // The handler only writes to a pipe; the event loop does the rest.
  if (quiet) {
    QVERIFY(requested.wait(5000));
    QCOMPARE(requested.count(), 1);
    QVERIFY(window.isVisible());
  } else {
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
    QCOMPARE(requested.count(), 0);
  }
}

void TerminationTest::aQuestionOfTheStartEndsOnEachSignal_data() {
  QTest::addColumn<int>("signal");
  QTest::newRow("SIGTERM") << SIGTERM;
  QTest::newRow("SIGHUP") << SIGHUP;
  QTest::newRow("SIGINT") << SIGINT;
}

// Before the main window exists (another window did not answer, or --choose
// asks for the folder) nothing listens for the quiet close: each signal ends
// the question at once with its stopping answer, and the start learns it must
// end, instead of waiting for a click that may never come.
void TerminationTest::aQuestionOfTheStartEndsOnEachSignal() {
  QFETCH(int, signal);
  QTimer::singleShot(200, [signal] { std::raise(signal); });
  Prompt::Request question;
  question.caption = "Quillery";
  question.text = "open anyway?";
  question.buttons = Prompt::YesNo;
  QElapsedTimer clock;
  clock.start();
  QCOMPARE(QtMessageBox::Show(question), int(Prompt::IDNO));
  QVERIFY2(clock.elapsed() < 4000, "the question waited for a click");
  QCOMPARE(app_->Terminated(), signal);
  // What asks after that is not shown at all.
  QCOMPARE(QtMessageBox::Show(question), int(Prompt::IDNO));
  ModalDialog::EndAll(false);
}

QTEST_APPLESS_MAIN(TerminationTest)
#include "tst_termination.moc"

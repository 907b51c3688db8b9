#include <QDir>
#include <QIcon>
#include <QScreen>
#include <QSessionManager>
#include <QSettings>
#include <QStatusBar>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/CMainFrame.h"
#include "app/CQuilleryApp.h"
#include "app/DisplayWindows.h"
#include "app/NotebookChooser.h"
#include "app/ResolveRoot.h"
#include "app/Resources.h"
#include "app/SingleWindow.h"
#include "app/VersionInfo.h"
#include "note/History.h"
#include "platform/QtBytes.h"
#include "platform/Seams.h"
#include "prompts/Prompt.h"
#include "prompts/StringTable.h"

namespace {
constexpr int kCaption = 229;
constexpr int kFolderPrefix = 168;
constexpr int kNoAnswerText = 228;
constexpr int kUnguarded = 241;
}  // namespace

int main(int argc, char** argv) {
  if (auto exitCode = CQuilleryApp::HandleInfoRequest(argc, argv)) return *exitCode;
  CQuilleryApp app(argc, argv);
  // What Qt left of the command line: an option neither it nor we know ends
  // the start here.
  if (auto exitCode = CQuilleryApp::Answer(app.commandLine, std::cout, std::cerr)) return *exitCode;
  CQuilleryApp::LoadQtTranslation();
  Seams::Plug();
  QApplication::setApplicationName(QString::fromUtf8(GetProductName().c_str()));
  QApplication::setApplicationVersion(QString::fromUtf8(GetProductVersion().c_str()));
  QApplication::setWindowIcon(QIcon(QString::fromUtf8(Resources::ProgramIconPath())));
  QApplication::setDesktopFileName(QStringLiteral("quillery"));
  // Qt's file dialogs keep their history in Qt's own settings file in the
  // user's configuration folder. The program writes nothing but the notebook
  // and its data folder: Qt's settings go where no file can be made.
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));

  const std::string currentDirectory = CQuilleryApp::CurrentDirectory();
  std::string path = app.commandLine.path;
  // Started from the desktop's menu, the current folder is the home folder,
  // no notebook: the user says which. Cancel ends here, nothing written.
  if (path.empty() && app.commandLine.choose) {
    path = NotebookChooser::Ask(nullptr, qtbytes::ToPath(QDir::homePath()));
    if (app.Terminated() != 0) return 128 + app.Terminated();
    if (path.empty()) return 0;
  }

  // A notebook open in another window: that window comes to the front.
  const std::string root = ResolveRoot(path, currentDirectory).rootDirectory;
  SingleWindow single(root, currentDirectory);
  switch (single.Claim()) {
    case SingleWindow::Outcome::Raised:
      return 0;
    case SingleWindow::Outcome::NoAnswer:
      if (Prompt::Ask(nullptr, kCaption, kFolderPrefix, root, kNoAnswerText) != Prompt::IDYES)
        return app.Terminated() != 0 ? 128 + app.Terminated() : 0;
      single.TakeOver();
      break;
    case SingleWindow::Outcome::First:
      break;
  }
  if (app.Terminated() != 0) return 128 + app.Terminated();

  // Destroyed after the window (declared before it): what the window handed
  // to the background is finished, libgit2 ended. A thread that cannot be
  // (a read a hung network disk never answers) is not waited for: the
  // process ends with the window's status.
  int status = 0;
  struct EndBackground {
    const int& status;
    ~EndBackground() {
      if (history::End(std::chrono::seconds(2))) return;
      std::fflush(nullptr);
      std::_Exit(status);
    }
  } endBackground{status};
  DesktopSeams seams;
  CMainFrame frame(path, currentDirectory, &seams);
  // A signal while the window was being made (a message box of its start,
  // such as a notebook folder that is not there, was open): the box went,
  // and so does the program, before its window shows. Nothing was edited.
  if (app.Terminated() != 0) return 128 + app.Terminated();
  // Two notebooks never moved keep the same place: a window of another
  // notebook just there moves this one a step down and right. Where the
  // others lie is asked of the X server, which knows a window too busy to
  // answer (loading, stopped) or not listening yet, and of the windows that
  // answer on their sockets.
  if (const QScreen* screen = frame.screen())
    frame.move(SingleWindow::ClearOf(frame.frameGeometry(),
                                     single.OtherWindows() + DisplayWindows::Others(frame),
                                     screen->availableGeometry()));
  single.place = [&frame] { return frame.frameGeometry(); };
  QObject::connect(&single, &SingleWindow::raiseRequested, &frame, &CMainFrame::BringToFront);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &frame,
                   [&frame](QSessionManager& manager) { frame.OnCommitData(manager); });
  // The system is ending the program (logout, shutdown, a service manager): a
  // question would only block until the program is killed and the text lost.
  QObject::connect(&app, &CQuilleryApp::terminationRequested, &frame,
                   [&frame] { frame.CloseWithoutQuestions(); });
  frame.show();
  // A window that came up at the same moment was not on the screen yet.
  DisplayWindows::StepAsideWhenShown(frame, 500, 2000);
  // Nowhere private to meet another start: a second window on this notebook
  // cannot be kept away, and the user is told so.
  if (!single.Guarded()) frame.statusBar()->showMessage(QString::fromUtf8(LoadString(kUnguarded).c_str()));
  status = app.exec();
  single.place = nullptr;  // the window goes before the socket does
  return status;
}

#include <QIcon>
#include <QSessionManager>

#include "app/CMainFrame.h"
#include "app/CQuilleryApp.h"
#include "app/Resources.h"
#include "app/VersionInfo.h"
#include "platform/QtMessageBox.h"
#include "platform/Seams.h"

int main(int argc, char** argv) {
  if (auto exitCode = CQuilleryApp::HandleInfoRequest(argc, argv)) return *exitCode;
  CQuilleryApp app(argc, argv);
  CQuilleryApp::LoadQtTranslation();
  QtMessageBox::Install();
  QApplication::setApplicationName(QString::fromUtf8(GetProductName().c_str()));
  QApplication::setApplicationVersion(QString::fromUtf8(GetProductVersion().c_str()));
  QApplication::setWindowIcon(QIcon(QString::fromUtf8(Resources::ProgramIconPath())));
  QApplication::setDesktopFileName(QStringLiteral("quillery"));

  DesktopSeams seams;
  CMainFrame frame(app.commandLinePath, CQuilleryApp::CurrentDirectory(), &seams);
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &frame,
                   [&frame](QSessionManager& manager) { frame.OnCommitData(manager); });
  // The system is ending the program (logout, shutdown, a service manager): a
  // question would only block until the program is killed and the text lost.
  QObject::connect(&app, &CQuilleryApp::terminationRequested, &frame,
                   [&frame] { frame.CloseWithoutQuestions(); });
  frame.show();
  return app.exec();
}

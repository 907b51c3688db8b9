#include <QMainWindow>
#include <QString>

#include "app/CQuilleryApp.h"
#include "app/ResolveRoot.h"
#include "platform/QtMessageBox.h"

int main(int argc, char** argv) {
  if (auto exitCode = CQuilleryApp::HandleInfoRequest(argc, argv)) return *exitCode;
  CQuilleryApp app(argc, argv);
  QtMessageBox::Install();

  RootResolution root = ResolveRoot(app.commandLinePath, CQuilleryApp::CurrentDirectory());
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Quillery - ") +
                        QString::fromLocal8Bit(root.rootDirectory.data(),
                                               qsizetype(root.rootDirectory.size())));
  window.resize(800, 600);
  window.show();
  return app.exec();
}

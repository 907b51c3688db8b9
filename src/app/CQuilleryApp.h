#pragma once
// The application object: parses the command line and keeps the one path it
// takes from it. Ends the run cleanly when the system asks it to (SIGTERM,
// SIGINT, SIGHUP): the windows are closed as if the user had closed them.
#include <QApplication>
#include <string>
#include <vector>

#include "fs/PathStyle.h"

class QSocketNotifier;

class CQuilleryApp : public QApplication {
  Q_OBJECT

 public:
  // argc/argv as main() got them; Qt's own options are taken out first.
  CQuilleryApp(int& argc, char** argv);
  ~CQuilleryApp() override;

  // The first argument that is not a switch, or "" when there is none. A switch
  // begins with '-'; with the Windows flavour also with '/', which on Linux
  // begins an absolute path instead. Arguments are raw bytes, program name
  // excluded.
  static std::string ParseCommandLine(const std::vector<std::string>& arguments,
                                      PathStyle style = PathStyle::Native);

  // The arguments after the program name, as the bytes the system passed.
  static std::vector<std::string> RawArguments(int argc, char** argv);

  // The process's current directory ("." if it cannot be read, which keeps
  // every joined path relative to it).
  static std::string CurrentDirectory();

  std::string commandLinePath;

 private:
  void InstallTerminationHandler();
  void OnTerminationSignal();

  QSocketNotifier* signalNotifier_ = nullptr;
};

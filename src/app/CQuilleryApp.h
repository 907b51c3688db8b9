#pragma once
// The application object: parses the command line and keeps the one path it
// takes from it. Ends the run cleanly when the system asks it to (SIGTERM,
// SIGINT, SIGHUP). SIGINT closes the windows as if the user had closed them;
// SIGTERM and SIGHUP emit terminationRequested, whose receiver must close
// without asking (nobody may be there to answer). Before any receiver is
// there (a question or dialog of the start, before the main window), each of
// the three ends every dialog at once, and Terminated() tells the start to
// end.
#include <QApplication>
#include <iosfwd>
#include <optional>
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

  // The two switches that answer in the terminal instead of opening a window.
  enum class InfoRequest { None, Help, Version };

  // "--help" or "--version", whichever comes first among the arguments (program
  // name excluded); None when neither is there. Every other switch is ignored.
  static InfoRequest FindInfoRequest(const std::vector<std::string>& arguments);

  // Whether the arguments hold --choose: with no notebook named, ask for its
  // folder (the desktop entry starts the program so).
  static bool WantsChooser(const std::vector<std::string>& arguments);

  // The short usage printed by --help, and the line printed by --version
  // (product name and version from the version record).
  static std::string UsageText();
  static std::string VersionText();

  // Called first thing in main(), before any window or display exists: answers
  // --help and --version on standard output and gives the exit code (0, or 1
  // when the text could not be written); nullopt when the program is to start
  // normally. The second form writes to the streams given.
  static std::optional<int> HandleInfoRequest(int argc, char** argv);
  static std::optional<int> HandleInfoRequest(const std::vector<std::string>& arguments,
                                              std::ostream& out, std::ostream& err);

  // The arguments after the program name, as the bytes the system passed.
  static std::vector<std::string> RawArguments(int argc, char** argv);

  // The process's current directory ("." if it cannot be read, which keeps
  // every joined path relative to it).
  static std::string CurrentDirectory();

  // Qt's own Japanese texts (standard buttons, the font, file and progress
  // dialogs, the line editor's menu), whatever the locale: the program's own
  // interface is Japanese. qtbase_ja.qm from Qt's translations folder (Debian:
  // qt6-translations-l10n); false when it is not there. For the running
  // application, whichever it is.
  static bool LoadQtTranslation();

  std::string commandLinePath;
  bool chooseNotebook = false;

  // The signal that ended the start before the main window was there, or 0.
  int Terminated() const { return terminatedBy_; }

 signals:
  // SIGTERM or SIGHUP arrived: save what is modified and end, asking nothing.
  void terminationRequested();

 private:
  void InstallTerminationHandler();
  void OnTerminationSignal();

  QSocketNotifier* signalNotifier_ = nullptr;
  int terminatedBy_ = 0;
};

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

  // What the command line asks for (QCommandLineParser): the options
  // --choose, --help and --version, and one optional path, the first argument
  // that is no option (later ones are ignored); "--" ends the options. Any
  // other option is refused. An option begins with '-'; with the Windows
  // flavour also with '/', which on Linux begins an absolute path instead.
  // Arguments are raw bytes, program name excluded; the path keeps them.
  struct CommandLine {
    enum class Request { Start, Help, Version, Refused };
    Request request = Request::Start;
    std::string path;
    bool choose = false;  // with no notebook named, ask for its folder
    std::string refused;  // the option refused, as it was given
  };
  // qtOptionsLeft: Qt has not taken its own options out of the arguments yet
  // (no application object exists): every option with a single '-', and
  // Qt's own names written with "--", are left for Qt to take or leave.
  static CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                      bool qtOptionsLeft = false,
                                      PathStyle style = PathStyle::Native);

  // The short usage printed by --help, the line printed by --version
  // (product name and version from the version record), and the one line an
  // option refused gets on standard error.
  static std::string UsageText();
  static std::string VersionText();
  static std::string RefusalText(const std::string& option);

  // What a command line that does not start the program answers: the usage
  // or the version on out (exit code 0, or 1 when it could not be written),
  // a refused option on err (exit code 2); nullopt when the program starts.
  static std::optional<int> Answer(const CommandLine& commandLine, std::ostream& out,
                                   std::ostream& err);
  // Called first thing in main(), before any window or display exists, with
  // Qt's options still there. The second form writes to the streams given.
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

  // The command line once Qt has taken its own options out of it.
  CommandLine commandLine;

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

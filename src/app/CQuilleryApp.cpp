#include "app/CQuilleryApp.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QMetaMethod>
#include <QSocketNotifier>
#include <QTranslator>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/VersionInfo.h"
#include "platform/ModalDialog.h"

namespace {

// Self-pipe: the signal handler only writes a byte; the event loop reads it and
// closes the windows on the user-interface thread.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int sig) {
  int saved = errno;
  char byte = static_cast<char>(sig);
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

// Before the application object exists, Qt's own options are still among the
// arguments: any with a single '-', and these names (Qt's documented
// options), which Qt takes written with two dashes as well.
bool IsQtOption(const std::string& argument) {
  if (argument.size() > 1 && argument[0] == '-' && argument[1] != '-') return true;
  static constexpr std::string_view kQtNames[] = {
      "platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger",
      "qwindowgeometry", "qwindowicon", "qwindowtitle", "reverse", "session",
      "display", "geometry", "style", "stylesheet", "widgetcount"};
  std::string_view name = std::string_view(argument).substr(2);
  name = name.substr(0, name.find('='));
  return std::find(std::begin(kQtNames), std::end(kQtNames), name) != std::end(kQtNames);
}

}  // namespace

CQuilleryApp::CQuilleryApp(int& argc, char** argv) : QApplication(argc, argv) {
  // Lets the desktop match our windows to the installed desktop entry (its
  // icon and name), also on Wayland.
  setDesktopFileName(QStringLiteral("io.github.quillery.Quillery"));
  // QApplication has removed its own options (-platform, -style, ...) from argv
  // by now, so their values are not mistaken for the path.
  commandLine = ParseCommandLine(RawArguments(argc, argv));
  InstallTerminationHandler();
}

CQuilleryApp::~CQuilleryApp() {
  if (signalNotifier_ != nullptr) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);
    delete signalNotifier_;
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
  }
}

bool CQuilleryApp::LoadQtTranslation() {
  // Qt's own texts that follow the locale rather than a translation (the
  // kinds of files in the file dialogs, from the MIME database) speak the
  // program's language too.
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

CQuilleryApp::CommandLine CQuilleryApp::ParseCommandLine(
    const std::vector<std::string>& arguments, bool qtOptionsLeft, PathStyle style) {
  const QCommandLineOption choose(QStringLiteral("choose"));
  const QCommandLineOption help(QStringLiteral("help"));
  const QCommandLineOption version(QStringLiteral("version"));
  // Each byte one character (Latin-1), so that the path comes back as the
  // bytes it was given as, whatever its encoding.
  QStringList given{QStringLiteral("quillery")};
  std::string refused;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    QString text = QString::fromLatin1(argument.data(), qsizetype(argument.size()));
    const bool option = !optionsEnded && argument.size() > 1 &&
                        (argument[0] == '-' || (style == PathStyle::Windows && argument[0] == '/'));
    if (!optionsEnded && argument == "--") optionsEnded = true;
    if (option && argument != "--") {
      if (qtOptionsLeft && argument[0] == '-' && IsQtOption(argument)) continue;
      if (argument[0] == '/') text[0] = QLatin1Char('-');
      if (refused.empty() && argument != "--choose" && argument != "--help" && argument != "--version")
        refused = argument;
    }
    given << text;
  }
  QCommandLineParser parser;
  parser.addOptions({choose, help, version});
  parser.addPositionalArgument(QStringLiteral("path"), QString(), QStringLiteral("[path]"));
  CommandLine result;
  if (!parser.parse(given) || !refused.empty()) {
    result.request = CommandLine::Request::Refused;
    result.refused = refused;
    return result;
  }
  // --help and --version: whichever comes first.
  for (const QString& name : parser.optionNames()) {
    if (name == help.names().front()) {
      result.request = CommandLine::Request::Help;
      break;
    }
    if (name == version.names().front()) {
      result.request = CommandLine::Request::Version;
      break;
    }
  }
  result.choose = parser.isSet(choose);
  if (!parser.positionalArguments().isEmpty())
    result.path = parser.positionalArguments().front().toLatin1().toStdString();
  return result;
}

std::string CQuilleryApp::UsageText() {
  return "Usage: quillery [--choose] [NOTES-DIRECTORY | SETTINGS-FILE.qli]\n"
         "使い方: quillery [--choose] [ノートのディレクトリ | 設定ファイル.qli]\n"
         "\n"
         "Shows a directory of plain-text notes as a tree, with the selected note\n"
         "and the manuscript main.txt beside it. Without an argument the current\n"
         "directory is opened; a path ending in .qli names a settings file, and\n"
         "its directory is opened.\n"
         "ノートのディレクトリをツリーで表示し、選んだノートと原稿 main.txt を\n"
         "並べて編集します。引数がなければカレントディレクトリを開きます。\n"
         ".qli で終わるパスは設定ファイルで、そのディレクトリを開きます。\n"
         "A notebook already open in a window is brought to the front instead.\n"
         "すでにウィンドウで開いているノートは、そのウィンドウを前面に出します。\n"
         "\n"
         "  --choose   with no directory named, ask for it (the desktop menu's way)\n"
         "             ディレクトリの指定がなければ、フォルダを選ぶ画面で尋ねる\n"
         "  --help     print this help and exit / このヘルプを表示して終了\n"
         "  --version  print the version and exit / バージョンを表示して終了\n"
         "  --         no option follows (a folder whose name begins with -)\n"
         "             これより後はオプションではない (- で始まる名前のフォルダ)\n"
         "Any other option is refused (exit status 2). / ほかのオプションは受け付けない (終了状態 2)。\n";
}

std::string CQuilleryApp::VersionText() {
  return GetProductName() + " " + GetProductVersion() + "\n";
}

std::string CQuilleryApp::RefusalText(const std::string& option) {
  return "quillery: オプション " + option +
         " はありません。使い方は quillery --help で表示されます。\n";
}

std::optional<int> CQuilleryApp::HandleInfoRequest(int argc, char** argv) {
  return HandleInfoRequest(RawArguments(argc, argv), std::cout, std::cerr);
}

std::optional<int> CQuilleryApp::HandleInfoRequest(const std::vector<std::string>& arguments,
                                                   std::ostream& out, std::ostream& err) {
  return Answer(ParseCommandLine(arguments, true), out, err);
}

std::optional<int> CQuilleryApp::Answer(const CommandLine& commandLine, std::ostream& out,
                                        std::ostream& err) {
  using Request = CommandLine::Request;
  if (commandLine.request == Request::Start) return std::nullopt;
  // As command-line programs do: one line on standard error, status 2, and
  // nothing opened (the option's argument is not taken for the notebook).
  if (commandLine.request == Request::Refused) {
    err << RefusalText(commandLine.refused);
    err.flush();
    return 2;
  }
  out << (commandLine.request == Request::Help ? UsageText() : VersionText());
  out.flush();
  // A full disk or a closed pipe must not pass for a printed answer.
  if (!out) {
    err << "quillery: cannot write to standard output\n";
    return 1;
  }
  return 0;
}

std::vector<std::string> CQuilleryApp::RawArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

std::string CQuilleryApp::CurrentDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE || buffer.size() > (1u << 20)) return ".";
    buffer.resize(buffer.size() * 2);
  }
}

void CQuilleryApp::InstallTerminationHandler() {
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  signalNotifier_ = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read);
  connect(signalNotifier_, &QSocketNotifier::activated, this,
          &CQuilleryApp::OnTerminationSignal);
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

void CQuilleryApp::OnTerminationSignal() {
  char bytes[16];
  bool interactive = true;
  int last = 0;
  ssize_t n;
  while ((n = ::read(g_signalPipe[0], bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] != static_cast<char>(SIGINT)) interactive = false;
      last = static_cast<unsigned char>(bytes[i]);
    }
  }
  if (last == 0) return;
  if (!isSignalConnected(QMetaMethod::fromSignal(&CQuilleryApp::terminationRequested))) {
    // No main window yet: a question or dialog of the start is open, or about
    // to be. Nothing is there to lose, so whatever asks is ended at once and
    // the start ends instead of waiting for a click.
    terminatedBy_ = last;
    ModalDialog::EndAll();
    quit();
    return;
  }
  if (!interactive) {
    // SIGTERM and SIGHUP come when the session ends or the system shuts down:
    // nobody may be there to answer a question, and whoever sent the signal
    // kills the program soon after. The owner saves without asking.
    emit terminationRequested();
    return;
  }
  // Ctrl+C in the terminal: the user is at hand, so the same road as the
  // close box (its questions included); the program ends with the last window.
  closeAllWindows();
}

#include "app/CQuilleryApp.h"

#include <fcntl.h>
#include <unistd.h>

#include <QLibraryInfo>
#include <QLocale>
#include <QMetaMethod>
#include <QSocketNotifier>
#include <QTranslator>
#include <cerrno>
#include <csignal>
#include <iostream>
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

}  // namespace

CQuilleryApp::CQuilleryApp(int& argc, char** argv) : QApplication(argc, argv) {
  // Lets the desktop match our windows to the installed desktop entry (its
  // icon and name), also on Wayland.
  setDesktopFileName(QStringLiteral("io.github.quillery.Quillery"));
  // QApplication has removed its own options (-platform, -style, ...) from argv
  // by now, so their values are not mistaken for the path.
  const std::vector<std::string> arguments = RawArguments(argc, argv);
  commandLinePath = ParseCommandLine(arguments);
  chooseNotebook = WantsChooser(arguments);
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

std::string CQuilleryApp::ParseCommandLine(const std::vector<std::string>& arguments,
                                           PathStyle style) {
  for (const std::string& argument : arguments) {
    bool isSwitch = !argument.empty() &&
                    (argument.front() == '-' ||
                     (style == PathStyle::Windows && argument.front() == '/'));
    if (!isSwitch) return argument;
  }
  return {};
}

CQuilleryApp::InfoRequest CQuilleryApp::FindInfoRequest(
    const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--help") return InfoRequest::Help;
    if (argument == "--version") return InfoRequest::Version;
  }
  return InfoRequest::None;
}

bool CQuilleryApp::WantsChooser(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments)
    if (argument == "--choose") return true;
  return false;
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
         "  --version  print the version and exit / バージョンを表示して終了\n";
}

std::string CQuilleryApp::VersionText() {
  return GetProductName() + " " + GetProductVersion() + "\n";
}

std::optional<int> CQuilleryApp::HandleInfoRequest(int argc, char** argv) {
  return HandleInfoRequest(RawArguments(argc, argv), std::cout, std::cerr);
}

std::optional<int> CQuilleryApp::HandleInfoRequest(const std::vector<std::string>& arguments,
                                                   std::ostream& out, std::ostream& err) {
  const InfoRequest request = FindInfoRequest(arguments);
  if (request == InfoRequest::None) return std::nullopt;
  out << (request == InfoRequest::Help ? UsageText() : VersionText());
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

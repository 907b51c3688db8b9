#include "app/CQuilleryApp.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <vector>

namespace {

// Self-pipe: the signal handler only writes a byte; the event loop reads it and
// closes the windows on the user-interface thread.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

CQuilleryApp::CQuilleryApp(int& argc, char** argv) : QApplication(argc, argv) {
  // QApplication has removed its own options (-platform, -style, ...) from argv
  // by now, so their values are not mistaken for the path.
  commandLinePath = ParseCommandLine(RawArguments(argc, argv));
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
  while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
  }
  // The same road as the close box: each window's close handling runs (and
  // saves what it saves on closing); the program ends with the last window.
  closeAllWindows();
}

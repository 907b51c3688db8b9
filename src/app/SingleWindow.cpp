#include "app/SingleWindow.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <climits>
#include <cstdlib>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "platform/QtBytes.h"

namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "ok\n";

// "/notebook-" and 32 hexadecimal digits.
constexpr std::size_t kSocketNameLength = 42;

bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

std::string SingleWindow::PrivateSocketFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      runtime != nullptr && runtime[0] == '/' && IsPrivateFolder(runtime))
    return runtime;
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") +
                             "/quillery-" + std::to_string(geteuid());
  mkdir(folder.c_str(), 0700);
  if (IsPrivateFolder(folder)) return folder;
  // The temporary folder's name was taken (by another user, or as a link): the
  // data folder is the user's own. A socket's path must fit its address.
  const std::string data = Directory::OwnDataFolder("quillery/run");
  constexpr std::size_t kLongestSocket = sizeof(sockaddr_un::sun_path) - 1;
  if (!data.empty() && IsPrivateFolder(data) && data.size() + kSocketNameLength <= kLongestSocket)
    return data;
  return {};
}

SingleWindow::SingleWindow(const std::string& root, const std::string& currentDirectory,
                           const std::string& socketFolder) {
  std::string absolute =
      root.empty() || root[0] != '/' ? Path::Combine(currentDirectory, root) : root;
  // One notebook, one name, however it was reached (a link, "..", a
  // trailing separator).
  char real[PATH_MAX];
  if (realpath(absolute.c_str(), real) != nullptr) absolute = real;
  const std::string folder = socketFolder.empty() ? PrivateSocketFolder() : socketFolder;
  if (folder.empty()) return;
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray::fromStdString(absolute), QCryptographicHash::Sha256);
  socketPath_ = qtbytes::FromPath(folder) + QStringLiteral("/notebook-") +
                QString::fromLatin1(hash.toHex().left(32));
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleWindow::OnNewConnection);
}

SingleWindow::Outcome SingleWindow::Claim(int timeoutMs) {
  // Without a private folder there is nowhere safe to meet: every start opens.
  if (socketPath_.isEmpty()) return Outcome::First;
  const int lock = Lock();
  const auto unlock = qScopeGuard([lock] {
    if (lock >= 0) close(lock);
  });
  QDeadlineTimer deadline(timeoutMs);
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (socket.waitForConnected(timeoutMs)) {
    socket.write(kRequest);
    socket.flush();
    QByteArray answer;
    while (!answer.contains('\n') && !deadline.hasExpired() &&
           socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
      answer += socket.read(64);
    return answer == kAnswer ? Outcome::Raised : Outcome::NoAnswer;
  }
  if (socket.error() == QLocalSocket::SocketTimeoutError) return Outcome::NoAnswer;
  // Nobody listens (none started, or one ended without removing its socket):
  // this start takes the name.
  Listen();
  return Outcome::First;
}

int SingleWindow::Lock() const {
  const std::string path = qtbytes::ToPath(socketPath_) + ".lock";
  // A lock file is removed by the window that closes while it holds it; one
  // locked after that is a removed file, and the name's new one is taken.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat held {}, named {};
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino)
      return fd;
    close(fd);
  }
  return -1;
}

SingleWindow::~SingleWindow() {
  if (!server_.isListening()) return;
  const int lock = Lock();
  server_.close();
  if (lock >= 0) {
    unlink((qtbytes::ToPath(socketPath_) + ".lock").c_str());
    close(lock);
  }
}

void SingleWindow::TakeOver() {
  if (!socketPath_.isEmpty()) Listen();
}

void SingleWindow::Listen() {
  if (server_.isListening()) return;
  QLocalServer::removeServer(socketPath_);
  server_.listen(socketPath_);
}

void SingleWindow::OnNewConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      const QByteArray request = socket->read(64);
      if (request != kRequest) {
        socket->disconnectFromServer();
        return;
      }
      emit raiseRequested();
      socket->write(kAnswer);
      socket->flush();
      socket->disconnectFromServer();
    });
  }
}

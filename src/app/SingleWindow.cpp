#include "app/SingleWindow.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fs/Exceptions.h"
#include "fs/FileOps.h"
#include "fs/OpenFile.h"
#include "fs/Path.h"
#include "note/NoteIdentity.h"
#include "platform/QtBytes.h"

namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "ok\n";
// Answered "left top width height display\n": the display the window is on
// (one user may have several: another login, a virtual one), whose windows
// alone can cover each other.
constexpr char kWhere[] = "where\n";
constexpr char kSocketPrefix[] = "notebook-";

QByteArray Display() {
  QByteArray display = qgetenv("WAYLAND_DISPLAY");
  if (display.isEmpty()) display = qgetenv("DISPLAY");
  display.replace(' ', '_').replace('\n', '_');
  return display.isEmpty() ? QByteArrayLiteral("-") : display;
}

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
  Directory::CreatePrivateDirectories(folder);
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
                           const std::string& socketFolder)
    : display_(Display()) {
  std::string absolute =
      root.empty() || root[0] != '/' ? Path::Combine(currentDirectory, root) : root;
  // One notebook, one name, however it was reached (a link, "..", a
  // trailing separator, a bind mount): its folder's identity, else its real
  // path.
  if (std::string real = fs::RealPath(absolute); !real.empty()) absolute = std::move(real);
  const notebook::Identity identity = notebook::Identity::Of(absolute);
  const std::string name = identity.Known() ? identity.Key() : absolute;
  const std::string folder = socketFolder.empty() ? PrivateSocketFolder() : socketFolder;
  if (folder.empty()) return;
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray::fromStdString(name), QCryptographicHash::Sha256);
  socketFolder_ = qtbytes::FromPath(folder);
  socketPath_ = socketFolder_ + QLatin1Char('/') + QLatin1String(kSocketPrefix) +
                QString::fromLatin1(hash.toHex().left(32));
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &SingleWindow::OnNewConnection);
}

SingleWindow::Outcome SingleWindow::Claim(int timeoutMs) {
  // Without a private folder there is nowhere safe to meet: every start opens.
  if (socketPath_.isEmpty()) return Outcome::First;
  const fs::OpenFile lock = Lock();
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

fs::OpenFile SingleWindow::Lock() const {
  const std::string path = qtbytes::ToPath(socketPath_) + ".lock";
  // A lock file is removed by the window that closes while it holds it; one
  // locked after that is a removed file, and the name's new one is taken.
  for (int attempt = 0; attempt < 10; ++attempt) {
    fs::OpenFile file = fs::OpenFile::ForWriting(path, 0600);
    if (!file) return {};
    if (file.TryLock(fs::Lock::Exclusive, false) == 0 && file.Identity().SameContentsAs(FileIdentity::Of(path)))
      return file;
  }
  return {};
}

SingleWindow::~SingleWindow() {
  if (!server_.isListening()) return;
  const fs::OpenFile lock = Lock();
  server_.close();
  if (!lock) return;
  try {
    File::Delete(qtbytes::ToPath(socketPath_) + ".lock");
  } catch (const CException&) {
    // Left behind: the next window takes it over.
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
      if (request == kWhere && place) {
        const QRect at = place();
        socket->write(QByteArray::number(at.left()) + ' ' + QByteArray::number(at.top()) + ' ' +
                      QByteArray::number(at.width()) + ' ' + QByteArray::number(at.height()) + ' ' +
                      display_ + '\n');
        socket->flush();
        socket->disconnectFromServer();
        return;
      }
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

QList<QRect> SingleWindow::OtherWindows(int timeoutMs) const {
  QList<QRect> found;
  if (socketFolder_.isEmpty()) return found;
  const QDeadlineTimer deadline(timeoutMs);
  // Every window is asked first and then heard: one that does not answer
  // (stopped, busy) costs the time once, and the others' answers wait meanwhile.
  std::vector<std::unique_ptr<QLocalSocket>> asked;
  const QStringList names =
      QDir(socketFolder_).entryList({QLatin1String(kSocketPrefix) + QLatin1Char('*')}, QDir::System);
  for (const QString& name : names) {
    const QString path = socketFolder_ + QLatin1Char('/') + name;
    struct stat st {};
    if (path == socketPath_ || lstat(qtbytes::ToPath(path).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
      continue;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(path);
    if (!socket->waitForConnected(int(deadline.remainingTime()))) continue;
    socket->write(kWhere);
    socket->flush();
    asked.push_back(std::move(socket));
  }
  for (const auto& socket : asked) {
    QByteArray answer = socket->readAll();
    while (!answer.contains('\n') && socket->waitForReadyRead(int(deadline.remainingTime())))
      answer += socket->readAll();
    const QList<QByteArray> numbers = answer.trimmed().split(' ');
    if (!answer.endsWith('\n') || numbers.size() != 5 || numbers[4] != display_) continue;
    bool ok[4];
    const QRect at(numbers[0].toInt(&ok[0]), numbers[1].toInt(&ok[1]), numbers[2].toInt(&ok[2]),
                   numbers[3].toInt(&ok[3]));
    if (ok[0] && ok[1] && ok[2] && ok[3]) found.append(at);
  }
  return found;
}

QPoint SingleWindow::ClearOf(const QRect& wanted, const QList<QRect>& others, const QRect& available) {
  // About a title bar's height, as window managers step the windows they place.
  constexpr int kStep = 32;
  constexpr int kNear = 4;
  auto taken = [&others](const QPoint& corner) {
    for (const QRect& other : others)
      if (std::abs(other.left() - corner.x()) <= kNear && std::abs(other.top() - corner.y()) <= kNear)
        return true;
    return false;
  };
  // A window smaller than the screen that a step would take off it begins
  // again at the screen's corner; one as large as the screen steps anyway.
  const bool fits = !available.isEmpty() && wanted.width() < available.width() &&
                    wanted.height() < available.height();
  QPoint corner = wanted.topLeft();
  for (int tries = 0; tries < 64 && taken(corner); ++tries) {
    corner += QPoint(kStep, kStep);
    if (fits && !available.contains(QRect(corner, wanted.size()))) corner = available.topLeft();
  }
  return corner;
}

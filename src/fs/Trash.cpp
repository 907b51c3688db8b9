#include "fs/Trash.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>

#include "fs/AtomicFile.h"
#include "fs/Exceptions.h"
#include "fs/FileOps.h"
#include "fs/Path.h"

namespace Trash {
namespace {

std::optional<Places> g_testPlaces;

constexpr std::string_view kInfoSuffix = ".trashinfo";

std::string Parent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string joined = dir;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined.append(name);
  return joined;
}

// The device of the path, or of its nearest existing folder when it is still
// to be made.
std::optional<dev_t> DeviceOf(std::string path) {
  for (;;) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return st.st_dev;
    if (path == "/" || path.empty()) return std::nullopt;
    path = Parent(path);
  }
}

// A folder of ours: a real directory (no link), owned by us, writable.
bool IsOwnFolder(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         access(path.c_str(), W_OK | X_OK) == 0;
}

// Makes the trash's files/ and info/ where missing; whether both can take
// entries.
bool Prepare(const std::string& trash, bool makeParents) {
  if (makeParents)
    Directory::CreatePrivateDirectories(trash);
  else
    mkdir(trash.c_str(), 0700);
  if (!IsOwnFolder(trash)) return false;
  const std::string files = Join(trash, "files"), info = Join(trash, "info");
  mkdir(files.c_str(), 0700);
  mkdir(info.c_str(), 0700);
  return IsOwnFolder(files) && IsOwnFolder(info);
}

// The highest folder above start (a real path) on the same device: the top of
// its volume.
std::string VolumeTop(const std::string& start, dev_t device) {
  std::string top = start;
  while (top != "/") {
    const std::string up = Parent(top);
    struct stat st {};
    if (stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
    top = up;
  }
  return top;
}

// $top/.Trash/$uid when the administrator made $top/.Trash (a real directory
// with the sticky bit), else $top/.Trash-$uid.
std::string VolumeTrash(const std::string& top) {
  const std::string uid = std::to_string(geteuid());
  const std::string shared = Join(top, ".Trash");
  struct stat st {};
  if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0) {
    const std::string own = Join(shared, uid);
    if (Prepare(own, false)) return own;
  }
  const std::string own = Join(top, ".Trash-" + uid);
  return Prepare(own, false) ? own : std::string();
}

// The name in files/ for an entry called name: the name itself, else with a
// number before its extension; short enough that its information file's name
// fits the file system.
std::string Candidate(std::string_view name, int number) {
  constexpr std::size_t kMax = NAME_MAX - kInfoSuffix.size() - 8;
  std::string base(name);
  const std::size_t dot = base.find_last_of('.');
  std::string extension = dot != std::string::npos && dot > 0 ? base.substr(dot) : std::string();
  if (extension.size() > 16) extension.clear();
  std::string stem = base.substr(0, base.size() - extension.size());
  if (stem.size() + extension.size() > kMax) {
    std::size_t cut = kMax - extension.size();
    // Never inside a multibyte character.
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  if (number > 1) {
    stem.push_back('.');
    stem += std::to_string(number);
  }
  return stem + extension;
}

std::string InfoText(const std::string& pathValue) {
  char date[32] = {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + EncodePath(pathValue) + "\nDeletionDate=" + date + "\n";
}

Result MoveInto(const std::string& trash, const std::string& source, std::string_view name,
                const std::string& pathValue) {
  Result result;
  const std::string text = InfoText(pathValue);
  for (int number = 1; number < 10000; ++number) {
    const std::string entry = Candidate(name, number);
    const std::string info = Join(Join(trash, "info"), entry + std::string(kInfoSuffix));
    const std::string target = Join(Join(trash, "files"), entry);
    struct stat st {};
    if (lstat(target.c_str(), &st) == 0) continue;
    // The information file takes the name whole, or not at all: a name taken
    // meanwhile by another deleting program (or by a link) is left to it.
    AtomicFile::Options options;
    options.links = AtomicFile::Links::Refuse;
    options.replace = false;
    options.mode = 0600;
    try {
      AtomicFile::Write(info, text, options);
    } catch (const CFileException& e) {
      if (e.m_lOsError == EEXIST || e.m_lOsError == ELOOP) continue;
      result.error = int(e.m_lOsError);
      return result;  // NoTrash
    }
    if (rename(source.c_str(), target.c_str()) != 0) {
      result.error = errno;
      unlink(info.c_str());
      // Another file system after all: the trash cannot take it.
      if (result.error != EXDEV) result.outcome = Outcome::Failed;
      return result;
    }
    result.outcome = Outcome::Trashed;
    result.trashedPath = target;
    result.infoPath = info;
    return result;
  }
  result.error = EEXIST;
  return result;
}

}  // namespace

Places FromEnvironment() {
  Places places;
  if (const std::string data = Directory::DataHome(); !data.empty())
    places.home = Join(data, "Trash");
  return places;
}

void SetPlacesForTesting(const Places* places) {
  if (places != nullptr)
    g_testPlaces = *places;
  else
    g_testPlaces.reset();
}

Result MoveToTrash(std::string_view path) {
  return MoveToTrash(path, g_testPlaces ? *g_testPlaces : FromEnvironment());
}

Result MoveToTrash(std::string_view path, const Places& places) {
  Result result;
  std::string source(path);
  while (source.size() > 1 && source.back() == '/') source.pop_back();
  if (source.empty() || source[0] != '/' || source == "/" ||
      source.find('\0') != std::string::npos) {
    result.outcome = Outcome::Failed;
    result.error = EINVAL;
    return result;
  }
  struct stat st {};
  if (lstat(source.c_str(), &st) != 0) {
    result.outcome = Outcome::Failed;
    result.error = errno;
    return result;
  }
  const std::string name = Path::GetFileName(source);

  if (!places.home.empty() && DeviceOf(places.home) == st.st_dev && Prepare(places.home, true) &&
      DeviceOf(places.home) == st.st_dev)
    return MoveInto(places.home, source, name, source);
  if (!places.volumeTrashes) return result;

  // On its own volume the entry is named from the volume's top, through no
  // link: the top is found from the real folder it lies in.
  char real[PATH_MAX];
  if (realpath(Parent(source).c_str(), real) == nullptr) return result;
  const std::string parent(real);
  const std::string top = VolumeTop(parent, st.st_dev);
  const std::string trash = VolumeTrash(top);
  if (trash.empty()) return result;
  const std::string full = Join(parent, name);
  const std::string relative = top == "/" ? full.substr(1) : full.substr(top.size() + 1);
  return MoveInto(trash, source, name, relative);
}

std::string EncodePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(path.size());
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                       byte == '.' || byte == '~' || byte == '/';
    if (plain) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  }
  return encoded;
}

}  // namespace Trash

#include "fs/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "fs/Exceptions.h"
#include "fs/Fd.h"
#include "fs/OpenFile.h"

namespace AtomicFile {
namespace {

constexpr std::string_view kTempMark = ".quillery-";
constexpr std::string_view kTempEnd = ".tmp";

[[noreturn]] void Fail(int err, const std::string& path) {
  throw CFileException(CFileException::CauseFromErrno(err), err, path);
}

}  // namespace

// ".<name>.quillery-<pid>-<n>.tmp": hidden, so no listing shows a leftover, and
// recognisable with the process that wrote it. The name part is cut so that
// the whole stays within the longest name a file system takes.
std::string TemporaryName(std::string_view name) {
  static std::atomic<unsigned> counter{0};
  std::string temp = ".";
  temp.append(name.substr(0, 200));
  temp.append(kTempMark);
  temp.append(std::to_string(::getpid()));
  temp.push_back('-');
  temp.append(std::to_string(counter++));
  temp.append(kTempEnd);
  return temp;
}

namespace {

// Reads what the open file holds into bytes (reused: no allocation when it is
// large enough). Gives 0, or the error of a read that failed; status says
// whether it was read. The size may change after fstat: the file is read to
// its end, held to maxBytes all the way.
int ReadOpen(int fd, const struct stat& st, std::size_t maxBytes, std::string& bytes,
             ReadStatus& status) {
  bytes.clear();
  if (!S_ISREG(st.st_mode)) {
    status = ReadStatus::NotRegular;
    return 0;
  }
  if (st.st_size > 0 && static_cast<std::size_t>(st.st_size) > maxBytes) {
    status = ReadStatus::TooLarge;
    return 0;
  }
  status = ReadStatus::Ok;
  // One byte more than the size: reading it tells that the file grew.
  bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got > maxBytes) {
        bytes.clear();
        status = ReadStatus::TooLarge;
        return 0;
      }
      bytes.resize(std::min(std::max<std::size_t>(got * 2, 65536), maxBytes + 1));
    }
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      bytes.clear();
      return err;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return 0;
}

}  // namespace

void WriteAt(int dirFd, const std::string& name, const Producer& produce, const Options& options,
             const std::string& pathForErrors) {
  struct stat old {};
  const bool exists = ::fstatat(dirFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists) {
    if (!options.replace) Fail(EEXIST, pathForErrors);
    if (S_ISDIR(old.st_mode)) Fail(EISDIR, pathForErrors);
    // A named pipe or a device is no file of notes: it is never replaced.
    if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) Fail(EACCES, pathForErrors);
    // A file the user may not write stays as it is, even where the folder
    // would let us replace it.
    if (S_ISREG(old.st_mode) && ::faccessat(dirFd, name.c_str(), W_OK, 0) != 0)
      Fail(errno, pathForErrors);
  }

  // Beside the target, written, flushed, then given the target's name.
  int err = 0;
  fs::TempFile temp = fs::TempFile::Create(fs::OpenFolder::Dup(dirFd), name, 0666, false, &err);
  if (!temp) Fail(err, pathForErrors);
  const ByteSink sink = [&temp, &err](std::string_view bytes) {
    if (err == 0) err = temp.Write(bytes);
  };
  // Out of memory while the bytes were being made: the temporary file goes
  // with temp, nothing half-made is left.
  produce(sink);
  std::optional<mode_t> mode = options.mode;
  if (!mode && exists && S_ISREG(old.st_mode)) mode = old.st_mode;
  if (err == 0 && mode) err = temp.SetMode(*mode);
  if (err == 0 && options.flush) err = temp.Flush();
  if (err == 0) err = temp.Keep(name, options.replace, options.flush);
  if (err != 0) Fail(err, pathForErrors);
}

int WriteLinkAt(int dirFd, const std::string& name, const std::string& target, const Options& options) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = TemporaryName(name);
    if (::symlinkat(target.c_str(), dirFd, temp.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    const int err = fs::OpenFolder::Dup(dirFd).Rename(temp, name, options.replace);
    if (err != 0) ::unlinkat(dirFd, temp.c_str(), 0);
    return err;
  }
  return EEXIST;
}

void Write(const std::string& path, const Producer& produce, const Options& options) {
  if (path.empty() || path.find('\0') != std::string::npos) Fail(ENOENT, path);
  std::string target = path;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (options.links == Links::Refuse) Fail(ELOOP, path);
    // The link stays, its target gets the bytes (a dangling link's target is made).
    std::error_code ec;
    const auto resolved = std::filesystem::weakly_canonical(target, ec);
    if (ec) Fail(ec.value(), path);
    target = resolved.string();
  }
  std::string dir = ".";
  std::string name = target;
  if (const std::size_t slash = target.rfind('/'); slash != std::string::npos) {
    dir = slash == 0 ? "/" : target.substr(0, slash);
    name = target.substr(slash + 1);
  }
  if (name.empty()) Fail(EISDIR, path);
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() < 0) Fail(errno, path);
  WriteAt(dirFd.get(), name, produce, options, path);
}

void Write(const std::string& path, std::string_view bytes, const Options& options) {
  Write(path, [bytes](const ByteSink& sink) { sink(bytes); }, options);
}

ReadResult Read(const std::string& path, std::size_t maxBytes) {
  if (path.empty() || path.find('\0') != std::string::npos) Fail(ENOENT, path);
  // The folder first, then the name in it: what is read is the entry of that
  // folder, and the place says which folder and entry it was.
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".")
                          : slash == 0               ? std::string("/")
                                                     : path.substr(0, slash);
  // A path ending in a separator names the folder itself.
  const std::string name =
      slash == std::string::npos ? path : slash + 1 == path.size() ? std::string(".") : path.substr(slash + 1);
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() < 0) Fail(errno, path);
  struct stat folder {};
  struct stat entry {};
  if (::fstat(dirFd.get(), &folder) != 0) Fail(errno, path);
  const bool hasEntry = ::fstatat(dirFd.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
  // O_NONBLOCK: opening a named pipe would otherwise wait for a writer for good.
  Fd fd(::openat(dirFd.get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    // A socket cannot be opened at all: it is no regular file either.
    if (errno == ENXIO) return {ReadStatus::NotRegular, {}, {}, {}};
    Fail(errno, path);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) Fail(errno, path);
  ReadResult result;
  result.identity = FileIdentity::FromStat(st);
  result.place = FilePlace::From(
      folder, hasEntry ? &entry : nullptr,
      hasEntry && S_ISLNK(entry.st_mode) ? FilePlace::LinkTargetAt(dirFd.get(), name) : std::string());
  if (const int err = ReadOpen(fd.get(), st, maxBytes, result.bytes, result.status); err != 0)
    Fail(err, path);
  return result;
}

Fd OpenFolder(const std::string& path) { return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

bool ReadInFolder(int dirFd, const std::string& name, std::size_t maxBytes, std::string& into,
                  ReadStatus& status, FileIdentity* identity) {
  Fd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
    into.clear();
    status = ReadStatus::NotRegular;
    return fd.get() < 0 && errno == ENXIO;  // a socket: no regular file, no failure
  }
  if (identity != nullptr) *identity = FileIdentity::FromStat(st);
  // A size of 0 may be a file whose size is known only by reading it.
  if (st.st_size == 0) return ReadOpen(fd.get(), st, maxBytes, into, status) == 0;
  if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > maxBytes) {
    into.clear();
    status = S_ISREG(st.st_mode) ? ReadStatus::TooLarge : ReadStatus::NotRegular;
    return true;
  }
  // The file as it was when it was opened: a reader of many files takes each
  // as a snapshot, without the second call per file that would tell it grew.
  status = ReadStatus::Ok;
  const auto size = static_cast<std::size_t>(st.st_size);
  into.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd.get(), into.data() + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      into.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  into.resize(got);
  return true;
}

int ReadFrom(int fd, std::size_t maxBytes, std::string& into, ReadStatus& status, FileIdentity* identity) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (identity != nullptr) *identity = FileIdentity::FromStat(st);
  if (::lseek(fd, 0, SEEK_SET) < 0 && S_ISREG(st.st_mode)) return errno;
  return ReadOpen(fd, st, maxBytes, into, status);
}

bool IsTemporaryName(std::string_view name, pid_t* writer) {
  if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTempEnd)) return false;
  name.remove_suffix(kTempEnd.size());
  const std::size_t dash = name.rfind('-');
  if (dash == std::string_view::npos || dash + 1 == name.size()) return false;
  for (char c : name.substr(dash + 1))
    if (c < '0' || c > '9') return false;
  const std::size_t mark = name.rfind(kTempMark, dash);
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view digits = name.substr(mark + kTempMark.size(), dash - mark - kTempMark.size());
  pid_t pid = 0;
  const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (digits.empty() || parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() ||
      pid <= 0)
    return false;
  if (writer != nullptr) *writer = pid;
  return true;
}

bool RemoveIfLeftover(int dirFd, const char* name) {
  pid_t writer = 0;
  if (!IsTemporaryName(name, &writer)) return false;
  // A save of this process, or of another one still running (a second window
  // on the notebook), may be under way: only the files of ended processes go.
  if (writer == ::getpid()) return false;
  if (::kill(writer, 0) == 0 || errno != ESRCH) return false;
  struct stat st {};
  if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::unlinkat(dirFd, name, 0) == 0;
}

}  // namespace AtomicFile

#include "fs/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "fs/Exceptions.h"
#include "fs/Path.h"

namespace {

// An owned file descriptor, closed on every way out (File::Delete inside a
// tree walk raises).
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// A path for the system calls. A name with a NUL byte in it would be cut short
// by the system and name another entry, so it is refused.
bool ToSystemPath(std::string_view path, std::string& out) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return false;
  out.assign(path);
  return true;
}

// Trailing separators off ("/" stays): "link/" would make the system follow the
// link even where we ask it not to.
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Directory part and name of a native path, for opening the directory a file
// lives in.
void SplitParent(const std::string& path, std::string& dir, std::string& name) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir = ".";
    name = path;
  } else {
    dir = slash == 0 ? std::string("/") : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

// The status of exactly this path. A path ending with the separator names no
// entry (as the system's own search for an exact name finds none).
bool StatExact(std::string_view path, struct stat& st) {
  std::string p;
  if (!ToSystemPath(path, p) || p.back() == '/') return false;
  return stat(p.c_str(), &st) == 0;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A new, empty, hidden temporary file in dirFd (its name begins with '.', so a
// leftover never shows in a listing).
int CreateTempAt(int dirFd, std::string& name) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = ".quillery-" + std::to_string(getpid()) + "-" +
           std::to_string(static_cast<unsigned long>(std::time(nullptr))) + "-" +
           std::to_string(++counter) + ".tmp";
    const int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Moves the finished temporary file onto its name. Without overwrite an
// existing entry of that name is never replaced, not even by a race.
bool CommitTempAt(int dirFd, const std::string& temp, const char* name, bool overwrite) {
  if (overwrite) return renameat(dirFd, temp.c_str(), dirFd, name) == 0;
  if (linkat(dirFd, temp.c_str(), dirFd, name, 0) == 0) {
    unlinkat(dirFd, temp.c_str(), 0);
    return true;
  }
  if (errno == EEXIST) return false;
#ifdef RENAME_NOREPLACE
  // A file system without hard links.
  if (renameat2(dirFd, temp.c_str(), dirFd, name, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  struct stat st {};
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return false;
  return renameat(dirFd, temp.c_str(), dirFd, name) == 0;
}

// Copies a regular file's content and permission bits to dstName in dstDirFd,
// through a temporary file there, so a failed copy never leaves a half-written
// target. srcFlags decide whether a link as source is followed. flush: the data
// reaches the disk before the file takes its name (a move deletes the source
// next).
bool CopyFileAt(int srcDirFd, const char* srcName, int srcFlags, int dstDirFd,
                const char* dstName, bool overwrite, bool flush) {
  struct stat existing {};
  if (!overwrite && fstatat(dstDirFd, dstName, &existing, AT_SYMLINK_NOFOLLOW) == 0)
    return false;
  // O_NONBLOCK: a FIFO among the notes must not hang the copy.
  Fd in(openat(srcDirFd, srcName, O_RDONLY | O_CLOEXEC | O_NONBLOCK | srcFlags));
  if (!in) return false;
  struct stat st {};
  if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::string temp;
  Fd out(CreateTempAt(dstDirFd, temp));
  if (!out) return false;
  bool ok = true;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(in.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!WriteAll(out.get(), buffer, static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  ok = ok && fchmod(out.get(), st.st_mode & 0777) == 0;
  if (ok && flush) ok = fsync(out.get()) == 0;
  ok = close(out.release()) == 0 && ok;
  ok = ok && CommitTempAt(dstDirFd, temp, dstName, overwrite);
  if (!ok) unlinkat(dstDirFd, temp.c_str(), 0);
  return ok;
}

bool CopyFilePath(const std::string& src, const std::string& dst, bool overwrite, bool flush) {
  std::string dir, name;
  SplitParent(dst, dir, name);
  if (name.empty()) return false;
  Fd dirFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd) return false;
  return CopyFileAt(AT_FDCWD, src.c_str(), 0, dirFd.get(), name.c_str(), overwrite, flush);
}

// One directory's entries for the tree walks: a snapshot taken before anything
// changes, dot-names skipped, sorted into the same two groups the listing shows
// (a link to a directory with the directories), each link marked so the walk
// never goes through it.
struct WalkEntry {
  std::string name;
  bool isLink;
};
struct WalkListing {
  std::vector<WalkEntry> directories;
  std::vector<WalkEntry> files;
};

WalkListing ListAt(int dirFd) {
  WalkListing result;
  const int own = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return result;
  DIR* dir = fdopendir(own);
  if (dir == nullptr) {
    close(own);
    return result;
  }
  rewinddir(dir);
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.') continue;
    bool isLink = entry->d_type == DT_LNK;
    bool isDirectory = entry->d_type == DT_DIR;
    struct stat st {};
    if (entry->d_type == DT_UNKNOWN && fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      isLink = S_ISLNK(st.st_mode);
      isDirectory = S_ISDIR(st.st_mode);
    }
    if (isLink) isDirectory = fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    (isDirectory ? result.directories : result.files).push_back({name, isLink});
  }
  closedir(dir);
  return result;
}

int OpenSubdirectoryAt(int dirFd, const char* name) {
  // O_NOFOLLOW: a directory swapped for a link after the listing is not entered.
  return openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Deletes what dirFd holds, subdirectories first, then files. A link is
// removed, never entered. A file that cannot be deleted raises at once with its
// full path; what was deleted stays deleted, the rest stays.
void DeleteContentsAt(int dirFd, const std::string& dirPath, const Directory::Progress& progress) {
  const WalkListing listing = ListAt(dirFd);
  for (const WalkEntry& entry : listing.directories) {
    if (progress) progress(entry.name);
    if (entry.isLink) {
      unlinkat(dirFd, entry.name.c_str(), 0);
      continue;
    }
    {
      Fd sub(OpenSubdirectoryAt(dirFd, entry.name.c_str()));
      if (sub) DeleteContentsAt(sub.get(), Path::Combine(dirPath, entry.name), progress);
    }
    unlinkat(dirFd, entry.name.c_str(), AT_REMOVEDIR);  // not empty: stays, quietly
  }
  for (const WalkEntry& entry : listing.files) {
    if (progress) progress(entry.name);
    if (unlinkat(dirFd, entry.name.c_str(), 0) != 0) {
      const int err = errno;
      throw CFileException(CFileException::CauseFromErrno(err), err,
                           Path::Combine(dirPath, entry.name));
    }
  }
}

// A link in the source is copied as a link with the same target text, the way
// "cp -R" does; nothing is read through it.
void CopyLinkAt(int srcDirFd, int dstDirFd, const char* name, bool replace) {
  std::vector<char> target(4096);
  for (;;) {
    const ssize_t n = readlinkat(srcDirFd, name, target.data(), target.size());
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      break;
    }
    target.resize(target.size() * 2);
  }
  target.push_back('\0');
  if (!replace) {
    symlinkat(target.data(), dstDirFd, name);
    return;
  }
  std::string temp;
  {
    Fd placeholder(CreateTempAt(dstDirFd, temp));
    if (!placeholder) return;
  }
  unlinkat(dstDirFd, temp.c_str(), 0);
  if (symlinkat(target.data(), dstDirFd, temp.c_str()) != 0) return;
  if (renameat(dstDirFd, temp.c_str(), dstDirFd, name) != 0) unlinkat(dstDirFd, temp.c_str(), 0);
}

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Copies what srcFd holds into dstFd: each subdirectory completely, then the
// files. A subdirectory whose name is taken in the target by anything but a
// directory is skipped with its contents. `destination` is the top target: met
// inside the source, it is not copied into itself.
void CopyContentsAt(int srcFd, int dstFd, const struct stat& destination,
                    const Directory::Progress& progress) {
  const WalkListing listing = ListAt(srcFd);
  for (const WalkEntry& entry : listing.directories) {
    const char* name = entry.name.c_str();
    if (progress) progress(entry.name);
    if (entry.isLink) {
      CopyLinkAt(srcFd, dstFd, name, false);
      continue;
    }
    Fd src(OpenSubdirectoryAt(srcFd, name));
    struct stat st {};
    if (!src || fstat(src.get(), &st) != 0 || SameEntry(st, destination)) continue;
    struct stat taken {};
    if (fstatat(dstFd, name, &taken, AT_SYMLINK_NOFOLLOW) != 0) mkdirat(dstFd, name, 0777);
    // A link in the target is not written through either.
    Fd dst(OpenSubdirectoryAt(dstFd, name));
    if (dst) CopyContentsAt(src.get(), dst.get(), destination, progress);
  }
  for (const WalkEntry& entry : listing.files) {
    if (progress) progress(entry.name);
    if (entry.isLink)
      CopyLinkAt(srcFd, dstFd, entry.name.c_str(), true);
    else
      CopyFileAt(srcFd, entry.name.c_str(), O_NOFOLLOW, dstFd, entry.name.c_str(), true, false);
  }
}

}  // namespace

namespace Directory {

bool Exists(std::string_view path) {
  struct stat st {};
  return StatExact(path, st) && S_ISDIR(st.st_mode);
}

void CreateDirectory(std::string_view path) {
  std::string p;
  if (ToSystemPath(path, p)) mkdir(p.c_str(), 0777);
}

void Move(std::string_view src, std::string_view dst) { File::Move(src, dst); }

void Delete(std::string_view path, bool recursive, const Progress& progress) {
  std::string p;
  if (!ToSystemPath(path, p)) return;
  p = WithoutTrailingSeparators(std::move(p));
  struct stat st {};
  if (lstat(p.c_str(), &st) != 0) return;
  if (S_ISLNK(st.st_mode)) {
    // The link goes, never what it points to.
    unlink(p.c_str());
    return;
  }
  if (recursive) {
    Fd dir(open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir) DeleteContentsAt(dir.get(), std::string(path), progress);
  }
  rmdir(p.c_str());
}

void CopyContents(std::string_view srcDir, std::string_view dstDir, const Progress& progress) {
  if (!Exists(srcDir) || !Exists(dstDir)) return;
  const std::string src(srcDir), dst(dstDir);
  Fd srcFd(open(src.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Fd dstFd(open(dst.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat destination {};
  if (!srcFd || !dstFd || fstat(dstFd.get(), &destination) != 0) return;
  CopyContentsAt(srcFd.get(), dstFd.get(), destination, progress);
}

}  // namespace Directory

namespace File {

bool Exists(std::string_view path) {
  struct stat st {};
  return StatExact(path, st) && !S_ISDIR(st.st_mode);
}

void Create(std::string_view path) {
  std::string p;
  if (!ToSystemPath(path, p)) return;
  const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd >= 0) close(fd);
}

void Copy(std::string_view src, std::string_view dst, bool overwrite) {
  std::string s, d;
  if (ToSystemPath(src, s) && ToSystemPath(dst, d)) CopyFilePath(s, d, overwrite, false);
}

void Move(std::string_view src, std::string_view dst) {
  std::string s, d;
  if (!ToSystemPath(src, s) || !ToSystemPath(dst, d)) return;
  struct stat st {};
  if (lstat(s.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // A directory never replaces an existing entry (rename() would replace an
    // empty directory).
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, s.c_str(), AT_FDCWD, d.c_str(), RENAME_NOREPLACE) == 0 ||
        (errno != EINVAL && errno != ENOSYS))
      return;
#endif
    struct stat taken {};
    if (lstat(d.c_str(), &taken) == 0 || errno != ENOENT) return;
    rename(s.c_str(), d.c_str());
    return;
  }
  if (rename(s.c_str(), d.c_str()) == 0 || errno != EXDEV) return;
  // Another file system: copy, flushed to disk, then delete the source. Only
  // a complete copy lets the source go.
  if (S_ISREG(st.st_mode) && CopyFilePath(s, d, true, true)) unlink(s.c_str());
}

void Delete(std::string_view path) {
  std::string p;
  if (!ToSystemPath(path, p)) {
    throw CFileException(path.empty() ? CFileException::fileNotFound : CFileException::badPath,
                         path.empty() ? ENOENT : EINVAL, std::string(path));
  }
  if (unlink(p.c_str()) != 0) {
    const int err = errno;
    throw CFileException(CFileException::CauseFromErrno(err), err, p);
  }
}

DateTime GetLastWriteTime(std::string_view path) {
  struct stat st {};
  if (!StatExact(path, st)) return DateTime();  // 30 December 1899, valid
  std::tm local{};
  const std::time_t seconds = st.st_mtime;
  if (localtime_r(&seconds, &local) == nullptr) return DateTime::FromValue(0.0, DateTime::invalid);
  return DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
}

}  // namespace File

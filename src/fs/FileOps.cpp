#include "fs/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fs/AtomicFile.h"
#include "fs/Exceptions.h"
#include "fs/Fd.h"
#include "fs/Path.h"

namespace {

// An owned file descriptor, closed on every way out (File::Delete inside a
// tree walk raises).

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
    dir.assign(1, '.');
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

// Copies a regular file's content and permission bits to dstName in dstDirFd,
// through the one writer, so a failed copy never leaves a half-written target
// and a read-only target is never replaced. srcFlags decide whether a link as
// source is followed. flush: the data reaches the disk before the file takes
// its name (a move deletes the source next). Gives 0 or the error.
int CopyFileAt(int srcDirFd, const char* srcName, int srcFlags, int dstDirFd,
               const std::string& dstName, bool overwrite, bool flush,
               const std::string& dstPath, bool* atSource = nullptr) {
  // Which side refused: the source (unreadable, no file) or the target.
  bool sourceSide = true;
  const auto side = [&](int err) {
    if (atSource != nullptr) *atSource = sourceSide;
    return err;
  };
  // O_NONBLOCK: a FIFO among the notes must not hang the copy.
  Fd in(openat(srcDirFd, srcName, O_RDONLY | O_CLOEXEC | O_NONBLOCK | srcFlags));
  if (!in) return side(errno);
  struct stat st {};
  if (fstat(in.get(), &st) != 0) return side(errno);
  if (!S_ISREG(st.st_mode)) return side(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
  AtomicFile::Options options;
  options.replace = overwrite;
  options.flush = flush;
  options.mode = st.st_mode & 0777;
  int readError = 0;
  try {
    AtomicFile::WriteAt(
        dstDirFd, dstName,
        [&](const AtomicFile::ByteSink& sink) {
          char buffer[65536];
          for (;;) {
            const ssize_t n = read(in.get(), buffer, sizeof buffer);
            if (n < 0) {
              if (errno == EINTR) continue;
              readError = errno;
              // Nothing half-read takes the target's name.
              throw CFileException(CFileException::CauseFromErrno(readError), readError, dstPath);
            }
            if (n == 0) break;
            sink(std::string_view(buffer, static_cast<std::size_t>(n)));
          }
        },
        options, dstPath);
  } catch (const CFileException& e) {
    sourceSide = readError != 0;
    return side(readError != 0 ? readError : static_cast<int>(e.m_lOsError));
  }
  return 0;
}

int CopyFilePath(const std::string& src, const std::string& dst, bool overwrite, bool flush) {
  std::string dir, name;
  SplitParent(dst, dir, name);
  if (name.empty()) return EISDIR;
  Fd dirFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dirFd) return errno;
  return CopyFileAt(AT_FDCWD, src.c_str(), 0, dirFd.get(), name, overwrite, flush, dst);
}

// One directory's entries for the tree walks: a snapshot taken before anything
// changes, dot-names skipped (our own leftovers removed), sorted into the same
// two groups the listing shows (a link to a directory with the directories),
// each link marked so the walk never goes through it. hidden: whether names
// beginning with '.' were met (they are never deleted or copied).
struct WalkEntry {
  std::string name;
  bool isLink;
};
struct WalkListing {
  std::vector<WalkEntry> directories;
  std::vector<WalkEntry> files;
  int error = 0;  // the directory could not be read
  bool hidden = false;
};

WalkListing ListAt(int dirFd) {
  WalkListing result;
  const int own = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    result.error = errno;
    return result;
  }
  DIR* dir = fdopendir(own);
  if (dir == nullptr) {
    result.error = errno;
    close(own);
    return result;
  }
  rewinddir(dir);
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.') {
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 &&
          !AtomicFile::RemoveIfLeftover(dirFd, name))
        result.hidden = true;
      continue;
    }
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

// Whether a regular file in dirFd may be written by the user: a read-only note
// is neither deleted nor replaced (the save rule of the notes).
int RefuseReadOnlyAt(int dirFd, const char* name) {
  struct stat st {};
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return 0;
  return faccessat(dirFd, name, W_OK, 0) == 0 ? 0 : errno;
}

[[noreturn]] void Raise(int err, const std::string& path) {
  throw CFileException(CFileException::CauseFromErrno(err), err, path);
}

// Deletes what dirFd holds, subdirectories first, then files. A link is
// removed, never entered. A file that cannot be deleted (a read-only one among
// them) raises at once with its full path; what was deleted stays deleted, the
// rest stays. A directory that keeps hidden entries stays, quietly: the caller
// finds it on disk afterwards.
void DeleteContentsAt(int dirFd, const std::string& dirPath, const Directory::Progress& progress) {
  const WalkListing listing = ListAt(dirFd);
  if (listing.error != 0) Raise(listing.error, dirPath);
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
    int err = entry.isLink ? 0 : RefuseReadOnlyAt(dirFd, entry.name.c_str());
    if (err == 0 && unlinkat(dirFd, entry.name.c_str(), 0) != 0) err = errno;
    if (err != 0) Raise(err, Path::Combine(dirPath, entry.name));
  }
}

// A link in the source is copied as a link with the same target text, the way
// "cp -R" does; nothing is read through it. Gives 0 or the error.
int CopyLinkAt(int srcDirFd, const char* srcName, int dstDirFd, const char* name, bool replace,
               bool* atSource = nullptr) {
  if (atSource != nullptr) *atSource = true;
  std::vector<char> target(4096);
  for (;;) {
    const ssize_t n = readlinkat(srcDirFd, srcName, target.data(), target.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      break;
    }
    target.resize(target.size() * 2);
  }
  if (atSource != nullptr) *atSource = false;
  if (replace)
    if (const int err = RefuseReadOnlyAt(dstDirFd, name); err != 0) return err;
  AtomicFile::Options options;
  options.replace = replace;
  return AtomicFile::WriteLinkAt(dstDirFd, name, std::string(target.data(), target.size()), options);
}

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Copies what srcFd holds into dstFd: each subdirectory completely, then the
// files. A subdirectory whose name is taken in the target by anything but a
// directory is skipped with its contents. `destination` is the top target: met
// inside the source, it is not copied into itself. Whatever is not copied is
// added to `failures` and the copy goes on with the rest.
void CopyContentsAt(int srcFd, int dstFd, const std::string& srcPath, const std::string& dstPath,
                    const struct stat& destination, const Directory::Progress& progress,
                    std::vector<Directory::CopyFailure>& failures) {
  const WalkListing listing = ListAt(srcFd);
  if (listing.error != 0) {
    failures.push_back({srcPath, listing.error});
    return;
  }
  for (const WalkEntry& entry : listing.directories) {
    const char* name = entry.name.c_str();
    const std::string from = Path::Combine(srcPath, entry.name);
    const std::string to = Path::Combine(dstPath, entry.name);
    if (progress) progress(entry.name);
    if (entry.isLink) {
      bool atSource = false;
      if (const int err = CopyLinkAt(srcFd, name, dstFd, name, false, &atSource);
          err != 0 && err != EEXIST)
        failures.push_back({atSource ? from : to, err});
      continue;
    }
    Fd src(OpenSubdirectoryAt(srcFd, name));
    struct stat st {};
    if (!src || fstat(src.get(), &st) != 0) {
      failures.push_back({from, errno});
      continue;
    }
    if (SameEntry(st, destination)) continue;
    struct stat taken {};
    if (fstatat(dstFd, name, &taken, AT_SYMLINK_NOFOLLOW) != 0 && mkdirat(dstFd, name, 0777) != 0) {
      failures.push_back({to, errno});
      continue;
    }
    // A link in the target is not written through either.
    Fd dst(OpenSubdirectoryAt(dstFd, name));
    if (!dst) {
      failures.push_back({to, errno == ELOOP || errno == ENOTDIR ? EEXIST : errno});
      continue;
    }
    CopyContentsAt(src.get(), dst.get(), from, to, destination, progress, failures);
  }
  for (const WalkEntry& entry : listing.files) {
    if (progress) progress(entry.name);
    const std::string to = Path::Combine(dstPath, entry.name);
    bool atSource = false;
    const int err =
        entry.isLink
            ? CopyLinkAt(srcFd, entry.name.c_str(), dstFd, entry.name.c_str(), true, &atSource)
            : CopyFileAt(srcFd, entry.name.c_str(), O_NOFOLLOW, dstFd, entry.name, true, false, to,
                         &atSource);
    // The file that failed, on the side that failed: a source that could not
    // be read, or a target that refused (read-only, a full disk).
    if (err != 0) failures.push_back({atSource ? Path::Combine(srcPath, entry.name) : to, err});
  }
}

}  // namespace

namespace Directory {

bool Exists(std::string_view path) {
  struct stat st {};
  return StatExact(path, st) && S_ISDIR(st.st_mode);
}

int CreateDirectory(std::string_view path) {
  std::string p;
  if (!ToSystemPath(path, p)) return ENOENT;
  return mkdir(p.c_str(), 0777) == 0 ? 0 : errno;
}

std::string DataHome() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
    return data;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return std::string(home) + "/.local/share";
  // No HOME (a service, a bare environment): the user's home as the system
  // knows it, never a folder that someone else could have made, such as one
  // under /tmp.
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/' && std::strcmp(found->pw_dir, "/") != 0)
    return std::string(found->pw_dir) + "/.local/share";
  return {};
}

std::string OwnDataFolder(std::string_view relative) {
  std::string folder = DataHome();
  if (folder.empty() || relative.empty() || relative.front() == '/') return {};
  CreatePrivateDirectories(folder);
  // From the data folder down, every folder of ours is made private, and one
  // found there is used only when it is a real folder of this user: never a
  // link to elsewhere, never a folder another user made for us to write into.
  for (std::size_t start = 0; start < relative.size();) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view part = relative.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == "." || part == "..") return {};
    folder += '/';
    folder.append(part);
    mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
      return {};
  }
  return folder;
}

void CreatePrivateDirectories(std::string_view path) {
  std::string p;
  if (!ToSystemPath(path, p)) return;
  for (std::size_t slash = p.find('/', 1);; slash = p.find('/', slash + 1)) {
    mkdir((slash == std::string::npos ? p : p.substr(0, slash)).c_str(), 0700);
    if (slash == std::string::npos) return;
  }
}

int Move(std::string_view src, std::string_view dst) { return File::Move(src, dst); }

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

bool HoldsHiddenEntries(std::string_view path) {
  std::string p;
  if (!ToSystemPath(path, p)) return false;
  struct Walk {
    static bool Holds(int dirFd) {
      const WalkListing listing = ListAt(dirFd);
      if (listing.hidden) return true;
      for (const WalkEntry& entry : listing.directories) {
        if (entry.isLink) continue;
        Fd sub(OpenSubdirectoryAt(dirFd, entry.name.c_str()));
        if (sub && Holds(sub.get())) return true;
      }
      return false;
    }
  };
  Fd dir(open(WithoutTrailingSeparators(p).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return dir && Walk::Holds(dir.get());
}

std::string FirstReadOnlyNote(std::string_view path) {
  std::string p;
  if (!ToSystemPath(path, p)) return {};
  struct Walk {
    static std::string Find(int dirFd, const std::string& dirPath) {
      const WalkListing listing = ListAt(dirFd);
      for (const WalkEntry& entry : listing.files)
        if (!entry.isLink && RefuseReadOnlyAt(dirFd, entry.name.c_str()) != 0)
          return Path::Combine(dirPath, entry.name);
      for (const WalkEntry& entry : listing.directories) {
        if (entry.isLink) continue;
        Fd sub(OpenSubdirectoryAt(dirFd, entry.name.c_str()));
        if (!sub) continue;
        if (std::string found = Find(sub.get(), Path::Combine(dirPath, entry.name)); !found.empty())
          return found;
      }
      return {};
    }
  };
  p = WithoutTrailingSeparators(std::move(p));
  Fd dir(open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return dir ? Walk::Find(dir.get(), p) : std::string();
}

std::vector<CopyFailure> CopyContents(std::string_view srcDir, std::string_view dstDir,
                                      const Progress& progress) {
  std::vector<CopyFailure> failures;
  if (!Exists(srcDir) || !Exists(dstDir)) return failures;
  const std::string src(srcDir), dst(dstDir);
  Fd srcFd(open(src.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!srcFd) {
    failures.push_back({src, errno});
    return failures;
  }
  Fd dstFd(open(dst.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat destination {};
  if (!dstFd || fstat(dstFd.get(), &destination) != 0) {
    failures.push_back({dst, errno});
    return failures;
  }
  CopyContentsAt(srcFd.get(), dstFd.get(), src, dst, destination, progress, failures);
  return failures;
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

int CreateNew(std::string_view path) {
  std::string p;
  if (!ToSystemPath(path, p)) return ENOENT;
  // O_EXCL: never through a link (not even a dangling one), never an existing file.
  const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                      0666);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

int Copy(std::string_view src, std::string_view dst, bool overwrite) {
  std::string s, d;
  if (!ToSystemPath(src, s) || !ToSystemPath(dst, d)) return ENOENT;
  return CopyFilePath(s, d, overwrite, false);
}

bool IsLink(std::string_view path) {
  std::string p;
  struct stat st {};
  return ToSystemPath(path, p) && lstat(WithoutTrailingSeparators(p).c_str(), &st) == 0 &&
         S_ISLNK(st.st_mode);
}

int CopyLink(std::string_view src, std::string_view dst, bool overwrite) {
  std::string s, d;
  if (!ToSystemPath(src, s) || !ToSystemPath(dst, d)) return ENOENT;
  std::string srcDir, srcName, dstDir, dstName;
  SplitParent(WithoutTrailingSeparators(s), srcDir, srcName);
  SplitParent(WithoutTrailingSeparators(d), dstDir, dstName);
  Fd from(open(srcDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Fd to(open(dstDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!from || !to) return errno;
  return CopyLinkAt(from.get(), srcName.c_str(), to.get(), dstName.c_str(), overwrite);
}

int Move(std::string_view src, std::string_view dst) {
  std::string s, d;
  if (!ToSystemPath(src, s) || !ToSystemPath(dst, d)) return ENOENT;
  struct stat st {};
  if (lstat(s.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) {
    // A directory never replaces an existing entry (rename() would replace an
    // empty directory).
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, s.c_str(), AT_FDCWD, d.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    struct stat taken {};
    if (lstat(d.c_str(), &taken) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return rename(s.c_str(), d.c_str()) == 0 ? 0 : errno;
  }
  // A read-only note in the way is not replaced.
  struct stat taken {};
  if (lstat(d.c_str(), &taken) == 0 && S_ISREG(taken.st_mode) && access(d.c_str(), W_OK) != 0)
    return errno;
  if (rename(s.c_str(), d.c_str()) == 0) return 0;
  if (errno != EXDEV) return errno;
  // Another file system: copy, flushed to disk, then delete the source. Only
  // a complete copy lets the source go.
  if (!S_ISREG(st.st_mode)) return EXDEV;
  if (const int err = CopyFilePath(s, d, true, true); err != 0) return err;
  return unlink(s.c_str()) == 0 ? 0 : errno;
}

void Delete(std::string_view path) {
  std::string p;
  if (!ToSystemPath(path, p)) {
    throw CFileException(path.empty() ? CFileException::fileNotFound : CFileException::badPath,
                         path.empty() ? ENOENT : EINVAL, std::string(path));
  }
  RefuseReadOnly(p);
  if (unlink(p.c_str()) != 0) Raise(errno, p);
}

void RefuseReadOnly(std::string_view path) {
  const std::string p(path);
  struct stat st {};
  if (lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), W_OK) != 0)
    Raise(errno, p);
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

/*
 * Wraps open files and folders in descriptor-owning objects and adds a temporary file that takes
 * its final name once it is complete. Work inside a folder goes by its open descriptor and a bare
 * name, so a folder renamed meanwhile stays the same folder. A new file is made by Create, filled
 * by Write, pushed to disk by Flush and named by Keep; one not kept or released is removed on
 * destruction. Failures come back as errno values, with 0 for success, or as an empty result.
 */
#include "fs/OpenFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "fs/AtomicFile.h"

namespace fs {

namespace {

int Set(int* error, int value) {
  if (error != nullptr) *error = value;
  return value;
}

}  // namespace

// Given a null buffer, realpath allocates the result itself, hence the free. A path that does not
// resolve, such as one to a missing file, gives an empty string.
std::string RealPath(const std::string& path) {
  if (path.empty()) return {};
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string out(real);
  std::free(real);
  return out;
}

// ---------------------------------------------------------------- OpenFile

OpenFile OpenFile::ForReading(const std::string& path, bool noFollow, int* error) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer. O_NOCTTY keeps a terminal device
  // from becoming the controlling terminal.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0)));
  Set(error, fd ? 0 : errno);
  return OpenFile(std::move(fd));
}

OpenFile OpenFile::ForWriting(const std::string& path, mode_t mode, int* error) {
  // There is no O_TRUNC, so an existing file keeps its contents until the caller writes or
  // truncates. The mode counts only when the file is created, less the umask.
  Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, mode));
  Set(error, fd ? 0 : errno);
  return OpenFile(std::move(fd));
}

std::optional<struct stat> OpenFile::Stat() const {
  struct stat st {};
  if (!fd_ || ::fstat(fd_.get(), &st) != 0) return std::nullopt;
  return st;
}

bool OpenFile::Regular() const {
  const auto st = Stat();
  return st && S_ISREG(st->st_mode);
}

FileIdentity OpenFile::Identity() const {
  const auto st = Stat();
  return st ? FileIdentity::FromStat(*st) : FileIdentity();
}

// A short result is no error: reading 10 bytes at offset 4 of a 9-byte file gets 5, then 0 at the
// end, and returns 0 with out holding 5 bytes. Callers needing exactly n must check out.size().
int ReadAllAt(int fd, std::uint64_t offset, std::size_t n, std::string& out) {
  out.resize(n);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, out.data() + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      out.clear();
      return err;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  out.resize(done);
  return 0;
}

// One pwrite may take less than asked: if 6 of 10 bytes at offset 100 are taken, the other 4 go to
// 106. On an error, what was already written stays.
int WriteAllAt(int fd, std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return 0;
}

int OpenFile::ReadAt(std::uint64_t offset, std::size_t n, std::string& out) const {
  return ReadAllAt(fd_.get(), offset, n, out);
}

// A read error comes first; otherwise a file over the limit becomes EFBIG and anything but a
// regular file EINVAL.
int OpenFile::ReadAll(std::size_t maxBytes, std::string& out) const {
  AtomicFile::ReadStatus status;
  const int err = AtomicFile::ReadFrom(fd_.get(), maxBytes, out, status);
  if (err != 0) return err;
  if (status == AtomicFile::ReadStatus::TooLarge) return EFBIG;
  if (status == AtomicFile::ReadStatus::NotRegular) return EINVAL;
  return 0;
}

int OpenFile::WriteAt(std::uint64_t offset, std::string_view bytes) const {
  return WriteAllAt(fd_.get(), offset, bytes);
}

int OpenFile::Truncate(std::uint64_t size) const {
  return ::ftruncate(fd_.get(), static_cast<off_t>(size)) == 0 ? 0 : errno;
}

int OpenFile::SyncData() const { return ::fdatasync(fd_.get()) == 0 ? 0 : errno; }

// With nonBlocking, a lock held elsewhere returns EWOULDBLOCK at once; otherwise the call waits,
// starting again after a signal. The lock belongs to the open file, so duplicates of the
// descriptor share it.
int OpenFile::TryLock(Lock kind, bool nonBlocking) const {
  const int how = (kind == Lock::Shared ? LOCK_SH : LOCK_EX) | (nonBlocking ? LOCK_NB : 0);
  while (::flock(fd_.get(), how) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// ---------------------------------------------------------------- OpenFolder

OpenFolder OpenFolder::Open(const std::string& path, bool noFollow, int* error) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0)));
  Set(error, fd ? 0 : errno);
  return OpenFolder(std::move(fd));
}

OpenFolder OpenFolder::Dup(int dirFd) { return OpenFolder(Fd(::dup(dirFd))); }

std::optional<struct stat> OpenFolder::Stat() const {
  struct stat st {};
  if (!fd_ || ::fstat(fd_.get(), &st) != 0) return std::nullopt;
  return st;
}

std::optional<struct stat> OpenFolder::StatAt(const std::string& name, bool followLinks) const {
  struct stat st {};
  if (!fd_ || ::fstatat(fd_.get(), name.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
    return std::nullopt;
  return st;
}

std::string OpenFolder::LinkTargetAt(const std::string& name) const {
  return FilePlace::LinkTargetAt(fd_.get(), name);
}

OpenFile OpenFolder::OpenFileAt(const std::string& name, bool noFollow, int* error) const {
  Fd fd(::openat(fd_.get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0)));
  Set(error, fd ? 0 : errno);
  return OpenFile(std::move(fd));
}

OpenFolder OpenFolder::OpenFolderAt(const std::string& name, int* error) const {
  Fd fd(::openat(fd_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  Set(error, fd ? 0 : errno);
  return OpenFolder(std::move(fd));
}

std::vector<std::string> OpenFolder::Names() const {
  std::vector<std::string> names;
  // closedir closes the descriptor it was given, so the stream gets a duplicate and fd_ stays
  // open. Both share one read position, so the stream is rewound before reading.
  Fd listing(::dup(fd_.get()));
  DIR* dir = listing ? ::fdopendir(listing.get()) : nullptr;
  if (dir == nullptr) return names;
  // Given up only after fdopendir succeeded, since the stream now owns it; on failure the wrapper
  // still closes it.
  listing.release();
  ::rewinddir(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

int OpenFolder::Remove(const std::string& name) const {
  return ::unlinkat(fd_.get(), name.c_str(), 0) == 0 ? 0 : errno;
}

// Without replace, a hard link is tried first because linkat fails with EEXIST on a taken name,
// leaving no gap between check and naming. The old name goes afterwards.
int OpenFolder::Rename(const std::string& from, const std::string& to, bool replace) const {
  const int dir = fd_.get();
  if (replace) return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0 ? 0 : errno;
  if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0) {
    ::unlinkat(dir, from.c_str(), 0);
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
#ifdef RENAME_NOREPLACE
  // A file system without hard links.
  if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  struct stat st {};
  if (::fstatat(dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  // Only ENOENT shows that the name is free; after another error it may be taken, so nothing is
  // renamed.
  if (errno != ENOENT) return errno;
  return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0 ? 0 : errno;
}

int OpenFolder::Sync() const { return ::fsync(fd_.get()) == 0 ? 0 : errno; }

// ---------------------------------------------------------------- TempFile

TempFile TempFile::Create(const OpenFolder& folder, const std::string& finalName, mode_t mode,
                          bool lock, int* error) {
  TempFile temp;
  // A descriptor of its own lets the temporary file outlive the folder object passed in.
  Fd dir(::dup(folder.Descriptor()));
  if (!dir) {
    Set(error, errno);
    return temp;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = AtomicFile::TemporaryName(finalName);
    Fd fd(::openat(dir.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd) {
      // A taken name just means trying another, up to 100 times; other errors end the search.
      if (errno == EEXIST) continue;
      Set(error, errno);
      return temp;
    }
    // Locked before it can take its name: nobody ever sees it unheld.
    if (lock && ::flock(fd.get(), LOCK_EX) != 0) {
      // Saved first, because unlinkat may change errno.
      const int err = errno;
      ::unlinkat(dir.get(), name.c_str(), 0);
      Set(error, err);
      return temp;
    }
    temp.folder_ = std::move(dir);
    temp.file_ = OpenFile(std::move(fd));
    temp.name_ = name;
    Set(error, 0);
    return temp;
  }
  Set(error, EEXIST);
  return temp;
}

TempFile::~TempFile() { Discard(); }

TempFile::TempFile(TempFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      file_(std::move(other.file_)),
      name_(std::move(other.name_)),
      size_(other.size_),
      kept_(other.kept_) {
  other.kept_ = true;  // nothing left to discard there
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is removed before its name and folder are overwritten; the
    // self-assignment test above keeps it from removing itself.
    Discard();
    folder_ = std::move(other.folder_);
    file_ = std::move(other.file_);
    name_ = std::move(other.name_);
    size_ = other.size_;
    kept_ = other.kept_;
    other.kept_ = true;
  }
  return *this;
}

int TempFile::Write(std::string_view bytes) {
  const int err = file_.WriteAt(size_, bytes);
  // size_ moves on only after a complete write, so a repeat after a failure starts at the same
  // offset.
  if (err == 0) size_ += bytes.size();
  return err;
}

// fchmod ignores the umask, unlike the mode given at creation. The mask drops the file type bits
// of a full st_mode: 0100644 becomes 0644.
int TempFile::SetMode(mode_t mode) { return ::fchmod(file_.fd_.get(), mode & 07777) == 0 ? 0 : errno; }

int TempFile::Flush() { return ::fsync(file_.fd_.get()) == 0 ? 0 : errno; }

// The flush here covers only the folder entry; call Flush before it if the contents must be on
// disk before the name. After a failed rename the file is still temporary and can be kept under
// another name or discarded.
int TempFile::Keep(const std::string& finalName, bool replace, bool flush) {
  if (kept_ || !file_) return EINVAL;
  const int dir = folder_.get();
  int err = 0;
  if (replace) {
    if (::renameat(dir, name_.c_str(), dir, finalName.c_str()) != 0) err = errno;
  } else {
    err = OpenFolder(Fd(::dup(dir))).Rename(name_, finalName, false);
  }
  if (err != 0) return err;
  kept_ = true;
  name_ = finalName;
  // The rename itself made durable.
  if (flush) ::fsync(dir);
  return 0;
}

void TempFile::Discard() {
  if (kept_ || !folder_) return;
  ::unlinkat(folder_.get(), name_.c_str(), 0);
  file_.Close();
  kept_ = true;
}

// Marking it kept stops the destructor from unlinking the name. A lock taken in Create lasts on in
// the returned file.
OpenFile TempFile::Release() {
  kept_ = true;
  return std::move(file_);
}

}  // namespace fs

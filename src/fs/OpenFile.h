#pragma once
// Files and folders held open, and the one primitive every writer of a file of
// the program's own goes through (TempFile). Outside fs/ nobody opens, flushes,
// locks or renames a file by a system call: the journal, the history's own
// files and the single-window lock work on these. Each operation gives 0 or
// the system's error; nothing here throws. Plain C++; names are byte strings.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/Fd.h"
#include "fs/FileIdentity.h"

namespace fs {

// The real path of path (links and ".." resolved, through every folder on the
// way); "" when it cannot be resolved (missing, no permission).
std::string RealPath(const std::string& path);

enum class Lock { Shared, Exclusive };

class OpenFolder;

// n bytes from offset of an open descriptor (fewer at the end of the file),
// and the whole of bytes written at offset, EINTR taken care of: 0 or the
// error. For files whose descriptor their owner keeps (the journal's).
int ReadAllAt(int fd, std::uint64_t offset, std::size_t n, std::string& out);
int WriteAllAt(int fd, std::uint64_t offset, std::string_view bytes);

// A regular file held open.
class OpenFile {
 public:
  OpenFile() = default;
  // For reading: never waits on a named pipe, never through a final link when
  // noFollow. A socket or a missing file gives its error; check Regular().
  static OpenFile ForReading(const std::string& path, bool noFollow, int* error = nullptr);
  // For reading and writing, made when missing (mode), never through a link.
  static OpenFile ForWriting(const std::string& path, mode_t mode, int* error = nullptr);

  explicit operator bool() const { return static_cast<bool>(fd_); }
  // The file's state now; nothing when it cannot be had.
  std::optional<struct stat> Stat() const;
  bool Regular() const;
  FileIdentity Identity() const;
  // Reads n bytes from offset (fewer at the end of the file) into out.
  int ReadAt(std::uint64_t offset, std::size_t n, std::string& out) const;
  // The whole file from its start, at most maxBytes (more is EFBIG).
  int ReadAll(std::size_t maxBytes, std::string& out) const;
  int WriteAt(std::uint64_t offset, std::string_view bytes) const;
  int Truncate(std::uint64_t size) const;
  // Its data on the disk (fdatasync).
  int SyncData() const;
  // An advisory lock, held while the file is open; nonBlocking: EWOULDBLOCK
  // when another holds it.
  int TryLock(Lock kind, bool nonBlocking = true) const;
  void Close() { fd_.reset(); }

 private:
  friend class OpenFolder;
  friend class TempFile;
  explicit OpenFile(Fd fd) : fd_(std::move(fd)) {}
  Fd fd_;
};

// A folder held open: names are looked up in it, so a folder swapped for a
// link after it was opened cannot lead elsewhere.
class OpenFolder {
 public:
  OpenFolder() = default;
  // noFollow: a link in place of the folder itself is refused (ELOOP or ENOTDIR).
  static OpenFolder Open(const std::string& path, bool noFollow, int* error = nullptr);
  // The folder a descriptor of fs/ holds, held once more.
  static OpenFolder Dup(int dirFd);

  explicit operator bool() const { return static_cast<bool>(fd_); }
  std::optional<struct stat> Stat() const;
  // An entry's state, not followed (followLinks: through a final link).
  std::optional<struct stat> StatAt(const std::string& name, bool followLinks = false) const;
  // What the link of that name says; "" for none.
  std::string LinkTargetAt(const std::string& name) const;
  OpenFile OpenFileAt(const std::string& name, bool noFollow, int* error = nullptr) const;
  OpenFolder OpenFolderAt(const std::string& name, int* error = nullptr) const;
  // The names in the folder, "." and ".." left out, in the order the system gives.
  std::vector<std::string> Names() const;
  int Remove(const std::string& name) const;
  // Renames from to to in this folder; replace false never takes the place of
  // an entry (EEXIST).
  int Rename(const std::string& from, const std::string& to, bool replace) const;
  // The folder's entries on the disk (after a rename or a new file).
  int Sync() const;
  // The descriptor, for the functions of fs/ that work inside a folder.
  int Descriptor() const { return fd_.get(); }

 private:
  friend class TempFile;
  explicit OpenFolder(Fd fd) : fd_(std::move(fd)) {}
  Fd fd_;
};

// A file written whole beside its final name (LLVM's sys::fs::TempFile is the
// model): made new and hidden in the folder, written, flushed, then kept under
// its final name or discarded. A TempFile neither kept nor discarded is
// discarded when it goes.
class TempFile {
 public:
  TempFile() = default;
  // A new hidden file in folder for the final name (AtomicFile::TemporaryName),
  // made with mode; locked (exclusive) before anything can see it when lock.
  // It holds the folder open itself.
  static TempFile Create(const OpenFolder& folder, const std::string& finalName, mode_t mode,
                         bool lock, int* error);
  ~TempFile();
  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  explicit operator bool() const { return static_cast<bool>(file_); }
  const OpenFile& File() const { return file_; }
  const std::string& Name() const { return name_; }
  // Appends bytes (at the end of what was written).
  int Write(std::string_view bytes);
  std::uint64_t Size() const { return size_; }
  // The permission bits it will have.
  int SetMode(mode_t mode);
  // Flushes the bytes to the disk.
  int Flush();
  // Takes finalName in its folder: over what has that name (replace), or only
  // where nothing has it (EEXIST otherwise, not even by a race). The folder's
  // entry is flushed too when flush. The file stays open (File()).
  int Keep(const std::string& finalName, bool replace, bool flush = true);
  void Discard();
  // The file, once kept, for its holder to go on with (a journal appends).
  OpenFile Release();

 private:
  Fd folder_;
  OpenFile file_;
  std::string name_;
  std::uint64_t size_ = 0;
  bool kept_ = false;
};

}  // namespace fs

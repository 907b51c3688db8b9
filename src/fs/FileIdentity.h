#pragma once
// What tells one state of a file from another: device, inode, size, the
// modification time to the nanosecond and the change time. Any difference
// from what a box remembers means the file was changed elsewhere, whether
// later, earlier (a backup copied back with its old time) or within the same
// second. The change time is set by the system on every write and cannot be
// set back by a program, so a rewrite that restores size and modification time
// (touch -d) is seen too.
#include <sys/stat.h>

#include <cstdint>
#include <string>

struct FileIdentity {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  std::int64_t changeSeconds = 0;
  std::int64_t changeNanoseconds = 0;

  static FileIdentity FromStat(const struct stat& st);
  // Of the file at path, through a link; a missing file gives exists false.
  static FileIdentity Of(const std::string& path);

  // The same file with the same contents as far as the system can tell
  // without the change time, which a rename of the file alone moves on.
  bool SameContentsAs(const FileIdentity& other) const {
    return exists == other.exists && device == other.device && inode == other.inode &&
           size == other.size && seconds == other.seconds && nanoseconds == other.nanoseconds;
  }

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Where a file lies: its folder (the real folder, reached through whatever
// links lead there) and the entry of its name in that folder, not followed. A
// note is written back only where it was read: into the same folder, and
// through a link only when its name was a link already.
struct FilePlace {
  bool known = false;
  std::uint64_t folderDevice = 0;
  std::uint64_t folderInode = 0;
  bool entryExists = false;
  bool link = false;  // the name itself is a symbolic link
  std::uint64_t entryDevice = 0;
  std::uint64_t entryInode = 0;
  std::string linkTarget;  // what the link says (a new link may get the old one's inode)

  // folder: of the open folder; entry: of the name in it (lstat), or nullptr
  // when there is none; linkTarget: what a link entry says.
  static FilePlace From(const struct stat& folder, const struct stat* entry,
                        std::string linkTarget = {});
  // What the link name in the open folder dirFd says ("" for none).
  static std::string LinkTargetAt(int dirFd, const std::string& name);
  static FilePlace Of(const std::string& path);

  friend bool operator==(const FilePlace&, const FilePlace&) = default;
};

#pragma once
// What tells one state of a file from another: device, inode, size and the
// modification time to the nanosecond. Any difference from what a box
// remembers means the file was changed elsewhere, whether later, earlier (a
// backup copied back with its old time) or within the same second.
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

  static FileIdentity FromStat(const struct stat& st);
  // Of the file at path, through a link; a missing file gives exists false.
  static FileIdentity Of(const std::string& path);

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

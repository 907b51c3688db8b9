/*
 * Records which file a path leads to and which directory entry it names, as values copied from
 * stat results. FileIdentity::Of follows symbolic links to the file itself, while FilePlace::Of
 * resolves the folder but describes the last component as it stands, link included. Both make the
 * system calls and leave the copying to FromStat or From.
 */
#include "fs/FileIdentity.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

FileIdentity FileIdentity::FromStat(const struct stat& st) {
  FileIdentity id;
  id.exists = true;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::int64_t>(st.st_size);
  id.seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  id.nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  // The change time also moves when a program sets the modification time back to an earlier value.
  id.changeSeconds = static_cast<std::int64_t>(st.st_ctim.tv_sec);
  id.changeNanoseconds = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
  return id;
}

FileIdentity FileIdentity::Of(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
  return FromStat(st);
}

FilePlace FilePlace::From(const struct stat& folder, const struct stat* entry,
                          std::string linkTarget) {
  FilePlace place;
  place.known = true;
  place.folderDevice = static_cast<std::uint64_t>(folder.st_dev);
  place.folderInode = static_cast<std::uint64_t>(folder.st_ino);
  if (entry != nullptr) {
    place.entryExists = true;
    place.link = S_ISLNK(entry->st_mode);
    place.entryDevice = static_cast<std::uint64_t>(entry->st_dev);
    place.entryInode = static_cast<std::uint64_t>(entry->st_ino);
    if (place.link) place.linkTarget = std::move(linkTarget);
  }
  return place;
}

std::string FilePlace::LinkTargetAt(int dirFd, const std::string& name) {
  char buffer[4096];
  // readlinkat writes no terminator, so the string is built from the returned length.
  const ssize_t n = ::readlinkat(dirFd, name.c_str(), buffer, sizeof buffer);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

FilePlace FilePlace::Of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
  const std::string folder =
      slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
  struct stat dir {};
  if (path.empty() || ::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) return {};
  struct stat entry {};
  // When lstat fails the folder is still recorded, with no entry in it.
  const bool exists = ::lstat(path.c_str(), &entry) == 0;
  std::string target;
  if (exists && S_ISLNK(entry.st_mode)) target = LinkTargetAt(AT_FDCWD, path);
  return From(dir, exists ? &entry : nullptr, std::move(target));
}

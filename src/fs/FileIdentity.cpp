#include "fs/FileIdentity.h"

FileIdentity FileIdentity::FromStat(const struct stat& st) {
  FileIdentity id;
  id.exists = true;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::int64_t>(st.st_size);
  id.seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  id.nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  return id;
}

FileIdentity FileIdentity::Of(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
  return FromStat(st);
}

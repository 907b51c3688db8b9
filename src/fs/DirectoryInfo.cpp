#include "fs/DirectoryInfo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "fs/AtomicFile.h"
#include "fs/Path.h"

std::string FileInfo::Name() const { return Path::GetFileName(fullName_); }

std::string FileInfo::Extension() const { return Path::GetExtension(fullName_); }

std::string DirectoryInfo::Name() const { return Path::GetFileName(fullName_); }

namespace {

// One readdir pass, handing each entry's name, kind and whether it is a
// symbolic link to take. The entry type
// comes from d_type; only entries the file system leaves untyped, and symbolic
// links, cost a stat. A link is listed as what it points to, the way the user
// sees it: a link to a directory is a folder, a link to a file or a dangling
// link is a file (so it can still be seen and deleted). The recursive
// operations never go through a link; they do not use this listing.
template <class Take>
void ForEachEntry(const std::string& path, Take take) {
  if (path.empty()) return;
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) return;
  const int fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.') {
      // Hidden; a temporary file left by a killed save of ours goes now.
      AtomicFile::RemoveIfLeftover(fd, name);
      continue;
    }
    bool isDirectory = false;
    bool isLink = entry->d_type == DT_LNK;
    switch (entry->d_type) {
      case DT_DIR:
        isDirectory = true;
        break;
      case DT_UNKNOWN: {
        struct stat st {};
        isLink = fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        isDirectory = fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        break;
      }
      case DT_LNK: {
        struct stat st {};
        isDirectory = fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        break;
      }
      default:
        break;
    }
    take(std::string_view(name), isDirectory, isLink);
  }
  closedir(dir);
}

void List(const std::string& path, DirectoryInfoArray* directories, FileInfoArray* files) {
  // A listed name holds no separator, so every full name is this prefix and
  // the name (what Path::Combine gives), worked out once.
  const std::string prefix = Path::Combine(path, "");
  auto fullName = [&prefix](std::string_view name) {
    std::string full;
    full.reserve(prefix.size() + name.size());
    full.append(prefix).append(name);
    return full;
  };
  ForEachEntry(path, [&](std::string_view name, bool isDirectory, bool) {
    if (isDirectory) {
      if (directories != nullptr) directories->Add(DirectoryInfo(fullName(name)));
    } else if (files != nullptr) {
      files->Add(FileInfo(fullName(name)));
    }
  });
}

}  // namespace

DirectoryInfoArray DirectoryInfo::GetDirectories() const {
  DirectoryInfoArray result;
  List(fullName_, &result, nullptr);
  return result;
}

FileInfoArray DirectoryInfo::GetFiles() const {
  FileInfoArray result;
  List(fullName_, nullptr, &result);
  return result;
}

void DirectoryInfo::GetEntries(DirectoryInfoArray& directories, FileInfoArray& files) const {
  directories = DirectoryInfoArray();
  files = FileInfoArray();
  List(fullName_, &directories, &files);
}

void DirectoryInfo::GetEntryNames(EntryNames& names) const {
  names = EntryNames();
  ForEachEntry(fullName_, [&names](std::string_view name, bool isDirectory, bool isLink) {
    (isDirectory ? names.directories : names.files)
        .push_back({names.buffer.size(), name.size(), isLink});
    names.buffer.append(name);
  });
}

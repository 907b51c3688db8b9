#pragma once
// One directory's subdirectories and files, a snapshot taken at the call. Names
// beginning with '.' are skipped; nothing is sorted or filtered by extension.
// A symbolic link is listed as what it points to (a dangling one as a file).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A growable array with the forward cursor the callers walk it with:
// First(); while (HasCurrent()) { use; Next(); }
template <class T>
class InfoArray {
 public:
  T First() {
    cursor_ = 0;
    return Current();
  }
  bool HasCurrent() const { return cursor_ < items_.size(); }
  T Next() {
    if (cursor_ < items_.size()) ++cursor_;
    return Current();
  }

  InfoArray() = default;
  InfoArray(const InfoArray& other) : items_(other.items_) {}
  InfoArray& operator=(const InfoArray& other) {
    items_ = other.items_;
    cursor_ = 0;
    return *this;
  }
  InfoArray(InfoArray&&) noexcept = default;
  InfoArray& operator=(InfoArray&&) noexcept = default;

  void Add(T item) { items_.push_back(std::move(item)); }
  std::size_t GetSize() const { return items_.size(); }
  const T& operator[](std::size_t i) const { return items_[i]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  void Reserve(std::size_t n) { items_.reserve(n); }

 private:
  T Current() const { return cursor_ < items_.size() ? items_[cursor_] : T("error"); }
  std::vector<T> items_;
  std::size_t cursor_ = 0;
};

class FileInfo {
 public:
  explicit FileInfo(std::string path) : fullName_(std::move(path)) {}
  const std::string& FullName() const { return fullName_; }
  std::string Name() const;
  std::string Extension() const;

 private:
  std::string fullName_;
};

// The names alone of a directory's subdirectories and files, all in one
// buffer: for a caller that needs no full path per entry.
struct EntryNames {
  struct Span {
    std::size_t start;
    std::size_t length;
    bool link = false;  // a symbolic link (listed as what it points to)
  };
  std::string buffer;  // every name, one after another
  std::vector<Span> directories;
  std::vector<Span> files;
  std::string_view Name(const Span& span) const {
    return std::string_view(buffer).substr(span.start, span.length);
  }
};

class DirectoryInfo;
using DirectoryInfoArray = InfoArray<DirectoryInfo>;
using FileInfoArray = InfoArray<FileInfo>;

class DirectoryInfo {
 public:
  explicit DirectoryInfo(std::string path) : fullName_(std::move(path)) {}
  const std::string& FullName() const { return fullName_; }
  std::string Name() const;

  DirectoryInfoArray GetDirectories() const;
  FileInfoArray GetFiles() const;
  // Both lists from one pass over the directory (one readdir walk, entry types
  // from the file system where it gives them): what a tree sync uses.
  void GetEntries(DirectoryInfoArray& directories, FileInfoArray& files) const;
  // The same pass giving the names only, without a full path built for each
  // (a tree sync of a large folder).
  void GetEntryNames(EntryNames& names) const;

 private:
  std::string fullName_;
};

#pragma once
// A temporary directory that lives as long as the object: the notebook fixture
// of the tests. Paths are byte strings, as everywhere below the widgets.
#include <string>
#include <string_view>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // path_ + "/" + relative
  std::string operator/(std::string_view relative) const;

  // Creates the file (and its missing parent directories) with these bytes.
  std::string Write(std::string_view relative, std::string_view bytes) const;
  std::string MakeDir(std::string_view relative) const;
  // The whole content of a file, or "<missing>" when it cannot be read.
  static std::string Read(const std::string& path);

 private:
  std::string path_;
};

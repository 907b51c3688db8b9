#pragma once
// File-system operations. They are quiet: only File::Delete reports a failure
// (CFileException); callers that must know test the disk afterwards.
#include <functional>
#include <string_view>

#include "fs/DateTime.h"

namespace Directory {
// Told the name of every entry a recursive delete or copy is about to handle, so
// a long run can show that it is alive. It must not touch the tree being walked.
using Progress = std::function<void(std::string_view name)>;

bool Exists(std::string_view path);
void CreateDirectory(std::string_view path);
void Move(std::string_view src, std::string_view dst);
// Never follows a symbolic link: a link inside the tree is removed, not entered.
void Delete(std::string_view path, bool recursive, const Progress& progress = {});
// Copies everything inside srcDir into the existing dstDir; never descends
// through a symbolic link: a link inside srcDir is copied as a link, and a link
// in dstDir is not written through.
void CopyContents(std::string_view srcDir, std::string_view dstDir,
                  const Progress& progress = {});
}  // namespace Directory

namespace File {
bool Exists(std::string_view path);
void Create(std::string_view path);
void Copy(std::string_view src, std::string_view dst, bool overwrite);
void Move(std::string_view src, std::string_view dst);
void Delete(std::string_view path);  // throws CFileException
DateTime GetLastWriteTime(std::string_view path);
}  // namespace File

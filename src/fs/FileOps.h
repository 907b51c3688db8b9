#pragma once
// File-system operations. They raise nothing but File::Delete and
// File::RefuseReadOnly (CFileException);
// the others give the system's error (0 for success) to the callers that must
// tell the user what was not done, and callers that need not know ignore it.
// A read-only note is never deleted or replaced, and nothing is ever written
// through a symbolic link here.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/DateTime.h"

namespace Directory {
// Told the name of every entry a recursive delete or copy is about to handle, so
// a long run can show that it is alive. It must not touch the tree being walked.
using Progress = std::function<void(std::string_view name)>;

// An entry a copy could not make: the path of the side that failed (the source
// that could not be read, or the target that refused it) and the system's
// error.
struct CopyFailure {
  std::string path;
  int error;
};

bool Exists(std::string_view path);
int CreateDirectory(std::string_view path);
// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share, else the home folder of the user's account; empty when
// none is known.
std::string DataHome();
// A folder of the program's own in the data folder (relative: such as
// "quillery/recovered"): made private (0700) where missing, and given only when
// it and each folder of relative on the way is a real folder (not a link) owned
// by the user; empty otherwise.
std::string OwnDataFolder(std::string_view relative);
// Makes the folder and its missing parents, each new one private to the user
// (0700); the caller checks what it needs of the result.
void CreatePrivateDirectories(std::string_view path);
int Move(std::string_view src, std::string_view dst);
// Never follows a symbolic link: a link inside the tree is removed, not entered.
// Entries whose names begin with '.' are left, and so is every folder holding one.
void Delete(std::string_view path, bool recursive, const Progress& progress = {});
// Whether the folder, or a folder inside it, holds entries whose names begin
// with '.' (which no listing shows and no delete removes).
bool HoldsHiddenEntries(std::string_view path);
// The first read-only note inside the folder (never through a link), or empty.
std::string FirstReadOnlyNote(std::string_view path);
// Copies everything inside srcDir into the existing dstDir; never descends
// through a symbolic link: a link inside srcDir is copied as a link, and a link
// in dstDir is not written through. Goes on past what it cannot copy and gives
// the list of it.
std::vector<CopyFailure> CopyContents(std::string_view srcDir, std::string_view dstDir,
                                      const Progress& progress = {});
}  // namespace Directory

namespace File {
bool Exists(std::string_view path);
// Makes an empty file or empties an existing one.
void Create(std::string_view path);
// Makes a new empty file; never through a link, never an existing entry. 0 or
// the error.
int CreateNew(std::string_view path);
int Copy(std::string_view src, std::string_view dst, bool overwrite);
// Whether the entry itself is a symbolic link.
bool IsLink(std::string_view path);
// Copies a symbolic link as a link with the same target text (as "cp -R" does);
// nothing is read through it. 0 or the error.
int CopyLink(std::string_view src, std::string_view dst, bool overwrite);
int Move(std::string_view src, std::string_view dst);
void Delete(std::string_view path);  // throws CFileException
// A read-only note is not deleted, the rule the saves keep: raises
// CFileException for one.
void RefuseReadOnly(std::string_view path);
DateTime GetLastWriteTime(std::string_view path);
}  // namespace File

#pragma once
// Path operations on byte strings. None touches the file system and none fails:
// every input, the empty string included, has a defined result. Each takes the
// flavour as its last argument, defaulting to the native one.
//
// Posix reads the Windows rules with '/' for '\' and "/" in place of a drive:
// GetDirectoryName("/a.txt") is "/", "/" is its own directory, and IsUnder
// counts every absolute path as under "/". Only '/' separates (a colon or a
// backslash is part of a name). MakeRelative returns the target unchanged when
// no ancestor of baseDir contains it.
#include <string>
#include <string_view>

#include "fs/PathStyle.h"

namespace Path {

constexpr PathStyle kNative = PathStyle::Native;

std::string Combine(std::string_view path1, std::string_view path2, PathStyle style = kNative);
std::string GetFileName(std::string_view path, PathStyle style = kNative);
std::string GetDirectoryName(std::string_view path, PathStyle style = kNative);
std::string GetExtension(std::string_view path, PathStyle style = kNative);
int LastSeparatorIndex(std::string_view path, PathStyle style = kNative);
bool EndsWithSeparator(std::string_view path, PathStyle style = kNative);
std::string ToLower(std::string_view text, PathStyle style = kNative);
bool StartsWith(std::string_view text, std::string_view prefix);
std::string FromFileUrl(std::string_view text, PathStyle style = kNative);
bool Equals(std::string_view path1, std::string_view path2, bool ignoreCase,
            PathStyle style = kNative);
bool IsUnder(std::string_view path, std::string_view dir, bool ignoreCase,
             PathStyle style = kNative);
std::string Rebase(std::string_view path, std::string_view oldPath, std::string_view newName,
                   PathStyle style = kNative);
std::string MakeRelative(std::string_view target, std::string_view baseDir, bool ignoreCase,
                         PathStyle style = kNative);
std::string ResolveRelative(std::string_view baseDir, std::string_view relative,
                            PathStyle style = kNative);
bool IsRelative(std::string_view text, PathStyle style = kNative);
std::string DocumentExtension();                 // ".txt"
bool IsDocumentExtension(std::string_view ext);  // exactly ".txt", byte for byte

}  // namespace Path

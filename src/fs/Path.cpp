#include "fs/Path.h"

#include <cstddef>
#include <utility>

namespace Path {
namespace {

char Sep(PathStyle style) { return pathstyle::Separator(style); }

std::size_t CharLen(std::string_view text, std::size_t i, PathStyle style) {
  return codepage::CharLength(text, i, pathstyle::CodePageOf(style));
}

// The Posix root. It plays the part a bare drive ("C:") plays under Windows:
// it is the directory of the top-level entries, it is its own directory, and
// it contains every absolute path even though it ends with a separator.
bool IsPosixRoot(std::string_view dir, PathStyle style) {
  return style == PathStyle::Posix && dir.size() == 1 && dir[0] == '/';
}

bool IsFileUrl(std::string_view text, PathStyle style) {
  if (style == PathStyle::Windows) return StartsWith(text, pathstyle::FileUrlPrefix(style));
  // "file://" counts only when an absolute path follows; "file://host/x" names
  // another machine and is left alone rather than read as the relative "host/x".
  const std::string_view prefix = pathstyle::FileUrlPrefix(style);
  return StartsWith(text, prefix) && text.size() > prefix.size() && text[prefix.size()] == '/';
}

std::string Prepared(std::string_view path, bool ignoreCase, PathStyle style) {
  std::string p = FromFileUrl(path, style);
  return ignoreCase ? ToLower(p, style) : p;
}

// In UTF-8 a byte below 0x80 is always a character of its own (never part of
// a longer sequence, valid or not), so an ASCII separator, full stop or space is
// found by looking at bytes alone. CP932 trail bytes can look like '\\'.
bool AsciiIsWholeCharacter(PathStyle style) {
  return pathstyle::CodePageOf(style) == CodePage::Utf8;
}

}  // namespace

std::string Combine(std::string_view path1, std::string_view path2, PathStyle style) {
  if (!path2.empty() && path2[0] == Sep(style)) return std::string(path2);
  if (path1.empty()) return std::string(path2);
  std::string out(path1);
  if (!EndsWithSeparator(path1, style)) out += Sep(style);
  out += path2;
  return out;
}

int LastSeparatorIndex(std::string_view path, PathStyle style) {
  if (AsciiIsWholeCharacter(style)) {
    const std::size_t i = path.rfind(Sep(style));
    return i == std::string_view::npos ? -1 : static_cast<int>(i);
  }
  int last = -1;
  for (std::size_t i = 0; i < path.size(); i += CharLen(path, i, style)) {
    if (path[i] == Sep(style)) last = static_cast<int>(i);
  }
  return last;
}

bool EndsWithSeparator(std::string_view path, PathStyle style) {
  return !path.empty() && LastSeparatorIndex(path, style) == static_cast<int>(path.size()) - 1;
}

std::string GetDirectoryName(std::string_view path, PathStyle style) {
  const int i = LastSeparatorIndex(path, style);
  if (i < 0) return {};
  // "/a.txt" lies in "/", and "/" is its own directory, as dirname(1) has it.
  // (Under Windows the drive is kept instead: "C:\a.txt" -> "C:".)
  if (i == 0 && style == PathStyle::Posix) return "/";
  return std::string(path.substr(0, static_cast<std::size_t>(i)));
}

std::string GetFileName(std::string_view path, PathStyle style) {
  // Windows also ends a component at '/' and at a drive's colon. On Linux a
  // colon and a backslash are ordinary characters of a file name, so only '/'
  // separates there.
  auto isSep = [style](char c) {
    if (style == PathStyle::Posix) return c == '/';
    return c == '\\' || c == '/' || c == ':';
  };
  auto isSlash = [style](char c) {
    return c == '/' || (style == PathStyle::Windows && c == '\\');
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); i += CharLen(path, i, style)) {
    if (isSep(path[i]) && i + 1 < path.size() && !isSlash(path[i + 1])) start = i + 1;
  }
  const std::string_view name = path.substr(start);
  if (EndsWithSeparator(name, style)) return {};
  return std::string(name);
}

std::string GetExtension(std::string_view path, PathStyle style) {
  // A space forgets the full stop in both flavours, so "a.b c" has no
  // extension on Linux either; note names are treated alike everywhere.
  std::size_t dot = std::string_view::npos;
  if (AsciiIsWholeCharacter(style)) {
    const char stops[] = {'.', Sep(style), ' ', '\0'};
    const std::size_t i = path.find_last_of(stops);
    if (i == std::string_view::npos || path[i] != '.') return {};
    return std::string(path.substr(i));
  }
  for (std::size_t i = 0; i < path.size(); i += CharLen(path, i, style)) {
    const char c = path[i];
    if (c == '.') {
      dot = i;
    } else if (c == Sep(style) || c == ' ') {
      dot = std::string_view::npos;
    }
  }
  if (dot == std::string_view::npos) return {};
  return std::string(path.substr(dot));
}

std::string ToLower(std::string_view text, PathStyle style) {
  return codepage::ToLower(text, pathstyle::CodePageOf(style));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

std::string FromFileUrl(std::string_view text, PathStyle style) {
  if (IsFileUrl(text, style)) text.remove_prefix(pathstyle::FileUrlPrefix(style).size());
  if (style == PathStyle::Posix) {
    // The URL's slashes already are the separator, and a backslash is an
    // ordinary file-name character on Linux: nothing to turn.
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharLen(text, i, style);
    if (n == 1 && text[i] == '/') {
      out += '\\';
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out;
}

bool Equals(std::string_view path1, std::string_view path2, bool ignoreCase, PathStyle style) {
  return Prepared(path1, ignoreCase, style) == Prepared(path2, ignoreCase, style);
}

bool IsUnder(std::string_view path, std::string_view dir, bool ignoreCase, PathStyle style) {
  const std::string p = Prepared(path, ignoreCase, style);
  const std::string d = Prepared(dir, ignoreCase, style);
  if (IsPosixRoot(d, style)) return !p.empty() && p[0] == '/';
  if (!StartsWith(p, d)) return false;
  return p.size() == d.size() || p[d.size()] == Sep(style);
}

std::string Rebase(std::string_view path, std::string_view oldPath, std::string_view newName,
                   PathStyle style) {
  // Names are compared as the file system compares them: without regard to
  // case on Windows, byte for byte on Posix, where Plan.txt and plan.txt are
  // two notes.
  if (!IsUnder(path, oldPath, style == PathStyle::Windows, style)) return std::string(path);
  // IsUnder matched the file-URL-free forms; find the same place in path itself,
  // so a path or oldPath given as a file URL does not cut path at a wrong byte.
  // (Both the URL prefix and the slash turning keep every other byte in place.)
  const std::string p = FromFileUrl(path, style);
  const std::string o = FromFileUrl(oldPath, style);
  // Only the Posix root matches without a separator after it; the root cannot
  // be renamed, so nothing is rewritten then.
  if (p.size() > o.size() && p[o.size()] != Sep(style)) return std::string(path);
  const std::size_t restAt = (path.size() - p.size()) + o.size();
  std::string out = Combine(GetDirectoryName(o, style), newName, style);
  out += path.substr(restAt);
  return out;
}

std::string MakeRelative(std::string_view target, std::string_view baseDir, bool ignoreCase,
                         PathStyle style) {
  std::string up;
  // Work on the URL-free form of baseDir, as IsUnder does, so the ascent and
  // the index of the rest below refer to the same bytes.
  std::string dir = FromFileUrl(baseDir, style);
  while (!IsUnder(target, dir, ignoreCase, style)) {
    std::string parent = GetDirectoryName(dir, style);
    // The top ("" or the Posix root) is its own directory. If target is not
    // even there (another drive, a relative target), there is no relative
    // form: the target is returned as given.
    if (parent == dir) return std::string(target);
    dir = std::move(parent);
    up += pathstyle::ParentDirPrefix(style);
  }
  if (up.empty()) up = pathstyle::CurrentDirPrefix(style);
  const std::string t = FromFileUrl(target, style);
  // Skip dir and the separator after it; the Posix root already ends with it.
  const std::size_t restAt = dir.size() + (IsPosixRoot(dir, style) ? 0 : 1);
  std::string_view rest = restAt < t.size() ? std::string_view(t).substr(restAt) : std::string_view();
  // A doubled separator right below dir ("/x//y" from "/x/c") must not leave
  // the rest absolute: Combine would return it alone, naming "/y", not "/x/y".
  while (!rest.empty() && rest.front() == Sep(style)) rest.remove_prefix(1);
  return Combine(up, rest, style);
}

std::string ResolveRelative(std::string_view baseDir, std::string_view relative,
                            PathStyle style) {
  std::string dir = FromFileUrl(baseDir, style);
  const std::string_view current = pathstyle::CurrentDirPrefix(style);
  const std::string_view parent = pathstyle::ParentDirPrefix(style);
  std::string_view rest = relative;
  for (;;) {
    if (StartsWith(rest, current)) {
      rest.remove_prefix(current.size());
    } else if (StartsWith(rest, parent)) {
      rest.remove_prefix(parent.size());
      dir = GetDirectoryName(dir, style);
    } else {
      break;
    }
  }
  return Combine(dir, rest, style);
}

bool IsRelative(std::string_view text, PathStyle style) {
  return StartsWith(text, pathstyle::CurrentDirPrefix(style)) ||
         StartsWith(text, pathstyle::ParentDirPrefix(style));
}

std::string DocumentExtension() { return ".txt"; }

bool IsDocumentExtension(std::string_view ext) { return ext == ".txt"; }

}  // namespace Path

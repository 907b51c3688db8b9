#pragma once
// A path flavour: separator, code page and the few prefixes that depend on them.
// Windows is `\`, CP932, drive letters and "file:///"; Posix is `/`, UTF-8, no
// drives and "file://" followed by an absolute path. Native is the flavour of the
// machine the program runs on.
#include <string_view>

#include "fs/CodePage.h"

enum class PathStyle {
  Windows,
  Posix,
#ifdef _WIN32
  Native = Windows,
#else
  Native = Posix,
#endif
};

namespace pathstyle {

char Separator(PathStyle style);                  // '\\' or '/'
CodePage CodePageOf(PathStyle style);             // Cp932 or Utf8
std::string_view CurrentDirPrefix(PathStyle style);  // ".\\" or "./"
std::string_view ParentDirPrefix(PathStyle style);   // "..\\" or "../"
std::string_view FileUrlPrefix(PathStyle style);     // "file:///" or "file://"

}  // namespace pathstyle

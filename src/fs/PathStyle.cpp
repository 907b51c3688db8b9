#include "fs/PathStyle.h"

namespace pathstyle {

char Separator(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

CodePage CodePageOf(PathStyle style) {
  return style == PathStyle::Windows ? CodePage::Cp932 : CodePage::Utf8;
}

std::string_view CurrentDirPrefix(PathStyle style) {
  return style == PathStyle::Windows ? ".\\" : "./";
}

std::string_view ParentDirPrefix(PathStyle style) {
  return style == PathStyle::Windows ? "..\\" : "../";
}

// Windows drops the whole "file:///" and keeps "C:/..."; a Posix file URL is
// "file://" followed by the absolute path, whose leading '/' must stay.
std::string_view FileUrlPrefix(PathStyle style) {
  return style == PathStyle::Windows ? "file:///" : "file://";
}

}  // namespace pathstyle

#pragma once
// Turns the command-line path into the root directory and the settings file's
// name. A pure function: nothing is looked up on disk.
#include <string>
#include <string_view>

#include "fs/PathStyle.h"

struct RootResolution {
  std::string rootDirectory;
  std::string settingsFileName;
};

// The settings file's name when the command line names none.
inline constexpr std::string_view kDefaultSettingsFileName = "Quillery.qli";

// Empty path: the current directory with "Quillery.qli". A path whose extension is
// ".qli" (byte for byte): its directory part and its file name. Anything else: the
// path itself, unchanged, with "Quillery.qli".
RootResolution ResolveRoot(std::string_view commandLinePath, std::string_view currentDirectory,
                           PathStyle style = PathStyle::Native);

#include "app/ResolveRoot.h"

#include "fs/Path.h"

RootResolution ResolveRoot(std::string_view commandLinePath, std::string_view currentDirectory,
                           PathStyle style) {
  if (commandLinePath.empty())
    return {std::string(currentDirectory), std::string(kDefaultSettingsFileName)};
  if (Path::GetExtension(commandLinePath, style) ==
      Path::GetExtension(kDefaultSettingsFileName, style)) {
    // A bare file name: the folder it is in, the current one, is the notebook
    // (an empty root would name no directory to list).
    std::string directory = Path::GetDirectoryName(commandLinePath, style);
    if (directory.empty()) directory = currentDirectory;
    return {directory, Path::GetFileName(commandLinePath, style)};
  }
  return {std::string(commandLinePath), std::string(kDefaultSettingsFileName)};
}

#include "app/ResolveRoot.h"

#include "fs/Path.h"

RootResolution ResolveRoot(std::string_view commandLinePath, std::string_view currentDirectory,
                           PathStyle style) {
  if (commandLinePath.empty())
    return {std::string(currentDirectory), std::string(kDefaultSettingsFileName)};
  if (Path::GetExtension(commandLinePath, style) ==
      Path::GetExtension(kDefaultSettingsFileName, style))
    return {Path::GetDirectoryName(commandLinePath, style),
            Path::GetFileName(commandLinePath, style)};
  return {std::string(commandLinePath), std::string(kDefaultSettingsFileName)};
}

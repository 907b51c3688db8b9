// Root resolution in both flavours: never a crash, and a settings-file argument
// splits into a directory and a name that combine back into the argument.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "app/ResolveRoot.h"
#include "fs/CodePage.h"
#include "fs/Path.h"

namespace {

// Whether a single-byte '/' or ':' occurs in the text: Windows ends a file name
// there too, while its directory part stops only at '\'.
bool HasSlashOrColon(std::string_view s, PathStyle style) {
  const CodePage cp = pathstyle::CodePageOf(style);
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = codepage::CharLength(s, i, cp);
    if (n == 1 && (s[i] == '/' || s[i] == ':')) return true;
    i += n;
  }
  return false;
}

void Check(const std::string& argument, const std::string& current, PathStyle style) {
  const RootResolution r = ResolveRoot(argument, current, style);
  if (argument.empty()) {
    FUZZ_CHECK(r.rootDirectory == current);
    FUZZ_CHECK(r.settingsFileName == kDefaultSettingsFileName);
    return;
  }
  if (Path::GetExtension(argument, style) != ".qli") {
    FUZZ_CHECK(r.rootDirectory == argument);
    FUZZ_CHECK(r.settingsFileName == kDefaultSettingsFileName);
    return;
  }
  FUZZ_CHECK(!r.settingsFileName.empty());
  FUZZ_CHECK(Path::GetExtension(r.settingsFileName, style) == ".qli");
  // The split is exact where the argument is in its plain form: one separator
  // before the name and, under Windows, a drive-relative or '/' form excluded
  // (the file name part also ends at those, the directory part does not).
  const int sep = Path::LastSeparatorIndex(argument, style);
  const std::string_view dir =
      sep < 0 ? std::string_view() : std::string_view(argument).substr(0, sep);
  const std::string_view name = std::string_view(argument).substr(sep + 1);
  if (Path::EndsWithSeparator(dir, style)) return;
  if (style == PathStyle::Windows && (sep == 0 || HasSlashOrColon(name, style))) return;
  // A bare name lies in the current directory, the root.
  if (sep < 0) {
    FUZZ_CHECK(r.rootDirectory == current);
    FUZZ_CHECK(r.settingsFileName == name);
    return;
  }
  FUZZ_CHECK(r.settingsFileName == name);
  FUZZ_CHECK(Path::Combine(r.rootDirectory, r.settingsFileName, style) == argument);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string current = provider.ConsumeRandomLengthString(64);
  const std::string argument = provider.ConsumeRemainingBytesAsString();
  Check(argument, current, PathStyle::Windows);
  Check(argument, current, PathStyle::Posix);
  return 0;
}

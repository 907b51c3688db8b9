#pragma once
// The desktop's "open": hands a file path or an address to the program the
// desktop associates with it. Never through a shell command line. Tests replace
// the opener with a recorder.
#include <functional>
#include <string>

namespace Shell {

// target: a local path (raw bytes) or a URL such as "https://..." or "mailto:...".
using Opener = std::function<bool(const std::string& target)>;
Opener SetOpener(Opener opener);  // returns the one it replaces
bool Open(const std::string& target);

}  // namespace Shell

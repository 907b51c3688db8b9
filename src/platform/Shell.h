#pragma once
// The desktop's "open": hands a file path or an address to the program the
// desktop associates with it. Never through a shell command line. A window's
// seams (platform/Seams.h) can take it over: a test's record them.
#include <functional>
#include <string>

class QWidget;

namespace Shell {

// target: a local path (raw bytes) or a URL such as "https://..." or "mailto:...".
// Through the seams of window's window where it has them (platform/Seams.h),
// else DesktopOpen. False when the target could not be handed
// over; failedLater runs on the window's thread when the desktop tells later
// that it found no program for it, or the program failed.
bool Open(const QWidget* window, const std::string& target,
          const std::function<void()>& failedLater = {});
// The desktop's own handler: xdg-open, whose exit
// tells whether the target was opened, awaited off the window's thread (the
// program it starts outlives this one); Qt's own "open" where there is no
// xdg-open.
bool DesktopOpen(const std::string& target, const std::function<void()>& failedLater = {});

}  // namespace Shell

#pragma once
// The system's error numbers (errno) in the program's words. The C library's
// own texts (strerror) follow the process's locale, which is English on most
// machines while the interface is Japanese: every message a user reads takes
// its system error from here.
#include <string>

namespace syserror {

// What err means, in Japanese; never empty. A number the table does not know
// is given with its number.
std::string Text(int err);

}  // namespace syserror

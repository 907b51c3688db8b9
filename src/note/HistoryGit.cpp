#include "note/HistoryGit.h"

#include <atomic>
#include <cstring>

#include "fs/SystemError.h"
#include "note/History.h"
#include "work/Worker.h"

namespace history::git {

namespace {
std::atomic<bool> g_started{false};
}

void Init() {
  static const bool started = [] {
    git_libgit2_init();
    g_started = true;
    // The repositories are the program's own: the user's git settings (system,
    // XDG, global) neither change how they are written nor cost a reading.
    for (const int level : {GIT_CONFIG_LEVEL_PROGRAMDATA, GIT_CONFIG_LEVEL_SYSTEM,
                            GIT_CONFIG_LEVEL_XDG, GIT_CONFIG_LEVEL_GLOBAL})
      git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, "");
    // Objects, packs and the branch reach the disk before anything names
    // them, as the notes do: a crash never leaves a branch pointing at a
    // commit that was not written.
    git_libgit2_opts(GIT_OPT_ENABLE_FSYNC_GITDIR, 1);
    return true;
  }();
  static_cast<void>(started);
}

std::string LastError() {
  const git_error* error = git_error_last();
  if (error == nullptr || error->message == nullptr || error->message[0] == '\0')
    return "unknown error";
  std::string message = error->message;
  // A failed system call's message ends in the C library's English text of
  // its error number (": No space left on device"): said in our words.
  if (error->klass == GIT_ERROR_OS) {
    char buffer[256];
    for (int err = 1; err < 256; ++err) {
      const std::string english = std::string(": ") + strerror_r(err, buffer, sizeof buffer);
      if (message.size() > english.size() &&
          message.compare(message.size() - english.size(), english.size(), english) == 0) {
        message.replace(message.size() - english.size(), english.size(), ": " + syserror::Text(err));
        break;
      }
    }
  }
  return message;
}

}  // namespace history::git

namespace history {

bool End(std::chrono::milliseconds limit) {
  if (!work::FinishRetired(limit)) return false;
  // Nothing of libgit2 runs any more: its start is paired.
  if (git::g_started.exchange(false)) git_libgit2_shutdown();
  return true;
}

}  // namespace history

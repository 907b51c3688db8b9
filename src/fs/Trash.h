#pragma once
// The desktop's trash (the freedesktop.org layout), so that a deleted note or
// folder can be restored from the file manager. An entry goes to the home trash
// when it lies on the same file system, else to the trash at the top of its own
// volume ($topdir/.Trash/$uid, else $topdir/.Trash-$uid). It is renamed there,
// never copied: a trash on another file system is no trash for it. A symbolic
// link goes as the link.
#include <string>
#include <string_view>

namespace Trash {

enum class Outcome {
  Trashed,  // in the trash, with its information file
  NoTrash,  // no trash can take it; nothing changed
  Failed,   // the entry itself could not be moved (error); nothing changed
};

struct Result {
  Outcome outcome = Outcome::NoTrash;
  int error = 0;
  std::string trashedPath;  // where it now lies (files/...)
  std::string infoPath;     // its .trashinfo
};

// Where trashes are looked for.
struct Places {
  std::string home;           // the home trash; empty for none
  bool volumeTrashes = true;  // whether a volume's own trash may be used
};

// $XDG_DATA_HOME/Trash, else $HOME/.local/share/Trash.
Places FromEnvironment();

// path: absolute. Uses FromEnvironment() unless places are set for tests.
Result MoveToTrash(std::string_view path);
Result MoveToTrash(std::string_view path, const Places& places);

// Tests stand in other places for the environment's (nullptr: back to it).
void SetPlacesForTesting(const Places* places);

// "%XX" for every byte but the unreserved ones and '/', as the information
// file's Path key wants it.
std::string EncodePath(std::string_view path);

}  // namespace Trash

#pragma once
// What a note is, apart from the name a box calls it by: the notebook it lies
// in, its folder and entry there, the file and the folder entry it was read
// from or last written to, and a digest of those bytes. One record per open
// note, held by its document (Note) and written into its journal, so that
// every later step (a save, a reload, a restore after a crash, a search result,
// the history) compares against what the note was, and none works it out
// again from a path that may name something else by then. Plain C++.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fs/Digest.h"
#include "fs/FileIdentity.h"

namespace notebook {

// A notebook known by what survives a rename of its folder and a second path
// to it (a bind mount, a link): the device and inode of its root, with the
// root's birth time where the file system keeps one, so that a folder made
// later on a reused inode is another notebook.
struct Identity {
  std::string path;  // the root's real path when it was looked at
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t birth = 0;  // nanoseconds since the epoch; 0 where unknown

  bool Known() const { return device != 0 || inode != 0; }
  // The same folder: device and inode, and the birth time where both know it.
  bool SameFolder(const Identity& other) const;
  // A name for the folder, the same by every path to it: "device-inode-birth"
  // in hexadecimal; "" when not known.
  std::string Key() const;
  // Of the folder at root (through links); not Known when there is none.
  static Identity Of(const std::string& root);

  friend bool operator==(const Identity&, const Identity&) = default;
};

// Where path lies inside the notebook whose root the program names root: the
// names after the root, '/' between them ("" for the root itself). Nothing when
// path does not begin with the root, or a name on the way is "." or "..".
std::optional<std::string> Relative(std::string_view root, std::string_view path);
// Whether the tree shows every name of a relative path: none empty, none
// beginning with a full stop (".", ".." and hidden entries alike).
bool Shown(std::string_view relative);

}  // namespace notebook

// The kind of a note's folder entry, not followed.
enum class EntryKind : std::uint8_t { Missing, Regular, Link, Other };

struct NoteIdentity {
  notebook::Identity notebook;
  // Inside the notebook: the folder relative to its root ("" for the root) and
  // the entry's name. A note outside (the manuscript saved elsewhere) keeps
  // its folder's path as given.
  bool inside = false;
  std::string folder;
  std::string entry;
  FileIdentity file;  // the file read or written, through a link the user made
  FilePlace place;    // its folder and its entry there
  bool digestKnown = false;
  digest::Sha256Digest digest{};  // of the bytes read or written

  EntryKind Kind() const;
  // The same file with the same contents as far as the system tells, or the
  // same bytes where both digests are known.
  bool SameContentsAs(const NoteIdentity& other) const;
  // The note's path under root, the name the program gives the notebook now;
  // "" when it is not inside, or not a path the tree shows.
  std::string PathUnder(std::string_view root) const;

  // The file at path and its folder entry as they are now (no names, no digest).
  static NoteIdentity OfFile(const std::string& path);

  // Fills in notebook, folder and entry for the note at path in the notebook
  // whose root the program names root.
  void Name(const notebook::Identity& notebook, std::string_view root, std::string_view path);

  friend bool operator==(const NoteIdentity&, const NoteIdentity&) = default;
};

// What a note's entry is now against the identity recorded for it (by a
// journal, before a crash): whether unsaved text may be bound to it again.
enum class Standing {
  Same,      // the file the record names, as it was
  Changed,   // the note's file, written since (by another program)
  Missing,   // no entry of that name: the text may make it anew
  Replaced,  // a link that was not the note's, another kind of entry, or its
             // folder is another folder now: the text is never bound to it
  Outside,   // the record names no note the tree of the notebook shows
};
// root: the notebook's root as the program names it now; recorded.folder and
// recorded.entry say where the note lies under it. found: what was found
// there (the entry's identity now), when the caller wants it.
Standing StandingOf(const NoteIdentity& recorded, const std::string& root,
                    NoteIdentity* found = nullptr);

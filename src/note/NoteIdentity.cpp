/*
 * Reads from the disk what a note and its notebook are, and later judges whether the entry under
 * the recorded names is still that note. NoteIdentity::Name splits a path, by way of
 * notebook::Relative, into the folder and entry that PathUnder joins again to the root's present
 * name. StandingOf starts from that joined path, opens its folder and looks at the entry through
 * the opened folder, then compares folder, entry and file with the record in that order.
 */
#include "note/NoteIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>

#include "fs/OpenFile.h"
#include "fs/Path.h"

namespace notebook {

bool Identity::SameFolder(const Identity& other) const {
  // An unknown identity matches nothing, not even another unknown one.
  if (!Known() || device != other.device || inode != other.inode) return false;
  return birth == 0 || other.birth == 0 || birth == other.birth;
}

std::string Identity::Key() const {
  if (!Known()) return {};
  // Three 64-bit values take at most 16 digits each: 48 digits, two hyphens and the final null
  // make 51 bytes.
  char key[64];
  std::snprintf(key, sizeof key, "%llx-%llx-%llx", static_cast<unsigned long long>(device),
                static_cast<unsigned long long>(inode), static_cast<unsigned long long>(birth));
  return key;
}

Identity Identity::Of(const std::string& root) {
  Identity id;
  if (root.empty()) return id;
  struct statx st {};
  // Flags of 0 follow a link at root. A failed call, or something that is no folder, leaves id not
  // Known.
  if (::statx(AT_FDCWD, root.c_str(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &st) != 0 ||
      !S_ISDIR(st.stx_mode))
    return id;
  // As stat gives it, so that it compares with every other device number.
  id.device = static_cast<std::uint64_t>(makedev(st.stx_dev_major, st.stx_dev_minor));
  id.inode = st.stx_ino;
  // The bit is missing from the returned mask where no birth time is kept; birth then stays 0, and
  // SameFolder goes by device and inode alone.
  if ((st.stx_mask & STATX_BTIME) != 0)
    id.birth = std::int64_t(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec;
  id.path = fs::RealPath(root);
  return id;
}

std::optional<std::string> Relative(std::string_view root, std::string_view path) {
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  // An empty prefix for "/" leaves the leading slash in rest, as other roots do.
  const std::string_view prefix = root == "/" ? std::string_view() : root;
  if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
  std::string_view rest = path.substr(prefix.size());
  if (!rest.empty() && rest.front() != '/') return std::nullopt;  // "/notes2" is not under "/notes"
  std::string out;
  // Empty names are skipped: root "/notes/" and path "/notes//a/b.txt" leave "//a/b.txt" here and
  // give "a/b.txt".
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (name.empty()) continue;
    if (name == "." || name == "..") return std::nullopt;
    if (!out.empty()) out += '/';
    out += name;
  }
  return out;
}

bool Shown(std::string_view relative) {
  if (relative.empty()) return true;
  for (;;) {
    const std::size_t slash = relative.find('/');
    const std::string_view name = relative.substr(0, slash);
    // A slash at the end leaves an empty last name, so "a/" is not shown.
    if (name.empty() || name.front() == '.') return false;
    if (slash == std::string_view::npos) return true;
    relative.remove_prefix(slash + 1);
  }
}

}  // namespace notebook

EntryKind NoteIdentity::Kind() const {
  if (!place.known || !place.entryExists) return EntryKind::Missing;
  // Asked before file.exists, because file describes what a link leads to.
  if (place.link) return EntryKind::Link;
  return file.exists ? EntryKind::Regular : EntryKind::Other;
}

bool NoteIdentity::SameContentsAs(const NoteIdentity& other) const {
  if (file.exists && file.SameContentsAs(other.file)) return true;
  return digestKnown && other.digestKnown && digest == other.digest;
}

std::string NoteIdentity::PathUnder(std::string_view root) const {
  if (!inside || entry.empty()) return {};
  const std::string relative = folder.empty() ? entry : folder + "/" + entry;
  // Shown refuses ".." too, so recorded names cannot climb above the root.
  if (!notebook::Shown(relative)) return {};
  return Path::Combine(root, relative);
}

NoteIdentity NoteIdentity::OfFile(const std::string& path) {
  NoteIdentity id;
  id.file = FileIdentity::Of(path);
  id.place = FilePlace::Of(path);
  return id;
}

void NoteIdentity::Name(const notebook::Identity& book, std::string_view root, std::string_view path) {
  notebook = book;
  const std::optional<std::string> relative = notebook::Relative(root, path);
  // The root itself has an empty relative path and names no note, so it counts as outside.
  inside = relative && !relative->empty();
  if (inside) {
    const std::size_t slash = relative->rfind('/');
    // "a/b/c.txt" gives folder "a/b" and entry "c.txt"; "c.txt" alone gives an empty folder.
    folder = slash == std::string::npos ? std::string() : relative->substr(0, slash);
    entry = slash == std::string::npos ? *relative : relative->substr(slash + 1);
  } else {
    folder = Path::GetDirectoryName(path);
    entry = Path::GetFileName(path);
  }
}

// An Outside answer leaves found untouched. Every other answer goes through give, which hands over
// the recorded names with whatever had been read by then.
Standing StandingOf(const NoteIdentity& recorded, const std::string& root, NoteIdentity* found) {
  const std::string path = recorded.PathUnder(root);
  if (path.empty()) return Standing::Outside;
  NoteIdentity now = recorded;
  // No bytes are read here, so the recorded digest must not pass for the present one.
  now.digestKnown = false;
  now.file = {};
  now.place = {};
  const auto give = [&](Standing standing) {
    if (found != nullptr) *found = now;
    return standing;
  };
  // The folder as it is now, reached through the links the user made on the
  // way (a linked folder of notes is meant to be followed).
  const std::string folder = Path::GetDirectoryName(path);
  int err = 0;
  const fs::OpenFolder dir = fs::OpenFolder::Open(folder, false, &err);
  if (!dir) return give(err == ENOENT ? Standing::Missing : Standing::Replaced);
  const auto folderStat = dir.Stat();
  if (!folderStat) return give(Standing::Replaced);
  const struct stat& dirStat = *folderStat;
  if (recorded.place.known && (std::uint64_t(dirStat.st_dev) != recorded.place.folderDevice ||
                               std::uint64_t(dirStat.st_ino) != recorded.place.folderInode))
    return give(Standing::Replaced);

  const auto atName = dir.StatAt(recorded.entry);
  if (!atName) {
    // Only ENOENT shows that the name is free; after another error something may be there, so the
    // text is not bound to it.
    if (errno != ENOENT) return give(Standing::Replaced);
    now.place = FilePlace::From(dirStat, nullptr);
    return give(Standing::Missing);
  }
  const struct stat& entry = *atName;
  const bool link = S_ISLNK(entry.st_mode);
  now.place = FilePlace::From(dirStat, &entry, link ? dir.LinkTargetAt(recorded.entry) : "");
  struct stat target = entry;
  if (link) {
    const auto followed = dir.StatAt(recorded.entry, true);
    // A link that leads nowhere still occupies the name, so this is not Missing.
    if (!followed) return give(Standing::Replaced);
    target = *followed;
  }
  if (!S_ISREG(target.st_mode)) return give(Standing::Replaced);
  now.file = FileIdentity::FromStat(target);
  if (link) {
    // Only the link the note was (the same entry, saying the same) is followed:
    // one put in its place leads to another file, whatever that is. Without a
    // record of the entry, the file it leads to must be the note's.
    const bool ours =
        recorded.place.known
            ? recorded.place.link && now.place.entryDevice == recorded.place.entryDevice &&
                  now.place.entryInode == recorded.place.entryInode &&
                  now.place.linkTarget == recorded.place.linkTarget
            : now.file.device == recorded.file.device && now.file.inode == recorded.file.inode;
    if (!ours) return give(Standing::Replaced);
  }
  // A regular file under the name counts as the note even if its identity differs: a program that
  // saves by putting a new file in place gives Changed, not Replaced.
  return give(now.file == recorded.file ? Standing::Same : Standing::Changed);
}

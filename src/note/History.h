#pragma once
// The history of saves: every version of a note the program wrote, and the
// notes it deleted, renamed and moved, kept in a git repository of the
// program's own, so that the ordinary `git` command reads it too. One bare
// repository per notebook, in the user's data folder (never inside the
// notebook, never a repository of the user's); one commit per recorded change
// on the branch main, whose tree holds the notebook's notes as they were last
// recorded. Blobs, trees and commits are written directly, without an index or
// a work tree, and the branch moves by compare-and-swap, so two processes may
// record into one repository at once without losing a commit.
//
// Nothing here throws: a failure (a full disk, a damaged repository, a lock
// never freed) gives false and a message, and never touches the notebook.
// Plain C++ on libgit2; paths are byte strings, relative to the notebook with
// '/' between names.
#include <atomic>
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "note/NoteIdentity.h"

namespace history {

// What a commit did to a note: the program saved it, deleted or moved it, or
// found it on disk (Before: the file a save replaced, as it was before; Elsewhere:
// a change another program made, once noticed).
enum class Action { Saved, Deleted, Moved, Before, Elsewhere };

// How a version found on disk comes to be recorded.
enum class Found {
  // The file a save is about to replace: the text as it was before the
  // program's first save of the note, or as another program left it.
  BeforeSave,
  // A change another program made, once the program noticed it.
  Elsewhere,
};

// One version of a note, as Store::Versions lists them.
struct Version {
  std::string commit;     // the commit's id, 40 hex digits
  std::int64_t time = 0;  // when it was recorded, seconds since the epoch
  int offsetMinutes = 0;  // the time zone it was recorded in
  Action action = Action::Saved;
  std::string path;       // the note's path at this version
  std::string blob;       // the id of its bytes; empty for Deleted
  std::int64_t size = 0;  // its size in bytes; 0 for Deleted
  // Lines added and removed against the version listed after this one (every
  // line is added in the first version, every line removed by a delete); -1
  // while not counted (see Store::CountLines).
  std::int64_t added = -1;
  std::int64_t removed = -1;
};

// A note deleted from the notebook, as Store::DeletedUnder lists them.
struct DeletedNote {
  std::string path;         // where it lay, relative to the notebook
  std::string lastVersion;  // a commit holding its last bytes: Read(lastVersion, path)
  std::string deletedBy;    // the commit that recorded the delete
  std::int64_t deletedAt = 0;  // its time, seconds since the epoch
  int offsetMinutes = 0;
  std::int64_t size = 0;  // of the last version, in bytes
};

// Whether writes reach the disk before anything names them (fsync). On by
// default, and the program keeps it; tests and benchmarks that build long
// histories may turn it off. For the whole process.
void SetDurableWrites(bool on);

// One notebook's history. One thread at a time; several stores (in one
// process or several) may share a repository.
class Store {
 public:
  static constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

  // The repository of the notebook at notebookRoot inside historyFolder (the
  // program's own private folder, Directory::OwnDataFolder("quillery/history")):
  // <historyFolder>/<RepositoryName(real path of the notebook)>, made on first
  // use (bare, private, HEAD on refs/heads/main, its description naming the
  // notebook). Refused: a history folder or repository that is a symbolic link
  // or not the user's own, and a history folder inside the notebook (other
  // than in a hidden folder of it). Cheap: nothing of the history is read.
  static std::unique_ptr<Store> Open(const std::string& historyFolder,
                                     const std::string& notebookRoot, std::string* error);
  // "<first 32 hex digits of the SHA-256 of realPath>.git"
  static std::string RepositoryName(std::string_view realPath);
  // The name of the repository of the notebook whose root is realPath and
  // whose folder is identity, in historyFolder: the one its path names; when
  // that one records another folder, the one that records this folder (the
  // notebook renamed, moved or reached by another path); else a new name,
  // the path's numbered. Repositories record their folder when opened.
  static std::string RepositoryOf(const std::string& historyFolder, const std::string& realPath,
                                  const notebook::Identity& identity);

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const std::string& RepositoryPath() const { return repositoryPath_; }
  const std::string& NotebookPath() const { return notebookPath_; }
  // When *interrupt becomes true, a write waiting for another process's lock
  // gives up (false and a message) and a packing ends early, as at the end
  // of the program. Null for none.
  void SetInterrupt(const std::atomic<bool>* interrupt);

  // One commit "保存 <path>" whose tree is the last one with these bytes at
  // the path; none when the path already holds exactly these bytes.
  bool RecordSave(const std::string& relativePath, std::string_view bytes, std::string* error);
  // A version found on disk: one commit "変更前 <path>" (BeforeSave) or
  // "外部の変更 <path>" (Elsewhere) whose tree is the last one with these bytes
  // at the path; none when the path already holds exactly these bytes, so
  // every version the user saw is kept, once.
  bool RecordFound(const std::string& relativePath, std::string_view bytes, Found kind,
                   std::string* error);
  // A note or folder deleted from the notebook. whereItLiesNow is where it
  // lies now (in the trash, or still at its place just before a delete for
  // good); its notes (regular *.txt files, never through a symbolic link,
  // names beginning with '.' skipped) are recorded first as they are there
  // (one commit, when anything differs), then one commit removes the path and
  // everything under it. An empty whereItLiesNow records only the removal
  // (the notes were recorded just before, by RecordCurrent). A note that
  // cannot be read is left out and named in the error; the rest is recorded.
  bool RecordDelete(const std::string& relativePath, const std::string& whereItLiesNow,
                    std::string* error);
  // The first half of RecordDelete: the notes at whereItLies as they are now.
  bool RecordCurrent(const std::string& relativePath, const std::string& whereItLies,
                     std::string* error);
  // A note or a folder (everything under it) renamed or moved inside the
  // notebook. Nothing is recorded for a path the history does not hold.
  bool RecordMove(const std::string& from, const std::string& to, std::string* error);

  // The versions of a note, newest first, followed back through the moves
  // RecordMove recorded. Lines added and removed are counted for the newest
  // countLinesOf versions (all by default); a long list can be shown at once
  // and counted a screenful at a time with CountLines.
  std::vector<Version> Versions(const std::string& relativePath, std::size_t countLinesOf = kAll,
                                std::string* error = nullptr);
  // Counts lines added and removed for versions[first, first + count) of a
  // list Versions gave.
  bool CountLines(std::vector<Version>& versions, std::size_t first, std::size_t count,
                  std::string* error = nullptr);
  // A note's bytes as a commit holds them; nothing when it holds no note there.
  std::optional<std::string> Read(const std::string& commit, const std::string& relativePath,
                                  std::string* error = nullptr);
  // The notes deleted under a folder ("" for the whole notebook) that the
  // last tree does not hold, newest delete first.
  std::vector<DeletedNote> DeletedUnder(const std::string& relativeFolder,
                                        std::string* error = nullptr);

  // Packing. Every commit leaves loose objects (a file each); packs keep
  // versions as deltas of each other. Pack puts every object into one new
  // pack; PackRecent puts the loose objects and the packs not much larger
  // than them together (so that each pack left is at least twice the size of
  // all smaller ones, and no object is packed more than a few times). Both
  // then remove the loose objects and the packs they replaced, only those
  // whose every object is in the new pack; nothing is pruned, not even an
  // object no commit names (it may be another process's commit in the
  // making). A pack another process is making meanwhile is left to it. When
  // *stop becomes true the packing ends early, changing nothing (true); with
  // libgit2 1.5 only while the objects are gathered: its deltas and writing
  // run to their end (some seconds for the largest packs of long histories).
  bool Pack(std::string* error, const std::atomic<bool>* stop = nullptr);
  bool PackRecent(std::string* error, const std::atomic<bool>* stop = nullptr);
  // Whether PackRecent is worth running: 50 commits or 32 MB of loose notes
  // (compressed, as written) recorded by this store since it was opened or
  // last packed, or, looked at once, 200 loose objects left by earlier runs.
  bool PackDue();

 private:
  Store() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string repositoryPath_;
  std::string notebookPath_;
};

// At the program's end, once every store and recorder is gone: waits at most
// limit for the background work handed to the reaper (a recorder given up on
// at its close), then ends libgit2, pairing its start. False, with libgit2
// left as it is, when something still runs (a read a hung disk never
// answers): the caller ends the process without waiting for it.
bool End(std::chrono::milliseconds limit);

}  // namespace history

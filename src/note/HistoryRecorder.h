#pragma once
// The history's recording off the window's thread: the Store's operations as
// jobs for one worker thread of the Recorder's own, run one at a time in the
// order given. A call costs the caller a few small copies and a lock; the
// worker reads the notes, writes the history and packs it now and then. The
// worker starts with the first job and opens the Store then: nothing is done
// at start-up. Plain C++.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "fs/Fd.h"
#include "fs/FileIdentity.h"
#include "note/History.h"


namespace history {

class Recorder {
 public:
  // Called on the worker thread when recording starts failing, with the
  // first failure's message; not again until a job has succeeded, so a full
  // disk is told once, not at every save. The caller marshals it to its own
  // thread.
  using FailureHandler = std::function<void(const std::string& message)>;

  // historyFolder and notebookRoot as Store::Open takes them.
  Recorder(std::string historyFolder, std::string notebookRoot, FailureHandler onFailure = {});
  // Finishes the jobs given; after the finish limit (5 s unless set) gives
  // up on the rest, says so on standard error, and stops the job under way
  // (a wait for another process's lock at once, a packing as soon as libgit2
  // lets it).
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // A save that succeeded: file is the note opened right after it (the state
  // `expected`). The worker reads this version from it, so a later save,
  // which puts a new file in its place, takes nothing away; a file changed in
  // place since is not taken for this version.
  void SaveOpen(std::string relativePath, Fd file, FileIdentity expected);
  // A version found on disk (Store::RecordFound), read from file, the note
  // opened before anything replaced it.
  void FoundOpen(std::string relativePath, Fd file, Found kind);
  // A version whose bytes the caller holds anyway.
  void SaveBytes(std::string relativePath, std::string bytes);
  // Store::RecordDelete.
  void Delete(std::string relativePath, std::string whereItLiesNow);
  // Store::RecordMove.
  void Move(std::string from, std::string to);
  // Records the notes at absolutePath as they are now and waits until that is
  // done (after the jobs given before it): for a delete for good, before the
  // files go; Delete(relativePath, "") follows it. Its failure is returned,
  // not handed to the failure handler.
  bool Snapshot(const std::string& relativePath, const std::string& absolutePath,
                std::string* error);
  // Waits until every job given so far is done; a packing that follows them
  // is not waited for.
  void WaitIdle();

  // How long destruction waits for the jobs left.
  void SetFinishLimit(std::chrono::milliseconds limit);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace history

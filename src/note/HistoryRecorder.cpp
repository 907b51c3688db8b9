#include "note/HistoryRecorder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <vector>

#include "fs/AtomicFile.h"
#include "fs/OpenFile.h"
#include "fs/SystemError.h"
#include "note/History.h"
#include "note/NoteFile.h"
#include "work/Worker.h"

namespace history {

namespace {

struct Job {
  // Runs on the worker with the open store; false and a message on failure.
  std::function<bool(Store&, std::string*)> run;
  // Told the outcome instead of the failure handler (Snapshot).
  std::function<void(bool, const std::string&)> answer;
  // The note whose version it records ("" for none): what a close that gives
  // up on the job leaves to be recorded at the next start.
  std::string keeps;
};

// In the repository, the notes whose saves a run ended before recording, one
// relative path a line. git leaves a file of this name in its folder alone.
constexpr const char* kLeftName = "quillery-left";

// The relative path as a note of the tree: no empty, "." or ".." name and no
// hidden one.
bool TreeNote(const std::string& relative) {
  if (relative.empty() || relative.front() == '/') return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = relative.find('/', start);
    const std::string_view name(relative.data() + start, (end == std::string::npos ? relative.size() : end) - start);
    if (name.empty() || name.front() == '.') return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// A note of the notebook as it is now, read through no link; nothing when it
// is not a regular file there.
std::optional<std::string> ReadNote(const std::string& root, const std::string& relative) {
  fs::OpenFolder folder = fs::OpenFolder::Open(root, false);
  std::size_t start = 0;
  for (std::size_t end; folder && (end = relative.find('/', start)) != std::string::npos; start = end + 1)
    folder = folder.OpenFolderAt(relative.substr(start, end - start));
  if (!folder) return std::nullopt;
  const fs::OpenFile file = folder.OpenFileAt(relative.substr(start), true);
  std::string bytes;
  if (!file || !file.Regular() || file.ReadAll(notefile::kMaxBytes, bytes) != 0) return std::nullopt;
  return bytes;
}

}  // namespace

struct Recorder::State {
  std::string historyFolder;
  std::string notebookRoot;
  FailureHandler onFailure;

  std::mutex mutex;
  std::condition_variable wake;     // the worker: a job, or the end
  std::condition_variable changed;  // the waiters: a job done, the worker gone
  std::deque<Job> jobs;
  bool started = false;
  std::unique_ptr<work::Worker> worker;
  std::string current;     // the note the job under way records
  std::string repository;  // the store's, once it is open
  bool busy = false;   // the worker runs a job (not a packing)
  bool quit = false;   // no more jobs come: end when the queue is empty
  bool exited = false;
  bool abandon = false;  // drop the jobs left
  std::chrono::milliseconds finishLimit{5000};
  // A packing gives way to a job that arrives, and to the end.
  std::atomic<bool> stopPacking{false};
  // Set when destruction gives up: the job under way stops waiting.
  std::atomic<bool> givenUp{false};

  // The failure handler is never called once the Recorder is gone: it runs
  // under this lock, which destruction takes to close it.
  std::mutex reportMutex;
  bool reportClosed = false;

  // The worker's own.
  std::unique_ptr<Store> store;
  bool failing = false;

  void Report(bool ok, const std::string& message) {
    if (ok) {
      failing = false;
      return;
    }
    if (failing) return;
    failing = true;
    std::lock_guard<std::mutex> lock(reportMutex);
    if (!reportClosed && onFailure) onFailure(message);
  }

  bool Run(const Job& job, std::string* error) {
    try {
      if (!store) {
        store = Store::Open(historyFolder, notebookRoot, error);
        if (!store) return false;
        store->SetInterrupt(&givenUp);
        {
          std::lock_guard<std::mutex> lock(mutex);
          repository = store->RepositoryPath();
        }
        RecordLeft();
      }
      return job.run(*store, error);
    } catch (const std::exception& e) {
      *error = std::string("履歴に記録できません: ") + e.what();
    } catch (...) {
      *error = "履歴に記録できません";
    }
    return false;
  }

  // The saves a run gave up on at its end: the notes as they are now.
  void RecordLeft() {
    const std::string list = store->RepositoryPath() + "/" + kLeftName;
    std::string names;
    if (const fs::OpenFile file = fs::OpenFile::ForReading(list, true);
        !file || !file.Regular() || file.ReadAll(1 << 20, names) != 0)
      return;
    std::string error;
    bool recorded = true;
    for (std::size_t start = 0, end; start < names.size(); start = end + 1) {
      end = names.find('\n', start);
      if (end == std::string::npos) end = names.size();
      const std::string relative = names.substr(start, end - start);
      if (!TreeNote(relative)) continue;
      if (const auto bytes = ReadNote(store->NotebookPath(), relative))
        recorded = store->RecordSave(relative, *bytes, &error) && recorded;
    }
    if (recorded) fs::OpenFolder::Open(store->RepositoryPath(), true).Remove(kLeftName);
    Report(recorded, error);
  }

  // At an end that gives up on the jobs left: the notes they record, added to
  // the list the next start records.
  void LeaveForNextStart(const std::vector<std::string>& notes) {
    if (notes.empty() || repository.empty()) return;
    const fs::OpenFolder folder = fs::OpenFolder::Open(repository, true);
    if (!folder) return;
    std::string list;
    if (const fs::OpenFile file = folder.OpenFileAt(kLeftName, true); file && file.Regular())
      file.ReadAll(1 << 20, list);
    for (const std::string& note : notes)
      if (("\n" + list).find("\n" + note + "\n") == std::string::npos) list += note + "\n";
    try {
      AtomicFile::WriteAt(folder.Descriptor(), kLeftName, [&](const AtomicFile::ByteSink& sink) { sink(list); },
                          {}, repository + "/" + kLeftName);
    } catch (const std::exception&) {
    }
  }

  void PackIfDue() {
    if (!store) return;
    try {
      if (!store->PackDue()) return;
      std::string error;
      const bool packed = store->PackRecent(&error, &stopPacking);
      if (!stopPacking) Report(packed, error);
    } catch (const std::exception& e) {
      Report(false, std::string("履歴をパックできません: ") + e.what());
    }
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return !jobs.empty() || quit; });
      if (abandon) jobs.clear();
      if (jobs.empty()) break;
      Job job = std::move(jobs.front());
      jobs.pop_front();
      busy = true;
      current = job.keeps;
      lock.unlock();
      std::string error;
      const bool ok = Run(job, &error);
      if (job.answer)
        job.answer(ok, error);
      else
        Report(ok, error);
      lock.lock();
      current.clear();
      // The job is done: a wait for the jobs given (the history's window
      // reading the list) does not wait for a packing too.
      busy = false;
      changed.notify_all();
      // Packing waits for a quiet moment and gives way to the next job.
      if (jobs.empty() && !quit) {
        stopPacking = false;
        lock.unlock();
        PackIfDue();
        lock.lock();
      }
    }
    exited = true;
    busy = false;
    changed.notify_all();
  }

  void Give(Job job) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      jobs.push_back(std::move(job));
      stopPacking = true;
      if (!started) {
        started = true;
        // The job shares the state, so a worker given up on at the end
        // outlives the Recorder safely.
        worker = std::make_unique<work::Worker>("history");
        worker->Post([self = self.lock()](std::stop_token) { self->Work(); });
      }
    }
    // Woken after the lock is let go, the worker need not wait for it.
    wake.notify_one();
  }

  // Set by the Recorder right after construction.
  std::weak_ptr<State> self;
};

Recorder::Recorder(std::string historyFolder, std::string notebookRoot, FailureHandler onFailure)
    : state_(std::make_shared<State>()) {
  state_->historyFolder = std::move(historyFolder);
  state_->notebookRoot = std::move(notebookRoot);
  state_->onFailure = std::move(onFailure);
  state_->self = state_;
  // A run that ended before recording its last saves left their notes in a
  // repository: the store is opened now, off this thread, and records them.
  // (Which repository is this notebook's is the store's to say; a few names
  // of the history folder are looked at here.)
  const fs::OpenFolder folder = fs::OpenFolder::Open(state_->historyFolder, true);
  if (!folder) return;
  for (const std::string& name : folder.Names()) {
    const fs::OpenFolder repository = folder.OpenFolderAt(name);
    if (repository && repository.StatAt(kLeftName)) {
      state_->Give({[](Store&, std::string*) { return true; }, {}, {}});
      return;
    }
  }
}

Recorder::~Recorder() {
  State& s = *state_;
  std::unique_lock<std::mutex> lock(s.mutex);
  s.quit = true;
  s.wake.notify_all();
  if (s.started) {
    const bool finished = s.changed.wait_for(lock, s.finishLimit, [&s] { return s.exited; });
    if (!finished) {
      std::vector<std::string> left;
      if (!s.current.empty()) left.push_back(s.current);
      for (const Job& job : s.jobs)
        if (!job.keeps.empty()) left.push_back(job.keeps);
      const std::size_t count = s.jobs.size() + (s.busy ? 1 : 0);
      s.abandon = true;
      s.stopPacking = true;
      s.givenUp = true;
      {
        // The job under way is told nobody.
        std::lock_guard<std::mutex> report(s.reportMutex);
        s.reportClosed = true;
      }
      // The saves given up on are recorded at the next start: late, never lost.
      s.LeaveForNextStart(left);
      std::cerr << "quillery: 履歴への記録を " << count << " 件残して終了します ("
                << s.notebookRoot << ")\n";
      // A wait for a lock ends at once, a packing mostly; what takes longer
      // still (the deltas of a long history's largest pack, a read that a
      // hung network disk never answers) keeps the thread, which the reaper
      // then finishes on its share of the state.
      if (!s.changed.wait_for(lock, std::chrono::seconds(2), [&s] { return s.exited; })) {
        lock.unlock();
        work::Retire(std::move(s.worker));
        return;
      }
    }
  }
  lock.unlock();
  {
    std::lock_guard<std::mutex> report(s.reportMutex);
    s.reportClosed = true;
  }
  s.worker.reset();
}

void Recorder::SaveOpen(std::string relativePath, Fd file, FileIdentity expected) {
  std::string keeps = relativePath;
  auto open = std::make_shared<Fd>(std::move(file));
  state_->Give({[relativePath = std::move(relativePath), open, expected](Store& store, std::string* error) {
                  std::string bytes;
                  AtomicFile::ReadStatus status;
                  FileIdentity read;
                  if (const int err = AtomicFile::ReadFrom(open->get(), notefile::kMaxBytes, bytes, status, &read);
                      err != 0) {
                    *error = "履歴に " + relativePath + " を記録できません: " + syserror::Text(err);
                    return false;
                  }
                  // Changed in place since the save: not this version. (The
                  // change time moves on when a later save or a delete takes
                  // the name away: that changes nothing in the file.)
                  if (status != AtomicFile::ReadStatus::Ok || !read.SameContentsAs(expected)) return true;
                  return store.RecordSave(relativePath, bytes, error);
                },
                {},
                std::move(keeps)});
}

void Recorder::FoundOpen(std::string relativePath, Fd file, Found kind) {
  std::string keeps = relativePath;
  auto open = std::make_shared<Fd>(std::move(file));
  state_->Give({[relativePath = std::move(relativePath), open, kind](Store& store, std::string* error) {
                  std::string bytes;
                  AtomicFile::ReadStatus status;
                  if (const int err = AtomicFile::ReadFrom(open->get(), notefile::kMaxBytes, bytes, status);
                      err != 0) {
                    *error = "履歴に " + relativePath + " を記録できません: " + std::strerror(err);
                    return false;
                  }
                  if (status != AtomicFile::ReadStatus::Ok) return true;  // no note to keep
                  return store.RecordFound(relativePath, bytes, kind, error);
                },
                {},
                std::move(keeps)});
}

void Recorder::SaveBytes(std::string relativePath, std::string bytes) {
  std::string keeps = relativePath;
  state_->Give({[relativePath = std::move(relativePath), bytes = std::move(bytes)](
                    Store& store, std::string* error) {
                  return store.RecordSave(relativePath, bytes, error);
                },
                {},
                std::move(keeps)});
}

void Recorder::Delete(std::string relativePath, std::string whereItLiesNow) {
  state_->Give({[relativePath = std::move(relativePath), where = std::move(whereItLiesNow)](
                    Store& store, std::string* error) {
                  return store.RecordDelete(relativePath, where, error);
                },
                {},
                {}});
}

void Recorder::Move(std::string from, std::string to) {
  state_->Give({[from = std::move(from), to = std::move(to)](Store& store, std::string* error) {
                  return store.RecordMove(from, to, error);
                },
                {},
                {}});
}

bool Recorder::Snapshot(const std::string& relativePath, const std::string& absolutePath,
                        std::string* error) {
  auto outcome = std::make_shared<std::promise<std::pair<bool, std::string>>>();
  std::future<std::pair<bool, std::string>> done = outcome->get_future();
  state_->Give({[relativePath, absolutePath](Store& store, std::string* error) {
                  return store.RecordCurrent(relativePath, absolutePath, error);
                },
                [outcome](bool ok, const std::string& message) {
                  outcome->set_value({ok, message});
                },
                {}});
  const auto [ok, message] = done.get();
  if (!ok && error != nullptr) *error = message;
  return ok;
}

void Recorder::WaitIdle() {
  State& s = *state_;
  std::unique_lock<std::mutex> lock(s.mutex);
  s.changed.wait(lock, [&s] { return (s.jobs.empty() && !s.busy) || s.exited; });
}

void Recorder::SetFinishLimit(std::chrono::milliseconds limit) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->finishLimit = limit;
}

}  // namespace history

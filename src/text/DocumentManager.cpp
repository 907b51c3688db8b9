/*
 * Turns file system events into one gathered pass over the open documents. Watcher signals and
 * CheckSoon arm a single timer; when it fires, Act compares each document with its file through
 * CheckDisk, emits changedOnDisk for those that differ and renews the watch list. The list is also
 * renewed when a document is added, renamed or destroyed, and when an announced write ends. While
 * something holds Act back, it re-arms the timer, so the events are put off rather than dropped.
 */
#include "text/DocumentManager.h"

#include <QApplication>
#include <algorithm>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "platform/BusyIndicator.h"
#include "platform/QtBytes.h"
#include "text/NoteDocument.h"

namespace {
constexpr int kRetryMs = 250;
}  // namespace

DocumentManager::DocumentManager(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &DocumentManager::Act);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DocumentManager::OnEvent);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &DocumentManager::OnEvent);
}

DocumentManager::~DocumentManager() {
  // Boxes may keep a document alive longer than the manager, so each one is made to give up its
  // pointer to it here.
  for (const std::shared_ptr<NoteDocument>& document : Alive()) {
    document->SetManager(nullptr);
    disconnect(document.get(), nullptr, this, nullptr);
  }
}

void DocumentManager::SetJournalPlace(const std::string& folder, const std::string& notebookRoot) {
  journalFolder_ = folder;
  notebookRoot_ = notebookRoot;
  notebook_ = notebook::Identity::Of(notebookRoot);
  for (const std::shared_ptr<NoteDocument>& document : Alive())
    document->SetJournalPlace(folder, notebookRoot, notebook_);
}

void DocumentManager::Add(const std::shared_ptr<NoteDocument>& document) {
  document->SetJournalPlace(journalFolder_, notebookRoot_, notebook_);
  document->SetManager(this);
  documents_.push_back(document);
  // Watched under its name of now; no longer once it goes.
  connect(document.get(), &NoteDocument::pathChanged, this, &DocumentManager::Rewatch);
  // The document is still being torn down when destroyed is emitted, so the rewatch waits for the
  // event loop. With this as its context, it is dropped if the manager goes first.
  connect(document.get(), &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &DocumentManager::Rewatch); });
  Rewatch();
}

std::vector<std::shared_ptr<NoteDocument>> DocumentManager::Alive() const {
  // Pruning here is why documents_ is mutable. The shared pointers returned keep each document
  // alive through the caller's loop, even if a slot of changedOnDisk makes a box let go of it.
  std::erase_if(documents_, [](const std::weak_ptr<NoteDocument>& d) { return d.expired(); });
  std::vector<std::shared_ptr<NoteDocument>> alive;
  for (const std::weak_ptr<NoteDocument>& weak : documents_)
    if (std::shared_ptr<NoteDocument> document = weak.lock()) alive.push_back(std::move(document));
  return alive;
}

std::shared_ptr<NoteDocument> DocumentManager::Find(const std::string& path, const NoteDocument* except) const {
  for (std::shared_ptr<NoteDocument>& document : Alive())
    if (document.get() != except && document->HoldsFile(path)) return document;
  return nullptr;
}

std::vector<std::string> DocumentManager::Watched() const {
  std::vector<std::string> paths;
  for (const QStringList& list : {watcher_.files(), watcher_.directories()})
    for (const QString& path : list) paths.push_back(qtbytes::ToPath(path));
  std::sort(paths.begin(), paths.end());
  return paths;
}

void DocumentManager::Rewatch() {
  // The file itself (a change in place) and its folder (a file replaced by
  // a rename, deleted, or its name taken by something else).
  QStringList files, folders;
  for (const std::shared_ptr<NoteDocument>& document : Alive()) {
    const std::string& path = document->Path();
    if (path.empty() || !document->File().Bound()) continue;
    // A missing file leaves just its folder watched; the folder's event when the file comes back
    // leads through Act to another Rewatch, which adds the file.
    if (File::Exists(path)) files.push_back(qtbytes::FromPath(path));
    if (const std::string folder = Path::GetDirectoryName(path); Directory::Exists(folder))
      folders.push_back(qtbytes::FromPath(folder));
  }
  QStringList stale;
  for (const QString& file : watcher_.files())
    if (!files.contains(file)) stale.push_back(file);
  for (const QString& folder : watcher_.directories())
    if (!folders.contains(folder)) stale.push_back(folder);
  if (!stale.isEmpty()) watcher_.removePaths(stale);
  // A file is added again also when watched: one replaced by a rename is
  // another file, which the system watched under the old one's name.
  for (const QString& file : files) {
    watcher_.removePath(file);
    watcher_.addPath(file);
  }
  QStringList added;
  const QStringList watched = watcher_.directories();
  for (const QString& folder : folders)
    if (!watched.contains(folder) && !added.contains(folder)) added.push_back(folder);
  if (!added.isEmpty()) watcher_.addPaths(added);
}

void DocumentManager::OnEvent(const QString&) { CheckSoon(); }

void DocumentManager::CheckSoon() {
  // A running timer is not restarted, so a steady stream of events cannot put the check off:
  // events at 0, 50 and 150 ms give one Act at about 200 ms.
  if (!timer_.isActive()) timer_.start(kGatherMs);
}

void DocumentManager::Act() {
  // acting_ guards against re-entry: a slot of changedOnDisk may run an event loop of its own, in
  // which the timer can fire again.
  const bool wait = acting_ || QApplication::activeModalWidget() != nullptr ||
                    QApplication::activePopupWidget() != nullptr || BusyIndicator::Active() ||
                    (mustWait_ && mustWait_());
  if (wait || !expected_.empty()) {
    timer_.start(kRetryMs);
    return;
  }
  acting_ = true;
  // Each document's file against the state the document last read or
  // wrote: the program's own writes are no change.
  for (const std::shared_ptr<NoteDocument>& document : Alive())
    if (document->CheckDisk() != NoteDocument::OnDisk::Same) emit changedOnDisk(document.get());
  Rewatch();
  acting_ = false;
}

DocumentManager::ExpectedChange::ExpectedChange(DocumentManager* manager, std::string path)
    : manager_(manager), path_(std::move(path)) {
  // Counted, since writes to one path may overlap: two make 2, and the entry goes when the second
  // ends. Act waits until the map is empty, so an entry left at 0 would block it for good.
  if (manager_ != nullptr) ++manager_->expected_[path_];
}

DocumentManager::ExpectedChange::~ExpectedChange() {
  if (manager_ == nullptr) return;
  if (const auto it = manager_->expected_.find(path_); it != manager_->expected_.end() && --it->second == 0)
    manager_->expected_.erase(it);
  // The file the write left is watched from now on.
  manager_->Rewatch();
}

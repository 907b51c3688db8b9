/*
 * Helpers over OpsPanes that turn full paths into names relative to the root and hand deletes,
 * moves and snapshots to the history recorder. HistoryPath is the gate of the three recording
 * functions: an empty answer means there is nothing to record, and a null recorder makes them
 * return at once.
 */
#include "ops/OpsPanes.h"

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "note/HistoryRecorder.h"
#include "text/CQLTextBox.h"

void ShowDefaultDocument(const OpsPanes& panes) {
  if (!File::Exists(panes.defaultDocument)) File::CreateNew(panes.defaultDocument);
  panes.box1->LoadFile(panes.defaultDocument);
}

std::string HistoryPath(const std::string& root, const std::string& path) {
  // The separator belongs to the prefix, so with root "/n" the path "/n/a/" gives "a", while
  // "/n2/a" and "/n" itself give "".
  const std::string prefix = Path::EndsWithSeparator(root) ? root : root + "/";
  if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return {};
  std::string relative = path.substr(prefix.size());
  // The history names entries, never folders with a separator at the end.
  while (!relative.empty() && relative.back() == '/') relative.pop_back();
  return relative;
}

void RecordDelete(const OpsPanes& panes, const std::string& path, const std::string& whereItLiesNow) {
  if (panes.history == nullptr) return;
  if (std::string relative = HistoryPath(panes.root, path); !relative.empty())
    panes.history->Delete(std::move(relative), whereItLiesNow);
}

void RecordMove(const OpsPanes& panes, const std::string& from, const std::string& to) {
  if (panes.history == nullptr) return;
  std::string relativeFrom = HistoryPath(panes.root, from);
  std::string relativeTo = HistoryPath(panes.root, to);
  // A move with one end outside the root is not recorded at all.
  if (!relativeFrom.empty() && !relativeTo.empty())
    panes.history->Move(std::move(relativeFrom), std::move(relativeTo));
}

void SnapshotBeforeDelete(const OpsPanes& panes, const std::string& path) {
  if (panes.history == nullptr) return;
  const std::string relative = HistoryPath(panes.root, path);
  // A failure goes to the status bar with the rest of the history's: the
  // delete the user confirmed goes ahead.
  std::string error;
  if (!relative.empty() && !panes.history->Snapshot(relative, path, &error) && panes.tellStatus)
    panes.tellStatus(error);
}

#pragma once
// The tree follows the disk. Every folder open (expanded) in the tree is
// watched under its path of now (also after a rename, here or elsewhere); what
// another program makes, renames or
// deletes there shows within a fraction of a second, through the same reading
// as a click. Changes are gathered for a moment first, so thousands of them (a
// sync tool pulling a notebook) make one reading per folder. Nothing is done
// while a question, a menu, a label edit, a drag or an operation is under way:
// it waits until that is over. The program's own writes are expected (Expect):
// a folder that is as the program left it is not read again.
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fs/FileIdentity.h"

class CQLTreeView;
class TreeNode;

class TreeWatch : public QObject {
  Q_OBJECT

 public:
  explicit TreeWatch(CQLTreeView& tree);

  // The program wrote in folder (saved, made, renamed, deleted, copied or
  // moved an entry there) and the tree shows it as it is now: the change is not
  // read back.
  void Expect(const std::string& folder);
  // Whether the window holds unsaved text that a selection change would
  // replace: then a selected entry that goes leaves the selection on its
  // folder (which keeps the note shown), instead of the next entry.
  void SetKeepsText(std::function<bool()> keepsText) { keepsText_ = std::move(keepsText); }

  QStringList WatchedFolders() const { return watcher_.directories(); }
  int FolderReadings() const { return readings_; }

  // How long changes are gathered before they are acted on (milliseconds).
  static constexpr int kGatherMs = 200;

 signals:
  // A folder was read again because something changed in it on disk.
  void changedOnDisk();

 private:
  void WatchOpenFolders();
  void OnFolderChanged(const QString& path);
  bool MustWait() const;
  void Act();
  void ReadAgain(const TreeNode& folder);

  CQLTreeView& tree_;
  QFileSystemWatcher watcher_;
  QTimer timer_;
  std::set<std::string> changedFolders_;  // sorted: a folder before those inside it
  std::map<std::string, FileIdentity> expected_;  // folders as the program left them
  std::function<bool()> keepsText_;
  bool acting_ = false;
  int readings_ = 0;
};

#pragma once
// The tree and the boxes follow the disk. Every folder open (expanded) in the
// tree is watched, and so are the files the two boxes show; what another
// program makes, renames or deletes there shows within a fraction of a second,
// through the same reading as a click. Changes are gathered for a moment
// first, so thousands of them (a sync tool pulling a notebook) make one
// reading per folder. A collapsed folder is not watched. Nothing is done while
// a question, a menu, a label edit, a drag or an operation is under way: it
// waits until that is over.
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <set>
#include <string>

class CQLTextBox;
class CQLTreeView;
class OpsHost;
class QTreeWidgetItem;
class TreeNode;

class DiskWatch : public QObject {
  Q_OBJECT

 public:
  // The window's tree and boxes; host shows the default document as a delete
  // does.
  DiskWatch(OpsHost& host, QObject* parent = nullptr);

  // For tests: what is watched, and how many folders were read again.
  QStringList WatchedFolders() const { return watcher_.directories(); }
  QStringList WatchedFiles() const { return watcher_.files(); }
  int FolderReadings() const { return readings_; }

  // How long changes are gathered before they are acted on (milliseconds).
  static constexpr int kGatherMs = 200;

 private:
  // Watches exactly the folders open in the tree, by their paths of now.
  void WatchOpenFolders();
  void OnFolderChanged(const QString& path);
  void OnFileChanged(const QString& path);
  void FollowBoxes();
  bool MustWait() const;
  void Act();
  void ReadAgain(const TreeNode& folder);

  OpsHost& host_;
  CQLTreeView* tree_;
  CQLTextBox* boxes_[2];
  QFileSystemWatcher watcher_;
  QTimer timer_;
  std::set<std::string> changedFolders_;  // sorted: a folder before those inside it
  bool boxFileChanged_ = false;
  bool acting_ = false;
  int readings_ = 0;
};

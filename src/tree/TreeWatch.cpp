#include "tree/TreeWatch.h"

#include <QApplication>
#include <QTreeWidgetItem>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "platform/BusyIndicator.h"
#include "platform/QtBytes.h"
#include "tree/CQLTreeView.h"

namespace {

constexpr int kRetryMs = 250;

bool EntryExists(const std::string& path) {
  return File::Exists(path) || Directory::Exists(path) || File::IsLink(path);
}

// The node of an open folder, found along its path (not by walking the whole
// loaded tree); null when it is not in the tree or not open.
TreeNode OpenFolder(const TreeNode& root, const std::string& path) {
  const std::string top = root.FullPath();
  if (path == top) return root.IsExpanded() ? root : TreeNode();
  if (!Path::IsUnder(path, top, false)) return {};
  TreeNode node = root;
  std::string_view rest = std::string_view(path).substr(top.size());
  while (!rest.empty() && node.IsValid()) {
    if (!node.IsExpanded()) return {};
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    const std::size_t slash = rest.find('/');
    node = node.FindChild(rest.substr(0, slash), false);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  return node.IsValid() && node.IsFolder() && node.IsExpanded() ? node : TreeNode();
}

}  // namespace

TreeWatch::TreeWatch(CQLTreeView& tree) : QObject(&tree), tree_(tree) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &TreeWatch::Act);
  // The watched folders are the open ones, under their names of now: a folder
  // renamed or moved, here or elsewhere, is watched under its new name.
  connect(&tree_, &QTreeWidget::itemExpanded, this, &TreeWatch::WatchOpenFolders);
  connect(&tree_, &QTreeWidget::itemCollapsed, this, &TreeWatch::WatchOpenFolders);
  connect(&tree_, &CQLTreeView::labelEditFinished, this, &TreeWatch::WatchOpenFolders);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &TreeWatch::OnFolderChanged);
}

void TreeWatch::WatchOpenFolders() {
  QStringList open;
  std::vector<TreeNode> pending{tree_.RootNode()};
  while (!pending.empty()) {
    const TreeNode node = pending.back();
    pending.pop_back();
    if (!node.IsValid() || !node.IsFolder() || !node.IsExpanded()) continue;
    open.push_back(qtbytes::FromPath(node.FullPath()));
    for (TreeNode child = node.FirstChild(); child.IsValid(); child = child.NextSibling())
      if (child.IsFolder() && child.IsExpanded()) pending.push_back(child);
  }
  QStringList stale;
  for (const QString& folder : watcher_.directories())
    if (!open.contains(folder)) stale.push_back(folder);
  // The old names go first: the system knows a renamed folder by its node, and
  // a folder watched under two names would be watched under neither later.
  if (!stale.isEmpty()) watcher_.removePaths(stale);
  QStringList added;
  const QStringList watched = watcher_.directories();
  for (const QString& folder : open)
    if (!watched.contains(folder)) added.push_back(folder);
  if (!added.isEmpty()) watcher_.addPaths(added);
}

void TreeWatch::Expect(const std::string& folder) {
  expected_[folder] = FileIdentity::Of(folder);
}

void TreeWatch::OnFolderChanged(const QString& path) {
  changedFolders_.insert(qtbytes::ToPath(path));
  if (!timer_.isActive()) timer_.start(kGatherMs);
}

bool TreeWatch::MustWait() const {
  return acting_ || QApplication::activeModalWidget() != nullptr ||
         QApplication::activePopupWidget() != nullptr || tree_.IsLabelEditing() ||
         tree_.IsDragging() || BusyIndicator::Active();
}

void TreeWatch::Act() {
  if (MustWait()) {
    timer_.start(kRetryMs);
    return;
  }
  acting_ = true;
  std::set<std::string> folders;
  folders.swap(changedFolders_);
  bool changed = false;
  for (const std::string& path : folders) {
    // As the program left it: its own write, shown already.
    if (const auto known = expected_.find(path);
        known != expected_.end() && known->second == FileIdentity::Of(path))
      continue;
    expected_.erase(path);
    const TreeNode folder = OpenFolder(tree_.RootNode(), path);
    if (folder.IsNull()) continue;  // gone, renamed or collapsed: its parent's reading shows it
    // What fails here is said nowhere but in the tree: a message box raised
    // by the watching would take the keyboard from the box being typed in.
    try {
      ReadAgain(folder);
    } catch (const std::exception&) {
    }
    ++readings_;
    changed = true;
  }
  WatchOpenFolders();
  acting_ = false;
  if (changed) emit changedOnDisk();
}

void TreeWatch::ReadAgain(const TreeNode& folder) {
  const std::string path = folder.FullPath();
  // A selection inside an entry that has gone moves as after a delete: to the
  // next entry still there, else the previous one, else the folder; to the
  // folder at once where unsaved text would be replaced. Nothing asks.
  TreeNode child = tree_.SelectedNode();
  while (child.IsValid() && !(child.Parent() == folder)) child = child.Parent();
  if (child.IsValid() && !EntryExists(child.FullPath())) {
    const bool keep = keepsText_ && keepsText_();
    const TreeNode next =
        keep ? folder : child.NearestNeighbour([](const TreeNode& n) { return EntryExists(n.FullPath()); });
    tree_.SelectFromDisk(next);
  }
  // The node may have gone with the selection change (the window read the
  // tree again): it is looked up afresh.
  const TreeNode again = OpenFolder(tree_.RootNode(), path);
  if (again.IsValid()) again.RefreshKeepingOrder(true);
}

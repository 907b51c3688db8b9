#include "app/DiskWatch.h"

#include <QApplication>
#include <QTreeWidgetItem>
#include <vector>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "ops/BusyIndicator.h"
#include "ops/OpsHost.h"
#include "platform/QtBytes.h"
#include "prompts/Prompt.h"
#include "text/CQLTextBox.h"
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

DiskWatch::DiskWatch(OpsHost& host, QObject* parent)
    : QObject(parent),
      host_(host),
      tree_(host.treeView().View()),
      boxes_{host.textBox1().Box(), host.textBox2().Box()} {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &DiskWatch::Act);
  // The watched folders are the open ones, under their names of now: a folder
  // renamed or moved, here or elsewhere, is watched under its new name.
  connect(tree_, &QTreeWidget::itemExpanded, this, &DiskWatch::WatchOpenFolders);
  connect(tree_, &QTreeWidget::itemCollapsed, this, &DiskWatch::WatchOpenFolders);
  connect(tree_, &CQLTreeView::labelEditFinished, this, &DiskWatch::WatchOpenFolders);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &DiskWatch::OnFolderChanged);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DiskWatch::OnFileChanged);
  for (CQLTextBox* box : boxes_)
    connect(box, &CQLTextBox::notePathChanged, this, &DiskWatch::FollowBoxes);
}

void DiskWatch::WatchOpenFolders() {
  QStringList open;
  std::vector<TreeNode> pending{tree_->RootNode()};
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

void DiskWatch::OnFolderChanged(const QString& path) {
  changedFolders_.insert(qtbytes::ToPath(path));
  if (!timer_.isActive()) timer_.start(kGatherMs);
}

void DiskWatch::OnFileChanged(const QString&) {
  boxFileChanged_ = true;
  if (!timer_.isActive()) timer_.start(kGatherMs);
}

void DiskWatch::FollowBoxes() {
  QStringList wanted;
  for (CQLTextBox* box : boxes_)
    if (const std::string& path = box->FilePath(); !path.empty() && File::Exists(path))
      wanted.push_back(qtbytes::FromPath(path));
  QStringList stale;
  for (const QString& file : watcher_.files())
    if (!wanted.contains(file)) stale.push_back(file);
  if (!stale.isEmpty()) watcher_.removePaths(stale);
  // Added again also when watched: a file replaced by a rename is another file.
  for (const QString& file : wanted) {
    watcher_.removePath(file);
    watcher_.addPath(file);
  }
}

bool DiskWatch::MustWait() const {
  return acting_ || QApplication::activeModalWidget() != nullptr ||
         QApplication::activePopupWidget() != nullptr || tree_->IsLabelEditing() ||
         tree_->IsDragging() || BusyIndicator::Active();
}

void DiskWatch::Act() {
  if (MustWait()) {
    timer_.start(kRetryMs);
    return;
  }
  acting_ = true;
  std::set<std::string> folders;
  folders.swap(changedFolders_);
  bool recheckBoxes = std::exchange(boxFileChanged_, false);
  for (const std::string& path : folders) {
    const TreeNode folder = OpenFolder(tree_->RootNode(), path);
    if (folder.IsNull()) {
      // Gone, renamed or collapsed meanwhile: its parent's reading shows it.
      watcher_.removePath(qtbytes::FromPath(path));
      continue;
    }
    // What fails here is said nowhere but in the tree: a message box raised
    // by the watching would take the keyboard from the box being typed in.
    try {
      ReadAgain(folder);
    } catch (const std::exception&) {
    }
    ++readings_;
    for (CQLTextBox* box : boxes_)
      if (Path::GetDirectoryName(box->FilePath()) == path) recheckBoxes = true;
  }
  // A note changed on disk: the boxes' own rule (reloaded at once when
  // unmodified, asked about when not).
  if (recheckBoxes)
    for (CQLTextBox* box : boxes_) box->ReloadIfChanged();
  FollowBoxes();
  WatchOpenFolders();
  acting_ = false;
}

void DiskWatch::ReadAgain(const TreeNode& folder) {
  const std::string path = folder.FullPath();
  // A selection inside an entry that has gone moves as after a delete: to the
  // next entry still there, else the previous one, else the folder. Nothing
  // asks: the box above either holds no unsaved text (it shows what is
  // selected next), or it keeps its text, with the folder selected, and its
  // bar says what happened.
  TreeNode child = tree_->SelectedNode();
  while (child.IsValid() && !(child.Parent() == folder)) child = child.Parent();
  if (child.IsValid() && !EntryExists(child.FullPath())) {
    CQLTextBox* above = boxes_[0];
    const std::string gone = child.FullPath();
    const bool shownInside =
        !above->FilePath().empty() &&
        (above->FilePath() == gone || Path::IsUnder(above->FilePath(), gone, false));
    if (shownInside && above->IsModified() && !above->SharesTextWith(boxes_[1])) {
      host_.SelectFromDisk(folder);
      above->ReloadIfChanged();
    } else {
      TreeNode next;
      for (TreeNode s = child.NextSibling(); s.IsValid() && next.IsNull(); s = s.NextSibling())
        if (EntryExists(s.FullPath())) next = s;
      for (TreeNode s = child.PreviousSibling(); s.IsValid() && next.IsNull();
           s = s.PreviousSibling())
        if (EntryExists(s.FullPath())) next = s;
      host_.SelectFromDisk(next.IsValid() ? next : folder);
      // The note shown went and a folder is selected: the default document,
      // as after a delete.
      if (shownInside && tree_->SelectedNode().IsFolder()) {
        const std::string fallback = host_.DefaultDocumentPath();
        if (!File::Exists(fallback)) File::CreateNew(fallback);
        above->LoadFile(fallback, true);
      }
    }
  }
  // The node may have gone with the selection change (the window read the
  // tree again): it is looked up afresh.
  const TreeNode again = OpenFolder(tree_->RootNode(), path);
  if (again.IsValid()) again.RefreshKeepingOrder(true);
}

#include "tree/TreeNode.h"

#include <QByteArray>
#include <QTreeWidget>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fs/DirectoryInfo.h"
#include "fs/FileOps.h"
#include "fs/Path.h"
#include "tree/CQLTreeView.h"
#include "tree/TreeControl.h"
#include "tree/TreeItem.h"
#include "tree/TreeLabel.h"

// --- NodeItem

NodeItem::NodeItem(std::string_view label, int image) : QTreeWidgetItem(kType), image_(image) {
  setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
  SetLabel(label);
}

void NodeItem::SetLabel(std::string_view label) {
  label_.assign(label);
  key_ = Path::ToLower(label_);
  setText(0, TreeLabel::Display(label_));
}

QVariant NodeItem::data(int column, int role) const {
  if (column == 0 && role == TreeControl::kLabelRole)
    return QByteArray(label_.data(), static_cast<qsizetype>(label_.size()));
  if (column == 0 && role == TreeControl::kImageRole) return image_;
  return QTreeWidgetItem::data(column, role);
}

void NodeItem::setData(int column, int role, const QVariant& value) {
  if (column == 0 && role == TreeControl::kLabelRole) {
    SetLabel(value.toByteArray().toStdString());
    return;
  }
  if (column == 0 && role == TreeControl::kImageRole) {
    image_ = value.toInt();
    emitDataChanged();
    return;
  }
  QTreeWidgetItem::setData(column, role, value);
}

bool NodeItem::operator<(const QTreeWidgetItem& other) const {
  if (other.type() != kType) {
    std::string otherKey = Path::ToLower(treeitem::Label(&other));
    int otherImage = treeitem::Image(&other);
    if (image_ != otherImage) return image_ < otherImage;
    return treeitem::CompareKeys(key_, otherKey) < 0;
  }
  const auto& o = static_cast<const NodeItem&>(other);
  if (removeMark != o.removeMark) return o.removeMark;
  if (image_ != o.image_) return image_ < o.image_;
  return treeitem::CompareKeys(key_, o.key_) < 0;
}

namespace treeitem {

std::string Label(const QTreeWidgetItem* item) {
  if (item == nullptr) return {};
  if (item->type() == NodeItem::kType) return static_cast<const NodeItem*>(item)->Label();
  return item->data(0, TreeControl::kLabelRole).toByteArray().toStdString();
}

std::string_view LabelView(const QTreeWidgetItem* item, std::string& storage) {
  if (item != nullptr && item->type() == NodeItem::kType)
    return static_cast<const NodeItem*>(item)->Label();
  storage = Label(item);
  return storage;
}

int Image(const QTreeWidgetItem* item) {
  if (item == nullptr) return -1;
  if (item->type() == NodeItem::kType) return static_cast<const NodeItem*>(item)->Image();
  QVariant v = item->data(0, TreeControl::kImageRole);
  return v.isValid() ? v.toInt() : -1;
}

bool KeysCompareBytewise() { return pathstyle::CodePageOf(Path::kNative) == CodePage::Utf8; }

int CompareKeys(std::string_view a, std::string_view b) {
  CodePage cp = pathstyle::CodePageOf(Path::kNative);
  if (cp == CodePage::Utf8) {
    // UTF-8 byte order is code point order: a character compares as a unit.
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    std::size_t n = codepage::CharLength(a, i, cp);
    std::size_t m = codepage::CharLength(b, j, cp);
    unsigned ua = 0, ub = 0;
    for (std::size_t k = 0; k < n; ++k) ua = (ua << 8) | static_cast<unsigned char>(a[i + k]);
    for (std::size_t k = 0; k < m; ++k) ub = (ub << 8) | static_cast<unsigned char>(b[j + k]);
    if (ua != ub) return ua < ub ? -1 : 1;
    i += n;
    j += m;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace treeitem

namespace {

NodeItem* AsNode(QTreeWidgetItem* item) {
  return item != nullptr && item->type() == NodeItem::kType ? static_cast<NodeItem*>(item)
                                                            : nullptr;
}

// FindByPath below one node whose full path is known.
QTreeWidgetItem* FindBelow(QTreeWidgetItem* item, const std::string& itemPath,
                           std::string_view path) {
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem* child = item->child(i);
    std::string childPath = Path::Combine(itemPath, treeitem::Label(child));
    if (childPath == path) return child;
    // A label holds no separator, so a descendant's path starts with its
    // ancestor's: other branches need no visit.
    if (child->childCount() > 0 && Path::StartsWith(path, childPath))
      if (QTreeWidgetItem* found = FindBelow(child, childPath, path)) return found;
  }
  return nullptr;
}

void RemoveBelow(QTreeWidgetItem* item, const std::string& itemPath, std::string_view path) {
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem* child = item->child(i);
    std::string childPath = Path::Combine(itemPath, treeitem::Label(child));
    if (childPath == path) {
      delete child;
      return;
    }
    if (child->childCount() > 0 && Path::StartsWith(path, childPath))
      RemoveBelow(child, childPath, path);
  }
}

}  // namespace

// --- Plain node operations

std::string TreeNode::Text() const { return treeitem::Label(item_); }

void TreeNode::SetText(std::string_view text) {
  if (item_ == nullptr) return;
  if (NodeItem* node = AsNode(item_)) {
    node->SetLabel(text);
  } else {
    item_->setData(0, TreeControl::kLabelRole,
                   QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    item_->setText(0, TreeLabel::Display(text));
  }
}

int TreeNode::Image() const { return treeitem::Image(item_); }

bool TreeNode::IsExpanded() const { return item_ != nullptr && item_->isExpanded(); }

TreeNode TreeNode::Parent() const {
  return {tree_, item_ != nullptr ? item_->parent() : nullptr};
}

TreeNode TreeNode::FirstChild() const {
  return {tree_, item_ != nullptr && item_->childCount() > 0 ? item_->child(0) : nullptr};
}

namespace {
QTreeWidgetItem* Sibling(QTreeWidgetItem* item, int step) {
  if (item == nullptr) return nullptr;
  QTreeWidgetItem* parent = item->parent();
  if (parent == nullptr) {
    QTreeWidget* tree = item->treeWidget();
    if (tree == nullptr) return nullptr;
    int i = tree->indexOfTopLevelItem(item) + step;
    return i >= 0 && i < tree->topLevelItemCount() ? tree->topLevelItem(i) : nullptr;
  }
  int i = parent->indexOfChild(item) + step;
  return i >= 0 && i < parent->childCount() ? parent->child(i) : nullptr;
}
}  // namespace

TreeNode TreeNode::NextSibling() const { return {tree_, Sibling(item_, 1)}; }
TreeNode TreeNode::PreviousSibling() const { return {tree_, Sibling(item_, -1)}; }

TreeNode TreeNode::NearestNeighbour() const {
  if (TreeNode next = NextSibling(); next.IsValid()) return next;
  if (TreeNode previous = PreviousSibling(); previous.IsValid()) return previous;
  return Parent();
}

int TreeNode::ChildCount() const { return item_ != nullptr ? item_->childCount() : 0; }

std::string TreeNode::FullPath() const {
  std::string result;
  for (QTreeWidgetItem* it = item_; it != nullptr; it = it->parent()) {
    std::string label = treeitem::Label(it);
    result = result.empty() ? label : Path::Combine(label, result);
  }
  return result;
}

TreeNode TreeNode::AddFolderNode(std::string_view name) const {
  if (item_ == nullptr) return {tree_, nullptr};
  auto* child = new NodeItem(name, kFolderImage);
  item_->addChild(child);
  return {tree_, child};
}

TreeNode TreeNode::AddDocumentNode(std::string_view name) const {
  if (item_ == nullptr) return {tree_, nullptr};
  auto* child = new NodeItem(name, kDocumentImage);
  item_->addChild(child);
  return {tree_, child};
}

void TreeNode::ExpandAndSort() const {
  if (item_ == nullptr) return;
  item_->setExpanded(true);
  SortChildren();
}

void TreeNode::SortChildren() const {
  if (item_ == nullptr || item_->childCount() < 2) return;
  // Children already in order (a folder read for the first time, whose new
  // items were sorted before insertion) need no pass of the model's sort.
  bool ordered = true;
  for (int i = 1, n = item_->childCount(); i < n && ordered; ++i)
    ordered = !(*item_->child(i) < *item_->child(i - 1));
  if (ordered) return;
  // The model's own sort moves rows without removing them, so the children's
  // expansion state and selection survive; each comparison reads cached keys.
  item_->sortChildren(0, Qt::AscendingOrder);
}

TreeNode TreeNode::CreateFolder(std::string_view path) const {
  if (path.empty() || item_ == nullptr) return {tree_, nullptr};
  Directory::CreateDirectory(path);
  return AddFolderNode(Path::GetFileName(path));
}

TreeNode TreeNode::CreateDocument(std::string_view path) const {
  if (path.empty() || item_ == nullptr) return {tree_, nullptr};
  File::Create(path);
  return AddDocumentNode(Path::GetFileName(path));
}

TreeNode TreeNode::FindChild(std::string_view name, bool ignoreCase) const {
  if (item_ == nullptr) return {tree_, nullptr};
  for (int i = 0; i < item_->childCount(); ++i) {
    QTreeWidgetItem* child = item_->child(i);
    if (Path::Equals(treeitem::Label(child), name, ignoreCase)) return {tree_, child};
  }
  return {tree_, nullptr};
}

TreeNode TreeNode::FindByPath(std::string_view path) const {
  if (item_ == nullptr) return {tree_, nullptr};
  std::string own = FullPath();
  if (own == path) return *this;
  return {tree_, FindBelow(item_, own, path)};
}

void TreeNode::RemoveByPath(std::string_view path) const {
  if (item_ == nullptr) return;
  RemoveBelow(item_, FullPath(), path);
}

TreeNode TreeNode::SelectionAfterRemoving(const TreeNode& removed) const {
  // "Inside" is decided on whole path components: removing a sibling "a" must
  // not move the selection away from "ab".
  std::string selected = FullPath();
  std::string gone = removed.FullPath();
  if (Path::Equals(selected, gone, false) || Path::IsUnder(selected, gone, false))
    return removed.NearestNeighbour();
  return *this;
}

bool TreeNode::BeginEdit() const {
  if (auto* view = qobject_cast<CQLTreeView*>(tree_)) return view->BeginEdit(*this);
  return false;
}

// --- Population

namespace {

// Children by label for one synchronisation: open addressing over a flat array,
// so a lookup costs one probe sequence and no allocation. Keys are views that
// outlive the pass (item labels, or lowered copies kept by the caller).
class LabelIndex {
 public:
  explicit LabelIndex(std::size_t expected) {
    std::size_t size = 16;
    while (size < expected * 2) size <<= 1;
    slots_.resize(size);
    mask_ = size - 1;
  }
  QTreeWidgetItem* Find(std::string_view key) const {
    const std::size_t hash = std::hash<std::string_view>()(key);
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.item == nullptr) return nullptr;
      if (slot.hash == hash && slot.key == key) return slot.item;
    }
  }
  // Keeps the first item of a key, as a walk over the children would find it.
  void Add(std::string_view key, QTreeWidgetItem* item) {
    const std::size_t hash = std::hash<std::string_view>()(key);
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.item == nullptr) {
        slot = {hash, key, item};
        return;
      }
      if (slot.hash == hash && slot.key == key) return;
    }
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    std::string_view key;
    QTreeWidgetItem* item = nullptr;
  };
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

}  // namespace

TreeNode TreeNode::SyncWithDisk(std::string_view target, bool withDocuments,
                                bool ignoreCase) const {
  const TreeNode none(tree_, nullptr);
  if (item_ == nullptr) return none;
  const std::string path = FullPath();
  if (!Directory::Exists(path)) return none;
  const bool wanted = target != "*";
  if (wanted && Path::Equals(path, target, ignoreCase)) return *this;
  if (wanted && !Path::IsUnder(target, path, ignoreCase)) return none;

  const bool wasExpanded = item_->isExpanded();

  // One listing gives both arrays; every decision below is made from it. Names
  // are views into the listing's own strings.
  DirectoryInfoArray directories;
  FileInfoArray files;
  DirectoryInfo(path).GetEntries(directories, files);
  auto nameOf = [](const std::string& full) {
    return std::string_view(full).substr(
        static_cast<std::size_t>(Path::LastSeparatorIndex(full) + 1));
  };
  std::vector<std::string_view> dirNames;
  std::vector<std::string_view> fileNames;
  dirNames.reserve(directories.GetSize());
  fileNames.reserve(files.GetSize());
  for (const DirectoryInfo& d : directories) dirNames.push_back(nameOf(d.FullName()));
  for (const FileInfo& f : files) fileNames.push_back(nameOf(f.FullName()));

  // Keys: the items' own labels, or lowered copies when case is ignored (kept in
  // `owned`, reserved so that the views into it stay put).
  const int count = item_->childCount();
  const std::size_t expected =
      static_cast<std::size_t>(count) + dirNames.size() + fileNames.size();
  std::vector<std::string> owned;
  owned.reserve(expected + static_cast<std::size_t>(count));
  auto keep = [&](std::string text) -> std::string_view {
    owned.push_back(std::move(text));
    return owned.back();
  };
  auto keyOf = [&](std::string_view label) -> std::string_view {
    return ignoreCase ? keep(Path::ToLower(label)) : label;
  };
  auto labelOf = [&](QTreeWidgetItem* child) -> std::string_view {
    if (NodeItem* node = AsNode(child)) return node->Label();
    return keep(treeitem::Label(child));
  };

  LabelIndex index(expected);
  for (int i = 0; i < count; ++i) {
    QTreeWidgetItem* child = item_->child(i);
    if (NodeItem* node = AsNode(child)) node->seen = false;
    index.Add(keyOf(labelOf(child)), child);
  }

  // With case ignored, the whole listing by name (to tell whether a child
  // matched only without regard to case still has its own entry).
  std::unordered_set<std::string_view> listed;
  if (ignoreCase) {
    listed.reserve(dirNames.size() + fileNames.size());
    listed.insert(dirNames.begin(), dirNames.end());
    listed.insert(fileNames.begin(), fileNames.end());
  }

  // Finds or makes the child for a listed name. A child matched only without
  // regard to case whose own name is not on disk takes the listed name, so that
  // it names an existing entry (and is not removed below while it may be the
  // node asked for).
  QList<QTreeWidgetItem*> added;
  auto childFor = [&](std::string_view name, int image) -> QTreeWidgetItem* {
    std::string lowered = ignoreCase ? Path::ToLower(name) : std::string();
    QTreeWidgetItem* child = index.Find(ignoreCase ? std::string_view(lowered) : name);
    if (child == nullptr) {
      auto* made = new NodeItem(name, image);
      made->seen = true;
      index.Add(keyOf(made->Label()), made);
      added.push_back(made);
      return made;
    }
    NodeItem* node = AsNode(child);
    if (ignoreCase) {
      std::string label = treeitem::Label(child);
      if (label != name && listed.find(label) == listed.end()) TreeNode(tree_, child).SetText(name);
    }
    if (node != nullptr && node->Label() == name) node->seen = true;
    return child;
  };

  TreeNode result = none;
  std::vector<QTreeWidgetItem*> onTheWay;
  for (std::string_view name : dirNames) {
    QTreeWidgetItem* child = childFor(name, kFolderImage);
    if (wanted) {
      std::string childPath = Path::Combine(path, treeitem::Label(child));
      if (Path::Equals(childPath, target, ignoreCase) ||
          Path::IsUnder(target, childPath, ignoreCase))
        onTheWay.push_back(child);
    }
  }
  auto insertAdded = [&] {
    if (added.isEmpty()) return;
    // In order before they go in: a folder read for the first time then needs
    // no sort afterwards.
    // By the items' own order, read from a contiguous array of their sort keys
    // rather than through a virtual comparison that follows two pointers.
    struct Entry {
      int image;
      std::string_view key;
      QTreeWidgetItem* item;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(added.size()));
    for (QTreeWidgetItem* item : added) {
      const auto* node = static_cast<const NodeItem*>(item);  // made above: all ours
      entries.push_back({node->Image(), node->Key(), item});
    }
    const bool bytewise = treeitem::KeysCompareBytewise();
    std::sort(entries.begin(), entries.end(), [bytewise](const Entry& a, const Entry& b) {
      if (a.image != b.image) return a.image < b.image;
      return bytewise ? a.key < b.key : treeitem::CompareKeys(a.key, b.key) < 0;
    });
    for (qsizetype i = 0; i < added.size(); ++i) added[i] = entries[static_cast<std::size_t>(i)].item;
    item_->addChildren(added);
    added.clear();
  };
  insertAdded();
  // Only the folders on the way to the target are read; for the others the
  // listing already says they exist and the target cannot lie inside them.
  for (QTreeWidgetItem* child : onTheWay) {
    TreeNode found = TreeNode(tree_, child).SyncWithDisk(target, withDocuments, ignoreCase);
    if (found.IsValid()) result = found;
  }

  bool otherFiles = false;  // files the passes above did not look at
  if (withDocuments) {
    for (std::string_view name : fileNames) {
      if (!Path::IsDocumentExtension(Path::GetExtension(name))) {
        otherFiles = true;
        continue;
      }
      QTreeWidgetItem* child = childFor(name, kDocumentImage);
      if (wanted && Path::Equals(Path::Combine(path, treeitem::Label(child)), target, ignoreCase))
        result = TreeNode(tree_, child);
    }
    insertAdded();
  } else {
    otherFiles = !fileNames.empty();
  }

  // What has gone. A child the listing named exactly exists. Any other one is
  // looked up among the listed names the passes above skipped (a folder node
  // whose name is now a plain file stays), and failing that asked of the disk
  // (hidden names, a file system that ignores case).
  std::unordered_set<std::string_view> others;
  bool othersBuilt = false;
  int removals = 0;
  for (int i = 0; i < item_->childCount(); ++i) {
    QTreeWidgetItem* child = item_->child(i);
    NodeItem* node = AsNode(child);
    if (node != nullptr && node->seen) continue;
    std::string storage;
    std::string_view label = treeitem::LabelView(child, storage);
    if (!othersBuilt) {
      othersBuilt = true;
      others.insert(dirNames.begin(), dirNames.end());
      if (otherFiles) others.insert(fileNames.begin(), fileNames.end());
    }
    if (others.find(label) != others.end()) continue;
    std::string childPath = Path::Combine(path, label);
    if (File::Exists(childPath) || Directory::Exists(childPath)) continue;
    if (node != nullptr) {
      node->removeMark = true;
      ++removals;
    } else {
      delete child;  // not ours: removed on the spot
      --i;
    }
  }

  // One sort puts the children in order and the ones to remove at the end.
  SortChildren();
  if (removals > 0) {
    // A selection inside a child that goes moves first, to the last child that
    // stays (or this node), while the children are still as sorted: the frame
    // hears of it before the removal starts, not in the middle of it.
    if (tree_ != nullptr) {
      for (QTreeWidgetItem* it = tree_->currentItem(); it != nullptr; it = it->parent()) {
        if (it->parent() != item_) continue;
        NodeItem* node = AsNode(it);
        if (node != nullptr && node->removeMark) {
          int stays = item_->childCount() - removals;
          tree_->setCurrentItem(stays > 0 ? item_->child(stays - 1) : item_);
        }
        break;
      }
    }
    // Taken off the end while they are marked; the children are read again at
    // every step, whatever the selection change above did to them.
    QTreeWidgetItem* resultItem = result.Item();
    while (item_->childCount() > 0) {
      NodeItem* last = AsNode(item_->child(item_->childCount() - 1));
      if (last == nullptr || !last->removeMark) break;
      QTreeWidgetItem* gone = item_->takeChild(item_->childCount() - 1);
      for (QTreeWidgetItem* it = resultItem; it != nullptr; it = it->parent())
        if (it == gone) result = none;
      delete gone;
    }
  }
  if (wasExpanded && !item_->isExpanded()) item_->setExpanded(true);
  return result;
}

void TreeNode::Refresh(bool expand, bool withDocuments) const {
  SyncWithDisk("*", withDocuments, false);
  if (expand && item_ != nullptr && !item_->isExpanded()) ExpandAndSort();
}

TreeNode TreeNode::RefreshAndFindChild(std::string_view name) const {
  SyncWithDisk("*", true, false);
  return FindChild(name, false);
}

void TreeNode::AddNewEntries() const {
  if (!IsFolder()) return;
  std::string path = FullPath();
  if (Directory::Exists(path)) {
    DirectoryInfoArray directories;
    FileInfoArray files;
    DirectoryInfo(path).GetEntries(directories, files);
    // Lowered labels of the children: the lookups ignore case.
    std::unordered_set<std::string> have;
    for (int i = 0; i < item_->childCount(); ++i)
      have.insert(Path::ToLower(treeitem::Label(item_->child(i))));
    QList<QTreeWidgetItem*> added;
    auto add = [&](const std::string& name, int image) {
      if (have.insert(Path::ToLower(name)).second) added.push_back(new NodeItem(name, image));
    };
    for (const DirectoryInfo& d : directories) add(d.Name(), kFolderImage);
    for (const FileInfo& f : files) {
      std::string name = f.Name();
      if (Path::IsDocumentExtension(Path::GetExtension(name))) add(name, kDocumentImage);
    }
    if (!added.isEmpty()) item_->addChildren(added);
  }
  ExpandAndSort();
}

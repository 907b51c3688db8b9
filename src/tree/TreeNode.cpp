#include "tree/TreeNode.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fs/DirectoryInfo.h"
#include "fs/Exceptions.h"
#include "fs/FileOps.h"
#include "fs/Path.h"
#include "tree/NodeItem.h"
#include "tree/NoteTreeWidget.h"
#include "tree/TreeItem.h"
#include "tree/TreeLabel.h"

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
    item_->setData(0, NoteTreeWidget::kLabelRole,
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

TreeNode TreeNode::NearestNeighbour(const std::function<bool(const TreeNode&)>& stays) const {
  for (TreeNode next = NextSibling(); next.IsValid(); next = next.NextSibling())
    if (!stays || stays(next)) return next;
  for (TreeNode previous = PreviousSibling(); previous.IsValid(); previous = previous.PreviousSibling())
    if (!stays || stays(previous)) return previous;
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

void TreeNode::SortChildren() const { OrderChildren(0); }

void TreeNode::OrderChildren(int keptRows) const {
  if (item_ == nullptr || item_->childCount() < 2) return;
  const int n = item_->childCount();
  // Children already in order (most often: a folder just read) need no more.
  bool ordered = true;
  for (int i = 1; i < n && ordered; ++i) ordered = !(*item_->child(i) < *item_->child(i - 1));
  if (ordered) return;
  // The order is worked out on a contiguous array of the children's keys; Qt's
  // sort then only applies it (see SortByRanks). Children of other types are
  // left to Qt's sort with their own comparison.
  struct Entry {
    treeitem::SortKey key;  // ref: the child's row
    bool removeMark;
  };
  std::vector<Entry> entries;
  entries.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    NodeItem* node = AsNode(item_->child(i));
    if (node == nullptr) {
      item_->sortChildren(0, Qt::AscendingOrder);
      return;
    }
    entries.push_back({{node->Image(), node->Key(), static_cast<std::uint32_t>(i)},
                       node->removeMark});
  }
  const bool bytewise = treeitem::KeysCompareBytewise();
  auto keyOf = [this](std::uint32_t row) -> std::string_view {
    return static_cast<const NodeItem*>(item_->child(static_cast<int>(row)))->Key();
  };
  auto less = [bytewise, &keyOf](const Entry& a, const Entry& b) {
    if (a.removeMark != b.removeMark) return b.removeMark;
    return treeitem::SortsBefore(a.key, b.key, bytewise, keyOf);
  };
  // Children are mostly in order already: the ones a pass kept, then the new
  // ones, sorted among themselves, with those about to go among them. So the
  // ones that go are set apart first, and a few sorted runs are merged rather
  // than sorted again (all stable: equal keys keep their rows).
  auto staying = std::stable_partition(entries.begin(), entries.end(),
                                       [](const Entry& e) { return !e.removeMark; });
  auto order = [&](auto first, auto last) {
    std::vector<decltype(first)> runs{first};
    for (auto it = first; it != last && it + 1 != last; ++it)
      if (less(*(it + 1), *it)) runs.push_back(it + 1);
    if (runs.size() > 8) {
      std::stable_sort(first, last, less);
      return;
    }
    for (std::size_t r = 1; r < runs.size(); ++r)
      std::inplace_merge(first, runs[r], r + 1 < runs.size() ? runs[r + 1] : last, less);
  };
  if (keptRows == 0) {
    order(entries.begin(), staying);
  } else {
    // The first rows stay as they are; the others, sorted, go in before the
    // first of them they sort before.
    auto fresh = std::stable_partition(entries.begin(), staying, [keptRows](const Entry& e) {
      return e.key.ref < static_cast<std::uint32_t>(keptRows);
    });
    order(fresh, staying);
    const auto goneAt = staying - entries.begin();
    std::vector<Entry> merged;
    merged.reserve(entries.size());
    auto f = fresh;
    for (auto kept = entries.begin(); kept != fresh; ++kept) {
      while (f != staying && less(*f, *kept)) merged.push_back(*f++);
      merged.push_back(*kept);
    }
    merged.insert(merged.end(), f, entries.end());
    entries.swap(merged);
    staying = entries.begin() + goneAt;
  }
  order(staying, entries.end());

  std::vector<int> ranks(static_cast<std::size_t>(n));
  bool moved = false;
  for (int place = 0; place < n; ++place) {
    const int row = static_cast<int>(entries[static_cast<std::size_t>(place)].key.ref);
    ranks[static_cast<std::size_t>(row)] = place;
    moved = moved || row != place;
  }
  if (moved) NodeItem::SortByRanks(item_, ranks);
}

// The tree shows only what is on disk: a folder or note that could not be made
// (a read-only folder, no free inodes) gets no node, and the failure is raised
// for the command to report.
TreeNode TreeNode::CreateFolder(std::string_view path) const {
  if (path.empty() || item_ == nullptr) return {tree_, nullptr};
  if (const int err = Directory::CreateDirectory(path); err != 0)
    throw CFileException(CFileException::CauseFromErrno(err), err, std::string(path));
  return AddFolderNode(Path::GetFileName(path));
}

TreeNode TreeNode::CreateDocument(std::string_view path) const {
  if (path.empty() || item_ == nullptr) return {tree_, nullptr};
  // Made new, never through a link or over a file that appeared meanwhile.
  if (const int err = File::CreateNew(path); err != 0)
    throw CFileException(CFileException::CauseFromErrno(err), err, std::string(path));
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
  if (auto* tree = qobject_cast<NoteTreeWidget*>(tree_)) return tree->BeginEdit(*this);
  return false;
}

// --- Population

namespace {

// Children by key for one synchronisation: open addressing over a flat array
// of (hash, row) pairs, with the keys copied once into one buffer in row order.
// A lookup then reads a few cache lines close together however large the
// folder is, rather than following pointers to items all over the heap.
class LabelIndex {
 public:
  explicit LabelIndex(std::size_t expected) {
    std::size_t size = 16;
    while (size < expected * 2) size <<= 1;
    slots_.resize(size);
    mask_ = size - 1;
    starts_.reserve(expected + 1);
    starts_.push_back(0);
  }
  // The row of a key, or -1.
  int Find(std::string_view key) const {
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>()(key));
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.row1 == 0) return -1;
      if (slot.hash == hash && KeyOf(slot.row1 - 1) == key) return static_cast<int>(slot.row1 - 1);
    }
  }
  // Adds the next row (0, 1, ...). The first row of a key keeps it, as a walk
  // over the children would find it.
  void Add(std::string_view key) {
    const auto row1 = static_cast<std::uint32_t>(starts_.size());
    keys_.append(key);
    starts_.push_back(keys_.size());
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>()(key));
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.row1 == 0) {
        slot = {hash, row1};
        return;
      }
      if (slot.hash == hash && KeyOf(slot.row1 - 1) == key) return;
    }
  }

 private:
  std::string_view KeyOf(std::uint32_t row) const {
    return std::string_view(keys_).substr(starts_[row], starts_[row + 1] - starts_[row]);
  }
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t row1 = 0;  // row + 1; 0 for an empty slot
  };
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::string keys_;
  std::vector<std::size_t> starts_;
};

}  // namespace

namespace {

// A folder of the tree on disk. The top item's label is the root as given, and
// a root given with a trailing separator ("~/notes/", as a shell completes it)
// is a folder all the same, though the exact-name lookup finds no entry for it.
bool IsFolderOnDisk(const std::string& path) {
  if (Directory::Exists(path)) return true;
  std::string trimmed = path;
  while (trimmed.size() > 1 && Path::EndsWithSeparator(trimmed)) trimmed.pop_back();
  return trimmed.size() != path.size() && Directory::Exists(trimmed);
}

}  // namespace

TreeNode TreeNode::SyncWithDisk(std::string_view target, bool withDocuments,
                                bool ignoreCase) const {
  bool read = false;
  return Sync(target, withDocuments, ignoreCase, read);
}

TreeNode TreeNode::Sync(std::string_view target, bool withDocuments, bool ignoreCase,
                        bool& read, bool keepOrder) const {
  const TreeNode none(tree_, nullptr);
  if (item_ == nullptr) return none;
  const std::string path = FullPath();
  if (!IsFolderOnDisk(path)) return none;
  const bool wanted = target != "*";
  if (wanted && Path::Equals(path, target, ignoreCase)) return *this;
  if (wanted && !Path::IsUnder(target, path, ignoreCase)) return none;

  const bool wasExpanded = item_->isExpanded();

  // One listing gives both lists of names; every decision below is made from
  // it. Names are views into the listing's own buffer.
  EntryNames listing;
  DirectoryInfo(path).GetEntryNames(listing);
  std::vector<std::string_view> dirNames;
  std::vector<std::string_view> fileNames;
  dirNames.reserve(listing.directories.size());
  fileNames.reserve(listing.files.size());
  for (const EntryNames::Span& d : listing.directories) dirNames.push_back(listing.Name(d));
  for (const EntryNames::Span& f : listing.files) fileNames.push_back(listing.Name(f));

  // The children as they were, by key: their labels, lowered when case is
  // ignored. `seen` tells, by row, which ones the listing named exactly.
  const int count = item_->childCount();
  const std::size_t listedCount = dirNames.size() + fileNames.size();
  LabelIndex index(static_cast<std::size_t>(count));
  std::vector<char> seen(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    std::string storage;
    const std::string_view label = treeitem::LabelView(item_->child(i), storage);
    index.Add(ignoreCase ? std::string_view(storage = Path::ToLower(label)) : label);
  }

  // With case ignored, the whole listing by name (to tell whether a child
  // matched only without regard to case still has its own entry).
  std::unordered_set<std::string_view> listed;
  if (ignoreCase) {
    listed.reserve(listedCount);
    listed.insert(dirNames.begin(), dirNames.end());
    listed.insert(fileNames.begin(), fileNames.end());
  }

  // Listed names the folder has no child for yet. Their items are made only
  // once they are sorted, so that they lie in memory in the order of the
  // children and every later walk over the children reads memory in order.
  // Reserved: `freshByKey` holds views into the keys.
  struct Fresh {
    std::string_view name;
    int image;
    std::string key;  // the item's sort key, Path::ToLower of the name
    bool link;
    QTreeWidgetItem* item = nullptr;
  };
  std::vector<Fresh> fresh;
  fresh.reserve(listedCount);
  // With case ignored, two listed names may differ in case only: they make one
  // child, named by the first.
  std::unordered_map<std::string_view, std::size_t> freshByKey;

  // A listed name's child: an existing one (found), or a fresh one (its place in
  // `fresh`; the item comes with the next makeFresh). A child matched only
  // without regard to case whose own name is not on disk takes the listed name,
  // so that it names an existing entry (and is not removed below while it may
  // be the node asked for).
  struct Match {
    QTreeWidgetItem* found = nullptr;
    std::size_t fresh = 0;
  };
  auto childFor = [&](std::string_view name, int image, bool link) -> Match {
    std::string lowered = ignoreCase ? Path::ToLower(name) : std::string();
    const int row = count == 0 ? -1 : index.Find(ignoreCase ? std::string_view(lowered) : name);
    if (row < 0) {
      if (ignoreCase) {
        auto it = freshByKey.find(lowered);
        if (it != freshByKey.end()) return {nullptr, it->second};
      }
      fresh.push_back({name, image, ignoreCase ? std::move(lowered) : Path::ToLower(name), link});
      if (ignoreCase) freshByKey.emplace(fresh.back().key, fresh.size() - 1);
      return {nullptr, fresh.size() - 1};
    }
    QTreeWidgetItem* child = item_->child(row);
    if (NodeItem* node = AsNode(child); node != nullptr && node->IsLink() != link) node->SetLink(link);
    if (!ignoreCase) {
      seen[static_cast<std::size_t>(row)] = 1;  // the key is the label
    } else {
      std::string label = treeitem::Label(child);
      if (label == name) seen[static_cast<std::size_t>(row)] = 1;
      else if (listed.find(label) == listed.end()) TreeNode(tree_, child).SetText(name);
    }
    return {child, 0};
  };
  auto labelOfMatch = [&](const Match& m) {
    return m.found != nullptr ? treeitem::Label(m.found) : std::string(fresh[m.fresh].name);
  };
  auto itemOf = [&](const Match& m) { return m.found != nullptr ? m.found : fresh[m.fresh].item; };

  // Makes the items of the fresh names so far, in order, and adds them: a
  // folder read for the first time then needs no sort afterwards. The order is
  // the items' own, read from a contiguous array of the keys.
  std::size_t made = 0;
  auto makeFresh = [&] {
    if (made == fresh.size()) return;
    // The sort moves small entries that carry the start of each key, so most
    // comparisons read no string at all.
    std::vector<treeitem::SortKey> entries;  // ref: the place in `fresh`
    entries.reserve(fresh.size() - made);
    for (std::size_t i = made; i < fresh.size(); ++i)
      entries.emplace_back(fresh[i].image, fresh[i].key, static_cast<std::uint32_t>(i));
    const bool bytewise = treeitem::KeysCompareBytewise();
    auto keyOf = [&fresh](std::uint32_t i) -> std::string_view { return fresh[i].key; };
    std::sort(entries.begin(), entries.end(),
              [bytewise, &keyOf](const treeitem::SortKey& a, const treeitem::SortKey& b) {
                return treeitem::SortsBefore(a, b, bytewise, keyOf);
              });
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(entries.size()));
    for (const treeitem::SortKey& e : entries) {
      Fresh& f = fresh[e.ref];
      auto* item = new NodeItem(f.name, f.key, f.image);
      item->SetLink(f.link);
      f.item = item;
      items.push_back(item);
    }
    item_->addChildren(items);
    made = fresh.size();
  };

  TreeNode result = none;
  std::vector<Match> onTheWay;
  for (std::size_t k = 0; k < dirNames.size(); ++k) {
    const std::string_view name = dirNames[k];
    const Match m = childFor(name, kFolderImage, listing.directories[k].link);
    if (wanted) {
      std::string childPath = Path::Combine(path, labelOfMatch(m));
      if (Path::Equals(childPath, target, ignoreCase) ||
          Path::IsUnder(target, childPath, ignoreCase))
        onTheWay.push_back(m);
    }
  }
  makeFresh();
  // Only the folders on the way to the target are read; for the others the
  // listing already says they exist and the target cannot lie inside them.
  for (const Match& m : onTheWay) {
    TreeNode found = TreeNode(tree_, itemOf(m)).SyncWithDisk(target, withDocuments, ignoreCase);
    if (found.IsValid()) result = found;
  }

  bool otherFiles = false;  // files the passes above did not look at
  if (withDocuments) {
    std::optional<Match> named;  // the document asked for
    for (std::size_t k = 0; k < fileNames.size(); ++k) {
      const std::string_view name = fileNames[k];
      if (!Path::IsDocumentExtension(Path::GetExtension(name))) {
        otherFiles = true;
        continue;
      }
      const Match m = childFor(name, kDocumentImage, listing.files[k].link);
      if (wanted && Path::Equals(Path::Combine(path, labelOfMatch(m)), target, ignoreCase))
        named = m;
    }
    makeFresh();
    if (named) result = TreeNode(tree_, itemOf(*named));
  } else {
    otherFiles = !fileNames.empty();
  }

  // What has gone, among the children there were (the fresh ones follow them).
  // A child the listing named exactly exists. Any other one is looked up among
  // the listed names the passes above skipped (a folder node whose name is now
  // a plain file stays), and failing that asked of the disk (hidden names, a
  // file system that ignores case).
  std::unordered_set<std::string_view> others;
  bool othersBuilt = false;
  int removals = 0;
  // (A frame that reacts to a selection moved inside the folders read above may
  // have changed these children: every child is still checked against the
  // listing or the disk before it goes, and none past the end is read.)
  for (int row = 0, i = 0; row < count && i < item_->childCount(); ++row, ++i) {
    if (seen[static_cast<std::size_t>(row)] != 0) continue;
    QTreeWidgetItem* child = item_->child(i);
    NodeItem* node = AsNode(child);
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

  // A selection inside a child that goes moves by the one rule
  // (NearestNeighbour), found while the children are still in their places
  // and made once they are sorted, before the removal starts: the window hears
  // of it then, not in the middle of it.
  QTreeWidgetItem* moveTo = nullptr;
  if (removals > 0 && tree_ != nullptr) {
    for (QTreeWidgetItem* it = tree_->currentItem(); it != nullptr; it = it->parent()) {
      if (it->parent() != item_) continue;
      if (NodeItem* node = AsNode(it); node != nullptr && node->removeMark)
        moveTo = TreeNode(tree_, it)
                     .NearestNeighbour([](const TreeNode& n) {
                       const NodeItem* other = AsNode(n.Item());
                       return other == nullptr || !other->removeMark;
                     })
                     .Item();
      break;
    }
  }
  // One sort puts the children in order and the ones to remove at the end. A
  // folder that had no children has only fresh ones, which went in in order.
  if (count > 0) OrderChildren(keepOrder ? count : 0);
  if (removals > 0) {
    if (moveTo != nullptr) tree_->setCurrentItem(moveTo);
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
  read = true;
  return result;
}

void TreeNode::Refresh(bool expand, bool withDocuments) const {
  bool read = false;
  Sync("*", withDocuments, false, read);
  if (expand && item_ != nullptr && !item_->isExpanded()) {
    // A folder just read has its children in order: only the expansion is left.
    if (read) item_->setExpanded(true);
    else ExpandAndSort();
  }
}

void TreeNode::RefreshKeepingOrder(bool withDocuments) const {
  bool read = false;
  Sync("*", withDocuments, false, read, true);
}

TreeNode TreeNode::RefreshAndFindChild(std::string_view name) const {
  SyncWithDisk("*", true, false);
  return FindChild(name, false);
}

void TreeNode::AddNewEntries() const {
  if (!IsFolder()) return;
  std::string path = FullPath();
  if (IsFolderOnDisk(path)) {
    DirectoryInfoArray directories;
    FileInfoArray files;
    DirectoryInfo(path).GetEntries(directories, files);
    // Lowered labels of the children: the lookups ignore case.
    std::unordered_set<std::string> have;
    for (int i = 0; i < item_->childCount(); ++i)
      have.insert(Path::ToLower(treeitem::Label(item_->child(i))));
    QList<QTreeWidgetItem*> added;
    auto add = [&](const std::string& name, int image) {
      if (!have.insert(Path::ToLower(name)).second) return;
      auto* item = new NodeItem(name, image);
      struct stat st {};
      item->SetLink(::lstat(Path::Combine(path, name).c_str(), &st) == 0 && S_ISLNK(st.st_mode));
      added.push_back(item);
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

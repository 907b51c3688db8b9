#pragma once
// A value naming one item of a note tree: the tree widget and the item. A null
// item is the null node; it keeps the tree so that navigation from it goes on
// asking the same widget (and finds nothing). Nothing is cached: label, kind,
// parent and children are read from the widget every time.
//
// Labels are the names' raw bytes (kept in a data role); what the widget shows is
// a decoded form of them (TreeLabel.h). Every path built from the tree uses the
// raw bytes, so a name that is not valid UTF-8 still names its file exactly.
#include <functional>
#include <string>
#include <string_view>

class QTreeWidget;
class QTreeWidgetItem;

class TreeNode {
 public:
  // Image list indexes; the normal image tells the kind, the selected one is
  // shown while the item is selected.
  enum Image { kFolderImage = 0, kOpenFolderImage = 1, kDocumentImage = 2, kOpenDocumentImage = 3 };

  TreeNode() = default;
  TreeNode(QTreeWidget* tree, QTreeWidgetItem* item) : tree_(tree), item_(item) {}

  bool IsValid() const { return item_ != nullptr; }
  bool IsNull() const { return item_ == nullptr; }
  QTreeWidgetItem* Item() const { return item_; }
  QTreeWidget* Tree() const { return tree_; }

  // The label's raw bytes ("" for the null node).
  std::string Text() const;
  void SetText(std::string_view text);

  // Normal image index (-1 for the null node); folder 0, document 2.
  int Image() const;
  bool IsFolder() const { return Image() == kFolderImage; }
  bool IsDocument() const { return Image() == kDocumentImage; }
  bool IsExpanded() const;

  TreeNode Parent() const;
  TreeNode FirstChild() const;
  TreeNode NextSibling() const;
  TreeNode PreviousSibling() const;
  // Where the selection goes when this entry goes, the one rule for a delete
  // here, a delete elsewhere and a rename elsewhere: the next sibling that
  // stays, else the previous one, else the parent.
  TreeNode NearestNeighbour(const std::function<bool(const TreeNode&)>& stays = {}) const;
  int ChildCount() const;

  // The labels from the top item down joined with Path::Combine; "" when null.
  std::string FullPath() const;

  // Insert a child after the last one (not sorted).
  TreeNode AddFolderNode(std::string_view name) const;
  TreeNode AddDocumentNode(std::string_view name) const;
  // Expand this node, then sort its direct children: folders before documents,
  // then labels compared as multibyte strings without regard to case.
  void ExpandAndSort() const;
  void SortChildren() const;

  // Make the directory / the empty file at path (a full path inside this node's
  // directory) and insert its child node. An empty path gives the null node.
  TreeNode CreateFolder(std::string_view path) const;
  TreeNode CreateDocument(std::string_view path) const;

  TreeNode FindChild(std::string_view name, bool ignoreCase) const;
  // Searches the loaded subtree only (this node first, then depth first),
  // comparing full paths byte for byte.
  TreeNode FindByPath(std::string_view path) const;
  // Deletes the first descendant whose full path is path; this node itself is
  // never compared.
  void RemoveByPath(std::string_view path) const;
  // Asked of the selected node before `removed` is deleted: the removed node's
  // nearest neighbour when this node is the removed one or lies inside it,
  // otherwise this node.
  TreeNode SelectionAfterRemoving(const TreeNode& removed) const;
  // Starts label editing on this item; false when no editor opened.
  bool BeginEdit() const;

  // Population from disk. target is a full path whose node is wanted, or "*".
  TreeNode SyncWithDisk(std::string_view target, bool withDocuments, bool ignoreCase) const;
  void Refresh(bool expand, bool withDocuments) const;
  // Reads the folder again as Refresh does, but the children it had keep
  // their order (a renamed one stays where it is, as the user left it); new
  // ones go in by their names.
  void RefreshKeepingOrder(bool withDocuments) const;
  TreeNode RefreshAndFindChild(std::string_view name) const;
  void AddNewEntries() const;

  // Two nodes are equal when they name the same item (two null nodes are equal).
  friend bool operator==(const TreeNode& a, const TreeNode& b) { return a.item_ == b.item_; }

 private:
  // SyncWithDisk; read tells whether this folder's directory was read (its
  // children are then in order).
  TreeNode Sync(std::string_view target, bool withDocuments, bool ignoreCase, bool& read,
                bool keepOrder = false) const;
  // Sorts the children; the first keptRows keep their order among themselves.
  void OrderChildren(int keptRows) const;

  QTreeWidget* tree_ = nullptr;
  QTreeWidgetItem* item_ = nullptr;
};

#pragma once
// The item type of the note trees. Besides the data roles every reader can use,
// it keeps the raw label and its lowered sort key, so that sorting a folder of
// many entries lowers each label once, not once per comparison.
#include <QTreeWidgetItem>
#include <string>
#include <string_view>

class NodeItem : public QTreeWidgetItem {
 public:
  static constexpr int kType = QTreeWidgetItem::UserType + 1;

  NodeItem(std::string_view label, int image);

  const std::string& Label() const { return label_; }
  void SetLabel(std::string_view label);
  int Image() const { return image_; }

  // Set on children about to be removed by a synchronisation: they sort last so
  // that they can be taken off the end in one sweep.
  bool removeMark = false;

  bool operator<(const QTreeWidgetItem& other) const override;

 private:
  std::string label_;
  std::string key_;  // label lowered as the native code page lowers it
  int image_;
};

namespace treeitem {

// The raw label and normal image of any item (NodeItem or not).
std::string Label(const QTreeWidgetItem* item);
int Image(const QTreeWidgetItem* item);
// Comparison of two lowered labels as multibyte strings: a multibyte character
// compared as one unit.
int CompareKeys(std::string_view a, std::string_view b);

}  // namespace treeitem

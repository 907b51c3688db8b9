#pragma once
// The item type of the note trees. Besides the data roles every reader can use,
// it keeps the raw label and its lowered sort key, so that sorting a folder of
// many entries lowers each label once, not once per comparison. The shown text
// is made from the label when the view first asks for it: a folder of many
// notes shows a screenful of them.
#include <QString>
#include <QTreeWidgetItem>
#include <string>
#include <string_view>
#include <vector>

class NodeItem : public QTreeWidgetItem {
 public:
  static constexpr int kType = QTreeWidgetItem::UserType + 1;

  NodeItem(std::string_view label, int image);
  // With the sort key already worked out (Path::ToLower of the label).
  NodeItem(std::string_view label, std::string key, int image);

  const std::string& Label() const { return label_; }
  const std::string& Key() const { return key_; }
  void SetLabel(std::string_view label);
  int Image() const { return image_; }
  // The entry is a symbolic link: shown with a link mark.
  bool IsLink() const { return link_; }
  void SetLink(bool link);

  // Set on children about to be removed by a synchronisation: they sort last so
  // that they can be taken off the end in one sweep.
  bool removeMark = false;

  bool operator<(const QTreeWidgetItem& other) const override;

  // Sorts a folder's children whose order has been worked out already: while
  // it runs, two children compare by their given places (one integer each),
  // not by their keys. `ranks` holds every child's place, by current row.
  static void SortByRanks(QTreeWidgetItem* parent, const std::vector<int>& ranks);
  // The label, image and text roles are answered from the members (no copy per
  // item); setting the text sets the label it shows.
  QVariant data(int column, int role) const override;
  void setData(int column, int role, const QVariant& value) override;

 private:
  std::string label_;
  std::string key_;  // label lowered as the native code page lowers it
  int image_;
  bool link_ = false;
  int rank_ = 0;       // place in the order SortByRanks is applying
  unsigned rankRound_ = 0;  // the SortByRanks call rank_ belongs to
  static unsigned rankingRound_;  // the call running, 0 when none
  mutable QString shown_;  // made from label_ on first use
  mutable bool hasShown_ = false;
};

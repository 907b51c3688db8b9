#pragma once
// The item type of the note trees. Besides the data roles every reader can use,
// it keeps the raw label and its lowered sort key, so that sorting a folder of
// many entries lowers each label once, not once per comparison. The shown text
// is made from the label when the view first asks for it: a folder of many
// notes shows a screenful of them.
#include <QTreeWidgetItem>
#include <algorithm>
#include <cstdint>
#include <cstring>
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
  int rank_ = 0;       // place in the order SortByRanks is applying
  unsigned rankRound_ = 0;  // the SortByRanks call rank_ belongs to
  static unsigned rankingRound_;  // the call running, 0 when none
  mutable QString shown_;  // made from label_ on first use
  mutable bool hasShown_ = false;
};

namespace treeitem {

// The raw label and normal image of any item (NodeItem or not).
std::string Label(const QTreeWidgetItem* item);
// The same without a copy for our items; storage holds the label of others.
std::string_view LabelView(const QTreeWidgetItem* item, std::string& storage);
int Image(const QTreeWidgetItem* item);
// Comparison of two lowered labels as multibyte strings: a multibyte character
// compared as one unit.
int CompareKeys(std::string_view a, std::string_view b);
// True where CompareKeys is plain byte order (UTF-8 names), so a sort may
// compare keys directly.
bool KeysCompareBytewise();

// An item as a sort sees it: its image, then its key. The key's first 16
// bytes are also kept as two big-endian integers (zero-padded: names hold no
// NUL byte), so that most comparisons in byte order are two integer compares
// and read no string.
struct SortKey {
  SortKey(int image, std::string_view key) : image(image), key(key) {
    unsigned char bytes[16] = {};
    std::memcpy(bytes, key.data(), std::min<std::size_t>(key.size(), sizeof bytes));
    for (int i = 0; i < 8; ++i) high = (high << 8) | bytes[i];
    for (int i = 8; i < 16; ++i) low = (low << 8) | bytes[i];
  }
  int image;
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  std::string_view key;
};

// The items' order: folders before documents, then the keys (`bytewise` as
// KeysCompareBytewise says).
inline bool SortsBefore(const SortKey& a, const SortKey& b, bool bytewise) {
  if (a.image != b.image) return a.image < b.image;
  if (!bytewise) return CompareKeys(a.key, b.key) < 0;
  if (a.high != b.high) return a.high < b.high;
  if (a.low != b.low) return a.low < b.low;
  // The first 16 bytes agree: a key no longer than that is the shorter one.
  if (a.key.size() <= 16 || b.key.size() <= 16) return a.key.size() < b.key.size();
  return a.key.substr(16) < b.key.substr(16);
}

}  // namespace treeitem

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

// An item as a sort sees it, in 24 bytes: its image and the first 15 bytes of
// its key packed into two big-endian integers (zero-padded: names hold no NUL
// byte), so that most comparisons in byte order are two integer compares and
// read no string. `ref` is the caller's handle on the whole key, for the rest.
struct SortKey {
  SortKey(int image, std::string_view key, std::uint32_t ref)
      : length(static_cast<std::uint32_t>(key.size())), ref(ref) {
    unsigned char bytes[16] = {static_cast<unsigned char>(image)};
    std::memcpy(bytes + 1, key.data(), std::min<std::size_t>(key.size(), 15));
    for (int i = 0; i < 8; ++i) high = (high << 8) | bytes[i];
    for (int i = 8; i < 16; ++i) low = (low << 8) | bytes[i];
  }
  int Image() const { return static_cast<int>(high >> 56); }

  std::uint64_t high = 0;
  std::uint64_t low = 0;
  std::uint32_t length;
  std::uint32_t ref;
};

// The items' order: folders before documents, then the keys (`bytewise` as
// KeysCompareBytewise says). keyOf(ref) gives a whole key.
template <class KeyOf>
bool SortsBefore(const SortKey& a, const SortKey& b, bool bytewise, const KeyOf& keyOf) {
  if (!bytewise) {
    if (a.Image() != b.Image()) return a.Image() < b.Image();
    return CompareKeys(keyOf(a.ref), keyOf(b.ref)) < 0;
  }
  if (a.high != b.high) return a.high < b.high;
  if (a.low != b.low) return a.low < b.low;
  // The first 15 bytes agree: a key no longer than that is the shorter one.
  if (a.length <= 15 || b.length <= 15) return a.length < b.length;
  return keyOf(a.ref).substr(15) < keyOf(b.ref).substr(15);
}

}  // namespace treeitem

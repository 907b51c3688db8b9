#pragma once
// Any item of the note trees, ours (NodeItem) or not, as the tree code reads
// it: its raw label and normal image, and the order items sort in.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class QTreeWidgetItem;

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

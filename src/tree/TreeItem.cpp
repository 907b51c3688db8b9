/*
 * Reads labels and images from items of either kind, asking a NodeItem directly and others through
 * their data roles, and compares sort keys by the native code page. A null item has an empty label
 * and image -1.
 */
#include "tree/TreeItem.h"

#include <QByteArray>
#include <QTreeWidgetItem>

#include "fs/Path.h"
#include "tree/NodeItem.h"
#include "tree/NoteTreeWidget.h"

namespace treeitem {

std::string Label(const QTreeWidgetItem* item) {
  if (item == nullptr) return {};
  if (item->type() == NodeItem::kType) return static_cast<const NodeItem*>(item)->Label();
  return item->data(0, NoteTreeWidget::kLabelRole).toByteArray().toStdString();
}

std::string_view LabelView(const QTreeWidgetItem* item, std::string& storage) {
  // This view does not use storage; the one returned below points into it, so storage must outlive
  // the view and stay unchanged.
  if (item != nullptr && item->type() == NodeItem::kType)
    return static_cast<const NodeItem*>(item)->Label();
  storage = Label(item);
  return storage;
}

int Image(const QTreeWidgetItem* item) {
  if (item == nullptr) return -1;
  if (item->type() == NodeItem::kType) return static_cast<const NodeItem*>(item)->Image();
  QVariant v = item->data(0, NoteTreeWidget::kImageRole);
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
    // Packs a character's bytes into one number: 0x82 0xA0 becomes 0x82A0 and sorts after a
    // single-byte 0xB1, though byte order would put it first.
    for (std::size_t k = 0; k < n; ++k) ua = (ua << 8) | static_cast<unsigned char>(a[i + k]);
    for (std::size_t k = 0; k < m; ++k) ub = (ub << 8) | static_cast<unsigned char>(b[j + k]);
    if (ua != ub) return ua < ub ? -1 : 1;
    i += n;
    j += m;
  }
  // One key is a prefix of the other; the shorter sorts first.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace treeitem

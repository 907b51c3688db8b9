/*
 * Answers the view from members and orders siblings. A label change goes through SetLabel, which
 * renews the sort key and drops the cached text, so data() rebuilds that text on the next request.
 * Sorting normally compares removal mark, image, then key; SortByRanks temporarily switches
 * operator< to places worked out beforehand, through a static round number shared by all items.
 */
#include "tree/NodeItem.h"

#include <QByteArray>
#include <utility>

#include "fs/Path.h"
#include "tree/NoteTreeWidget.h"
#include "tree/TreeItem.h"
#include "tree/TreeLabel.h"

NodeItem::NodeItem(std::string_view label, int image)
    : NodeItem(label, Path::ToLower(label), image) {}

NodeItem::NodeItem(std::string_view label, std::string key, int image)
    : QTreeWidgetItem(kType), label_(label), key_(std::move(key)), image_(image) {
  setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
}

void NodeItem::SetLabel(std::string_view label) {
  label_.assign(label);
  key_ = Path::ToLower(label_);
  // The cached text goes before emitDataChanged, because a view may call data() from inside that
  // signal and would get the old name.
  hasShown_ = false;
  shown_.clear();
  emitDataChanged();
}

void NodeItem::SetLink(bool link) {
  if (link_ == link) return;
  link_ = link;
  emitDataChanged();
}

QVariant NodeItem::data(int column, int role) const {
  if (column == 0 && role == NoteTreeWidget::kLinkRole) return link_;
  if (column == 0 && role == NoteTreeWidget::kLabelRole)
    return QByteArray(label_.data(), static_cast<qsizetype>(label_.size()));
  if (column == 0 && role == NoteTreeWidget::kImageRole) return image_;
  if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
    if (!hasShown_) {
      shown_ = TreeLabel::Display(label_);
      hasShown_ = true;
    }
    return shown_;
  }
  return QTreeWidgetItem::data(column, role);
}

void NodeItem::setData(int column, int role, const QVariant& value) {
  if (column == 0 && role == NoteTreeWidget::kLabelRole) {
    SetLabel(value.toByteArray().toStdString());
    return;
  }
  if (column == 0 && role == NoteTreeWidget::kImageRole) {
    image_ = value.toInt();
    emitDataChanged();
    return;
  }
  if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
    SetLabel(TreeLabel::Bytes(value.toString(), label_));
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
  // Both items must carry the running round's number; a rank left from an earlier sort is ignored
  // and the keys decide.
  if (rankingRound_ != 0 && rankRound_ == rankingRound_ && o.rankRound_ == rankingRound_)
    return rank_ < o.rank_;
  // With just one of the two marked, the unmarked one is the smaller, whatever its image or key.
  if (removeMark != o.removeMark) return o.removeMark;
  if (image_ != o.image_) return image_ < o.image_;
  return treeitem::CompareKeys(key_, o.key_) < 0;
}

unsigned NodeItem::rankingRound_ = 0;

void NodeItem::SortByRanks(QTreeWidgetItem* parent, const std::vector<int>& ranks) {
  static unsigned rounds = 0;
  if (++rounds == 0) ++rounds;  // 0 means "no round"
  // Needs a place for each child, all of them NodeItems, stored before any row moves: ranks {2, 0,
  // 1} turn rows A, B, C into B, C, A.
  for (int i = 0; i < parent->childCount(); ++i) {
    auto* node = static_cast<NodeItem*>(parent->child(i));
    node->rank_ = ranks[static_cast<std::size_t>(i)];
    node->rankRound_ = rounds;
  }
  rankingRound_ = rounds;
  // The model's own sort moves rows without removing them, so the children's
  // expansion state and selection survive.
  parent->sortChildren(0, Qt::AscendingOrder);
  rankingRound_ = 0;
}

#include "tree/CQLTreeView.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <string>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "prompts/Prompt.h"
#include "tree/TreeDrag.h"
#include "tree/TreeLabel.h"
#include "tree/TreeWatch.h"

namespace {

bool IsForbidden(unsigned char c) {
  switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
      return true;
    default:
      return false;
  }
}

}  // namespace

CQLTreeView::CQLTreeView(QWidget* parent) : NoteTreeWidget(parent) {
  // A click on the selected item's label (checked in edit()) and F2 start a
  // label edit.
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  // A right click never moves the keyboard focus (the commands of its menu act
  // on the item under the pointer, whichever pane has the focus), so the
  // focus comes with the left and middle buttons only, from mousePressEvent;
  // Qt's own click focus is given before the widget sees which button it was.
  setFocusPolicy(Qt::TabFocus);
  // Drops are this tree's own drags only (see treedrag).
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  connect(this, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnCurrentItemChanged(current); });
}

QPoint CQLTreeView::ToGlobal(QPoint viewportPoint) const {
  return viewport()->mapToGlobal(viewportPoint);
}

QPoint CQLTreeView::ToViewport(QPoint global) const { return viewport()->mapFromGlobal(global); }

// --- Lookups

void CQLTreeView::SelectNode(const TreeNode& node) { SelectItem(node.Item()); }

void CQLTreeView::RestoreSelection(const TreeNode& node) {
  restoringSelection_ = true;
  SelectItem(node.Item());
  restoringSelection_ = false;
}


void CQLTreeView::SetWindowed(bool on) {
  windowed_ = on;
  if (on && watch_ == nullptr) watch_ = new TreeWatch(*this);
}

void CQLTreeView::Expect(const std::string& folder) const {
  if (watch_ != nullptr) watch_->Expect(folder);
}

void CQLTreeView::SelectFromDisk(const TreeNode& node) {
  selectingFromDisk_ = true;
  SelectItem(node.Item());
  selectingFromDisk_ = false;
}

TreeNode CQLTreeView::NodeAt(QPoint global) const {
  if (global.x() < 0 || global.y() < 0) return SelectedNode();
  return {const_cast<CQLTreeView*>(this), HitTest(ToViewport(global))};
}

bool CQLTreeView::IsOnItem(QPoint global) const {
  if (global.x() < 0 || global.y() < 0) return false;
  Hit hit;
  QTreeWidgetItem* item = HitTest(ToViewport(global), &hit);
  return item != nullptr && (hit == kOnIcon || hit == kOnLabel);
}

TreeNode CQLTreeView::TargetNode() const { return NodeAt(pointer_); }

bool CQLTreeView::IsTargetRoot() const { return TargetNode() == RootNode(); }

TreeNode CQLTreeView::EditedNode() const {
  if (editedIndex_.isValid())
    return {const_cast<CQLTreeView*>(this), itemFromIndex(editedIndex_)};
  return NodeAt(editPosition_);
}

bool CQLTreeView::IsLabelEditing() const { return LabelEditor() != nullptr; }

QLineEdit* CQLTreeView::LabelEditor() const {
  if (state() != QAbstractItemView::EditingState || !editedIndex_.isValid()) return nullptr;
  return qobject_cast<QLineEdit*>(indexWidget(editedIndex_));
}

// --- Selection changes

void CQLTreeView::OnCurrentItemChanged(QTreeWidgetItem* current) {
  if (current != nullptr) {
    QRect label = LabelRect(current);
    // While the change is handled the pointer position lies on the new item's
    // label; an item with no label rectangle (not laid out) gets none, so it
    // is not taken for an item the user sees and chose.
    pointer_ = label.isEmpty() ? QPoint(-1, -1) : ToGlobal(label.topLeft());
  }
  if (windowed_ && !selectionByCollapse_ && !restoringSelection_) {
    const TreeNode node(this, current);
    if (node.IsFolder() && IsOnItem(pointer_))
      Prompt::Guarded(window(), [&] { node.Refresh(true, true); });
    emit selectionChanged(node, selectingFromDisk_);
  }
  pointer_ = QPoint(-1, -1);
  selectionByCollapse_ = false;
}

// --- Mouse, keys, focus

void CQLTreeView::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const QPoint global = ToGlobal(point);
  if (event->button() == Qt::RightButton) {
    // The right button never selects: it opens the menu for the item under it.
    // The whole row is the item, as in a file manager: beside a short label
    // too, where a menu that did not open left the next key to the pane that
    // had the keyboard.
    event->accept();
    if (!windowed_) return;
    QTreeWidgetItem* item = HitTest(point);
    if (item == nullptr || IsLabelEditing()) return;
    pointer_ = global;
    QPersistentModelIndex index(indexFromItem(item));
    item->setData(0, kDropHighlightRole, true);
    // The window shows the menu; a command chosen there runs after this, with
    // the pointer position still naming the item (the window forgets it when
    // none was chosen).
    emit contextMenuRequested(global, true);
    // The menu ran an event loop: the item may be gone.
    if (index.isValid())
      if (QTreeWidgetItem* still = itemFromIndex(index)) still->setData(0, kDropHighlightRole, QVariant());
    return;
  }
  if (QLineEdit* editor = LabelEditor()) {
    // Any other click in the tree ends the edit, keeping the text typed.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  setFocus(Qt::MouseFocusReason);
  pressedIndex_ = QPersistentModelIndex();
  if (event->button() == Qt::LeftButton && IsOnItem(global) && windowed_) {
    pointer_ = global;
    // A press on an item's icon or label may become a drag of it.
    pressPoint_ = point;
    pressedIndex_ = QPersistentModelIndex(indexFromItem(HitTest(point)));
  }
  NoteTreeWidget::mousePressEvent(event);
}

// --- Drag and drop: an entry dragged onto a folder is moved there (copied
// with Ctrl) by the same command as フォルダへ移動 / フォルダへコピー. Nothing
// is selected or read while the drag passes over the tree.

TreeNode CQLTreeView::DropTarget(const std::string& source, QPoint point) const {
  Hit hit;
  QTreeWidgetItem* item = HitTest(point, &hit);
  const TreeNode node(const_cast<CQLTreeView*>(this), item);
  if (item == nullptr || (hit != kOnIcon && hit != kOnLabel) || !node.IsFolder()) return {};
  // A folder inside the dragged one is a drop like any other: the move or
  // copy then refuses it with its message, as the menu command does.
  if (source.empty() || Path::Equals(node.FullPath(), source, false)) return {};
  return node;
}

void CQLTreeView::ShowDropTarget(QTreeWidgetItem* item) {
  const QModelIndex index = item != nullptr ? indexFromItem(item) : QModelIndex();
  if (index == dropTarget_) return;
  if (QTreeWidgetItem* old = dropTarget_.isValid() ? itemFromIndex(dropTarget_) : nullptr)
    old->setData(0, kDropHighlightRole, QVariant());
  if (item != nullptr) item->setData(0, kDropHighlightRole, true);
  dropTarget_ = QPersistentModelIndex(index);
}

void CQLTreeView::mouseMoveEvent(QMouseEvent* event) {
  if ((event->buttons() & Qt::LeftButton) && pressedIndex_.isValid() && !IsLabelEditing() &&
      (event->position().toPoint() - pressPoint_).manhattanLength() >=
          QApplication::startDragDistance()) {
    StartDrag();
    return;
  }
  // No rubber band or selection by dragging: the tree selects with a click.
  if (event->buttons() & Qt::LeftButton) return;
  NoteTreeWidget::mouseMoveEvent(event);
}

void CQLTreeView::StartDrag() {
  QTreeWidgetItem* item = itemFromIndex(pressedIndex_);
  pressedIndex_ = QPersistentModelIndex();
  const TreeNode node(this, item);
  // The top item stays where it is.
  if (item == nullptr || node == RootNode()) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(treedrag::Data(*this, node.FullPath()));
  drag->setPixmap(item->icon(0).pixmap(iconSize()));
  dragging_ = true;
  // What happens is done by the drop, after the drag: the source is never
  // removed here, whatever the outcome.
  drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
  dragging_ = false;
  ShowDropTarget(nullptr);
  // The press that began the drag ends with it: no label edit, no selection.
  setState(NoState);
}

void CQLTreeView::dragEnterEvent(QDragEnterEvent* event) {
  if (treedrag::PathOf(*this, event->mimeData()).empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void CQLTreeView::dragMoveEvent(QDragMoveEvent* event) {
  const std::string source = treedrag::PathOf(*this, event->mimeData());
  const TreeNode target = DropTarget(source, event->position().toPoint());
  ShowDropTarget(target.Item());
  if (target.IsNull()) {
    event->ignore();
    return;
  }
  event->setDropAction(event->modifiers() & Qt::ControlModifier ? Qt::CopyAction
                                                                : Qt::MoveAction);
  event->accept();
}

void CQLTreeView::dragLeaveEvent(QDragLeaveEvent* event) {
  ShowDropTarget(nullptr);
  event->accept();
}

void CQLTreeView::dropEvent(QDropEvent* event) {
  ShowDropTarget(nullptr);
  const std::string source = treedrag::PathOf(*this, event->mimeData());
  const TreeNode target = DropTarget(source, event->position().toPoint());
  if (target.IsNull()) {
    event->ignore();
    return;
  }
  const bool copy = event->modifiers() & Qt::ControlModifier;
  event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
  event->accept();
  // After the drag's own event loop has ended: the command asks questions.
  QTimer::singleShot(0, this, [this, source, folder = target.FullPath(), copy] {
    emit entryDropped(source, folder, copy);
  });
}

void CQLTreeView::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // The mouse's menu is opened on the button press; only the key is handled here.
  if (event->reason() != QContextMenuEvent::Keyboard) return;
  if (!windowed_) return;
  QTreeWidgetItem* item = currentItem();
  if (item == nullptr || IsLabelEditing()) return;
  QRect label = LabelRect(item);
  if (label.isEmpty()) {
    scrollToItem(item);
    label = LabelRect(item);
  }
  QPoint below = ToGlobal(QPoint(label.left(), label.bottom() + 1));
  emit contextMenuRequested(below, false);
}

void CQLTreeView::focusInEvent(QFocusEvent* event) {
  focus_ = true;
  NoteTreeWidget::focusInEvent(event);
}

void CQLTreeView::focusOutEvent(QFocusEvent* event) {
  // The keyboard lent to a menu (a context menu, or the menu bar opened with
  // Alt) leaves the tree the pane of the commands chosen there (delete).
  if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::MenuBarFocusReason)
    focus_ = false;
  NoteTreeWidget::focusOutEvent(event);
}

bool CQLTreeView::eventFilter(QObject* watched, QEvent* event) {
  // The label editor: Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z are its own, before any
  // accelerator of the window.
  auto* editor = qobject_cast<QLineEdit*>(watched);
  if (editor != nullptr &&
      (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
    auto* key = static_cast<QKeyEvent*>(event);
    Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier) {
      int k = key->key();
      if (k == Qt::Key_C || k == Qt::Key_V || k == Qt::Key_X || k == Qt::Key_Z) {
        if (event->type() == QEvent::ShortcutOverride) {
          event->accept();
          return true;
        }
        if (k == Qt::Key_C) editor->copy();
        else if (k == Qt::Key_V) editor->paste();
        else if (k == Qt::Key_X) editor->cut();
        else editor->undo();
        return true;
      }
    }
  }
  return NoteTreeWidget::eventFilter(watched, event);
}

// --- Label editing

bool CQLTreeView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  if (!index.isValid()) return false;
  const bool startsEdit = trigger == AllEditTriggers || (editTriggers() & trigger) != 0;
  if (startsEdit && state() != EditingState) {
    // The top item's label is the root path: it is never edited.
    if (!index.parent().isValid()) return false;
    // A click starts an edit only on the selected item's label.
    if (trigger == SelectedClicked && event != nullptr &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress)) {
      Hit hit;
      HitTest(static_cast<QMouseEvent*>(event)->position().toPoint(), &hit);
      if (hit != kOnLabel) return false;
    }
  }
  const bool wasEditing = state() == EditingState;
  const bool opened = NoteTreeWidget::edit(index, trigger, event);
  if (opened && !wasEditing && state() == EditingState) {
    editPosition_ = pointer_;
    editedIndex_ = QPersistentModelIndex(index);
    hasCommittedText_ = false;
  }
  return opened;
}

bool CQLTreeView::BeginEdit(const TreeNode& node) {
  if (node.Item() == nullptr || node.Tree() != this) return false;
  if (state() == EditingState) return false;
  scrollToItem(node.Item());
  editItem(node.Item(), 0);
  return IsLabelEditing();
}

void CQLTreeView::Rename() {
  Prompt::Guarded(this, [&] {
    TreeNode target = TargetNode();
    if (target.IsValid() && !IsTargetRoot()) BeginEdit(target);
  });
}

void CQLTreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  if (endingEdit_) return;
  QTreeWidgetItem* item = editedIndex_.isValid() ? itemFromIndex(editedIndex_) : nullptr;
  const bool committed = hasCommittedText_ && hint != QAbstractItemDelegate::RevertModelCache;
  const QString text = committedText_;
  hasCommittedText_ = false;
  NoteTreeWidget::closeEditor(editor, hint);
  // The editor is closed before the disk is touched, so a message box about the
  // rename cannot end the edit a second time.
  endingEdit_ = true;
  EndLabelEdit(item, committed ? &text : nullptr);
  endingEdit_ = false;
}

void CQLTreeView::EndLabelEdit(QTreeWidgetItem* item, const QString* text) {
  if (item != nullptr && windowed_ && text != nullptr && !text->isEmpty()) {
    TreeNode node(this, item);
    std::string oldLabel = node.Text();
    std::string newName = FinishLabelEdit(TreeLabel::Bytes(*text, oldLabel));
    emit labelEdited(node, oldLabel, newName);
  }
  editedIndex_ = QPersistentModelIndex();
  pointer_ = QPoint(-1, -1);
  emit labelEditFinished();
}

std::string CQLTreeView::SanitizeLabel(std::string_view text) {
  const CodePage cp = pathstyle::CodePageOf(Path::kNative);
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = codepage::IsLeadByte(c, cp) ? codepage::CharLength(text, i, cp) : 1;
    if (n > 1) {
      result.append(text.substr(i, n));  // a multibyte character is never examined
    } else {
      result.push_back(IsForbidden(c) ? ' ' : static_cast<char>(c));
    }
    i += n;
  }
  return result;
}

std::string CQLTreeView::FinishLabelEdit(std::string_view text) {
  std::string name = SanitizeLabel(text);
  std::string result;
  TreeNode node = EditedNode();
  if (node.IsValid()) {
    Prompt::Guarded(this, [&] {
      const std::string oldPath = node.FullPath();
      std::string newPath = Path::Combine(Path::GetDirectoryName(oldPath), name);
      if (node.IsFolder()) {
        if (oldPath == newPath || Directory::Exists(newPath)) return;
        Directory::Move(oldPath, newPath);
        Expect(Path::GetDirectoryName(oldPath));
        if (Directory::Exists(newPath)) {
          node.SetText(name);
          result = name;
        } else {
          Prompt::ReportCannotRename(this, name);
        }
      } else if (node.IsDocument()) {
        std::string extension = Path::GetExtension(newPath);
        if (!Path::IsDocumentExtension(extension)) {
          newPath.resize(newPath.size() - extension.size());
          newPath += Path::DocumentExtension();
          name = Path::GetFileName(newPath);
        }
        if (oldPath == newPath || File::Exists(newPath)) return;
        Directory::Move(oldPath, newPath);
        Expect(Path::GetDirectoryName(oldPath));
        if (File::Exists(newPath)) {
          node.SetText(name);
          result = name;
        } else {
          Prompt::ReportCannotRename(this, name);
        }
      }
    });
  }
  editPosition_ = QPoint(-1, -1);
  pointer_ = QPoint(-1, -1);
  return result;
}

// --- Population

void CQLTreeView::LoadTree(std::string_view rootPath, std::string_view pathToSelect,
                           bool withDocuments) {
  clear();
  TreeNode top = AddRootNode(rootPath);
  TreeNode selected = top.SyncWithDisk(pathToSelect, withDocuments, false);
  if (selected.IsNull()) selected = RootNode();
  SelectNode(selected);
  selected.Refresh(true, withDocuments);
}

void CQLTreeView::ShowPath(std::string_view path, bool withDocuments, bool ignoreCase) {
  TreeNode selected = RootNode().SyncWithDisk(path, withDocuments, ignoreCase);
  if (selected.IsNull()) selected = RootNode();
  SelectNode(selected);
  selected.Refresh(true, withDocuments);
}

// --- New folder / new document


std::string CQLTreeView::MakeNewName(std::string_view directory, std::string_view extension) {
  // One reading of the clock: every candidate of this call shares the base.
  DateTime now = DateTime::Now();
  std::string base = now.Format("%Y%m%d%H%M%S");
  for (int i = 0; i <= 100; ++i) {
    std::string name = i == 0 ? base : base + std::to_string(i);
    name += extension;
    std::string candidate = Path::Combine(directory, name);
    if (!File::Exists(candidate) && !Directory::Exists(candidate)) return candidate;
  }
  return {};
}

std::string CQLTreeView::MakeNewDocumentName(std::string_view directory) {
  return MakeNewName(directory, Path::DocumentExtension());
}

void CQLTreeView::NewItem(bool document) {
  Prompt::Guarded(this, [&] {
    TreeNode target = TargetNode();
    if (target.IsNull()) return;
    const std::string extension = document ? Path::DocumentExtension() : std::string();
    auto create = [&](const TreeNode& folder) {
      std::string path = MakeNewName(folder.FullPath(), extension);
      TreeNode made = document ? folder.CreateDocument(path) : folder.CreateFolder(path);
      Expect(folder.FullPath());
      return made;
    };
    if (target.IsFolder()) {
      TreeNode made = create(target);
      target.ExpandAndSort();
      SelectNode(made);
    } else if (target.IsDocument()) {
      // Made beside the document, at the end of its folder until the folder is
      // next synchronised.
      TreeNode made = create(target.Parent());
      SelectNode(made);
    }
  });
}

void CQLTreeView::NewFolder() { NewItem(false); }
void CQLTreeView::NewDocument() { NewItem(true); }

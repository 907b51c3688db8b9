#pragma once
// The main window's note tree. It keeps the state that ties mouse actions to
// tree commands (pointer position: where the user last pointed at an item; edit
// position: the pointer position when a label edit began), reports selection
// changes, finished label edits and context-menu requests to its owner frame,
// and renames on disk when a label edit ends. Points are global (screen)
// coordinates; (-1, -1) means none.
//
// A folder that becomes selected while its label is in view is read again and
// opened, documents included, before the owner frame hears of the change: so
// what was added on disk meanwhile shows. That holds for a click on the item
// and for the keys and the program's own selections alike (the new item's
// label, not the pointer, is what is looked at); not for a folder selected by
// collapsing its branch, nor in a view without an owner frame.
#include <QAbstractItemDelegate>
#include <QByteArray>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "fs/DateTime.h"
#include "tree/NoteTreeWidget.h"

class QLineEdit;
class TreeWatch;

class CQLTreeView : public NoteTreeWidget {
  Q_OBJECT

 public:
  explicit CQLTreeView(QWidget* parent = nullptr);

  // The main window's tree: selections, menus and label edits are told to it
  // (the signals below), a selected folder is read again, items can be
  // dragged and renamed. A tree of its own (a test's) does none of these.
  // The main window's tree also follows the disk (TreeWatch).
  void SetWindowed(bool on);
  // Null until SetWindowed.
  TreeWatch* Watch() const { return watch_; }
  // The program's own change in folder (a note made, renamed, deleted, copied,
  // moved or saved there): the watching does not read it back.
  void Expect(const std::string& folder) const;
  // Selects node because the disk changed, not the user: the selection change
  // is told with fromDisk.
  void SelectFromDisk(const TreeNode& node);

  // --- Lookups and selection
  // Selects node (null: no item selected), expanding its ancestors and scrolling
  // it into view; the selection change is reported as usual.
  void SelectNode(const TreeNode& node);
  // The same for putting the selection back where it was (after the frame
  // refused a change): node is not read again and the frame is not told.
  void RestoreSelection(const TreeNode& node);
  // The item under the pointer position, or the selected node when there is none.
  TreeNode TargetNode() const;
  bool IsTargetRoot() const;
  void ForgetPointer() { pointer_ = QPoint(-1, -1); }
  // Whether the tree has the keyboard focus (the label editor excluded).
  bool HasFocus() const { return focus_; }
  // Another pane took the keyboard while the tree had lent it to a menu.
  void ForgetFocus() { focus_ = false; }
  // Selected node for a negative coordinate, else the item at the global point.
  TreeNode NodeAt(QPoint global) const;
  // Whether the global point is on an item's icon or label.
  bool IsOnItem(QPoint global) const;
  // The node whose label is being edited (or was, until the edit ends).
  TreeNode EditedNode() const;
  // Whether a label is being edited. For the main window's shortcut filter
  // too: while true, Ctrl+C/V/X/Z belong to the label editor, not to the
  // window's accelerators.
  bool IsLabelEditing() const;
  // Whether an item is being dragged.
  bool IsDragging() const { return dragging_; }
  // The folder a drag of source may be dropped on at the viewport point: a
  // folder node other than the source (null otherwise). One inside the source
  // is refused by the command the drop runs, with its message.
  TreeNode DropTarget(const std::string& source, QPoint point) const;

  // --- Population
  void LoadTree(std::string_view rootPath, std::string_view pathToSelect, bool withDocuments);
  void ShowPath(std::string_view path, bool withDocuments, bool ignoreCase);

  // --- Rename
  // Starts editing the target node's label (not the top item's).
  void Rename();
  bool BeginEdit(const TreeNode& node) override;
  // Every forbidden character (\ / : * ? " < > |) becomes a space; the bytes of a
  // multibyte character are never examined.
  static std::string SanitizeLabel(std::string_view text);
  // Renames the edited node on disk and, when the disk agrees, in the tree.
  // Returns the new name, or "" when nothing was renamed.
  std::string FinishLabelEdit(std::string_view text);

  // --- New folder / new document at the target node
  void NewFolder();
  void NewDocument();
  // The first free name made from the local time ("%Y%m%d%H%M%S", then the same
  // followed by 1 to 100) with extension appended, as a full path; "" when all
  // 101 are taken.
  static std::string MakeNewName(std::string_view directory, std::string_view extension);
  static std::string MakeNewDocumentName(std::string_view directory);

 signals:
  // The selection moved to node (possibly the null node); a folder selected
  // has been read again already. Not told when the selection moved because an
  // ancestor of the selected item was collapsed, nor when it is restored.
  // fromDisk: moved because an entry went on disk (SelectFromDisk).
  void selectionChanged(TreeNode node, bool fromDisk);
  // The context menu at this point of the screen: of the item under the mouse
  // (fromMouse; the pointer position names it until ForgetPointer), or of the
  // selected item (the menu key).
  void contextMenuRequested(QPoint globalPos, bool fromMouse);
  // A label edit ended with a rename: newName is the name now on disk; node's
  // FullPath already ends in it.
  void labelEdited(TreeNode node, std::string oldLabel, std::string newName);
  // Emitted after every finished label edit (whether or not anything changed).
  void labelEditFinished();
  // An entry was dropped on a folder (copy: Ctrl was held), emitted once the
  // drag is over; the paths are looked up afresh by whoever acts on it.
  void entryDropped(const std::string& source, const std::string& folder, bool copy);

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  // The editor's keys pass through eventFilter first.
  void LabelEditorCreated(QWidget* editor) override { editor->installEventFilter(this); }
  // The editor's text at commit; the rename runs once the editor has closed.
  void LabelTextCommitted(const QString& text) override {
    committedText_ = text;
    hasCommittedText_ = true;
  }

 private:
  QLineEdit* LabelEditor() const;
  void OnCurrentItemChanged(QTreeWidgetItem* current);
  void ShowDropTarget(QTreeWidgetItem* item);
  void StartDrag();
  // The end of a label edit; text is absent (nullptr) when the edit was cancelled.
  void EndLabelEdit(QTreeWidgetItem* item, const QString* text);
  QPoint ToGlobal(QPoint viewportPoint) const;
  QPoint ToViewport(QPoint global) const;
  void NewItem(bool document);

  bool windowed_ = false;
  TreeWatch* watch_ = nullptr;
  bool selectingFromDisk_ = false;
  bool focus_ = false;
  QPoint pointer_{-1, -1};
  QPoint editPosition_{-1, -1};
  QPersistentModelIndex editedIndex_;
  QString committedText_;
  bool hasCommittedText_ = false;
  bool endingEdit_ = false;
  bool restoringSelection_ = false;
  // A left press on an item: where, and which item, until a drag starts.
  QPoint pressPoint_;
  QPersistentModelIndex pressedIndex_;
  bool dragging_ = false;
  QPersistentModelIndex dropTarget_;
};

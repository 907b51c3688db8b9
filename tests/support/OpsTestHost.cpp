/*
 * Builds a window with a note tree beside two stacked text boxes, and makes steps that answer the
 * folder and path dialogs. A selection in the tree is recorded and, for a document, loaded into
 * the upper box; an activated link goes to LinkOps with this host as its panes. The dialog steps
 * note what the dialog shows before they change anything in it.
 */
#include "support/OpsTestHost.h"

#include <QApplication>
#include <QDialog>
#include <QRadioButton>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "fs/FileOps.h"
#include "text/NoteActions.h"
#include "ops/FormPathSelect.h"
#include "ops/LinkOps.h"
#include "support/PickerParts.h"
#include "tree/ClassQLTreeCtrl.h"
#include "tree/TreeIcons.h"

OpsTestHost::OpsTestHost(const std::string& rootPath, const std::string& pathToSelect,
                         ScriptedSeams* seams) {
  window = &widget;
  if (seams != nullptr) Seams::Attach(&widget, seams);
  root = rootPath;
  defaultDocument = root + "/default.txt";
  tellStatus = [this](const std::string& text) { statusTexts.push_back(text); };
  auto* layout = new QVBoxLayout(&widget);
  auto* split = new QSplitter(&widget);
  tree = new CQLTreeView;
  box1 = new CQLTextBox;
  box2 = new CQLTextBox;
  auto* right = new QSplitter(Qt::Vertical);
  right->addWidget(box1);
  right->addWidget(box2);
  split->addWidget(tree);
  split->addWidget(right);
  layout->addWidget(split);
  tree->SetWindowed(true);
  tree->SetImageList(TreeIcons::ImageList());
  box1->Attach("textBox1", root);
  box2->Attach("textBox2", root);
  // The program's own rule: a document is loaded after the save question (a
  // failed save keeps it); a folder leaves the upper box as it is (the tree
  // has read it again).
  QObject::connect(tree, &CQLTreeView::selectionChanged, &context_, [this](TreeNode node, bool) {
    selections.push_back(node.FullPath());
    if (node.IsDocument() && NoteActions::SaveIfModifiedAsk(*box1)) box1->LoadFile(node.FullPath());
  });
  for (CQLTextBox* box : {box1, box2})
    QObject::connect(box, &CQLTextBox::linkActivated, &context_,
                     [this](const std::string& link, const std::string& documentPath,
                            links::LinkKind kind) { LinkOps::OpenLink(*this, link, documentPath, kind); });
  // Both files are created only when missing, so content a test wrote beforehand stays, and before
  // LoadTree, so they are on disk when the tree is read.
  if (!File::Exists(defaultDocument)) File::Create(defaultDocument);
  if (!File::Exists(root + "/main.txt")) File::Create(root + "/main.txt");
  box2->LoadFile(root + "/main.txt");
  widget.resize(700, 500);
  widget.show();
  QApplication::setActiveWindow(&widget);
  tree->LoadTree(root, pathToSelect, true);
  // Drops what the initial load recorded, so a test sees only the selection changes that come
  // after construction.
  selections.clear();
}

// Members are destroyed in reverse order, so context_ goes first: its connections end before the
// recording vectors and the widgets they refer to are gone.
OpsTestHost::~OpsTestHost() = default;

void OpsTestHost::SetLinksShown(bool on) {
  box1->ShowLinks(on);
  box2->ShowLinks(on);
}

// Qt gives keyboard focus only inside the active window, hence the activation first. The wait runs
// the event loop and returns false if the focus has not arrived when its time is up.
bool OpsTestHost::FocusTree() {
  QApplication::setActiveWindow(&widget);
  tree->setFocus(Qt::OtherFocusReason);
  return QTest::qWaitFor([&] { return tree->HasFocus(); });
}

bool OpsTestHost::FocusBox(CQLTextBox* box) {
  QApplication::setActiveWindow(&widget);
  box->setFocus(Qt::OtherFocusReason);
  return QTest::qWaitFor([&] { return box->IsFocused(); });
}

TreeNode OpsTestHost::Node(const std::string& path) const {
  return tree->RootNode().FindByPath(path);
}

std::string OpsTestHost::SelectedPath() const { return tree->SelectedNode().FullPath(); }

namespace {

// Null for a dialog that is not a TreePickerDialog; Record then stops after the title, and
// ChooseInTree returns without pressing a button.
ClassQLTreeCtrl* DialogTree(QDialog& dialog) {
  return qobject_cast<TreePickerDialog*>(&dialog) != nullptr ? PickerTree(dialog) : nullptr;
}

void Record(QDialog& dialog, TreeDialogSeen* seen) {
  if (seen == nullptr) return;
  seen->title = dialog.windowTitle().toStdString();
  ClassQLTreeCtrl* t = DialogTree(dialog);
  if (t == nullptr) return;
  seen->selectedAtOpening = t->SelectedNode().FullPath();
  seen->showsDocuments = false;
  for (QTreeWidgetItemIterator it(t); *it != nullptr; ++it)
    if (TreeNode(t, *it).IsDocument()) seen->showsDocuments = true;
  if (auto* p = qobject_cast<FormPathSelect*>(&dialog))
    seen->relativeChecked = PickerButton(*p, "relative")->isChecked();
}

}  // namespace

DialogScript::Step ChooseInTree(const std::string& path, TreeDialogSeen* seen, bool absolute) {
  // The capture copies path but only the pointer seen, so the caller's TreeDialogSeen must outlive
  // the step.
  return [=](QDialog& dialog) {
    Record(dialog, seen);
    ClassQLTreeCtrl* t = DialogTree(dialog);
    if (t == nullptr) return;
    if (!path.empty()) {
      const bool documents = qobject_cast<FormPathSelect*>(&dialog) != nullptr;
      // Documents are asked for only in the path dialog. A path that gives no valid node leaves
      // the selection alone, and OK is still pressed.
      TreeNode node = t->RootNode().SyncWithDisk(path, documents, false);
      if (node.IsValid()) t->SelectItem(node.Item());
    }
    if (auto* p = qobject_cast<FormPathSelect*>(&dialog); p != nullptr && absolute)
      PickerButton(*p, "absolute")->click();
    PickerButton(dialog, "ok")->click();
  };
}

DialogScript::Step CancelDialog(TreeDialogSeen* seen) {
  return [=](QDialog& dialog) {
    Record(dialog, seen);
    dialog.reject();
  };
}

#pragma once
// What the folder and the path selection dialogs share: the root directory as a
// tree (documents only when asked for), OK and キャンセル, the tree read from
// disk down to the starting path the first time the dialog shows, and OK
// enabled once something that may be chosen is selected. Started through
// ModalDialog::Run.
#include <QDialog>
#include <string>

class ClassQLTreeCtrl;
class QDialogButtonBox;
class QPushButton;

class TreePickerDialog : public QDialog {
  Q_OBJECT

 public:
  void SetRootPath(const std::string& path) { rootPath = path; }
  // After the dialog closed with OK: what was chosen (the starting path when
  // nothing was selected).
  const std::string& GetSelectedPath() const { return selectedPath; }

 protected:
  TreePickerDialog(const QString& title, QWidget* parent);

  // The subclass lays these out. The tree is filled when the dialog shows.
  ClassQLTreeCtrl* TreeCtrl() const { return treeCtrl; }
  QDialogButtonBox* Buttons() const { return buttons; }
  void SetWithDocuments(bool on) { withDocuments = on; }
  void SetStartPath(const std::string& path) { selectedPath = path; }

  // Called each time the dialog shows, after the tree is there.
  virtual void OnShown() {}
  // The chosen node's full path as the dialog gives it back.
  virtual std::string Chosen(const std::string& fullPath) const { return fullPath; }

  void showEvent(QShowEvent* event) override;

 private:
  void OnSelectionChanged();
  void OnOk();

  std::string selectedPath;
  std::string rootPath;
  bool withDocuments = false;
  ClassQLTreeCtrl* treeCtrl = nullptr;
  QDialogButtonBox* buttons = nullptr;
  QPushButton* okButton = nullptr;
};

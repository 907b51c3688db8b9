#pragma once
// The dialog in which the destination folder of a copy or move is picked: the
// folders of the root directory as a tree (never documents), opened with a given
// folder selected. Started through ModalDialog::Run.
#include <QDialog>
#include <string>

class ClassQLTreeCtrl;
class QPushButton;

class FormFolderSelect : public QDialog {
  Q_OBJECT

 public:
  explicit FormFolderSelect(QWidget* parent = nullptr);

  void SetSelectedPath(const std::string& path) { selectedPath = path; }
  void SetRootPath(const std::string& path) { rootPath = path; }
  // After the dialog closed with OK: the full path of the folder selected then
  // (the path it was opened with when nothing was selected).
  const std::string& GetSelectedPath() const { return selectedPath; }

  // Filled when the dialog is shown; public so tests can drive the tree.
  ClassQLTreeCtrl* TreeCtrl() const { return treeCtrl; }
  QPushButton* OkButton() const { return okButton; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnInitDialog();
  void OnSelectionChanged();
  void OnOk();

  std::string selectedPath;
  std::string rootPath;
  ClassQLTreeCtrl* treeCtrl = nullptr;
  QPushButton* okButton = nullptr;
  bool initialised = false;
};

#pragma once
// The dialog in which the note whose path is inserted into a text box is picked:
// the root directory's folders and documents as a tree, "相対パス" (checked each
// time it opens) or "絶対パス". Started through ModalDialog::Run.
#include <QDialog>
#include <string>

class ClassQLTreeCtrl;
class QPushButton;
class QRadioButton;

class FormPathSelect : public QDialog {
  Q_OBJECT

 public:
  explicit FormPathSelect(QWidget* parent = nullptr);

  // The box's document: selected when the dialog opens; its directory is the
  // base of a relative path.
  void SetDocumentPath(const std::string& path);
  void SetRootPath(const std::string& path) { rootPath = path; }
  void SetWithDocuments(bool on) { withDocuments = on; }
  // After OK: the path to insert.
  const std::string& GetSelectedPath() const { return selectedPath; }

  // Filled when the dialog is shown; public so tests can drive it.
  ClassQLTreeCtrl* TreeCtrl() const { return treeCtrl; }
  QRadioButton* RelativeButton() const { return relativeButton; }
  QRadioButton* AbsoluteButton() const { return absoluteButton; }
  QPushButton* OkButton() const { return okButton; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnInitDialog();
  void OnSelectionChanged();
  void OnOk();

  std::string selectedPath;
  std::string rootPath;
  std::string baseDirectory;
  bool withDocuments = false;
  ClassQLTreeCtrl* treeCtrl = nullptr;
  QRadioButton* relativeButton = nullptr;
  QRadioButton* absoluteButton = nullptr;
  QPushButton* okButton = nullptr;
};

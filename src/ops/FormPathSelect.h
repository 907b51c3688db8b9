#pragma once
// The dialog in which the note whose path is inserted into a text box is picked:
// the root directory's folders and documents, "相対パス" (checked each time it
// opens) or "絶対パス".
#include "ops/TreePickerDialog.h"

class QRadioButton;

class FormPathSelect : public TreePickerDialog {
  Q_OBJECT

 public:
  explicit FormPathSelect(QWidget* parent = nullptr);

  // The box's document: selected when the dialog opens; its directory is the
  // base of a relative path.
  void SetDocumentPath(const std::string& path);
  using TreePickerDialog::SetWithDocuments;

 protected:
  void OnShown() override;
  std::string Chosen(const std::string& fullPath) const override;

 private:
  std::string baseDirectory;
  QRadioButton* relativeButton = nullptr;
  QRadioButton* absoluteButton = nullptr;
};

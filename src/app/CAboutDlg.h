#pragma once
// The About box: the program's icon, "<product> Version <version>" and the
// copyright line, both read from the version record when the box opens.
#include <QDialog>

class QLabel;
class QPushButton;

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);

 private:
  QLabel* versionLabel_;
  QLabel* copyrightLabel_;
  QPushButton* okButton_;
};

// Shows the About box modally (through the modal-dialog seam).
void ShowAboutBox(QWidget* parent);

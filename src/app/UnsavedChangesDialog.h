#pragma once
// The question at start when the program ended last time with unsaved changes
// in this notebook (journals no living window holds): each note with the time
// of its last change and what became of its file since, and 復元 or 破棄.
// Closed without either, nothing is decided: the question comes again at the
// next start.
#include <QDialog>
#include <QString>
#include <vector>

class QTreeWidget;

class UnsavedChangesDialog : public QDialog {
  Q_OBJECT

 public:
  struct Row {
    QString note;      // the note's path, as the user knows it
    QString lastEdit;  // the time of its last change
    QString state;     // what became of the file, or of the journal; "" when nothing
  };
  // The answers besides QDialog::Rejected (closed: decided later).
  enum Answer { Restore = 10, Discard = 11 };

  UnsavedChangesDialog(const std::vector<Row>& rows, QWidget* parent);

 private:
  QTreeWidget* list_;
};

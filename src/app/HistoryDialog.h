#pragma once
// The 履歴 dialog, run by its caller through ModalDialog::Run. For a note: its
// versions, newest first (日時, サイズ, 行 added and removed, 操作), and below
// them the chosen version against the text the box holds now; この版に戻す
// accepts the dialog with the version's text. For a folder: the notes deleted
// under it, the chosen one's last text, and 復元 (or 別の名前で復元..., which
// asks for the name) to accept with it. The dialog
// reads the history and writes nothing: the caller puts the text into the box
// or the note back on disk. What the history cannot read is said in the
// dialog.
#include <QDialog>
#include <QString>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "note/History.h"
#include "note/NoteFile.h"

class DiffView;
class QLabel;
class QPushButton;
class QSplitter;
class QTreeWidget;

class HistoryDialog : public QDialog {
  Q_OBJECT

 public:
  struct FolderTag {};

  // A note's versions. relativePath: the note's path in the notebook ('/'
  // between names); currentText: what its box holds (UTF-8, '\n' line ends);
  // currentTitle: its name, for the caption.
  HistoryDialog(QWidget* parent, history::Store& store, std::string relativePath,
                std::string currentText, QString currentTitle);
  // The notes deleted under a folder ("" for the whole notebook).
  HistoryDialog(QWidget* parent, history::Store& store, std::string relativeFolder, FolderTag);
  ~HistoryDialog() override;

  // After この版に戻す: the version's text decoded as a load decodes it (UTF-8,
  // '\n' line ends).
  const std::string& ChosenText() const { return chosenText; }
  // The version or deleted note the dialog was accepted with.
  const std::optional<history::Version>& ChosenVersion() const { return chosenVersion; }
  const std::optional<history::DeletedNote>& ChosenDeleted() const { return chosenDeleted; }
  // Its bytes exactly as the history holds them.
  const std::string& ChosenBytes() const { return chosenBytes; }
  // The deleted note goes back under a name the user chooses.
  bool ChosenAnotherName() const { return chosenAnotherName; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  enum Column { kWhen = 0, kSize = 1, kLines = 2, kAction = 3 };
  // Rows of the note mode above; the folder mode has 名前, 削除日時, サイズ.
  enum FolderColumn { kName = 0, kDeletedAt = 1, kDeletedSize = 2 };

  HistoryDialog(QWidget* parent, history::Store& store, bool folderMode);
  void LoadVersions();
  void LoadDeleted();
  void ShowEmpty(const QString& why);
  void CountVisibleLines();
  void SetLinesText(std::size_t index);
  void OnCurrentChanged();
  void ShowVersion(std::size_t index);
  void ShowDeleted(std::size_t index);
  void ShowError(const std::string& error);
  void ShowRowNotice(const QString& notice);
  void UpdateMessage();
  void OnRestore(bool anotherName);
  int CurrentIndex() const;

  history::Store& store;
  const bool folderMode;
  std::string path;         // the note, or the folder
  std::string currentText;  // note mode

  std::vector<history::Version> versions;
  std::vector<history::DeletedNote> deleted;

  // What the chosen row holds, read when it was chosen.
  int shownIndex = -1;
  std::string shownBytes;
  notefile::Decoded shownDecoded;

  // What the message line says: a failure of the history, and what holds
  // the chosen row back.
  QString listError;
  QString rowNotice;

  std::string chosenText;
  std::string chosenBytes;
  std::optional<history::Version> chosenVersion;
  std::optional<history::DeletedNote> chosenDeleted;
  bool chosenAnotherName = false;

  QSplitter* splitter = nullptr;
  QTreeWidget* list = nullptr;
  QLabel* legend = nullptr;
  DiffView* view = nullptr;
  QLabel* message = nullptr;
  QPushButton* restoreButton = nullptr;
  QPushButton* restoreAsButton = nullptr;  // folder mode
  QPushButton* closeButton = nullptr;
};

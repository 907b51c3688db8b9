#pragma once
// A text box: the note box ("textBox1") or the manuscript box ("textBox2"), a
// view of one NoteDocument (two boxes show one document while they hold the
// same file). The box keeps editing, the clipboard, finding, painting and
// input: its focus, link clicks, Shift+Down, drag selection, the marks on
// screen and the bar that tells what the disk did. What it cannot do itself it
// asks for with a signal (a link to open, its context menu).
//
// Strings crossing this class are byte strings in the system's code page
// (UTF-8 here); positions are character positions of the text (UTF-16 units, a
// paragraph end counting one).
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCharFormat>
#include <functional>
#include <memory>
#include <string>

#include "fs/FileIdentity.h"
#include "links/LinkScanner.h"
#include "note/NoteFile.h"
#include "text/TextFont.h"

class LinkMarks;
class NoteBar;
class NoteDocument;
namespace search {
class Pattern;
}
class DocumentManager;

class CQLTextBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit CQLTextBox(QWidget* parent = nullptr);
  ~CQLTextBox() override;

  // The box's name ("textBox1", "textBox2"), the notebook's folder (where a
  // note is saved under another name), and the documents it shares with the
  // other box of its window (none: it keeps its own).
  void Attach(const std::string& boxName, const std::string& rootDirectory,
              DocumentManager* documents = nullptr);
  const std::string& BoxName() const { return boxName_; }
  const std::string& RootDirectory() const { return root_; }

  // The document shown; never null.
  NoteDocument& Document() const { return *document_; }
  const std::string& FilePath() const;
  bool IsModified() const;
  void SetModified(bool modified);
  bool IsReadOnlyNote() const;
  // Shows the document of path: one another box shows already, else one read
  // now. A file that cannot be read leaves the box as it was; what the load
  // has to say goes to a message box, or, passive (the program loads on its
  // own: the disk changed), to the box's bar.
  void LoadFile(const std::string& path, bool passive = false);
  // The document shown, made the box's own first when the other box shows it
  // too (so that what is taken into it stays in this box alone).
  NoteDocument& OwnDocument();
  NoteBar& Bar() const { return *bar_; }

  // Text and editing
  std::string GetText() const;          // paragraph ends as CR LF
  std::string GetSelectedText() const;  // paragraph ends as a lone CR
  std::string GetTextRange(int start, int end) const;
  // Not undoable; false when the box cannot take text (a read-only note).
  bool InsertText(const std::string& text);
  // Replaces the selection with text as one undoable step, the caret behind it;
  // while links are shown the inserted text is marked as a link at once (an
  // inserted note path). The mark does not count as a change.
  void InsertLinkText(const std::string& text);
  bool IsFocused() const { return focused_; }
  // Another pane took the keyboard while this one had lent it to a menu.
  void ForgetFocus() { focused_ = false; }
  void Focus();
  bool CanUndo() const;
  void Undo();
  bool CanRedo() const;
  void Redo();
  bool HasSelection() const;
  void Cut();
  void Copy();
  bool CanPaste() const;
  void Paste();
  void SelectAll();

  // Finding: selects count characters from position (both clamped to the
  // text) and scrolls them into view.
  void SelectRange(int position, int count);
  enum class FindResult { NotFound, Found, Wrapped };
  // Selects the next match of pattern after the selection (backward: the one
  // before it), going round once past the end (the start).
  FindResult FindNext(const search::Pattern& pattern, bool backward);

  // The font (both boxes of a window have one); setting it keeps the
  // modified flag as it was.
  void SetTextFont(const TextFont& font);
  const TextFont& Font() const { return textFont_; }

  // Links
  void ShowLinks(bool on);
  bool CanRefreshLinks() const { return linksShown_; }
  void RefreshLinks();
  void OpenLinkAtSelection();
  bool CanOpenLink() const;

 signals:
  // The box shows another file, or its file is another one now: a load, a
  // rename or move of its note, a save (which puts a new file in its place).
  void notePathChanged();
  // The note's text was written to path (a save, or a copy under another
  // name), leaving the file in the state identity.
  void noteWritten(const std::string& path, const FileIdentity& identity);
  // The note's text is about to replace a file the program did not write
  // last (NoteDocument::overwriting).
  void noteOverwriting(const std::string& path);
  // A link was activated (double click, open link): its text, the box's file,
  // what it is.
  void linkActivated(const std::string& link, const std::string& documentPath,
                     links::LinkKind kind);
  // The context menu at this point of the screen.
  void contextMenuRequested(const QPoint& globalPos);
  // The journal of the shown note's unsaved changes could not be written.
  void journalFailed(int error);
  // It is written again after such a failure.
  void journalWorks();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  friend class LinkMarks;  // draws on the box's viewport where its paragraphs lie
  void Show(std::shared_ptr<NoteDocument> document);
  void OnDocumentReplaced(bool before);
  void OnViewsChanged();
  // Runs edit, which changes the text at the selection; the joined lines of a
  // long note around it are split first (NoteDocument::SplitJoinedAround).
  void EditSplittingJoined(const std::function<void()>& edit);
  void ActivateLink(const std::string& text);
  int CharAtPoint(const QPoint& viewportPoint) const;
  void CopyTextToClipboard(const std::string& text) const;
  void ApplyFont();
  void PlaceBar();
  // Undo or Redo of the document, the caret where the text changed, in view.
  void StepHistory(void (NoteDocument::*step)(QTextCursor*));

  std::shared_ptr<NoteDocument> document_;
  std::unique_ptr<LinkMarks> marks_;
  DocumentManager* documents_ = nullptr;
  std::string boxName_;
  std::string root_;
  NoteBar* bar_ = nullptr;
  TextFont textFont_;  // the box's font (QWidget::font is the one shown)
  bool focused_ = false;
  bool linksShown_ = false;
  int linkStart_ = 0;
  int linkEnd_ = -1;
  int keyAnchor_ = 0;
  int dragAnchor_ = -1;
  QElapsedTimer doubleClick_;  // since the last double click, for a triple click
  QPoint doubleClickAt_;
  bool barRaised_ = false;       // the scroll bar was put up for a load
};

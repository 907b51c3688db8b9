#pragma once
// The view of both text boxes: the note box ("textBox1") and the manuscript box
// ("textBox2"). It keeps its file, font, link state and edit-mode switches and
// handles its own focus, link clicks, Shift+Down, drag selection and context
// menu. The rest of the program reaches it through TextBoxRef.
//
// Strings crossing this class are byte strings in the system's code page
// (UTF-8 here); positions are character positions of the box (UTF-16 units, a
// paragraph end counting one).
#include <QElapsedTimer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <QPlainTextEdit>
#include <string>
#include <utility>
#include <vector>

#include "fs/DateTime.h"
#include "note/LinkRanges.h"
#include "note/Note.h"
#include "text/NoteBar.h"
#include "text/TextFont.h"

class TextOwnerFrame;

class CQLTextBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit CQLTextBox(QWidget* parent = nullptr);
  ~CQLTextBox() override;

  void Attach(TextOwnerFrame* ownerFrame, const std::string& boxName);
  // The other box of the window: while both are asked to show the same file,
  // they show one shared text.
  void SetPeer(CQLTextBox* peer) { this->peer = peer; }
  std::string GetTextRange(int start, int end) const;

  // Documents. The saves give whether the caller may go on: the text was
  // saved, needed no save, or the user chose to leave it unsaved. False means
  // the text is still the only copy of an edit (the save failed or was
  // cancelled): whatever would replace it must not happen.
  void LoadFile(const std::string& path);
  // passive: the program loads on its own (a change on disk), and what it
  // has to say goes to the box's bar instead of a message box.
  void LoadFile(const std::string& path, bool passive);
  bool SaveFile(const std::string& path);
  bool SaveIfModified(const std::string& name);
  bool SaveIfModifiedAsk();
  bool SaveIfModifiedSilently();
  // SaveIfModified whose question also offers Cancel (closing the window):
  // Cancel gives false.
  bool SaveIfModifiedOrCancel(const std::string& name);
  // Saves a modified text without any question or message box, for when nobody
  // may be there to answer (the system ending the program): to its file, else
  // to a recovery file (Recovery.h). False only when neither could be written.
  bool SaveUnattended();
  void RebaseFilePath(const std::string& oldPath, const std::string& newName);
  // The note's file changed on disk (or went): reloaded at once when the box
  // holds no unsaved changes; otherwise the bar says so and the text stays.
  // Never asks.
  void ReloadIfChanged();
  // The bar above the text: what happened to the note on disk, and the
  // buttons the user may choose from.
  const NoteBar& Bar() const { return *bar; }
  // Whether this box shows the same file as path (the same name, or the same
  // file reached by another name).
  bool HoldsFile(const std::string& path) const;

  // Text and editing
  std::string GetText() const;          // paragraph ends as CR LF
  std::string GetSelectedText() const;  // paragraph ends as a lone CR
  // Not undoable; false when the box cannot take text (a read-only note).
  bool InsertText(const std::string& text);
  // Replaces the selection with text as one undoable step, the caret behind it;
  // while links are shown the inserted text is marked as a link at once (an
  // inserted note path). The mark does not count as a change.
  void InsertLinkText(const std::string& text);
  bool IsFocused() const { return focused; }
  // Another pane took the keyboard while this one had lent it to a menu.
  void ForgetFocus() { focused = false; }
  void Focus();
  bool CanUndo() const;
  void Undo();
  bool HasSelection() const;
  void Cut();
  void Copy();
  bool CanPaste() const;
  void Paste();
  void SelectAll();

  // Finding
  // Selects count characters from position (both clamped to the text) and
  // scrolls them into view.
  void SelectRange(int position, int count);
  enum class FindResult { NotFound, Found, Wrapped };
  // Selects the next match of term after the selection (backward: the one
  // before it), going round once past the end (the start). A term that is a
  // pattern is matched as one; letters match without regard to case.
  FindResult FindNext(const QString& term, bool pattern, bool backward);

  // Fonts
  void LoadFont(const std::string& settingsPath, const std::string& section);
  void SaveFont(const std::string& settingsPath, const std::string& section) const;
  void ChooseFont();
  void CopyFontFrom(const CQLTextBox& other);
  void ApplyFont();
  const TextFont& Font() const { return textFont; }

  // Links
  void ShowLinks(bool on);
  // Finds the links of the text and marks them: the paragraphs on screen at
  // once, the rest a slice at a time from the event loop, so a long note is
  // usable as soon as it is shown. Marks already there stay.
  void MarkLinks();
  // The marking under way finished now (the benchmarks and tests).
  void FinishMarking();
  bool MarkingDone() const { return markFrom < 0; }
  void UnmarkLinks();
  void RefreshLinks();
  bool CanRefreshLinks() const { return linksShown; }
  void ActivateLink(const std::string& text);
  void OpenLinkAtSelection();
  bool CanOpenLink() const;
  // The marked ranges [start, end), in order; for hit tests and tests.
  std::vector<std::pair<int, int>> LinkRanges() const;
  // The marked range holding character position p, or (-1, -1).
  std::pair<int, int> LinkAt(int p) const;

  // State, for the frame and for tests
  const std::string& FilePath() const { return note->Path(); }
  const DateTime& FileTime() const { return note->Time(); }
  const FileIdentity& Identity() const { return note->Identity(); }
  const std::string& BoxName() const { return boxName; }
  bool IsModified() const;
  void SetModified(bool modified);
  bool IsReadOnlyNote() const { return note->ReadOnly(); }
  notefile::Status ReadOnlyReason() const { return note->ReadOnlyReason(); }
  const notefile::Format& NoteFormat() const { return note->Format(); }
  // Whether the two boxes show one shared text (they hold the same file).
  bool SharesTextWith(const CQLTextBox* other) const { return other && other->note == note; }
  std::pair<int, int> RememberedLink() const { return {linkStart, linkEnd}; }
  // Paragraphs a save writes from the text the note was loaded from (a joined
  // note's paragraphs not changed since).
  int UnchangedParagraphs() const;

 signals:
  // The box shows another file, or its file is another one now: a load, a
  // rename or move of its note, a save (which puts a new file in its place).
  void notePathChanged();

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
  void OnContentsChange(int position, int removed, int added);
  // Runs an input method's event with the link marks following the text.
  void FollowInputMethod(const std::function<void()>& handle);
  // The change (position, removed, added) applied to the marks of this box and
  // of the peer that shows the same text.
  void MoveMarks(int position, int removed, int added);
  // Scans the paragraphs from markFrom on, at least about chars characters
  // and through paragraph lastBlock; marks what it finds.
  void MarkSlice(int chars, int lastBlock);
  // The marks on screen are rebuilt from the list. Never while the document
  // is being changed: Qt keeps the cursors of the marks in a set it restores
  // after some changes, and a cursor freed meanwhile corrupts the heap. So a
  // change only asks for a rebuild, which runs from the event loop or before
  // the next paint, whichever comes first.
  void UpdateVisibleMarks();
  void ScheduleMarksUpdate();
  QTextCharFormat LinkLook() const;
  // The paragraph holding an input method's composition, else an invalid one.
  QTextBlock ComposingBlock() const;
  void PaintMarksBesideComposition(const QRegion& exposed);
  // The document and the note state this box shows: its own, or its peer's.
  void UseDocument(QTextDocument* doc);
  void TakeOwnText();
  void ShareTextOf(CQLTextBox* other);
  // Reads and decodes path into this box's document and state.
  void ReadInto(const std::string& path, bool passive);
  // A message of a load: a message box, or in passive loads the bar.
  void Tell(int captionId, int prefixId, const std::string& name, int textId, bool passive);
  void TellError(const std::exception& e, bool passive);
  enum class BarState { None, Changed, Gone, FolderGone, Info };
  static QString BarText(int id);
  void ShowBar(BarState state, const QString& message, std::vector<NoteBar::Action> actions);
  void DismissBar();
  void ShowChangedBar();
  void ShowGoneBar();
  void PlaceBar();
  // The user keeps the text over the file another program changed.
  void KeepTextOverFile();
  // Save As, the box then holding the new file; false when cancelled or failed.
  bool SaveUnderAnotherName();
  // The box's state after its shared text was loaded anew by the peer.
  void AfterTextReplaced();
  bool SaveModified(const std::string& name, bool offerCancel);
  // The note's folder is gone, or its name holds something else now (textId
  // says which): says so and offers to save under another name.
  bool SaveElsewhere(const std::string& name, bool offerCancel, int textId);
  // Writes the text to path, clearing the modified flag; says nothing.
  Note::WriteResult WriteTo(const std::string& path);
  // The text as the note's writer takes it: paragraph by paragraph, those of a
  // long note not changed since the load from the text it was loaded from.
  void PutText(notefile::NoteWriter& writer) const;
  int CharAtPoint(const QPoint& viewportPoint) const;
  void CopyTextToClipboard(const std::string& text) const;
  bool ShiftDown();
  // Runs edit, which changes the text at the selection. In a note of joined
  // lines the paragraphs of the selection are first split back into one
  // paragraph per line, in the same undo step, so that this edit and every
  // one after it lays out a single line.
  void EditSplittingJoined(const std::function<void()>& edit);
  // known: the lines of each paragraph, where they are known
  void CountJoinedLines(const std::vector<int>& known);
  void SelectLineAt(int p);  // the line holding p and its line end
  // lines: the lines of each paragraph of a joined note just loaded
  void SetLoadedRanges(const std::vector<int>& lines);
  void ForgetLoadedRanges(int position, int added);
  // text with its paragraph ends, and the line ends inside joined paragraphs, as lineEnd
  QString WithLineEnds(QString text, const QString& lineEnd) const;

  bool focused = false;
  std::shared_ptr<Note> note = std::make_shared<Note>();
  CQLTextBox* peer = nullptr;
  TextOwnerFrame* ownerFrame = nullptr;
  std::string boxName;
  TextFont textFont;  // the box's font (QWidget::font is the one shown)
  int linkStart = 0;
  int linkEnd = -1;
  bool linksShown = false;
  int keyAnchor = 0;
  int dragAnchor = -1;
  QElapsedTimer doubleClick;  // since the last double click, for a triple click
  QPoint doubleClickAt;

  NoteBar* bar = nullptr;
  BarState barState = BarState::None;
  bool reloading = false;       // a reload is under way
  bool splittingLines = false;  // joined lines are being split, no character moves
  bool updatingMarks = false;   // the extra selections are being rebuilt
  bool marksOnScreen = false;   // some extra selections are set
  bool marksPending = false;    // a rebuild of the marks is asked for
  ::LinkRanges links;  // the marked ranges
  // While an input method's event runs: the changes Qt reported meanwhile.
  std::vector<std::array<int, 3>>* inputMethodChanges = nullptr;
  int markFrom = -1;   // where the marking under way goes on (a character position), -1 when done
  QTimer* markTimer = nullptr;  // the next slice of it
};

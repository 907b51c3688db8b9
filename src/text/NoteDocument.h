#pragma once
// One open note: the text (a QTextDocument, which the boxes show), the note's
// file, format and identity (Note), its link marks and their finding, and the
// joined paragraphs of a long note, with loading, saving and what the disk did
// since. Every box showing the note is a view of this one object: main.txt
// selected in the tree is the manuscript's document in two boxes. The boxes
// keep editing, the clipboard, finding, painting and input.
//
// Positions are character positions of the text (UTF-16 units, a paragraph end
// counting one); text crossing this class as std::string is UTF-8.
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fs/FileIdentity.h"
#include "note/LinkRanges.h"
#include "note/Note.h"

class QTextBlock;
class QTextCursor;
class QTextDocument;
class QTimer;
namespace journal {
class Writer;
}
class DocumentManager;

class NoteDocument : public QObject {
  Q_OBJECT

 public:
  explicit NoteDocument(QObject* parent = nullptr);
  ~NoteDocument() override;

  QTextDocument* Text() const { return doc_; }
  const Note& File() const { return note_; }
  const std::string& Path() const { return note_.Path(); }
  bool ReadOnly() const { return note_.ReadOnly(); }
  bool IsModified() const;
  void SetModified(bool modified);
  // Whether this document holds the file at path (the same name, or the same
  // file reached by another one).
  bool HoldsFile(const std::string& path) const;

  // --- Loading: read and decoded first, taken only when that worked, so a load
  // that fails leaves the document as it was.
  struct Read {
    enum Outcome { Ok, NotRegular, TooLarge, Failed };
    Outcome outcome = Ok;
    std::string path;
    std::string message;  // of a failure
    NoteRead read;
  };
  static Read ReadFile(const std::string& path);
  // Takes a successful reading as the document's text and file. Tells
  // aboutToReplace first and replaced last.
  void Take(Read&& read);

  // --- Saving
  // Writes the text to path (the note's own file, or another name), clearing
  // the modified flag when it is the note's own; nothing is asked or told.
  Note::WriteResult Write(const std::string& path);
  // The text as a recovery file holds it (UTF-8, the note's line ends).
  std::string RecoveryBytes() const;
  // Saved under another name: from now on the note is that file.
  void MoveTo(const std::string& path);
  // A renamed note, or one in a renamed folder, moves with it.
  void Rebase(const std::string& oldPath, const std::string& newName);

  // --- The disk
  // Replaced: its name holds something that is not the note (Note::EntryReplaced).
  enum class OnDisk { Same, Changed, Gone, Replaced };
  // What the note's file is now against what was last read or written.
  OnDisk CheckDisk() const;
  // The user keeps the text over a file changed elsewhere: the file's state is
  // taken as known, and the text counts as modified whatever is undone.
  void KeepOverDisk();
  // The file's state now is taken as known (a reload that failed is not tried
  // again until the file changes again).
  void TakeDiskAsKnown();

  // --- The text
  // Paragraph ends (and the line ends inside joined paragraphs) as lineEnd.
  QString WithLineEnds(QString text, const QString& lineEnd) const;
  std::string GetText() const;  // line ends as CR LF
  std::string GetTextRange(int start, int end) const;  // line ends as a lone CR
  // Text put into a box: every kind of line end, and the separators the
  // document takes as structure, become one paragraph end.
  static QString Normalised(QString text);

  // --- Joined paragraphs of a long note
  bool JoinedLines() const { return note_.JoinedLines(); }
  // Before an edit of [start, end): its first and last paragraphs are split
  // into one paragraph per line, as a step of their own in Qt's undo stack
  // that Undo takes back together with the edit.
  void SplitJoinedAround(int start, int end);
  // Undo, a split made for an edit going back with the edit; cursor (a view's)
  // goes where the text changed.
  void Undo(QTextCursor* cursor);
  // Redo, the split an Undo took back with its edit coming back with it.
  void Redo(QTextCursor* cursor);
  // Inserts text at c as no step of the undo history (which it clears: the
  // steps before refer to a text that is no longer there); the text counts as
  // modified.
  void InsertWithoutUndo(QTextCursor& c, const QString& text);
  // The scroll bars count the lines of the paragraphs not laid out yet as the
  // lines joined there (known: the count of each, from the load).
  void CountJoinedLines(const std::vector<int>& known = {});
  // Paragraphs a save writes from the text the note was loaded from.
  int UnchangedParagraphs() const;

  // --- Links
  // On: the links are found and marked, the paragraphs through lastBlock (on
  // screen) first (see MarkLinks).
  void SetLinksShown(bool on, int lastBlock = -1);
  bool LinksShown() const { return linksShown_; }
  // Finds the links and marks them: the paragraphs through lastBlock (those on
  // screen) at once, the rest a slice at a time from the event loop. Marks
  // already there stay.
  void MarkLinks(int lastBlock = -1);
  void FinishMarking();
  bool MarkingDone() const { return markFrom_ < 0; }
  void RefreshLinks();
  const ::LinkRanges& Links() const { return links_; }
  // Marks [start, end) as one link (a path inserted while links are shown).
  void AddLink(int start, int end);
  // Runs an input method's event (handle) with the marks following what the
  // text did in the paragraph of cursor; Qt reports such an event as a change
  // of the whole paragraph.
  void FollowInputMethod(const QTextBlock& block, int caret, const std::function<void()>& handle);

  // --- The journal of unsaved edits
  // While the text holds changes not saved, they go to a journal in folder
  // (the program's private journal folder; "" keeps none) for the notebook at
  // notebookRoot, within about a second; a save, a load, a text undone to the
  // file's and the document's end remove it. notebook: the notebook's identity,
  // which the note's identity names it by.
  void SetJournalPlace(std::string folder, std::string notebookRoot,
                       const notebook::Identity& notebook);
  // The journal's file; "" while there is none.
  std::string JournalPath() const;
  // Writes what the journal has been given and waits for it (a test's check).
  void FlushJournal();
  // Replaces the whole text by text (line ends '\n') as one undoable change.
  void ReplaceAll(const QString& text);
  // A text that is not its file's, taken as the unsaved text of the note at
  // path (a recovered one whose file is gone, or whose name holds something
  // else now). found: the note's entry as it is now; bound false: its name may
  // never take the text (Note::AdoptUnsaved), saving asks for another name.
  void TakeUnsaved(const std::string& path, const QString& text, const notefile::Format& format,
                   const NoteIdentity& found, bool bound);

  // The window's documents this one is among: its writes are announced there
  // as the program's own (null: none).
  void SetManager(DocumentManager* manager) { manager_ = manager; }

  // --- Views
  // The boxes that show this document (two while main.txt is selected).
  int Views() const { return views_; }
  void AddView();
  void RemoveView();

 signals:
  // The text is about to be replaced by a load, and was.
  void aboutToReplace();
  void replaced();
  // The marks changed: the views draw them again.
  void marksChanged();
  // The note is another file now (a load, a rename, a save under another name).
  // (Also after every save of the note's own file, which puts a new file in
  // its place.)
  void pathChanged();
  void viewsChanged();
  // The user kept the text over a change on disk (KeepOverDisk).
  void diskKept();
  // The text is about to be written over the file at path, which the
  // program's own last write did not leave as it is (the text a note was
  // loaded with, another program's): what may keep it, keeps it now.
  void overwriting(const std::string& path);
  // The text was written to path (the note's own file, or another name);
  // identity is the file's state the write left.
  void written(const std::string& path, const FileIdentity& identity);
  // The journal could not be made or written (the system's error number);
  // and it works again after such a failure.
  void journalFailed(int error);
  void journalWorks();

 private:
  void OnContentsChange(int position, int removed, int added);
  // The text as the note's writer takes it: paragraph by paragraph, those of a
  // joined note not changed since the load from the text it was loaded from.
  void PutText(notefile::NoteWriter& writer) const;
  void MarkSlice(int chars, int lastBlock);
  void MoveMarks(int position, int removed, int added);
  // A change of the text for the journal (started with it when there is none).
  void JournalChange(int position, int removed, const QString& added);
  void StartJournal(bool fromFile);
  void DiscardJournal();
  // The whole text as the journal takes it (UTF-8, '\n' between lines).
  std::string JournalText() const;
  void SetLoadedRanges(const std::vector<int>& lines);
  void ForgetLoadedRanges(int position, int added);

  QTextDocument* doc_;
  Note note_;
  ::LinkRanges links_;
  bool linksShown_ = false;
  int markFrom_ = -1;  // where the marking under way goes on, -1 when done
  QTimer* markTimer_ = nullptr;
  bool splittingLines_ = false;  // joined lines are being split: no character moves
  // While an input method's event runs: the changes Qt reported meanwhile.
  std::vector<std::array<int, 3>>* inputMethodChanges_ = nullptr;
  int views_ = 0;
  DocumentManager* manager_ = nullptr;
  std::string journalFolder_;
  std::string journalRoot_;
  std::unique_ptr<journal::Writer> journal_;
  bool journalPaused_ = false;  // a load, or a text kept over the disk's
  bool journalFailed_ = false;  // told once until a journal works again
};

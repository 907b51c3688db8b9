#include "text/NoteDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <limits>
#include <new>
#include <string_view>

#include "fs/Exceptions.h"
#include "fs/FileOps.h"
#include "note/JoinedLines.h"
#include "note/Journal.h"
#include "note/NoteFile.h"
#include "platform/QtBytes.h"
#include "text/DocumentManager.h"

namespace {

constexpr QChar kParagraph(0x2029);
constexpr QChar kLine(joinedlines::kLineSeparator);
// The document's property listing where in its undo stack a split of joined
// lines lies (the number of steps right after it), for Undo.
constexpr const char* kSplitSteps = "quillerySplitSteps";
// The same for the splits undone with their edits, for Redo (the number of
// steps before each); gone with the redo history when a new step is added.
constexpr const char* kUndoneSplits = "quilleryUndoneSplits";
// Characters a slice of the marking scans while the window waits for it.
constexpr int kMarkSlice = 64 * 1024;

// Where an unchanged paragraph of a joined note lies in the text the note was
// decoded to. Qt keeps it with the paragraph through edits elsewhere; a change
// in the paragraph drops it.
struct LoadedRange : QTextBlockUserData {
  LoadedRange(std::size_t begin, std::size_t size) : begin(begin), size(size) {}
  std::size_t begin, size;
};

std::u16string_view View(const QString& s) {
  return {reinterpret_cast<const char16_t*>(s.constData()), std::size_t(s.size())};
}

}  // namespace

NoteDocument::NoteDocument(QObject* parent) : QObject(parent), doc_(new QTextDocument(this)) {
  doc_->setDocumentLayout(new QPlainTextDocumentLayout(doc_));
  connect(doc_, &QTextDocument::contentsChange, this, &NoteDocument::OnContentsChange);
  connect(doc_, &QTextDocument::undoCommandAdded, this, [this] { doc_->setProperty(kUndoneSplits, QVariant()); });
  // Undone back to the file's text: nothing is unsaved, no journal is needed.
  connect(doc_, &QTextDocument::modificationChanged, this, [this](bool modified) {
    if (!modified && !journalPaused_) DiscardJournal();
  });
}

// A document goes when its window closes, after the save questions: what it
// still holds was let go.
NoteDocument::~NoteDocument() { DiscardJournal(); }

bool NoteDocument::IsModified() const { return doc_->isModified(); }
void NoteDocument::SetModified(bool modified) { doc_->setModified(modified); }

bool NoteDocument::HoldsFile(const std::string& path) const {
  if (note_.Path().empty() || path.empty()) return false;
  if (note_.Path() == path) return true;
  const FileIdentity there = FileIdentity::Of(path);
  const FileIdentity mine = FileIdentity::Of(note_.Path());
  return there.exists && mine.exists && there.device == mine.device && there.inode == mine.inode;
}

// ---------------------------------------------------------------- loading

NoteDocument::Read NoteDocument::ReadFile(const std::string& path) {
  Read result;
  result.path = path;
  try {
    result.read = Note::Read(path);
    if (result.read.outcome == NoteRead::NotRegular) result.outcome = Read::NotRegular;
    if (result.read.outcome == NoteRead::TooLarge) result.outcome = Read::TooLarge;
  } catch (const CException& e) {
    result.outcome = Read::Failed;
    result.message = e.GetErrorMessage();
  } catch (const std::bad_alloc&) {
    result.outcome = Read::Failed;
    result.message = CMemoryException().GetErrorMessage();
  }
  return result;
}

void NoteDocument::Take(Read&& taken) {
  notefile::Decoded& decoded = taken.read.decoded;
  QString text = qtbytes::FromUtf8(decoded.text);
  // A note that may not be written back is never joined either: its lines
  // stay as the document splits them.
  const bool join = decoded.status == notefile::Status::Ok && joinedlines::ShouldJoin(decoded.text);
  // A joined UTF-8 note keeps the text it was decoded to: saving writes the
  // paragraphs not changed since from there. Other notes give it back now.
  std::string loaded;
  if (join && decoded.format.encoding == notefile::Encoding::Utf8) loaded.swap(decoded.text);
  std::string().swap(decoded.text);
  const std::vector<int> joined =
      join ? joinedlines::Join(reinterpret_cast<char16_t*>(text.data()), std::size_t(text.size()))
           : std::vector<int>();

  // The views drop the marks of the old text before the document changes.
  emit aboutToReplace();
  DiscardJournal();
  links_.Clear();
  markFrom_ = -1;
  note_.DropKeptText();  // the old note's ranges go with its paragraphs
  journalPaused_ = true;
  doc_->setPlainText(text);
  doc_->setProperty(kSplitSteps, QVariant());
  doc_->setProperty(kUndoneSplits, QVariant());
  // Ranges are kept only where every paragraph is one of the join's.
  if (joined.size() != std::size_t(doc_->blockCount())) std::string().swap(loaded);
  note_.Adopt(taken.path, taken.read, join, std::move(loaded));
  CountJoinedLines(joined);
  SetLoadedRanges(joined);
  doc_->setModified(false);
  journalPaused_ = false;
  emit replaced();
  emit pathChanged();
}

void NoteDocument::CountJoinedLines(const std::vector<int>& known) {
  // The scroll bar counts the lines of the paragraphs laid out and one line for
  // each of the others; a paragraph of joined lines counts as those lines, so
  // the bar spans the note from the start as it does for a note of short lines.
  // Qt forgets the counts whenever it lays the whole note out again; they are
  // then counted in the paragraphs' text (a load knows them from the join).
  if (!note_.JoinedLines()) return;
  bool changed = false;
  std::size_t i = 0;
  for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next(), ++i) {
    if (b.layout()->lineCount() != 0) continue;  // laid out: its count is exact
    const int lines = i < known.size() ? known[i] : 1 + int(b.text().count(kLine));
    if (b.lineCount() == lines) continue;
    b.setLineCount(lines);
    changed = true;
  }
  QAbstractTextDocumentLayout* layout = doc_->documentLayout();
  if (changed) emit layout->documentSizeChanged(layout->documentSize());
}

void NoteDocument::SetLoadedRanges(const std::vector<int>& lines) {
  if (note_.KeptText().empty()) return;
  const std::string_view text(note_.KeptText());
  std::size_t begin = 0;
  std::size_t i = 0;
  for (QTextBlock b = doc_->begin(); b.isValid() && i < lines.size(); b = b.next(), ++i) {
    // The paragraph's lines end at its lines[i]-th line end (the last at the text's end).
    std::size_t end = begin;
    for (int n = 0; n < lines[i] && end != std::string_view::npos; ++n)
      end = text.find('\n', n == 0 ? end : end + 1);
    if (end == std::string_view::npos) end = text.size();
    b.setUserData(new LoadedRange(begin, end - begin));
    begin = end + 1;
  }
}

int NoteDocument::UnchangedParagraphs() const {
  int n = 0;
  for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) n += b.userData() != nullptr;
  return n;
}

void NoteDocument::ForgetLoadedRanges(int position, int added) {
  if (note_.KeptText().empty()) return;
  for (QTextBlock b = doc_->findBlock(position); b.isValid() && b.position() <= position + added;
       b = b.next())
    b.setUserData(nullptr);
}

// ---------------------------------------------------------------- saving

void NoteDocument::PutText(notefile::NoteWriter& writer) const {
  // A few thousand paragraphs: those of a joined note not changed since the
  // load come from the text it was decoded to, the others out of the document
  // one at a time, which costs less than one copy of it all.
  if (!note_.JoinedLines()) {
    writer.Put(View(doc_->toRawText()));
    return;
  }
  const std::string_view loaded(note_.KeptText());
  for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
    const auto* range = static_cast<const LoadedRange*>(b.userData());
    if (range && range->begin + range->size <= loaded.size())
      writer.PutUtf8(loaded.substr(range->begin, range->size));
    else
      writer.Put(View(b.text()));
    if (b.next().isValid()) writer.Put(std::u16string_view(u"\u2029"));
  }
}

Note::WriteResult NoteDocument::Write(const std::string& path) {
  // A file this write replaces that the program did not leave so itself
  // (the note as loaded, another program's text) is kept first.
  if (!(path == note_.Path() && note_.AsLastWritten()) && File::Exists(path)) emit overwriting(path);
  const DocumentManager::ExpectedChange expected(manager_, path);
  const Note::WriteResult result =
      note_.Write(path, [this](notefile::NoteWriter& writer) { PutText(writer); });
  if (result.outcome != Note::WriteResult::Written) return result;
  if (path == note_.Path()) {
    doc_->setModified(false);
    DiscardJournal();
  }
  emit written(path, path == note_.Path() ? note_.Identity().file : FileIdentity::Of(path));
  if (path == note_.Path()) emit pathChanged();
  return result;
}

std::string NoteDocument::RecoveryBytes() const {
  return note_.RecoveryBytes([this](notefile::NoteWriter& writer) { PutText(writer); });
}

void NoteDocument::MoveTo(const std::string& path) {
  note_.MoveTo(path);
  doc_->setModified(false);
  DiscardJournal();
  emit pathChanged();
}

void NoteDocument::Rebase(const std::string& oldPath, const std::string& newName) {
  const std::string before = note_.Path();
  note_.Rebase(oldPath, newName);
  // A journal names its note: unsaved changes of a renamed note go on in a
  // journal under its new name.
  if (journal_ && note_.Path() != before) {
    DiscardJournal();
    StartJournal(false);
  }
  emit pathChanged();
}

// ---------------------------------------------------------------- the disk

NoteDocument::OnDisk NoteDocument::CheckDisk() const {
  if (note_.Path().empty()) return OnDisk::Same;
  if (note_.EntryReplaced()) return OnDisk::Replaced;
  if (note_.ChangedOnDisk()) return OnDisk::Changed;
  return File::Exists(note_.Path()) ? OnDisk::Same : OnDisk::Gone;
}

void NoteDocument::KeepOverDisk() {
  FileIdentity now;
  if (note_.ChangedOnDisk(&now)) note_.Acknowledge(now);
  // The text kept is no longer the file's at any step of its undo: undoing
  // every edit must not make it count as saved. Its journal stays.
  journalPaused_ = true;
  doc_->setModified(false);
  doc_->setModified(true);
  journalPaused_ = false;
  emit diskKept();
}

void NoteDocument::TakeDiskAsKnown() {
  FileIdentity now;
  if (note_.ChangedOnDisk(&now)) note_.Acknowledge(now);
}

// ---------------------------------------------------------------- the text

QString NoteDocument::WithLineEnds(QString text, const QString& lineEnd) const {
  text.replace(kParagraph, lineEnd);
  if (note_.JoinedLines()) text.replace(kLine, lineEnd);
  return text;
}

std::string NoteDocument::GetText() const {
  return qtbytes::ToUtf8(WithLineEnds(doc_->toRawText(), QStringLiteral("\r\n")));
}

std::string NoteDocument::GetTextRange(int start, int end) const {
  const int last = doc_->characterCount() - 1;
  start = std::clamp(start, 0, last);
  end = std::clamp(end, start, last);
  QTextCursor c(doc_);
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  return qtbytes::ToUtf8(WithLineEnds(c.selectedText(), QStringLiteral("\r")));
}

QString NoteDocument::Normalised(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QChar* const d = text.data();
  for (qsizetype i = 0, n = text.size(); i < n; ++i) {
    const char16_t c = d[i].unicode();
    if (c == u'\r' || c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1) d[i] = u'\n';
  }
  return text;
}

// ---------------------------------------------------------------- joined paragraphs

void NoteDocument::SplitJoinedAround(int start, int end) {
  if (!note_.JoinedLines() || note_.ReadOnly()) return;
  // Only the first and last paragraphs of the edit keep text through it: what
  // lies between is replaced whole (a select-all and a key in a note of 10 MB
  // splits two paragraphs, not thirteen thousand).
  const QTextBlock first = doc_->findBlock(start);
  const QTextBlock last = doc_->findBlock(end);
  std::vector<QTextBlock> kept{first};
  if (last != first) kept.push_back(last);
  std::vector<int> breaks;  // the U+2028 between joined lines
  for (const QTextBlock& b : kept) {
    const QString text = b.text();
    for (qsizetype i = text.indexOf(kLine); i >= 0; i = text.indexOf(kLine, i + 1))
      breaks.push_back(b.position() + int(i));
  }
  if (breaks.empty()) return;
  // One character for another: positions do not move. The paragraph end goes
  // in after the separator before the separator goes, so a cursor right before
  // or after it stays on its side of the line end. The split is a step of its
  // own in Qt's undo stack (the edit needs the new paragraphs laid out, which
  // Qt does only once a step is complete); Undo takes it back with the edit,
  // so the two are one step for the user. Qt reports the whole edit block as
  // one change over the paragraphs, which would take the link marks inside for
  // edited text: no character moves, so the marks stay as they are.
  const int stepsBefore = doc_->availableUndoSteps();
  QTextCursor c(doc_);
  splittingLines_ = true;
  c.beginEditBlock();
  for (const int at : breaks) {
    c.setPosition(at + 1);
    c.insertBlock();
    c.setPosition(at);
    c.deleteChar();
  }
  c.endEditBlock();
  splittingLines_ = false;
  QList<int> splits = doc_->property(kSplitSteps).value<QList<int>>();
  while (!splits.isEmpty() && splits.back() > stepsBefore) splits.removeLast();  // undone since
  splits.append(doc_->availableUndoSteps());
  doc_->setProperty(kSplitSteps, QVariant::fromValue(splits));
}

void NoteDocument::Undo(QTextCursor* cursor) {
  doc_->undo(cursor);
  // A split of joined lines made for an edit goes back with the edit.
  QList<int> splits = doc_->property(kSplitSteps).value<QList<int>>();
  if (splits.isEmpty()) return;
  const int steps = doc_->availableUndoSteps();
  while (!splits.isEmpty() && splits.back() > steps) splits.removeLast();
  if (!splits.isEmpty() && splits.back() == steps) {
    splits.removeLast();
    // Joining the lines again moves no character either.
    splittingLines_ = true;
    doc_->undo(cursor);
    splittingLines_ = false;
    // Where the split lies now for Redo: the steps before it.
    doc_->setProperty(kUndoneSplits, QVariant::fromValue(doc_->property(kUndoneSplits).value<QList<int>>()
                                                         << doc_->availableUndoSteps()));
  }
  doc_->setProperty(kSplitSteps, QVariant::fromValue(splits));
}

void NoteDocument::Redo(QTextCursor* cursor) {
  QList<int> undone = doc_->property(kUndoneSplits).value<QList<int>>();
  const bool split = !undone.isEmpty() && undone.back() == doc_->availableUndoSteps();
  if (split) {
    undone.removeLast();
    doc_->setProperty(kUndoneSplits, QVariant::fromValue(undone));
  }
  // The split first, as it was made (it moves no character), then its edit.
  splittingLines_ = split;
  doc_->redo(cursor);
  splittingLines_ = false;
  if (!split) return;
  doc_->setProperty(kSplitSteps, QVariant::fromValue(doc_->property(kSplitSteps).value<QList<int>>()
                                                     << doc_->availableUndoSteps()));
  doc_->redo(cursor);
}

void NoteDocument::InsertWithoutUndo(QTextCursor& c, const QString& text) {
  doc_->setUndoRedoEnabled(false);
  c.insertText(text);
  doc_->setUndoRedoEnabled(true);
  doc_->setProperty(kSplitSteps, QVariant());
  doc_->setProperty(kUndoneSplits, QVariant());
  doc_->setModified(true);
}

// ---------------------------------------------------------------- links
//
// A mark is display only: the sorted list of ranges here (used for hit tests),
// drawn by each view for the part of the note it has on screen. Nothing goes
// into the text, so marking sets no modified flag and leaves the undo history
// alone. The list follows edits (OnContentsChange).

void NoteDocument::SetLinksShown(bool on, int lastBlock) {
  if (on == linksShown_) return;
  linksShown_ = on;
  if (on) {
    MarkLinks(lastBlock);
    return;
  }
  markFrom_ = -1;
  if (markTimer_ != nullptr) markTimer_->stop();
  links_.Clear();
  emit marksChanged();
}

void NoteDocument::MarkLinks(int lastBlock) {
  if (!linksShown_) return;
  markFrom_ = 0;
  // The paragraphs on screen first, at once, and with them a whole short note;
  // then the rest, without blocking: a slice whenever the event loop has
  // nothing else to do (a wait between slices only kept the window busy
  // longer).
  MarkSlice(kMarkSlice, lastBlock + 1);
  if (MarkingDone()) return;
  if (markTimer_ == nullptr) {
    markTimer_ = new QTimer(this);
    markTimer_->setInterval(0);
    connect(markTimer_, &QTimer::timeout, this, [this] {
      MarkSlice(kMarkSlice, -1);
      if (MarkingDone()) markTimer_->stop();
    });
  }
  markTimer_->start();
}

void NoteDocument::FinishMarking() {
  while (!MarkingDone()) MarkSlice(std::numeric_limits<int>::max(), -1);
  if (markTimer_ != nullptr) markTimer_->stop();
}

void NoteDocument::RefreshLinks() {
  if (!linksShown_) return;
  links_.Clear();
  emit marksChanged();
  MarkLinks();
}

void NoteDocument::MarkSlice(int chars, int lastBlock) {
  if (markFrom_ < 0) return;
  // Whole paragraphs, one line end between them: the positions in this piece
  // are those of the document from the first paragraph's start. A link never
  // reaches over a line end, so none is cut by a slice's edge. A paragraph of
  // a long note not changed since the load is taken as UTF-8 from the text it
  // was loaded from: copying it out of the document and converting it cost
  // more than finding its links.
  QTextBlock block = doc_->findBlock(markFrom_);
  if (!block.isValid()) {
    markFrom_ = -1;
    return;
  }
  const int start = block.position();
  const std::string_view loaded(note_.KeptText());
  std::string piece;
  for (int units = 0; block.isValid(); block = block.next()) {
    const auto* range = static_cast<const LoadedRange*>(block.userData());
    if (range && range->begin + range->size <= loaded.size())
      piece.append(loaded.substr(range->begin, range->size));
    else
      piece += qtbytes::ToUtf8(WithLineEnds(block.text(), QStringLiteral("\n")));
    piece += '\n';
    units += block.length();
    if (units >= chars && block.blockNumber() >= lastBlock) {
      block = block.next();
      break;
    }
  }
  markFrom_ = block.isValid() ? block.position() : -1;
  std::vector<::LinkRanges::Range> found = ::LinkRanges::Scan(piece);
  if (found.empty()) return;
  for (auto& r : found) {
    r.first += start;
    r.second += start;
  }
  links_.Merge(found);
  emit marksChanged();
}

void NoteDocument::AddLink(int start, int end) {
  links_.Add(start, end);
  emit marksChanged();
}

void NoteDocument::OnContentsChange(int position, int removed, int added) {
  ForgetLoadedRanges(position, added);
  // A split of joined lines changes one line end for another: nothing for
  // the marks, nor for the journal, which writes both as one.
  if (splittingLines_) return;
  // An input method's event moves the marks, and goes to the journal, when it
  // ends (FollowInputMethod).
  if (inputMethodChanges_ != nullptr) {
    inputMethodChanges_->push_back({position, removed, added});
  } else {
    links_.Changed(position, removed, added);
    if (!journalFolder_.empty() && !journalPaused_) {
      // Qt counts the end of the text in a change that reaches it: both counts
      // then hold one character the text does not have.
      const int over = position + added - (doc_->characterCount() - 1);
      if (over > 0) {
        added -= over;
        removed = std::max(0, removed - over);
      }
      QTextCursor c(doc_);
      c.setPosition(position);
      c.setPosition(position + added, QTextCursor::KeepAnchor);
      JournalChange(position, removed, c.selectedText());
    }
  }
  // A marking under way goes on from a change in what it had done already
  // (paragraphs scanned twice give the same marks).
  if (markFrom_ >= 0 && position < markFrom_) markFrom_ = position;
}

void NoteDocument::FollowInputMethod(const QTextBlock& block, int caret,
                                     const std::function<void()>& handle) {
  // Qt reports every event of an input method as a change of the whole
  // paragraph the composition is laid out in, even when only the composition
  // changed: the marks of the links there would go at the first key of a
  // composition. They follow what the text itself did instead, found by
  // comparing the paragraph before and after.
  const int start = block.position();
  const QString before = block.text();
  caret -= start;
  const int count = doc_->characterCount();
  std::vector<std::array<int, 3>> reported;
  inputMethodChanges_ = &reported;
  handle();
  inputMethodChanges_ = nullptr;
  if (reported.empty()) return;

  const int length = int(before.size()) + doc_->characterCount() - count;
  bool inBlock = length >= 0;
  for (const auto& [position, removed, added] : reported)
    inBlock = inBlock && position >= start && position + removed <= start + int(before.size()) + 1;
  if (!inBlock) {
    // Text changed beyond the paragraph: the marks follow Qt's account, and
    // the journal takes the whole text.
    for (const auto& [position, removed, added] : reported) MoveMarks(position, removed, added);
    if (!journalFolder_.empty() && !journalPaused_ && !note_.Path().empty() && !note_.ReadOnly()) {
      if (!journal_) StartJournal(true);
      if (journal_) journal_->HandText(JournalText(), note_.Format());
    }
    return;
  }
  QTextCursor c(doc_);
  c.setPosition(start);
  c.setPosition(start + length, QTextCursor::KeepAnchor);
  const QString after = c.selectedText();
  // The change begins at the caret at the latest (text typed in "aa" after
  // the first a is not taken for typed after the second).
  qsizetype same = 0;
  const qsizetype shorter = std::min(before.size(), after.size());
  while (same < shorter && same < caret && before[same] == after[same]) ++same;
  qsizetype tail = 0;
  while (tail < shorter - same && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  const int removed = int(before.size() - same - tail), added = int(after.size() - same - tail);
  if (removed == 0 && added == 0) return;
  MoveMarks(start + int(same), removed, added);
  if (!journalPaused_) JournalChange(start + int(same), removed, after.mid(same, added));
}

// ---------------------------------------------------------------- the journal

void NoteDocument::SetJournalPlace(std::string folder, std::string notebookRoot,
                                   const notebook::Identity& notebook) {
  journalFolder_ = std::move(folder);
  journalRoot_ = std::move(notebookRoot);
  note_.SetNotebook(notebook, journalRoot_);
}

std::string NoteDocument::JournalPath() const { return journal_ ? journal_->Path() : std::string(); }

void NoteDocument::FlushJournal() {
  if (journal_) journal_->Flush();
}

std::string NoteDocument::JournalText() const {
  return qtbytes::ToUtf8(WithLineEnds(doc_->toRawText(), QStringLiteral("\n")));
}

void NoteDocument::JournalChange(int position, int removed, const QString& added) {
  if (journalFolder_.empty() || note_.Path().empty() || note_.ReadOnly()) return;
  if (!journal_) StartJournal(true);
  if (journal_) journal_->Append(std::uint32_t(position), std::uint32_t(removed), View(added));
}

void NoteDocument::StartJournal(bool fromFile) {
  journal::Writer::Options options;
  options.lineSeparatorsEndLines = note_.JoinedLines();
  // Called on the journal's own thread: the answers are given on this one.
  options.baseRefused = [this] {
    QMetaObject::invokeMethod(this, [this] {
      if (journal_) journal_->HandText(JournalText(), note_.Format());
    }, Qt::QueuedConnection);
  };
  // A failure is told once, and again after the journal worked in between.
  options.failed = [this](int error) {
    QMetaObject::invokeMethod(this, [this, error] {
      if (journalFailed_) return;
      journalFailed_ = true;
      emit journalFailed(error);
    }, Qt::QueuedConnection);
  };
  options.works = [this] {
    QMetaObject::invokeMethod(this, [this] {
      if (!journalFailed_) return;
      journalFailed_ = false;
      emit journalWorks();
    }, Qt::QueuedConnection);
  };
  try {
    // The first change of a text read from its file: the file is the base
    // (the journal's thread reads it). Otherwise the text as it is now.
    if (fromFile)
      journal_ = std::make_unique<journal::Writer>(journalFolder_, journalRoot_, note_.Path(),
                                                   journal::FileBase{note_.Path(), note_.Identity()},
                                                   std::move(options));
    else
      journal_ = std::make_unique<journal::Writer>(
          journalFolder_, journalRoot_, note_.Path(),
          journal::TextBase{JournalText(), note_.Format(), note_.Identity()}, std::move(options));
  } catch (const std::exception&) {
    // No thread to be had: the text is as safe as it was without a journal.
    journal_.reset();
  }
}

void NoteDocument::DiscardJournal() {
  if (!journal_) return;
  journal_->Discard();
  // Never joined here: its thread may be copying or compacting a long note.
  journal::Writer::Retire(std::move(journal_));
}

void NoteDocument::ReplaceAll(const QString& text) {
  QTextCursor c(doc_);
  c.select(QTextCursor::Document);
  c.insertText(Normalised(text));
}

void NoteDocument::TakeUnsaved(const std::string& path, const QString& text,
                               const notefile::Format& format, const NoteIdentity& found, bool bound) {
  emit aboutToReplace();
  DiscardJournal();
  links_.Clear();
  markFrom_ = -1;
  note_.DropKeptText();
  journalPaused_ = true;
  doc_->setPlainText(Normalised(text));
  doc_->setProperty(kSplitSteps, QVariant());
  doc_->setProperty(kUndoneSplits, QVariant());
  note_.AdoptUnsaved(path, format, found, bound);
  CountJoinedLines();
  doc_->setModified(true);
  journalPaused_ = false;
  StartJournal(false);
  emit replaced();
  emit pathChanged();
}

void NoteDocument::MoveMarks(int position, int removed, int added) {
  links_.Changed(position, removed, added);
  emit marksChanged();
}

// ---------------------------------------------------------------- views

void NoteDocument::AddView() {
  ++views_;
  emit viewsChanged();
}

void NoteDocument::RemoveView() {
  --views_;
  emit viewsChanged();
}

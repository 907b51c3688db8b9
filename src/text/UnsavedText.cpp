#include "text/UnsavedText.h"

#include <QTextDocument>
#include <algorithm>

#include "fs/AtomicFile.h"
#include "fs/Exceptions.h"
#include "fs/Path.h"
#include "note/NoteFile.h"
#include "platform/QtBytes.h"
#include "prompts/Prompt.h"
#include "prompts/StringTable.h"
#include "text/CQLTextBox.h"
#include "text/DiffView.h"
#include "text/NoteActions.h"
#include "text/NoteBar.h"
#include "text/NoteDocument.h"
#include "text/Recovery.h"
#include "text/TextStrings.h"

namespace {

constexpr int kChangedState = 265;
constexpr int kDamagedState = 266;
constexpr int kMissingState = 267;
constexpr int kUnreadableState = 268;
constexpr int kChangedBarText = 269;
constexpr int kCompareButton = 270;
constexpr int kDamagedBarText = 271;
constexpr int kDiskSide = 273;
constexpr int kRecoveredSide = 274;
constexpr int kReplacedState = 280;
constexpr int kOutsideState = 281;
constexpr int kReplacedBarText = 282;

QString Text(int id) { return QString::fromUtf8(LoadString(id).c_str()); }

QString Said(const std::string& name, int textId) {
  return QString::fromUtf8(Prompt::Join(name, LoadString(textId)).c_str());
}

// The entry the box read is the one that was looked at: the same folder, and
// the same entry in it (a link swapped in between the look and the load is
// not taken for the note).
bool SameEntry(const FilePlace& loaded, const FilePlace& looked) {
  return loaded.known && looked.known && loaded.folderDevice == looked.folderDevice &&
         loaded.folderInode == looked.folderInode && loaded.entryExists == looked.entryExists &&
         loaded.link == looked.link && loaded.entryDevice == looked.entryDevice &&
         loaded.entryInode == looked.entryInode && loaded.linkTarget == looked.linkTarget;
}

}  // namespace

std::vector<UnsavedText> UnsavedText::Find(const std::string& folder, const std::string& root) {
  std::vector<UnsavedText> found;
  if (folder.empty()) return found;
  const notebook::Identity book = notebook::Identity::Of(root);
  for (journal::Found& journalFound : journal::Find(folder, root)) {
    const journal::Journal read = journal::Read(journalFound.path);
    if (read.status == journal::Journal::Status::NotJournal ||
        read.status == journal::Journal::Status::Refused)
      continue;
    UnsavedText text;
    text.found_ = std::move(journalFound);
    text.header_ = read.header;
    text.root_ = root;
    if (read.status == journal::Journal::Status::Ok) text.replayed_ = journal::Replay(read, false);

    NoteIdentity recorded = read.header.note;
    if (!recorded.place.known) {
      // A journal of the first format names its note by path alone: under the
      // root as named now, or as the notebook's real path was then.
      recorded.Name(book, root, read.header.notePath);
      if (const auto relative = notebook::Relative(read.header.note.notebook.path, read.header.notePath);
          !recorded.inside && relative && !relative->empty())
        recorded.Name(book, root, Path::Combine(root, *relative));
    }
    text.standing_ = StandingOf(recorded, root, &text.now_);
    text.path_ = text.standing_ == Standing::Outside ? read.header.notePath : recorded.PathUnder(root);
    // Touched, renamed back or copied over with the same bytes: still the
    // file the edits apply to.
    if (text.standing_ == Standing::Changed && read.status == journal::Journal::Status::Ok &&
        read.header.baseKind == journal::BaseKind::File &&
        text.now_.file.size == std::int64_t(read.base.size())) {
      try {
        const AtomicFile::ReadResult disk = AtomicFile::Read(text.path_, notefile::kMaxBytes);
        if (disk.status == AtomicFile::ReadStatus::Ok && disk.identity == text.now_.file &&
            disk.bytes == read.base)
          text.standing_ = Standing::Same;
      } catch (const CFileException&) {
      }
    }
    found.push_back(std::move(text));
  }
  // The latest changes first: they go into the boxes.
  std::sort(found.begin(), found.end(),
            [](const UnsavedText& a, const UnsavedText& b) { return a.LastEdit() > b.LastEdit(); });
  return found;
}

QString UnsavedText::StateText() const {
  if (!Readable()) return Text(kUnreadableState);
  QString state;
  switch (standing_) {
    case Standing::Same:
      break;
    case Standing::Changed:
      state = Text(kChangedState);
      break;
    case Standing::Missing:
      state = Text(kMissingState);
      break;
    case Standing::Replaced:
      state = Text(kReplacedState);
      break;
    case Standing::Outside:
      state = Text(kOutsideState);
      break;
  }
  if (Damaged()) state = state.isEmpty() ? Text(kDamagedState) : state + QStringLiteral("、") + Text(kDamagedState);
  return state;
}

UnsavedText::Outcome UnsavedText::Recover(CQLTextBox& box) {
  if (!Readable()) return Outcome::Failed;
  if (standing_ == Standing::Outside) return Keep();
  const QString text = QString::fromUtf8(replayed_.text.data(), qsizetype(replayed_.text.size()));
  bool changed = standing_ == Standing::Changed;
  if (standing_ == Standing::Same || standing_ == Standing::Changed) {
    box.LoadFile(path_);
    NoteDocument& document = box.Document();
    if (document.Path() == path_ && SameEntry(document.File().Identity().place, now_.place)) {
      // A note that may not be changed (it no longer decodes) keeps its
      // journal for a later start.
      if (box.isReadOnly() || document.ReadOnly()) return Outcome::Failed;
      // Changed between the look and the load: the file's text is what Undo gives.
      changed = changed || !(document.File().Identity().file == now_.file);
      if (document.WithLineEnds(document.Text()->toRawText(), QStringLiteral("\n")) != text)
        document.ReplaceAll(text);
    } else {
      // Not the entry that was looked at: never bound to it.
      standing_ = Standing::Replaced;
    }
  }
  if (standing_ == Standing::Missing || standing_ == Standing::Replaced)
    box.OwnDocument().TakeUnsaved(path_, text, replayed_.format, now_, standing_ == Standing::Missing);
  journal::Remove(found_.path);

  const std::string name = Path::GetFileName(path_);
  if (standing_ == Standing::Replaced) {
    box.Bar().Show(NoteBar::Kind::Restored, Said(name, kReplacedBarText),
                   {{Text(textstrings::kSaveAsButton),
                     [&box] { Prompt::Guarded(&box, [&box] { NoteActions::SaveAs(box); }); }},
                    {Text(textstrings::kCloseButton), {}}});
    return Outcome::Unbound;
  }
  if (changed) {
    // Both texts are there: the box's, and one Undo away the file's; the bar
    // offers them side by side.
    box.Bar().Show(NoteBar::Kind::Restored, Said(name, kChangedBarText),
                   {{Text(kCompareButton), [&box] { Compare(box); }}, {Text(textstrings::kCloseButton), {}}});
  } else if (Damaged()) {
    box.Bar().Show(NoteBar::Kind::Restored, Said(name, kDamagedBarText), {{Text(textstrings::kCloseButton), {}}});
  }
  return Outcome::Bound;
}

UnsavedText::Outcome UnsavedText::Keep() {
  if (!Readable()) return Outcome::Failed;
  // As recovered texts are written: UTF-8, with the note's line ends.
  notefile::Format utf8 = replayed_.format;
  utf8.encoding = notefile::Encoding::Utf8;
  utf8.bom = false;
  const std::string bytes = notefile::Encode(replayed_.text, utf8).value_or(replayed_.text);
  // Failing the recovered folder, beside the note where that is in the
  // notebook, else in the notebook itself.
  const bool placeIsTheNotes = standing_ == Standing::Same || standing_ == Standing::Changed ||
                               standing_ == Standing::Missing;
  const std::string beside = placeIsTheNotes ? Path::GetDirectoryName(path_) : root_;
  if (Recovery::Save(Path::GetFileName(path_), bytes, beside).empty()) return Outcome::Failed;
  journal::Remove(found_.path);
  return Outcome::Kept;
}

void UnsavedText::Discard() { journal::Remove(found_.path); }

void UnsavedText::Compare(CQLTextBox& box) {
  const std::string path = box.FilePath();
  std::string disk;
  try {
    // Four bytes per character at most: the largest note a box can hold.
    const AtomicFile::ReadResult read = AtomicFile::Read(path, notefile::kMaxChars * 4);
    if (read.status == AtomicFile::ReadStatus::Ok) disk = notefile::Decode(read.bytes).text;
  } catch (const CFileException&) {
    // Gone or unreadable since: the comparison shows the disk side empty.
  }
  DiffView::ShowDialog(&box, QString::fromUtf8(Path::GetFileName(path).c_str()), Text(kDiskSide), disk,
                       Text(kRecoveredSide),
                       qtbytes::ToUtf8(box.Document().WithLineEnds(box.document()->toRawText(), QStringLiteral("\n"))));
}

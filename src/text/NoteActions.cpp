#include "text/NoteActions.h"

#include <QString>
#include <vector>

#include "fs/Exceptions.h"
#include "fs/FileOps.h"
#include "fs/Path.h"
#include "prompts/Prompt.h"
#include "prompts/StringTable.h"
#include "text/CQLTextBox.h"
#include "text/NoteBar.h"
#include "text/Recovery.h"
#include "text/SaveAsDialog.h"
#include "text/TextStrings.h"

namespace NoteActions {
namespace {

using BarKind = NoteBar::Kind;

QString Text(int id) { return QString::fromUtf8(LoadString(id).c_str()); }

QString Said(int prefixId, const std::string& name, int textId) {
  return QString::fromUtf8(
      Prompt::Join(LoadString(prefixId), Prompt::Join(name, LoadString(textId))).c_str());
}

void Tell(CQLTextBox& box, int captionId, int prefixId, const std::string& name, int textId,
          bool passive) {
  if (passive)
    box.Bar().Show(BarKind::Info, Said(prefixId, name, textId), {{Text(textstrings::kCloseButton), {}}});
  else
    Prompt::Inform(&box, captionId, prefixId, name, textId);
}

bool SaveElsewhere(CQLTextBox& box, const std::string& name, bool offerCancel, int textId);
bool SaveUnderAnotherName(CQLTextBox& box);

bool SaveFileImpl(CQLTextBox& box, const std::string& path) {
  const Note::WriteResult result = box.Document().Write(path);
  switch (result.outcome) {
    case Note::WriteResult::Written:
      if (path == box.FilePath()) box.Bar().Dismiss();
      return true;
    case Note::WriteResult::ReadOnly:
      Prompt::Inform(&box, textstrings::kCannotSaveCaption,
                     textstrings::kCannotSavePrefix, path, textstrings::kReadOnlySaveText);
      return false;
    case Note::WriteResult::Unencodable:
      // Never written lossily: the text keeps its modified flag.
      Prompt::Inform(&box, textstrings::kCannotSaveCaption,
                     textstrings::kCannotSavePrefix, path, textstrings::kUnencodableText);
      return false;
    case Note::WriteResult::Failed:
      Prompt::ReportError(&box, CException(result.message));
      return false;
    case Note::WriteResult::Replaced:
      // Something else took the note's name (a link to another file, say):
      // nothing goes through it; the text may go elsewhere instead.
      // No keeps the text unsaved, whoever asked for the save.
      return SaveElsewhere(box, std::string(), false, textstrings::kReplacedText);
  }
  return false;
}


bool SaveModified(CQLTextBox& box, const std::string& name, bool offerCancel) {
  if (!box.IsModified() || box.Document().File().ReadOnly()) return true;
  const std::string path = box.FilePath();
  // A note whose file is gone is saved back to its place while its folder is
  // there; where the folder went too, the text is never dropped for it.
  if (path.empty() || (!File::Exists(path) && !Directory::Exists(Path::GetDirectoryName(path))))
    return SaveElsewhere(box, name, offerCancel, textstrings::kFolderGoneText);
  if (!name.empty()) {
    const int answer = offerCancel ? Prompt::AskSaveChangesOrCancel(&box, name)
                                   : Prompt::AskSaveChanges(&box, name);
    if (answer == Prompt::IDCANCEL) return false;
    if (answer != Prompt::IDYES) return true;
  }
  // Another program changed the file and the user has not said to keep this
  // text over it: the save asks before the other program's text goes.
  if (box.Document().CheckDisk() == NoteDocument::OnDisk::Changed &&
      Prompt::Ask(&box, textstrings::kOverwriteCaption, textstrings::kOverwritePrefix,
                  Path::GetFileName(path), textstrings::kOverwriteText) != Prompt::IDYES)
    return false;
  return SaveFileImpl(box, path);
}

bool SaveElsewhere(CQLTextBox& box, const std::string& name, bool offerCancel, int textId) {
  const std::string shownName =
      !name.empty() ? name : box.FilePath().empty() ? box.BoxName() : Path::GetFileName(box.FilePath());
  const int buttons = name.empty() ? Prompt::YesNo : offerCancel ? Prompt::YesNoCancel : Prompt::YesNo;
  const int answer = Prompt::AskWith(&box, textstrings::kFolderGoneCaption,
                                     textstrings::kFolderGonePrefix, shownName,
                                     textId, buttons);
  if (answer == Prompt::IDYES) return SaveUnderAnotherName(box);
  // Asked before the text is replaced, No lets it go; Ctrl+S keeps it.
  return answer == Prompt::IDNO && !name.empty();
}

bool SaveUnderAnotherName(CQLTextBox& box) {
  const std::string root = box.RootDirectory();
  const std::string proposal = Path::Combine(
      root, box.FilePath().empty() ? std::string("main.txt") : Path::GetFileName(box.FilePath()));
  const std::string chosen = SaveAsDialog::Ask(&box, proposal, root);
  if (chosen.empty() || !SaveFileImpl(box, chosen)) return false;
  // The box now holds the file it was saved to: later saves go there.
  box.Document().MoveTo(chosen);
  box.Bar().Dismiss();
  return true;
}

bool SaveUnattendedImpl(CQLTextBox& box) {
  if (!box.IsModified() || box.Document().File().ReadOnly()) return true;
  const std::string path = box.FilePath();
  // A file another program changed meanwhile is not written over unasked:
  // the text goes to the recovery folder, and neither is lost.
  if (!path.empty() && box.Document().CheckDisk() != NoteDocument::OnDisk::Changed &&
      (File::Exists(path) || Directory::Exists(Path::GetDirectoryName(path))) &&
      box.Document().Write(path).outcome == Note::WriteResult::Written)
    return true;
  // Nobody to ask, and the file cannot take the text: it goes where the next
  // start finds it and says so.
  const std::string bytes = box.Document().RecoveryBytes();
  // Failing the recovery folder, beside the note, else in the notebook.
  std::string fallback = path.empty() ? std::string() : Path::GetDirectoryName(path);
  if (fallback.empty() || !Directory::Exists(fallback))
    fallback = box.RootDirectory();
  return !Recovery::Save(path.empty() ? box.BoxName() + ".txt" : Path::GetFileName(path), bytes, fallback)
              .empty();
}

void ShowChangedBar(CQLTextBox& box) {
  if (box.Bar().Shown() == BarKind::Changed) return;
  box.Bar().Show(BarKind::Changed,
                 Said(textstrings::kReloadPrefix, Path::GetFileName(box.FilePath()),
                      textstrings::kChangedBarText),
                 {{Text(textstrings::kReloadButton),
                   // The user's choice: the file's text replaces the box's.
                   [&box] { box.LoadFile(box.FilePath(), true); }},
                  {Text(textstrings::kKeepButton), [&box] { box.Document().KeepOverDisk(); }}});
}

void ShowReplacedBar(CQLTextBox& box) {
  if (box.Bar().Shown() == BarKind::Replaced) return;
  box.Bar().Show(BarKind::Replaced,
                 Said(textstrings::kReloadPrefix, Path::GetFileName(box.FilePath()),
                      textstrings::kReplacedBarText),
                 {{Text(textstrings::kSaveAsButton),
                   [&box] { Prompt::Guarded(&box, [&box] { SaveUnderAnotherName(box); }); }},
                  {Text(textstrings::kCloseButton), {}}});
}

void ShowGoneBar(CQLTextBox& box) {
  const std::string path = box.FilePath();
  const bool folderThere = Directory::Exists(Path::GetDirectoryName(path));
  const BarKind kind = folderThere ? BarKind::Gone : BarKind::FolderGone;
  if (box.Bar().Shown() == kind) return;
  std::vector<NoteBar::Action> actions;
  if (folderThere)
    actions.push_back({Text(textstrings::kSaveBackButton), [&box] {
                         Prompt::Guarded(&box, [&box] { SaveFileImpl(box, box.FilePath()); });
                       }});
  actions.push_back({Text(textstrings::kSaveAsButton), [&box] {
                       Prompt::Guarded(&box, [&box] { SaveUnderAnotherName(box); });
                     }});
  actions.push_back({Text(textstrings::kCloseButton), {}});
  box.Bar().Show(kind,
                 Said(textstrings::kReloadPrefix, Path::GetFileName(path),
                      folderThere ? textstrings::kGoneBarText : textstrings::kFolderGoneBarText),
                 std::move(actions));
}

}  // namespace

void TellRead(CQLTextBox& box, const NoteDocument::Read& read, bool passive) {
  if (read.outcome == NoteDocument::Read::Failed) {
    if (passive)
      box.Bar().Show(BarKind::Info, QString::fromUtf8(read.message.c_str()),
                     {{Text(textstrings::kCloseButton), {}}});
    else
      Prompt::ReportError(&box, CException(read.message));
    return;
  }
  // A named pipe or a device is never waited on, nor shown as a note; a note
  // too large for a box is refused, never cut.
  Tell(box, textstrings::kCannotOpenCaption, textstrings::kCannotOpenPrefix, read.path,
       read.outcome == NoteDocument::Read::NotRegular ? textstrings::kNotRegularText
                                                      : textstrings::kTooLargeText,
       passive);
}

void TellDecoded(CQLTextBox& box, notefile::Status status, bool passive) {
  if (status == notefile::Status::Undecodable)
    Tell(box, textstrings::kReadOnlyCaption, textstrings::kReadOnlyPrefix, box.FilePath(),
         textstrings::kReadOnlyText, passive);
  else if (status == notefile::Status::Reserved)
    Tell(box, textstrings::kReadOnlyCaption, textstrings::kReadOnlyPrefix, box.FilePath(),
         textstrings::kReservedText, passive);
}

bool SaveFile(CQLTextBox& box, const std::string& path) { return SaveFileImpl(box, path); }
bool SaveIfModified(CQLTextBox& box, const std::string& name) { return SaveModified(box, name, false); }
bool SaveIfModifiedAsk(CQLTextBox& box) {
  return SaveModified(box, Path::GetFileName(box.FilePath()), false);
}
bool SaveIfModifiedSilently(CQLTextBox& box) { return SaveModified(box, std::string(), false); }
bool SaveIfModifiedOrCancel(CQLTextBox& box, const std::string& name) {
  return SaveModified(box, name, true);
}
bool SaveUnattended(CQLTextBox& box) { return SaveUnattendedImpl(box); }
bool SaveAs(CQLTextBox& box) { return SaveUnderAnotherName(box); }

void ReloadIfChanged(CQLTextBox& box) {
  NoteDocument& document = box.Document();
  const NoteDocument::OnDisk onDisk = document.CheckDisk();
  // Something put in the note's place (a link to another file) is never read
  // as the note, unsaved text or not: the text stays, and the bar says so.
  if (onDisk == NoteDocument::OnDisk::Replaced) {
    ShowReplacedBar(box);
    return;
  }
  if (box.IsModified()) {
    // Unsaved work is never replaced, and nothing here asks: the bar says what
    // happened and waits for the user's choice, the text stays as typed.
    if (onDisk == NoteDocument::OnDisk::Changed)
      ShowChangedBar(box);
    else if (onDisk == NoteDocument::OnDisk::Gone)
      ShowGoneBar(box);
    return;
  }
  if (onDisk != NoteDocument::OnDisk::Changed) return;
  box.LoadFile(document.Path(), true);
  // A reload that failed was told once; it is not told again on every focus.
  document.TakeDiskAsKnown();
}

}  // namespace NoteActions

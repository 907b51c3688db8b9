#pragma once
// The program's rules for the note a box shows, where the user has a say:
// what a load tells, saving with its questions (the save question, a folder
// that went, a file another program changed, a name taken by something else),
// saving where nobody can be asked, and what a change on disk does to the box
// (reloaded when nothing is unsaved, told in the box's bar otherwise: nothing
// here that the disk raises is ever modal).
//
// The saves give whether the caller may go on: the text was saved, needed no
// save, or the user chose to leave it unsaved. False means the text is still
// the only copy of an edit (the save failed or was cancelled): whatever would
// replace it must not happen.
#include <string>

#include "note/NoteFile.h"
#include "text/NoteDocument.h"

class CQLTextBox;

namespace NoteActions {

// What a load that could not read the file, or read one the box may not write
// back, has to say: a message box, or, passive, the box's bar.
void TellRead(CQLTextBox& box, const NoteDocument::Read& read, bool passive);
void TellDecoded(CQLTextBox& box, notefile::Status status, bool passive);

// Writes the box's text to path, telling what failed.
bool SaveFile(CQLTextBox& box, const std::string& path);
// name: asked about by that name first ("原稿" for the manuscript); empty:
// saved without the save question.
bool SaveIfModified(CQLTextBox& box, const std::string& name);
bool SaveIfModifiedAsk(CQLTextBox& box);       // by the note's file name
bool SaveIfModifiedSilently(CQLTextBox& box);  // Ctrl+S
// The question with a third button, Cancel (closing the window): false.
bool SaveIfModifiedOrCancel(CQLTextBox& box, const std::string& name);
// Asks for another name and saves the box's text there; from then on the box
// holds that file. False when no name was chosen or the save failed.
bool SaveAs(CQLTextBox& box);
// Saves a modified text without any question or message box, for when nobody
// may be there to answer (the system ending the program): to its file, else to
// a recovery file (Recovery.h). False only when neither could be written.
bool SaveUnattended(CQLTextBox& box);

// The note's file changed on disk, or went: reloaded when the box holds no
// unsaved changes, told in the bar when it does. Never asks.
void ReloadIfChanged(CQLTextBox& box);

}  // namespace NoteActions

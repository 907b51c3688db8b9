#pragma once
// The unsaved text of a note that a run which ended without saving (killed,
// crashed, the power gone) left in the note's journal, as a document takes it
// back: what the journal holds, what the note's entry is now against the
// identity the journal recorded, and what can be done with the text: recover
// it into a box, keep it in the recovered folder, discard it, or compare it
// with the note's file.
//
// The text is bound again only to the note it was typed into. A note whose
// name now holds something else (a link put in its place, another kind of
// entry, another folder under its folder's name) gets the text as unsaved text
// that is saved only under another name; a journal naming no note the
// notebook's tree shows puts its text in the recovered folder.
#include <QString>
#include <string>
#include <vector>

#include "note/Journal.h"
#include "note/NoteIdentity.h"

class CQLTextBox;
class QWidget;

class UnsavedText {
 public:
  // The journals in folder that the notebook at root (as the program names it)
  // left and no living window holds, the latest change first. What is no
  // journal at all (another file, one cut in its header) is left out.
  static std::vector<UnsavedText> Find(const std::string& folder, const std::string& root);

  // Where the note lies now: under the notebook's root of now, or, for a note
  // outside (Standing::Outside), the path the journal names.
  const std::string& NotePath() const { return path_; }
  journal::Time LastEdit() const { return found_.lastEdit; }
  // The journal's text could be read (its base was intact): there is text.
  bool Readable() const { return replayed_.ok; }
  // Only what the journal held up to a damage could be read.
  bool Damaged() const { return replayed_.ok && replayed_.Damaged(); }
  // The note's entry now against the journal's record of it.
  Standing Now() const { return standing_; }
  // What the offer says of it ("" when the note is as it was), in Japanese.
  QString StateText() const;

  enum class Outcome {
    Bound,     // the box holds it as the note's unsaved changes
    Unbound,   // the box holds it; its name may not take it (saved elsewhere)
    Kept,      // in the recovered folder
    Failed,    // nothing could take it: the journal stays for the next start
  };
  // Into box, as the note's unsaved changes (nothing is written to a file);
  // the journal goes once the text is there. The bar above the box says what
  // the text stands on: a file changed since (one Undo away, with 比較...), a
  // damaged journal, a name that holds something else now.
  Outcome Recover(CQLTextBox& box);
  // Into the recovered folder (more notes than boxes, a note outside the
  // notebook); the journal goes once the text is there.
  Outcome Keep();
  // Removes the journal: the text is let go.
  void Discard();

  // The box's text beside its file on disk, side by side (a restored note
  // whose file changed since).
  static void Compare(CQLTextBox& box);

 private:
  journal::Found found_;
  journal::Header header_;
  journal::Replayed replayed_;
  std::string root_;
  std::string path_;
  NoteIdentity now_;  // the note's entry as it was found
  Standing standing_ = Standing::Outside;
};

#pragma once
// A note as the program holds it, apart from the widget that shows it: where
// its file is, which state of the file it last read or wrote, how its bytes
// were found, whether it may be written back, and, for a long note shown with
// several lines to a paragraph, the text it was loaded from (the paragraphs
// not changed since are written from there). Both boxes of the window share
// one while they show the same file. Plain C++.
#include <functional>
#include <string>

#include "fs/DateTime.h"
#include "note/NoteFile.h"
#include "note/NoteIdentity.h"

// What reading a note's file gave, before anything adopts it: a load that
// fails leaves the note as it was.
struct NoteRead {
  enum Outcome { Read, NotRegular, TooLarge };
  Outcome outcome = Read;
  notefile::Decoded decoded;  // its status says whether it may be written back
  // The file and the folder entry it was read from, and the bytes' digest
  // (the note's names are given when it is adopted).
  NoteIdentity identity;
  DateTime time;  // its last-write time, as the program reports it
};

class Note {
 public:
  // Reads and decodes a file. Throws CFileException when it cannot be read.
  static NoteRead Read(const std::string& path);

  // The notebook the note belongs to, and the name the program gives its root:
  // where the identity's notebook, folder and entry come from.
  void SetNotebook(const notebook::Identity& notebook, const std::string& root);

  // Takes what was read as the note's state. keptText: the decoded text, kept
  // for a note shown with several lines to a paragraph ("" otherwise).
  void Adopt(const std::string& path, const NoteRead& read, bool joinedLines,
             std::string keptText);
  // A text that is not the file's (recovered after a crash), taken as the
  // note at path in format. found: the note's entry as it is now (its folder,
  // and nothing or the file there). bound false: the name now holds what the
  // text may never go into (a link put in its place): the note is written
  // only under another name, and its file is not watched for changes.
  void AdoptUnsaved(const std::string& path, const notefile::Format& format,
                    const NoteIdentity& found, bool bound);

  const std::string& Path() const { return path_; }
  const DateTime& Time() const { return time_; }
  const NoteIdentity& Identity() const { return identity_; }
  // False for a recovered text its name may not take (AdoptUnsaved).
  bool Bound() const { return bound_; }
  // The note's file is as the program's own last write of it left it (no
  // load since, nobody else's write since).
  bool AsLastWritten() const;
  const notefile::Format& Format() const { return format_; }
  bool ReadOnly() const { return readOnly_; }
  // Why a read-only note is one: Undecodable or Reserved (Ok otherwise).
  notefile::Status ReadOnlyReason() const { return readOnlyReason_; }
  bool JoinedLines() const { return joinedLines_; }
  const std::string& KeptText() const { return kept_; }
  // The kept text goes when the paragraphs it was for are replaced.
  void DropKeptText() { std::string().swap(kept_); }

  // A renamed note, or one in a renamed folder, moves with it (names compared
  // as the file system compares them).
  void Rebase(const std::string& oldPath, const std::string& newName);
  // Saved under another name: from now on the note is that file.
  void MoveTo(const std::string& path);
  // The file was changed by someone else when its identity differs from the
  // one last read or written (any difference, not only a later time). now is
  // the identity found; a missing file is no change (it is not reloaded).
  bool ChangedOnDisk(FileIdentity* now = nullptr) const;
  // The note's name holds something else now than what it was read from or
  // written to: a link that was not there (or another link), another kind of
  // entry, or its folder is another folder. The file there is not the note's:
  // it is neither reloaded nor written.
  bool EntryReplaced() const;
  // The state found now is taken as known (the user kept the text instead of
  // reloading it). The file's place is taken too, unless its name became a
  // link or another kind of entry: keeping one's text never blesses that.
  void Acknowledge(const FileIdentity& now);

  // Writing: pieces hands the text to a NoteWriter set up for the note's
  // format (whole paragraphs, Put for UTF-16 text, PutUtf8 for kept text).
  using Pieces = std::function<void(notefile::NoteWriter&)>;
  struct WriteResult {
    // Replaced: the note's own name holds a symbolic link, or another kind of
    // entry, that was not there when the note was read, or its folder is
    // another folder now, or the note is not bound to its name; nothing was
    // written.
    enum Outcome { Written, ReadOnly, Unencodable, Failed, Replaced };
    Outcome outcome = Written;
    std::string message;  // of a failure: the file error's text
  };
  // Writes the text to path through the one writer (whole, or not at all).
  // Written to the note's own file, its new state is remembered, so the next
  // check does not take the program's own write for a change; and it goes
  // only where the note was read from (Replaced otherwise).
  WriteResult Write(const std::string& path, const Pieces& pieces);
  // The text as UTF-8 with the note's line ends, which any text can be: what a
  // recovery file holds.
  std::string RecoveryBytes(const Pieces& pieces) const;

 private:
  void Name();

  std::string path_;
  DateTime time_;
  NoteIdentity identity_;
  notebook::Identity notebook_;
  std::string root_;
  bool bound_ = true;
  bool ownWrite_ = false;  // the identity is that of the program's own write
  notefile::Format format_;
  bool readOnly_ = false;
  notefile::Status readOnlyReason_ = notefile::Status::Ok;
  bool joinedLines_ = false;
  std::string kept_;
};

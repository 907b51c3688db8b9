#pragma once
// The journal of a note's unsaved edits. While a box holds changes, each change
// reaches a file of the note's own in the user's data folder within a fraction
// of a second, and stable storage within about a second, so a program that is
// killed, or a system that goes down, loses at most that second of typing.
//
// A journal file is a header (the note's identity: its notebook, folder and
// entry, the state of its file and folder entry the edits apply to; the
// SHA-256 of the base; when it was started),
// the base (the bytes of the note as they were read, decoded as a load decodes
// them; or, where the file could not be used, the text the box held), then
// records, each framed with its length and a CRC32: an edit (position and
// removed count in UTF-16 units, as the box counts them, and the added text) or
// the whole text (what compacting a long journal leaves). A reader takes the
// records up to the first one that is cut short or damaged.
//
// The writer holds an exclusive flock on its file as long as it lives, and the
// system drops it when the process ends, however it ends: a journal nobody
// holds was left by a program that ended without saving. The file names begin
// with a prefix of the notebook's own, so a notebook finds its journals by
// name, whatever other notebooks leave in the folder. Plain C++.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fs/Digest.h"
#include "fs/FileIdentity.h"
#include "note/NoteFile.h"
#include "note/NoteIdentity.h"
#include "work/Worker.h"

namespace journal {

// Times are nanoseconds since the epoch, by the system clock.
using Time = std::int64_t;
Time Now();

// SHA-256 of a journal's base.
using Digest = digest::Sha256Digest;

inline constexpr std::string_view kMagic = "QLJOURNL";
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::string_view kSuffix = ".journal";

// The real path of a notebook's root (links and ".." resolved), as journals
// record it; the path as given when it cannot be resolved.
std::string RealRoot(const std::string& notebookRoot);
// The first part of the names of a notebook's journals: 16 hex digits of the
// SHA-256 of its real path.
std::string NamePrefix(const std::string& notebookRoot);

enum class BaseKind : std::uint8_t {
  File = 0,  // the note's bytes as read: decoded with notefile::Decode
  Text = 1,  // UTF-8 with '\n', in the format the header names
};

struct Header {
  BaseKind baseKind = BaseKind::File;
  notefile::Format format;  // of a text base; a file base's comes from decoding it
  Time started = 0;
  // The note: for a file base, the file the base was read from; for a text
  // base, the file the box knew when it handed the text. Its notebook's path
  // is the notebook's real path. Journals written before the note's folder,
  // entry, place and digest were recorded give only its file (place unknown,
  // not inside: the reader names it from notePath).
  NoteIdentity note;
  Digest digest{};  // SHA-256 of the base
  std::string notePath;  // as the box named it
};

enum class RecordType : std::uint8_t { Edit = 1, Text = 2 };

struct Record {
  RecordType type = RecordType::Edit;
  Time time = 0;
  // An edit: at position, removed units go and text comes (UTF-16 units of the
  // text with '\n' as one unit). The whole text: text alone.
  std::uint32_t position = 0;
  std::uint32_t removed = 0;
  std::string text;          // UTF-8, '\n' between lines
  std::uint64_t offset = 0;  // where a record read from a file begins
};

// The header's bytes, followed in a file by baseLength bytes of base (the
// header's digest must be that of the base).
std::string EncodeHeader(const Header& header, std::uint64_t baseLength);
// A record's bytes, framed.
std::string EncodeRecord(const Record& record);

enum class Damage {
  None,
  Truncated,  // the file ends inside the base or inside a record
  BadRecord,  // a record whose CRC does not match, or that cannot be read
  BadEdit,    // (replay) an edit outside the text, or one the box could not hold
  BadBase,    // the base does not match its digest, or does not decode
};

struct Journal {
  enum class Status {
    Ok,           // header and base intact; records up to validEnd
    Unreadable,   // could not be opened or read: error says why
    Refused,      // a symbolic link, no regular file, or another user's file
    NotJournal,   // no intact journal header (another file, or one cut short in it)
    BaseDamaged,  // the header is intact and names the note; its base is not
  };
  Status status = Status::NotJournal;
  int error = 0;
  Header header;
  std::string base;
  std::vector<Record> records;
  std::uint64_t recordsStart = 0;  // where the base ends
  std::uint64_t validEnd = 0;      // where the last intact record (or the header) ends
  std::uint64_t size = 0;          // of the file
  Damage damage = Damage::None;    // what lies at validEnd when it is not the end
};

// The journal in bytes. verifyBase: check the base against its digest (a
// writer reading back its own file may skip that).
Journal Parse(std::string_view bytes, bool verifyBase = true);
// The journal in a file. A link, another kind of entry or another user's
// file is not read (Refused).
Journal Read(const std::string& path);

// The note's file now against the journal's base.
enum class Disk {
  Unchecked,
  Same,     // the file the edits apply to: same identity, or the same bytes
  Changed,  // changed since the journal was started: show both
  Missing,  // no file of that name
};

struct Replayed {
  bool ok = false;  // the base was intact: text is what the journal recovers
  std::string text;          // UTF-8, '\n' between lines
  notefile::Format format;   // the note's, as a load found it
  Time lastEdit = 0;         // of the last record applied; the start without any
  std::size_t applied = 0;   // records applied
  Damage damage = Damage::None;
  std::uint64_t damageAt = 0;  // offset in the file where what was not applied begins
  Disk disk = Disk::Unchecked;
  bool Damaged() const { return damage != Damage::None; }
};

// Applies the records to the base, up to the first damage; an edit that does
// not fit the text stops it as damage. checkDisk: compare the note's file now.
Replayed Replay(const Journal& journal, bool checkDisk = true);
Disk CompareWithDisk(const Journal& journal);

// A journal of the notebook that no living writer holds: what a program that
// ended without saving left.
struct Found {
  std::string path;      // of the journal
  std::string notePath;
  Time started = 0;
  Time lastEdit = 0;     // of the last intact record
  std::size_t records = 0;
  // Bytes after the last intact record (Replay tells about the base as well).
  bool damaged = false;
};

// The journals in folder of the notebook rooted at notebookRoot that nobody
// holds, by note path and time. Other notebooks' journals cost only their
// names. Temporary files that ended processes left are removed on the way.
std::vector<Found> Find(const std::string& folder, const std::string& notebookRoot);
// Removes a journal (discarded or restored by the user). False when a living
// writer holds it, or when it is no journal file of this user's (a link).
bool Remove(const std::string& path);

// UTF-8 (valid) to UTF-16 and back; a lone surrogate is written as '?', as
// Qt's own conversion writes it.
std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view text);

// The note's file as the box read (or saved) it: the writer reads it itself,
// off the box's thread, and takes it as the base only while it is still that
// file (note.file, and note.digest where known).
struct FileBase {
  std::string path;
  NoteIdentity note;
};
// The text itself (UTF-8, '\n'), where the file is not what the box holds.
struct TextBase {
  std::string text;
  notefile::Format format;
  NoteIdentity note;  // the note's file as the box knew it
};

// Writes one note's journal on a thread of its own. Append costs the calling
// thread a lock and a copy of the added text; the thread writes what came
// within writeDelay of its oldest part, and syncs (fdatasync) at most once per
// syncInterval and no later than that after anything written.
class Writer {
 public:
  struct Options {
    // U+2028 ends a line too (a box joining the lines of a long note); U+2029
    // always does.
    bool lineSeparatorsEndLines = false;
    std::chrono::milliseconds writeDelay{200};
    std::chrono::milliseconds syncInterval{1000};
    // Records are compacted into one text once they pass compactMin bytes and
    // the smaller of compactMax and the text's size.
    std::size_t compactMin = 256 * 1024;
    std::size_t compactMax = 4 * 1024 * 1024;
    // Called on the writer's thread. baseRefused: the file is not what the box
    // read (changed, gone); the box answers with HandText. failed: the journal
    // cannot be made or written (the system's error); it is tried again each
    // syncInterval while the failure is in writing. works: the journal was
    // made, or is written and synced again after a failure.
    std::function<void()> baseRefused;
    std::function<void(int error)> failed;
    std::function<void()> works;
  };

  // folder: the journal folder, private and checked by the caller
  // (Directory::OwnDataFolder). notePath: the note's path as the box names it.
  Writer(std::string folder, std::string notebookRoot, std::string notePath, FileBase base,
         Options options);
  Writer(std::string folder, std::string notebookRoot, std::string notePath, TextBase base,
         Options options);
  // Writes what is left and syncs it, and waits for that; the file stays
  // (Discard removes it). A thread that must not wait retires the writer.
  ~Writer();
  // Ends a writer without waiting: what is left is written and synced (or,
  // after Discard, dropped) on the reaper's thread, and no callback is called
  // once this returns. The window's way to let go of a journal, which may be
  // in the middle of copying or compacting a large note.
  static void Retire(std::unique_ptr<Writer> writer);
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // A change of the box's text: position and removed in UTF-16 units, added as
  // the box's document gives it (U+2029 between paragraphs, or '\n').
  void Append(std::uint32_t position, std::uint32_t removed, std::u16string_view added);
  // The box's whole text as it is now, every change appended before included
  // (UTF-8, '\n'): after baseRefused, it becomes the base (in the format given);
  // otherwise it is written as the whole text.
  void HandText(std::string text, notefile::Format format);
  // Drops what is not written yet and removes the file; nothing is written
  // after it.
  void Discard();
  // Writes and syncs everything appended so far, and waits for it.
  void Flush();

  // The journal's path, once it is made ("" before, or after Discard).
  std::string Path() const;
  struct Stats {
    std::uint64_t syncs = 0;
    std::uint64_t compactions = 0;
    bool baseRefused = false;
    int error = 0;  // the last failure's, 0 when none
  };
  Stats GetStats() const;

 private:
  struct State;
  Writer(std::string folder, std::string notebookRoot, std::string notePath, Options options);
  void Start();
  // Shared with the job on the worker, which outlives a retired writer.
  std::shared_ptr<State> state_;
  std::unique_ptr<work::Worker> worker_;
};

}  // namespace journal

#include "note/Note.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "fs/AtomicFile.h"
#include "fs/Exceptions.h"
#include "fs/OpenFile.h"
#include "fs/FileOps.h"
#include "fs/Path.h"

NoteRead Note::Read(const std::string& path) {
  NoteRead read;
  read.time = File::GetLastWriteTime(path);
  AtomicFile::ReadResult file = AtomicFile::Read(path, notefile::kMaxBytes);
  read.identity.file = file.identity;
  read.identity.place = file.place;
  if (file.status == AtomicFile::ReadStatus::NotRegular) {
    read.outcome = NoteRead::NotRegular;
    return read;
  }
  if (file.status == AtomicFile::ReadStatus::TooLarge) {
    read.outcome = NoteRead::TooLarge;
    return read;
  }
  read.identity.digest = digest::Sha256Of(file.bytes);
  read.identity.digestKnown = true;
  read.decoded = notefile::Decode(file.bytes);
  if (read.decoded.status == notefile::Status::TooLarge) read.outcome = NoteRead::TooLarge;
  return read;
}

void Note::SetNotebook(const notebook::Identity& notebook, const std::string& root) {
  notebook_ = notebook;
  root_ = root;
  Name();
}

void Note::Name() {
  if (!path_.empty()) identity_.Name(notebook_, root_, path_);
}

void Note::Adopt(const std::string& path, const NoteRead& read, bool joinedLines,
                 std::string keptText) {
  path_ = path;
  time_ = read.time;
  identity_ = read.identity;
  Name();
  bound_ = true;
  ownWrite_ = false;
  format_ = read.decoded.format;
  readOnly_ = read.decoded.status != notefile::Status::Ok;
  readOnlyReason_ = read.decoded.status;
  joinedLines_ = joinedLines;
  kept_ = std::move(keptText);
}

void Note::AdoptUnsaved(const std::string& path, const notefile::Format& format,
                        const NoteIdentity& found, bool bound) {
  path_ = path;
  time_ = DateTime();
  identity_ = found;
  identity_.digestKnown = false;
  Name();
  bound_ = bound;
  ownWrite_ = false;
  format_ = format;
  readOnly_ = false;
  readOnlyReason_ = notefile::Status::Ok;
  joinedLines_ = false;
  kept_.clear();
}

void Note::Rebase(const std::string& oldPath, const std::string& newName) {
  const std::string rebased = Path::Rebase(path_, oldPath, newName);
  if (rebased == path_) return;
  path_ = rebased;
  Name();
  if (!bound_) return;
  // The program moved the file itself: where it lies now is where it is
  // written, and the change time the move set is no change of its text.
  identity_.place = FilePlace::Of(path_);
  if (const FileIdentity now = FileIdentity::Of(path_); now.SameContentsAs(identity_.file))
    identity_.file = now;
}

void Note::MoveTo(const std::string& path) {
  path_ = path;
  Name();
  bound_ = true;
  ownWrite_ = true;  // saved there under this name
  identity_.file = FileIdentity::Of(path);
  identity_.place = FilePlace::Of(path);
  time_ = File::GetLastWriteTime(path);
}

bool Note::EntryReplaced() const {
  const FilePlace& was = identity_.place;
  if (path_.empty() || !bound_ || !was.known) return false;
  const FilePlace now = FilePlace::Of(path_);
  if (!now.known) return false;  // the folder went: the note is gone
  if (now.folderDevice != was.folderDevice || now.folderInode != was.folderInode) return true;
  if (!now.entryExists) return false;  // gone
  if (now.link)
    return !was.link || now.entryDevice != was.entryDevice || now.entryInode != was.entryInode ||
           now.linkTarget != was.linkTarget;
  struct stat st {};
  return ::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool Note::AsLastWritten() const {
  return ownWrite_ && bound_ && !path_.empty() && FileIdentity::Of(path_) == identity_.file;
}

void Note::Acknowledge(const FileIdentity& now) {
  ownWrite_ = false;
  identity_.file = now;
  identity_.digestKnown = false;
  const FilePlace found = FilePlace::Of(path_);
  const FilePlace& place = identity_.place;
  if (found.known && found.folderDevice == place.folderDevice &&
      found.folderInode == place.folderInode && found.link == place.link &&
      found.linkTarget == place.linkTarget)
    identity_.place = found;
}

bool Note::ChangedOnDisk(FileIdentity* now) const {
  // A text its name may not take has no file to follow.
  if (path_.empty() || !bound_) return false;
  const FileIdentity found = FileIdentity::Of(path_);
  if (now != nullptr) *now = found;
  return found.exists && !(found == identity_.file);
}

Note::WriteResult Note::Write(const std::string& path, const Pieces& pieces) {
  if (readOnly_) return {WriteResult::ReadOnly, {}};
  const bool own = !path_.empty() && path == path_;
  if (own && !bound_) return {WriteResult::Replaced, {}};
  const FilePlace& place = identity_.place;
  // The note's own file goes back into the folder it was read from, never
  // through a link that appeared there since: the folder is held open, and
  // the name is written inside it (a rename, which replaces an entry and
  // never follows one), or through the link the user made.
  fs::OpenFolder folder;
  std::string name;
  bool throughLink = false;
  if (own && place.known) {
    const std::size_t slash = path.rfind('/');
    const std::string dir =
        slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    int err = 0;
    folder = fs::OpenFolder::Open(dir, false, &err);
    if (!folder)
      return {WriteResult::Failed, CFileException(CFileException::CauseFromErrno(err), err, path).GetErrorMessage()};
    const auto st = folder.Stat();
    if (!st || std::uint64_t(st->st_dev) != place.folderDevice || std::uint64_t(st->st_ino) != place.folderInode)
      return {WriteResult::Replaced, {}};
    if (const auto entry = folder.StatAt(name)) {
      if (S_ISLNK(entry->st_mode)) {
        if (!place.link || std::uint64_t(entry->st_dev) != place.entryDevice ||
            std::uint64_t(entry->st_ino) != place.entryInode || folder.LinkTargetAt(name) != place.linkTarget)
          return {WriteResult::Replaced, {}};
        throughLink = true;
      } else if (!S_ISREG(entry->st_mode)) {
        return {WriteResult::Replaced, {}};
      }
    }
  }
  // The bytes are digested on their way to the file: the note's identity says
  // what it holds without reading it back.
  digest::Sha256 written;
  const auto write = [&](const AtomicFile::Producer& produce) {
    const AtomicFile::Producer digesting = [&](const AtomicFile::ByteSink& sink) {
      produce([&](std::string_view bytes) {
        written.Update(bytes);
        sink(bytes);
      });
    };
    if (folder && !throughLink)
      AtomicFile::WriteAt(folder.Descriptor(), name, digesting, {}, path);
    else
      AtomicFile::Write(path, digesting);
  };
  try {
    if (format_.encoding == notefile::Encoding::Utf8) {
      // Each copy of a large note costs a pass over it: the bytes go into the
      // file as they are made.
      write([&](const notefile::ByteSink& sink) {
        notefile::NoteWriter writer(format_, sink, joinedLines_);
        pieces(writer);
        writer.Finish();
      });
    } else {
      // CP932: UTF-8 first, then converted whole, which may find a character
      // the encoding lacks: never written lossily.
      const notefile::Format utf8{notefile::Encoding::Utf8, false, notefile::LineEnd::Lf};
      std::string text;
      {
        notefile::NoteWriter writer(utf8, [&text](std::string_view piece) { text.append(piece); },
                                    joinedLines_);
        pieces(writer);
        writer.Finish();
      }
      std::optional<std::string> bytes = notefile::Encode(text, format_, true);
      if (!bytes) return {WriteResult::Unencodable, {}};
      write([&bytes](const AtomicFile::ByteSink& sink) { sink(*bytes); });
    }
  } catch (const CException& e) {
    return {WriteResult::Failed, e.GetErrorMessage()};
  } catch (const std::bad_alloc&) {
    return {WriteResult::Failed, CMemoryException().GetErrorMessage()};
  }
  // The program's own write is not a change made by someone else.
  if (own) {
    identity_.file = FileIdentity::Of(path_);
    identity_.place = FilePlace::Of(path_);
    identity_.digest = written.Finish();
    identity_.digestKnown = true;
    ownWrite_ = true;
    time_ = File::GetLastWriteTime(path_);
  }
  return {};
}

std::string Note::RecoveryBytes(const Pieces& pieces) const {
  std::string bytes;
  notefile::NoteWriter writer({notefile::Encoding::Utf8, false, format_.lineEnd},
                              [&bytes](std::string_view piece) { bytes.append(piece); },
                              joinedLines_);
  pieces(writer);
  writer.Finish();
  return bytes;
}

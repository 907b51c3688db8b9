#include "note/Note.h"

#include <new>

#include "fs/AtomicFile.h"
#include "fs/Exceptions.h"
#include "fs/FileOps.h"
#include "fs/Path.h"

NoteRead Note::Read(const std::string& path) {
  NoteRead read;
  read.time = File::GetLastWriteTime(path);
  AtomicFile::ReadResult file = AtomicFile::Read(path, notefile::kMaxBytes);
  read.identity = file.identity;
  if (file.status == AtomicFile::ReadStatus::NotRegular) {
    read.outcome = NoteRead::NotRegular;
    return read;
  }
  if (file.status == AtomicFile::ReadStatus::TooLarge) {
    read.outcome = NoteRead::TooLarge;
    return read;
  }
  read.decoded = notefile::Decode(file.bytes);
  if (read.decoded.status == notefile::Status::TooLarge) read.outcome = NoteRead::TooLarge;
  return read;
}

void Note::Adopt(const std::string& path, const NoteRead& read, bool joinedLines,
                 std::string keptText) {
  path_ = path;
  time_ = read.time;
  identity_ = read.identity;
  format_ = read.decoded.format;
  readOnly_ = read.decoded.status != notefile::Status::Ok;
  joinedLines_ = joinedLines;
  kept_ = std::move(keptText);
}

void Note::Rebase(const std::string& oldPath, const std::string& newName) {
  path_ = Path::Rebase(path_, oldPath, newName);
}

void Note::MoveTo(const std::string& path) {
  path_ = path;
  identity_ = FileIdentity::Of(path);
  time_ = File::GetLastWriteTime(path);
}

bool Note::ChangedOnDisk(FileIdentity* now) const {
  if (path_.empty()) return false;
  const FileIdentity found = FileIdentity::Of(path_);
  if (now != nullptr) *now = found;
  return found.exists && !(found == identity_);
}

Note::WriteResult Note::Write(const std::string& path, const Pieces& pieces) {
  if (readOnly_) return {WriteResult::ReadOnly, {}};
  try {
    if (format_.encoding == notefile::Encoding::Utf8) {
      // Each copy of a large note costs a pass over it: the bytes go into the
      // file as they are made.
      AtomicFile::Write(path, [&](const notefile::ByteSink& sink) {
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
      AtomicFile::Write(path, *bytes);
    }
  } catch (const CException& e) {
    return {WriteResult::Failed, e.GetErrorMessage()};
  } catch (const std::bad_alloc&) {
    return {WriteResult::Failed, CMemoryException().GetErrorMessage()};
  }
  // The program's own write is not a change made by someone else.
  if (!path_.empty() && path == path_) {
    identity_ = FileIdentity::Of(path_);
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

#pragma once
// Whole files, read and written in one piece. Every file the program writes
// (notes, the settings file, copies) goes through WriteAt: the bytes go into a
// hidden temporary file beside the target, are flushed to disk and the file is
// renamed over the target, so the target is always the old or the new content
// and a program killed half-way leaves at most a hidden leftover, which the
// next reading of its folder removes (a symbolic link a copy replaces is made
// the same way). Every file the program reads as a whole
// goes through Read: only a regular file is read, and nothing blocks on a named
// pipe or a device. Plain C++; paths are byte strings.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fs/Fd.h"
#include "fs/FileIdentity.h"

namespace AtomicFile {

// Where bytes go, piece by piece, as they are made.
using ByteSink = std::function<void(std::string_view)>;
using Producer = std::function<void(const ByteSink&)>;

// What a final symbolic link means to a write.
enum class Links {
  WriteThrough,  // a note the user linked: the link stays, its target gets the bytes
  Refuse,        // the settings file: never written through a link (the write fails)
};

struct Options {
  Links links = Links::WriteThrough;
  // False: an existing entry of the name is never replaced (not even by a race).
  bool replace = true;
  // The data reaches the disk before the file takes its name.
  bool flush = true;
  // Permission bits of the new file; an existing file's bits are kept when
  // this is not given, else 0666 less the umask.
  std::optional<mode_t> mode;
};

// Writes a whole file. produce hands the bytes to the sink it is given; if it
// throws, the target is left as it was. A target the user may not write (a
// read-only note) is refused, as is a target that is no regular file. Throws
// CFileException naming path.
void Write(const std::string& path, const Producer& produce, const Options& options = {});
void Write(const std::string& path, std::string_view bytes, const Options& options = {});
// The same inside an open directory; `name` holds no separator. options.links
// has no effect here: a link of that name is replaced, never written through.
// pathForErrors names the target in the exception.
void WriteAt(int dirFd, const std::string& name, const Producer& produce, const Options& options,
             const std::string& pathForErrors);
// A symbolic link holding target, made the same way (the name is the old
// entry or the new link, never neither). Only options.replace counts. Gives
// 0 or the error.
int WriteLinkAt(int dirFd, const std::string& name, const std::string& target, const Options& options);

enum class ReadStatus {
  Ok,
  TooLarge,    // larger than maxBytes: not read
  NotRegular,  // a named pipe, device, socket or directory: not read, never waited on
};
struct ReadResult {
  ReadStatus status = ReadStatus::Ok;
  std::string bytes;
  FileIdentity identity;  // of the file as it was read
  FilePlace place;        // where it was read from
};
// Reads a whole regular file (through a link). Throws CFileException when it
// cannot be opened or read (a missing file among them).
ReadResult Read(const std::string& path, std::size_t maxBytes);
// The same for a reader of many files (the notebook search), with no
// exceptions: a folder is opened once and each file in it by its name, never
// waited on, and into is reused from file to file. A file is read as far as
// it reached when it was opened. False when the file could not be opened or
// read; status tells what was read, identity (when given) the file's state
// as it was opened.
Fd OpenFolder(const std::string& path);
bool ReadInFolder(int dirFd, const std::string& name, std::size_t maxBytes, std::string& into,
                  ReadStatus& status, FileIdentity* identity = nullptr);

// The same for a file already open (read from its start): gives 0 or the
// error; identity, when given, is the file's state as it was read.
int ReadFrom(int fd, std::size_t maxBytes, std::string& into, ReadStatus& status,
             FileIdentity* identity = nullptr);

// A fresh hidden temporary name for a file that is to become `name`.
std::string TemporaryName(std::string_view name);
// Whether a name is one of our temporary files, and the process that made it.
bool IsTemporaryName(std::string_view name, pid_t* writer = nullptr);
// Removes name from dirFd when it is a temporary file of ours left by a process
// that no longer runs. True when it was removed.
bool RemoveIfLeftover(int dirFd, const char* name);

}  // namespace AtomicFile

// The one writer and the one whole-file reader: every file the program writes
// is the old or the new content, never half; links, read-only files and files
// that are no regular files are treated by the rules the notes, the settings
// and the copies share; leftovers of killed writes go when their folder is read.
#include "fs/AtomicFile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <new>
#include <set>
#include <thread>

#include "fs/DirectoryInfo.h"
#include "fs/Exceptions.h"
#include "fs/FileIdentity.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;
using AtomicFile::Links;
using AtomicFile::ReadStatus;

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

AtomicFile::Options Refusing() {
  AtomicFile::Options options;
  options.links = Links::Refuse;
  return options;
}

// A process id that ran and ended.
pid_t EndedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

}  // namespace

TEST(AtomicFileRead, ReadsWholeRegularFilesAndRefusesLargeOnesUnread) {
  TempDir dir;
  const std::string path = dir.Write("n.txt", "0123456789");
  const AtomicFile::ReadResult whole = AtomicFile::Read(path, 10);
  EXPECT_EQ(whole.status, ReadStatus::Ok);
  EXPECT_EQ(whole.bytes, "0123456789");
  EXPECT_EQ(whole.identity, FileIdentity::Of(path));
  const AtomicFile::ReadResult large = AtomicFile::Read(path, 9);
  EXPECT_EQ(large.status, ReadStatus::TooLarge);
  EXPECT_TRUE(large.bytes.empty());
  EXPECT_THROW(AtomicFile::Read(dir / "missing.txt", 10), CFileException);
  EXPECT_EQ(AtomicFile::Read(dir.Path(), 10).status, ReadStatus::NotRegular);
}

// The reader of many files says the same of each, in one buffer passed on
// from file to file: nothing of a longer file before is left in it.
TEST(AtomicFileRead, ReadingIntoOneBufferGivesEachFileAlone) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0644), 0);
  dir.Write("long.txt", std::string(70000, 'x'));
  dir.Write("short.txt", "ab");
  dir.Write("empty.txt", "");
  dir.Write("limit.txt", "0123456789");
  dir.Write("over.txt", "0123456789");
  const struct {
    std::string folder, name;
    std::size_t max;
    bool read;
    ReadStatus status;
    std::string bytes;
  } cases[] = {
      {dir.Path(), "long.txt", 1 << 20, true, ReadStatus::Ok, std::string(70000, 'x')},
      {dir.Path(), "short.txt", 10, true, ReadStatus::Ok, "ab"},
      {dir.Path(), "empty.txt", 10, true, ReadStatus::Ok, ""},
      {dir.Path(), "limit.txt", 10, true, ReadStatus::Ok, "0123456789"},
      {dir.Path(), "over.txt", 9, true, ReadStatus::TooLarge, ""},
      {dir.Path(), "fifo.txt", 10, true, ReadStatus::NotRegular, ""},
      {dir.Path(), ".", 10, true, ReadStatus::NotRegular, ""},
      {"/proc/self", "status", 1 << 20, true, ReadStatus::Ok, "<any>"},  // size 0 until read
      {dir.Path(), "missing.txt", 10, false, ReadStatus::NotRegular, ""},
  };
  std::string buffer = "left over";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + "/" + c.name);
    const Fd folder = AtomicFile::OpenFolder(c.folder);
    ASSERT_TRUE(folder);
    ReadStatus status = ReadStatus::Ok;
    FileIdentity identity;
    EXPECT_EQ(AtomicFile::ReadInFolder(folder.get(), c.name, c.max, buffer, status, &identity), c.read);
    EXPECT_EQ(status, c.status);
    if (c.bytes == "<any>")
      EXPECT_NE(buffer.find("Pid:"), std::string::npos);
    else
      EXPECT_EQ(buffer, c.bytes);
    if (c.read && c.folder == dir.Path()) {
      EXPECT_EQ(identity, FileIdentity::Of(dir / c.name));
    }
  }
  EXPECT_FALSE(AtomicFile::OpenFolder(dir / "long.txt"));
}

// A named pipe would block an open for reading until a writer comes, a device
// never ends: neither is read nor replaced, and nothing waits on them.
TEST(AtomicFileRead, NamedPipesAndDevicesAreNeitherWaitedOnNorReplaced) {
  TempDir dir;
  const std::string fifo = dir / "x.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(AtomicFile::Read(fifo, 1 << 20).status, ReadStatus::NotRegular);
  EXPECT_EQ(AtomicFile::Read("/dev/zero", 1 << 20).status, ReadStatus::NotRegular);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_THROW(AtomicFile::Write(fifo, "text"), CFileException);
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"x.txt"});
}

TEST(AtomicFileWrite, KeepsPermissionsAndWritesThroughTheLinkOfANote) {
  TempDir dir;
  const std::string target = dir.Write("notes/real.txt", "old");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const std::string link = dir / "link.txt";
  ASSERT_EQ(::symlink("notes/real.txt", link.c_str()), 0);

  AtomicFile::Write(link, "new");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(TempDir::Read(target), "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Names(dir / "notes"), std::set<std::string>{"real.txt"});
}

// The settings file: a link (planted by whoever made the notebook) is left
// alone, and so is what it points to.
TEST(AtomicFileWrite, RefusingLinksLeavesTheLinkAndItsTargetAlone) {
  TempDir dir;
  const std::string target = dir.Write("outside/.bashrc", "echo hello\n");
  const std::string link = dir / "notes/Quillery.qli";
  dir.MakeDir("notes");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_THROW(AtomicFile::Write(link, "[Directory]\nSelected=$(touch PWNED)\n", Refusing()),
               CFileException);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(TempDir::Read(target), "echo hello\n");
  // A dangling link is not followed to make its target either.
  const std::string dangling = dir / "notes/other.qli";
  ASSERT_EQ(::symlink((dir / "outside/made").c_str(), dangling.c_str()), 0);
  EXPECT_THROW(AtomicFile::Write(dangling, "x", Refusing()), CFileException);
  EXPECT_FALSE(fs::exists(dir / "outside/made"));
  EXPECT_EQ(Names(dir / "notes"), (std::set<std::string>{"Quillery.qli", "other.qli"}));
}

TEST(AtomicFileWrite, AFailedWriteLeavesTheFileAlone) {
  TempDir dir;
  EXPECT_THROW(AtomicFile::Write(dir / "no/such/dir/n.txt", "x"), CFileException);
  const std::string inReadOnlyFolder = dir.Write("ro/n.txt", "keep");
  const std::string readOnlyNote = dir.Write("locked.txt", "keep too");
  RunUnprivileged(dir.Path(), [&] {
    ASSERT_EQ(::chmod((dir / "ro").c_str(), 0555), 0);
    ASSERT_EQ(::chmod(readOnlyNote.c_str(), 0444), 0);
    EXPECT_THROW(AtomicFile::Write(inReadOnlyFolder, "lost"), CFileException);
    EXPECT_EQ(TempDir::Read(inReadOnlyFolder), "keep");
    // A read-only note in a folder that would let us replace it is not replaced.
    try {
      AtomicFile::Write(readOnlyNote, "lost");
      ADD_FAILURE() << "a read-only note was replaced";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_cause, CFileException::accessDenied);
      EXPECT_EQ(e.m_strFileName, readOnlyNote);
    }
    EXPECT_EQ(TempDir::Read(readOnlyNote), "keep too");
    ASSERT_EQ(::chmod((dir / "ro").c_str(), 0755), 0);
  });
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"ro", "locked.txt"}));
}

// Bytes made while they are written: bytes that fail half-way (out of memory,
// say) leave the file as it was and no temporary file beside it.
TEST(AtomicFileWrite, WritingFromAProducerIsAllOrNothing) {
  TempDir dir;
  const std::string path = dir.Write("n.txt", "old");
  AtomicFile::Write(path, [](const AtomicFile::ByteSink& sink) {
    sink("new ");
    sink("text");
  });
  EXPECT_EQ(TempDir::Read(path), "new text");
  EXPECT_THROW(AtomicFile::Write(path,
                                 [](const AtomicFile::ByteSink& sink) {
                                   sink("half");
                                   throw std::bad_alloc();
                                 }),
               std::bad_alloc);
  EXPECT_EQ(TempDir::Read(path), "new text");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"n.txt"});
}

// The temporary file fits beside a note whose name is as long as a name may be.
TEST(AtomicFileWrite, WritesAFileWithTheLongestNameAndLeavesNothingBeside) {
  TempDir dir;
  const std::string name = std::string(251, 'n') + ".txt";  // 255 bytes
  const std::string path = dir.Write(name, "old");
  AtomicFile::Write(path, "new");
  EXPECT_EQ(TempDir::Read(path), "new");
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{name});
}

TEST(AtomicFileWrite, WithoutReplaceAnExistingEntryStays) {
  TempDir dir;
  const std::string path = dir.Write("n.txt", "first");
  AtomicFile::Options options;
  options.replace = false;
  EXPECT_THROW(AtomicFile::Write(path, "second", options), CFileException);
  EXPECT_EQ(TempDir::Read(path), "first");
  AtomicFile::Write(dir / "fresh.txt", "made", options);
  EXPECT_EQ(TempDir::Read(dir / "fresh.txt"), "made");
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"n.txt", "fresh.txt"}));
}

TEST(AtomicFileTemporary, NamesAreHiddenAndTellTheirWriter) {
  const std::string name = AtomicFile::TemporaryName("note.txt");
  pid_t writer = 0;
  EXPECT_EQ(name.front(), '.');
  ASSERT_TRUE(AtomicFile::IsTemporaryName(name, &writer));
  EXPECT_EQ(writer, ::getpid());
  for (const char* other : {".hidden", ".note.txt.tmp", ".a.quillery-.tmp", ".a.quillery-12-.tmp",
                            ".a.quillery-x-1.tmp", "a.quillery-12-1.tmp", ".quillery-12-1.tmp",
                            ".a.quillery-0-1.tmp"})
    EXPECT_FALSE(AtomicFile::IsTemporaryName(other)) << other;
}

// A save killed half-way leaves its hidden file; the next reading of the folder
// removes it, but never one a running process (this one or another) may still
// be writing, nor a hidden file of the user's.
TEST(AtomicFileTemporary, LeftoversOfEndedProcessesGoWhenTheirFolderIsRead) {
  TempDir dir;
  const std::string dead = ".n.txt.quillery-" + std::to_string(EndedProcess()) + "-3.tmp";
  const std::string own = ".n.txt.quillery-" + std::to_string(::getpid()) + "-0.tmp";
  const std::string running = ".n.txt.quillery-1-0.tmp";  // init runs as long as we do
  for (const std::string& name : {dead, own, running, std::string(".user.tmp")})
    dir.Write(name, "partial");
  dir.Write("n.txt", "whole");
  dir.MakeDir(".quillery-1-1.tmp.d");

  EntryNames names;
  DirectoryInfo(dir.Path()).GetEntryNames(names);
  ASSERT_EQ(names.files.size(), 1u);
  EXPECT_EQ(Names(dir.Path()),
            (std::set<std::string>{own, running, ".user.tmp", "n.txt", ".quillery-1-1.tmp.d"}));
}

// Any difference is a change: a write in the same second, a backup copied
// back with its older time, a file replaced by another of the same size.
TEST(FileIdentityTest, EveryChangeOfTheFileIsSeen) {
  TempDir dir;
  const std::string path = dir.Write("n.txt", "abc");
  const FileIdentity first = FileIdentity::Of(path);
  ASSERT_TRUE(first.exists);
  EXPECT_EQ(FileIdentity::Of(path), first);

  struct timespec times[2] = {{0, UTIME_OMIT}, {first.seconds, first.nanoseconds + 1}};
  if (times[1].tv_nsec >= 1000000000) times[1] = {first.seconds + 1, 0};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_NE(FileIdentity::Of(path), first) << "a change within the same second";

  const FileIdentity later = FileIdentity::Of(path);
  times[1] = {first.seconds - 3600, 0};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_NE(FileIdentity::Of(path), later) << "an older time copied back";

  const FileIdentity before = FileIdentity::Of(path);
  dir.Write("other.txt", "xyz");
  ASSERT_EQ(::rename((dir / "other.txt").c_str(), path.c_str()), 0);
  struct timespec same[2] = {{0, UTIME_OMIT}, {before.seconds, before.nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), same, 0), 0);
  EXPECT_NE(FileIdentity::Of(path), before) << "another file of the same size and time";

  EXPECT_FALSE(FileIdentity::Of(dir / "missing.txt").exists);
}

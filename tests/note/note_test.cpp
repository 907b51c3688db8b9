// The note apart from its widget: read, adopted, written back through the one
// writer with its own format, its state on disk remembered and compared.
#include "note/Note.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "fs/FileIdentity.h"
#include "support/TempDir.h"

namespace {

// Hands a whole text (UTF-8, '\n' between lines) to the writer.
Note::Pieces Text(const std::string& text) {
  return [text](notefile::NoteWriter& writer) { writer.PutUtf8(text); };
}

Note Loaded(const std::string& path) {
  Note note;
  note.Adopt(path, Note::Read(path), false, {});
  return note;
}

}  // namespace

TEST(Note, ReadsAndWritesBackInTheFormatFound) {
  TempDir dir;
  struct {
    const char* name;
    std::string bytes;
    std::string written;  // after "x" is put in front
  } cases[] = {
      {"utf8 crlf", "a\r\nb\r\n", "xa\r\nb\r\n"},
      {"utf8 bom lf", "\xEF\xBB\xBF" "a\nb", "\xEF\xBB\xBFxa\nb"},
      {"cp932", "\x93\x94\x91\xE4\r\n", "x\x93\x94\x91\xE4\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("n.txt", c.bytes);
    const NoteRead read = Note::Read(path);
    ASSERT_EQ(read.outcome, NoteRead::Read);
    Note note;
    note.Adopt(path, read, false, {});
    EXPECT_FALSE(note.ReadOnly());
    EXPECT_EQ(note.Write(path, Text("x" + read.decoded.text)).outcome, Note::WriteResult::Written);
    EXPECT_EQ(TempDir::Read(path), c.written);
    // The note's own write is no change made elsewhere.
    EXPECT_FALSE(note.ChangedOnDisk());
  }
}

TEST(Note, RefusesWhatItCannotWriteFaithfully) {
  TempDir dir;
  const std::string undecodable = dir.Write("u.txt", "ab\xFF\xFE");
  Note note = Loaded(undecodable);
  EXPECT_TRUE(note.ReadOnly());
  EXPECT_EQ(note.Write(undecodable, Text("x")).outcome, Note::WriteResult::ReadOnly);
  EXPECT_EQ(TempDir::Read(undecodable), "ab\xFF\xFE");

  const std::string sjis = dir.Write("s.txt", "\x93\x94\r\n");
  note = Loaded(sjis);
  EXPECT_EQ(note.Write(sjis, Text("\xF0\x9F\x98\x80")).outcome, Note::WriteResult::Unencodable);
  EXPECT_EQ(TempDir::Read(sjis), "\x93\x94\r\n");

  const std::string missing = dir / "gone/n.txt";
  const Note::WriteResult failed = note.Write(missing, Text("x"));
  EXPECT_EQ(failed.outcome, Note::WriteResult::Failed);
  EXPECT_NE(failed.message.find(missing), std::string::npos);

  const std::string fifo = dir / "p.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(Note::Read(fifo).outcome, NoteRead::NotRegular);
}

TEST(Note, TellsChangesOnDiskAndFollowsRenames) {
  TempDir dir;
  const std::string path = dir.Write("Plan/n.txt", "a");
  Note note = Loaded(path);
  EXPECT_FALSE(note.ChangedOnDisk());
  dir.Write("Plan/n.txt", "b");
  FileIdentity now;
  EXPECT_TRUE(note.ChangedOnDisk(&now));
  note.Acknowledge(now);
  EXPECT_FALSE(note.ChangedOnDisk());
  std::filesystem::remove(path);
  EXPECT_FALSE(note.ChangedOnDisk());  // a missing file is no change to reload

  note.Rebase(dir / "plan", "other");  // another folder on Linux
  EXPECT_EQ(note.Path(), path);
  note.Rebase(dir / "Plan", "Renamed");
  EXPECT_EQ(note.Path(), dir / "Renamed/n.txt");
}

TEST(Note, RecoveryBytesAreUtf8WithTheNotesLineEnds) {
  TempDir dir;
  const std::string path = dir.Write("s.txt", "\x93\x94\r\n");
  const Note note = Loaded(path);
  EXPECT_EQ(note.RecoveryBytes(Text("灯\n\xF0\x9F\x98\x80")), "灯\r\n\xF0\x9F\x98\x80");
}

// A save goes where the note was read from: never through a link, or into a
// folder, that took the note's place after it was read; a note the user
// linked keeps being written through its link.
TEST(Note, WritesOnlyWhereItWasRead) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    bool linkedNote;                                  // a.txt is a link to ../target.txt at load
    std::function<void(const TempDir&)> meanwhile;    // done to the notebook before the save
    Note::WriteResult::Outcome outcome;
    const char* aTxt;    // what a.txt reads as afterwards (nullptr: not read, a pipe)
    const char* other;   // what other/secret.txt holds afterwards
  };
  const Case cases[] = {
      {"unchanged", false, [](const TempDir&) {}, Note::WriteResult::Written, "new", "secret"},
      {"deleted: written anew in its folder", false,
       [](const TempDir& d) { fs::remove(d / "nb/a.txt"); }, Note::WriteResult::Written, "new", "secret"},
      {"a link planted in its place", false,
       [](const TempDir& d) {
         fs::remove(d / "nb/a.txt");
         fs::create_symlink(d / "other/secret.txt", d / "nb/a.txt");
       },
       Note::WriteResult::Replaced, "secret", "secret"},
      {"a named pipe in its place", false,
       [](const TempDir& d) {
         fs::remove(d / "nb/a.txt");
         ::mkfifo((d / "nb/a.txt").c_str(), 0600);
       },
       Note::WriteResult::Replaced, nullptr, "secret"},
      {"its folder replaced by a link", false,
       [](const TempDir& d) {
         fs::rename(d / "nb", d / "moved");
         fs::create_symlink(d / "other", d / "nb");
         d.Write("other/a.txt", "theirs");
       },
       Note::WriteResult::Replaced, "theirs", "secret"},
      {"a note the user linked", true, [](const TempDir&) {}, Note::WriteResult::Written, "new", "secret"},
      {"the user's link replaced by another link", true,
       [](const TempDir& d) {
         fs::remove(d / "nb/a.txt");
         fs::create_symlink(d / "other/secret.txt", d / "nb/a.txt");
       },
       Note::WriteResult::Replaced, "secret", "secret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("other/secret.txt", "secret");
    const std::string path = dir / "nb/a.txt";
    if (c.linkedNote) {
      dir.Write("target.txt", "old");
      dir.MakeDir("nb");
      fs::create_symlink("../target.txt", path);
    } else {
      dir.Write("nb/a.txt", "old");
    }
    Note note = Loaded(path);
    c.meanwhile(dir);
    EXPECT_EQ(note.Write(path, Text("new")).outcome, c.outcome);
    if (c.aTxt != nullptr) {
      EXPECT_EQ(TempDir::Read(path), c.aTxt);
    }
    EXPECT_EQ(TempDir::Read(dir / "other/secret.txt"), c.other);
    if (c.linkedNote && c.outcome == Note::WriteResult::Written) {
      EXPECT_TRUE(fs::is_symlink(path)) << "the link stays a link";
      EXPECT_EQ(TempDir::Read(dir / "target.txt"), "new");
    }
  }
}

// Keeping one's text when the file changed (no reload) takes the new file as
// known, but never a link that took the note's place.
TEST(Note, KeepingTheTextBlessesNoPlantedLink) {
  namespace fs = std::filesystem;
  TempDir dir;
  dir.Write("other/secret.txt", "secret");
  const std::string path = dir.Write("nb/a.txt", "old");
  Note note = Loaded(path);

  dir.Write("nb/b.txt", "rewritten");  // another program replaces the file whole
  fs::rename(dir / "nb/b.txt", path);
  FileIdentity now;
  ASSERT_TRUE(note.ChangedOnDisk(&now));
  note.Acknowledge(now);
  EXPECT_EQ(note.Write(path, Text("mine")).outcome, Note::WriteResult::Written);
  EXPECT_EQ(TempDir::Read(path), "mine");

  fs::remove(path);
  fs::create_symlink(dir / "other/secret.txt", path);
  ASSERT_TRUE(note.ChangedOnDisk(&now));
  note.Acknowledge(now);
  EXPECT_EQ(note.Write(path, Text("mine again")).outcome, Note::WriteResult::Replaced);
  EXPECT_EQ(TempDir::Read(dir / "other/secret.txt"), "secret");
}

// A rewrite that puts back the size and the modification time is seen by the
// change time, which no program sets; the program's own rename of the note is
// no change of its text.
TEST(Note, SeesARewriteWithTheOldTimeButNotItsOwnRename) {
  TempDir dir;
  const std::string path = dir.Write("Plan/n.txt", "abc");
  Note note = Loaded(path);
  const FileIdentity loaded = note.Identity().file;
  ::usleep(20000);
  dir.Write("Plan/n.txt", "xyz");
  struct timespec times[2] = {{0, UTIME_OMIT}, {loaded.seconds, loaded.nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  FileIdentity now;
  EXPECT_TRUE(note.ChangedOnDisk(&now));
  note.Acknowledge(now);

  ::usleep(20000);
  const std::string renamed = dir / "Plan/m.txt";
  ASSERT_EQ(::rename(path.c_str(), renamed.c_str()), 0);
  note.Rebase(path, "m.txt");
  EXPECT_EQ(note.Path(), renamed);
  EXPECT_FALSE(note.ChangedOnDisk());
  EXPECT_EQ(note.Write(renamed, Text("moved")).outcome, Note::WriteResult::Written);
  EXPECT_EQ(TempDir::Read(renamed), "moved");
}

// The note apart from its widget: read, adopted, written back through the one
// writer with its own format, its state on disk remembered and compared.
#include "note/Note.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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

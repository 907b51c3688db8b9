// A note's identity: where it lies in its notebook, and what its entry is now
// against what was recorded for it. Unsaved text is bound again only to the
// note's own file (as it was, or written since); a link put in its place,
// another kind of entry, another folder under its folder's name, or a name the
// tree would not show never take it.
#include "note/NoteIdentity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "note/Journal.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

TEST(NotebookPath, RelativeNamesWhatLiesUnderTheRoot) {
  struct Case {
    const char* root;
    const char* path;
    const char* relative;  // nullptr: not under the root
  };
  const Case cases[] = {
      {"/home/u/notes", "/home/u/notes/a.txt", "a.txt"},
      {"/home/u/notes/", "/home/u/notes/sub/a.txt", "sub/a.txt"},
      {"/home/u/notes", "/home/u/notes//sub/./", nullptr},
      {"/home/u/notes", "/home/u/notes", ""},
      {"/home/u/notes", "/home/u/notes2/a.txt", nullptr},
      {"/home/u/notes", "/home/u/notes/../.bashrc", nullptr},
      {"/home/u/notes", "/home/u/.bashrc", nullptr},
      {"/", "/etc/passwd", "etc/passwd"},
      {"notes", "notes/a.txt", "a.txt"},
  };
  for (const Case& c : cases) {
    const auto relative = notebook::Relative(c.root, c.path);
    if (c.relative == nullptr)
      EXPECT_FALSE(relative) << c.root << " " << c.path << " gave " << relative.value_or("");
    else
      EXPECT_EQ(relative.value_or("<none>"), c.relative) << c.root << " " << c.path;
  }
  for (const char* shown : {"a.txt", "sub/a.txt", "研究/メモ.txt", ""})
    EXPECT_TRUE(notebook::Shown(shown)) << shown;
  for (const char* hidden : {".git/config", "sub/.hidden.txt", ".txt", "a//b.txt", "sub/", "/a.txt", ".."})
    EXPECT_FALSE(notebook::Shown(hidden)) << hidden;
}

TEST(NotebookIdentity, TheSameFolderByEveryPathAndAfterARename) {
  TempDir dir;
  const std::string root = dir.MakeDir("notes");
  const notebook::Identity first = notebook::Identity::Of(root);
  ASSERT_TRUE(first.Known());
  EXPECT_EQ(first.path, fs::canonical(root).string());
  fs::create_directory_symlink(root, dir / "link");
  EXPECT_TRUE(notebook::Identity::Of(dir / "link").SameFolder(first));
  EXPECT_EQ(notebook::Identity::Of(dir / "link").Key(), first.Key());
  fs::rename(root, dir / "renamed");
  const notebook::Identity renamed = notebook::Identity::Of(dir / "renamed");
  EXPECT_TRUE(renamed.SameFolder(first));
  EXPECT_NE(renamed.path, first.path);
  const std::string other = dir.MakeDir("other");
  EXPECT_FALSE(notebook::Identity::Of(other).SameFolder(first));
  EXPECT_FALSE(notebook::Identity::Of(dir / "missing").Known());
  EXPECT_FALSE(notebook::Identity::Of(dir.Write("file", "x")).Known());
}

namespace {

// A notebook with the note sub/n.txt whose identity was recorded as a box
// records it (read through its name), then changed by `change`.
struct Recorded {
  TempDir dir;
  std::string root = dir.MakeDir("notes");
  std::string note = dir.Write("notes/sub/n.txt", "note\n");
  std::string outside = dir.Write("secret", "not a note\n");

  NoteIdentity Record(bool withPlace = true) const {
    NoteIdentity id = NoteIdentity::OfFile(note);
    id.Name(notebook::Identity::Of(root), root, note);
    if (!withPlace) id.place = {};  // as a journal of the first format records it
    return id;
  }
};

void Replace(const std::string& path, const std::function<void(const std::string&)>& make) {
  fs::remove(path);
  make(path);
}

}  // namespace

TEST(NoteStanding, WhatANotesEntryIsNowAgainstItsRecord) {
  struct Case {
    const char* name;
    std::function<void(Recorded&)> change;
    Standing withPlace;     // against a record of the note's entry
    Standing withoutPlace;  // against a record of its file alone
  };
  const Case cases[] = {
      {"as it was", [](Recorded&) {}, Standing::Same, Standing::Same},
      {"rewritten by another program",
       [](Recorded& r) {
         const std::string temp = r.dir / "notes/sub/.tmp";
         r.dir.Write("notes/sub/.tmp", "rewritten\n");
         fs::rename(temp, r.note);
       },
       Standing::Changed, Standing::Changed},
      {"deleted", [](Recorded& r) { fs::remove(r.note); }, Standing::Missing, Standing::Missing},
      {"its folder deleted", [](Recorded& r) { fs::remove_all(r.dir / "notes/sub"); }, Standing::Missing,
       Standing::Missing},
      {"a link to another file put in its place",
       [](Recorded& r) { Replace(r.note, [&](const std::string& p) { fs::create_symlink(r.outside, p); }); },
       Standing::Replaced, Standing::Replaced},
      {"a dangling link put in its place",
       [](Recorded& r) { Replace(r.note, [&](const std::string& p) { fs::create_symlink(r.dir / "nothing", p); }); },
       Standing::Replaced, Standing::Replaced},
      {"a folder put in its place",
       [](Recorded& r) { Replace(r.note, [](const std::string& p) { fs::create_directory(p); }); },
       Standing::Replaced, Standing::Replaced},
      {"a named pipe put in its place",
       [](Recorded& r) { Replace(r.note, [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }); },
       Standing::Replaced, Standing::Replaced},
      {"its folder swapped for a link to another folder holding the name",
       [](Recorded& r) {
         r.dir.Write("elsewhere/n.txt", "note\n");
         fs::rename(r.dir / "notes/sub", r.dir / "old-sub");
         fs::create_directory_symlink(r.dir / "elsewhere", r.dir / "notes/sub");
       },
       Standing::Replaced, Standing::Changed},
  };
  for (const Case& c : cases) {
    for (const bool withPlace : {true, false}) {
      Recorded r;
      const NoteIdentity recorded = r.Record(withPlace);
      c.change(r);
      NoteIdentity found;
      const Standing standing = StandingOf(recorded, r.root, &found);
      EXPECT_EQ(int(standing), int(withPlace ? c.withPlace : c.withoutPlace))
          << c.name << (withPlace ? "" : " (record of the file alone)");
      if (standing == Standing::Missing && fs::exists(r.dir / "notes/sub")) {
        EXPECT_TRUE(found.place.known) << c.name;
      }
    }
  }
}

TEST(NoteStanding, TheUsersOwnLinkIsFollowedAndOnlyIt) {
  Recorded r;
  const std::string target = r.dir.Write("kept/real.txt", "kept\n");
  fs::remove(r.note);
  fs::create_symlink(target, r.note);
  const NoteIdentity recorded = r.Record();
  ASSERT_EQ(recorded.Kind(), EntryKind::Link);
  EXPECT_EQ(StandingOf(recorded, r.root), Standing::Same);
  // Its target written since: still the user's link, still the note.
  const std::string temp = r.dir.Write("kept/.tmp", "changed\n");
  fs::rename(temp, target);
  EXPECT_EQ(StandingOf(recorded, r.root), Standing::Changed);
  // Another link of the same name, even to the same file, is not the one
  // the note was.
  fs::remove(r.note);
  fs::create_symlink(r.outside, r.note);
  EXPECT_EQ(StandingOf(recorded, r.root), Standing::Replaced);
}

TEST(NoteStanding, ANoteTheTreeWouldNotShowIsOutside) {
  Recorded r;
  NoteIdentity recorded = r.Record();
  EXPECT_TRUE(recorded.inside);
  EXPECT_EQ(recorded.folder, "sub");
  EXPECT_EQ(recorded.entry, "n.txt");
  EXPECT_EQ(recorded.PathUnder(r.root), r.note);
  // The same note under the notebook's name of now.
  EXPECT_EQ(recorded.PathUnder(r.dir / "renamed"), r.dir / "renamed/sub/n.txt");
  for (const char* folder : {".git", "sub/.hidden", ".."}) {
    NoteIdentity hidden = recorded;
    hidden.folder = folder;
    EXPECT_EQ(StandingOf(hidden, r.root), Standing::Outside) << folder;
  }
  NoteIdentity outside;
  outside.Name(notebook::Identity::Of(r.root), r.root, r.outside);
  EXPECT_FALSE(outside.inside);
  EXPECT_EQ(StandingOf(outside, r.root), Standing::Outside);
}

// The identity goes into a journal's header and comes back whole; a journal of
// the first format gives the file alone.
TEST(NoteIdentityInJournals, TheHeaderCarriesTheWholeIdentity) {
  Recorded r;
  journal::Header h;
  h.started = 42;
  h.note = r.Record();
  h.note.digestKnown = true;
  h.note.digest = digest::Sha256Of("note\n");
  fs::remove(r.note);
  fs::create_symlink(r.outside, r.note);
  h.note.place = FilePlace::Of(r.note);  // a link, with its target
  h.notePath = r.note;
  const std::string base = "note\n";
  h.digest = digest::Sha256Of(base);
  const journal::Journal j = journal::Parse(journal::EncodeHeader(h, base.size()) + base);
  ASSERT_EQ(j.status, journal::Journal::Status::Ok);
  EXPECT_EQ(j.header.note, h.note);
  EXPECT_EQ(j.header.note.place.linkTarget, r.outside);
  EXPECT_EQ(j.header.notePath, r.note);
}

// The one primitive every writer of a file of the program's own goes through,
// and the open files and folders around it: a temporary file is hidden beside
// its final name until kept, never takes the place of an entry it may not
// replace, leaves nothing when discarded or dropped, and can be locked before
// anyone sees it; an open folder keeps meaning the folder it opened.
#include "fs/OpenFile.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace stdfs = std::filesystem;

namespace {

std::vector<std::string> Listed(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : stdfs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(TempFile, IsHiddenUntilKeptUnderItsName) {
  TempDir dir;
  const fs::OpenFolder folder = fs::OpenFolder::Open(dir.Path(), true);
  ASSERT_TRUE(folder);
  int err = -1;
  fs::TempFile temp = fs::TempFile::Create(folder, "note.txt", 0600, false, &err);
  ASSERT_TRUE(temp) << err;
  ASSERT_EQ(temp.Write("first "), 0);
  ASSERT_EQ(temp.Write("second"), 0);
  EXPECT_EQ(temp.Size(), 12u);
  const std::vector<std::string> during = Listed(dir.Path());
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].front(), '.');
  ASSERT_EQ(temp.Flush(), 0);
  ASSERT_EQ(temp.Keep("note.txt", false), 0);
  EXPECT_EQ(Listed(dir.Path()), std::vector<std::string>{"note.txt"});
  EXPECT_EQ(TempDir::Read(dir / "note.txt"), "first second");
  EXPECT_EQ(stdfs::status(dir / "note.txt").permissions() & stdfs::perms::all, stdfs::perms::owner_read | stdfs::perms::owner_write);
  // Kept, it stays when the object goes.
  temp = fs::TempFile();
  EXPECT_EQ(TempDir::Read(dir / "note.txt"), "first second");
}

TEST(TempFile, NeverTakesAPlaceItMayNotReplaceAndLeavesNothingBehind) {
  TempDir dir;
  dir.Write("note.txt", "old");
  const fs::OpenFolder folder = fs::OpenFolder::Open(dir.Path(), true);
  {
    int err = -1;
    fs::TempFile temp = fs::TempFile::Create(folder, "note.txt", 0600, false, &err);
    ASSERT_EQ(temp.Write("new"), 0);
    EXPECT_EQ(temp.Keep("note.txt", false), EEXIST);
    EXPECT_EQ(TempDir::Read(dir / "note.txt"), "old");
  }
  // Neither kept nor discarded: gone with the object.
  EXPECT_EQ(Listed(dir.Path()), std::vector<std::string>{"note.txt"});
  {
    int err = -1;
    fs::TempFile temp = fs::TempFile::Create(folder, "note.txt", 0600, false, &err);
    ASSERT_EQ(temp.Write("new"), 0);
    temp.Discard();
    EXPECT_EQ(temp.Keep("note.txt", true), EINVAL);
  }
  EXPECT_EQ(Listed(dir.Path()), std::vector<std::string>{"note.txt"});
  int err = -1;
  fs::TempFile temp = fs::TempFile::Create(folder, "note.txt", 0600, false, &err);
  ASSERT_EQ(temp.Write("new"), 0);
  ASSERT_EQ(temp.Keep("note.txt", true), 0);
  EXPECT_EQ(TempDir::Read(dir / "note.txt"), "new");
}

TEST(TempFile, IsLockedBeforeAnyoneSeesIt) {
  TempDir dir;
  const fs::OpenFolder folder = fs::OpenFolder::Open(dir.Path(), true);
  int err = -1;
  fs::TempFile temp = fs::TempFile::Create(folder, "j.journal", 0600, true, &err);
  ASSERT_TRUE(temp) << err;
  ASSERT_EQ(temp.Keep("j.journal", false), 0);
  const fs::OpenFile kept = temp.Release();
  // Another process finds it held.
  const pid_t child = ::fork();
  if (child == 0) {
    const fs::OpenFile other = fs::OpenFile::ForReading(dir / "j.journal", true);
    ::_exit(other && other.TryLock(fs::Lock::Shared) == EWOULDBLOCK ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(kept);
}

TEST(OpenFolder, NamesAreLookedUpInTheFolderItOpened) {
  TempDir dir;
  dir.Write("notes/a.txt", "a");
  const fs::OpenFolder folder = fs::OpenFolder::Open(dir / "notes", true);
  ASSERT_TRUE(folder);
  // The folder swapped for a link elsewhere: what was opened is what is used.
  stdfs::rename(dir / "notes", dir / "moved");
  dir.Write("elsewhere/a.txt", "elsewhere");
  stdfs::create_directory_symlink(dir / "elsewhere", dir / "notes");
  std::string bytes;
  const fs::OpenFile file = folder.OpenFileAt("a.txt", true);
  ASSERT_TRUE(file);
  ASSERT_EQ(file.ReadAll(100, bytes), 0);
  EXPECT_EQ(bytes, "a");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(folder.Rename("a.txt", "b.txt", false), 0);
  EXPECT_TRUE(stdfs::exists(dir / "moved/b.txt"));
  int err = 0;
  EXPECT_FALSE(fs::OpenFolder::Open(dir / "notes", true, &err));
  EXPECT_TRUE(err == ELOOP || err == ENOTDIR) << err;
  EXPECT_EQ(fs::RealPath(dir / "notes"), stdfs::canonical(dir / "elsewhere").string());
  EXPECT_EQ(fs::RealPath(dir / "missing"), "");
}

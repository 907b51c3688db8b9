/*
 * Checks how one directory level is listed: entries are split into directories and files, either
 * as arrays of objects or as spans into one shared name buffer. Arrays are walked with First,
 * HasCurrent and Next or with a range loop. A cursor with no entry to show returns an item whose
 * full name is "error", so HasCurrent has to be asked before an item is used. FullNames does this
 * walk and gives the other tests sets that ignore order.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "fs/DirectoryInfo.h"
#include "support/TempDir.h"

namespace {

// Takes the array by value because the walk moves its cursor, and so that the result of GetFiles()
// can be passed directly.
template <class Array>
std::set<std::string> FullNames(Array array) {
  std::set<std::string> names;
  // HasCurrent is asked after each step, so the "error" item ends the loop and does not enter the
  // set.
  for (auto item = array.First(); array.HasCurrent(); item = array.Next())
    names.insert(item.FullName());
  return names;
}

TEST(Listing, SplitsDirectoriesFromFilesAndSkipsDotNames) {
  TempDir dir;
  dir.MakeDir("folder");
  dir.MakeDir("other folder");
  dir.MakeDir(".config");
  dir.Write("a.txt", "a");
  dir.Write("image.png", "");
  dir.Write(".memo.txt", "hidden");
  dir.Write("folder/inner.txt", "not at this level");

  const DirectoryInfo info(dir.Path());
  const std::set<std::string> directories{dir / "folder", dir / "other folder"};
  const std::set<std::string> files{dir / "a.txt", dir / "image.png"};
  EXPECT_EQ(FullNames(info.GetDirectories()), directories);
  EXPECT_EQ(FullNames(info.GetFiles()), files);

  DirectoryInfoArray both_dirs;
  FileInfoArray both_files;
  info.GetEntries(both_dirs, both_files);
  EXPECT_EQ(FullNames(both_dirs), directories);
  EXPECT_EQ(FullNames(both_files), files);

  // The names-only form of the same pass.
  EntryNames names;
  // Old text in the buffer must be dropped. The final size is 6 + 12 + 5 + 9 = 32 bytes, which
  // also means that nothing separates the names.
  names.buffer = "left over";
  info.GetEntryNames(names);
  std::set<std::string> listedDirs, listedFiles;
  // A span is only a position in the buffer. Name turns it into a bare name, which needs the
  // folder in front to compare with full paths.
  for (const auto& span : names.directories) listedDirs.insert(dir / std::string(names.Name(span)));
  for (const auto& span : names.files) listedFiles.insert(dir / std::string(names.Name(span)));
  EXPECT_EQ(listedDirs, directories);
  EXPECT_EQ(listedFiles, files);
  // Nothing left from before: the four names and only them.
  EXPECT_EQ(names.buffer.size(), std::size_t(6 + 12 + 5 + 9));
}

TEST(Listing, EntriesOfAPathWithTrailingSeparatorGetOneSeparator) {
  TempDir dir;
  dir.MakeDir("sub");
  dir.Write("a.txt", "a");
  const DirectoryInfo info(dir.Path() + "/");
  EXPECT_EQ(info.FullName(), dir.Path() + "/");  // kept as given
  EXPECT_EQ(FullNames(info.GetFiles()), std::set<std::string>{dir / "a.txt"});
  EXPECT_EQ(FullNames(info.GetDirectories()), std::set<std::string>{dir / "sub"});
}

TEST(Listing, EmptyMissingOrFileGivesTheSentinel) {
  TempDir dir;
  dir.MakeDir("empty");
  const std::string file = dir.Write("plain.txt", "x");
  // The four paths are an empty folder, a missing one, a file and an empty string. None raises,
  // and a caller cannot tell them apart by the result.
  for (const std::string& path : {dir / "empty", dir / "missing", file, std::string()}) {
    SCOPED_TRACE(path);
    DirectoryInfoArray directories;
    FileInfoArray files;
    DirectoryInfo(path).GetEntries(directories, files);
    EXPECT_EQ(directories.GetSize(), 0u);
    EXPECT_EQ(files.GetSize(), 0u);
    FileInfoArray listed = DirectoryInfo(path).GetFiles();
    EXPECT_EQ(listed.First().FullName(), "error");
    EXPECT_FALSE(listed.HasCurrent());
    EXPECT_EQ(DirectoryInfo(path).GetDirectories().First().FullName(), "error");
  }
}

TEST(Listing, CursorStaysOnTheSentinelPastTheEnd) {
  TempDir dir;
  dir.Write("only.txt", "");
  FileInfoArray files = DirectoryInfo(dir.Path()).GetFiles();
  EXPECT_EQ(files.First().FullName(), dir / "only.txt");
  EXPECT_TRUE(files.HasCurrent());
  EXPECT_EQ(files.Next().FullName(), "error");
  EXPECT_FALSE(files.HasCurrent());
  EXPECT_EQ(files.Next().FullName(), "error");
  EXPECT_FALSE(files.HasCurrent());
  // First starts over even after the cursor has run past the end.
  EXPECT_EQ(files.First().FullName(), dir / "only.txt");
}

TEST(Listing, NamesAndExtensions) {
  TempDir dir;
  dir.MakeDir("notes.d");
  dir.Write("memo.TXT", "");
  dir.Write("README", "");
  dir.Write("a.b c", "");
  FileInfoArray files = DirectoryInfo(dir.Path()).GetFiles();
  std::set<std::pair<std::string, std::string>> seen;
  for (const FileInfo& f : files) seen.insert({f.Name(), f.Extension()});
  // The extension keeps its dot and its case. In "a.b c" a space follows the dot's letter, and
  // such a tail does not count as an extension.
  const std::set<std::pair<std::string, std::string>> expected{
      {"memo.TXT", ".TXT"}, {"README", ""}, {"a.b c", ""}};
  EXPECT_EQ(seen, expected);
  DirectoryInfoArray dirs = DirectoryInfo(dir.Path()).GetDirectories();
  // Stops the test before dirs[0] is read from an array that might be empty.
  ASSERT_EQ(dirs.GetSize(), 1u);
  EXPECT_EQ(dirs[0].Name(), "notes.d");
}

// A link is listed as what it points to, as the user sees it; a dangling link
// is a file, so it stays visible and can be deleted.
TEST(Listing, SymbolicLinksAreListedByTheirTarget) {
  TempDir dir;
  dir.MakeDir("real");
  dir.Write("real.txt", "");
  // Relative targets are resolved from the folder that holds the link, not from the working
  // directory of the process.
  ASSERT_EQ(symlink("real", (dir / "dirlink").c_str()), 0);
  ASSERT_EQ(symlink("real.txt", (dir / "filelink.txt").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir / "dangling.txt").c_str()), 0);
  DirectoryInfoArray directories;
  FileInfoArray files;
  DirectoryInfo(dir.Path()).GetEntries(directories, files);
  EXPECT_EQ(FullNames(directories), (std::set<std::string>{dir / "real", dir / "dirlink"}));
  EXPECT_EQ(FullNames(files), (std::set<std::string>{dir / "real.txt", dir / "filelink.txt",
                                                     dir / "dangling.txt"}));
}

}  // namespace

// A directory swapped for a symbolic link to somewhere outside the notebook
// while a recursive delete or copy walks it: the walk never follows the link,
// and nothing outside is touched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "fs/FileOps.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root))
    entries.insert(e.path().lexically_relative(root).string() + "=" +
                   (fs::is_directory(fs::symlink_status(e.path())) ? "dir"
                                                                    : TempDir::Read(e.path())));
  return entries;
}

// outside: the user's other files, which must survive everything.
void MakeOutside(const TempDir& outside) {
  outside.Write("keep.txt", "keep");
  outside.Write("deep/keep2.txt", "keep2");
}

// notes/victim holds a/ (a1, a2), b/ (b1) and top.txt.
void MakeVictim(const TempDir& notes) {
  notes.Write("victim/a/a1.txt", "1");
  notes.Write("victim/a/a2.txt", "2");
  notes.Write("victim/b/b1.txt", "3");
  notes.Write("victim/top.txt", "t");
}

// Replaces the directory at path with a link to target (the directory goes
// aside, inside the notebook, as another program would move it).
void SwapForLink(const std::string& path, const std::string& target) {
  ASSERT_EQ(::rename(path.c_str(), (path + ".aside").c_str()), 0);
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
}

struct SwapCase {
  const char* when;  // the entry whose progress call triggers the swap
  const char* swap;  // what is swapped, relative to the notebook
};

void PrintTo(const SwapCase& c, std::ostream* os) {
  *os << c.swap << " swapped at " << c.when;
}

class DeleteWithSwap : public testing::TestWithParam<SwapCase> {};

TEST_P(DeleteWithSwap, NothingOutsideIsTouched) {
  TempDir notes, outside;
  MakeOutside(outside);
  MakeVictim(notes);
  // Links that were there from the start, pointing out of the notebook.
  ASSERT_EQ(::symlink(outside.Path().c_str(), (notes / "victim/out").c_str()), 0);
  ASSERT_EQ(::symlink((outside / "keep.txt").c_str(), (notes / "victim/a/out.txt").c_str()),
            0);
  const auto before = Tree(outside.Path());
  bool swapped = false;
  Directory::Delete(notes / "victim", true, [&](std::string_view name) {
    if (!swapped && name == GetParam().when) {
      swapped = true;
      SwapForLink(notes / GetParam().swap, outside.Path());
    }
  });
  EXPECT_TRUE(swapped);
  EXPECT_EQ(Tree(outside.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, DeleteWithSwap,
    testing::Values(SwapCase{"a", "victim/a"},         // the next folder to enter
                    SwapCase{"b", "victim/b"},         // a later one
                    SwapCase{"a1.txt", "victim/a"},    // the folder being emptied
                    SwapCase{"a1.txt", "victim"}),     // the folder being deleted
    [](const testing::TestParamInfo<SwapCase>& info) { return "case" + std::to_string(info.index); });

TEST(CopyWithSwap, NothingOutsideIsReadIntoTheCopyNorWritten) {
  TempDir notes, outside;
  MakeOutside(outside);
  MakeVictim(notes);
  notes.MakeDir("copy");
  const auto before = Tree(outside.Path());
  bool swapped = false;
  Directory::CopyContents(notes / "victim", notes / "copy", [&](std::string_view name) {
    if (!swapped && name == "b") {
      swapped = true;
      SwapForLink(notes / "victim/b", outside.Path());
    }
  });
  EXPECT_TRUE(swapped);
  EXPECT_EQ(Tree(outside.Path()), before);
  // What is copied of b is at most the link itself, never the outside's files.
  EXPECT_FALSE(fs::exists(notes / "copy/b/keep.txt"));
  EXPECT_FALSE(fs::exists(notes / "copy/b/deep"));
}

}  // namespace

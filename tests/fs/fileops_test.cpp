/*
 * Runs the file and directory operations on real trees and checks what is left on disk. A typical
 * test builds a tree in a TempDir, makes one call, and compares contents, modes or the full set of
 * names from Tree, which also exposes stray temporary files. Failures surface in different ways:
 * deleting raises CFileException, creating, copying and moving a file stay quiet, and CopyContents
 * returns a list of failures. Tests that rely on permission bits run through RunUnprivileged,
 * because root is not bound by them.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "fs/Exceptions.h"
#include "fs/FileOps.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

namespace {

namespace fs = std::filesystem;

// Every entry below a directory, dot-names included, as relative paths; links
// are not followed.
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> entries;
  // Without an error_code argument the iterator throws if root cannot be opened, so the directory
  // must exist. The set makes the order of the listing irrelevant.
  for (const auto& e : fs::recursive_directory_iterator(root))
    entries.insert(e.path().lexically_relative(root).string());
  return entries;
}

// symlink_status looks at the link itself; fs::status would follow it and never report a link.
bool IsLink(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }

// Keeps the permission, setuid, setgid and sticky bits and drops the file type. It follows links,
// and if stat fails the test is marked failed and 0 comes back from the zeroed struct.
mode_t Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(Exists, ExactlyOneForAnEntryNeitherForOddPaths) {
  TempDir dir;
  const std::string file = dir.Write("a.txt", "x");
  const std::string folder = dir.MakeDir("folder");
  struct Case {
    std::string path;
    bool directory, file;
  };
  // The NUL row would be found as a file if the path were passed on as a C string, because that
  // ends at the NUL and leaves the name of the real file. The last row has a single name of
  // PATH_MAX bytes, too long for any entry.
  const Case cases[] = {
      {file, false, true},
      {folder, true, false},
      {dir / "missing", false, false},
      {folder + "/", false, false},  // the exact name with a separator names no entry
      {file + "/", false, false},
      {"/", false, false},
      {"", false, false},
      {file + std::string(1, '\0') + "x", false, false},  // never cut at a NUL
      {dir / std::string(PATH_MAX, 'n'), false, false},
  };
  for (const Case& c : cases) {
    // Cut to 200 bytes, since one path is longer than PATH_MAX.
    SCOPED_TRACE(c.path.substr(0, 200));
    EXPECT_EQ(Directory::Exists(c.path), c.directory);
    EXPECT_EQ(File::Exists(c.path), c.file);
  }
  // The system's limit applies, not the old 260 bytes.
  std::string deep = dir.Path();
  while (deep.size() < 300) deep += "/" + std::string(40, 'd');
  // Each component has 40 bytes, well within the usual limit for one name, so only the length of
  // the whole path is tested. Steps of 41 bytes end it between 300 and 340.
  fs::create_directories(deep);
  EXPECT_TRUE(Directory::Exists(deep));
}

TEST(CreateDirectory, MakesOneLevelOnly) {
  TempDir dir;
  Directory::CreateDirectory(dir / "one");
  EXPECT_TRUE(Directory::Exists(dir / "one"));
  // Nothing raises and the missing parent is not made, so a caller that needs a deeper path has to
  // create it level by level.
  Directory::CreateDirectory(dir / "missing/two");
  EXPECT_FALSE(Directory::Exists(dir / "missing"));
  Directory::CreateDirectory(dir / "one");  // already there: quiet
  EXPECT_TRUE(Directory::Exists(dir / "one"));
}

TEST(FileCreate, MakesAnEmptyFileOrEmptiesOne) {
  TempDir dir;
  const std::string existing = dir.Write("doc.txt", "old text");
  File::Create(existing);
  EXPECT_EQ(TempDir::Read(existing), "");
  File::Create(dir / "new.txt");
  EXPECT_EQ(TempDir::Read(dir / "new.txt"), "");
  File::Create(dir / "missing/new.txt");  // quiet
  EXPECT_FALSE(File::Exists(dir / "missing/new.txt"));
}

TEST(FileCopy, OverwriteDecidesWhetherATargetIsReplaced) {
  TempDir dir;
  const std::string src = dir.Write("src.txt", "new content");
  const std::string kept = dir.Write("kept.txt", "old");
  const std::string replaced = dir.Write("replaced.txt", "old");
  // The refusal to overwrite raises nothing; the untouched content is what shows it.
  File::Copy(src, kept, false);
  EXPECT_EQ(TempDir::Read(kept), "old");
  File::Copy(src, replaced, true);
  EXPECT_EQ(TempDir::Read(replaced), "new content");
  File::Copy(src, dir / "fresh.txt", false);
  EXPECT_EQ(TempDir::Read(dir / "fresh.txt"), "new content");
  // No temporary file is left behind.
  EXPECT_EQ(Tree(dir.Path()),
            (std::set<std::string>{"src.txt", "kept.txt", "replaced.txt", "fresh.txt"}));
}

TEST(FileCopy, KeepsPermissionBits) {
  TempDir dir;
  const std::string src = dir.Write("script.sh", "#!/bin/sh\n");
  // 0750 has execute bits and shuts out others, which a newly created file would not get by
  // default, so a match means the mode came from the source.
  ASSERT_EQ(chmod(src.c_str(), 0750), 0);
  File::Copy(src, dir / "copy.sh", true);
  EXPECT_EQ(Mode(dir / "copy.sh"), 0750u);
}

TEST(FileCopy, AFailedCopyLeavesNothing) {
  TempDir dir;
  const std::string src = dir.Write("src.txt", "content");
  dir.MakeDir("taken");
  // Four failures in turn: the source is missing, a directory holds the target name, the source is
  // a directory, and the parent of the target is missing. None raises, and the comparison of the
  // whole tree would also show a half-written target.
  File::Copy(dir / "missing.txt", dir / "out.txt", true);
  File::Copy(src, dir / "taken", true);  // a directory of that name
  File::Copy(dir.Path(), dir / "dir-copy", true);  // a directory is no file to copy
  File::Copy(src, dir / "no/such/dir.txt", true);
  EXPECT_EQ(Tree(dir.Path()), (std::set<std::string>{"src.txt", "taken"}));
}

TEST(FileMove, FileOntoFileReplacesIt) {
  TempDir dir;
  const std::string src = dir.Write("a.txt", "moved");
  const std::string dst = dir.Write("b.txt", "replaced");
  // Unlike Copy, Move takes no overwrite flag: an existing file at the target is replaced.
  File::Move(src, dst);
  EXPECT_FALSE(File::Exists(src));
  EXPECT_EQ(TempDir::Read(dst), "moved");
}

TEST(FileMove, FolderNeverReplacesAnExistingName) {
  TempDir dir;
  dir.Write("src/inner.txt", "x");
  dir.MakeDir("emptytarget");
  dir.Write("filetarget", "file");
  // The target is empty on purpose: rename() replaces an empty directory without complaint, so a
  // bare rename would pass a full target's test and fail this one.
  Directory::Move(dir / "src", dir / "emptytarget");
  // File::Move also accepts a folder as its source and has to keep the same rule.
  File::Move(dir / "src", dir / "filetarget");
  EXPECT_TRUE(File::Exists(dir / "src/inner.txt"));
  EXPECT_TRUE(Directory::Exists(dir / "emptytarget"));
  EXPECT_FALSE(File::Exists(dir / "emptytarget/inner.txt"));
  EXPECT_EQ(TempDir::Read(dir / "filetarget"), "file");
  // A free name is a plain rename.
  Directory::Move(dir / "src", dir / "renamed");
  EXPECT_FALSE(Directory::Exists(dir / "src"));
  EXPECT_EQ(TempDir::Read(dir / "renamed/inner.txt"), "x");
  // A file is not moved onto a folder.
  const std::string file = dir.Write("f.txt", "f");
  File::Move(file, dir / "renamed");
  EXPECT_TRUE(File::Exists(file));
}

// Another file system: the shared-memory mount where Linux has one.
TEST(FileMove, AcrossFileSystemsCopiesThenDeletes) {
  TempDir dir;
  std::string other = "/dev/shm/quillery-move-XXXXXX";
  struct stat here {}, there {};
  // The order matters: mkdtemp comes last, so a directory is made only once the mount exists and
  // its device number differs, and a skipped test leaves nothing there. mkdtemp writes the final
  // name into the string in place.
  if (stat("/dev/shm", &there) != 0 || stat(dir.Path().c_str(), &here) != 0 ||
      here.st_dev == there.st_dev || mkdtemp(other.data()) == nullptr)
    GTEST_SKIP() << "no second file system to move to";
  const std::string src = dir.Write("a.txt", "travels");
  ASSERT_EQ(chmod(src.c_str(), 0640), 0);
  const std::string dst = other + "/a.txt";
  {
    // The target exists beforehand with another mode, so the 0640 below shows both that it was
    // replaced and that the mode travelled with the content.
    const int fd = creat(dst.c_str(), 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  File::Move(src, dst);
  EXPECT_FALSE(File::Exists(src));
  EXPECT_EQ(TempDir::Read(dst), "travels");
  EXPECT_EQ(Mode(dst), 0640u);
  // A folder is not moved to another file system; it stays where it was.
  dir.Write("folder/b.txt", "b");
  // rename() cannot cross file systems. A file gets the copy and delete instead, a folder does
  // not, and the refusal is quiet.
  Directory::Move(dir / "folder", other + "/folder");
  EXPECT_TRUE(File::Exists(dir / "folder/b.txt"));
  EXPECT_FALSE(Directory::Exists(other + "/folder"));
  std::error_code ec;
  // This directory lies outside the TempDir, so it is removed by hand; with an error_code a failed
  // removal does not throw.
  fs::remove_all(other, ec);
}

TEST(FileDelete, RaisesWithCauseAndFileName) {
  TempDir dir;
  const std::string file = dir.Write("a.txt", "x");
  File::Delete(file);
  EXPECT_FALSE(File::Exists(file));
  try {
    File::Delete(file);
    FAIL() << "deleting a missing file must raise";
  } catch (const CFileException& e) {
    // The exception keeps both the general cause and the exact errno, because several errno values
    // share one cause.
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_lOsError, ENOENT);
    EXPECT_EQ(e.m_strFileName, file);
    EXPECT_EQ(e.GetErrorMessage(), file + " was not found.");
  }
  // A directory is no file: denied, and it stays.
  const std::string folder = dir.MakeDir("folder");
  try {
    // For a directory, unlink gives EISDIR on Linux and EPERM by POSIX. The table in the next test
    // maps both to cause 5, whose message is the "denied" one.
    File::Delete(folder);
    FAIL() << "deleting a directory as a file must raise";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    EXPECT_EQ(e.GetErrorMessage(), "Access to " + folder + " was denied.");
  }
  EXPECT_TRUE(Directory::Exists(folder));
}

TEST(Exceptions, CausesAndMessages) {
  // Pairs of errno and cause. The causes are plain numbers, so reordering the enum would fail
  // here. EAGAIN and EXDEV have no cause of their own and fall to 1, the unknown error.
  const std::pair<int, int> table[] = {
      {0, 0},        {ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EINVAL, 3},
      {EMFILE, 4},   {ENFILE, 4}, {EACCES, 5},  {EPERM, 5},        {EROFS, 5},
      {EEXIST, 5},   {EISDIR, 5}, {EIO, 10},    {EBUSY, 11},       {ENOSPC, 13},
      {EAGAIN, 1},   {EXDEV, 1},
  };
  for (const auto& [err, cause] : table)
    EXPECT_EQ(CFileException::CauseFromErrno(err), cause) << "errno " << err;

  EXPECT_EQ(CFileException::MessageFor(5, ""), "Access to an unnamed file was denied.");
  EXPECT_EQ(CFileException::MessageFor(9, "x"), "Seek failed on x");
  EXPECT_EQ(CFileException::MessageFor(0, "x"), "No error occurred.");
  EXPECT_EQ(CFileException::MessageFor(1, "a%1b"),
            "An unknown error occurred while accessing a%1b.");  // the name is not rescanned
  // A number that matches no cause gets the text of cause 1 instead of an empty message.
  EXPECT_EQ(CFileException::MessageFor(77, "x"), "An unknown error occurred while accessing x.");
  const CFileException e(CFileException::diskFull, ENOSPC, "n.txt");
  EXPECT_EQ(e.GetErrorMessage(), "Disk full while accessing n.txt.");
  EXPECT_STREQ(e.what(), "Disk full while accessing n.txt.");
  EXPECT_EQ(CMemoryException().GetErrorMessage(), "Out of memory.");
}

TEST(DirectoryDelete, RemovesAWholeTree) {
  TempDir dir;
  dir.Write("top/a.txt", "a");
  dir.Write("top/sub/b.txt", "b");
  dir.Write("top/sub/deeper/c", "c");
  dir.MakeDir("top/empty");
  Directory::Delete(dir / "top", true);
  EXPECT_FALSE(Directory::Exists(dir / "top"));
  // Not recursive: only an empty directory goes.
  dir.Write("full/a.txt", "a");
  Directory::Delete(dir / "full", false);
  EXPECT_TRUE(File::Exists(dir / "full/a.txt"));
  Directory::Delete(dir / "missing", true);  // quiet
}

TEST(DirectoryDelete, DotFileKeepsItsFolder) {
  TempDir dir;
  dir.Write("top/folder/.memo", "kept");
  dir.Write("top/folder/gone.txt", "");
  dir.Write("top/other/gone.txt", "");
  // A dot file is skipped, not deleted, so its folder is not empty and stays, and so does each
  // folder above it. The sibling "other" held only an ordinary file and goes completely. None of
  // this raises.
  Directory::Delete(dir / "top", true);
  EXPECT_EQ(Tree(dir.Path()), (std::set<std::string>{"top", "top/folder", "top/folder/.memo"}));
}

TEST(DirectoryDelete, StopsAtAFileItMayNotDelete) {
  TempDir dir;
  // Subdirectories come before files: ro/inner is emptied, ro/f.txt raises,
  // and top/after.txt, a file of the level above, is never reached.
  dir.Write("top/ro/inner/a.txt", "a");
  dir.Write("top/ro/f.txt", "f");
  dir.Write("top/after.txt", "after");
  RunUnprivileged(dir.Path(), [&] {
    // Removing an entry needs write permission on the folder that holds it, not on the entry. With
    // top/ro at 0555, f.txt and inner cannot be removed, while a.txt can, because inner itself is
    // still writable.
    ASSERT_EQ(chmod((dir / "top/ro").c_str(), 0555), 0);
    try {
      Directory::Delete(dir / "top", true);
      FAIL() << "expected a CFileException";
    } catch (const CFileException& e) {
      EXPECT_EQ(e.m_cause, CFileException::accessDenied);
      EXPECT_EQ(e.GetErrorMessage(), "Access to " + (dir / "top/ro/f.txt") + " was denied.");
    }
    // Gives write permission back; without it a user bound by permission bits could not clear this
    // folder afterwards.
    chmod((dir / "top/ro").c_str(), 0755);
    // inner is empty but still there: failing to remove a folder is quiet, and only the file f.txt
    // raised.
    EXPECT_EQ(Tree(dir.Path()), (std::set<std::string>{"top", "top/ro", "top/ro/inner",
                                                       "top/ro/f.txt", "top/after.txt"}));
  });
}

TEST(CopyContents, CopiesTheTreeAndReplacesFiles) {
  TempDir dir;
  dir.Write("src/a.txt", "new a");
  dir.Write("src/.hidden", "not copied");
  dir.Write("src/.dotdir/x", "not copied");
  dir.Write("src/sub/b.txt", "b");
  dir.Write("src/sub/deeper/c.txt", "c");
  dir.Write("dst/a.txt", "old a");
  dir.Write("dst/sub/existing.txt", "stays");
  ASSERT_EQ(chmod((dir / "src/sub/b.txt").c_str(), 0600), 0);
  Directory::CopyContents(dir / "src", dir / "dst");
  // The copy merges. existing.txt, which only the target had, stays beside the new files, a.txt is
  // replaced, and the dot names of the source are absent at both kinds, file and folder.
  EXPECT_EQ(Tree(dir / "dst"), (std::set<std::string>{"a.txt", "sub", "sub/b.txt",
                                                      "sub/existing.txt", "sub/deeper",
                                                      "sub/deeper/c.txt"}));
  EXPECT_EQ(TempDir::Read(dir / "dst/a.txt"), "new a");
  EXPECT_EQ(TempDir::Read(dir / "dst/sub/deeper/c.txt"), "c");
  EXPECT_EQ(Mode(dir / "dst/sub/b.txt"), 0600u);
}

TEST(CopyContents, SkipsASubfolderWhoseNameIsTakenByAFile) {
  TempDir dir;
  dir.Write("src/clash/lost.txt", "x");
  dir.Write("src/clash/deeper/lost2.txt", "x");
  dir.Write("src/fine/copied.txt", "y");
  dir.Write("src/top.txt", "z");
  dir.Write("dst/clash", "a file");
  // The clash drops the whole subfolder, lost2.txt further down included, but not its siblings:
  // fine and top.txt are still copied.
  Directory::CopyContents(dir / "src", dir / "dst");
  EXPECT_EQ(Tree(dir / "dst"),
            (std::set<std::string>{"clash", "fine", "fine/copied.txt", "top.txt"}));
  EXPECT_EQ(TempDir::Read(dir / "dst/clash"), "a file");
}

TEST(CopyContents, NeedsBothDirectories) {
  TempDir dir;
  dir.Write("src/a.txt", "a");
  // The target must exist already; it is not created, and the call does not raise.
  Directory::CopyContents(dir / "src", dir / "missing");
  EXPECT_FALSE(Directory::Exists(dir / "missing"));
  dir.MakeDir("dst");
  Directory::CopyContents(dir / "nosrc", dir / "dst");
  Directory::CopyContents(dir / "src", dir / "dst/");  // the exact name only
  EXPECT_TRUE(Tree(dir / "dst").empty());
}

TEST(CopyContents, ATargetInsideTheSourceIsNotCopiedIntoItself) {
  TempDir dir;
  dir.Write("src/a.txt", "a");
  dir.MakeDir("src/copy");
  // The target is itself an entry of the source. Descending into it would copy the output into
  // copy/copy and on from there, so the expected tree holds copy/a.txt and no second copy.
  Directory::CopyContents(dir / "src", dir / "src/copy");
  EXPECT_EQ(Tree(dir / "src"), (std::set<std::string>{"a.txt", "copy", "copy/a.txt"}));
}

// A tree with links that lead out of it, to a folder and to a file whose
// contents must never be touched or copied.
struct LinkedTree {
  TempDir dir;
  std::string outside, tree;
  // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
  // allow.
  LinkedTree() {
    outside = dir.Write("outside/keep.txt", "precious");
    dir.Write("outside/sub/deep.txt", "precious too");
    tree = dir.MakeDir("tree");
    dir.Write("tree/own.txt", "own");
    dir.MakeDir("tree/folder");
    // The links hold absolute paths, so a copy of one in another folder still leads to the same
    // place.
    EXPECT_EQ(symlink((dir / "outside").c_str(), (dir / "tree/folder/dirlink").c_str()), 0);
    EXPECT_EQ(symlink((dir / "outside/keep.txt").c_str(), (dir / "tree/filelink.txt").c_str()),
              0);
  }
  std::set<std::string> Outside() const { return Tree(dir / "outside"); }
};

// The names Outside() must give after each operation. A missing name means something was deleted
// through a link, an extra one that something was written through it. Contents need their own
// check.
const std::set<std::string> kOutside{"keep.txt", "sub", "sub/deep.txt"};

TEST(SymbolicLinks, DeleteRemovesLinksNotTheirTargets) {
  LinkedTree t;
  Directory::Delete(t.tree, true);
  // Looks at the entry without following it, so a link left at this path would also count as
  // existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(t.tree)));
  EXPECT_EQ(t.Outside(), kOutside);
  EXPECT_EQ(TempDir::Read(t.dir / "outside/keep.txt"), "precious");
}

TEST(SymbolicLinks, DeletingALinkedFolderRemovesOnlyTheLink) {
  LinkedTree t;
  const std::string link = t.dir / "tree/folder/dirlink";
  // Here the link is the starting point of the deletion, not an entry met on the way, so the check
  // for links has to cover the root too.
  Directory::Delete(link, true);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_EQ(t.Outside(), kOutside);
  // Named with a trailing separator, the link is still not followed.
  ASSERT_EQ(symlink((t.dir / "outside").c_str(), link.c_str()), 0);
  // With a trailing separator the system resolves the link to its target, so a plain walk would
  // empty the outside folder. Only the outside is checked here, not whether the link remains.
  Directory::Delete(link + "/", true);
  EXPECT_EQ(t.Outside(), kOutside);
}

TEST(SymbolicLinks, CopyContentsCopiesLinksAsLinks) {
  LinkedTree t;
  const std::string dst = t.dir.MakeDir("dst");
  Directory::CopyContents(t.tree, dst);
  EXPECT_TRUE(IsLink(dst + "/folder/dirlink"));
  EXPECT_TRUE(IsLink(dst + "/filelink.txt"));
  EXPECT_EQ(fs::read_symlink(dst + "/folder/dirlink"), fs::path(t.dir / "outside"));
  EXPECT_EQ(TempDir::Read(dst + "/own.txt"), "own");
  EXPECT_EQ(t.Outside(), kOutside);
  // Copying again replaces the file link in place, still as a link.
  Directory::CopyContents(t.tree, dst);
  // On the second pass the target already holds the link. Opening it for writing would overwrite
  // keep.txt, so the entry itself has to be replaced.
  EXPECT_TRUE(IsLink(dst + "/filelink.txt"));
  EXPECT_EQ(TempDir::Read(t.dir / "outside/keep.txt"), "precious");
  EXPECT_EQ(Tree(dst), (std::set<std::string>{"own.txt", "folder", "folder/dirlink",
                                              "filelink.txt"}));
}

TEST(SymbolicLinks, CopyContentsDoesNotWriteThroughALinkInTheTarget) {
  LinkedTree t;
  const std::string dst = t.dir.MakeDir("dst");
  // The target's "folder" is a link out of the tree; the source's folder is real.
  t.dir.Write("tree/folder/new.txt", "would leak");
  ASSERT_EQ(symlink((t.dir / "outside").c_str(), (dst + "/folder").c_str()), 0);
  Directory::CopyContents(t.tree, dst);
  // Had the link been taken for the existing subfolder, new.txt would now appear outside. The
  // source folder is skipped, and the link in the target stays.
  EXPECT_EQ(t.Outside(), kOutside);
  EXPECT_TRUE(IsLink(dst + "/folder"));
}

}  // namespace

TEST(Progress, DeleteAndCopyTellEveryEntryTheyHandle) {
  TempDir dir;
  dir.Write("src/a.txt", "a");
  dir.Write("src/sub/b.txt", "b");
  dir.MakeDir("dst");
  // A multiset, so an entry reported twice would show. The view is copied into a string and need
  // not outlive the call.
  std::multiset<std::string> copied;
  Directory::CopyContents(dir / "src", dir / "dst",
                          [&](std::string_view name) { copied.emplace(name); });
  // Names arrive without their folder: b.txt, not sub/b.txt.
  EXPECT_EQ(copied, (std::multiset<std::string>{"a.txt", "sub", "b.txt"}));
  std::multiset<std::string> deleted;
  Directory::Delete(dir / "dst", true, [&](std::string_view name) { deleted.emplace(name); });
  // The root is deleted as well but not reported, which is why both sets match.
  EXPECT_EQ(deleted, copied);
  EXPECT_FALSE(Directory::Exists(dir / "dst"));
}

// The data folder of a user with no HOME is their home as the system knows it,
// never a folder under /tmp that anyone could have made first; and a folder of
// ours in it is used only when it is a real folder of the user's.
TEST(DataFolder, ComesFromTheAccountAndIsTheUsersOwn) {
  // Keeps unset apart from set but empty, so that the end of the test can restore either state.
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  } saved[] = {{"XDG_DATA_HOME", "", false}, {"HOME", "", false}};
  // The value is copied into a string because later setenv or unsetenv calls may invalidate the
  // pointer from getenv.
  for (Saved& s : saved)
    if (const char* v = std::getenv(s.name)) s = {s.name, v, true};

  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  const std::string fromAccount = Directory::DataHome();
  EXPECT_TRUE(fromAccount.ends_with("/.local/share")) << fromAccount;
  EXPECT_FALSE(fromAccount.starts_with("/tmp")) << fromAccount;

  TempDir data, elsewhere;
  ::setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
  EXPECT_EQ(Directory::DataHome(), data.Path());
  // Creates both levels, quillery and recovered, and returns the full path; an empty string means
  // the folder was refused.
  const std::string own = Directory::OwnDataFolder("quillery/recovered");
  EXPECT_EQ(own, data / "quillery/recovered");
  struct stat st {};
  // lstat describes the entry itself, so a link here could not pass with the mode of its target.
  ASSERT_EQ(::lstat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A link in our place, at either level, is never used.
  ASSERT_EQ(::rmdir(own.c_str()), 0);
  // First the last level is a link, while quillery above it is still a real folder.
  ASSERT_EQ(::symlink(elsewhere.Path().c_str(), own.c_str()), 0);
  EXPECT_EQ(Directory::OwnDataFolder("quillery/recovered"), "");
  EXPECT_EQ(Directory::OwnDataFolder("quillery/../x"), "");
  ASSERT_EQ(::unlink(own.c_str()), 0);
  std::filesystem::remove_all(data / "quillery");
  // Now the upper level is the link. An empty result alone would not do: the check on elsewhere
  // shows that nothing was created through it before the refusal.
  ASSERT_EQ(::symlink(elsewhere.Path().c_str(), (data / "quillery").c_str()), 0);
  EXPECT_EQ(Directory::OwnDataFolder("quillery/recovered"), "");
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "recovered"));
  ASSERT_EQ(::unlink((data / "quillery").c_str()), 0);
  // Another user's folder there.
  if (::geteuid() == 0) {
    // Only root can give a folder to another owner, so this case runs only as root.
    ASSERT_EQ(::mkdir((data / "quillery").c_str(), 0777), 0);
    ASSERT_EQ(::chown((data / "quillery").c_str(), 65534, 65534), 0);
    EXPECT_EQ(Directory::OwnDataFolder("quillery/recovered"), "");
  }

  // The environment belongs to the whole process, so a leftover value would reach tests that run
  // later.
  for (const Saved& s : saved) {
    if (s.set)
      ::setenv(s.name, s.value.c_str(), 1);
    else
      ::unsetenv(s.name);
  }
}

// A folder copy that fails names the file that failed, on the side that
// failed: the target that refused (read-only, no room), or the source that
// could not be read.
TEST(CopyContents, NamesTheFileOnTheSideThatFailed) {
  TempDir dir;
  dir.Write("src/ro.txt", "new");
  dir.Write("src/secret.txt", "hidden");
  dir.Write("src/big.txt", std::string(64 * 1024, 'b'));
  dir.Write("dst/ro.txt", "old");
  // Replacing a file by rename needs write permission on its folder only, so the file's own
  // read-only mode has to be respected for this copy to fail.
  ASSERT_EQ(::chmod((dir / "dst/ro.txt").c_str(), 0444), 0);
  ASSERT_EQ(::chmod((dir / "src/secret.txt").c_str(), 0), 0);
  RunUnprivileged(dir.Path(), [&] {
    std::vector<Directory::CopyFailure> failures;
    {
      // At 64 KiB big.txt exceeds the 16 KiB limit and the other files do not. The inner block
      // keeps the limit object alive for the copy only.
      FileSizeLimit full(16 * 1024);  // the target's disk takes no more than this
      failures = Directory::CopyContents(dir / "src", dir / "dst");
    }
    std::set<std::string> named;
    for (const auto& f : failures) named.insert(f.path);
    // All three are named, so one failure does not stop the rest. The refused and the oversized
    // file carry the target path, the unreadable one its source path.
    EXPECT_EQ(named, (std::set<std::string>{dir / "dst/ro.txt", dir / "src/secret.txt",
                                            dir / "dst/big.txt"}));
    EXPECT_EQ(TempDir::Read(dir / "dst/ro.txt"), "old");
  });
}

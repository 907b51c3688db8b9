#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>

#include "fs/Trash.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct stat Lstat(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) st.st_ino = 0;
  return st;
}

bool Gone(const std::string& path) { return Lstat(path).st_ino == 0; }

// The Path line of an information file.
std::string PathKey(const std::string& infoPath) {
  const std::string text = TempDir::Read(infoPath);
  const std::size_t start = text.find("\nPath=");
  if (text.rfind("[Trash Info]\n", 0) != 0 || start == std::string::npos) return "<bad: " + text + ">";
  return text.substr(start + 6, text.find('\n', start + 1) - start - 6);
}

// A folder on another file system than the test's temporary folders, or empty.
std::string OtherDevice() {
  TempDir probe;
  for (const char* candidate : {"/dev/shm", "/run/user"}) {
    struct stat a {}, b {};
    if (stat(candidate, &a) == 0 && stat(probe.Path().c_str(), &b) == 0 && a.st_dev != b.st_dev &&
        access(candidate, W_OK) == 0)
      return candidate;
  }
  return {};
}

TEST(TrashEncodePath, EscapesAllButUnreservedBytesAndSlashes) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"/notes/a-b_c.~txt", "/notes/a-b_c.~txt"},
      {"/notes/a b.txt", "/notes/a%20b.txt"},
      {"/100%/#?&=+", "/100%25/%23%3F%26%3D%2B"},
      {"/メモ", "/%E3%83%A1%E3%83%A2"},
      {std::string("/\xff\x01\n"), "/%FF%01%0A"},
  };
  for (const auto& c : cases) EXPECT_EQ(Trash::EncodePath(c.in), c.out) << c.in;
}

// The home trash is made where missing, the entry renamed into files/ with
// its information file; a second entry of the same name keeps the first.
TEST(TrashHome, MovesEntriesInWithTheirInformationAndNeverOverwrites) {
  TempDir notes, data;
  const Trash::Places places{data / "share/Trash", false};
  notes.Write("a.txt", "first");
  notes.Write("folder/.hidden", "kept");
  ASSERT_EQ(symlink("/nonexistent/target", (notes / "dangling").c_str()), 0);
  const ino_t firstInode = Lstat(notes / "a.txt").st_ino;

  const Trash::Result first = Trash::MoveToTrash(notes / "a.txt", places);
  ASSERT_EQ(first.outcome, Trash::Outcome::Trashed) << first.error;
  EXPECT_EQ(first.trashedPath, data / "share/Trash/files/a.txt");
  EXPECT_EQ(first.infoPath, data / "share/Trash/info/a.txt.trashinfo");
  EXPECT_EQ(Lstat(first.trashedPath).st_ino, firstInode);
  EXPECT_EQ(PathKey(first.infoPath), notes / "a.txt");
  EXPECT_EQ(Lstat(data / "share/Trash").st_mode & 0777, 0700u);
  EXPECT_TRUE(Gone(notes / "a.txt"));

  notes.Write("a.txt", "second");
  const Trash::Result second = Trash::MoveToTrash(notes / "a.txt", places);
  ASSERT_EQ(second.outcome, Trash::Outcome::Trashed);
  EXPECT_EQ(second.trashedPath, data / "share/Trash/files/a.2.txt");
  EXPECT_EQ(TempDir::Read(first.trashedPath), "first");
  EXPECT_EQ(TempDir::Read(second.trashedPath), "second");
  EXPECT_EQ(PathKey(second.infoPath), notes / "a.txt");

  // A folder goes whole, hidden entries and all; a link goes as the link,
  // even one whose target is missing.
  for (const char* name : {"folder", "dangling"}) {
    const Trash::Result r = Trash::MoveToTrash(notes / name, places);
    ASSERT_EQ(r.outcome, Trash::Outcome::Trashed) << name;
    EXPECT_TRUE(Gone(notes / name));
  }
  EXPECT_EQ(TempDir::Read(data / "share/Trash/files/folder/.hidden"), "kept");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(data / "share/Trash/files/dangling")));
  EXPECT_EQ(fs::read_symlink(data / "share/Trash/files/dangling"), "/nonexistent/target");
}

TEST(TrashHome, ALongNameIsShortenedInTheTrashButKeptInItsInformation) {
  TempDir notes, data;
  const Trash::Places places{data / "Trash", false};
  // 83 three-byte characters: 249 bytes, too long for a name with ".trashinfo".
  std::string name;
  for (int i = 0; i < 83; ++i) name += "あ";
  name += ".txt";
  notes.Write(name, "long");
  const Trash::Result r = Trash::MoveToTrash(notes / name, places);
  ASSERT_EQ(r.outcome, Trash::Outcome::Trashed) << r.error;
  const std::string trashedName = fs::path(r.infoPath).filename().string();
  EXPECT_LE(trashedName.size(), std::size_t{NAME_MAX});
  EXPECT_EQ(trashedName.substr(trashedName.size() - 14), ".txt.trashinfo");
  EXPECT_EQ((trashedName.size() - 14) % 3, 0u);  // never cut inside a character
  EXPECT_EQ(TempDir::Read(r.trashedPath), "long");
  EXPECT_EQ(PathKey(r.infoPath), Trash::EncodePath(notes / name));
}

TEST(TrashFailures, NothingChangesAndNoInformationIsLeft) {
  TempDir notes, data;
  const Trash::Places places{data / "Trash", false};
  EXPECT_EQ(Trash::MoveToTrash(notes / "missing.txt", places).outcome, Trash::Outcome::Failed);
  EXPECT_EQ(Trash::MoveToTrash("relative.txt", places).error, EINVAL);

  // A folder cannot go into a trash inside itself.
  notes.Write("inner/n.txt", "n");
  const Trash::Result into = Trash::MoveToTrash(notes / "inner", {notes / "inner/Trash", false});
  EXPECT_EQ(into.outcome, Trash::Outcome::Failed);
  EXPECT_EQ(into.error, EINVAL);
  EXPECT_EQ(TempDir::Read(notes / "inner/n.txt"), "n");
  EXPECT_TRUE(fs::is_empty(notes / "inner/Trash/info"));

  // No trash at all: told, nothing touched.
  notes.Write("b.txt", "b");
  const Trash::Result none = Trash::MoveToTrash(notes / "b.txt", {"", false});
  EXPECT_EQ(none.outcome, Trash::Outcome::NoTrash);
  EXPECT_EQ(TempDir::Read(notes / "b.txt"), "b");
}

// The home trash on another file system is no trash for the entry; its
// volume's own trash is, named from the volume's top.
TEST(TrashVolume, AnotherFileSystemUsesTheTrashAtTheTopOfItsVolume) {
  const std::string other = OtherDevice();
  if (other.empty()) GTEST_SKIP() << "no second file system to write to";
  TempDir data;
  const std::string notes = other + "/quillery-trash-test-" + std::to_string(getpid());
  fs::create_directories(notes);
  const std::string uid = std::to_string(geteuid());
  const std::string volumeTrash = other + "/.Trash-" + uid;
  const bool madeTrash = !fs::exists(volumeTrash);
  {
    std::FILE* f = std::fopen((notes + "/v.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("volume", f);
    std::fclose(f);
  }

  const Trash::Result homeOnly = Trash::MoveToTrash(notes + "/v.txt", {data / "Trash", false});
  EXPECT_EQ(homeOnly.outcome, Trash::Outcome::NoTrash);
  EXPECT_TRUE(!Gone(notes + "/v.txt"));

  const Trash::Result r = Trash::MoveToTrash(notes + "/v.txt", {data / "Trash", true});
  ASSERT_EQ(r.outcome, Trash::Outcome::Trashed) << r.error;
  EXPECT_EQ(fs::path(r.trashedPath).parent_path().parent_path(), volumeTrash);
  EXPECT_EQ(Lstat(volumeTrash).st_mode & 0777, 0700u);
  // Relative to the top of the volume, whatever folder the test runs from.
  const std::string top = fs::path(volumeTrash).parent_path().string();
  EXPECT_EQ(PathKey(r.infoPath), Trash::EncodePath((notes + "/v.txt").substr(top.size() + 1)));
  EXPECT_EQ(TempDir::Read(r.trashedPath), "volume");
  EXPECT_TRUE(Gone(data / "Trash"));  // the home trash was not made for nothing

  fs::remove(r.trashedPath);
  fs::remove(r.infoPath);
  fs::remove_all(notes);
  if (madeTrash) fs::remove_all(volumeTrash);
}

}  // namespace

// The history of saves: a git repository per notebook in the program's data
// folder, written and read by the Store, fed by the Recorder's worker, and
// readable by git itself. Each test has its own notebook and history folder
// in a temporary folder.
#include "note/History.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "fs/AtomicFile.h"
#include "fs/Fd.h"
#include "fs/FileIdentity.h"
#include "note/HistoryDiff.h"
#include "note/HistoryRecorder.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using history::Action;
using history::Store;
using history::Version;

// A notebook and a private history folder beside it.
struct Fixture {
  TempDir dir;
  std::string notebook = dir.MakeDir("notebook");
  std::string historyFolder = [this] {
    const std::string folder = dir.MakeDir("data/quillery/history");
    chmod(folder.c_str(), 0700);
    return folder;
  }();

  std::unique_ptr<Store> Open() const {
    std::string error;
    auto store = Store::Open(historyFolder, notebook, &error);
    EXPECT_NE(store, nullptr) << error;
    return store;
  }
};

// About 100 KB of lines (some 1,900); version n has one line of its own.
std::string Note100K(int version) {
  std::string text;
  for (int i = 0; text.size() < 100 * 1024; ++i) {
    text += "第" + std::to_string(i) + "行 灯台守の日記。the sea was calm";
    if (i == version % 1500) text += " -- changed in version " + std::to_string(version);
    text += "\r\n";
  }
  return text;
}

std::vector<Action> Actions(const std::vector<Version>& versions) {
  std::vector<Action> actions;
  for (const Version& v : versions) actions.push_back(v.action);
  return actions;
}

// Runs git with these arguments (no shell); its exit status and output.
struct GitRun {
  int status = -1;
  std::string output;
};
GitRun Git(const std::vector<std::string>& args) {
  GitRun run;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<std::string> argv = {"git"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "git", &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned == 0) {
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
      run.output.append(buffer, static_cast<std::size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(pipeFds[0]);
  return run;
}

bool HaveGit() { return Git({"--version"}).status == 0; }

// What a folder takes on disk, as du counts it (blocks of files and folders).
std::uintmax_t DiskUsage(const std::string& folder) {
  std::uintmax_t bytes = 0;
  struct stat st {};
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (lstat(entry.path().c_str(), &st) == 0) bytes += static_cast<std::uintmax_t>(st.st_blocks) * 512;
  return bytes;
}

std::size_t LooseObjects(const std::string& repo) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(repo + "/objects"))
    if (entry.path().filename().string().size() == 2)
      count += static_cast<std::size_t>(std::distance(fs::directory_iterator(entry.path()), {}));
  return count;
}

std::size_t Packs(const std::string& repo) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(repo + "/objects/pack"))
    count += entry.path().extension() == ".pack";
  return count;
}

}  // namespace

// ---------------------------------------------------------------- the store

TEST(HistoryStore, IsABareRepositoryOfItsOwnNamedByTheNotebook) {
  // SHA-256 of "abc" (FIPS 180-2's first example), cut to 32 digits.
  EXPECT_EQ(Store::RepositoryName("abc"), "ba7816bf8f01cfea414140de5dae2223.git");
  Fixture f;
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  const std::string real = fs::canonical(f.notebook).string();
  EXPECT_EQ(store->RepositoryPath(), f.historyFolder + "/" + Store::RepositoryName(real));
  struct stat st {};
  ASSERT_EQ(lstat(store->RepositoryPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(TempDir::Read(store->RepositoryPath() + "/HEAD"), "ref: refs/heads/main\n");
  EXPECT_NE(TempDir::Read(store->RepositoryPath() + "/description").find(real), std::string::npos);
  EXPECT_NE(TempDir::Read(store->RepositoryPath() + "/config").find("bare = true"),
            std::string::npos);

  ASSERT_TRUE(store->RecordSave("a.txt", "text\r\n", nullptr));
  // The notebook itself is never touched.
  EXPECT_TRUE(fs::is_empty(f.notebook));
  // The same notebook reached through a link has the same history.
  fs::create_directory_symlink(f.notebook, f.dir / "link");
  std::string error;
  auto again = Store::Open(f.historyFolder, f.dir / "link", &error);
  ASSERT_NE(again, nullptr) << error;
  EXPECT_EQ(again->RepositoryPath(), store->RepositoryPath());
  EXPECT_EQ(again->Versions("a.txt").size(), 1u);
  // Nothing but the repository in the history folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(f.historyFolder), {}), 1);
}

// A notebook is its folder: renamed or moved (on its file system), or reached
// by a second path (a bind mount), it keeps its history; a new folder made
// where it was gets a history of its own.
TEST(HistoryStore, FollowsTheNotebooksFolderNotItsPath) {
  Fixture f;
  std::string firstRepository;
  {
    auto store = f.Open();
    ASSERT_NE(store, nullptr);
    firstRepository = store->RepositoryPath();
    ASSERT_TRUE(store->RecordSave("a.txt", "text\r\n", nullptr));
  }
  const std::string renamed = f.dir / "renamed";
  fs::rename(f.notebook, renamed);
  std::string error;
  auto followed = Store::Open(f.historyFolder, renamed, &error);
  ASSERT_NE(followed, nullptr) << error;
  EXPECT_EQ(followed->RepositoryPath(), firstRepository);
  EXPECT_EQ(followed->Versions("a.txt").size(), 1u);
  // Its description names where the notebook lies now.
  EXPECT_NE(TempDir::Read(firstRepository + "/description").find(fs::canonical(renamed).string()),
            std::string::npos);

  // Another folder where the notebook was: another notebook, another history.
  fs::create_directory(f.notebook);
  auto other = Store::Open(f.historyFolder, f.notebook, &error);
  ASSERT_NE(other, nullptr) << error;
  EXPECT_NE(other->RepositoryPath(), firstRepository);
  EXPECT_TRUE(other->Versions("a.txt").empty());
  ASSERT_TRUE(other->RecordSave("b.txt", "other\r\n", nullptr));
  // And each keeps to its own from then on.
  auto again = Store::Open(f.historyFolder, renamed, &error);
  ASSERT_NE(again, nullptr) << error;
  EXPECT_EQ(again->RepositoryPath(), firstRepository);
  EXPECT_TRUE(again->Versions("b.txt").empty());

  const std::string mounted = f.dir.MakeDir("mounted");
  if (::mount(renamed.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
  auto bound = Store::Open(f.historyFolder, mounted, &error);
  ::umount2(mounted.c_str(), MNT_DETACH);
  ASSERT_NE(bound, nullptr) << error;
  EXPECT_EQ(bound->RepositoryPath(), firstRepository);
}

TEST(HistoryStore, GivesEveryVersionBackByteForByte) {
  Fixture f;
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  std::string large(16u << 20, '\0');
  std::mt19937 random(7);
  for (char& c : large) c = static_cast<char>("abc \r\n\x82\xA0"[random() % 8]);
  const struct {
    const char* path;
    std::string bytes;
  } cases[] = {
      {"crlf.txt", "one\r\ntwo\r\n"},
      {"フォルダー/メモ.txt", "\x93\xfa\x96\x7b\x8c\xea\r\n\x95\x5c\r\n"},  // CP932, 0x5C trail byte
      {"a/b/nul.txt", std::string("a\0b\n\0", 5)},
      {"empty.txt", ""},
      {"no line end.txt", "last line"},
      {"large.txt", large},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    ASSERT_TRUE(store->RecordSave(c.path, c.bytes, &error)) << error;
    // The same bytes again make no version.
    ASSERT_TRUE(store->RecordSave(c.path, c.bytes, &error)) << error;
    const auto versions = store->Versions(c.path);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_EQ(versions[0].action, Action::Saved);
    EXPECT_EQ(versions[0].path, c.path);
    EXPECT_EQ(versions[0].size, static_cast<std::int64_t>(c.bytes.size()));
    EXPECT_EQ(store->Read(versions[0].commit, c.path), c.bytes);
  }
  EXPECT_EQ(store->Read(store->Versions("crlf.txt")[0].commit, "missing.txt"), std::nullopt);
  std::string error;
  EXPECT_EQ(store->Read("0123456789012345678901234567890123456789", "crlf.txt", &error),
            std::nullopt);
  EXPECT_FALSE(error.empty());
  // A path outside the notebook is refused, not recorded.
  for (const char* bad : {"", "/abs.txt", "../up.txt", "a//b.txt", "a/./b.txt"}) {
    error.clear();
    EXPECT_FALSE(store->RecordSave(bad, "x", &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(HistoryStore, ListsVersionsNewestFirstWithLinesAddedAndRemoved) {
  Fixture f;
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(store->RecordSave("n.txt", "a\nb\nc\n", nullptr));
  ASSERT_TRUE(store->RecordSave("n.txt", "a\nB\nc\nd\n", nullptr));
  ASSERT_TRUE(store->RecordSave("other.txt", "elsewhere\n", nullptr));
  // Other line ends are other bytes (a version) but no changed line.
  ASSERT_TRUE(store->RecordSave("n.txt", "a\r\nB\r\nc\r\nd", nullptr));

  auto versions = store->Versions("n.txt");
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_EQ(store->Read(versions[0].commit, "n.txt"), "a\r\nB\r\nc\r\nd");
  EXPECT_EQ(store->Read(versions[2].commit, "n.txt"), "a\nb\nc\n");
  const std::pair<std::int64_t, std::int64_t> expected[] = {{0, 0}, {2, 1}, {3, 0}};
  for (std::size_t i = 0; i < versions.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(versions[i].added, expected[i].first);
    EXPECT_EQ(versions[i].removed, expected[i].second);
    EXPECT_GT(versions[i].time, 0);
    if (i > 0) {
      EXPECT_LE(versions[i].time, versions[i - 1].time);
    }
  }
  EXPECT_NE(versions[0].commit, versions[1].commit);

  // Counted a part at a time: the others wait as -1.
  versions = store->Versions("n.txt", 1);
  EXPECT_EQ(versions[0].added, 0);
  EXPECT_EQ(versions[1].added, -1);
  EXPECT_EQ(versions[2].removed, -1);
  ASSERT_TRUE(store->CountLines(versions, 1, 100));
  EXPECT_EQ(versions[1].added, 2);
  EXPECT_EQ(versions[2].added, 3);
  EXPECT_TRUE(store->Versions("never.txt").empty());
}

TEST(HistoryStore, FollowsANoteThroughMovesOfItAndOfItsFolder) {
  Fixture f;
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(store->RecordSave("a.txt", "one\n", nullptr));
  ASSERT_TRUE(store->RecordMove("a.txt", "dir/b.txt", nullptr));
  ASSERT_TRUE(store->RecordSave("dir/b.txt", "one\ntwo\n", nullptr));
  ASSERT_TRUE(store->RecordSave("dir/c.txt", "sibling\n", nullptr));
  ASSERT_TRUE(store->RecordMove("dir", "moved \"dir\"\n", nullptr));  // a name git must quote

  const std::string now = "moved \"dir\"\n/b.txt";
  const auto versions = store->Versions(now);
  ASSERT_EQ(Actions(versions),
            (std::vector<Action>{Action::Moved, Action::Saved, Action::Moved, Action::Saved}));
  const char* paths[] = {now.c_str(), "dir/b.txt", "dir/b.txt", "a.txt"};
  const char* bytes[] = {"one\ntwo\n", "one\ntwo\n", "one\n", "one\n"};
  for (std::size_t i = 0; i < versions.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(versions[i].path, paths[i]);
    EXPECT_EQ(store->Read(versions[i].commit, versions[i].path), bytes[i]);
  }
  EXPECT_EQ(versions[0].added, 0);
  EXPECT_EQ(versions[1].added, 1);
  // The old path's own list ends with where the note went.
  const auto old = store->Versions("a.txt");
  ASSERT_EQ(Actions(old), (std::vector<Action>{Action::Moved, Action::Saved}));
  EXPECT_EQ(old[0].path, "dir/b.txt");
  // Moved away is not deleted.
  EXPECT_TRUE(store->DeletedUnder("").empty());
  // What the history never held does not move.
  ASSERT_TRUE(store->RecordMove("unsaved.txt", "elsewhere.txt", nullptr));
  EXPECT_EQ(store->Versions("moved \"dir\"\n/c.txt").size(), 2u);
  EXPECT_TRUE(store->Versions("elsewhere.txt").empty());
  std::string error;
  EXPECT_FALSE(store->RecordMove("moved \"dir\"\n", "moved \"dir\"\n/inside", &error));
  EXPECT_FALSE(error.empty());
}

TEST(HistoryStore, ANoteAndAFolderMayTakeEachOthersName) {
  // Changed on disk by another program: the note x.txt gave way to a folder
  // of that name, and later the folder to a note again.
  Fixture f;
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  std::string error;
  ASSERT_TRUE(store->RecordSave("x.txt", "a note\n", &error)) << error;
  ASSERT_TRUE(store->RecordSave("x.txt/inner.txt", "in a folder\n", &error)) << error;
  EXPECT_EQ(Actions(store->Versions("x.txt")), (std::vector<Action>{Action::Deleted, Action::Saved}));
  ASSERT_TRUE(store->RecordSave("x.txt", "a note again\n", &error)) << error;
  const auto inner = store->Versions("x.txt/inner.txt");
  ASSERT_EQ(Actions(inner), (std::vector<Action>{Action::Deleted, Action::Saved}));
  EXPECT_EQ(store->Read(inner[1].commit, "x.txt/inner.txt"), "in a folder\n");
  EXPECT_EQ(store->Read(store->Versions("x.txt")[0].commit, "x.txt"), "a note again\n");
}

TEST(HistoryStore, RecordsADeletedNoteAndFolderAsTheyLayThenTheirRemoval) {
  Fixture f;
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(store->RecordSave("n.txt", "saved\n", nullptr));
  ASSERT_TRUE(store->RecordSave("f/x.txt", "x saved\n", nullptr));
  // In the trash: the note changed by another program before its delete, and
  // a folder whose notes were never saved by the program. Only regular notes
  // are read, never through a link, never a hidden one.
  TempDir trash;
  trash.Write("files/n.txt", "changed elsewhere\n");
  trash.Write("files/f/x.txt", "x on disk\n");
  trash.Write("files/f/sub/y.txt", "y\n");
  trash.Write("files/f/.hidden.txt", "hidden\n");
  trash.Write("files/f/picture.png", "png");
  trash.Write("outside/secret.txt", "secret\n");
  fs::create_symlink(trash / "outside/secret.txt", trash / "files/f/link.txt");
  fs::create_directory_symlink(trash / "outside", trash / "files/f/linked");
  ASSERT_EQ(mkfifo((trash / "files/f/pipe.txt").c_str(), 0600), 0);

  std::string error;
  ASSERT_TRUE(store->RecordDelete("n.txt", trash / "files/n.txt", &error)) << error;
  ASSERT_TRUE(store->RecordDelete("f", trash / "files/f", &error)) << error;

  auto versions = store->Versions("n.txt");
  ASSERT_EQ(Actions(versions), (std::vector<Action>{Action::Deleted, Action::Saved, Action::Saved}));
  EXPECT_EQ(store->Read(versions[1].commit, "n.txt"), "changed elsewhere\n");
  EXPECT_EQ(versions[0].removed, 1);
  EXPECT_EQ(Actions(store->Versions("f/sub/y.txt")),
            (std::vector<Action>{Action::Deleted, Action::Saved}));
  for (const char* never : {"f/.hidden.txt", "f/picture.png", "f/link.txt", "f/linked/secret.txt",
                            "f/pipe.txt"})
    EXPECT_TRUE(store->Versions(never).empty()) << never;

  // Listed newest delete first, each with a commit holding its last bytes.
  auto deleted = store->DeletedUnder("");
  std::vector<std::string> paths;
  for (const auto& d : deleted) paths.push_back(d.path);
  std::sort(paths.begin(), paths.begin() + 2);
  ASSERT_EQ(paths, (std::vector<std::string>{"f/sub/y.txt", "f/x.txt", "n.txt"}));
  for (const auto& d : deleted) {
    SCOPED_TRACE(d.path);
    EXPECT_EQ(store->Read(d.lastVersion, d.path),
              d.path == "n.txt" ? "changed elsewhere\n" : d.path == "f/x.txt" ? "x on disk\n" : "y\n");
    EXPECT_EQ(store->Read(d.deletedBy, d.path), std::nullopt);
    EXPECT_GT(d.deletedAt, 0);
  }
  EXPECT_GE(deleted[0].deletedAt, deleted[2].deletedAt);
  ASSERT_EQ(store->DeletedUnder("f/sub").size(), 1u);
  EXPECT_EQ(store->DeletedUnder("f/sub")[0].path, "f/sub/y.txt");

  // A note brought back is no longer a deleted one.
  ASSERT_TRUE(store->RecordSave("f/x.txt", "x on disk\n", nullptr));
  EXPECT_EQ(store->DeletedUnder("f").size(), 1u);

  // A delete for good: the notes recorded first, then the removal alone.
  const std::string kept = f.dir.Write("notebook/g/z.txt", "z\n");
  ASSERT_TRUE(store->RecordCurrent("g", f.notebook + "/g", &error)) << error;
  fs::remove_all(f.notebook + "/g");
  ASSERT_TRUE(store->RecordDelete("g", "", &error)) << error;
  versions = store->Versions("g/z.txt");
  ASSERT_EQ(Actions(versions), (std::vector<Action>{Action::Deleted, Action::Saved}));
  EXPECT_EQ(store->Read(versions[1].commit, "g/z.txt"), "z\n");
}

TEST(HistoryStore, GitItselfReadsTheHistory) {
  if (!HaveGit()) GTEST_SKIP() << "git is not installed: the repository is not checked with it";
  Fixture f;
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(store->RecordSave("メモ.txt", "一\r\n", nullptr));
  ASSERT_TRUE(store->RecordSave("メモ.txt", "一\r\n二\r\n", nullptr));
  ASSERT_TRUE(store->RecordMove("メモ.txt", "f/メモ.txt", nullptr));
  TempDir trash;
  trash.Write("メモ.txt", "一\r\n二\r\n三\r\n");
  ASSERT_TRUE(store->RecordDelete("f/メモ.txt", trash / "メモ.txt", nullptr));

  const std::string gitDir = "--git-dir=" + store->RepositoryPath();
  const GitRun log = Git({gitDir, "-c", "core.quotePath=false", "log", "--no-renames",
                       "--name-status", "--format=%s", "main"});
  ASSERT_EQ(log.status, 0) << log.output;
  EXPECT_EQ(log.output,
            "削除 f/メモ.txt\n\nD\tf/メモ.txt\n"
            "保存 (削除の前) f/メモ.txt\n\nM\tf/メモ.txt\n"
            "移動 メモ.txt → f/メモ.txt\n\nA\tf/メモ.txt\nD\tメモ.txt\n"
            "保存 メモ.txt\n\nM\tメモ.txt\n"
            "保存 メモ.txt\n\nA\tメモ.txt\n");
  // git log -- path shows the deleted version.
  const GitRun deleted = Git({gitDir, "show", "main~1:f/メモ.txt"});
  EXPECT_EQ(deleted.output, "一\r\n二\r\n三\r\n");
  const GitRun fsck = Git({gitDir, "fsck", "--strict", "--no-dangling"});
  EXPECT_EQ(fsck.status, 0) << fsck.output;
  // Packed, it still reads the same.
  ASSERT_TRUE(store->Pack(nullptr));
  EXPECT_EQ(Git({gitDir, "show", "main~1:f/メモ.txt"}).output, "一\r\n二\r\n三\r\n");
  EXPECT_EQ(Git({gitDir, "fsck", "--strict", "--no-dangling"}).status, 0);
}

TEST(HistoryStore, TwoWritersAtOnceLoseNoCommit) {
  Fixture f;
  auto first = f.Open();
  auto second = f.Open();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  constexpr int kSaves = 60;
  std::atomic<int> failures{0};
  const auto writer = [&](Store* store, const std::string& own) {
    for (int i = 0; i < kSaves; ++i) {
      // Each writes its own note and, in turn, one note both write.
      const std::string path = i % 2 == 0 ? own : "shared.txt";
      if (!store->RecordSave(path, own + " " + std::to_string(i) + "\n", nullptr)) ++failures;
    }
  };
  std::thread a(writer, first.get(), "a.txt");
  std::thread b(writer, second.get(), "b.txt");
  a.join();
  b.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(first->Versions("a.txt").size(), std::size_t(kSaves / 2));
  EXPECT_EQ(second->Versions("b.txt").size(), std::size_t(kSaves / 2));
  // Every save of the shared note is one version, whoever wrote it.
  const auto shared = first->Versions("shared.txt");
  std::set<std::string> texts;
  for (const Version& v : shared) texts.insert(*first->Read(v.commit, "shared.txt"));
  EXPECT_EQ(shared.size(), std::size_t(kSaves));
  EXPECT_EQ(texts.size(), std::size_t(kSaves));
}

TEST(HistoryStore, AFullDiskFailsTheRecordAndLeavesTheHistoryReadable) {
  Fixture f;
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(store->RecordSave("a.txt", "before\n", nullptr));
  // Bytes that do not compress: neither they nor a pack holding them fit.
  std::mt19937 random(1);
  const auto noise = [&random] {
    std::string bytes(1u << 20, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  };
  ASSERT_TRUE(store->RecordSave("b.txt", noise(), nullptr));
  const std::string large = noise();
  const std::size_t loose = LooseObjects(store->RepositoryPath());
  {
    // Files of the process may grow to 64 KB: a 1 MB note cannot be written,
    // nor a pack of the history.
    FileSizeLimit limit(64 * 1024);
    std::string error;
    EXPECT_FALSE(store->RecordSave("a.txt", large, &error));
    EXPECT_NE(error.find(store->RepositoryPath()), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(store->Pack(&error));
    EXPECT_FALSE(error.empty());
  }
  // Nothing half-written is taken for history or left behind, nothing was
  // removed for a pack that could not be written.
  EXPECT_EQ(LooseObjects(store->RepositoryPath()), loose);
  EXPECT_TRUE(fs::is_empty(store->RepositoryPath() + "/objects/pack"));
  const auto versions = store->Versions("a.txt");
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(store->Read(versions[0].commit, "a.txt"), "before\n");
  EXPECT_EQ(store->Versions("b.txt").size(), 1u);
  std::string error;
  ASSERT_TRUE(store->RecordSave("a.txt", large, &error)) << error;
  EXPECT_EQ(store->Read(store->Versions("a.txt")[0].commit, "a.txt"), large);
  if (HaveGit()) {
    const GitRun fsck = Git({"--git-dir=" + store->RepositoryPath(), "fsck", "--no-dangling"});
    EXPECT_EQ(fsck.status, 0) << fsck.output;
  }
}

TEST(HistoryStore, RefusesLinksOthersFoldersAndPlacesInsideTheNotebook) {
  Fixture f;
  std::string error;
  // A history folder that is a link.
  fs::create_directory_symlink(f.historyFolder, f.dir / "history link");
  EXPECT_EQ(Store::Open(f.dir / "history link", f.notebook, &error), nullptr);
  EXPECT_NE(error.find("シンボリックリンク"), std::string::npos) << error;

  // A repository that is a link to a real repository elsewhere, or a file.
  const std::string repo =
      f.historyFolder + "/" + Store::RepositoryName(fs::canonical(f.notebook).string());
  {
    TempDir elsewhere;
    const std::string other = elsewhere.MakeDir("notebook");
    const std::string otherHistory = elsewhere.MakeDir("history");
    auto real = Store::Open(otherHistory, other, &error);
    ASSERT_NE(real, nullptr) << error;
    fs::create_directory_symlink(real->RepositoryPath(), repo);
    error.clear();
    EXPECT_EQ(Store::Open(f.historyFolder, f.notebook, &error), nullptr);
    EXPECT_NE(error.find("シンボリックリンク"), std::string::npos) << error;
    fs::remove(repo);
  }
  f.dir.Write("data/quillery/history/" + Store::RepositoryName(fs::canonical(f.notebook).string()),
              "a file");
  error.clear();
  EXPECT_EQ(Store::Open(f.historyFolder, f.notebook, &error), nullptr);
  EXPECT_FALSE(error.empty());
  fs::remove(repo);

  // A history folder inside the notebook, unless in a hidden folder of it.
  error.clear();
  EXPECT_EQ(Store::Open(f.dir.MakeDir("notebook/history"), f.notebook, &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_NE(Store::Open(f.dir.MakeDir("notebook/.local/history"), f.notebook, &error), nullptr)
      << error;
  // No notebook at all.
  EXPECT_EQ(Store::Open(f.historyFolder, f.dir / "missing", &error), nullptr);

  // Another user's repository (only root can make one here).
  if (geteuid() == 0) {
    auto store = f.Open();
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(lchown(store->RepositoryPath().c_str(), 65534, 65534), 0);
    error.clear();
    EXPECT_EQ(Store::Open(f.historyFolder, f.notebook, &error), nullptr);
    EXPECT_NE(error.find("他のユーザー"), std::string::npos) << error;
    ASSERT_EQ(lchown(f.historyFolder.c_str(), 65534, 65534), 0);
    EXPECT_EQ(Store::Open(f.historyFolder, f.notebook, &error), nullptr);
  }
}

TEST(HistoryStore, ADamagedRepositoryGivesAMessage) {
  Fixture f;
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(store->RecordSave("a.txt", "a\n", nullptr));
  // The branch names a commit that is not there.
  f.dir.Write(store->RepositoryPath().substr(f.dir.Path().size() + 1) + "/refs/heads/main",
              "0123456789012345678901234567890123456789\n");
  std::string error;
  EXPECT_FALSE(store->RecordSave("a.txt", "b\n", &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_TRUE(store->Versions("a.txt", Store::kAll, &error).empty());
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_TRUE(store->DeletedUnder("", &error).empty());
  EXPECT_FALSE(error.empty());
}

TEST(HistoryStore, PackingKeepsEveryObjectAndRemovesWhatItReplaced) {
  Fixture f;
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  const std::string repo = store->RepositoryPath();
  constexpr int kSaves = 150;
  for (int i = 0; i < kSaves; ++i) {
    ASSERT_TRUE(store->RecordSave("n.txt", Note100K(i), nullptr));
    if (i % 50 == 48) {
      EXPECT_FALSE(store->PackDue());
    }
    if (i % 50 == 49) {
      EXPECT_TRUE(store->PackDue());
      ASSERT_TRUE(store->PackRecent(nullptr));
      EXPECT_EQ(LooseObjects(repo), 0u);
      EXPECT_FALSE(store->PackDue());
    }
  }
  // Geometric packing: the first two packs of 50 saves became one of 100;
  // the third, smaller than that, stays apart.
  EXPECT_EQ(Packs(repo), 2u);
  // An object no commit names (another process's save in the making) is kept.
  std::string error;
  std::string dangling;
  if (HaveGit()) {
    const std::string file = f.dir.Write("dangling", "no commit names me\n");
    const GitRun hashed = Git({"--git-dir=" + repo, "hash-object", "-w", file});
    ASSERT_EQ(hashed.status, 0) << hashed.output;
    dangling = hashed.output.substr(0, 40);
  }
  ASSERT_TRUE(store->Pack(&error)) << error;
  EXPECT_EQ(Packs(repo), 1u);
  EXPECT_EQ(LooseObjects(repo), 0u);
  if (!dangling.empty()) {
    EXPECT_EQ(Git({"--git-dir=" + repo, "cat-file", "-e", dangling}).status, 0);
  }
  const auto versions = store->Versions("n.txt");
  ASSERT_EQ(versions.size(), std::size_t(kSaves));
  for (int i = 0; i < kSaves; ++i)
    ASSERT_EQ(store->Read(versions[kSaves - 1 - i].commit, "n.txt"), Note100K(i)) << i;
  // Each version marks a line of its own and unmarks the one before.
  EXPECT_EQ(versions[0].added, 2);
  EXPECT_EQ(versions[0].removed, 2);
  // A pack whose writing an ended program left behind goes an hour later.
  const std::string abandoned = repo + "/objects/pack/pack_git2_abandoned";
  const std::string writing = repo + "/objects/pack/pack_git2_writing";
  std::ofstream(abandoned) << "partial";
  std::ofstream(writing) << "partial";
  fs::last_write_time(abandoned, fs::file_time_type::clock::now() - std::chrono::hours(2));
  ASSERT_TRUE(store->RecordSave("n.txt", "one more\n", nullptr));
  ASSERT_TRUE(store->PackRecent(&error)) << error;
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(writing));
  fs::remove(writing);
  // A stop asked before the packing changes nothing.
  ASSERT_TRUE(store->RecordSave("n.txt", "last\n", nullptr));
  const std::atomic<bool> stop{true};
  ASSERT_TRUE(store->Pack(&error, &stop)) << error;
  EXPECT_EQ(Packs(repo), 2u);
  EXPECT_GT(LooseObjects(repo), 0u);
}

// ---------------------------------------------------------------- the recorder

TEST(HistoryRecorder, RunsJobsInOrderOffTheCallingThread) {
  Fixture f;
  std::mutex mutex;
  std::vector<std::thread::id> threads;
  std::vector<std::string> failures;
  {
    history::Recorder recorder(f.historyFolder, f.notebook, [&](const std::string& message) {
      std::lock_guard<std::mutex> lock(mutex);
      threads.push_back(std::this_thread::get_id());
      failures.push_back(message);
    });
    recorder.SaveBytes("a.txt", "1\n");
    recorder.Move("a.txt", "b.txt");
    recorder.SaveBytes("b.txt", std::string("1\n2\n"));
    TempDir trash;
    trash.Write("b.txt", "1\n2\n3\n");
    recorder.Delete("b.txt", trash / "b.txt");
    recorder.Move("../outside.txt", "b.txt");  // refused: told to the handler
    recorder.WaitIdle();
  }
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  const auto versions = store->Versions("b.txt");
  ASSERT_EQ(Actions(versions), (std::vector<Action>{Action::Deleted, Action::Saved, Action::Saved,
                                                     Action::Moved, Action::Saved}));
  EXPECT_EQ(store->Read(versions[1].commit, "b.txt"), "1\n2\n3\n");
  EXPECT_EQ(store->Read(versions[2].commit, "b.txt"), "1\n2\n");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
}

// A save as the program makes it: the new file renamed into place, then
// opened at once for the history.
std::pair<Fd, FileIdentity> SaveAndOpen(const std::string& path, std::string_view bytes) {
  AtomicFile::Write(path, bytes);
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return {std::move(file), FileIdentity::Of(path)};
}

TEST(HistoryRecorder, EachSaveIsRecordedAsWrittenWhateverTheFileBecameSince) {
  Fixture f;
  const std::string path = f.notebook + "/n.txt";
  {
    history::Recorder recorder(f.historyFolder, f.notebook);
    // Two saves before the worker gets to either, then the file removed:
    // both versions are kept, each with its own bytes.
    auto [first, firstState] = SaveAndOpen(path, "first\n");
    recorder.SaveOpen("n.txt", std::move(first), firstState);
    auto [second, secondState] = SaveAndOpen(path, "second\n");
    recorder.SaveOpen("n.txt", std::move(second), secondState);
    fs::remove(path);
    recorder.WaitIdle();
    // A file another program changed in place after the save is not taken
    // for the save's version.
    auto [third, thirdState] = SaveAndOpen(path, "third\n");
    { std::ofstream(path, std::ios::app) << "written by another program\n"; }
    recorder.SaveOpen("n.txt", std::move(third), thirdState);
    recorder.WaitIdle();
  }
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  const auto versions = store->Versions("n.txt");
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(store->Read(versions[0].commit, "n.txt"), "second\n");
  EXPECT_EQ(store->Read(versions[1].commit, "n.txt"), "first\n");
}

TEST(HistoryRecorder, TellsAFailureOnceUntilRecordingWorksAgain) {
  Fixture f;
  // The history folder is a link at first: every job fails to open it.
  const std::string real = f.historyFolder + " real";
  fs::rename(f.historyFolder, real);
  fs::create_directory_symlink(real, f.historyFolder);
  std::mutex mutex;
  std::vector<std::string> told;
  history::Recorder recorder(f.historyFolder, f.notebook, [&](const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex);
    told.push_back(message);
  });
  for (int i = 0; i < 3; ++i) recorder.SaveBytes("a.txt", std::to_string(i));
  recorder.WaitIdle();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("シンボリックリンク"), std::string::npos) << told[0];

  fs::remove(f.historyFolder);
  fs::rename(real, f.historyFolder);
  recorder.SaveBytes("a.txt", "works");
  recorder.WaitIdle();
  EXPECT_EQ(told.size(), 1u);
  {
    FileSizeLimit limit(1024);
    std::string large(1u << 20, '\0');
    std::mt19937 random(3);
    for (char& c : large) c = static_cast<char>(random());
    recorder.SaveBytes("a.txt", large);
    recorder.SaveBytes("a.txt", large + "x");
    recorder.WaitIdle();
  }
  EXPECT_EQ(told.size(), 2u);
  // A snapshot's failure goes to its caller instead.
  std::string error;
  EXPECT_FALSE(recorder.Snapshot("../x.txt", f.notebook, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(told.size(), 2u);
}

TEST(HistoryRecorder, SnapshotIsDoneWhenItReturns) {
  Fixture f;
  f.dir.Write("notebook/f/a.txt", "a\n");
  f.dir.Write("notebook/f/b.txt", "b\n");
  history::Recorder recorder(f.historyFolder, f.notebook);
  recorder.SaveBytes("f/a.txt", "older a\n");
  std::string error;
  ASSERT_TRUE(recorder.Snapshot("f", f.notebook + "/f", &error)) << error;
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->Versions("f/a.txt").size(), 2u);
  EXPECT_EQ(store->Versions("f/b.txt").size(), 1u);
  fs::remove_all(f.notebook + "/f");
  recorder.Delete("f", "");
  recorder.WaitIdle();
  EXPECT_EQ(store->DeletedUnder("").size(), 2u);
}

TEST(HistoryRecorder, FinishesItsJobsWhenDestroyedButNotForever) {
  Fixture f;
  {
    history::Recorder recorder(f.historyFolder, f.notebook);
    for (int i = 0; i < 20; ++i) recorder.SaveBytes("n.txt", std::to_string(i));
  }
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->Versions("n.txt").size(), 20u);

  // Another process holds the branch's lock and never frees it.
  const std::string lock = store->RepositoryPath() + "/refs/heads/main.lock";
  f.dir.Write(lock.substr(f.dir.Path().size() + 1), "");
  bool told = false;
  testing::internal::CaptureStderr();
  {
    history::Recorder recorder(f.historyFolder, f.notebook, [&](const std::string&) { told = true; });
    recorder.SetFinishLimit(std::chrono::milliseconds(200));
    recorder.SaveBytes("n.txt", "waits for the lock");
    recorder.SaveBytes("n.txt", "never started");
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("2 件"), std::string::npos) << said;
  EXPECT_FALSE(told);
  EXPECT_EQ(store->Versions("n.txt").size(), 20u);
  // Someone else's lock stays theirs.
  EXPECT_TRUE(fs::exists(lock));

  // The saves given up on are recorded at the next start, as the note is then:
  // late, never lost. A link planted in the list's place of a note, or a
  // name the tree never shows, is not followed.
  fs::remove(lock);
  f.dir.Write("notebook/n.txt", "saved before the end");
  f.dir.Write("outside.txt", "not the notebook's");
  fs::create_symlink(f.dir.Path() + "/outside.txt", f.notebook + "/linked.txt");
  {
    std::ofstream left(store->RepositoryPath() + "/quillery-left", std::ios::app);
    left << "linked.txt\n../outside.txt\n.git/config\n";
  }
  {
    history::Recorder recorder(f.historyFolder, f.notebook);
    recorder.WaitIdle();
  }
  const auto versions = store->Versions("n.txt");
  ASSERT_EQ(versions.size(), 21u);
  EXPECT_EQ(store->Read(versions.front().commit, "n.txt"), std::optional<std::string>("saved before the end"));
  EXPECT_TRUE(store->Versions("linked.txt").empty());
  EXPECT_FALSE(fs::exists(store->RepositoryPath() + "/quillery-left"));
}

// The history's window waits for the saves given so far, never for the
// packing that follows them (seconds for many saves of a long note).
TEST(HistoryRecorder, AWaitForTheSavesDoesNotWaitForAPacking) {
  Fixture f;
  std::string note;
  while (note.size() < 1024 * 1024) note += Note100K(0);
  history::Recorder recorder(f.historyFolder, f.notebook);
  for (int i = 0; i < 60; ++i) recorder.SaveBytes("n.txt", note + std::to_string(i));
  // The saves are in once a reader sees them; the packing comes after them.
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  const auto start = std::chrono::steady_clock::now();
  while (store->Versions("n.txt", 0).size() < 60u) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto waited = std::chrono::steady_clock::now();
  recorder.WaitIdle();
  EXPECT_LT(std::chrono::steady_clock::now() - waited, std::chrono::milliseconds(50));
}

TEST(HistoryRecorder, AThousandSavesOfA100KbNoteTakeUnder5MB) {
  Fixture f;
  std::string error;
  {
    history::Recorder recorder(f.historyFolder, f.notebook,
                               [&](const std::string& message) { error = message; });
    // One line changed each time, saved one after another as a user would:
    // the recorder packs on its own when it is due.
    for (int i = 0; i < 1000; ++i) {
      recorder.SaveBytes("note.txt", Note100K(i));
      recorder.WaitIdle();
    }
  }
  EXPECT_EQ(error, "");
  auto store = f.Open();
  ASSERT_NE(store, nullptr);
  EXPECT_LT(DiskUsage(store->RepositoryPath()), 5u << 20);
  const auto versions = store->Versions("note.txt", 0);
  ASSERT_EQ(versions.size(), 1000u);
  EXPECT_EQ(store->Read(versions[500].commit, "note.txt"), Note100K(499));
}

// ---------------------------------------------------------------- the diff

TEST(HistoryDiff, ComparesLinesAsBytesWhateverTheirEnds) {
  using history::LineKind;
  const struct {
    const char* name;
    std::string before, after;
    std::size_t added, removed;
  } cases[] = {
      {"CR LF against LF", "a\r\nb\r\n", "a\nb\n", 0, 0},
      {"no last line end", "a\nb", "a\nb\n", 0, 0},
      {"a lone CR is no line end", "a\rb\n", "a\nb\n", 2, 1},
      {"one line changed", "a\nb\nc\n", "a\nB\nc\n", 1, 1},
      {"CP932 (0x5C trail byte)", "\x95\x5c\r\n\x93\xfa\r\n", "\x95\x5c\r\n\x93\xfb\r\n", 1, 1},
      {"NUL bytes", std::string("a\0b\nc\n", 6), std::string("a\0x\nc\n", 6), 1, 1},
      {"from nothing", "", "a\nb\n", 2, 0},
      {"to nothing", "a\nb\n", "", 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const history::LineDiff diff = history::DiffLines(c.before, c.after);
    EXPECT_EQ(diff.added, c.added);
    EXPECT_EQ(diff.removed, c.removed);
    const history::LineCounts counts = history::CountChangedLines(c.before, c.after);
    EXPECT_EQ(counts.added, c.added);
    EXPECT_EQ(counts.removed, c.removed);
    EXPECT_EQ(diff.hunks.empty(), c.added + c.removed == 0);
  }

  // The hunk of one changed line among many, with one line of context: line
  // numbers on both sides, the lines' text inside the texts given.
  std::string before, after;
  for (int i = 1; i <= 10; ++i) {
    before += "line " + std::to_string(i) + "\r\n";
    after += (i == 5 ? "changed" : "line " + std::to_string(i)) + "\n";
  }
  after += "11\n";
  const history::LineDiff diff = history::DiffLines(before, after, 1);
  ASSERT_EQ(diff.hunks.size(), 2u);
  const history::DiffHunk& hunk = diff.hunks[0];
  EXPECT_EQ(hunk.oldStart, 4u);
  EXPECT_EQ(hunk.oldCount, 3u);
  EXPECT_EQ(hunk.newStart, 4u);
  ASSERT_EQ(hunk.lines.size(), 4u);
  const LineKind kinds[] = {LineKind::Kept, LineKind::Removed, LineKind::Added, LineKind::Kept};
  const char* texts[] = {"line 4", "line 5", "changed", "line 6"};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(hunk.lines[i].kind, kinds[i]);
    EXPECT_EQ(hunk.lines[i].text, texts[i]);
    const std::string& source = kinds[i] == LineKind::Added ? after : before;
    EXPECT_TRUE(hunk.lines[i].text.data() >= source.data() &&
                hunk.lines[i].text.data() < source.data() + source.size());
  }
  EXPECT_EQ(hunk.lines[1].oldNumber, 5u);
  EXPECT_EQ(hunk.lines[1].newNumber, 0u);
  EXPECT_EQ(hunk.lines[2].newNumber, 5u);
  EXPECT_EQ(diff.hunks[1].lines.back().text, "11");
  EXPECT_EQ(history::DiffLines(before, after, SIZE_MAX).hunks.size(), 1u);

  // A long text with every thousandth line changed counts exactly those.
  std::string longBefore, longAfter;
  for (int i = 0; i < 100000; ++i) {
    longBefore += "row " + std::to_string(i) + "\n";
    longAfter += (i % 1000 == 0 ? "new " : "row ") + std::to_string(i) + "\n";
  }
  const history::LineCounts counts = history::CountChangedLines(longBefore, longAfter);
  EXPECT_EQ(counts.added, 100u);
  EXPECT_EQ(counts.removed, 100u);
}

TEST(HistoryDiff, HunksTurnTheOldTextIntoTheNew) {
  using history::LineKind;
  // The lines of a text as the diff compares them.
  const auto linesOf = [](const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t lf = text.find('\n', pos);
      std::size_t end = lf == std::string::npos ? text.size() : lf;
      lines.push_back(text.substr(pos, end - pos - (end > pos && lf != std::string::npos &&
                                                     text[end - 1] == '\r')));
      pos = lf == std::string::npos ? text.size() : lf + 1;
    }
    return lines;
  };
  std::mt19937 random(11);
  const char* words[] = {"a", "b", "c", "", "\x95\x5c"};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Texts of a few lines from few words, so that lines repeat; line ends
    // mixed, the last one sometimes missing; the new text an edit of the old.
    std::vector<std::string> base;
    for (std::size_t n = random() % 12; n > 0; --n) base.push_back(words[random() % 5]);
    std::vector<std::string> edited = base;
    for (std::size_t edits = random() % 4; edits > 0; --edits) {
      const std::size_t at = edited.empty() ? 0 : random() % (edited.size() + 1);
      if (random() % 2 == 0 && at < edited.size())
        edited.erase(edited.begin() + static_cast<long>(at));
      else
        edited.insert(edited.begin() + static_cast<long>(at), words[random() % 5]);
    }
    const auto join = [&random](const std::vector<std::string>& lines) {
      std::string text;
      for (std::size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 == lines.size() && random() % 3 == 0 ? ""
                            : random() % 2 ? "\r\n" : "\n");
      return text;
    };
    const std::string before = join(base), after = join(edited);
    const std::size_t context = random() % 3;
    const history::LineDiff diff = history::DiffLines(before, after, context);
    // Applying the hunks to the old lines gives the new ones.
    const std::vector<std::string> oldLines = linesOf(before);
    std::vector<std::string> made;
    std::size_t next = 1;  // the next old line to copy
    std::size_t added = 0, removed = 0;
    for (const history::DiffHunk& hunk : diff.hunks) {
      const std::size_t first = hunk.oldCount == 0 ? hunk.oldStart + 1 : hunk.oldStart;
      ASSERT_GE(first, next);
      for (; next < first; ++next) made.push_back(oldLines[next - 1]);
      for (const history::DiffLine& line : hunk.lines) {
        if (line.kind == LineKind::Added) {
          ++added;
          EXPECT_EQ(line.newNumber, made.size() + 1);
          made.emplace_back(line.text);
          continue;
        }
        ASSERT_EQ(line.oldNumber, next);
        ASSERT_LE(next, oldLines.size());
        EXPECT_EQ(line.text, oldLines[next - 1]);
        ++next;
        if (line.kind == LineKind::Kept) {
          EXPECT_EQ(line.newNumber, made.size() + 1);
          made.emplace_back(line.text);
        } else {
          ++removed;
        }
      }
    }
    for (; next <= oldLines.size(); ++next) made.push_back(oldLines[next - 1]);
    EXPECT_EQ(made, linesOf(after));
    EXPECT_EQ(diff.added, added);
    EXPECT_EQ(diff.removed, removed);
    const history::LineCounts counts = history::CountChangedLines(before, after);
    EXPECT_EQ(counts.added, added);
    EXPECT_EQ(counts.removed, removed);
  }
}

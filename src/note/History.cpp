#include "note/History.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <system_error>
#include <thread>
#include <unordered_set>

#include <git2/sys/odb_backend.h>

#include "fs/AtomicFile.h"
#include "fs/Digest.h"
#include "fs/Exceptions.h"
#include "fs/Fd.h"
#include "fs/Path.h"
#include "fs/SystemError.h"
#include "note/HistoryDiff.h"
#include "note/HistoryGit.h"
#include "note/NoteFile.h"
#include "note/NoteIdentity.h"

namespace history {
namespace {

constexpr const char* kBranch = "refs/heads/main";
constexpr int kPackCommits = 50;
constexpr std::int64_t kPackBytes = 32 << 20;
constexpr std::size_t kPackLooseObjects = 200;
// How long a write waits for another process's lock on the branch before it
// gives up: far longer than any update of a branch takes.
constexpr auto kLockPatience = std::chrono::seconds(10);

// ------------------------------------------------------------------ SHA-256

// ------------------------------------------------------------------ helpers

bool Fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

std::string SystemError(int err) { return syserror::Text(err); }

std::string OidHex(const git_oid& id) {
  char hex[GIT_OID_HEXSZ + 1];
  git_oid_tostr(hex, sizeof hex, &id);
  return hex;
}

// A path relative to the notebook as its names, or nothing when it is not one
// ("", absolute, "." or ".." or an empty name on the way, a NUL byte).
std::optional<std::vector<std::string>> Names(std::string_view path, bool emptyIsRoot = false) {
  std::vector<std::string> names;
  if (path.empty()) {
    if (emptyIsRoot) return names;
    return std::nullopt;
  }
  if (path.front() == '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view name =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    names.emplace_back(name);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return names;
}

bool IsUnder(std::string_view path, std::string_view folder) {
  if (folder.empty()) return true;
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          path[folder.size()] == '/');
}

// A path in a commit message: as it is, or in double quotes with C escapes
// when it holds a line end, another control character, a quote or a
// backslash, so that every path reads back exactly.
std::string Quote(std::string_view path) {
  const bool plain = std::none_of(path.begin(), path.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f || c == '"' || c == '\\';
  });
  if (plain) return std::string(path);
  std::string quoted = "\"";
  for (const char c : path) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\t') {
      quoted += "\\t";
    } else if (u < 0x20 || u == 0x7f) {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(u));
      quoted += octal;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string Unquote(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
  std::string path;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] != '\\' || i + 2 >= text.size()) {
      path += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'n') {
      path += '\n';
    } else if (c == 't') {
      path += '\t';
    } else if (c >= '0' && c <= '7' && i + 2 < text.size()) {
      path += static_cast<char>(((c - '0') << 6) | ((text[i + 1] - '0') << 3) | (text[i + 2] - '0'));
      i += 2;
    } else {
      path += c;
    }
  }
  return path;
}

// Moves carry their two paths as trailers, read back when a note's versions
// are followed through them.
constexpr std::string_view kFromTrailer = "Quillery-Moved-From: ";
constexpr std::string_view kToTrailer = "Quillery-Moved-To: ";

std::optional<std::string> Trailer(std::string_view message, std::string_view key) {
  for (std::size_t pos = message.find('\n'); pos != std::string_view::npos;
       pos = message.find('\n', pos + 1)) {
    if (message.substr(pos + 1, key.size()) != key) continue;
    const std::size_t start = pos + 1 + key.size();
    const std::size_t end = message.find('\n', start);
    return Unquote(message.substr(start, end == std::string_view::npos ? end : end - start));
  }
  return std::nullopt;
}

struct Move {
  std::string from, to;
};
std::optional<Move> MoveOf(const git_commit* commit) {
  const char* message = git_commit_message(commit);
  if (message == nullptr) return std::nullopt;
  auto from = Trailer(message, kFromTrailer);
  auto to = Trailer(message, kToTrailer);
  if (!from || !to) return std::nullopt;
  return Move{std::move(*from), std::move(*to)};
}

// The user's name and address for the commits: the name from the password
// database (the full name, else the login), "Quillery" when there is none.
std::pair<std::string, std::string> Author() {
  std::string name = "Quillery", login = "quillery";
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr) {
    if (found->pw_name != nullptr && found->pw_name[0] != '\0') name = login = found->pw_name;
    if (found->pw_gecos != nullptr) {
      const std::string full(found->pw_gecos, std::strcspn(found->pw_gecos, ","));
      if (!full.empty()) name = full;
    }
  }
  // What a signature cannot hold.
  const auto clean = [](std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return c == '<' || c == '>' || c == '\n' || c == '\0'; }),
               text.end());
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    return text;
  };
  name = clean(name);
  login = clean(login);
  for (char& c : login)
    if (c == ' ') c = '_';
  if (name.empty()) name = "Quillery";
  if (login.empty()) login = "quillery";
  return {name, login + "@localhost"};
}

// A folder of ours: a real folder (not a link) owned by the user.
bool CheckOwnFolder(const std::string& path, const char* what, std::string* error) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0)
    return Fail(error, std::string(what) + " " + path + " を開けません: " + SystemError(errno));
  if (S_ISLNK(st.st_mode))
    return Fail(error, std::string(what) + " " + path + " はシンボリックリンクなので使いません");
  if (!S_ISDIR(st.st_mode))
    return Fail(error, std::string(what) + " " + path + " はフォルダーではありません");
  if (st.st_uid != geteuid())
    return Fail(error, std::string(what) + " " + path + " は他のユーザーのものなので使いません");
  return true;
}

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result(real);
  std::free(real);
  return result;
}

// ------------------------------------------------------------------ tree edits

// Changes to a tree, by name, level by level: an entry set (a blob or a whole
// tree), an entry removed, or changes inside a folder.
struct TreeEdit {
  struct Entry {
    git_oid id;
    git_filemode_t mode;
  };
  std::map<std::string, TreeEdit> children;
  std::optional<Entry> set;
  bool remove = false;

  TreeEdit& At(const std::vector<std::string>& names) {
    TreeEdit* node = this;
    for (const std::string& name : names) node = &node->children[name];
    return *node;
  }
  bool Empty() const { return children.empty(); }
};

// An entry of a tree (id and mode) at a path, or nothing.
std::optional<TreeEdit::Entry> EntryAt(git_tree* tree, const std::string& path) {
  if (tree == nullptr || path.empty()) return std::nullopt;
  git_tree_entry* raw = nullptr;
  if (git_tree_entry_bypath(&raw, tree, path.c_str()) != 0) return std::nullopt;
  git::TreeEntry entry(raw);
  return TreeEdit::Entry{*git_tree_entry_id(entry.get()), git_tree_entry_filemode(entry.get())};
}

bool IsBlob(const std::optional<TreeEdit::Entry>& entry) {
  return entry && (entry->mode == GIT_FILEMODE_BLOB || entry->mode == GIT_FILEMODE_BLOB_EXECUTABLE);
}

}  // namespace

// ------------------------------------------------------------------ Impl

// The first words of the messages of versions found on disk.
constexpr std::string_view kBefore = "変更前 ";
constexpr std::string_view kElsewhere = "外部の変更 ";

struct Store::Impl {
  git::Repository repo;
  std::string repoPath;
  std::string authorName, authorEmail;
  int commitsSincePack = 0;
  std::int64_t looseBytesSincePack = 0;  // blobs' files, as written
  bool looseChecked = false;
  bool looseLeft = false;
  const std::atomic<bool>* interrupt = nullptr;

  bool Interrupted() const { return interrupt != nullptr && interrupt->load(); }
  // A commit putting bytes at relativePath, its message what + the path.
  bool RecordBytes(const std::string& relativePath, std::string_view bytes, std::string_view what,
                   std::string* error);

  std::string Failure(const std::string& doing, const std::string& detail) const {
    return "履歴 " + repoPath + " に " + doing + " を記録できません: " + detail;
  }
  std::string GitFailure(const std::string& doing) const {
    return Failure(doing, git::LastError());
  }

  // Writes a tree: base (may be null) with the edits of one level. empty: the
  // result has no entries.
  bool Apply(git_tree* base, const TreeEdit& edit, git_oid* out, bool* empty) {
    git_treebuilder* raw = nullptr;
    if (git_treebuilder_new(&raw, repo.get(), base) < 0) return false;
    git::TreeBuilder builder(raw);
    for (const auto& [name, child] : edit.children) {
      if (child.set) {
        if (git_treebuilder_insert(nullptr, builder.get(), name.c_str(), &child.set->id,
                                   child.set->mode) < 0)
          return false;
      } else if (child.remove) {
        if (git_treebuilder_get(builder.get(), name.c_str()) != nullptr &&
            git_treebuilder_remove(builder.get(), name.c_str()) < 0)
          return false;
      } else {
        const git_tree_entry* existing = git_treebuilder_get(builder.get(), name.c_str());
        const bool wasTree = existing != nullptr && git_tree_entry_type(existing) == GIT_OBJECT_TREE;
        git::Tree sub;
        if (wasTree) {
          git_tree* t = nullptr;
          if (git_tree_lookup(&t, repo.get(), git_tree_entry_id(existing)) < 0) return false;
          sub.reset(t);
        }
        git_oid subId;
        bool subEmpty = false;
        if (!Apply(sub.get(), child, &subId, &subEmpty)) return false;
        if (subEmpty) {
          // A folder left without notes goes, as git keeps no empty folders;
          // a note of that name (a file where a folder was meant) stays.
          if (wasTree && git_treebuilder_remove(builder.get(), name.c_str()) < 0) return false;
        } else if (git_treebuilder_insert(nullptr, builder.get(), name.c_str(), &subId,
                                          GIT_FILEMODE_TREE) < 0) {
          return false;
        }
      }
    }
    *empty = git_treebuilder_entrycount(builder.get()) == 0;
    return git_treebuilder_write(out, builder.get()) == 0;
  }

  enum class Outcome { Committed, Unchanged, Failed };
  // Builds the edits against the tree of the branch's head (null while the
  // history is empty); false on failure, with the error set.
  using EditBuilder = std::function<bool(git_tree* base, TreeEdit& edits, std::string* error)>;

  // One commit on the branch: edits built against its head, the branch moved
  // from that head to the new commit only if nobody moved it meanwhile (the
  // reference is locked, compared and written as one step); otherwise again
  // from the new head, so no commit of another writer is lost.
  Outcome Commit(const EditBuilder& build, const std::string& message, const std::string& doing,
                 std::string* error) {
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    std::chrono::milliseconds pause(1);
    for (;;) {
      git_oid head;
      const int found = git_reference_name_to_id(&head, repo.get(), kBranch);
      if (found < 0 && found != GIT_ENOTFOUND) {
        Fail(error, GitFailure(doing));
        return Outcome::Failed;
      }
      const bool born = found == 0;
      git::Commit parent;
      git::Tree base;
      if (born) {
        git_commit* c = nullptr;
        git_tree* t = nullptr;
        if (git_commit_lookup(&c, repo.get(), &head) < 0) {
          Fail(error, GitFailure(doing));
          return Outcome::Failed;
        }
        parent.reset(c);
        if (git_commit_tree(&t, parent.get()) < 0) {
          Fail(error, GitFailure(doing));
          return Outcome::Failed;
        }
        base.reset(t);
      }
      TreeEdit edits;
      if (!build(base.get(), edits, error)) return Outcome::Failed;
      if (edits.Empty()) return Outcome::Unchanged;
      git_oid treeId;
      bool empty = false;
      if (!Apply(base.get(), edits, &treeId, &empty)) {
        Fail(error, GitFailure(doing));
        return Outcome::Failed;
      }
      if (base ? git_oid_equal(&treeId, git_tree_id(base.get())) != 0 : empty)
        return Outcome::Unchanged;
      git_tree* t = nullptr;
      if (git_tree_lookup(&t, repo.get(), &treeId) < 0) {
        Fail(error, GitFailure(doing));
        return Outcome::Failed;
      }
      git::Tree tree(t);
      git_signature* s = nullptr;
      if (git_signature_now(&s, authorName.c_str(), authorEmail.c_str()) < 0) {
        Fail(error, GitFailure(doing));
        return Outcome::Failed;
      }
      git::Signature signature(s);
      const git_commit* parents[] = {parent.get()};
      git_oid commitId;
      if (git_commit_create(&commitId, repo.get(), nullptr, signature.get(), signature.get(),
                            nullptr, message.c_str(), tree.get(), born ? 1 : 0, parents) < 0) {
        Fail(error, GitFailure(doing));
        return Outcome::Failed;
      }
      git_reference* ref = nullptr;
      const int moved =
          born ? git_reference_create_matching(&ref, repo.get(), kBranch, &commitId, 1, &head,
                                               message.c_str())
               : git_reference_create_matching(&ref, repo.get(), kBranch, &commitId, 0, nullptr,
                                               message.c_str());
      git_reference_free(ref);
      if (moved == 0) {
        ++commitsSincePack;
        return Outcome::Committed;
      }
      // Another writer moved the branch first: again on top of its commit.
      if (moved == GIT_EMODIFIED || moved == GIT_EEXISTS) continue;
      if (moved != GIT_ELOCKED) {
        Fail(error, GitFailure(doing));
        return Outcome::Failed;
      }
      // Another writer holds the branch's lock for a moment.
      if (Interrupted()) {
        Fail(error, Failure(doing, "ブランチのロック " + repoPath + "/" + kBranch +
                                       ".lock を待つのをやめました"));
        return Outcome::Failed;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        Fail(error, Failure(doing, "ブランチのロック " + repoPath + "/" + kBranch +
                                       ".lock が解放されません"));
        return Outcome::Failed;
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
  }

  bool WriteBlob(std::string_view bytes, git_oid* id, const std::string& doing, std::string* error) {
    if (git_blob_create_from_buffer(id, repo.get(), bytes.data(), bytes.size()) < 0)
      return Fail(error, GitFailure(doing));
    return true;
  }

  // ---------------------------------------------------------- the walk of a delete

  // Collects the notes at a place on disk as blobs set at their paths.
  struct Walk {
    Impl& impl;
    TreeEdit& edits;
    std::string doing;
    std::string firstError;
    std::vector<git_oid> written;

    void Failed(const std::string& path, int err) {
      if (firstError.empty()) firstError = path + ": " + SystemError(err);
    }

    static bool IsNoteName(std::string_view name) {
      return !name.empty() && name.front() != '.' &&
             Path::IsDocumentExtension(Path::GetExtension(std::string(name)));
    }

    void File(int dirFd, const char* name, const std::string& where,
              const std::vector<std::string>& names) {
      // O_NOFOLLOW: a note swapped for a link is not read through it;
      // O_NONBLOCK: a named pipe in its place is not waited on.
      Fd fd(openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      if (!fd) {
        if (errno != ELOOP && errno != ENOENT) Failed(where, errno);
        return;
      }
      struct stat st {};
      if (fstat(fd.get(), &st) != 0) return Failed(where, errno);
      if (!S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > notefile::kMaxBytes)
        return;
      std::string bytes;
      bytes.reserve(static_cast<std::size_t>(st.st_size));
      char buffer[65536];
      for (;;) {
        const ssize_t n = read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
          if (errno == EINTR) continue;
          return Failed(where, errno);
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > notefile::kMaxBytes) return;
      }
      git_oid id;
      std::string failure;
      if (!impl.WriteBlob(bytes, &id, doing, &failure)) {
        if (firstError.empty()) firstError = failure;
        return;
      }
      edits.At(names).set = TreeEdit::Entry{id, GIT_FILEMODE_BLOB};
      written.push_back(id);
    }

    void Folder(int dirFd, const std::string& where, std::vector<std::string>& names) {
      const int own = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
      if (own < 0) return Failed(where, errno);
      DIR* dir = fdopendir(own);
      if (dir == nullptr) {
        Failed(where, errno);
        close(own);
        return;
      }
      // Read the listing first: nothing is opened while the folder is read.
      std::vector<std::pair<std::string, unsigned char>> entries;
      while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        entries.emplace_back(entry->d_name, entry->d_type);
      }
      closedir(dir);
      for (const auto& [name, type] : entries) {
        bool folder = type == DT_DIR, file = type == DT_REG;
        if (type == DT_UNKNOWN) {
          struct stat st {};
          if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
          folder = S_ISDIR(st.st_mode);
          file = S_ISREG(st.st_mode);
        }
        const std::string path = where + "/" + name;
        names.push_back(name);
        if (folder) {
          Fd sub(openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
          if (sub)
            Folder(sub.get(), path, names);
          else if (errno != ELOOP && errno != ENOTDIR && errno != ENOENT)
            Failed(path, errno);
        } else if (file && IsNoteName(name)) {
          File(dirFd, name.c_str(), path, names);
        }
        names.pop_back();
      }
    }

    void Run(const std::string& where, std::vector<std::string> names) {
      struct stat st {};
      if (lstat(where.c_str(), &st) != 0) {
        if (errno != ENOENT) Failed(where, errno);
        return;
      }
      if (S_ISDIR(st.st_mode)) {
        Fd dir(open(where.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!dir) return Failed(where, errno);
        Folder(dir.get(), where, names);
      } else if (S_ISREG(st.st_mode) && IsNoteName(names.back())) {
        File(AT_FDCWD, where.c_str(), where, names);
      }
    }
  };

  // ---------------------------------------------------------- reading

  git::Commit HeadCommit(bool* failed) {
    *failed = false;
    git_oid head;
    const int found = git_reference_name_to_id(&head, repo.get(), kBranch);
    if (found == GIT_ENOTFOUND) return {};
    git_commit* c = nullptr;
    if (found < 0 || git_commit_lookup(&c, repo.get(), &head) < 0) {
      *failed = true;
      return {};
    }
    return git::Commit(c);
  }

  git::Commit Parent(git_commit* commit, bool* failed) {
    *failed = false;
    if (git_commit_parentcount(commit) == 0) return {};
    git_commit* p = nullptr;
    if (git_commit_parent(&p, commit, 0) < 0) {
      *failed = true;
      return {};
    }
    return git::Commit(p);
  }

  std::shared_ptr<git_tree> LookupTree(const git_oid& id) {
    git_tree* t = nullptr;
    if (git_tree_lookup(&t, repo.get(), &id) < 0) return nullptr;
    return std::shared_ptr<git_tree>(t, git_tree_free);
  }

  // The trees on the way to a path in one commit, and the blob at its end. A
  // commit's chain shares the trees its child's chain already loaded where
  // they are the same, so walking a long history parses little besides the
  // root trees.
  struct Chain {
    std::vector<std::shared_ptr<git_tree>> trees;  // root first; shorter where the way ends
    std::optional<git_oid> blob;
  };

  bool Load(git_commit* commit, const std::vector<std::string>& names, const Chain* reuse,
            Chain& out) {
    out = {};
    if (commit == nullptr) return true;
    const git_oid* rootId = git_commit_tree_id(commit);
    if (reuse != nullptr && !reuse->trees.empty() &&
        git_oid_equal(rootId, git_tree_id(reuse->trees[0].get()))) {
      out = *reuse;
      return true;
    }
    auto root = LookupTree(*rootId);
    if (!root) return false;
    out.trees.push_back(std::move(root));
    for (std::size_t i = 0; i < names.size(); ++i) {
      const git_tree_entry* entry = git_tree_entry_byname(out.trees.back().get(), names[i].c_str());
      if (entry == nullptr) return true;
      const git_oid* id = git_tree_entry_id(entry);
      if (i + 1 == names.size()) {
        if (git_tree_entry_type(entry) == GIT_OBJECT_BLOB) out.blob = *id;
        return true;
      }
      if (git_tree_entry_type(entry) != GIT_OBJECT_TREE) return true;
      if (reuse != nullptr && reuse->trees.size() > i + 1 &&
          git_oid_equal(id, git_tree_id(reuse->trees[i + 1].get()))) {
        // The rest of the way is the same as in the reused chain.
        out.trees.insert(out.trees.end(), reuse->trees.begin() + static_cast<long>(i) + 1,
                         reuse->trees.end());
        out.blob = reuse->blob;
        return true;
      }
      auto sub = LookupTree(*id);
      if (!sub) return false;
      out.trees.push_back(std::move(sub));
    }
    return true;
  }

  std::int64_t BlobSize(const git_oid& id) {
    git_odb* raw = nullptr;
    if (git_repository_odb(&raw, repo.get()) < 0) return 0;
    git::Odb odb(raw);
    std::size_t size = 0;
    git_object_t type{};
    if (git_odb_read_header(&size, &type, odb.get(), &id) < 0) return 0;
    return static_cast<std::int64_t>(size);
  }

  git::Blob LookupBlob(const std::string& hex) {
    git_oid id;
    if (hex.size() != GIT_OID_HEXSZ || git_oid_fromstrn(&id, hex.data(), hex.size()) < 0) return {};
    git_blob* b = nullptr;
    if (git_blob_lookup(&b, repo.get(), &id) < 0) return {};
    return git::Blob(b);
  }

  // Every blob under `before` that `after` no longer holds at its path.
  bool Removed(git_tree* before, git_tree* after, const std::string& prefix,
               std::vector<std::string>& out) {
    const std::size_t count = git_tree_entrycount(before);
    for (std::size_t i = 0; i < count; ++i) {
      const git_tree_entry* entry = git_tree_entry_byindex(before, i);
      const char* name = git_tree_entry_name(entry);
      const std::string path = prefix.empty() ? std::string(name) : prefix + "/" + name;
      const git_tree_entry* now =
          after != nullptr ? git_tree_entry_byname(after, name) : nullptr;
      if (now != nullptr && git_oid_equal(git_tree_entry_id(now), git_tree_entry_id(entry)))
        continue;
      const git_object_t type = git_tree_entry_type(entry);
      if (type == GIT_OBJECT_BLOB) {
        if (now == nullptr || git_tree_entry_type(now) != GIT_OBJECT_BLOB) out.push_back(path);
      } else if (type == GIT_OBJECT_TREE) {
        auto sub = LookupTree(*git_tree_entry_id(entry));
        if (!sub) return false;
        std::shared_ptr<git_tree> subAfter;
        if (now != nullptr && git_tree_entry_type(now) == GIT_OBJECT_TREE) {
          subAfter = LookupTree(*git_tree_entry_id(now));
          if (!subAfter) return false;
        }
        if (!Removed(sub.get(), subAfter.get(), path, out)) return false;
      }
    }
    return true;
  }

  // The tree at a folder of a commit ("" for its root), or null.
  std::shared_ptr<git_tree> FolderTree(git_commit* commit, const std::string& folder) {
    git_tree* t = nullptr;
    if (git_commit_tree(&t, commit) < 0) return nullptr;
    std::shared_ptr<git_tree> root(t, git_tree_free);
    if (folder.empty()) return root;
    const auto entry = EntryAt(root.get(), folder);
    if (!entry || entry->mode != GIT_FILEMODE_TREE) return nullptr;
    return LookupTree(entry->id);
  }

  // ---------------------------------------------------------- packing

  struct PackFile {
    std::string base;  // objects/pack/pack-<name>, without the extension
    std::uint32_t objects = 0;
  };

  std::string ObjectsPath() const { return repoPath + "/objects"; }

  // The size of an object's loose file; 0 when it is packed.
  std::int64_t LooseSize(const git_oid& id) const {
    const std::string hex = OidHex(id);
    struct stat st {};
    if (stat((ObjectsPath() + "/" + hex.substr(0, 2) + "/" + hex.substr(2)).c_str(), &st) != 0)
      return 0;
    return static_cast<std::int64_t>(st.st_size);
  }

  // The packs, each with its count of objects (read from its index).
  std::vector<PackFile> Packs() {
    std::vector<PackFile> packs;
    const std::string folder = ObjectsPath() + "/pack";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return packs;
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() <= 9 || name.compare(0, 5, "pack-") != 0 ||
          name.compare(name.size() - 4, 4, ".idx") != 0)
        continue;
      const std::string base = folder + "/" + name.substr(0, name.size() - 4);
      struct stat st {};
      // A pack being written has no index yet; one kept by git stays as it is.
      if (stat((base + ".pack").c_str(), &st) != 0 || stat((base + ".keep").c_str(), &st) == 0)
        continue;
      Fd fd(open((base + ".idx").c_str(), O_RDONLY | O_CLOEXEC));
      unsigned char header[8 + 256 * 4];
      if (!fd || pread(fd.get(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        continue;
      // Version 2 starts with "\377tOc" and its version; version 1 with the
      // fan-out table, whose last entry is the number of objects.
      const bool v2 = std::memcmp(header, "\377tOc", 4) == 0;
      const unsigned char* last = header + (v2 ? 8 : 0) + 255 * 4;
      PackFile pack{base, (std::uint32_t(last[0]) << 24) | (std::uint32_t(last[1]) << 16) |
                              (std::uint32_t(last[2]) << 8) | std::uint32_t(last[3])};
      packs.push_back(std::move(pack));
    }
    closedir(dir);
    return packs;
  }

  // The loose objects: their ids, and their sizes on disk when asked.
  std::vector<git_oid> LooseObjects(std::int64_t* bytes = nullptr) {
    std::vector<git_oid> ids;
    static const char* hex = "0123456789abcdef";
    for (int i = 0; i < 256; ++i) {
      const char fan[3] = {hex[i >> 4], hex[i & 15], '\0'};
      const std::string folder = ObjectsPath() + "/" + fan;
      DIR* dir = opendir(folder.c_str());
      if (dir == nullptr) continue;
      while (const dirent* entry = readdir(dir)) {
        const std::string rest = entry->d_name;
        if (rest.size() != GIT_OID_HEXSZ - 2 ||
            rest.find_first_not_of("0123456789abcdef") != std::string::npos)
          continue;
        git_oid id;
        const std::string full = std::string(fan) + rest;
        if (git_oid_fromstrn(&id, full.data(), full.size()) < 0) continue;
        ids.push_back(id);
        if (bytes != nullptr) {
          struct stat st {};
          if (stat((folder + "/" + rest).c_str(), &st) == 0) *bytes += st.st_size;
        }
      }
      closedir(dir);
    }
    return ids;
  }

  // A pack libgit2 was writing when its program ended stays as a temporary
  // file (pack_git2_*). With the packing lock held no program of ours writes
  // one; an hour old, no other program is writing it either.
  void RemoveAbandonedPacks() {
    const std::string folder = ObjectsPath() + "/pack";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    const std::time_t hourAgo = std::time(nullptr) - 3600;
    while (const dirent* entry = readdir(dir)) {
      if (std::strncmp(entry->d_name, "pack_git2_", 10) != 0) continue;
      const std::string path = folder + "/" + entry->d_name;
      struct stat st {};
      if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime < hourAgo)
        unlink(path.c_str());
    }
    closedir(dir);
  }

  // An object database of one pack alone, to ask what that pack holds.
  git::Odb OnePack(const std::string& base) {
    git_odb* raw = nullptr;
    if (git_odb_new(&raw) < 0) return {};
    git::Odb odb(raw);
    git_odb_backend* backend = nullptr;
    if (git_odb_backend_one_pack(&backend, (base + ".idx").c_str()) < 0) return {};
    if (git_odb_add_backend(odb.get(), backend, 1) < 0) {
      backend->free(backend);
      return {};
    }
    return odb;
  }

  struct Stop {
    const std::atomic<bool>* asked;
    const std::atomic<bool>* interrupt;
    bool operator()() const {
      return (asked != nullptr && asked->load()) || (interrupt != nullptr && interrupt->load());
    }
  };
  static int Stopper(int, std::uint32_t, std::uint32_t, void* payload) {
    return (*static_cast<const Stop*>(payload))() ? 1 : 0;
  }
  static int IndexerStopper(const git_indexer_progress*, void* payload) {
    return Stopper(0, 0, 0, payload);
  }

  bool PackObjects(bool everything, std::string* error, const std::atomic<bool>* stop) {
    const std::string doing = "パック";
    Stop stopped{stop, interrupt};
    // One packing at a time per repository; when another process packs, this
    // one leaves it to it. The lock goes with the process, however it ends.
    const std::string lockPath = repoPath + "/quillery-pack.lock";
    Fd lock(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock) return Fail(error, Failure(doing, lockPath + ": " + SystemError(errno)));
    if (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) return true;
    RemoveAbandonedPacks();

    std::vector<PackFile> packs = Packs();
    const std::vector<git_oid> loose = LooseObjects();
    std::sort(packs.begin(), packs.end(),
              [](const PackFile& a, const PackFile& b) { return a.objects < b.objects; });
    std::vector<PackFile> chosen;
    if (everything) {
      chosen = packs;
    } else {
      // From the smallest up, while a pack is less than twice what is
      // gathered so far: the packs left grow geometrically, so each object is
      // packed again only a few times over the history's life.
      std::uint64_t gathered = loose.size();
      for (const PackFile& pack : packs) {
        if (pack.objects >= 2 * gathered) break;
        gathered += pack.objects;
        chosen.push_back(pack);
      }
    }
    if (loose.empty() && chosen.size() < 2) return Done();

    git_packbuilder* rawBuilder = nullptr;
    if (git_packbuilder_new(&rawBuilder, repo.get()) < 0) return Fail(error, GitFailure(doing));
    git::PackBuilder builder(rawBuilder);
    git_packbuilder_set_threads(builder.get(), 1);
    git_packbuilder_set_callbacks(builder.get(), Stopper, &stopped);

    if (everything) {
      // First what the branch reaches, in the order of its history and with
      // the notes' paths, which group each note's versions for the deltas.
      git_oid head;
      if (git_reference_name_to_id(&head, repo.get(), kBranch) == 0) {
        git_revwalk* rawWalk = nullptr;
        if (git_revwalk_new(&rawWalk, repo.get()) < 0) return Fail(error, GitFailure(doing));
        git::RevWalk walk(rawWalk);
        if (git_revwalk_push(walk.get(), &head) < 0 ||
            git_packbuilder_insert_walk(builder.get(), walk.get()) < 0)
          return stopped() ? true : Fail(error, GitFailure(doing));
      }
    }
    // Then every other object of what is replaced.
    const auto insert = [&](const git_oid& id) {
      return git_packbuilder_insert(builder.get(), &id, nullptr) == 0;
    };
    for (const PackFile& pack : chosen) {
      git::Odb odb = OnePack(pack.base);
      if (!odb) return Fail(error, GitFailure(doing));
      const int walked = git_odb_foreach(
          odb.get(),
          [](const git_oid* id, void* p) -> int {
            return git_packbuilder_insert(static_cast<git_packbuilder*>(p), id, nullptr);
          },
          builder.get());
      if (stopped()) return true;
      if (walked < 0) return Fail(error, GitFailure(doing));
    }
    for (const git_oid& id : loose) {
      // A loose object may have gone meanwhile (packed by git, say).
      if (!insert(id) && !stopped()) {
        git_odb* rawOdb = nullptr;
        if (git_repository_odb(&rawOdb, repo.get()) < 0) return Fail(error, GitFailure(doing));
        git::Odb odb(rawOdb);
        if (git_odb_exists(odb.get(), &id)) return Fail(error, GitFailure(doing));
      }
      if (stopped()) return true;
    }
    if (git_packbuilder_object_count(builder.get()) == 0) return Done();
    if (git_packbuilder_write(builder.get(), nullptr, 0, IndexerStopper, &stopped) < 0)
      return stopped() ? true : Fail(error, GitFailure(doing));

    // Remove only what the new pack holds: a loose object written meanwhile,
    // or a pack holding anything else, stays.
    const std::string fresh = ObjectsPath() + "/pack/pack-" + git_packbuilder_name(builder.get());
    git::Odb packed = OnePack(fresh);
    if (!packed) return Fail(error, GitFailure(doing));
    for (const git_oid& id : loose) {
      if (!git_odb_exists(packed.get(), &id)) continue;
      const std::string hex = OidHex(id);
      unlink((ObjectsPath() + "/" + hex.substr(0, 2) + "/" + hex.substr(2)).c_str());
    }
    for (const PackFile& pack : chosen) {
      if (pack.base == fresh) continue;
      git::Odb old = OnePack(pack.base);
      if (!old) continue;
      const int all = git_odb_foreach(
          old.get(),
          [](const git_oid* id, void* p) -> int {
            return git_odb_exists(static_cast<git_odb*>(p), id) ? 0 : 1;
          },
          packed.get());
      if (all != 0) continue;
      // The index first: without it no reader finds the pack any more.
      unlink((pack.base + ".idx").c_str());
      unlink((pack.base + ".pack").c_str());
      unlink((pack.base + ".rev").c_str());
    }
    git_odb* rawOdb = nullptr;
    if (git_repository_odb(&rawOdb, repo.get()) == 0) {
      git::Odb odb(rawOdb);
      git_odb_refresh(odb.get());
    }
    return Done();
  }

  bool Done() {
    commitsSincePack = 0;
    looseBytesSincePack = 0;
    looseChecked = true;
    looseLeft = false;
    return true;
  }
};

// ------------------------------------------------------------------ Store

void SetDurableWrites(bool on) {
  git::Init();
  git_libgit2_opts(GIT_OPT_ENABLE_FSYNC_GITDIR, on ? 1 : 0);
}

namespace {

// The identity of the notebook folder a repository records (its config's
// quillery.notebook, notebook::Identity::Key), "" when it records none (made
// before it recorded one) or cannot be read.
constexpr const char* kNotebookKey = "quillery.notebook";

std::string RecordedKey(const std::string& repoPath) {
  git_config* raw = nullptr;
  if (git_config_open_ondisk(&raw, (repoPath + "/config").c_str()) < 0) return {};
  git::Config config(raw);
  git_buf value = GIT_BUF_INIT;
  std::string key;
  if (git_config_get_string_buf(&value, config.get(), kNotebookKey) == 0) key.assign(value.ptr, value.size);
  git_buf_dispose(&value);
  return key;
}

// Whether a recorded key names the folder of identity: the same device and
// inode, and the same birth time where both know one.
bool KeyNames(const std::string& key, const notebook::Identity& identity) {
  notebook::Identity recorded;
  unsigned long long device = 0, inode = 0, birth = 0;
  if (std::sscanf(key.c_str(), "%llx-%llx-%llx", &device, &inode, &birth) != 3) return false;
  recorded.device = device;
  recorded.inode = inode;
  recorded.birth = static_cast<std::int64_t>(birth);
  return recorded.SameFolder(identity);
}

}  // namespace

std::string Store::RepositoryOf(const std::string& historyFolder, const std::string& realPath,
                                const notebook::Identity& identity) {
  const std::string byPath = RepositoryName(realPath);
  if (!identity.Known()) return byPath;
  const auto exists = [&historyFolder](const std::string& name) {
    struct stat st {};
    return lstat((historyFolder + "/" + name).c_str(), &st) == 0;
  };
  // The one its path names, unless that one records another folder (the
  // notebook moved away, and another made in its place).
  // Whatever is no folder of ours there (a link, a file) is never looked
  // into: the open refuses it and says so.
  const auto ownFolder = [&historyFolder](const std::string& name) {
    struct stat st {};
    return lstat((historyFolder + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == geteuid();
  };
  const bool byPathExists = exists(byPath);
  if (byPathExists && !ownFolder(byPath)) return byPath;
  if (byPathExists) {
    const std::string recorded = RecordedKey(historyFolder + "/" + byPath);
    if (recorded.empty() || KeyNames(recorded, identity)) return byPath;
  }
  // One that records this folder: the notebook renamed or moved, or reached
  // by another path.
  std::vector<std::string> names;
  if (DIR* dir = opendir(historyFolder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string_view entry = e->d_name;
      if (!entry.empty() && entry.front() != '.' && entry.ends_with(".git")) names.emplace_back(entry);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& candidate : names)
    if (candidate != byPath && ownFolder(candidate) &&
        KeyNames(RecordedKey(historyFolder + "/" + candidate), identity))
      return candidate;
  // A new one: by the path, or numbered beside the name another folder's
  // history holds.
  if (!byPathExists) return byPath;
  const std::string stem = byPath.substr(0, byPath.size() - 4);
  for (int n = 2;; ++n) {
    const std::string numbered = stem + "-" + std::to_string(n) + ".git";
    if (!exists(numbered)) return numbered;
  }
}

std::string Store::RepositoryName(std::string_view realPath) {
  return digest::ToHex(digest::Sha256Of(realPath)).substr(0, 32) + ".git";
}

Store::~Store() = default;

void Store::SetInterrupt(const std::atomic<bool>* interrupt) { impl_->interrupt = interrupt; }

namespace {

// The repository records the notebook's folder, and its description names the
// notebook where it lies now (it may have followed a rename).
void Claim(git_repository* repo, const std::string& repoPath, const std::string& notebook,
           const notebook::Identity& identity) {
  git_config* raw = nullptr;
  if (git_repository_config(&raw, repo) == 0) {
    git::Config config(raw);
    git_buf value = GIT_BUF_INIT;
    if (git_config_get_string_buf(&value, config.get(), kNotebookKey) != 0)
      git_config_set_string(config.get(), kNotebookKey, identity.Key().c_str());
    git_buf_dispose(&value);
  }
  const std::string description = "Quillery: ノートブック " + notebook + " の保存の履歴\n";
  const std::string descriptionPath = repoPath + "/description";
  try {
    if (AtomicFile::Read(descriptionPath, 64 * 1024).bytes == description) return;
  } catch (const CFileException&) {
  }
  AtomicFile::Options options;
  options.links = AtomicFile::Links::Refuse;
  options.mode = 0600;
  try {
    AtomicFile::Write(descriptionPath, description, options);
  } catch (const CFileException&) {
    // Only a name shown to whoever reads the history with git.
  }
}

}  // namespace

std::unique_ptr<Store> Store::Open(const std::string& historyFolder,
                                   const std::string& notebookRoot, std::string* error) {
  git::Init();
  if (historyFolder.empty()) {
    Fail(error, "履歴のフォルダーがありません");
    return nullptr;
  }
  const std::string notebook = RealPath(notebookRoot);
  if (notebook.empty()) {
    Fail(error, "ノートブック " + notebookRoot + " を開けません: " + SystemError(errno));
    return nullptr;
  }
  if (!CheckOwnFolder(historyFolder, "履歴のフォルダー", error)) return nullptr;
  // Never a repository inside the notebook, where it would be among the
  // notes; a hidden folder of it (a home folder's .local) is no place of notes.
  const std::string realHistory = RealPath(historyFolder);
  const std::string base = notebook == "/" ? std::string() : notebook;
  if (!realHistory.empty() && IsUnder(realHistory, base)) {
    const std::string inside = realHistory.substr(base.size());  // "" or "/..."
    if (inside.find("/.") == std::string::npos) {
      Fail(error, "履歴のフォルダー " + historyFolder + " はノートブック " + notebook +
                      " の中にあるので使いません");
      return nullptr;
    }
  }

  // The notebook's repository: found by its folder's identity, so that it
  // follows the notebook through a rename and is the same by a second path (a
  // bind mount, a link).
  const notebook::Identity identity = notebook::Identity::Of(notebook);
  const std::string repoPath = historyFolder + "/" + RepositoryOf(historyFolder, notebook, identity);
  const std::string name = repoPath.substr(historyFolder.size() + 1);
  struct stat st {};
  if (lstat(repoPath.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      Fail(error, "履歴 " + repoPath + " を開けません: " + SystemError(errno));
      return nullptr;
    }
    // Made whole beside its place and renamed into it, so that a second
    // process never opens a repository half made; the loser of a race uses
    // the winner's.
    std::random_device random;
    const std::string temp = historyFolder + "/." + name + ".new-" + std::to_string(getpid()) +
                             "-" + std::to_string(random());
    if (mkdir(temp.c_str(), 0700) != 0) {
      Fail(error, "履歴 " + repoPath + " を作れません: " + SystemError(errno));
      return nullptr;
    }
    git_repository_init_options options;
    git_repository_init_options_init(&options, GIT_REPOSITORY_INIT_OPTIONS_VERSION);
    options.flags = GIT_REPOSITORY_INIT_BARE | GIT_REPOSITORY_INIT_NO_REINIT;
    options.initial_head = "main";
    const std::string description = "Quillery: ノートブック " + notebook + " の保存の履歴\n";
    options.description = description.c_str();
    git_repository* made = nullptr;
    const int initialised = git_repository_init_ext(&made, temp.c_str(), &options);
    git_repository_free(made);
    std::error_code ignored;
    if (initialised < 0) {
      Fail(error, "履歴 " + repoPath + " を作れません: " + git::LastError());
      std::filesystem::remove_all(temp, ignored);
      return nullptr;
    }
    chmod(temp.c_str(), 0700);
    if (rename(temp.c_str(), repoPath.c_str()) != 0) std::filesystem::remove_all(temp, ignored);
  }
  if (!CheckOwnFolder(repoPath, "履歴", error)) return nullptr;
  git_repository* raw = nullptr;
  if (git_repository_open_bare(&raw, repoPath.c_str()) < 0) {
    Fail(error, "履歴 " + repoPath + " を開けません: " + git::LastError());
    return nullptr;
  }
  git::Repository repo(raw);
  if (identity.Known()) Claim(repo.get(), repoPath, notebook, identity);
  std::unique_ptr<Store> store(new Store);
  store->impl_ = std::make_unique<Impl>();
  store->impl_->repo = std::move(repo);
  store->impl_->repoPath = repoPath;
  std::tie(store->impl_->authorName, store->impl_->authorEmail) = Author();
  store->repositoryPath_ = repoPath;
  store->notebookPath_ = notebook;
  return store;
}

bool Store::RecordSave(const std::string& relativePath, std::string_view bytes,
                       std::string* error) {
  return impl_->RecordBytes(relativePath, bytes, "保存 ", error);
}

bool Store::RecordFound(const std::string& relativePath, std::string_view bytes, Found kind,
                        std::string* error) {
  // An empty file the history has no version of (a note just made) holds
  // nothing to keep.
  if (bytes.empty()) {
    const auto names = Names(relativePath);
    bool failed = false;
    git::Commit head = impl_->HeadCommit(&failed);
    git_tree* tree = nullptr;
    if (names && head && git_commit_tree(&tree, head.get()) == 0) {
      const git::Tree last(tree);
      if (!EntryAt(last.get(), relativePath)) return true;
    } else if (names && !failed && !head) {
      return true;
    }
  }
  return impl_->RecordBytes(relativePath, bytes, kind == Found::BeforeSave ? kBefore : kElsewhere, error);
}

bool Store::Impl::RecordBytes(const std::string& relativePath, std::string_view bytes,
                              std::string_view what, std::string* error) {
  const std::string doing = Quote(relativePath) + " の保存";
  const auto names = Names(relativePath);
  if (!names) return Fail(error, Failure(doing, "ノートブックの中のパスではありません"));
  git_oid blob;
  if (!WriteBlob(bytes, &blob, doing, error)) return false;
  const auto outcome = Commit(
      [&](git_tree*, TreeEdit& edits, std::string*) {
        edits.At(*names).set = TreeEdit::Entry{blob, GIT_FILEMODE_BLOB};
        return true;
      },
      std::string(what) + Quote(relativePath) + "\n", doing, error);
  if (outcome == Outcome::Committed) looseBytesSincePack += LooseSize(blob);
  return outcome != Outcome::Failed;
}

bool Store::RecordCurrent(const std::string& relativePath, const std::string& whereItLies,
                          std::string* error) {
  const std::string doing = Quote(relativePath) + " の内容";
  const auto names = Names(relativePath);
  if (!names) return Fail(error, impl_->Failure(doing, "ノートブックの中のパスではありません"));
  TreeEdit found;
  Impl::Walk walk{*impl_, found, doing, {}, {}};
  walk.Run(whereItLies, *names);
  const auto outcome = impl_->Commit(
      [&](git_tree*, TreeEdit& edits, std::string*) {
        edits = found;
        return true;
      },
      "保存 (削除の前) " + Quote(relativePath) + "\n", doing, error);
  if (outcome == Impl::Outcome::Failed) return false;
  if (outcome == Impl::Outcome::Committed)
    for (const git_oid& id : walk.written) impl_->looseBytesSincePack += impl_->LooseSize(id);
  if (!walk.firstError.empty()) return Fail(error, impl_->Failure(doing, walk.firstError));
  return true;
}

bool Store::RecordDelete(const std::string& relativePath, const std::string& whereItLiesNow,
                         std::string* error) {
  const std::string doing = Quote(relativePath) + " の削除";
  const auto names = Names(relativePath);
  if (!names) return Fail(error, impl_->Failure(doing, "ノートブックの中のパスではありません"));
  std::string notRead;
  if (!whereItLiesNow.empty() && !RecordCurrent(relativePath, whereItLiesNow, &notRead) &&
      notRead.empty())
    notRead = "?";
  // What could be read is recorded; the delete is recorded all the same.
  const auto outcome = impl_->Commit(
      [&](git_tree* base, TreeEdit& edits, std::string*) {
        if (EntryAt(base, relativePath)) edits.At(*names).remove = true;
        return true;
      },
      "削除 " + Quote(relativePath) + "\n", doing, error);
  if (outcome == Impl::Outcome::Failed) return false;
  if (!notRead.empty()) return Fail(error, notRead);
  return true;
}

bool Store::RecordMove(const std::string& from, const std::string& to, std::string* error) {
  const std::string doing = Quote(from) + " の移動";
  const auto fromNames = Names(from);
  const auto toNames = Names(to);
  if (!fromNames || !toNames)
    return Fail(error, impl_->Failure(doing, "ノートブックの中のパスではありません"));
  if (from == to) return true;
  if (IsUnder(to, from) || IsUnder(from, to))
    return Fail(error, impl_->Failure(doing, "フォルダーをそれ自身の中へは移せません"));
  const std::string message = "移動 " + Quote(from) + " → " + Quote(to) + "\n\n" +
                              std::string(kFromTrailer) + Quote(from) + "\n" +
                              std::string(kToTrailer) + Quote(to) + "\n";
  const auto outcome = impl_->Commit(
      [&](git_tree* base, TreeEdit& edits, std::string*) {
        const auto entry = EntryAt(base, from);
        if (!entry) return true;  // never recorded: nothing moves
        edits.At(*fromNames).remove = true;
        edits.At(*toNames).set = entry;
        return true;
      },
      message, doing, error);
  return outcome != Impl::Outcome::Failed;
}

std::vector<Version> Store::Versions(const std::string& relativePath, std::size_t countLinesOf,
                                     std::string* error) {
  std::vector<Version> versions;
  auto names = Names(relativePath);
  if (!names) {
    Fail(error, "ノートブックの中のパスではありません: " + relativePath);
    return versions;
  }
  const std::string doing = "履歴 " + impl_->repoPath + " を読めません: ";
  bool failed = false;
  git::Commit commit = impl_->HeadCommit(&failed);
  std::string path = relativePath;
  Impl::Chain current, older;
  if (failed || !impl_->Load(commit.get(), *names, nullptr, current)) {
    Fail(error, doing + git::LastError());
    return versions;
  }
  while (commit) {
    git::Commit parent = impl_->Parent(commit.get(), &failed);
    if (failed || !impl_->Load(parent.get(), *names, &current, older)) {
      Fail(error, doing + git::LastError());
      return versions;
    }
    const auto& now = current.blob;
    const auto& before = older.blob;
    const bool same = now.has_value() == before.has_value() &&
                      (!now || git_oid_equal(&*now, &*before) != 0);
    if (!same) {
      Version version;
      version.commit = OidHex(*git_commit_id(commit.get()));
      version.time = static_cast<std::int64_t>(git_commit_time(commit.get()));
      version.offsetMinutes = git_commit_time_offset(commit.get());
      version.path = path;
      if (now) {
        version.blob = OidHex(*now);
        version.size = impl_->BlobSize(*now);
        version.action = Action::Saved;
        if (const std::string_view message = git_commit_message(commit.get()); message.starts_with(kBefore))
          version.action = Action::Before;
        else if (message.starts_with(kElsewhere))
          version.action = Action::Elsewhere;
        if (!before) {
          // Here since this commit: saved for the first time, or moved here.
          if (const auto move = MoveOf(commit.get()); move && IsUnder(path, move->to)) {
            version.action = Action::Moved;
            path = move->from + path.substr(move->to.size());
            names = Names(path);
            if (!names || !impl_->Load(parent.get(), *names, nullptr, older)) {
              Fail(error, doing + git::LastError());
              return versions;
            }
          }
        }
      } else if (const auto move = MoveOf(commit.get()); move && IsUnder(path, move->from)) {
        // Moved away: listed with where it went, and its bytes, unchanged.
        version.action = Action::Moved;
        version.path = move->to + path.substr(move->from.size());
        version.blob = OidHex(*before);
        version.size = impl_->BlobSize(*before);
      } else {
        version.action = Action::Deleted;
      }
      versions.push_back(std::move(version));
    }
    commit = std::move(parent);
    current = std::move(older);
  }
  if (countLinesOf > 0) CountLines(versions, 0, countLinesOf, error);
  return versions;
}

bool Store::CountLines(std::vector<Version>& versions, std::size_t first, std::size_t count,
                       std::string* error) {
  const std::size_t end = count >= versions.size() - std::min(first, versions.size())
                              ? versions.size()
                              : first + count;
  // Each version's bytes are read once: the older side of one version is the
  // newer side of the next.
  std::string loadedHex;
  git::Blob loaded;
  const auto bytesOf = [&](const std::string& hex, bool* ok) -> std::string_view {
    *ok = true;
    if (hex.empty()) return {};
    if (hex != loadedHex) {
      loaded = impl_->LookupBlob(hex);
      loadedHex = loaded ? hex : std::string();
      if (!loaded) {
        *ok = false;
        return {};
      }
    }
    return {static_cast<const char*>(git_blob_rawcontent(loaded.get())),
            static_cast<std::size_t>(git_blob_rawsize(loaded.get()))};
  };
  for (std::size_t i = first; i < end; ++i) {
    Version& version = versions[i];
    const std::string olderHex = i + 1 < versions.size() ? versions[i + 1].blob : std::string();
    if (version.blob == olderHex) {
      version.added = version.removed = 0;
      continue;
    }
    bool ok = true;
    // The newer side is copied: reading the older one may replace the blob.
    const std::string newer(bytesOf(version.blob, &ok));
    if (!ok) return Fail(error, "履歴 " + impl_->repoPath + " を読めません: " + git::LastError());
    const std::string_view older = bytesOf(olderHex, &ok);
    if (!ok) return Fail(error, "履歴 " + impl_->repoPath + " を読めません: " + git::LastError());
    const LineCounts counts = CountChangedLines(older, newer);
    version.added = static_cast<std::int64_t>(counts.added);
    version.removed = static_cast<std::int64_t>(counts.removed);
  }
  return true;
}

std::optional<std::string> Store::Read(const std::string& commit, const std::string& relativePath,
                                       std::string* error) {
  git_oid id;
  git_commit* raw = nullptr;
  if (commit.size() != GIT_OID_HEXSZ || git_oid_fromstrn(&id, commit.data(), commit.size()) < 0 ||
      git_commit_lookup(&raw, impl_->repo.get(), &id) < 0) {
    Fail(error, "履歴 " + impl_->repoPath + " に版 " + commit + " はありません");
    return std::nullopt;
  }
  git::Commit found(raw);
  git_tree* t = nullptr;
  if (git_commit_tree(&t, found.get()) < 0) {
    Fail(error, "履歴 " + impl_->repoPath + " を読めません: " + git::LastError());
    return std::nullopt;
  }
  git::Tree tree(t);
  const auto entry = EntryAt(tree.get(), relativePath);
  if (!IsBlob(entry)) return std::nullopt;
  git::Blob blob = impl_->LookupBlob(OidHex(entry->id));
  if (!blob) {
    Fail(error, "履歴 " + impl_->repoPath + " を読めません: " + git::LastError());
    return std::nullopt;
  }
  return std::string(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                     static_cast<std::size_t>(git_blob_rawsize(blob.get())));
}

std::vector<DeletedNote> Store::DeletedUnder(const std::string& relativeFolder,
                                             std::string* error) {
  std::vector<DeletedNote> deleted;
  if (!Names(relativeFolder, true)) {
    Fail(error, "ノートブックの中のパスではありません: " + relativeFolder);
    return deleted;
  }
  const std::string doing = "履歴 " + impl_->repoPath + " を読めません: ";
  bool failed = false;
  git::Commit commit = impl_->HeadCommit(&failed);
  if (failed) {
    Fail(error, doing + git::LastError());
    return deleted;
  }
  if (!commit) return deleted;
  git_tree* t = nullptr;
  if (git_commit_tree(&t, commit.get()) < 0) {
    Fail(error, doing + git::LastError());
    return deleted;
  }
  git::Tree head(t);
  std::unordered_set<std::string> seen;
  std::shared_ptr<git_tree> after = impl_->FolderTree(commit.get(), relativeFolder);
  while (commit) {
    git::Commit parent = impl_->Parent(commit.get(), &failed);
    if (failed) {
      Fail(error, doing + git::LastError());
      return deleted;
    }
    if (!parent) break;
    std::shared_ptr<git_tree> before = impl_->FolderTree(parent.get(), relativeFolder);
    const bool same = before == nullptr ||
                      (after != nullptr && git_oid_equal(git_tree_id(before.get()),
                                                         git_tree_id(after.get())) != 0);
    if (!same) {
      std::vector<std::string> removed;
      if (!impl_->Removed(before.get(), after.get(), relativeFolder, removed)) {
        Fail(error, doing + git::LastError());
        return deleted;
      }
      const auto move = MoveOf(commit.get());
      for (const std::string& path : removed) {
        // Moved away is not deleted; listed once, at its last delete; a note
        // there again now is no deleted note.
        if (move && IsUnder(path, move->from)) continue;
        if (!seen.insert(path).second || IsBlob(EntryAt(head.get(), path))) continue;
        // A name the tree would not show (a history written by other hands
        // can hold .git/config) is never offered back.
        if (!notebook::Shown(path)) continue;
        DeletedNote note;
        note.path = path;
        note.lastVersion = OidHex(*git_commit_id(parent.get()));
        note.deletedBy = OidHex(*git_commit_id(commit.get()));
        note.deletedAt = static_cast<std::int64_t>(git_commit_time(commit.get()));
        note.offsetMinutes = git_commit_time_offset(commit.get());
        git_tree* pt = nullptr;
        if (git_commit_tree(&pt, parent.get()) == 0) {
          git::Tree parentTree(pt);
          if (const auto entry = EntryAt(parentTree.get(), path))
            note.size = impl_->BlobSize(entry->id);
        }
        deleted.push_back(std::move(note));
      }
    }
    commit = std::move(parent);
    after = std::move(before);
  }
  return deleted;
}

bool Store::Pack(std::string* error, const std::atomic<bool>* stop) {
  return impl_->PackObjects(true, error, stop);
}

bool Store::PackRecent(std::string* error, const std::atomic<bool>* stop) {
  return impl_->PackObjects(false, error, stop);
}

bool Store::PackDue() {
  if (!impl_->looseChecked) {
    impl_->looseChecked = true;
    impl_->looseLeft = impl_->LooseObjects().size() >= kPackLooseObjects;
  }
  return impl_->looseLeft || impl_->commitsSincePack >= kPackCommits ||
         impl_->looseBytesSincePack >= kPackBytes;
}

}  // namespace history

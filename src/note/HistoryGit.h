#pragma once
// What the history's files share about libgit2: its one-time start and owners
// of its objects. Not for use outside src/note/History*.
#include <git2.h>

#include <memory>
#include <string>

namespace history::git {

// Starts libgit2 once for the process (any thread, any number of stores).
void Init();

// The message of the last libgit2 failure on this thread, or a general one.
std::string LastError();

template <class T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

using Repository = Owned<git_repository, git_repository_free>;
using Commit = Owned<git_commit, git_commit_free>;
using Tree = Owned<git_tree, git_tree_free>;
using TreeEntry = Owned<git_tree_entry, git_tree_entry_free>;
using TreeBuilder = Owned<git_treebuilder, git_treebuilder_free>;
using Blob = Owned<git_blob, git_blob_free>;
using Signature = Owned<git_signature, git_signature_free>;
using Reference = Owned<git_reference, git_reference_free>;
using Odb = Owned<git_odb, git_odb_free>;
using PackBuilder = Owned<git_packbuilder, git_packbuilder_free>;
using RevWalk = Owned<git_revwalk, git_revwalk_free>;
using Config = Owned<git_config, git_config_free>;

}  // namespace history::git

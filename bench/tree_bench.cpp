// Synchronising one folder of the note tree with its directory: the first
// reading and a re-reading after 1% of the entries were added and 1% removed,
// at 1,000, 10,000 and 50,000 entries. The per_entry counter is the time per
// entry of the folder; it should stay flat as the folder grows. Then a click on
// a folder of 10,000 notes in the tree view, beside listing that directory.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fs/DirectoryInfo.h"
#include "tree/CQLTreeView.h"
#include "tree/ClassQLTreeCtrl.h"
#include "tree/TreeNode.h"

namespace fs = std::filesystem;

namespace {

// One notebook folder per size, made once: a tenth folders, the rest notes.
class Notebook {
 public:
  explicit Notebook(int entries) {
    std::string pattern = (fs::temp_directory_path() / "quillery-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    for (int i = 0; i < entries; ++i) {
      char name[32];
      if (i % 10 == 0) {
        std::snprintf(name, sizeof name, "Folder %06d", i);
        fs::create_directory(fs::path(path_) / name);
      } else {
        std::snprintf(name, sizeof name, "note %06d.txt", i);
        std::ofstream{fs::path(path_) / name};
      }
    }
  }
  ~Notebook() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

Notebook& NotebookOf(int entries) {
  static std::map<int, std::unique_ptr<Notebook>> made;
  auto& slot = made[entries];
  if (!slot) slot = std::make_unique<Notebook>(entries);
  return *slot;
}

void SetPerEntry(benchmark::State& state, int entries) {
  state.counters["per_entry"] = benchmark::Counter(
      entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FirstSync(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const Notebook& book = NotebookOf(entries);
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<ClassQLTreeCtrl>();
    TreeNode top = tree->AddRootNode(book.Path());
    state.ResumeTiming();
    top.Refresh(true, true);
    state.PauseTiming();
    if (top.ChildCount() != entries) state.SkipWithError("wrong child count");
    tree.reset();
    state.ResumeTiming();
  }
  SetPerEntry(state, entries);
}

// Every pass changes 1% of the entries each way: even passes add the new set and
// remove the old one, odd passes undo that. keepOrder: as the watched folders
// are read again, the children there were keeping their order.
void Resync(benchmark::State& state, bool keepOrder) {
  const int entries = static_cast<int>(state.range(0));
  const Notebook& book = NotebookOf(entries);
  const int changed = entries / 100;
  std::vector<fs::path> added, removed;
  for (int i = 0; i < changed; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "added %06d.txt", i);
    added.push_back(fs::path(book.Path()) / name);
    std::snprintf(name, sizeof name, "note %06d.txt", i * 10 + 1);
    removed.push_back(fs::path(book.Path()) / name);
  }
  ClassQLTreeCtrl tree;
  TreeNode top = tree.AddRootNode(book.Path());
  top.Refresh(true, true);
  bool forward = true;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < changed; ++i) {
      if (forward) {
        std::ofstream{added[i]};
        fs::remove(removed[i]);
      } else {
        fs::remove(added[i]);
        std::ofstream{removed[i]};
      }
    }
    forward = !forward;
    state.ResumeTiming();
    if (keepOrder)
      top.RefreshKeepingOrder(true);
    else
      top.SyncWithDisk("*", true, false);
  }
  if (!forward)
    for (int i = 0; i < changed; ++i) {
      fs::remove(added[i]);
      std::ofstream{removed[i]};
    }
  if (top.ChildCount() != entries) state.SkipWithError("wrong child count");
  SetPerEntry(state, entries);
}

// The listing alone of the same folders, the part of a sync that is the
// kernel's work.
void BM_ListEntries(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const Notebook& book = NotebookOf(entries);
  for (auto _ : state) {
    DirectoryInfoArray directories;
    FileInfoArray files;
    DirectoryInfo(book.Path()).GetEntries(directories, files);
    if (directories.GetSize() + files.GetSize() != std::size_t(entries))
      state.SkipWithError("wrong listing");
  }
  SetPerEntry(state, entries);
}

void BM_Resync(benchmark::State& state) { Resync(state, false); }
void BM_ResyncKeepingOrder(benchmark::State& state) { Resync(state, true); }

// With --benchmark_repetitions, "min" is the figure least disturbed by other
// work on the machine.
double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_FirstSync)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Min);
BENCHMARK(BM_Resync)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Min);
BENCHMARK(BM_ResyncKeepingOrder)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Min);
BENCHMARK(BM_ListEntries)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Min);

// A notebook whose one folder "Notes" holds 10,000 notes, made once.
constexpr int kFolderNotes = 10000;

const std::string& BigFolderRoot() {
  static const std::string root = [] {
    std::string pattern = (fs::temp_directory_path() / "quillery-folder-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    fs::create_directory(fs::path(pattern) / "Notes");
    for (int i = 0; i < kFolderNotes; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "note %05d.txt", i);
      std::ofstream{fs::path(pattern) / "Notes" / name};
    }
    return pattern;
  }();
  return root;
}

// The baseline: listing the folder's directory alone.
void BM_ListFolder(benchmark::State& state) {
  const std::string path = BigFolderRoot() + "/Notes";
  for (auto _ : state) {
    DirectoryInfoArray directories;
    FileInfoArray files;
    DirectoryInfo(path).GetEntries(directories, files);
    if (files.GetSize() != kFolderNotes) state.SkipWithError("wrong listing");
  }
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

// What a click on a folder not read yet does in the shown tree: select it,
// synchronise it with its directory, sort and expand it, and paint.
void BM_SelectFolder(benchmark::State& state) {
  const std::string& root = BigFolderRoot();
  for (auto _ : state) {
    state.PauseTiming();
    auto view = std::make_unique<CQLTreeView>();
    view->resize(250, 600);
    view->show();
    view->LoadTree(root, root, true);
    QApplication::processEvents();
    TreeNode folder = view->RootNode().FirstChild();
    state.ResumeTiming();
    view->SelectNode(folder);
    folder.Refresh(true, true);
    QApplication::processEvents();
    state.PauseTiming();
    if (folder.ChildCount() != kFolderNotes || !folder.IsExpanded())
      state.SkipWithError("folder not shown");
    view.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SelectFolder)->Unit(benchmark::kMillisecond);

}  // namespace

// Searching a notebook of 100,000 notes of about 1 KB in 5,000 folders for a
// term found in 1% of them, with a warm cache: the program's search against
// grep -rlF over the same tree (the floor of this machine), the same notebook
// written in CP932, and the time to the first hit. Wall time: the search reads
// files, and grep runs as a child.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "note/NoteFile.h"
#include "search/NotebookSearch.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kTop = 50, kPerTop = 100, kNotes = 20;  // 5,000 folders, 100,000 notes
const std::string kTerm = "灯台守";

// About 1 KB of Japanese and English lines; every hundredth note holds the term.
std::string NoteText(int n) {
  std::string text;
  for (int line = 0; text.size() < 1000; ++line) {
    text += "ノート " + std::to_string(n) + " の " + std::to_string(line) +
            " 行目: the quick brown fox jumps over the lazy dog, 春はあけぼの。\r\n";
  }
  if (n % 100 == 0) text += "岬の灯台守の日記\r\n";
  return text;
}

std::string Make(bool cp932) {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path root = fs::path(tmp != nullptr ? tmp : "/tmp") /
                        (cp932 ? "quillery-search-cp932" : "quillery-search-utf8");
  if (fs::exists(root / "done")) return root.string();
  fs::remove_all(root);
  int n = 0;
  for (int t = 0; t < kTop; ++t) {
    for (int f = 0; f < kPerTop; ++f) {
      const fs::path dir = root / ("top " + std::to_string(t)) / ("folder " + std::to_string(f));
      fs::create_directories(dir);
      for (int i = 0; i < kNotes; ++i, ++n) {
        const std::string text = NoteText(n);
        std::ofstream(dir / ("note " + std::to_string(i) + ".txt"), std::ios::binary)
            << (cp932 ? *notefile::Utf8ToCp932(text) : text);
      }
    }
  }
  std::ofstream(root / "done") << "";
  return root.string();
}

const std::string& Notebook(bool cp932) {
  static const std::string utf8 = Make(false);
  static const std::string sjis = Make(true);
  return cp932 ? sjis : utf8;
}

search::Counts SearchOnce(const std::string& root) {
  std::atomic<bool> stop{false};
  const search::PlainMatcher matcher(kTerm);
  return search::Search(root, matcher, stop, [](std::vector<search::Hit>&&, const search::Counts&) {});
}

void BM_SearchNotebook(benchmark::State& state) {
  const bool cp932 = state.range(0) != 0;
  const std::string& root = Notebook(cp932);
  SearchOnce(root);  // warm the cache
  search::Counts counts;
  for (auto _ : state) counts = SearchOnce(root);
  if (counts.notes != std::size_t(kTop * kPerTop * kNotes) || counts.notesWithHits != counts.notes / 100)
    state.SkipWithError("wrong counts");
  state.counters["notes"] = double(counts.notes);
  state.counters["hits"] = double(counts.hits);
}
BENCHMARK(BM_SearchNotebook)->Arg(0)->Arg(1)->ArgName("cp932")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GrepRlF(benchmark::State& state) {
  const std::string& root = Notebook(false);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string a0 = "grep", a1 = "-rlF", a2 = kTerm, a3 = root;
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
  auto run = [&] {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "grep", &actions, nullptr, argv, environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  run();  // warm the cache
  for (auto _ : state)
    if (!run()) state.SkipWithError("grep failed");
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_GrepRlF)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the start of a search to its first batch of hits (the search is then
// stopped).
void BM_SearchFirstResult(benchmark::State& state) {
  const std::string& root = Notebook(false);
  SearchOnce(root);
  const search::PlainMatcher matcher(kTerm);
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration first{};
    search::Search(root, matcher, stop, [&](std::vector<search::Hit>&& hits, const search::Counts&) {
      if (!hits.empty() && !stop) {
        first = std::chrono::steady_clock::now() - start;
        stop = true;
      }
    });
    state.SetIterationTime(std::chrono::duration<double>(first).count());
  }
}
BENCHMARK(BM_SearchFirstResult)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();

// Searching notebooks of 20,000 and 100,000 notes of about 1 KB (20 notes to a
// folder) for a term in 1% of them, with a warm cache, against ripgrep
// (rg -l) and grep over the same trees in the same run: a literal, a regular
// expression, the same notebook written in CP932, and a pattern that defeats
// backtracking engines over long runs of one letter. The program's search is
// measured as the window runs it, from Enter in the search bar to the count
// shown in the status bar, and as the engine alone; then the time to the first
// hits, and how soon a stop inside one 10 MB note ends the search. Wall time:
// the search reads files on several threads, and rg and grep run as children.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "note/NoteFile.h"
#include "ops/SearchPanel.h"
#include "search/NotebookSearch.h"
#include "search/Pattern.h"
#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPerTop = 100, kNotes = 20;  // 100 folders of 20 notes under each top folder
const std::string kLiteral = "灯台守";
const std::string kRegex = "量子.{0,3}暗号";
// Nested repetition over a run of one letter with no way to end the match: a
// backtracking engine tries every way of splitting the run.
const std::string kPathological = "(a|aa)*c";

enum Kind { kLiteralKind, kRegexKind, kPathologicalKind };

std::string Term(int kind) {
  return kind == kLiteralKind ? kLiteral : kind == kRegexKind ? kRegex : kPathological;
}

// About 1 KB of Japanese and English lines. Every hundredth note holds the
// literal, the hundredth from 50 on a match of the expression, and the
// hundredth from 25 on the expression's words too far apart.
std::string NoteText(int n) {
  std::string text;
  for (int line = 0; text.size() < 1000; ++line) {
    text += "ノート " + std::to_string(n) + " の " + std::to_string(line) +
            " 行目: the quick brown fox jumps over the lazy dog, 春はあけぼの。\r\n";
  }
  if (n % 100 == 0) text += "岬の灯台守の日記\r\n";
  if (n % 100 == 50) text += "量子の暗号について\r\n";
  if (n % 100 == 25) text += "量子力学の教科書と暗号理論\r\n";
  return text;
}

std::string TempRoot() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr ? tmp : "/tmp";
}

// notes: 20,000 or 100,000.
std::string Make(int notes, bool cp932) {
  const fs::path root = fs::path(TempRoot()) / ("quillery-search-" + std::to_string(notes) +
                                                (cp932 ? "-cp932" : "-utf8"));
  if (fs::exists(root / ".done")) return root.string();
  fs::remove_all(root);
  int n = 0;
  for (int t = 0; t < notes / (kPerTop * kNotes); ++t) {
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
  std::ofstream(root / ".done") << "";
  return root.string();
}

const std::string& Notebook(int notes, bool cp932 = false) {
  static const std::string small = Make(20000, false);
  static const std::string large = Make(100000, false);
  static const std::string largeCp932 = Make(100000, true);
  return notes == 20000 ? small : cp932 ? largeCp932 : large;
}

// Notes of one letter repeated: lines of 10,000 'a' over `megabytes` MB in
// notes of 1 MB, every tenth line ending in 'c': every note is matched whole.
const std::string& Runs(int megabytes) {
  static std::map<int, std::string> made;
  auto& root = made[megabytes];
  if (!root.empty()) return root;
  root = TempRoot() + "/quillery-search-runs-" + std::to_string(megabytes);
  fs::remove_all(root);
  fs::create_directories(root);
  const std::string run(10000, 'a');
  for (int m = 0; m < megabytes; ++m) {
    std::string text;
    for (int line = 0; text.size() < (1u << 20); ++line)
      text += run + (line % 10 == 0 ? "c" : "") + "\n";
    std::ofstream(root + "/runs " + std::to_string(m) + ".txt", std::ios::binary) << text;
  }
  return root;
}

// Runs a command to its end; false when it failed or found nothing.
bool Run(std::vector<std::string> args) { return RunChild(std::move(args)).status == 0; }

std::vector<std::string> Command(const std::string& tool, int kind, const std::string& root) {
  if (tool == "rg") return {"rg", "-l", "-e", Term(kind), root};
  return {"grep", "-rl", kind == kLiteralKind ? "-F" : "-E", "-e", Term(kind), root};
}

const std::string& Root(int notes, int kind, bool cp932 = false) {
  return kind == kPathologicalKind ? Runs(notes) : Notebook(notes, cp932);
}

// args: notes (or MB of runs), kind.
template <const char* Tool>
void BM_Tool(benchmark::State& state) {
  const std::string& root = Root(int(state.range(0)), int(state.range(1)));
  const auto command = Command(Tool, int(state.range(1)), root);
  if (!Run(command)) {  // warms the cache
    state.SkipWithError("the tool failed or found nothing");
    return;
  }
  for (auto _ : state)
    if (!Run(command)) state.SkipWithError("the tool failed");
}
constexpr char kRg[] = "rg";
constexpr char kGrep[] = "grep";
BENCHMARK(BM_Tool<kRg>)->Name("BM_Rg")->Args({20000, 0})->Args({100000, 0})->Args({20000, 1})
    ->Args({100000, 1})->Args({10, 2})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tool<kGrep>)->Name("BM_Grep")->Args({20000, 0})->Args({100000, 0})->Args({20000, 1})
    ->Args({100000, 1})->Args({10, 2})->Unit(benchmark::kMillisecond)->UseRealTime();

std::shared_ptr<const search::Pattern> PatternOf(int kind) {
  search::PatternError error;
  return search::Pattern::Make(Term(kind), kind != kLiteralKind, &error);
}

search::Counts SearchOnce(const std::string& root, const search::Pattern& pattern) {
  return search::Search(root, pattern, {}, {});
}

// The engine alone. args: notes (or MB of runs), kind, CP932.
void BM_SearchEngine(benchmark::State& state) {
  const int kind = int(state.range(1));
  const std::string& root = Root(int(state.range(0)), kind, state.range(2) != 0);
  const auto pattern = PatternOf(kind);
  search::Counts counts = SearchOnce(root, *pattern);
  for (auto _ : state) counts = SearchOnce(root, *pattern);
  if (kind != kPathologicalKind &&
      (counts.notes != std::size_t(state.range(0)) || counts.notesWithHits != counts.notes / 100))
    state.SkipWithError("wrong counts");
  state.counters["notes"] = double(counts.notes);
  state.counters["hits"] = double(counts.hits);
}
BENCHMARK(BM_SearchEngine)->Args({100000, 0, 0})->Args({1, 2, 0})->Args({10, 2, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// As the window runs it: Enter in the bar's field to the final count in the
// status bar (every hit added to the list on the way). args: as above.
void BM_SearchWindow(benchmark::State& state) {
  const int kind = int(state.range(1));
  const std::string& root = Root(int(state.range(0)), kind, state.range(2) != 0);
  SearchPanel panel;
  panel.resize(250, 600);
  panel.root = [&] { return root; };
  QString said;
  QEventLoop loop;
  std::chrono::steady_clock::time_point shown;
  panel.status = [&](const QString& message) {
    said = message;
    if (!said.contains(QStringLiteral("秒で検索しました"))) return;
    shown = std::chrono::steady_clock::now();
    loop.quit();
  };
  panel.OpenBar();
  panel.SetTerm(QString::fromStdString(Term(kind)));
  panel.SetPatternMode(kind != kLiteralKind);
  auto once = [&] {
    said.clear();
    const auto start = std::chrono::steady_clock::now();
    QTest::keyClick(panel.Field(), Qt::Key_Return);
    loop.exec();
    return shown - start;
  };
  once();
  for (auto _ : state) state.SetIterationTime(std::chrono::duration<double>(once()).count());
  const QString expected = kind == kPathologicalKind ? QString() : QStringLiteral("%1 ノートを").arg(state.range(0));
  if (!said.contains(expected)) state.SkipWithError(qPrintable(said));
}
BENCHMARK(BM_SearchWindow)->Args({20000, 0, 0})->Args({100000, 0, 0})->Args({100000, 0, 1})
    ->Args({20000, 1, 0})->Args({100000, 1, 0})->Args({10, 2, 0})
    ->Unit(benchmark::kMillisecond)->UseManualTime();

// From the start of a search to its first batch of hits (the search is then
// stopped).
void BM_SearchFirstResult(benchmark::State& state) {
  const std::string& root = Notebook(100000);
  const auto pattern = PatternOf(kLiteralKind);
  SearchOnce(root, *pattern);
  for (auto _ : state) {
    std::atomic<bool> seen{false};
    std::chrono::steady_clock::duration first{};
    const auto start = std::chrono::steady_clock::now();
    search::Job job(root, pattern, {}, [&](std::vector<search::NoteHits>&& batch, const search::Counts&, bool) {
      if (batch.empty() || seen) return;  // emits come one at a time
      first = std::chrono::steady_clock::now() - start;
      seen = true;
    });
    while (!seen && !job.WaitFor(std::chrono::milliseconds(1))) {
    }
    job.RequestStop();
    job.WaitFor(std::chrono::seconds(10));
    state.SetIterationTime(std::chrono::duration<double>(first).count());
  }
}
BENCHMARK(BM_SearchFirstResult)->Unit(benchmark::kMillisecond)->UseManualTime();

// A stop asked for while one 10 MB note is matched, to the search's end. The
// term is once in the note, at its end: the note is matched through.
void BM_StopInLargeNote(benchmark::State& state) {
  static const std::string root = [] {
    const std::string dir = TempRoot() + "/quillery-search-stop";
    fs::create_directories(dir);
    std::string text;
    while (text.size() < (10u << 20)) text += "the quick brown fox jumps over the lazy dog 春はあけぼの\n";
    std::ofstream(dir + "/large.txt", std::ios::binary) << text << "岬の灯台守\n";
    return dir;
  }();
  const auto pattern = PatternOf(kLiteralKind);
  for (auto _ : state) {
    std::atomic<std::size_t> matched{0};
    search::Options options;
    options.matched = [&](std::size_t n) { matched += n; };
    search::Job job(root, pattern, {}, {}, options);
    while (matched < (2u << 20) && !job.Ended()) std::this_thread::yield();  // well inside the note
    const auto start = std::chrono::steady_clock::now();
    job.RequestStop();
    job.WaitFor(std::chrono::seconds(10));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (matched >= (10u << 20)) state.SkipWithError("the search ended before the stop");
  }
}
BENCHMARK(BM_StopInLargeNote)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

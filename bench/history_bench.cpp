// The history of saves: what a save costs the window's thread with the
// history on and off, how long the history's commit of the 16 MB note takes
// in the background, opening and listing a history of 10,000 saves, and the
// disk a history of 1,000 saves of a 100 KB note takes once packed. Data is
// made under TMPDIR once per run and reused by the repetitions.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/LargeNote.h"
#include "fs/AtomicFile.h"
#include "fs/Fd.h"
#include "fs/FileIdentity.h"
#include "note/History.h"
#include "note/HistoryRecorder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Scratch(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  const fs::path dir = fs::path(tmp != nullptr ? tmp : "/tmp") / ("quillery-history-" + name);
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  return dir.string();
}

// A fresh notebook and history folder.
struct Place {
  std::string notebook, history;
  explicit Place(const std::string& name) {
    const std::string root = Scratch(name);
    fs::remove_all(root + "/notebook");
    fs::remove_all(root + "/history");
    notebook = root + "/notebook";
    history = root + "/history";
    fs::create_directories(notebook);
    fs::create_directories(history);
    fs::permissions(history, fs::perms::owner_all, fs::perm_options::replace);
  }
};

// Another version of the note each time: a few bytes of its first line.
void Edit(std::string& text, int n) {
  const std::string mark = std::to_string(100000 + n);
  text.replace(0, mark.size(), mark);
}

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

std::uintmax_t DiskUsage(const std::string& folder) {
  std::uintmax_t bytes = 0;
  struct stat st {};
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (lstat(entry.path().c_str(), &st) == 0) bytes += static_cast<std::uintmax_t>(st.st_blocks) * 512;
  return bytes;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// ------------------------------------------------------------ the 16 MB note

// The history's commit of the 16 MB note, in the Store alone.
void BM_HistoryRecordSave(benchmark::State& state) {
  Place place("record");
  std::string error;
  auto store = history::Store::Open(place.history, place.notebook, &error);
  if (!store) return state.SkipWithError(error.c_str());
  std::string text = LargeNoteText();
  int n = 0;
  for (auto _ : state) {
    Edit(text, ++n);
    if (!store->RecordSave("large.txt", text, &error)) state.SkipWithError(error.c_str());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kLargeNote));
}
BENCHMARK(BM_HistoryRecordSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What the window's thread does for a save: the atomic write (flushed, as a
// note is saved); with the history on, the file opened at once and handed to
// the recorder. Manual time of that alone; the recorder's background work
// (reading the file, the blob, the commit) is waited for outside the time, as
// the user would not.
void SaveOnWindowThread(benchmark::State& state, bool withHistory, bool callOnly) {
  Place place(withHistory ? (callOnly ? "call" : "with") : "without");
  const std::string path = place.notebook + "/large.txt";
  std::string text = LargeNoteText();
  history::Recorder recorder(place.history, place.notebook);
  // Its thread starts with the first save of the session, not measured here.
  recorder.SaveBytes("first.txt", "x");
  recorder.WaitIdle();
  int n = 0;
  for (auto _ : state) {
    Edit(text, ++n);
    const auto start = Clock::now();
    AtomicFile::Write(path, text);
    const FileIdentity identity = FileIdentity::Of(path);
    const auto call = Clock::now();
    if (withHistory) recorder.SaveOpen("large.txt", Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), identity);
    state.SetIterationTime(Seconds(Clock::now() - (callOnly ? call : start)));
    // The next save comes later, as a user's do: the commit and what it left
    // for the disk to write are done by then, in both cases alike.
    recorder.WaitIdle();
    ::sync();
  }
}
void BM_SaveWithoutHistory(benchmark::State& state) { SaveOnWindowThread(state, false, false); }
void BM_SaveWithHistory(benchmark::State& state) { SaveOnWindowThread(state, true, false); }
// The recorder's call alone: the file opened and handed over.
void BM_RecorderSaveCall(benchmark::State& state) { SaveOnWindowThread(state, true, true); }
BENCHMARK(BM_SaveWithoutHistory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_SaveWithHistory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_RecorderSaveCall)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(5);

// From the recorder's call to the commit done: its reading of the file, the
// blob, the commit, all on its own thread.
void BM_HistoryCommitInBackground(benchmark::State& state) {
  Place place("background");
  const std::string path = place.notebook + "/large.txt";
  std::string text = LargeNoteText();
  history::Recorder recorder(place.history, place.notebook);
  int n = 0;
  for (auto _ : state) {
    Edit(text, ++n);
    AtomicFile::Write(path, text);
    const FileIdentity identity = FileIdentity::Of(path);
    const auto start = Clock::now();
    recorder.SaveOpen("large.txt", Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), identity);
    recorder.WaitIdle();
    state.SetIterationTime(Seconds(Clock::now() - start));
  }
}
BENCHMARK(BM_HistoryCommitInBackground)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// ------------------------------------------------------------ a long history

constexpr int kLongHistory = 10000;

// A notebook of 20 notes, one of which was saved 10,000 times, one line
// changed each time, packed as the recorder packs. Made once per run, quickly:
// the writes are not flushed to disk while it is made.
const Place& LongHistory() {
  static const Place place = [] {
    Place p("long");
    history::SetDurableWrites(false);
    std::string error;
    auto store = history::Store::Open(p.history, p.notebook, &error);
    for (int i = 0; store && i < 20; ++i)
      store->RecordSave("other " + std::to_string(i) + ".txt", Note100K(i), &error);
    for (int i = 0; store && i < kLongHistory; ++i) {
      store->RecordSave("フォルダー/note.txt", Note100K(i), &error);
      if (store->PackDue()) store->PackRecent(&error);
    }
    history::SetDurableWrites(true);
    return p;
  }();
  return place;
}

// Opening a store, on an empty history and on one of 10,000 saves.
void BM_StoreOpen(benchmark::State& state) {
  const bool empty = state.range(0) == 0;
  static const Place emptyPlace("empty");
  const Place& place = empty ? emptyPlace : LongHistory();
  std::string error;
  for (auto _ : state) {
    auto store = history::Store::Open(place.history, place.notebook, &error);
    if (!store) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(store.get());
  }
}
BENCHMARK(BM_StoreOpen)->Arg(0)->Arg(kLongHistory)->Unit(benchmark::kMicrosecond);

// The list of a note's 10,000 versions: without line counts, with the counts
// of a screenful (the newest 50), and with every count (-1).
void BM_Versions(benchmark::State& state) {
  const Place& place = LongHistory();
  std::string error;
  auto store = history::Store::Open(place.history, place.notebook, &error);
  if (!store) return state.SkipWithError(error.c_str());
  const auto counted = static_cast<std::size_t>(state.range(0));
  std::size_t listed = 0;
  for (auto _ : state) {
    const auto versions = store->Versions(
        "フォルダー/note.txt", state.range(0) < 0 ? history::Store::kAll : counted, &error);
    listed = versions.size();
  }
  if (listed != std::size_t(kLongHistory))
    state.SkipWithError(("listed " + std::to_string(listed) + " versions: " + error).c_str());
  state.counters["versions"] = double(listed);
}
BENCHMARK(BM_Versions)->Arg(0)->Arg(50)->Arg(-1)->ArgName("counted")->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ disk

// 1,000 saves of a 100 KB note, one line changed each, one after another
// through the recorder, which packs when it is due: the disk the history then
// takes (du's count, folders included), and the time the 1,000 took.
void BM_HistoryDisk1000(benchmark::State& state) {
  std::uintmax_t disk = 0;
  for (auto _ : state) {
    Place place("disk");
    const auto start = Clock::now();
    {
      history::Recorder recorder(place.history, place.notebook);
      for (int i = 0; i < 1000; ++i) {
        recorder.SaveBytes("note.txt", Note100K(i));
        recorder.WaitIdle();
      }
    }
    state.SetIterationTime(Seconds(Clock::now() - start));
    disk = DiskUsage(place.history);
  }
  state.counters["disk_bytes"] = double(disk);
}
BENCHMARK(BM_HistoryDisk1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

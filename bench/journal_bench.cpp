// The journal of unsaved edits on a 10 MB note: what an edit costs the thread
// that appends it (the box's), what starting a journal costs, replaying a
// journal of 10,000 edits beside reading and decoding the note alone, and
// looking for a notebook's journals in a folder holding 100 of other notebooks.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fs/AtomicFile.h"
#include "fs/FileIdentity.h"
#include "note/Journal.h"
#include "note/NoteFile.h"

namespace {

constexpr std::size_t kNoteBytes = 10 * 1000 * 1000;

// The temporary directory of the cases, made once: a notebook with the 10 MB
// note, and a journal folder.
const std::string& Dir() {
  static const std::string dir = [] {
    std::string d = (std::filesystem::temp_directory_path() / "quillery-journal-XXXXXX").string();
    if (mkdtemp(d.data()) == nullptr) std::abort();
    std::filesystem::create_directory(d + "/notes");
    return d;
  }();
  return dir;
}

std::string Folder(const std::string& name) {
  const std::string folder = Dir() + "/" + name;
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 0700);
  return folder;
}

// Lines of about 100 bytes of Japanese and English, CR LF: a note as written
// on Windows.
const std::string& NotePath() {
  static const std::string path = [] {
    std::string text;
    text.reserve(kNoteBytes + 200);
    for (int i = 0; text.size() < kNoteBytes; ++i) {
      std::string line = "行 " + std::to_string(i) + " 灯台守の日記と notes about the lighthouse keeper";
      line.resize(98, '.');
      text += line;
      text += "\r\n";
    }
    const std::string p = Dir() + "/notes/large.txt";
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }();
  return path;
}

journal::FileBase Base() { return {NotePath(), NoteIdentity::OfFile(NotePath())}; }

// One typed character at a time, at the end of a line in the middle of the note.
void BM_JournalAppend(benchmark::State& state) {
  journal::Writer writer(Folder("append"), Dir() + "/notes", NotePath(), Base(), {});
  writer.Flush();
  std::uint32_t position = 5000000;
  for (auto _ : state) writer.Append(position++, 0, u"x");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  writer.Discard();
}
BENCHMARK(BM_JournalAppend);

// A change reported for a whole paragraph of about 1 KB (as Qt may report
// it), at a rate the writer keeps up with (the waits are not counted).
void BM_JournalAppendParagraph(benchmark::State& state) {
  journal::Writer writer(Folder("paragraph"), Dir() + "/notes", NotePath(), Base(), {});
  writer.Flush();
  const std::u16string paragraph(1001, u'x');
  std::size_t n = 0;
  for (auto _ : state) {
    writer.Append(5000000, 1000, paragraph);
    if (++n % 256 == 0) {
      state.PauseTiming();
      writer.Flush();
      state.ResumeTiming();
    }
  }
  writer.Discard();
}
// Every 4 MB of records the writer compacts the journal (reads, replays and
// writes the 10 MB): a fixed count keeps the waits for it few.
BENCHMARK(BM_JournalAppendParagraph)->Iterations(20000);

// The first change after a load or a save: the writer made and the change
// appended, on the calling thread (CPU); and, in wall time, until the journal
// is on disk with its base (the writer's thread reads, digests, writes and
// syncs the 10 MB).
void BM_JournalStart(benchmark::State& state) {
  const std::string folder = Folder("start");
  const bool wall = state.range(0) != 0;
  for (auto _ : state) {
    auto writer = std::make_unique<journal::Writer>(folder, Dir() + "/notes", NotePath(), Base(),
                                                    journal::Writer::Options{});
    writer->Append(0, 0, u"x");
    if (wall) writer->Flush();
    state.PauseTiming();
    writer->Flush();
    writer->Discard();
    writer.reset();
    state.ResumeTiming();
  }
}
// Each iteration makes a journal of 10 MB: a fixed, small count.
BENCHMARK(BM_JournalStart)->ArgName("synced")->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_JournalStart)->ArgName("synced")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// A save ends the journal: the journal of the 10 MB note discarded and its
// writer ended, on the calling thread.
void BM_JournalDiscard(benchmark::State& state) {
  const std::string folder = Folder("discard");
  for (auto _ : state) {
    state.PauseTiming();
    auto writer = std::make_unique<journal::Writer>(folder, Dir() + "/notes", NotePath(), Base(),
                                                    journal::Writer::Options{});
    writer->Append(0, 0, u"x");
    writer->Flush();
    state.ResumeTiming();
    writer->Discard();
    writer.reset();
  }
}
BENCHMARK(BM_JournalDiscard)->Unit(benchmark::kMicrosecond)->Iterations(20);

// A journal of the note and 10,000 edits: typing in runs of a few keys with
// a backspace now and then, at 50 places (scattered: each at a place of its
// own, in no order).
std::string ReplayJournal(bool scattered) {
  const std::string path = Dir() + (scattered ? "/scattered.journal" : "/typing.journal");
  if (std::filesystem::exists(path)) return path;
  const std::string base = AtomicFile::Read(NotePath(), notefile::kMaxBytes).bytes;
  journal::Header header;
  header.note.file = FileIdentity::Of(NotePath());
  header.note.notebook.path = Dir() + "/notes";
  header.notePath = NotePath();
  header.digest = digest::Sha256Of(base);
  std::string bytes = journal::EncodeHeader(header, base.size()) + base;
  std::mt19937 random(1);
  std::uint32_t size = static_cast<std::uint32_t>(notefile::CountChars(notefile::Decode(base).text));
  std::uint32_t caret = 0;
  for (int i = 0; i < 10000; ++i) {
    if (scattered || i % 200 == 0) caret = random() % size;
    journal::Record r;
    r.time = journal::Now();
    if (i % 7 == 6 && caret > 0) {
      r.position = --caret;
      r.removed = 1;
      --size;
    } else {
      r.position = caret;
      r.text = i % 3 == 0 ? "灯" : "ab";
      const std::uint32_t units = i % 3 == 0 ? 1 : 2;
      caret += units;
      size += units;
    }
    bytes += journal::EncodeRecord(r);
  }
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

void BM_JournalReplay(benchmark::State& state) {
  const std::string path = ReplayJournal(state.range(0) != 0);
  std::size_t applied = 0;
  for (auto _ : state) {
    const journal::Replayed r = journal::Replay(journal::Read(path));
    applied = r.applied;
    benchmark::DoNotOptimize(r.text.data());
  }
  if (applied != 10000) state.SkipWithError("not every edit was applied");
}
BENCHMARK(BM_JournalReplay)->ArgName("scattered")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What loading the note costs before any widget: the baseline of the replay.
void BM_ReadDecodeNote(benchmark::State& state) {
  for (auto _ : state) {
    const notefile::Decoded d = notefile::Decode(AtomicFile::Read(NotePath(), notefile::kMaxBytes).bytes);
    benchmark::DoNotOptimize(d.text.data());
  }
}
BENCHMARK(BM_ReadDecodeNote)->Unit(benchmark::kMillisecond);

// Find at start-up: a folder with no journal, and one with 100 journals of
// 100 other notebooks (and one of this notebook's, which is read).
void BM_JournalFind(benchmark::State& state) {
  const bool others = state.range(0) != 0;
  const std::string folder = Folder(others ? "find-others" : "find-empty");
  const std::string root = Dir() + "/notes";
  if (others && std::filesystem::is_empty(folder)) {
    for (int i = 0; i < 100; ++i) {
      const std::string other = Folder("notebook-" + std::to_string(i));
      journal::Writer writer(folder, other, other + "/a.txt", journal::TextBase{"text", {}, {}}, {});
      writer.Append(0, 0, u"x");
    }
    journal::Writer writer(folder, root, root + "/b.txt", journal::TextBase{"text", {}, {}}, {});
    writer.Append(0, 0, u"x");
  }
  std::size_t found = 0;
  for (auto _ : state) found = journal::Find(folder, root).size();
  if (found != (others ? 1u : 0u)) state.SkipWithError("unexpected journals found");
}
BENCHMARK(BM_JournalFind)->ArgName("others")->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();

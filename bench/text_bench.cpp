// Links in a text box: marking a whole note, and what one key press costs in a
// note whose links are shown, small and large. Large notes: loading a 16 MB note
// into the box and saving it, each beside the same work done without a widget,
// and the memory the loaded note takes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "support/LargeNote.h"
#include "fs/AtomicFile.h"
#include "note/History.h"
#include "note/HistoryRecorder.h"
#include "text/CQLTextBox.h"
#include "text/NoteDocument.h"
#include "text/NoteActions.h"
#include "note/NoteFile.h"

namespace {

// The temporary directory of the notes below, made once.
const std::string& NoteDir() {
  static const std::string dir = [] {
    std::string d = (std::filesystem::temp_directory_path() / "quillery-text-XXXXXX").string();
    if (mkdtemp(d.data()) == nullptr) std::abort();
    return d;
  }();
  return dir;
}

// Lines of 100 bytes, each with one address: a link every 100 bytes.
std::string NoteText(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 100);
  for (int i = 0; text.size() < bytes; ++i) {
    std::string line = "note " + std::to_string(i) + " see http://example.com/p/" +
                       std::to_string(i) + " and then some words";
    line.resize(99, '.');
    text += line;
    text += '\n';
  }
  return text;
}

// oneParagraph: the same lines parted by spaces instead of line ends.
std::unique_ptr<CQLTextBox> ShownBox(std::size_t bytes, bool oneParagraph = false,
                                     bool journaled = false) {
  auto box = std::make_unique<CQLTextBox>();
  box->resize(800, 600);
  box->show();
  if (journaled) {
    // As the window keeps it: every change of the note goes to a journal.
    const std::string folder = NoteDir() + "/journal";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    box->Document().SetJournalPlace(folder, NoteDir(), notebook::Identity::Of(NoteDir()));
  }
  // Loaded from a file, as the program loads a note (a long one is laid out
  // with several lines to a paragraph).
  const std::string path = NoteDir() + "/links-" + std::to_string(bytes) +
                           (oneParagraph ? "-paragraph" : "") + ".txt";
  std::string text = NoteText(bytes);
  if (oneParagraph) std::replace(text.begin(), text.end() - 1, '\n', ' ');
  std::ofstream(path, std::ios::binary) << text;
  box->LoadFile(path);
  box->ShowLinks(true);
  box->Document().FinishMarking();
  QApplication::processEvents();
  return box;
}

// The cursor near the start, where a key moves every later mark.
void CursorNearStart(CQLTextBox& box) {
  QTextCursor c(box.document());
  c.setPosition(3);
  box.setTextCursor(c);
  box.setFocus();
}

// One round: one key typed and the repaint that follows; a Backspace each
// second round keeps the note's size.
void TypeAndErase(benchmark::State& state, CQLTextBox& box) {
  bool typed = false;
  for (auto _ : state) {
    QTest::keyClick(&box, typed ? Qt::Key_Backspace : Qt::Key_A);
    QApplication::processEvents();
    typed = !typed;
  }
}

void BM_MarkLinks(benchmark::State& state) {
  auto box = ShownBox(std::size_t(state.range(0)));
  const auto links = box->Document().Links().All().size();
  for (auto _ : state) {
    state.PauseTiming();
    box->Document().SetLinksShown(false);
    state.ResumeTiming();
    box->Document().SetLinksShown(true);
    box->Document().FinishMarking();
  }
  if (box->Document().Links().All().size() != links) state.SkipWithError("marks differ between runs");
  state.counters["links"] = double(links);
  state.counters["per_link"] =
      benchmark::Counter(double(links) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MarkLinks)->Arg(100'000)->Arg(1'000'000)->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);

// One key typed near the start (every later mark moves) and its repaint.
void BM_KeyPress(benchmark::State& state) {
  auto box = ShownBox(std::size_t(state.range(0)), state.range(2) != 0);
  if (state.range(1) == 0) box->ShowLinks(false);
  CursorNearStart(*box);
  TypeAndErase(state, *box);
  state.counters["links"] = double(box->Document().Links().All().size());
}
// Second argument: links shown (1) or not (0), for the baseline. Third: the
// note is one paragraph (1); a key press lays out and redraws the paragraph
// it is in, so a note of one 1 KB paragraph shows what the paragraph's length
// alone costs, beside the 10 MB note whose lines are joined into paragraphs
// of about 1 KB.
BENCHMARK(BM_KeyPress)
    ->Args({1'000, 1, 0})
    ->Args({1'000, 1, 1})
    ->Args({10'000'000, 1, 0})
    ->Args({1'000, 0, 0})
    ->Args({1'000, 0, 1})
    ->Args({10'000'000, 0, 0})
    ->Unit(benchmark::kMicrosecond);

// The same with the journal of unsaved changes on (links shown): each key
// press is also handed to the journal's thread, which writes and syncs it.
void BM_KeyPressJournaled(benchmark::State& state) {
  auto box = ShownBox(std::size_t(state.range(0)), false, true);
  CursorNearStart(*box);
  TypeAndErase(state, *box);
  box->Document().FlushJournal();
  if (box->Document().JournalPath().empty()) state.SkipWithError("no journal was written");
}
BENCHMARK(BM_KeyPressJournaled)->Arg(1'000)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);

// The same key press in the 10 MB note while the history's recorder commits
// 16 MB saves on its own thread, one after the other, as after a save of the
// largest note: the window's thread must not feel it.
void BM_KeyPressDuringCommit(benchmark::State& state) {
  auto box = ShownBox(10'000'000);
  CursorNearStart(*box);
  const std::string history = NoteDir() + "/history";
  std::filesystem::create_directories(history);
  std::filesystem::permissions(history, std::filesystem::perms::owner_all);
  history::SetDurableWrites(false);
  history::Recorder recorder(history, NoteDir());
  std::atomic<bool> stop{false};
  std::atomic<int> commits{0};
  std::thread saver([&] {
    std::string bytes = NoteText(16 * 1024 * 1024);  // text, compressed as a note's is
    for (int n = 0; !stop; ++n) {
      bytes[std::size_t(n) % bytes.size()] = char('a' + n % 26);  // a new version each time
      recorder.SaveBytes("large.txt", bytes);
      recorder.WaitIdle();
      ++commits;
    }
  });
  while (commits == 0) std::this_thread::yield();  // the first commit is under way
  TypeAndErase(state, *box);
  stop = true;
  saver.join();
  history::SetDurableWrites(true);
  state.counters["commits"] = double(commits.load());
}
BENCHMARK(BM_KeyPressDuringCommit)->Unit(benchmark::kMicrosecond);

// Fifty key presses at the end of the 10 MB note as the keyboard makes them:
// through the window system's queue (spontaneous events, as X delivers
// them), each followed by the event loop's turn that draws it. Links shown.
void BM_TypeAtEnd50(benchmark::State& state) {
  auto box = ShownBox(10'000'000);
  box->activateWindow();
  box->setFocus();
  QWindow* window = box->windowHandle();
  for (auto _ : state) {
    state.PauseTiming();
    box->moveCursor(QTextCursor::End);
    box->moveCursor(QTextCursor::PreviousCharacter);  // inside the last line
    QApplication::processEvents();
    state.ResumeTiming();
    for (int i = 0; i < 50; ++i) {
      QTest::keyClick(window, i % 2 == 0 ? Qt::Key_A : Qt::Key_Backspace);
      QApplication::processEvents();
    }
  }
}
BENCHMARK(BM_TypeAtEnd50)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- large notes

// The 16 MB note (support/LargeNote.h), written once into the temporary
// directory and reused by every case.
const std::string& LargeNotePath() {
  static const std::string path = [] {
    const std::string text = LargeNoteText();
    const std::string file = NoteDir() + "/large.txt";
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }();
  return path;
}

std::string OtherPath(const char* name) {
  return std::filesystem::path(LargeNotePath()).replace_filename(name).string();
}

void SetBytes(benchmark::State& state) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeNote));
  state.counters["bytes"] = double(kLargeNote);
}

// A whole file's bytes, as the program reads them.
std::string ReadWhole(const std::string& path) {
  return AtomicFile::Read(path, notefile::kMaxBytes).bytes;
}

// The baseline of loading: the note's bytes read and decoded, no widget.
void BM_ReadDecode(benchmark::State& state) {
  const std::string& path = LargeNotePath();
  for (auto _ : state) {
    auto decoded = notefile::Decode(ReadWhole(path));
    benchmark::DoNotOptimize(decoded.text.data());
  }
  SetBytes(state);
}
BENCHMARK(BM_ReadDecode)->Unit(benchmark::kMillisecond);

std::unique_ptr<CQLTextBox> EmptyBox() {
  auto box = std::make_unique<CQLTextBox>();
  box->Attach("textBox1", "/");
  box->resize(800, 600);
  box->show();
  QApplication::processEvents();
  return box;
}

// Loading into a fresh note box: read, decode, set the text, and the first
// paint, until the window is usable. Links hidden, as the box starts, or
// shown: the links on screen are then marked with the first paint, the rest
// from the event loop afterwards.
void LoadNote(benchmark::State& state, bool linksShown) {
  const std::string& path = LargeNotePath();
  for (auto _ : state) {
    state.PauseTiming();
    auto box = EmptyBox();
    box->ShowLinks(linksShown);
    state.ResumeTiming();
    box->LoadFile(path);
    QApplication::processEvents();
    state.PauseTiming();
    if (box->document()->characterCount() < int(kLargeNote / 2))
      state.SkipWithError("note not loaded");
    box.reset();
    state.ResumeTiming();
  }
  SetBytes(state);
}
void BM_LoadNote(benchmark::State& state) { LoadNote(state, false); }
BENCHMARK(BM_LoadNote)->Unit(benchmark::kMillisecond);
void BM_LoadNoteLinksShown(benchmark::State& state) { LoadNote(state, true); }
BENCHMARK(BM_LoadNoteLinksShown)->Unit(benchmark::kMillisecond);

// The baseline of saving: the same bytes written to a new file beside the
// target, flushed and renamed over it, as a careful save does.
void BM_WriteRename(benchmark::State& state) {
  const std::string bytes = ReadWhole(LargeNotePath());
  const std::string target = OtherPath("plain.txt");
  const std::string temp = OtherPath("plain.txt.new");
  for (auto _ : state) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) ||
        ::fdatasync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0)
      state.SkipWithError("plain write failed");
  }
  SetBytes(state);
}
BENCHMARK(BM_WriteRename)->Unit(benchmark::kMillisecond);

// Saving the loaded note from the box to a file of its own, after a word typed
// in it, as a note is saved once it has been edited.
void BM_SaveNote(benchmark::State& state) {
  auto box = EmptyBox();
  box->LoadFile(LargeNotePath());
  QTextCursor c(box->document());
  c.setPosition(box->document()->characterCount() / 2);
  box->setTextCursor(c);
  QTest::keyClicks(box.get(), "word");
  const std::string target = OtherPath("saved.txt");
  for (auto _ : state) NoteActions::SaveFile(*box, target);
  // The note's line ends are CR LF, as the box gives its text.
  if (ReadWhole(target) != box->GetText()) state.SkipWithError("saved bytes differ");
  SetBytes(state);
}
BENCHMARK(BM_SaveNote)->Unit(benchmark::kMillisecond);

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::size_t n = std::char_traits<char>::length(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return -1;
}

// Memory for a loaded note: the peak resident size while loading into a fresh
// box, less the resident size before (freed heap handed back first and the
// kernel's peak mark reset), as a multiple of the file's size.
void BM_LoadPeakMemory(benchmark::State& state) {
  const std::string& path = LargeNotePath();
  double peak = 0;
  for (auto _ : state) {
    auto box = EmptyBox();
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS:");
    box->LoadFile(path);
    QApplication::processEvents();
    const long high = StatusKb("VmHWM:");
    if (before < 0 || high < 0) state.SkipWithError("no /proc/self/status");
    peak = std::max(peak, double(high - before) * 1024.0);
    box.reset();
  }
  state.counters["peak_bytes"] = peak;
  state.counters["peak_ratio"] = peak / double(kLargeNote);
}
BENCHMARK(BM_LoadPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

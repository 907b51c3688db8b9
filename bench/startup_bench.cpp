// Start-up to a usable window, in process and offscreen: the main window built
// and shown, the tree read down to a note remembered six folders deep, the
// manuscript and that note loaded. A notebook of 100,000 notes in 5,000 folders
// against one holding only the six folders on the way: start-up reads the
// directories on the way to the selection, never the whole notebook, so the two
// should cost nearly the same. And the small notebook again with a long
// history of saves and the journals other notebooks left in the data folder:
// start-up reads neither, beyond the journals' names. Then opening the 16 MB
// note in that window as a click in the tree does, with links shown and
// hidden, to the moment the window is idle again: the links off screen are
// marked from the event loop after the first paint, and that counts too.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/CMainFrame.h"
#include "fs/FileIdentity.h"
#include "fs/FileOps.h"
#include "note/History.h"
#include "note/Journal.h"
#include "support/LargeNote.h"
#include "text/CQLTextBox.h"
#include "text/NoteDocument.h"
#include "tree/CQLTreeView.h"
#include "tree/TreeNode.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 5000;
constexpr int kNotesPerFolder = 20;  // 100,000 notes in all
constexpr int kDepth = 6;
// Folders per folder at each depth; breadth first, the last depth is cut off
// at kFolders. The first folder of every depth is on the way to the selection.
constexpr int kFanOut[kDepth] = {20, 10, 4, 2, 1, 1};

std::string Name(const char* format, int n) {
  char name[32];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct Notebook {
  std::string root;
  std::string selected;  // the remembered note
};

// Made once per run and kept for every repetition (tiny files: the count is
// what matters).
Notebook Make(bool large) {
  std::string pattern = (fs::temp_directory_path() / "quillery-start-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  const fs::path root = pattern;
  fs::path way = root;
  for (int depth = 0; depth < kDepth; ++depth) way /= Name("Folder %02d", 0);
  if (large) {
    std::deque<std::pair<fs::path, int>> open{{root, 0}};
    int made = 0;
    while (!open.empty() && made < kFolders) {
      auto [parent, depth] = open.front();
      open.pop_front();
      if (depth == kDepth) continue;
      for (int i = 0; i < kFanOut[depth] && made < kFolders; ++i, ++made) {
        const fs::path folder = parent / Name("Folder %02d", i);
        fs::create_directory(folder);
        for (int n = 0; n < kNotesPerFolder; ++n)
          Write(folder / Name("note %02d.txt", n), "memo\r\n");
        open.emplace_back(folder, depth + 1);
      }
    }
  } else {
    fs::create_directories(way);
  }
  std::string note;
  for (int i = 0; note.size() < 4096; ++i)
    note += "灯台守の日記 " + std::to_string(i) + " see http://example.com/\r\n";
  Write(way / "note 00.txt", note);
  Write(root / "main.txt", note);
  Write(root / "default.txt", "welcome\r\n");
  Notebook book{root.string(), (way / "note 00.txt").string()};
  Write(root / "Quillery.qli", "[Directory]\r\nSelected=" + book.selected + "\r\n");
  return book;
}

const Notebook& BookOf(bool large) {
  static const Notebook few = Make(false);
  static const Notebook many = Make(true);
  return large ? many : few;
}

// The user's data folder of a case: empty, or holding a history of 10,000
// saves of the notebook's note and 100 journals of other notebooks. Made once
// per run.
std::string DataHome(const Notebook& book, bool withData) {
  std::string pattern = (fs::temp_directory_path() / "quillery-data-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  setenv("XDG_DATA_HOME", pattern.c_str(), 1);
  if (!withData) return pattern;
  const std::string journals = Directory::OwnDataFolder("quillery/journal");
  for (int i = 0; i < 100; ++i) {
    const fs::path other = fs::path(pattern) / Name("other %03d", i);
    fs::create_directory(other);
    const std::string note = (other / "note.txt").string();
    Write(note, "memo\r\n");
    NoteIdentity identity = NoteIdentity::OfFile(note);
    identity.Name(notebook::Identity::Of(other.string()), other.string(), note);
    journal::Writer writer(journals, other.string(), note, journal::FileBase{note, identity}, {});
    writer.Append(0, 0, u"typed ");
    writer.Flush();
  }
  history::SetDurableWrites(false);
  std::string error;
  auto store = history::Store::Open(Directory::OwnDataFolder("quillery/history"), book.root, &error);
  if (!store) std::abort();
  const std::string relative = fs::relative(book.selected, book.root).generic_string();
  std::string text;
  for (int i = 0; i < 40; ++i) text += "灯台守の日記 " + std::to_string(i) + "\r\n";
  for (int i = 0; i < 10000; ++i)
    if (!store->RecordSave(relative, text + std::to_string(i) + "\r\n", &error)) std::abort();
  if (!store->Pack(&error)) std::abort();
  history::SetDurableWrites(true);
  return pattern;
}

void BM_StartUp(benchmark::State& state, bool large, bool withData) {
  const Notebook& book = BookOf(large);
  static std::string empty, full;
  std::string& data = withData ? full : empty;
  if (data.empty()) data = DataHome(book, withData);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  for (auto _ : state) {
    auto frame = std::make_unique<CMainFrame>(book.root, book.root);
    frame->show();
    QApplication::processEvents();
    state.PauseTiming();
    if (frame->treeView()->SelectedNode().FullPath() != book.selected ||
        frame->textBox1()->document()->isEmpty() ||
        frame->textBox2()->document()->isEmpty())
      state.SkipWithError("not started on the remembered note");
    frame.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_StartUp, few, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, large, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUp, few_with_data, false, true)->Unit(benchmark::kMillisecond);

// A notebook holding the 16 MB note (a link in every tenth line), its window
// started on the welcome note with links shown or hidden.
std::string LargeNoteBook(bool linksShown) {
  std::string pattern = (fs::temp_directory_path() / "quillery-open-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  const fs::path root = pattern;
  Write(root / "large.txt", LargeNoteText());
  Write(root / "main.txt", "");
  Write(root / "default.txt", "welcome\r\n");
  Write(root / "Quillery.qli", std::string("[Directory]\r\nSelected=") + pattern + "\r\n[Link]\r\nShow=" +
                                   (linksShown ? "True" : "False") + "\r\n");
  return pattern;
}

// From the click on the note to the window idle again, in wall time: the
// marking of the links off screen runs in slices from the event loop.
void BM_OpenNoteToIdle(benchmark::State& state, bool linksShown) {
  static const std::string shown = LargeNoteBook(true), hidden = LargeNoteBook(false);
  const std::string& root = linksShown ? shown : hidden;
  const std::string note = (fs::path(root) / "large.txt").string();
  for (auto _ : state) {
    auto frame = std::make_unique<CMainFrame>(root, root);
    frame->show();
    QApplication::processEvents();
    const auto start = std::chrono::steady_clock::now();
    frame->treeView()->ShowPath(note, true, false);
    QApplication::processEvents();
    while (!frame->textBox1()->Document().MarkingDone())
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (frame->textBox1()->FilePath() != note || frame->textBox1()->Document().Links().Empty() == linksShown)
      state.SkipWithError("the note was not opened as asked");
    frame.reset();
    QApplication::processEvents();
  }
}
BENCHMARK_CAPTURE(BM_OpenNoteToIdle, hidden, false)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_OpenNoteToIdle, shown, true)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

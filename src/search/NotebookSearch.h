#pragma once
// Searching every note of a notebook for a pattern. The walk goes through the
// folders the tree shows (names beginning with '.' skipped) and reads the
// documents among them once each; a symbolic link is followed only when it
// stays inside the notebook, and a folder reached twice through links is read
// once. The folders are listed and the notes read and matched on every core
// at once, the work taken in the order the tree shows the notes (folders
// before documents, names without regard to case), so the first results are
// the tree's first and the list fills in nearly in its order. Each note's
// bytes are searched first for the literal pieces every match holds; only a
// note holding them is decoded (UTF-8 or CP932) and matched line by line. A
// note that cannot be decoded is skipped and counted. A note open with unsaved
// edits is searched in the text its box holds. Nothing is kept but the hits.
// Plain C++.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "fs/FileIdentity.h"
#include "search/Pattern.h"

namespace search {

// One matching line of a note.
struct Hit {
  std::size_t line = 0;  // 1 for the first line
  std::string text;      // the line, or a window of it around its first match when long
  bool cutBefore = false, cutAfter = false;  // the window left text out there
  std::vector<Span> inText;  // the matches on the line within text, in order
  // Where the first match lies in the note as a text box counts (UTF-16
  // units, a line end counting one): what selects it once the note is loaded.
  std::size_t position = 0, length = 0;
};

// A note open with unsaved edits: searched in this text instead of its file.
struct OpenText {
  std::string path;       // the note's full path
  FileIdentity identity;  // its file's, which finds it under another name (a link)
  std::string text;       // UTF-8, '\n' between lines
};

// The matching lines of one note, and which text they were found in.
struct NoteHits {
  std::string note;   // path relative to the root, '/' between names
  std::string order;  // the note's place in the tree: sorts as the tree does, byte by byte
  int open = -1;      // the index of the OpenText searched, -1: the file
  FileIdentity file;  // the file as read (when open is -1)
  std::vector<Hit> hits;
};

struct Counts {
  std::size_t notes = 0;        // notes read
  std::size_t notesWithHits = 0;
  std::size_t hits = 0;         // matching lines
  std::size_t undecodable = 0;  // notes skipped: neither UTF-8 nor CP932
  bool truncated = false;       // stopped at the most hits a search keeps
  bool stopped = false;         // asked to stop before the end
};

struct Options {
  // A search keeps at most this many lines: a term found everywhere does not
  // fill the memory.
  std::size_t maxHits = 20000;
  // Hits are handed on in batches: the first at once, then at most this often.
  std::chrono::milliseconds batchInterval{50};
  // Threads; 0: one per core.
  unsigned threads = 0;
  // Called with the bytes of each piece of a note's text matched (a test's
  // count of the work done after a stop).
  std::function<void(std::size_t)> matched;
};

// Hits found since the last call (one entry per note, in no particular
// order) and the counts so far; last is true once, for the final call.
using Emit = std::function<void(std::vector<NoteHits>&&, const Counts&, bool last)>;

// One search under way on worker threads. The final emit always comes, on
// one of them, after which the job has ended. Destroying a job stops it and
// waits for its threads.
class Job {
 public:
  Job(std::string root, std::shared_ptr<const Pattern> pattern, std::vector<OpenText> open,
      Emit emit, Options options = {});
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Asks the search to stop: within a piece of one note at most.
  void RequestStop();
  // Waits at most bound for the search to end; true when it has.
  bool WaitFor(std::chrono::milliseconds bound);
  bool Ended();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Searches root to the end, or until stop; returns the final counts (also
// given to the last emit).
Counts Search(const std::string& root, const Pattern& pattern, std::stop_token stop, const Emit& emit,
              const Options& options = {}, std::vector<OpenText> open = {});

// The hits of one note's decoded text, at most limit lines. The text is
// matched a piece of whole lines at a time, and stop is looked at between
// pieces; false when it came.
bool FindInText(std::string_view text, const Pattern& pattern, std::size_t limit,
                const std::function<void(Hit&&)>& hit, std::stop_token stop = {},
                const std::function<void(std::size_t)>& matched = {});

// Where a note lies in the tree's order (its path relative to the root):
// NoteHits::order.
std::string TreeOrder(std::string_view relative);

}  // namespace search

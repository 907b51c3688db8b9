#pragma once
// Searching every note of a notebook for a term. The walk goes through the
// folders the tree shows (names beginning with '.' skipped) and reads the
// documents among them once each; a symbolic link is followed only when it
// stays inside the notebook, and a folder reached twice through links is read
// once. Each note is decoded as it is loaded (UTF-8 or CP932), so a term is
// found whatever the note's encoding; a note that cannot be decoded is skipped
// and counted. Nothing is kept but the hits. Plain C++, for a worker thread.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace search {

// A match in a note's decoded text (UTF-8 bytes, '\n' between lines).
struct Span {
  std::size_t begin = 0;
  std::size_t size = 0;
};

class Matcher {
 public:
  virtual ~Matcher() = default;
  // Calls found with each match in text in order, from the start; found
  // returns the offset to go on from (at or past the end of the match), or
  // std::string_view::npos to stop.
  virtual void Find(std::string_view text,
                    const std::function<std::size_t(Span)>& found) const = 0;
  // False only when a note's text as UTF-8 (any line ends, no byte-order
  // mark) certainly holds no match: such a note is not decoded further.
  virtual bool MayMatch(std::string_view) const { return true; }
};

// A plain string, ASCII and full-width Latin letters (and the other capitals
// the program lowers in names) matched without regard to case.
class PlainMatcher : public Matcher {
 public:
  explicit PlainMatcher(std::string_view term);
  void Find(std::string_view text, const std::function<std::size_t(Span)>& found) const override;
  // A term holds no line end, so it is found in the raw text where it is
  // found in the decoded one.
  bool MayMatch(std::string_view raw) const override;

 private:
  std::string lowered_;
  // The term has no letter a capital lowers to (Japanese, digits): the text
  // need not be lowered to find it.
  bool caseless_ = false;
};

// One matching line of a note.
struct Hit {
  std::string note;  // path relative to the root, '/' between names
  std::size_t line = 0;  // 1 for the first line
  std::string text;  // the line, or a window of it around the match when long
  bool cutBefore = false, cutAfter = false;  // the window left text out there
  Span inText;       // the (first) match on the line, within text
  // Where the match lies in the note as a text box counts (UTF-16 units, a
  // line end counting one): what selects it once the note is loaded.
  std::size_t position = 0, length = 0;
};

struct Counts {
  std::size_t notes = 0;        // notes read
  std::size_t notesWithHits = 0;
  std::size_t hits = 0;         // matching lines
  std::size_t undecodable = 0;  // notes skipped: neither UTF-8 nor CP932
  bool truncated = false;       // stopped at the most hits a search keeps
};

struct Options {
  // A search keeps at most this many lines: a term found everywhere does not
  // fill the memory.
  std::size_t maxHits = 20000;
  // Hits are handed on in batches: the first at once, then at most this often.
  std::chrono::milliseconds batchInterval{50};
};

// Hits found since the last call, and the counts so far.
using Emit = std::function<void(std::vector<Hit>&&, const Counts&)>;

// Searches root; returns the final counts (also given to the last emit, which
// always comes, with the remaining hits, possibly none). stop is looked at
// between notes and between folders.
Counts Search(const std::string& root, const Matcher& matcher, const std::atomic<bool>& stop,
              const Emit& emit, const Options& options = {});

// The hits of one note's decoded text, for at most limit lines.
void FindInText(std::string_view text, const Matcher& matcher, std::size_t limit,
                const std::function<void(Hit&&)>& hit);

}  // namespace search

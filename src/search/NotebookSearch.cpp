#include "search/NotebookSearch.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>

#include "fs/AtomicFile.h"
#include "fs/DirectoryInfo.h"
#include "fs/Fd.h"
#include "fs/Path.h"
#include "note/NoteFile.h"
#include "search/Workers.h"

namespace search {

namespace {

// A long line is shown as a window around its first match, cut on characters.
constexpr std::size_t kBefore = 80, kAfter = 160, kLongLine = 400;
// Whole lines of about this many bytes are matched between looks at the stop:
// well under a millisecond of the engine's time.
constexpr std::size_t kPiece = 64 * 1024;
// The notes of one folder are read in tasks of this many, so that the cores
// share a large folder.
constexpr std::size_t kNotesPerTask = 64;

std::size_t CharStart(std::string_view text, std::size_t i) {
  while (i > 0 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

std::string RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return {};
  std::string out(resolved);
  std::free(resolved);
  return out;
}

bool IsAtOrUnder(std::string_view path, std::string_view dir) {
  if (path.size() < dir.size() || path.compare(0, dir.size(), dir) != 0) return false;
  return path.size() == dir.size() || dir == "/" || path[dir.size()] == '/';
}

// One name of a path in the tree's order: folders before documents, then the
// lowered names compared byte by byte (the tree's comparison of UTF-8 names),
// then the names themselves. '\0' ends a name, so a name sorts before the
// longer ones it begins.
std::string Component(bool folder, std::string_view name) {
  std::string c(1, folder ? '\x01' : '\x02');
  c += Path::ToLower(name);
  c += '\0';
  c.append(name);
  c += '\0';
  return c;
}

std::string Join(const std::string& relative, std::string_view name) {
  return relative.empty() ? std::string(name) : relative + "/" + std::string(name);
}

// The lines a window of a long line keeps, and the matches within it.
void Shape(std::string_view text, std::size_t lineBegin, std::size_t lineEnd, std::vector<Span> spans,
           Hit& h) {
  std::size_t from = lineBegin, to = lineEnd;
  const Span first = spans.front();
  if (to - from > kLongLine) {
    // Never more than kLongLine bytes, a long match cut too: a row is drawn
    // and read, not the whole line.
    from = CharStart(text, std::max(lineBegin, first.begin >= kBefore ? first.begin - kBefore : 0));
    to = std::min({lineEnd, first.begin + first.size + kAfter, from + kLongLine});
    if (to < lineEnd) to = CharStart(text, to);
    h.cutBefore = from > lineBegin;
    h.cutAfter = to < lineEnd;
  }
  h.text = std::string(text.substr(from, to - from));
  for (const Span& s : spans) {
    if (s.begin >= to) break;
    const std::size_t end = std::min(s.begin + s.size, to);
    if (end <= from) continue;
    const std::size_t begin = std::max(s.begin, from);
    h.inText.push_back(Span{begin - from, end - begin});
  }
}

struct Task {
  std::string order;   // the folder's place in the tree, or its first note's: what comes first
  std::string folder;  // the folder's place
  std::string dir;    // full path
  std::string relative;
  std::vector<std::string> notes;  // none: list the folder
};

// A heap whose top is the task that comes first in the tree.
struct LaterFirst {
  bool operator()(const Task& a, const Task& b) const { return a.order > b.order; }
};

}  // namespace

bool FindInText(std::string_view text, const Pattern& pattern, std::size_t limit,
                const std::function<void(Hit&&)>& hit, std::stop_token stop,
                const std::function<void(std::size_t)>& matched) {
  if (limit == 0) return true;
  std::size_t lines = 0;    // line ends before counted
  std::size_t units = 0;    // UTF-16 units before counted
  std::size_t counted = 0;
  std::size_t taken = 0;
  std::size_t from = 0;
  while (from < text.size()) {
    if (stop.stop_requested()) return false;
    std::size_t to = text.size();
    if (text.size() - from > kPiece) {
      const std::size_t nl = text.find('\n', from + kPiece);
      if (nl != std::string_view::npos) to = nl;
    }
    if (matched) matched(to - from);
    std::size_t pos = from;
    Span m;
    while (pos < to && pattern.Next(text, pos, to, m)) {
      const std::string_view passed = text.substr(counted, m.begin - counted);
      lines += std::size_t(std::count(passed.begin(), passed.end(), '\n'));
      units += notefile::CountChars(passed);
      counted = m.begin;
      const std::size_t lineBegin = m.begin == 0 ? 0 : [&] {
        const std::size_t nl = text.rfind('\n', m.begin - 1);
        return nl == std::string_view::npos ? 0 : nl + 1;
      }();
      const std::size_t nl = text.find('\n', m.begin);
      const std::size_t lineEnd = nl == std::string_view::npos ? text.size() : nl;
      // Every match on the line is shown.
      std::vector<Span> spans{m};
      Span more;
      for (std::size_t p = m.begin + m.size; p < lineEnd && pattern.Next(text, p, lineEnd, more);
           p = more.begin + more.size)
        spans.push_back(more);
      Hit h;
      h.line = lines + 1;
      h.position = units;
      h.length = notefile::CountChars(text.substr(m.begin, m.size));
      Shape(text, lineBegin, lineEnd, std::move(spans), h);
      hit(std::move(h));
      if (++taken >= limit) return true;
      pos = lineEnd + 1;
    }
    from = to + 1;
  }
  return true;
}

std::string TreeOrder(std::string_view relative) {
  std::string order;
  std::size_t start = 0;
  for (std::size_t slash; (slash = relative.find('/', start)) != std::string_view::npos; start = slash + 1)
    order += Component(true, relative.substr(start, slash - start));
  order += Component(false, relative.substr(start));
  return order;
}

struct Job::State {
  State(std::string root, std::shared_ptr<const Pattern> pattern, std::vector<OpenText> open,
        Emit emit, Options options)
      : root(std::move(root)),
        rootReal(RealPath(this->root)),
        pattern(std::move(pattern)),
        open(std::move(open)),
        emit(std::move(emit)),
        options(std::move(options)) {}

  void Work(std::stop_token stop);
  void List(const Task& task, std::stop_token stop);
  void Notes(const Task& task, std::stop_token stop, std::string& buffer, std::string& scratch);
  void Note(int dirFd, const Task& task, const std::string& name, std::stop_token stop,
            std::string& buffer, std::string& scratch);
  bool Inside(const std::string& real) const {
    return !real.empty() && !rootReal.empty() && IsAtOrUnder(real, rootReal);
  }
  const OpenText* OpenFor(const std::string& path, const FileIdentity& file) const;
  void Found(NoteHits&& found);
  void Hand(bool last);
  Counts Snapshot();

  const std::string root;
  const std::string rootReal;
  const std::shared_ptr<const Pattern> pattern;
  const std::vector<OpenText> open;
  const Emit emit;
  const Options options;

  std::mutex mutex;  // guards what follows, up to the atomics
  std::condition_variable_any wake;
  std::vector<Task> tasks;  // a heap (LaterFirst)
  unsigned busy = 0;       // workers on a task
  bool completed = false;  // every task done
  std::set<std::string> linked;  // real paths of the linked folders entered
  std::vector<NoteHits> pending;
  std::size_t notesWithHits = 0;
  bool truncated = false;
  std::chrono::steady_clock::time_point lastEmit;
  bool emitted = false;

  std::atomic<std::size_t> hits{0};  // changed under mutex only
  std::atomic<std::size_t> notes{0};
  std::atomic<std::size_t> undecodable{0};
  std::atomic<bool> capped{false};
  std::atomic<bool> stopAsked{false};
  std::atomic<unsigned> alive{0};

  std::mutex emitting;  // one emit at a time, in the order the batches were taken
  Workers workers;      // last: its threads end before the rest goes
};

const OpenText* Job::State::OpenFor(const std::string& path, const FileIdentity& file) const {
  for (const OpenText& o : open)
    if (o.path == path || (o.identity.exists && file.exists && o.identity.device == file.device &&
                           o.identity.inode == file.inode))
      return &o;
  return nullptr;
}

Counts Job::State::Snapshot() {
  Counts c;
  c.notes = notes.load();
  c.undecodable = undecodable.load();
  c.hits = hits.load();
  c.notesWithHits = notesWithHits;
  c.truncated = truncated;
  c.stopped = !completed && !truncated && stopAsked.load();
  return c;
}

void Job::State::Hand(bool last) {
  std::unique_lock emitLock(emitting, std::defer_lock);
  if (last) {
    emitLock.lock();
  } else if (!emitLock.try_lock()) {
    return;  // another worker is handing a batch on
  }
  std::vector<NoteHits> batch;
  Counts counts;
  {
    std::lock_guard lock(mutex);
    const auto now = std::chrono::steady_clock::now();
    if (!last && (pending.empty() || (emitted && now - lastEmit < options.batchInterval))) return;
    batch.swap(pending);
    counts = Snapshot();
    emitted = true;
    lastEmit = now;
  }
  if (emit) emit(std::move(batch), counts, last);
}

void Job::State::Found(NoteHits&& found) {
  {
    std::lock_guard lock(mutex);
    if (truncated) return;
    const std::size_t room = options.maxHits - hits.load();
    if (found.hits.size() >= room) {
      found.hits.resize(room);
      truncated = true;
      capped = true;
      wake.notify_all();
    }
    if (found.hits.empty()) return;
    hits += found.hits.size();
    ++notesWithHits;
    pending.push_back(std::move(found));
  }
  Hand(false);
}

void Job::State::Work(std::stop_token stop) {
  std::string buffer, scratch;  // one of each per worker, reused from note to note
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, stop, [&] { return !tasks.empty() || busy == 0 || capped; });
      if (stop.stop_requested() || capped) break;
      if (tasks.empty()) {  // and nobody can add any
        completed = true;
        break;
      }
      std::pop_heap(tasks.begin(), tasks.end(), LaterFirst());
      task = std::move(tasks.back());
      tasks.pop_back();
      ++busy;
    }
    if (task.notes.empty())
      List(task, stop);
    else
      Notes(task, stop, buffer, scratch);
    std::lock_guard lock(mutex);
    --busy;
    wake.notify_all();
  }
  if (stop.stop_requested()) stopAsked = true;
  {
    std::lock_guard lock(mutex);
    wake.notify_all();
  }
  if (--alive == 0) Hand(true);
}

void Job::State::List(const Task& task, std::stop_token stop) {
  EntryNames names;
  DirectoryInfo(task.dir).GetEntryNames(names);
  if (stop.stop_requested()) return;
  std::vector<Task> found;
  for (const auto& span : names.directories) {
    const std::string_view name = names.Name(span);
    Task sub;
    sub.dir = Path::Combine(task.dir, name);
    if (span.link) {
      // Followed inside the notebook only, once, and never into a folder
      // that holds this one (a loop).
      const std::string real = RealPath(sub.dir);
      if (!Inside(real) || IsAtOrUnder(RealPath(task.dir), real)) continue;
      std::lock_guard lock(mutex);
      if (!linked.insert(real).second) continue;
    }
    sub.relative = Join(task.relative, name);
    sub.folder = task.folder + Component(true, name);
    sub.order = sub.folder;
    found.push_back(std::move(sub));
  }
  std::vector<std::pair<std::string, std::string>> notes;  // order, name
  for (const auto& span : names.files) {
    const std::string_view name = names.Name(span);
    if (!Path::IsDocumentExtension(Path::GetExtension(name))) continue;
    if (span.link && !Inside(RealPath(Path::Combine(task.dir, name)))) continue;
    notes.emplace_back(Component(false, name), std::string(name));
  }
  std::sort(notes.begin(), notes.end());
  for (std::size_t i = 0; i < notes.size(); i += kNotesPerTask) {
    Task t;
    t.dir = task.dir;
    t.relative = task.relative;
    t.folder = task.folder;
    t.order = task.folder + notes[i].first;
    for (std::size_t k = i; k < std::min(notes.size(), i + kNotesPerTask); ++k)
      t.notes.push_back(std::move(notes[k].second));
    found.push_back(std::move(t));
  }
  std::lock_guard lock(mutex);
  for (Task& t : found) {
    tasks.push_back(std::move(t));
    std::push_heap(tasks.begin(), tasks.end(), LaterFirst());
  }
  wake.notify_all();
}

void Job::State::Notes(const Task& task, std::stop_token stop, std::string& buffer,
                       std::string& scratch) {
  // The notes are opened in their folder, not by their whole path.
  const Fd dir = AtomicFile::OpenFolder(task.dir);
  if (!dir) return;
  for (const std::string& name : task.notes) {
    if (stop.stop_requested() || capped) return;
    Note(dir.get(), task, name, stop, buffer, scratch);
  }
}

void Job::State::Note(int dirFd, const Task& task, const std::string& name, std::stop_token stop,
                      std::string& buffer, std::string& scratch) {
  // Without waiting: a pipe or device named like a note is never read.
  FileIdentity file;
  AtomicFile::ReadStatus status;
  if (!AtomicFile::ReadInFolder(dirFd, name, notefile::kMaxBytes, buffer, status, &file) ||
      status != AtomicFile::ReadStatus::Ok)
    return;
  ++notes;
  NoteHits found;
  std::string_view text;
  notefile::Decoded decoded;
  if (const OpenText* o = open.empty() ? nullptr : OpenFor(Path::Combine(task.dir, name), file)) {
    found.open = int(o - open.data());
    text = o->text;
  } else {
    // Most notes hold no match: their bytes are looked at as they lie, and
    // only those that may match are decoded.
    std::string_view raw(buffer);
    const bool bom = raw.substr(0, 3) == "\xEF\xBB\xBF";
    if (bom) raw.remove_prefix(3);
    if (notefile::IsValidUtf8(raw)) {
      if (!pattern->MayMatch(raw, false, scratch)) return;
    } else if (bom || !notefile::IsValidCp932(raw)) {
      ++undecodable;
      return;
    } else if (!pattern->MayMatch(raw, true, scratch)) {
      return;
    }
    if (stop.stop_requested()) return;
    decoded = notefile::Decode(buffer);
    if (decoded.status == notefile::Status::Undecodable) {
      ++undecodable;
      return;
    }
    found.file = file;
    text = decoded.text;
  }
  const std::size_t limit = options.maxHits - std::min(options.maxHits, hits.load());
  FindInText(text, *pattern, limit, [&](Hit&& h) { found.hits.push_back(std::move(h)); }, stop,
             options.matched);
  if (found.hits.empty()) return;
  found.note = Join(task.relative, name);
  found.order = task.folder + Component(false, name);
  Found(std::move(found));
}

Job::Job(std::string root, std::shared_ptr<const Pattern> pattern, std::vector<OpenText> open, Emit emit,
         Options options)
    : state_(std::make_unique<State>(std::move(root), std::move(pattern), std::move(open), std::move(emit),
                                     std::move(options))) {
  State& s = *state_;
  Task first;
  first.dir = s.root;
  s.tasks.push_back(std::move(first));
  const unsigned count = s.options.threads != 0 ? s.options.threads : Workers::DefaultCount();
  s.alive = count;
  s.workers.Start(count, [&s](std::stop_token stop) { s.Work(stop); });
}

Job::~Job() = default;  // the workers stop and are waited for first

void Job::RequestStop() { state_->workers.RequestStop(); }
bool Job::WaitFor(std::chrono::milliseconds bound) { return state_->workers.WaitFor(bound); }
bool Job::Ended() { return state_->workers.Ended(); }

Counts Search(const std::string& root, const Pattern& pattern, std::stop_token stop, const Emit& emit,
              const Options& options, std::vector<OpenText> open) {
  Counts final;
  Job job(root, std::shared_ptr<const Pattern>(std::shared_ptr<const Pattern>(), &pattern), std::move(open),
          [&](std::vector<NoteHits>&& batch, const Counts& counts, bool last) {
            if (last) final = counts;
            if (emit) emit(std::move(batch), counts, last);
          },
          options);
  const std::stop_callback forward(stop, [&job] { job.RequestStop(); });
  while (!job.WaitFor(std::chrono::hours(1))) {
  }
  return final;
}

}  // namespace search

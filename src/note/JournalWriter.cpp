// journal::Writer: the queue the box's thread appends to, and the thread that
// makes the journal file, writes the queue into it, syncs it and compacts it.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <utility>

#include "fs/AtomicFile.h"
#include "fs/Exceptions.h"
#include "fs/Fd.h"
#include "note/Journal.h"
#include "note/JournalFormat.h"

namespace journal {

using SteadyClock = std::chrono::steady_clock;
using namespace format;

namespace {

struct Item {
  Time time;
  std::uint32_t position;
  std::uint32_t removed;
  std::size_t offset;  // of the added text in the queue's buffer
  std::size_t length;
  int text;  // a whole text handed over: its index in the queue's texts (-1: an edit)
};

struct HandedText {
  std::string text;
  notefile::Format format;
};

// Appended to by the box's thread, taken whole by the writer's: the added
// texts go into one buffer, so an append allocates nothing once it has grown.
struct Queue {
  std::vector<Item> items;
  std::u16string added;
  std::vector<HandedText> texts;

  void Clear() {
    items.clear();
    added.clear();
    texts.clear();
  }
  void Swap(Queue& other) {
    items.swap(other.items);
    added.swap(other.added);
    texts.swap(other.texts);
  }
};

std::string RandomHex(std::size_t digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;
  std::string out;
  while (out.size() < digits) {
    std::uint32_t v = random();
    for (int i = 0; i < 8 && out.size() < digits; ++i, v >>= 4) out += kHex[v & 15];
  }
  return out;
}

// Gives temp the name `name` unless an entry of that name exists: 0 or the error.
int CommitNew(int dirFd, const std::string& temp, const std::string& name) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(dirFd, temp.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  if (::linkat(dirFd, temp.c_str(), dirFd, name.c_str(), 0) != 0) return errno;
  ::unlinkat(dirFd, temp.c_str(), 0);
  return 0;
}

}  // namespace

struct Writer::State {
  std::string folder;
  std::string notebookRoot;
  std::string notePath;
  Options options;
  std::optional<FileBase> fileBase;
  std::optional<TextBase> textBase;
  Time started = 0;

  // Shared with the calling threads, under m.
  std::mutex m;
  std::condition_variable wake;     // the writer's thread: work came
  std::condition_variable flushed;  // Flush: its writes are done
  Queue queue;
  SteadyClock::time_point pendingSince;  // of the oldest item in the queue
  bool stop = false;
  bool finished = false;
  std::uint64_t flushWanted = 0;
  std::uint64_t flushDone = 0;
  std::atomic<bool> discarded{false};
  // Appends are dropped at once: discarded, or the journal could not be made.
  std::atomic<bool> closed{false};

  // The file's name, under nameMutex: Discard removes it from the caller's
  // thread while the writer's may be about to rename a new file onto it.
  mutable std::mutex nameMutex;
  Fd dir;
  std::string name;
  bool named = false;

  std::atomic<std::uint64_t> syncs{0};
  std::atomic<std::uint64_t> compactions{0};
  std::atomic<bool> baseRefused{false};
  std::atomic<int> error{0};

  // The callbacks are called under tellMutex and never once silent: a
  // retired writer's document may be gone.
  std::mutex tellMutex;
  bool silent = false;
  void Tell(const std::function<void()>& callback) {
    std::lock_guard lock(tellMutex);
    if (!silent && callback) callback();
  }

  // The writer's thread's own.
  Queue batch;
  std::string scratch;
  Fd file;
  std::string prefix;             // of the file's name
  std::uint64_t end = 0;          // bytes written to the file
  std::uint64_t recordBytes = 0;  // of the records since the base or the last whole text
  std::uint64_t textBytes = 0;    // of that base or text
  std::string unwritten;          // records a failed write left, tried again
  bool unsynced = false;
  bool failing = false;
  bool compacting = true;  // false once compacting failed: not tried every round
  SteadyClock::time_point lastSync = SteadyClock::time_point::min();
  SteadyClock::time_point lastFailure = SteadyClock::time_point::min();

  void Run();
  bool OpenFolder();
  std::optional<HandedText> WaitForText();
  bool Create(const Header& header, std::string_view base);
  Fd MakeLockedTemp(const std::string& finalName, std::string& temp);
  void Loop();
  void Encode(std::string& out);
  void WriteBatch();
  void Sync();
  void Compact();
  void Fail(int err);
  void Finish();
};

Writer::Writer(std::string folder, std::string notebookRoot, std::string notePath, Options options)
    : state_(std::make_shared<State>()) {
  state_->folder = std::move(folder);
  state_->notebookRoot = std::move(notebookRoot);
  state_->notePath = std::move(notePath);
  state_->options = std::move(options);
  state_->started = Now();
}

Writer::Writer(std::string folder, std::string notebookRoot, std::string notePath, FileBase base,
               Options options)
    : Writer(std::move(folder), std::move(notebookRoot), std::move(notePath), std::move(options)) {
  state_->fileBase = std::move(base);
  Start();
}

Writer::Writer(std::string folder, std::string notebookRoot, std::string notePath, TextBase base,
               Options options)
    : Writer(std::move(folder), std::move(notebookRoot), std::move(notePath), std::move(options)) {
  state_->textBase = std::move(base);
  Start();
}

void Writer::Start() {
  worker_ = std::make_unique<work::Worker>("journal");
  // The loop is one long job; it ends when asked to stop (Retire, the
  // destructor) and then writes what is left.
  worker_->Post([s = state_](std::stop_token) { s->Run(); });
}

Writer::~Writer() {
  if (!worker_) return;
  {
    std::lock_guard lock(state_->m);
    state_->stop = true;
  }
  state_->wake.notify_one();
  worker_->WaitIdle(std::chrono::hours(24));
}

void Writer::Retire(std::unique_ptr<Writer> writer) {
  if (!writer || !writer->worker_) return;
  State& s = *writer->state_;
  {
    std::lock_guard lock(s.tellMutex);
    s.silent = true;
  }
  {
    std::lock_guard lock(s.m);
    s.stop = true;
  }
  s.wake.notify_one();
  work::Retire(std::move(writer->worker_));
}

void Writer::Append(std::uint32_t position, std::uint32_t removed, std::u16string_view added) {
  State& s = *state_;
  if (s.closed.load(std::memory_order_relaxed)) return;
  const Time now = Now();
  bool first;
  {
    std::lock_guard lock(s.m);
    first = s.queue.items.empty();
    if (first) s.pendingSince = SteadyClock::now();
    s.queue.items.push_back(Item{now, position, removed, s.queue.added.size(), added.size(), -1});
    s.queue.added.append(added);
  }
  // Once per batch: the writer's thread then sleeps until the batch is due.
  if (first) s.wake.notify_one();
}

void Writer::HandText(std::string text, notefile::Format format) {
  State& s = *state_;
  if (s.closed.load(std::memory_order_relaxed)) return;
  const Time now = Now();
  {
    std::lock_guard lock(s.m);
    if (s.queue.items.empty()) s.pendingSince = SteadyClock::now();
    s.queue.items.push_back(Item{now, 0, 0, 0, 0, static_cast<int>(s.queue.texts.size())});
    s.queue.texts.push_back(HandedText{std::move(text), format});
  }
  s.wake.notify_one();
}

void Writer::Discard() {
  State& s = *state_;
  {
    std::lock_guard lock(s.m);
    s.discarded = true;
    s.closed = true;
    s.queue.Clear();
  }
  s.wake.notify_one();
  std::lock_guard lock(s.nameMutex);
  if (s.named) ::unlinkat(s.dir.get(), s.name.c_str(), 0);
  s.named = false;
}

void Writer::Flush() {
  State& s = *state_;
  std::unique_lock lock(s.m);
  if (s.finished) return;
  const std::uint64_t wanted = ++s.flushWanted;
  s.wake.notify_one();
  s.flushed.wait(lock, [&] { return s.flushDone >= wanted || s.finished; });
}

std::string Writer::Path() const {
  std::lock_guard lock(state_->nameMutex);
  return state_->named ? state_->folder + "/" + state_->name : std::string();
}

Writer::Stats Writer::GetStats() const {
  return Stats{state_->syncs.load(), state_->compactions.load(), state_->baseRefused.load(),
               state_->error.load()};
}

// ---------------------------------------------------------------- the thread

void Writer::State::Run() {
  if (!OpenFolder()) {
    Fail(errno);
    Finish();
    return;
  }
  Header header;
  header.started = started;
  header.note = fileBase ? fileBase->note : textBase->note;
  header.note.notebook.path = RealRoot(notebookRoot);
  header.notePath = notePath;
  prefix = digest::ToHex(digest::Sha256Of(header.note.notebook.path)).substr(0, 16);
  std::string base;
  bool digested = false;
  if (fileBase) {
    header.baseKind = BaseKind::File;
    bool usable = false;
    try {
      AtomicFile::ReadResult read = AtomicFile::Read(fileBase->path, notefile::kMaxBytes);
      usable = read.status == AtomicFile::ReadStatus::Ok && read.identity == fileBase->note.file;
      if (usable) base = std::move(read.bytes);
    } catch (const CFileException&) {
    }
    // The bytes the box read, where it knows them: a file rewritten with the
    // same size and times is not taken for them.
    if (usable && fileBase->note.digestKnown) {
      header.digest = digest::Sha256Of(base);
      digested = usable = header.digest == fileBase->note.digest;
    }
    if (!usable) {
      baseRefused = true;
      Tell(options.baseRefused);
      std::optional<HandedText> handed = WaitForText();
      if (!handed) {
        Finish();
        return;
      }
      header.baseKind = BaseKind::Text;
      header.format = handed->format;
      base = std::move(handed->text);
    }
  } else {
    header.baseKind = BaseKind::Text;
    header.format = textBase->format;
    base = std::move(textBase->text);
    textBase.reset();
  }
  if (!digested) header.digest = digest::Sha256Of(base);
  if (!Create(header, base)) {
    closed = true;
    Finish();
    return;
  }
  textBytes = base.size();
  std::string().swap(base);
  Loop();
  Finish();
}

bool Writer::State::OpenFolder() {
  Fd d(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!d) return false;
  struct stat st {};
  if (::fstat(d.get(), &st) != 0) return false;
  if (st.st_uid != ::geteuid()) {
    errno = EPERM;
    return false;
  }
  std::lock_guard lock(nameMutex);
  dir = std::move(d);
  return true;
}

// The box was told the file is not what it read; it answers with its text,
// which holds every edit appended before it.
std::optional<HandedText> Writer::State::WaitForText() {
  std::unique_lock lock(m);
  for (;;) {
    if (discarded) return std::nullopt;
    const auto it = std::find_if(queue.items.begin(), queue.items.end(),
                                 [](const Item& item) { return item.text >= 0; });
    if (it != queue.items.end()) {
      HandedText handed = std::move(queue.texts[static_cast<std::size_t>(it->text)]);
      queue.items.erase(queue.items.begin(), it + 1);
      return handed;
    }
    if (stop) return std::nullopt;
    // Nothing can be written before the text comes.
    flushDone = flushWanted;
    flushed.notify_all();
    wake.wait(lock);
  }
}

Fd Writer::State::MakeLockedTemp(const std::string& finalName, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = AtomicFile::TemporaryName(finalName);
    Fd f(::openat(dir.get(), temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!f && errno == EEXIST) continue;
    // Locked before it can take its name: nobody ever sees it unheld.
    if (f && ::flock(f.get(), LOCK_EX) != 0) {
      const int err = errno;
      ::unlinkat(dir.get(), temp.c_str(), 0);
      errno = err;
      return Fd();
    }
    return f;
  }
  errno = EEXIST;
  return Fd();
}

bool Writer::State::Create(const Header& header, std::string_view base) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::string finalName = prefix + "-" + RandomHex(16) + std::string(kSuffix);
    std::string temp;
    Fd f = MakeLockedTemp(finalName, temp);
    if (!f) {
      Fail(errno);
      return false;
    }
    // Whole and on disk before it has its name: a journal found by its name
    // always has its base.
    const std::string head = EncodeHeader(header, base.size());
    int err = WriteAt(f.get(), 0, head);
    if (err == 0) err = WriteAt(f.get(), head.size(), base);
    if (err == 0 && ::fdatasync(f.get()) != 0) err = errno;
    {
      std::lock_guard lock(nameMutex);
      if (err == 0 && discarded) err = ECANCELED;
      if (err == 0) err = CommitNew(dir.get(), temp, finalName);
      if (err != 0) {
        ::unlinkat(dir.get(), temp.c_str(), 0);
        if (err == EEXIST) continue;
        if (err != ECANCELED) Fail(err);
        return false;
      }
      name = finalName;
      named = true;
    }
    ::fsync(dir.get());
    file = std::move(f);
    end = head.size() + base.size();
    lastSync = SteadyClock::now();
    ++syncs;
    Tell(options.works);
    return true;
  }
  Fail(EEXIST);
  return false;
}

void Writer::State::Loop() {
  const auto interval = options.syncInterval;
  const auto delay = options.writeDelay;
  for (;;) {
    bool stopping = false;
    bool flushing = false;
    std::uint64_t flushTarget = 0;
    {
      std::unique_lock lock(m);
      for (;;) {
        if (discarded) return;
        stopping = stop;
        flushTarget = flushWanted;
        flushing = flushTarget > flushDone;
        const auto now = SteadyClock::now();
        const bool pending = !queue.items.empty();
        const bool dirty = unsynced || !unwritten.empty();
        // A failed write is tried again a sync interval later, not at once:
        // a full disk must not keep this thread spinning.
        const auto retryFrom = std::max(lastSync, lastFailure);
        const bool syncDue = dirty && now >= retryFrom + interval;
        const bool writeDue = pending && now >= pendingSince + delay;
        if (stopping || flushing || syncDue || writeDue) break;
        auto next = SteadyClock::time_point::max();
        if (pending) next = std::min(next, pendingSince + delay);
        if (dirty) next = std::min(next, retryFrom + interval);
        if (next == SteadyClock::time_point::max())
          wake.wait(lock);
        else
          wake.wait_until(lock, next);
      }
      // What is due goes, and everything else queued with it.
      batch.Swap(queue);
    }
    WriteBatch();
    if (unsynced && (stopping || flushing || SteadyClock::now() >= lastSync + interval)) Sync();
    if (compacting && !discarded && unwritten.empty() &&
        recordBytes > std::max<std::uint64_t>(options.compactMin,
                                              std::min<std::uint64_t>(options.compactMax, textBytes)))
      Compact();
    {
      std::lock_guard lock(m);
      if (flushing) {
        flushDone = flushTarget;
        flushed.notify_all();
      }
      if (stopping && queue.items.empty()) return;
    }
  }
}

// The queue's items as records. Typing and deleting in one place come in one
// key at a time; runs of them become one record.
void Writer::State::Encode(std::string& out) {
  const std::vector<Item>& items = batch.items;
  for (std::size_t i = 0; i < items.size();) {
    if (items[i].text >= 0) {
      const HandedText& handed = batch.texts[static_cast<std::size_t>(items[i].text)];
      out += RecordPrefix(RecordType::Text, items[i].time, 0, 0, handed.text);
      out += handed.text;
      recordBytes = 0;
      textBytes = handed.text.size();
      ++i;
      continue;
    }
    Item run = items[i];
    std::size_t k = i + 1;
    for (; k < items.size(); ++k) {
      const Item& next = items[k];
      if (next.text >= 0) break;
      if (run.removed == 0 && next.removed == 0 && next.position == run.position + run.length &&
          next.offset == run.offset + run.length) {
        run.length += next.length;  // typed on
      } else if (run.length == 0 && next.length == 0 && next.position + next.removed == run.position) {
        run.position = next.position;  // backspaced on
        run.removed += next.removed;
      } else if (run.length == 0 && next.length == 0 && next.position == run.position) {
        run.removed += next.removed;  // deleted on
      } else {
        break;
      }
      run.time = next.time;
    }
    i = k;
    scratch.clear();
    AppendUtf8(scratch, std::u16string_view(batch.added).substr(run.offset, run.length), true,
               options.lineSeparatorsEndLines);
    const std::size_t before = out.size();
    out += RecordPrefix(RecordType::Edit, run.time, run.position, run.removed, scratch);
    out += scratch;
    recordBytes += out.size() - before;
  }
}

void Writer::State::WriteBatch() {
  std::string out = std::move(unwritten);
  unwritten.clear();
  Encode(out);
  batch.Clear();
  if (out.empty()) return;
  if (const int err = WriteAt(file.get(), end, out); err != 0) {
    // It is all tried again, at the same offset: a half record left there is
    // written over (and cut off, where the system lets us).
    [[maybe_unused]] const int cut = ::ftruncate(file.get(), static_cast<off_t>(end));
    unwritten = std::move(out);
    Fail(err);
    return;
  }
  end += out.size();
  unsynced = true;
}

void Writer::State::Sync() {
  lastSync = SteadyClock::now();
  if (::fdatasync(file.get()) != 0) {
    Fail(errno);
    return;
  }
  unsynced = false;
  ++syncs;
  if (unwritten.empty() && failing) {
    failing = false;
    Tell(options.works);
  }
}

// Replaces the journal with its base and the text its records make, through
// a new file renamed over it: the journal is whole at every moment.
void Writer::State::Compact() {
  std::string bytes;
  compacting = false;
  if (!ReadAt(file.get(), 0, static_cast<std::size_t>(end), bytes) || bytes.size() != end) return;
  const Journal journal = Parse(bytes, false);
  if (journal.status != Journal::Status::Ok || journal.damage != Damage::None) return;
  const Replayed replayed = Replay(journal, false);
  if (!replayed.ok || replayed.Damaged()) return;
  compacting = true;

  const std::string_view kept = std::string_view(bytes).substr(0, journal.recordsStart);
  const std::string head = RecordPrefix(RecordType::Text, replayed.lastEdit, 0, 0, replayed.text);
  std::string temp;
  Fd f = MakeLockedTemp(name, temp);
  if (!f) return;
  int err = WriteAt(f.get(), 0, kept);
  if (err == 0) err = WriteAt(f.get(), kept.size(), head);
  if (err == 0) err = WriteAt(f.get(), kept.size() + head.size(), replayed.text);
  if (err == 0 && ::fdatasync(f.get()) != 0) err = errno;
  {
    std::lock_guard lock(nameMutex);
    if (err == 0 && (discarded || !named)) err = ECANCELED;
    if (err == 0 && ::renameat(dir.get(), temp.c_str(), dir.get(), name.c_str()) != 0) err = errno;
    if (err != 0) {
      ::unlinkat(dir.get(), temp.c_str(), 0);
      return;  // the journal as it was goes on
    }
  }
  ::fsync(dir.get());
  file = std::move(f);  // the old file's lock goes with it
  end = kept.size() + head.size() + replayed.text.size();
  recordBytes = 0;
  textBytes = replayed.text.size();
  unsynced = false;
  lastSync = SteadyClock::now();
  ++syncs;
  ++compactions;
}

void Writer::State::Fail(int err) {
  error = err;
  lastFailure = SteadyClock::now();
  if (failing) return;
  failing = true;
  if (options.failed) Tell([&] { options.failed(err); });
}

void Writer::State::Finish() {
  // A discarded journal's name goes first and its file is closed here: the
  // last of the two frees the file's pages (a millisecond for the journal of
  // a 10 MB note), which is then never the caller's thread.
  {
    std::lock_guard lock(nameMutex);
    if (discarded && named) ::unlinkat(dir.get(), name.c_str(), 0);
    named = named && !discarded;
  }
  file.reset();
  closed = true;
  std::lock_guard lock(m);
  finished = true;
  flushed.notify_all();
}

}  // namespace journal

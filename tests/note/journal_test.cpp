// The journal of unsaved edits: what a writer leaves is replayed to the text
// the box held, byte for byte; it reaches the disk within about a second of
// typing and not otherwise; a damaged or cut journal gives what it holds up to
// the damage; a living writer's journal is never taken for a crashed one; and
// nothing is read through a link or from another user's file.
#include "note/Journal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fs/FileIdentity.h"
#include "note/NoteFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
using journal::Damage;
using journal::Disk;
using journal::Journal;
using journal::Writer;

namespace {

// UTF-8 to UTF-16, written apart from the code under test.
std::u16string U16(std::string_view utf8) {
  std::u16string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = [&](std::size_t k) { return char32_t(static_cast<unsigned char>(utf8[i + k])); };
    char32_t u;
    if (b(0) < 0x80) {
      u = b(0), i += 1;
    } else if (b(0) < 0xE0) {
      u = (b(0) & 0x1F) << 6 | (b(1) & 0x3F), i += 2;
    } else if (b(0) < 0xF0) {
      u = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F), i += 3;
    } else {
      u = (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F), i += 4;
    }
    if (u >= 0x10000) {
      out += char16_t(0xD800 + ((u - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
    } else {
      out += char16_t(u);
    }
  }
  return out;
}

// The text as the note's decoded text (UTF-8, '\n'), through the note writer.
std::string Utf8(std::u16string_view text) {
  return *notefile::EncodeUtf16(text, {notefile::Encoding::Utf8, false, notefile::LineEnd::Lf});
}

// A notebook, a private journal folder beside it.
struct Notebook {
  TempDir dir;
  std::string root = dir.MakeDir("notes");
  std::string journals = dir.MakeDir("journal");
  Notebook() { ::chmod(journals.c_str(), 0700); }
  std::string Note(std::string_view name, std::string_view bytes) const {
    return dir.Write("notes/" + std::string(name), bytes);
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(journals))
      names.push_back(e.path().filename().string());
    return names;
  }
};

Writer::Options Quick() {
  Writer::Options o;
  o.writeDelay = 2ms;
  o.syncInterval = 10ms;
  return o;
}

journal::FileBase BaseOf(const std::string& path) { return {path, NoteIdentity::OfFile(path)}; }

// The box: its text ('\n' between lines) and every change handed to a writer
// as the document gives it (U+2029 between paragraphs).
struct Change {
  std::uint32_t position, removed;
  std::u16string added;
};

struct Box {
  std::u16string text;
  Writer* writer = nullptr;
  // Without a writer: the changes, and the text (UTF-8) after each.
  std::vector<Change>* changes = nullptr;
  std::vector<std::string>* texts = nullptr;

  void Replace(std::size_t position, std::size_t removed, std::u16string added) {
    if (writer) writer->Append(std::uint32_t(position), std::uint32_t(removed), added);
    if (changes) changes->push_back({std::uint32_t(position), std::uint32_t(removed), added});
    for (char16_t& c : added)
      if (c == 0x2029) c = u'\n';
    text.replace(position, removed, added);
    if (texts) texts->push_back(Utf8(text));
  }
  bool Boundary(std::size_t p) const {
    return p == 0 || p >= text.size() || text[p] < 0xDC00 || text[p] > 0xDFFF;
  }
};

// A few hundred changes of every kind a box makes: typing (Japanese, a pair
// of surrogates, Enter), backspace and delete, a paste with line ends, a
// replace over several lines, and a whole paragraph reported as changed.
void TypeAWhile(Box& box, unsigned seed) {
  std::mt19937 random(seed);
  const auto pick = [&](std::size_t n) { return std::size_t(random() % (n == 0 ? 1 : n)); };
  const std::u16string keys[] = {u"a", u"Z", u" ", u"あ", u"漢", u"\U0001F600", u"\u2029", u"ｶ"};
  std::size_t caret = box.text.size() / 2;
  while (!box.Boundary(caret)) ++caret;
  for (int step = 0; step < 300; ++step) {
    const std::size_t op = pick(20);
    if (op < 10) {
      const std::u16string& key = keys[pick(std::size(keys))];
      box.Replace(caret, 0, key);
      caret += key.size();
    } else if (op < 13 && caret > 0) {
      const std::size_t n = (caret >= 2 && !box.Boundary(caret - 1)) ? 2 : 1;
      box.Replace(caret - n, n, u"");
      caret -= n;
    } else if (op < 14 && caret < box.text.size()) {
      box.Replace(caret, box.Boundary(caret + 1) ? 1 : 2, u"");
    } else if (op < 15) {
      const std::u16string paste = u"貼り付け\u2029second line\nthird 行\u2029";
      box.Replace(caret, 0, paste);
      caret += paste.size();
    } else if (op < 16 && box.text.size() > 4) {
      // A selection across lines typed over.
      std::size_t from = pick(box.text.size()), to = from + pick(box.text.size() - from + 1);
      while (!box.Boundary(from)) --from;
      while (!box.Boundary(to)) ++to;
      box.Replace(from, to - from, u"置換\u2029x");
      caret = from + 3;
    } else if (op < 17) {
      // The whole paragraph reported as replaced by itself and one more letter.
      const std::size_t start = box.text.rfind(u'\n', caret == 0 ? 0 : caret - 1);
      const std::size_t begin = (start == std::u16string::npos || caret == 0) ? 0 : start + 1;
      std::size_t end = box.text.find(u'\n', caret);
      if (end == std::u16string::npos) end = box.text.size();
      std::u16string paragraph = box.text.substr(begin, end - begin);
      paragraph.insert(caret - begin, u"q");
      box.Replace(begin, end - begin, paragraph);
      ++caret;
    } else {
      caret = pick(box.text.size() + 1);
      while (!box.Boundary(caret)) --caret;
    }
  }
}

journal::Replayed ReplayFile(const std::string& path, bool checkDisk = true) {
  const Journal j = journal::Read(path);
  EXPECT_EQ(j.status, Journal::Status::Ok) << path;
  return journal::Replay(j, checkDisk);
}

}  // namespace

TEST(Journal, ReplaysEveryKindOfEditByteForByte) {
  std::string longNote;
  for (int i = 0; i < 3000; ++i) longNote += "line " + std::to_string(i) + ": 長い行の日本語と English text\r\n";
  const std::string kSjis = "\x93\xfa\x96\x7b\x8c\xea\r\n\x95\x5C\x8E\xA6\r\n";  // 日本語 / 表示
  const struct {
    const char* name;
    std::string bytes;
    notefile::Format format;
  } cases[] = {
      {"utf8 crlf", "first line\r\n二行目\r\nthird\r\n", {notefile::Encoding::Utf8, false, notefile::LineEnd::CrLf}},
      {"utf8 bom lf", "\xEF\xBB\xBF" "a\nb 😀\n", {notefile::Encoding::Utf8, true, notefile::LineEnd::Lf}},
      {"cp932 crlf", kSjis, {notefile::Encoding::Cp932, false, notefile::LineEnd::CrLf}},
      {"empty", "", {notefile::Encoding::Utf8, false, notefile::LineEnd::CrLf}},
      {"long", longNote, {notefile::Encoding::Utf8, false, notefile::LineEnd::CrLf}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Notebook nb;
    const std::string note = nb.Note("n.txt", c.bytes);
    Box box{U16(notefile::Decode(c.bytes).text)};
    std::string path;
    const journal::Time before = journal::Now();
    {
      Writer writer(nb.journals, nb.root, note, BaseOf(note), Quick());
      box.writer = &writer;
      TypeAWhile(box, 7);
      writer.Flush();
      path = writer.Path();
      EXPECT_FALSE(writer.GetStats().baseRefused);
    }
    ASSERT_FALSE(path.empty());
    const journal::Replayed r = ReplayFile(path);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.Damaged());
    EXPECT_EQ(r.text, Utf8(box.text));
    EXPECT_EQ(r.format, c.format);
    EXPECT_EQ(r.disk, Disk::Same);
    EXPECT_GE(r.lastEdit, before);
    EXPECT_LE(r.lastEdit, journal::Now());

    // Private, never executable, named for the notebook.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::filesystem::path(path).filename().string().rfind(journal::NamePrefix(nb.root) + "-", 0), 0u);
  }
}

TEST(Journal, ReachesTheDiskWithinASecondOfTypingAndNotOtherwise) {
  Notebook nb;
  const std::string note = nb.Note("n.txt", "start\r\n");
  const std::size_t baseChars = 6;  // "start\n"
  Writer writer(nb.journals, nb.root, note, BaseOf(note), {});
  std::mutex m;
  std::vector<std::chrono::steady_clock::time_point> appended;  // when edit i was appended
  std::atomic<bool> typing{true};
  std::string path;

  // Another thread reads the journal as it grows and measures how far the
  // oldest edit not in it lies behind.
  std::chrono::nanoseconds worst{0};
  int reads = 0;
  std::thread reader([&] {
    while (typing) {
      std::this_thread::sleep_for(25ms);
      const std::string p = writer.Path();
      if (p.empty()) continue;
      const auto now = std::chrono::steady_clock::now();
      const journal::Replayed r = journal::Replay(journal::Read(p), false);
      if (!r.ok) continue;
      ++reads;
      const std::size_t written = notefile::CountChars(r.text) - baseChars;
      std::lock_guard lock(m);
      if (written < appended.size()) worst = std::max(worst, now - appended[written]);
    }
  });

  const auto start = std::chrono::steady_clock::now();
  std::uint32_t position = baseChars;
  const std::uint64_t syncsBefore = writer.GetStats().syncs;
  while (std::chrono::steady_clock::now() - start < 3s) {
    {
      std::lock_guard lock(m);
      appended.push_back(std::chrono::steady_clock::now());
    }
    writer.Append(position++, 0, u"x");
    std::this_thread::sleep_for(10ms);
  }
  const std::uint64_t syncsTyping = writer.GetStats().syncs - syncsBefore;
  typing = false;
  reader.join();
  EXPECT_GT(reads, 20);
  EXPECT_LT(worst, 1200ms);
  // Continuous typing is synced about once a second: not per key, not never.
  EXPECT_GE(syncsTyping, 2u);
  EXPECT_LE(syncsTyping, 4u);

  // Once all is on disk, nothing more is written while nothing is typed.
  writer.Flush();
  path = writer.Path();
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  const std::uint64_t syncs = writer.GetStats().syncs;
  std::this_thread::sleep_for(1200ms);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(writer.GetStats().syncs, syncs);
  EXPECT_EQ(notefile::CountChars(ReplayFile(path).text), baseChars + appended.size());
}

namespace {

// A journal built record by record, with the text after each record.
struct Built {
  std::string bytes;
  std::vector<std::uint64_t> ends;  // where each record ends
  std::vector<std::string> texts;   // texts[k]: after k records
};

Built Build(const std::string& base, const std::vector<journal::Record>& records) {
  journal::Header h;
  h.started = 1000;
  h.note.notebook.path = "/notes";
  h.notePath = "/notes/a.txt";
  h.digest = digest::Sha256Of(base);
  Built b;
  b.bytes = journal::EncodeHeader(h, base.size()) + base;
  std::u16string text = U16(notefile::Decode(base).text);
  b.texts.push_back(Utf8(text));
  for (const journal::Record& r : records) {
    b.bytes += journal::EncodeRecord(r);
    b.ends.push_back(b.bytes.size());
    if (r.type == journal::RecordType::Text)
      text = U16(r.text);
    else
      text.replace(r.position, r.removed, U16(r.text));
    b.texts.push_back(Utf8(text));
  }
  return b;
}

journal::Record Edit(journal::Time time, std::uint32_t position, std::uint32_t removed, std::string text) {
  return {journal::RecordType::Edit, time, position, removed, std::move(text), 0};
}

const std::string kBase = "line one\r\n二行目\r\n";
const std::vector<journal::Record> kRecords = {
    Edit(2000, 0, 0, "A"),
    Edit(3000, 9, 1, "—\n挿入\n"),
    Edit(4000, 2, 3, "😀"),
    {journal::RecordType::Text, 5000, 0, 0, "whole\ntext", 0},
    Edit(6000, 5, 1, " "),
};

}  // namespace

TEST(Journal, ACutJournalGivesWhatItHoldsUpToTheCut) {
  const Built b = Build(kBase, kRecords);
  const std::uint64_t recordsStart = b.ends.front() - journal::EncodeRecord(kRecords.front()).size();
  for (std::size_t cut = 0; cut <= b.bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    const Journal j = journal::Parse(std::string_view(b.bytes).substr(0, cut));
    const journal::Replayed r = journal::Replay(j, false);
    if (cut < recordsStart) {
      // Inside the header or the base: nothing to apply edits to.
      EXPECT_NE(j.status, Journal::Status::Ok);
      EXPECT_FALSE(r.ok);
      continue;
    }
    ASSERT_TRUE(r.ok);
    std::size_t whole = 0;
    while (whole < b.ends.size() && b.ends[whole] <= cut) ++whole;
    EXPECT_EQ(r.applied, whole);
    EXPECT_EQ(r.text, b.texts[whole]);
    const std::uint64_t last = whole == 0 ? recordsStart : b.ends[whole - 1];
    EXPECT_EQ(r.Damaged(), last != cut);
    if (last != cut) {
      EXPECT_EQ(r.damage, Damage::Truncated);
      EXPECT_EQ(r.damageAt, last);
    }
    EXPECT_EQ(r.lastEdit, whole == 0 ? 1000 : kRecords[whole - 1].time);
  }

  // The same from a file.
  TempDir dir;
  const std::string path = dir.Write("j.journal", std::string_view(b.bytes).substr(0, b.ends[2] + 5));
  const journal::Replayed r = journal::Replay(journal::Read(path), false);
  EXPECT_EQ(r.text, b.texts[3]);
  EXPECT_EQ(r.damage, Damage::Truncated);
}

TEST(Journal, ADamagedRecordStopsTheReplayThere) {
  const Built b = Build(kBase, kRecords);
  // A byte flipped in the middle of each record in turn.
  for (std::size_t k = 0; k < b.ends.size(); ++k) {
    SCOPED_TRACE(k);
    const std::uint64_t begin = k == 0 ? b.ends[0] - journal::EncodeRecord(kRecords[0]).size() : b.ends[k - 1];
    std::string bytes = b.bytes;
    bytes[(begin + b.ends[k]) / 2] ^= 0x10;
    const journal::Replayed r = journal::Replay(journal::Parse(bytes), false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.applied, k);
    EXPECT_EQ(r.text, b.texts[k]);
    EXPECT_TRUE(r.Damaged());
    EXPECT_EQ(r.damageAt, begin);
  }
  // In the base or the header, nothing can be recovered; the header still
  // names the note when only the base is damaged.
  std::string bytes = b.bytes;
  const std::size_t baseAt = b.ends[0] - journal::EncodeRecord(kRecords[0]).size() - kBase.size();
  bytes[baseAt + 3] ^= 0x01;
  Journal j = journal::Parse(bytes);
  EXPECT_EQ(j.status, Journal::Status::BaseDamaged);
  EXPECT_EQ(j.header.notePath, "/notes/a.txt");
  EXPECT_FALSE(journal::Replay(j, false).ok);
  EXPECT_EQ(journal::Replay(j, false).damage, Damage::BadBase);
  bytes = b.bytes;
  bytes[20] ^= 0x01;
  EXPECT_EQ(journal::Parse(bytes).status, Journal::Status::NotJournal);

  // Records that are intact but cannot be applied stop the replay as damage.
  const Built one = Build(kBase, {kRecords[0]});
  const std::size_t chars = notefile::CountChars(one.texts[1]);
  const struct {
    const char* name;
    journal::Record record;
  } bad[] = {
      {"position past the end", Edit(9000, std::uint32_t(chars + 1), 0, "x")},
      {"removes past the end", Edit(9000, 2, std::uint32_t(chars - 1), "")},
      {"huge position", Edit(9000, 0xFFFFFFFFu, 0xFFFFFFFFu, "x")},
      {"text not UTF-8", Edit(9000, 0, 0, "\xFF\xFE")},
      {"whole text not UTF-8", {journal::RecordType::Text, 9000, 0, 0, "a\xC0", 0}},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    const std::string damaged = one.bytes + journal::EncodeRecord(c.record) + journal::EncodeRecord(Edit(9500, 0, 0, "z"));
    const journal::Replayed r = journal::Replay(journal::Parse(damaged), false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.text, one.texts[1]);
    EXPECT_EQ(r.damage, Damage::BadEdit);
    EXPECT_EQ(r.damageAt, one.bytes.size());
  }
  // A record of a type this version does not know, intact: damage too.
  std::string unknown = journal::EncodeRecord(Edit(9000, 0, 0, "x"));
  unknown[8] = 7;  // the type, then the CRC made right again
  const std::string lengthBytes = unknown.substr(0, 4);
  const std::uint32_t crc = digest::Crc32(std::string_view(unknown).substr(8), digest::Crc32(lengthBytes));
  for (int i = 0; i < 4; ++i) unknown[4 + i] = char(crc >> (8 * i));
  const journal::Replayed r = journal::Replay(journal::Parse(b.bytes + unknown), false);
  EXPECT_EQ(r.applied, kRecords.size());
  EXPECT_EQ(r.damage, Damage::BadRecord);
  EXPECT_EQ(r.damageAt, b.bytes.size());
}

TEST(Journal, AKilledWriterLeavesTheTextOfAtMostASecondBefore) {
  Notebook nb;
  std::string bytes;
  for (int i = 0; i < 60; ++i) bytes += "行 " + std::to_string(i) + " of the note\r\n";
  const std::string note = nb.Note("n.txt", bytes);
  // The changes the box makes, and its text after each, known before the
  // writer's process starts.
  std::vector<Change> changes;
  std::vector<std::string> texts{notefile::Decode(bytes).text};
  Box box{U16(texts[0]), nullptr, &changes, &texts};
  for (unsigned seed = 0; changes.size() < 2500; ++seed) TypeAWhile(box, seed);
  auto* done = static_cast<std::atomic<std::size_t>*>(::mmap(
      nullptr, sizeof(std::atomic<std::size_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(done, MAP_FAILED);

  std::mt19937 random(11);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    done->store(0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Small bounds, so that kills fall into compactions too.
      Writer::Options options;
      options.compactMin = 4096;
      options.compactMax = 8192;
      Writer writer(nb.journals, nb.root, note, BaseOf(note), options);
      for (std::size_t i = 0; i < changes.size(); ++i) {
        writer.Append(changes[i].position, changes[i].removed, changes[i].added);
        done->store(i + 1);
        std::this_thread::sleep_for(1ms);
      }
      for (;;) ::pause();
    }
    const auto life = 200ms + std::chrono::milliseconds(random() % 1300);
    std::size_t secondBefore = 0;  // changes made a second before the kill
    if (life > 1s) {
      std::this_thread::sleep_for(life - 1s);
      secondBefore = done->load();
      std::this_thread::sleep_for(1s);
    } else {
      std::this_thread::sleep_for(life);
    }
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::size_t atKill = done->load();

    const std::vector<journal::Found> found = journal::Find(nb.journals, nb.root);
    ASSERT_LE(found.size(), 1u);
    if (found.empty()) {
      EXPECT_EQ(secondBefore, 0u);  // killed before its journal was made
      continue;
    }
    const journal::Replayed r = ReplayFile(found[0].path);
    ASSERT_TRUE(r.ok);
    bool held = false;
    for (std::size_t k = secondBefore; k <= atKill && !held; ++k) held = texts[k] == r.text;
    EXPECT_TRUE(held) << "not the text of any of changes " << secondBefore << " to " << atKill;
    EXPECT_TRUE(journal::Remove(found[0].path));
    EXPECT_TRUE(nb.Entries().empty());  // a compaction's leftover went with Find
  }
  ::munmap(done, sizeof(std::atomic<std::size_t>));
}

TEST(Journal, ALivingWritersJournalIsNotFoundAKilledOnesIs) {
  Notebook nb;
  const std::string note = nb.Note("n.txt", "text\n");
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeFds[0]);
    Writer writer(nb.journals, nb.root, note, BaseOf(note), Quick());
    writer.Append(4, 0, u" more");
    writer.Flush();
    const std::string path = writer.Path() + "\n";
    if (::write(pipeFds[1], path.data(), path.size()) < 0) ::_exit(2);
    for (;;) ::pause();
  }
  ::close(pipeFds[1]);
  std::string path;
  char c;
  while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') path += c;
  ::close(pipeFds[0]);
  ASSERT_FALSE(path.empty());

  EXPECT_TRUE(journal::Find(nb.journals, nb.root).empty());
  EXPECT_FALSE(journal::Remove(path));
  EXPECT_TRUE(std::filesystem::exists(path));

  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::vector<journal::Found> found = journal::Find(nb.journals, nb.root);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, path);
  EXPECT_EQ(found[0].notePath, note);
  EXPECT_EQ(found[0].records, 1u);
  EXPECT_FALSE(found[0].damaged);
  EXPECT_GE(found[0].lastEdit, found[0].started);
  EXPECT_EQ(ReplayFile(path).text, "text more\n");
  EXPECT_FALSE(ReplayFile(path).Damaged());
  // Found again by a second look (another program looking at once too).
  EXPECT_EQ(journal::Find(nb.journals, nb.root).size(), 1u);
  // Cut inside its record (a system that went down): found, and said damaged.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 2);
  const std::vector<journal::Found> cut = journal::Find(nb.journals, nb.root);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_TRUE(cut[0].damaged);
  EXPECT_EQ(cut[0].records, 0u);
  const journal::Replayed replayed = ReplayFile(path);
  EXPECT_EQ(replayed.text, "text\n");
  EXPECT_EQ(replayed.damage, Damage::Truncated);

  EXPECT_TRUE(journal::Remove(path));
  EXPECT_TRUE(nb.Entries().empty());
}

TEST(Journal, WritersOfThisProgramAreHeldTooAndDiscardLeavesNothing) {
  Notebook nb;
  const std::string note = nb.Note("n.txt", "abc");
  std::string kept;
  {
    Writer writer(nb.journals, nb.root, note, BaseOf(note), Quick());
    writer.Append(3, 0, u"d");
    writer.Flush();
    kept = writer.Path();
    EXPECT_TRUE(journal::Find(nb.journals, nb.root).empty());
  }
  // Closed without Discard: the journal stays, and is found.
  ASSERT_EQ(journal::Find(nb.journals, nb.root).size(), 1u);

  {
    Writer writer(nb.journals, nb.root, note, BaseOf(note), Quick());
    writer.Append(0, 1, u"");
    writer.Flush();
    const std::string path = writer.Path();
    ASSERT_TRUE(std::filesystem::exists(path));
    writer.Discard();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(writer.Path(), "");
    writer.Append(0, 0, u"after");  // dropped
  }
  EXPECT_EQ(nb.Entries(), std::vector<std::string>{std::filesystem::path(kept).filename().string()});

  // Other notebooks' journals, and a temporary file a killed writer left, are
  // not this notebook's: the leftover of an ended process is removed.
  const std::string other = nb.dir.MakeDir("other");
  for (int i = 0; i < 3; ++i) {
    Writer writer(nb.journals, other, other + "/o.txt", journal::TextBase{"o", {}, {}}, Quick());
    writer.Append(0, 0, u"x");
  }
  std::fflush(nullptr);
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string leftover = "." + journal::NamePrefix(nb.root) + "-0123456789abcdef.journal.quillery-" +
                               std::to_string(gone) + "-0.tmp";
  nb.dir.Write("journal/" + leftover, "partial");
  EXPECT_EQ(nb.Entries().size(), 5u);
  const auto found = journal::Find(nb.journals, nb.root);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, kept);
  EXPECT_EQ(journal::Find(nb.journals, other).size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(nb.journals + "/" + leftover));
}

TEST(Journal, LineSeparatorsEndLinesOnlyWhereTheBoxJoinsLines) {
  Notebook nb;
  const std::string note = nb.Note("n.txt", "ab\n");
  for (const bool joined : {false, true}) {
    SCOPED_TRACE(joined);
    Writer::Options options = Quick();
    options.lineSeparatorsEndLines = joined;
    std::string path;
    {
      Writer writer(nb.journals, nb.root, note, BaseOf(note), options);
      writer.Append(1, 0, u"\u2028x\u2029");
      writer.Flush();
      path = writer.Path();
    }
    EXPECT_EQ(ReplayFile(path).text, joined ? "a\nx\nb\n" : "a\u2028x\nb\n");
    EXPECT_TRUE(journal::Remove(path));
  }
}

TEST(Journal, AWholeTextHandedOverReplacesTheEditsBeforeIt) {
  Notebook nb;
  const std::string note = nb.Note("n.txt", "one\ntwo\n");
  std::string path;
  {
    Writer writer(nb.journals, nb.root, note, BaseOf(note), Quick());
    writer.Append(0, 3, u"ONE");
    writer.HandText("whole\ntext", {});
    writer.Append(5, 1, u" ");
    writer.Flush();
    path = writer.Path();
  }
  const Journal j = journal::Read(path);
  EXPECT_EQ(j.header.baseKind, journal::BaseKind::File);
  const journal::Replayed r = journal::Replay(j);
  EXPECT_EQ(r.text, "whole text");
  EXPECT_EQ(r.applied, 3u);
  // The format is still the note's, as its base decodes.
  EXPECT_EQ(r.format.lineEnd, notefile::LineEnd::Lf);
}

TEST(Journal, ABaseChangedOnDiskIsToldAndTheJournalKeepsItsOwnText) {
  Notebook nb;
  const std::string note = nb.Note("n.txt", "original\r\n");
  std::string path;
  {
    Writer writer(nb.journals, nb.root, note, BaseOf(note), Quick());
    writer.Append(8, 0, u" edited");
    writer.Flush();
    path = writer.Path();
  }
  EXPECT_EQ(ReplayFile(path).disk, Disk::Same);
  // The same bytes written again (a new file, a new time): still the base.
  std::filesystem::remove(note);
  nb.Note("n.txt", "original\r\n");
  EXPECT_EQ(ReplayFile(path).disk, Disk::Same);
  nb.Note("n.txt", "rewritten\r\n");
  journal::Replayed r = ReplayFile(path);
  EXPECT_EQ(r.disk, Disk::Changed);
  EXPECT_EQ(r.text, "original edited\n");
  std::filesystem::remove(note);
  EXPECT_EQ(ReplayFile(path).disk, Disk::Missing);
}

TEST(Journal, AFileThatIsNoLongerWhatTheBoxReadIsRefusedAndTheBoxsTextTaken) {
  Notebook nb;
  const std::string note = nb.Note("n.txt", "loaded\n");
  const journal::FileBase read = BaseOf(note);
  nb.Note("n.txt", "changed by another program\n");

  std::atomic<int> refused{0};
  Writer::Options options = Quick();
  options.baseRefused = [&] { ++refused; };
  Box box{u"loaded\n"};
  std::string path;
  {
    Writer writer(nb.journals, nb.root, note, read, options);
    box.writer = &writer;
    box.Replace(6, 0, u" and typed");
    for (int i = 0; i < 200 && refused == 0; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(refused, 1);
    EXPECT_TRUE(writer.GetStats().baseRefused);
    // The box answers with its text, every change so far in it; typing goes on.
    writer.HandText(Utf8(box.text), {notefile::Encoding::Utf8, false, notefile::LineEnd::Lf});
    box.Replace(0, 0, u"> ");
    writer.Flush();
    path = writer.Path();
  }
  const Journal j = journal::Read(path);
  EXPECT_EQ(j.header.baseKind, journal::BaseKind::Text);
  const journal::Replayed r = journal::Replay(j);
  EXPECT_EQ(r.text, "> loaded and typed\n");
  EXPECT_EQ(r.format.lineEnd, notefile::LineEnd::Lf);
  // The file is not the one the box's text came from.
  EXPECT_EQ(r.disk, Disk::Changed);
}

TEST(Journal, CompactingKeepsTheTextAndBoundsTheFile) {
  Notebook nb;
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += "line " + std::to_string(i) + " of the note\r\n";
  const std::string note = nb.Note("n.txt", bytes);
  Writer::Options options = Quick();
  options.compactMin = 2048;
  options.compactMax = 4096;
  Box box{U16(notefile::Decode(bytes).text)};
  std::string path;
  journal::Time lastAppend = 0;
  {
    Writer writer(nb.journals, nb.root, note, BaseOf(note), options);
    box.writer = &writer;
    for (unsigned round = 0; round < 12; ++round) {
      TypeAWhile(box, round);
      writer.Flush();
    }
    lastAppend = journal::Now();
    EXPECT_GE(writer.GetStats().compactions, 2u);
    path = writer.Path();
  }
  const Journal j = journal::Read(path);
  ASSERT_EQ(j.status, Journal::Status::Ok);
  // The base, the text compacted last and fewer than two rounds of records.
  EXPECT_LT(j.size, bytes.size() + box.text.size() * 3 + 3 * options.compactMax);
  EXPECT_EQ(j.records.front().type, journal::RecordType::Text);
  const journal::Replayed r = journal::Replay(j);
  EXPECT_EQ(r.text, Utf8(box.text));
  EXPECT_EQ(r.disk, Disk::Same);
  const auto found = journal::Find(nb.journals, nb.root);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].lastEdit, r.lastEdit);
  EXPECT_LE(found[0].lastEdit, lastAppend);
  EXPECT_EQ(nb.Entries().size(), 1u);  // no temporary file left
}

TEST(Journal, NothingIsReadThroughALinkOrFromAnotherUsersFile) {
  Notebook nb;
  const std::string note = nb.Note("n.txt", "x");
  std::string path;
  {
    Writer writer(nb.journals, nb.root, note, BaseOf(note), Quick());
    writer.Append(1, 0, u"y");
    writer.Flush();
    path = writer.Path();
  }
  const std::string link = nb.journals + "/" + journal::NamePrefix(nb.root) + "-link" + std::string(journal::kSuffix);
  std::filesystem::create_symlink(path, link);
  EXPECT_EQ(journal::Read(link).status, Journal::Status::Refused);
  EXPECT_FALSE(journal::Remove(link));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  const auto found = journal::Find(nb.journals, nb.root);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, path);

  // A journal folder that is a link is not written into.
  const std::string linkedFolder = nb.dir / "linked";
  std::filesystem::create_directory_symlink(nb.journals, linkedFolder);
  std::atomic<int> failed{0};
  Writer::Options options = Quick();
  options.failed = [&](int) { ++failed; };
  {
    Writer writer(linkedFolder, nb.root, note, BaseOf(note), options);
    writer.Append(0, 0, u"z");
    writer.Flush();
    EXPECT_EQ(writer.Path(), "");
  }
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(nb.Entries().size(), 2u);

  if (::geteuid() != 0) return;  // only root can give a file to another user
  ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
  EXPECT_EQ(journal::Read(path).status, Journal::Status::Refused);
  EXPECT_TRUE(journal::Find(nb.journals, nb.root).empty());
  EXPECT_FALSE(journal::Remove(path));
}

// A journal an earlier release wrote (its checksums made by other code) is read
// and replayed as it was written: the format is the same bytes.
TEST(JournalFormat, AJournalWrittenBeforeIsReadAsItWasWritten) {
  std::ifstream in(std::string(QUILLERY_TEST_DATA) + "/journal-written-before.journal", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  const Journal j = journal::Parse(bytes);
  ASSERT_EQ(j.status, Journal::Status::Ok);
  EXPECT_EQ(j.damage, Damage::None);
  EXPECT_EQ(j.header.note.notebook.path, "/home/user/notes");
  EXPECT_EQ(j.header.notePath, "/home/user/notes/a.txt");
  // It recorded the note's file alone: where the note lies and its entry are
  // worked out by the reader.
  EXPECT_TRUE(j.header.note.file.exists);
  EXPECT_FALSE(j.header.note.place.known);
  EXPECT_FALSE(j.header.note.inside);
  EXPECT_FALSE(j.header.note.digestKnown);
  EXPECT_EQ(j.header.baseKind, journal::BaseKind::File);
  EXPECT_EQ(j.base, "alpha\r\nbeta\r\n");
  EXPECT_EQ(j.validEnd, bytes.size());
  const journal::Replayed r = journal::Replay(j, false);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.text, "typed あい\nalpha\nbeta\n");
  EXPECT_EQ(r.format.lineEnd, notefile::LineEnd::CrLf);
  EXPECT_EQ(journal::NamePrefix("/home/user/notes"), "ac4d567bf3e35ee0");
}

// A journal that cannot be written (the disk full) is tried again once a sync
// interval, and told once: the writer's thread does not spin meanwhile. Once
// there is room the journal catches up with every edit, and says it works.
TEST(JournalWriter, AFullDiskIsTriedAgainCalmlyAndCaughtUp) {
  Notebook nb;
  const std::string note = nb.Note("n.txt", "start\r\n");
  std::atomic<int> failed{0}, works{0};
  Writer::Options options;
  options.writeDelay = 2ms;
  options.syncInterval = 200ms;
  options.failed = [&](int error) {
    EXPECT_EQ(error, EFBIG);
    ++failed;
  };
  options.works = [&] { ++works; };
  Writer writer(nb.journals, nb.root, note, BaseOf(note), options);
  writer.Flush();
  EXPECT_EQ(works.load(), 1);  // made
  const std::string path = writer.Path();
  const std::clock_t before = std::clock();
  {
    FileSizeLimit full(std::filesystem::file_size(path) + 16);
    writer.Append(0, 0, std::u16string(200, u'x'));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(failed.load(), 1);
  }
  // A thread trying again at once would have burnt most of that second and a half.
  EXPECT_LT(double(std::clock() - before) / CLOCKS_PER_SEC, 0.5);
  writer.Flush();
  EXPECT_EQ(works.load(), 2);
  const journal::Replayed r = journal::Replay(journal::Read(path), false);
  EXPECT_EQ(r.text, std::string(200, 'x') + "start\n");
}

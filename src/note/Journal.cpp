/*
 * Turns a note's journal into bytes and back, rebuilds the note's text from it, and finds or
 * removes journal files in a folder. EncodeHeader and ParseHeader mirror each other field by
 * field, and so do RecordPrefix and WalkRecords, so a change to one side needs the same change on
 * the other. A full read goes from OpenJournal through Parse to a Journal value, which Replay
 * turns into text and CompareWithDisk sets against the note's file. Find takes a shorter way:
 * Summarize uses the same header and record readers but skips over the base. Damage is reported as
 * a kind and, where a text is rebuilt, an offset, so what lies before it can still be used.
 */
#include "note/Journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>

#include "fs/AtomicFile.h"
#include "fs/Exceptions.h"
#include "fs/Fd.h"
#include "fs/OpenFile.h"
#include "note/JournalFormat.h"

namespace journal {

// The system clock can be set back, so a later record may carry an earlier time; the order of
// records is their order in the file, not that of their times.
Time Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string RealRoot(const std::string& notebookRoot) {
  if (char* real = ::realpath(notebookRoot.c_str(), nullptr)) {
    std::string out(real);
    // realpath allocates the buffer when given a null second argument, so it is freed here once
    // copied.
    std::free(real);
    return out;
  }
  // Without a real path, trailing slashes are cut so that "/a/b//" and "/a/b" give the same name
  // prefix; the size check keeps the root "/" from becoming empty.
  std::string out = notebookRoot;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Hashes the resolved path, so a notebook opened through a link gets the same prefix as one opened
// directly. Find derives its prefix in the same way and adds a "-"; the two must stay in step.
std::string NamePrefix(const std::string& notebookRoot) {
  return digest::ToHex(digest::Sha256Of(RealRoot(notebookRoot))).substr(0, 16);
}

// ---------------------------------------------------------------- format

namespace format {

// Lowest byte first, whatever the machine's own byte order: 0x0102 is written as 02 01 00 00.
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
}

void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out += char(v >> (8 * i));
}

// The length counts bytes, not characters, and no terminator is written; ParseHeader's str reads
// the same form.
void PutString(std::string& out, std::string_view text) {
  PutU32(out, static_cast<std::uint32_t>(text.size()));
  out += text;
}

std::uint32_t GetU32(const char* p) {
  std::uint32_t v = 0;
  // Starts at the highest byte, which is stored last. The cast to unsigned char keeps a byte such
  // as 0xFF from being widened as a negative number and setting all the bits above it.
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

std::uint64_t GetU64(const char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
  return v;
}

// Builds what stands before a record's text: the length, the CRC, then the type, the time and, for
// an edit, position and removed count. The text is taken only to be counted and checksummed, so
// the caller must write exactly these bytes right after the result.
std::string RecordPrefix(RecordType type, Time time, std::uint32_t position,
                         std::uint32_t removed, std::string_view text) {
  // Room for the frame is kept at the front, because the length and CRC are known only after the
  // fields behind it are written.
  std::string head(kFrame, '\0');
  head += char(type);
  PutU64(head, static_cast<std::uint64_t>(time));
  if (type == RecordType::Edit) {
    PutU32(head, position);
    PutU32(head, removed);
  }
  // The length leaves out the frame itself. An edit that adds 3 bytes has 1 + 8 + 4 + 4 + 3 = 20
  // here, and takes 28 bytes in the file with its length and CRC.
  const std::uint64_t length = head.size() - kFrame + text.size();
  // A record never reaches 4 GB: a text holds at most notefile::kMaxBytes.
  std::string lengthBytes;
  PutU32(lengthBytes, static_cast<std::uint32_t>(length));
  // The CRC runs over the length bytes, the fixed fields and the text in turn, each call going on
  // from the last. It thus covers a damaged length too, and the text need not be copied into one
  // buffer first.
  std::uint32_t crc = digest::Crc32(lengthBytes);
  crc = digest::Crc32(std::string_view(head).substr(kFrame), crc);
  crc = digest::Crc32(text, crc);
  std::string frame = lengthBytes;
  PutU32(frame, crc);
  head.replace(0, kFrame, frame);
  return head;
}

// Gives nothing unless the magic, version, length and CRC all hold, and only then reads fields.
// The size is checked before anything is subtracted from it, as the unsigned difference would
// otherwise wrap to a huge number.
std::optional<HeaderInfo> ParseHeader(std::string_view bytes) {
  if (bytes.size() < kHeaderFixed || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  if (GetU32(bytes.data() + 8) != kVersion) return std::nullopt;
  const std::uint32_t length = GetU32(bytes.data() + 12);
  if (length > kMaxHeaderPayload || bytes.size() - kHeaderFixed < std::uint64_t(length) + 4)
    return std::nullopt;
  // The CRC covers everything before it, the magic, version and length included, not just the
  // payload.
  const std::string_view covered = bytes.substr(0, kHeaderFixed + length);
  if (digest::Crc32(covered) != GetU32(bytes.data() + kHeaderFixed + length)) return std::nullopt;

  std::string_view p = covered.substr(kHeaderFixed);
  bool ok = true;
  // Each field reader goes through take, which moves on by n bytes or fails for good. After the
  // first failure every later field reads as zero or empty, so one look at ok after a run of
  // fields is enough.
  const auto take = [&](std::size_t n) -> const char* {
    if (!ok || p.size() < n) {
      ok = false;
      return nullptr;
    }
    const char* at = p.data();
    p.remove_prefix(n);
    return at;
  };
  const auto u8 = [&]() -> std::uint8_t {
    const char* at = take(1);
    return at != nullptr ? static_cast<std::uint8_t>(*at) : 0;
  };
  const auto u32 = [&]() -> std::uint32_t {
    const char* at = take(4);
    return at != nullptr ? GetU32(at) : 0;
  };
  const auto u64 = [&]() -> std::uint64_t {
    const char* at = take(8);
    return at != nullptr ? GetU64(at) : 0;
  };
  const auto i64 = [&]() { return static_cast<std::int64_t>(u64()); };
  const auto str = [&]() -> std::string {
    const std::uint32_t n = u32();
    const char* at = take(n);
    return at != nullptr ? std::string(at, n) : std::string();
  };

  HeaderInfo info;
  Header& h = info.header;
  // The fields are read in the order written, each initializer being finished before the next
  // begins; reordering these names would change which byte each one gets.
  const std::uint8_t kind = u8(), encoding = u8(), bom = u8(), lineEnd = u8();
  // The ranges are checked before the casts below, so no enum gets a value the rest of the code
  // has no case for.
  if (kind > 1 || encoding > 1 || bom > 1 || lineEnd > 2) return std::nullopt;
  h.baseKind = static_cast<BaseKind>(kind);
  h.format.encoding = static_cast<notefile::Encoding>(encoding);
  h.format.bom = bom != 0;
  h.format.lineEnd = static_cast<notefile::LineEnd>(lineEnd);
  h.started = i64();
  FileIdentity& file = h.note.file;
  file.exists = u8() != 0;
  file.device = u64();
  file.inode = u64();
  file.size = i64();
  file.seconds = i64();
  file.nanoseconds = i64();
  file.changeSeconds = i64();
  file.changeNanoseconds = i64();
  if (const char* at = take(h.digest.size())) std::memcpy(h.digest.data(), at, h.digest.size());
  info.baseLength = u64();
  h.note.notebook.path = str();
  h.notePath = str();
  if (!ok) return std::nullopt;
  // The note's identity beyond its file, where the writer recorded it. A
  // header whose CRC holds but whose identity does not read is taken without
  // it: the reader then knows the file alone, as of a journal written before.
  if (!p.empty() && u8() >= 1) {
    // Filled in as a copy and moved into the header only if every field was there, so a short
    // identity never leaves the header with half of its values replaced.
    NoteIdentity note = h.note;
    note.notebook.device = u64();
    note.notebook.inode = u64();
    note.notebook.birth = i64();
    note.inside = u8() != 0;
    note.folder = str();
    note.entry = str();
    FilePlace& place = note.place;
    place.known = u8() != 0;
    place.folderDevice = u64();
    place.folderInode = u64();
    place.entryExists = u8() != 0;
    place.link = u8() != 0;
    place.entryDevice = u64();
    place.entryInode = u64();
    place.linkTarget = str();
    note.digestKnown = u8() != 0;
    if (const char* at = take(note.digest.size())) std::memcpy(note.digest.data(), at, note.digest.size());
    if (ok) h.note = std::move(note);
    ok = true;
  }
  // Fields a later version adds after these are skipped.
  if (info.baseLength > notefile::kMaxBytes) return std::nullopt;
  // Where the base begins, counted from the start of the file: with a payload of 300 bytes, 16 +
  // 300 + 4 = 320.
  info.end = kHeaderFixed + length + 4;
  return info;
}

// Hands each intact record to sink and returns the offset of the first one that is not, or the end
// of bytes. If records of 28 and 40 bytes begin at 1000 and the second is cut short, the result is
// 1028 with Truncated. Nothing after a bad record is tried, since later edits count their
// positions in a text that includes it.
std::uint64_t WalkRecords(std::string_view bytes, std::uint64_t start, Damage& damage,
                          const RecordSink& sink) {
  damage = Damage::None;
  std::uint64_t at = start;
  while (at < bytes.size()) {
    const std::uint64_t left = bytes.size() - at;
    if (left < kFrame) {
      damage = Damage::Truncated;
      break;
    }
    const std::uint32_t length = GetU32(bytes.data() + at);
    // Compared by subtraction, which cannot wrap because left is at least kFrame here, before the
    // length is used to cut out the payload.
    if (length > left - kFrame) {
      damage = Damage::Truncated;
      break;
    }
    const std::string_view payload = bytes.substr(at + kFrame, length);
    if (digest::Crc32(payload, digest::Crc32(bytes.substr(at, 4))) != GetU32(bytes.data() + at + 4)) {
      damage = Damage::BadRecord;
      break;
    }
    // An empty payload gets type 0, which no record has, so it ends as a BadRecord without its
    // first byte being read.
    const auto type = payload.empty() ? std::uint8_t(0) : static_cast<std::uint8_t>(payload[0]);
    const std::size_t fixed = type == std::uint8_t(RecordType::Edit)   ? kEditFixed
                              : type == std::uint8_t(RecordType::Text) ? kTextFixed
                                                                       : 0;
    if (fixed == 0 || payload.size() < fixed) {
      damage = Damage::BadRecord;  // cut short, or a type this version does not know
      break;
    }
    Record record;
    record.offset = at;
    record.type = static_cast<RecordType>(type);
    record.time = static_cast<Time>(GetU64(payload.data() + 1));
    if (record.type == RecordType::Edit) {
      record.position = GetU32(payload.data() + 9);
      record.removed = GetU32(payload.data() + 13);
    }
    // The text goes to the sink as a view into bytes, with record.text left empty. Parse copies
    // it, while Summarize ignores it and so pays nothing for long texts.
    sink(std::move(record), payload.substr(fixed));
    at += kFrame + length;
  }
  return at;
}

bool ReadAt(int fd, std::uint64_t offset, std::size_t n, std::string& out) {
  return fs::ReadAllAt(fd, offset, n, out) == 0;
}

int WriteAt(int fd, std::uint64_t offset, std::string_view bytes) {
  return fs::WriteAllAt(fd, offset, bytes);
}

}  // namespace format

using namespace format;

// Writes the header up to and including its CRC, but not the base. The field order is the file
// format: a new field belongs at the end of the payload, where ParseHeader skips what it does not
// know, and not between existing ones.
std::string EncodeHeader(const Header& h, std::uint64_t baseLength) {
  std::string payload;
  payload += char(h.baseKind);
  payload += char(h.format.encoding);
  payload += char(h.format.bom ? 1 : 0);
  payload += char(h.format.lineEnd);
  PutU64(payload, static_cast<std::uint64_t>(h.started));
  const FileIdentity& file = h.note.file;
  payload += char(file.exists ? 1 : 0);
  PutU64(payload, file.device);
  PutU64(payload, file.inode);
  PutU64(payload, static_cast<std::uint64_t>(file.size));
  PutU64(payload, static_cast<std::uint64_t>(file.seconds));
  PutU64(payload, static_cast<std::uint64_t>(file.nanoseconds));
  PutU64(payload, static_cast<std::uint64_t>(file.changeSeconds));
  PutU64(payload, static_cast<std::uint64_t>(file.changeNanoseconds));
  payload.append(reinterpret_cast<const char*>(h.digest.data()), h.digest.size());
  PutU64(payload, baseLength);
  PutString(payload, h.note.notebook.path);
  PutString(payload, h.notePath);
  // The rest of the note's identity, after what a reader of the first
  // journals knows (it skips what follows): the notebook's folder, where the
  // note lies in it, its folder entry and the digest of its bytes.
  payload += char(1);
  PutU64(payload, h.note.notebook.device);
  PutU64(payload, h.note.notebook.inode);
  PutU64(payload, static_cast<std::uint64_t>(h.note.notebook.birth));
  payload += char(h.note.inside ? 1 : 0);
  PutString(payload, h.note.folder);
  PutString(payload, h.note.entry);
  const FilePlace& place = h.note.place;
  payload += char(place.known ? 1 : 0);
  PutU64(payload, place.folderDevice);
  PutU64(payload, place.folderInode);
  payload += char(place.entryExists ? 1 : 0);
  payload += char(place.link ? 1 : 0);
  PutU64(payload, place.entryDevice);
  PutU64(payload, place.entryInode);
  PutString(payload, place.linkTarget);
  payload += char(h.note.digestKnown ? 1 : 0);
  payload.append(reinterpret_cast<const char*>(h.note.digest.data()), h.note.digest.size());

  std::string out(kMagic);
  PutU32(out, kVersion);
  PutU32(out, static_cast<std::uint32_t>(payload.size()));
  out += payload;
  // The CRC is worked out over all of out before the call appends its four bytes, so it does not
  // cover itself; the length written above leaves these four out as well.
  PutU32(out, digest::Crc32(out));
  return out;
}

std::string EncodeRecord(const Record& r) {
  std::string out = RecordPrefix(r.type, r.time, r.position, r.removed, r.text);
  out += r.text;
  return out;
}

// Fills the result in stages, so each early return leaves what was established so far: NotJournal
// without a header, BaseDamaged with the header and its end, Ok with the base. Damage among the
// records leaves the status Ok and shows only in damage and validEnd.
Journal Parse(std::string_view bytes, bool verifyBase) {
  Journal j;
  j.size = bytes.size();
  const std::optional<HeaderInfo> info = ParseHeader(bytes);
  if (!info) return j;
  j.header = info->header;
  j.validEnd = info->end;
  // The subtraction cannot wrap, as ParseHeader accepts a header only if it lies wholly within
  // bytes.
  if (bytes.size() - info->end < info->baseLength) {
    j.status = Journal::Status::BaseDamaged;
    j.damage = Damage::Truncated;
    return j;
  }
  const std::string_view base = bytes.substr(info->end, info->baseLength);
  if (verifyBase && digest::Sha256Of(base) != j.header.digest) {
    j.status = Journal::Status::BaseDamaged;
    j.damage = Damage::BadBase;
    return j;
  }
  j.status = Journal::Status::Ok;
  j.base.assign(base);
  j.recordsStart = info->end + info->baseLength;
  j.validEnd = WalkRecords(bytes, j.recordsStart, j.damage,
                           [&j](Record&& r, std::string_view text) {
                             r.text.assign(text);
                             j.records.push_back(std::move(r));
                           });
  return j;
}

namespace {

// A journal file opened for reading: never through a link, never another
// user's file, never anything but a regular file (a pipe is not waited on).
struct Opened {
  Fd fd;
  struct stat st {};
  Journal::Status status = Journal::Status::Ok;
  int error = 0;
};

// Opens the entry first and judges the open descriptor afterwards, so the type and owner checked
// are those of the file that will be read, even if the name is given to another one meanwhile.
// Callers go on to use st, for the size or to know the file again.
Opened OpenJournal(int dirFd, const char* name) {
  Opened o;
  o.fd.reset(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!o.fd) {
    o.error = errno;
    // With O_NOFOLLOW a symbolic link fails as ELOOP, and a socket cannot be opened this way and
    // fails as ENXIO. Both mean the wrong kind of entry rather than a failed read.
    o.status = (errno == ELOOP || errno == ENXIO) ? Journal::Status::Refused : Journal::Status::Unreadable;
    return o;
  }
  if (::fstat(o.fd.get(), &o.st) != 0) {
    o.error = errno;
    o.status = Journal::Status::Unreadable;
  } else if (!S_ISREG(o.st.st_mode) || o.st.st_uid != ::geteuid()) {
    o.status = Journal::Status::Refused;
  }
  return o;
}

// A journal is at most a base, a whole text and the records compaction has not
// folded yet; anything far larger is not ours to read whole.
constexpr std::uint64_t kMaxFile = 4 * std::uint64_t(notefile::kMaxBytes) + (64u << 20);

}  // namespace

Journal Read(const std::string& path) {
  Journal j;
  Opened o = OpenJournal(AT_FDCWD, path.c_str());
  if (o.status != Journal::Status::Ok) {
    j.status = o.status;
    j.error = o.error;
    return j;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(o.st.st_size);
  std::string bytes;
  // Reads at most kMaxFile bytes, however large the file says it is, so a huge file cannot take up
  // all memory.
  if (!ReadAt(o.fd.get(), 0, static_cast<std::size_t>(std::min(size, kMaxFile)), bytes)) {
    j.status = Journal::Status::Unreadable;
    j.error = errno;
    return j;
  }
  j = Parse(bytes);
  // Parse knew only the bytes that were read, so the file's real size is put back. The unread rest
  // counts as Truncated only where no earlier damage was found, which would say more.
  if (size > bytes.size()) {
    j.size = size;
    if (j.status == Journal::Status::Ok && j.damage == Damage::None) j.damage = Damage::Truncated;
  }
  return j;
}

// ---------------------------------------------------------------- text

std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  // One unit per byte is always enough: sequences of one to three bytes give one unit and those of
  // four give two. The surplus is cut off at the end.
  out.resize(s.size());
  char16_t* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* const end = p + s.size();
  while (p < end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      *o++ = b;
      ++p;
    } else if (b < 0xE0) {
      // Here and in the longer cases, a sequence cut off by the end of the input stops the
      // conversion instead of reading past it. Other malformed bytes are not looked for, so
      // callers check validity first.
      if (end - p < 2) break;
      *o++ = char16_t((b & 0x1F) << 6 | (p[1] & 0x3F));
      p += 2;
    } else if (b < 0xF0) {
      if (end - p < 3) break;
      *o++ = char16_t((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
      p += 3;
    } else {
      if (end - p < 4) break;
      // Beyond U+FFFF the character becomes a surrogate pair. U+1F600 less 0x10000 is 0xF600,
      // whose upper bits give 0xD83D and whose lower ten give 0xDE00.
      const char32_t u = char32_t(b & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 |
                         char32_t(p[2] & 0x3F) << 6 | char32_t(p[3] & 0x3F);
      *o++ = char16_t(0xD800 + ((u - 0x10000) >> 10));
      *o++ = char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
      p += 4;
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return out;
}

// Appends to out and keeps what it holds. With paragraphs set U+2029 becomes '\n', and with
// lineSeparators set U+2028 does; otherwise they are written as ordinary three-byte characters, as
// ToUtf8 wants them.
void format::AppendUtf8(std::string& out, std::u16string_view text, bool paragraphs,
                        bool lineSeparators) {
  const std::size_t start = out.size();
  // Three bytes per unit is the most needed, since a surrogate pair takes four bytes for its two
  // units.
  out.resize(start + 3 * text.size());
  char* o = out.data() + start;
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p < end) {
    const char16_t c = *p++;
    if (c < 0x80) {
      *o++ = char(c);
    } else if (c < 0x800) {
      *o++ = char(0xC0 | (c >> 6));
      *o++ = char(0x80 | (c & 0x3F));
    } else if ((c == 0x2029 && paragraphs) || (c == 0x2028 && lineSeparators)) {
      *o++ = '\n';
    } else if (c < 0xD800 || c >= 0xE000) {
      *o++ = char(0xE0 | (c >> 12));
      *o++ = char(0x80 | ((c >> 6) & 0x3F));
      *o++ = char(0x80 | (c & 0x3F));
    } else if (c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000) {
      // Joins a pair, taking its second half from the input as well: 0xD83D 0xDE00 gives 0x10000 +
      // 0xF400 + 0x200 = 0x1F600.
      const char32_t u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (*p++ - 0xDC00);
      *o++ = char(0xF0 | (u >> 18));
      *o++ = char(0x80 | ((u >> 12) & 0x3F));
      *o++ = char(0x80 | ((u >> 6) & 0x3F));
      *o++ = char(0x80 | (u & 0x3F));
    } else {
      *o++ = '?';
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  AppendUtf8(out, text, false, false);
  return out;
}

namespace {

// The text being replayed, in chunks of a few thousand units: an edit costs
// a walk over the chunks' sizes and a move inside one chunk, wherever it lies
// and in whatever order the edits come, so replaying stays linear in the
// edits for a note of any size.
class ChunkedText {
 public:
  explicit ChunkedText(std::u16string_view text) {
    for (std::size_t at = 0; at < text.size(); at += kChunk)
      chunks_.emplace_back(text.substr(at, kChunk));
    // There is always at least one chunk, even for an empty text, because Replace works on a chunk
    // without asking whether one exists.
    if (chunks_.empty()) chunks_.emplace_back();
    size_ = text.size();
  }
  std::size_t Size() const { return size_; }

  // The range to remove must lie within the text; Replay checks that before calling, and nothing
  // here does. The search goes on from the last edit's chunk when the position is not before it,
  // and otherwise from the first.
  void Replace(std::size_t position, std::size_t removed, std::u16string_view added) {
    // The chunk the position lies in; at a boundary, the end of the one before.
    std::size_t c = last_ < chunks_.size() && starts_ <= position ? last_ : 0;
    std::size_t start = c == last_ ? starts_ : 0;
    while (c + 1 < chunks_.size() && position - start > chunks_[c].size()) start += chunks_[c++].size();
    std::size_t offset = position - start;
    size_ = size_ - removed + added.size();
    // What goes may run on over the chunks after it.
    std::size_t touched = c;
    // With two chunks of 8192, removing 10 units at 8190 takes 2 from the first and 8 from the
    // second. At position 8192, the end of the first, nothing is taken from it and the loop goes
    // on to the next.
    for (std::size_t k = c; removed > 0; ++k) {
      const std::size_t from = k == c ? offset : 0;
      const std::size_t n = std::min(removed, chunks_[k].size() - from);
      chunks_[k].erase(from, n);
      removed -= n;
      touched = k;
    }
    // The offset still holds after the removal, which took away only what came after it, so the
    // added text lands between what was kept on either side.
    chunks_[c].insert(offset, added.data(), added.size());
    // A chunk may grow to twice kChunk before it is cut, so typing into a full one does not cut it
    // again at each key. 20000 units pasted into a chunk of 8192 make 28192, cut into three of
    // 8192 and one of 3616.
    const bool large = chunks_[c].size() > 2 * kChunk;
    // Chunks the edit emptied go; an empty text keeps one.
    const auto first = chunks_.begin() + static_cast<std::ptrdiff_t>(c);
    // Only the chunks from c to the last one touched can have become empty, so the others are not
    // searched.
    const auto last = chunks_.begin() + static_cast<std::ptrdiff_t>(touched + 1);
    chunks_.erase(std::remove_if(first, last, [](const std::u16string& k) { return k.empty(); }), last);
    if (chunks_.empty()) chunks_.emplace_back();
    if (large) {
      // A long paste: cut into chunks again (still at c, as it is not empty).
      std::u16string whole = std::move(chunks_[c]);
      std::vector<std::u16string> parts;
      for (std::size_t at = 0; at < whole.size(); at += kChunk)
        parts.emplace_back(std::u16string_view(whole).substr(at, kChunk));
      chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(c));
      chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c),
                     std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
    }
    // Where the next edit starts looking: typing stays in one chunk. The
    // chunks before c are as they were.
    last_ = c < chunks_.size() ? c : 0;
    starts_ = c < chunks_.size() ? start : 0;
  }

  std::string Utf8() const {
    // One run, so a pair of surrogates is never cut at a chunk's end.
    std::u16string whole;
    whole.reserve(size_);
    for (const std::u16string& chunk : chunks_) whole += chunk;
    return ToUtf8(whole);
  }

 private:
  static constexpr std::size_t kChunk = 8192;
  std::vector<std::u16string> chunks_;
  std::size_t size_ = 0;
  std::size_t last_ = 0;    // the chunk of the last edit
  // Must equal the summed sizes of the chunks before last_; Replace counts on from it, and a wrong
  // value would put later edits in the wrong place.
  std::size_t starts_ = 0;  // where it starts
};

}  // namespace

// Rebuilds the text in record order and stops at the first record that does not fit. The result is
// ok once the base is usable, even if damage then cuts the records short, so a caller has to look
// at Damaged() as well.
Replayed Replay(const Journal& j, bool checkDisk) {
  Replayed r;
  if (j.status == Journal::Status::BaseDamaged) {
    r.damage = j.damage;
    r.damageAt = j.validEnd;
  }
  if (j.status != Journal::Status::Ok) return r;
  // A Journal keeps no offset for its base, so it is counted back from where the records start.
  const std::uint64_t baseAt = j.recordsStart - j.base.size();

  // The text stays UTF-8 until an edit needs positions, so a journal that is
  // a base and one whole text costs no conversion.
  std::string current;
  if (j.header.baseKind == BaseKind::File) {
    notefile::Decoded decoded = notefile::Decode(j.base);
    if (decoded.status != notefile::Status::Ok) {
      r.damage = Damage::BadBase;
      r.damageAt = baseAt;
      return r;
    }
    current = std::move(decoded.text);
    r.format = decoded.format;
  } else {
    if (!notefile::IsValidUtf8(j.base) || notefile::CountChars(j.base) > notefile::kMaxChars) {
      r.damage = Damage::BadBase;
      r.damageAt = baseAt;
      return r;
    }
    current = j.base;
    r.format = j.header.format;
  }
  r.lastEdit = j.header.started;

  // The text lives in one place at a time: in current as UTF-8 while this is empty, and in the
  // chunks once an edit has come. The end of the function relies on that to pick the right one.
  std::optional<ChunkedText> chunks;
  for (const Record& record : j.records) {
    bool fits = notefile::IsValidUtf8(record.text);
    if (fits && record.type == RecordType::Text) {
      fits = notefile::CountChars(record.text) <= notefile::kMaxChars;
      if (fits) {
        // A whole text replaces everything before it, so the chunks are dropped and the next edit
        // builds them anew from this text.
        current = record.text;
        chunks.reset();
      }
    } else if (fits) {
      if (!chunks) {
        chunks.emplace(ToUtf16(current));
        // Swapping with a temporary gives the memory back at once, which clear() need not do; a
        // large note is then not held twice during the edits.
        std::string().swap(current);
      }
      const std::size_t size = chunks->Size();
      const std::u16string added = ToUtf16(record.text);
      // The position is tested first so that size - position cannot wrap. In a text of 10 units,
      // an edit at 8 removing 3 fails, as only 2 are left.
      fits = record.position <= size && record.removed <= size - record.position &&
             size - record.removed + added.size() <= notefile::kMaxChars;
      if (fits) chunks->Replace(record.position, record.removed, added);
    }
    if (!fits) {
      r.damage = Damage::BadEdit;
      r.damageAt = record.offset;
      break;
    }
    r.lastEdit = record.time;
    ++r.applied;
  }
  // Damage found while replaying wins over what Parse noted, because it lies in a record before
  // validEnd and so comes earlier in the file.
  if (r.damage == Damage::None && j.damage != Damage::None) {
    r.damage = j.damage;
    r.damageAt = j.validEnd;
  }
  r.text = chunks ? chunks->Utf8() : std::move(current);
  r.ok = true;
  if (checkDisk) r.disk = CompareWithDisk(j);
  return r;
}

// Goes from cheap to costly: the file's identity first, then its size, and its bytes only when the
// size matches the base. Any doubt ends as Changed, including a file that cannot be read.
Disk CompareWithDisk(const Journal& j) {
  const FileIdentity now = FileIdentity::Of(j.header.notePath);
  if (!now.exists) return Disk::Missing;
  if (now == j.header.note.file) return Disk::Same;
  // A text base is not the file's bytes: only its identity can say.
  if (j.header.baseKind != BaseKind::File || j.status != Journal::Status::Ok ||
      now.size != static_cast<std::int64_t>(j.base.size()))
    return Disk::Changed;
  // Touched, renamed back or copied over with the same bytes: still the base.
  try {
    // Where the file's identity differs but its size is that of the base, the bytes decide. An
    // exception from the read is swallowed, since a file that cannot be compared is treated as
    // changed.
    const AtomicFile::ReadResult read = AtomicFile::Read(j.header.notePath, notefile::kMaxBytes);
    if (read.status == AtomicFile::ReadStatus::Ok && read.bytes == j.base) return Disk::Same;
  } catch (const CFileException&) {
  }
  return Disk::Changed;
}

// ---------------------------------------------------------------- finding

namespace {

// What Find tells of a journal without reading its base: the header, then
// the records' frames.
std::optional<Found> Summarize(int fd, std::uint64_t size, const std::string& realRoot) {
  std::string bytes;
  if (!ReadAt(fd, 0, kHeaderFixed, bytes) || bytes.size() < kHeaderFixed) return std::nullopt;
  // The length is taken from the fixed part before anything is known to be a journal, so it is
  // held against the limit and the file's size before that many bytes are read. ParseHeader then
  // checks the whole.
  const std::uint64_t headerSize = kHeaderFixed + std::uint64_t(GetU32(bytes.data() + 12)) + 4;
  if (headerSize > kHeaderFixed + kMaxHeaderPayload + 4 || headerSize > size) return std::nullopt;
  if (!ReadAt(fd, 0, static_cast<std::size_t>(headerSize), bytes)) return std::nullopt;
  const std::optional<HeaderInfo> info = ParseHeader(bytes);
  // The file name carries only 16 hex digits of the path's hash, so the full path in the header
  // decides whether the journal belongs to this notebook.
  if (!info || info->header.note.notebook.path != realRoot) return std::nullopt;
  Found found;
  found.notePath = info->header.notePath;
  found.started = found.lastEdit = info->header.started;
  // The base is stepped over by its recorded length and neither read nor checked against its
  // digest.
  const std::uint64_t recordsStart = info->end + info->baseLength;
  if (recordsStart > size) {
    found.damaged = true;
    return found;
  }
  const std::uint64_t readable = std::min(size, kMaxFile);
  std::string records;
  // The inner min turns a start beyond the readable part into a read of zero bytes; a plain
  // subtraction would wrap.
  if (!ReadAt(fd, recordsStart, static_cast<std::size_t>(readable - std::min(recordsStart, readable)),
              records))
    return std::nullopt;
  Damage damage = Damage::None;
  // The buffer begins at the first record, so the walk starts at 0 and the offsets it gives are
  // not offsets in the file; only times and the count are used.
  WalkRecords(records, 0, damage, [&found](Record&& r, std::string_view) {
    found.lastEdit = r.time;
    ++found.records;
  });
  found.damaged = damage != Damage::None || size > readable;
  return found;
}

}  // namespace

std::vector<Found> Find(const std::string& folder, const std::string& notebookRoot) {
  std::vector<Found> found;
  const std::string realRoot = RealRoot(notebookRoot);
  const std::string prefix = digest::ToHex(digest::Sha256Of(realRoot)).substr(0, 16) + "-";
  const std::string hiddenPrefix = "." + prefix;
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return found;
  // closedir closes the descriptor it was given, so the listing gets a duplicate and dir stays
  // open for the calls by name further down.
  Fd listing(::dup(dir.get()));
  DIR* d = listing ? ::fdopendir(listing.get()) : nullptr;
  if (d == nullptr) return found;
  // From here the DIR owns the descriptor; leaving it with listing as well would close it twice.
  listing.release();
  // The names are gathered first, so the folder is not changed by removals while it is still being
  // listed.
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name.starts_with(prefix) || name.starts_with(hiddenPrefix)) names.emplace_back(name);
  }
  ::closedir(d);

  for (const std::string& name : names) {
    if (name.front() == '.') {
      // A journal being made or compacted when its program ended.
      AtomicFile::RemoveIfLeftover(dir.get(), name.c_str());
      continue;
    }
    if (!name.ends_with(kSuffix)) continue;
    Opened o = OpenJournal(dir.get(), name.c_str());
    if (o.status != Journal::Status::Ok) continue;
    // A shared lock does not stand in the way of another program looking too,
    // but a writer's exclusive one refuses it.
    if (::flock(o.fd.get(), LOCK_SH | LOCK_NB) != 0) continue;
    std::optional<Found> f =
        Summarize(o.fd.get(), static_cast<std::uint64_t>(o.st.st_size), realRoot);
    if (!f) continue;
    f->path = folder + "/" + name;
    found.push_back(std::move(*f));
  }
  // The path comes last to settle ties, so journals of one note with equal times keep the same
  // order from one call to the next.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::tie(a.notePath, a.lastEdit, a.path) < std::tie(b.notePath, b.lastEdit, b.path);
  });
  return found;
}

bool Remove(const std::string& path) {
  Opened o = OpenJournal(AT_FDCWD, path.c_str());
  if (o.status != Journal::Status::Ok) return false;
  // The exclusive lock is refused by a living writer, and also by another program that holds the
  // shared lock of Find at that moment, so false need not mean the journal is in use for long.
  if (::flock(o.fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  // Still the file that was locked: not one put in its place meanwhile.
  struct stat now {};
  // lstat looks at the entry itself, so a link put at this path counts as another file even if it
  // leads to the locked one. Device and inode together tell whether it is the same file.
  if (::lstat(path.c_str(), &now) != 0 || now.st_dev != o.st.st_dev || now.st_ino != o.st.st_ino)
    return false;
  return ::unlink(path.c_str()) == 0;
}

}  // namespace journal

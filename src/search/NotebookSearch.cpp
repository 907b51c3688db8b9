#include "search/NotebookSearch.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <set>

#include "fs/AtomicFile.h"
#include "fs/CodePage.h"
#include "fs/DirectoryInfo.h"
#include "fs/Path.h"
#include "note/NoteFile.h"

namespace search {

namespace {

// A long line is shown as a window around its match, cut on characters.
constexpr std::size_t kBefore = 80, kAfter = 160, kLongLine = 400;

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

// The whole of a regular file into buffer; false for anything else (a pipe, a
// device: opened without waiting, never read) and for what cannot be read.
bool ReadNote(const std::string& path, std::string& buffer) {
  AtomicFile::ReadStatus status;
  return AtomicFile::ReadInto(path, notefile::kMaxBytes, buffer, status) &&
         status == AtomicFile::ReadStatus::Ok;
}

class Walker {
 public:
  Walker(const std::string& root, const Matcher& matcher, const std::atomic<bool>& stop,
         const Emit& emit, const Options& options)
      : root_(root), rootReal_(RealPath(root)), matcher_(matcher), stop_(stop), emit_(emit),
        options_(options) {}

  Counts Run() {
    last_ = std::chrono::steady_clock::now();
    Folder(root_, "");
    emit_(std::move(pending_), counts_);
    return counts_;
  }

 private:
  bool Done() const { return counts_.truncated || stop_.load(std::memory_order_relaxed); }

  void Folder(const std::string& dir, const std::string& relative) {
    EntryNames names;
    DirectoryInfo(dir).GetEntryNames(names);
    auto byName = [&](const EntryNames::Span& a, const EntryNames::Span& b) {
      return names.Name(a) < names.Name(b);
    };
    std::sort(names.files.begin(), names.files.end(), byName);
    std::sort(names.directories.begin(), names.directories.end(), byName);
    for (const auto& span : names.files) {
      if (Done()) return;
      const std::string name(names.Name(span));
      if (!Path::IsDocumentExtension(Path::GetExtension(name))) continue;
      const std::string full = Path::Combine(dir, name);
      if (span.link && !Inside(RealPath(full))) continue;
      Note(full, relative.empty() ? name : relative + "/" + name);
    }
    for (const auto& span : names.directories) {
      if (Done()) return;
      const std::string name(names.Name(span));
      const std::string full = Path::Combine(dir, name);
      if (span.link) {
        // Followed inside the notebook only, once, and never into a folder
        // that holds this one (a loop).
        const std::string real = RealPath(full);
        if (!Inside(real) || IsAtOrUnder(RealPath(dir), real) || !linked_.insert(real).second)
          continue;
      }
      Folder(full, relative.empty() ? name : relative + "/" + name);
    }
  }

  bool Inside(const std::string& real) const {
    return !real.empty() && !rootReal_.empty() && IsAtOrUnder(real, rootReal_);
  }

  void Note(const std::string& full, const std::string& relative) {
    if (!ReadNote(full, buffer_)) return;
    ++counts_.notes;
    // Most notes hold no match: they are looked at as they lie (UTF-8) or
    // as converted (CP932), and decoded whole only when they may match.
    std::string_view raw(buffer_);
    const bool bom = raw.substr(0, 3) == "\xEF\xBB\xBF";
    if (bom) raw.remove_prefix(3);
    if (notefile::IsValidUtf8(raw)) {
      if (!matcher_.MayMatch(raw)) return;
    } else {
      const auto converted = bom ? std::nullopt : notefile::Cp932ToUtf8(raw);
      if (!converted) {
        ++counts_.undecodable;
        return;
      }
      if (!matcher_.MayMatch(*converted)) return;
    }
    notefile::Decoded decoded = notefile::Decode(buffer_);
    if (decoded.status == notefile::Status::Undecodable) {
      ++counts_.undecodable;
      return;
    }
    const std::size_t before = counts_.hits;
    FindInText(decoded.text, matcher_, options_.maxHits - counts_.hits, [&](Hit&& hit) {
      hit.note = relative;
      pending_.push_back(std::move(hit));
      ++counts_.hits;
    });
    if (counts_.hits > before) ++counts_.notesWithHits;
    if (counts_.hits >= options_.maxHits) counts_.truncated = true;
    const auto now = std::chrono::steady_clock::now();
    if (!pending_.empty() && (!emitted_ || now - last_ >= options_.batchInterval)) {
      emit_(std::move(pending_), counts_);
      pending_.clear();
      emitted_ = true;
      last_ = now;
    }
  }

  const std::string& root_;
  const std::string rootReal_;
  const Matcher& matcher_;
  const std::atomic<bool>& stop_;
  const Emit& emit_;
  const Options& options_;
  Counts counts_;
  std::vector<Hit> pending_;
  std::string buffer_;
  std::set<std::string> linked_;
  bool emitted_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace

namespace {

// Whether some capital the program lowers becomes this character: ASCII and
// full-width Latin small letters, and everything from U+0080 to U+07FF (the
// Latin, Greek and Cyrillic the lowering knows lie there; taken whole).
bool HasLowerableTarget(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b >= 'a' && b <= 'z') return true;
    if (b >= 0xC2 && b <= 0xDF) return true;  // a two-byte character
    // U+FF41-U+FF5A (full-width a-z): EF BD 81 - EF BD 9A.
    if (b == 0xEF && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xBD) {
      const auto c = static_cast<unsigned char>(utf8[i + 2]);
      if (c >= 0x81 && c <= 0x9A) return true;
    }
  }
  return false;
}

}  // namespace

PlainMatcher::PlainMatcher(std::string_view term)
    : lowered_(codepage::ToLower(term, CodePage::Utf8)), caseless_(!HasLowerableTarget(lowered_)) {}

bool PlainMatcher::MayMatch(std::string_view raw) const {
  if (lowered_.empty()) return false;
  if (caseless_) return ::memmem(raw.data(), raw.size(), lowered_.data(), lowered_.size()) != nullptr;
  const std::string lowered = codepage::ToLower(raw, CodePage::Utf8);
  return ::memmem(lowered.data(), lowered.size(), lowered_.data(), lowered_.size()) != nullptr;
}

void PlainMatcher::Find(std::string_view text,
                        const std::function<std::size_t(Span)>& found) const {
  if (lowered_.empty()) return;
  // Lowering keeps every character's length, so offsets in the lowered text
  // are offsets in the text.
  const std::string lowered = caseless_ ? std::string() : codepage::ToLower(text, CodePage::Utf8);
  const std::string_view hay = caseless_ ? text : std::string_view(lowered);
  std::size_t from = 0;
  while (from < hay.size()) {
    const void* at = ::memmem(hay.data() + from, hay.size() - from, lowered_.data(), lowered_.size());
    if (at == nullptr) return;
    const std::size_t begin = std::size_t(static_cast<const char*>(at) - hay.data());
    from = found(Span{begin, lowered_.size()});
    if (from == std::string_view::npos) return;
  }
}

void FindInText(std::string_view text, const Matcher& matcher, std::size_t limit,
                const std::function<void(Hit&&)>& hit) {
  if (limit == 0) return;
  std::size_t lines = 0;      // line ends before counted
  std::size_t units = 0;      // UTF-16 units before counted
  std::size_t counted = 0;
  std::size_t taken = 0;
  matcher.Find(text, [&](Span match) -> std::size_t {
    const std::string_view passed = text.substr(counted, match.begin - counted);
    lines += std::size_t(std::count(passed.begin(), passed.end(), '\n'));
    units += notefile::CountChars(passed);
    counted = match.begin;
    const std::size_t lineBegin = match.begin == 0 ? 0 : [&] {
      const std::size_t nl = text.rfind('\n', match.begin - 1);
      return nl == std::string_view::npos ? 0 : nl + 1;
    }();
    // A match that runs over a line end (a pattern's) is shown on its first
    // line; the search goes on after the line it ends on.
    const auto lineEndAfter = [&](std::size_t i) {
      const std::size_t nl = text.find('\n', i);
      return nl == std::string_view::npos ? text.size() : nl;
    };
    const std::size_t shownEnd = lineEndAfter(match.begin);
    const std::size_t lineEnd = lineEndAfter(match.begin + match.size);
    Hit h;
    h.line = lines + 1;
    h.position = units;
    h.length = notefile::CountChars(text.substr(match.begin, match.size));
    std::size_t from = lineBegin, to = shownEnd;
    if (to - from > kLongLine) {
      from = CharStart(text, std::max(lineBegin, match.begin >= kBefore ? match.begin - kBefore : 0));
      to = std::min(shownEnd, match.begin + match.size + kAfter);
      if (to < shownEnd) to = CharStart(text, to);
      h.cutBefore = from > lineBegin;
      h.cutAfter = to < shownEnd;
    }
    h.text = std::string(text.substr(from, to - from));
    h.inText = Span{match.begin - from, std::min(match.size, to - match.begin)};
    hit(std::move(h));
    if (++taken >= limit || lineEnd >= text.size()) return std::string_view::npos;
    return lineEnd + 1;
  });
}

Counts Search(const std::string& root, const Matcher& matcher, const std::atomic<bool>& stop,
              const Emit& emit, const Options& options) {
  return Walker(root, matcher, stop, emit, options).Run();
}

}  // namespace search

#include "links/LinkScanner.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "fs/CodePage.h"

namespace links {
namespace {

unsigned char ByteAt(std::string_view text, std::size_t p) {
  return static_cast<unsigned char>(text[p]);
}

bool IsCp932Lead(unsigned char b) { return codepage::IsLeadByte(b, CodePage::Cp932); }

// Length of the well-formed UTF-8 multibyte sequence starting at p, or 0 when
// the byte there does not open one (ASCII, a stray continuation byte, an
// overlong form, a surrogate, a cut-off sequence). Such bytes are taken alone.
// Inline: the scan asks it of nearly every byte.
std::size_t Utf8MultiLength(std::string_view text, std::size_t p) {
  if (p >= text.size()) return 0;
  const std::size_t len = codepage::Utf8SequenceLength(text, p);
  return len > 1 ? len : 0;
}

// Length of the multibyte character at p in the style's code page, or 0.
// Shift-JIS: a lead byte and any non-zero byte after it.
std::size_t MultiLength(std::string_view text, std::size_t p, PathStyle style) {
  if (style == PathStyle::Windows) {
    if (IsCp932Lead(ByteAt(text, p)) && p + 1 < text.size() && text[p + 1] != '\0') return 2;
    return 0;
  }
  return Utf8MultiLength(text, p);
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

constexpr std::string_view kUrlPunct = ";/?:@&=+$,-_.!~*'()";
// Path punctuation: the same set in both flavours except for the separator.
// Under Posix the backslash gives way to '/': it is legal in a Linux name but in
// text it is nearly always an escape or a Windows path, so it ends a Posix path.
// The colon ends a path in both flavours: a Linux user writes "/etc/hosts:" in
// prose, "/usr/bin:/bin" in search lists and "a.cpp:12:" in compiler messages.
constexpr std::string_view kPathPunctWindows = "!#$%&'()+,-.;=@[]^_`{}~ \\";
constexpr std::string_view kPathPunctPosix = "!#$%&'()+,-.;=@[]^_`{}~ /";

// The single-byte characters of a class, one entry per byte value: the scan
// asks of nearly every byte, and a search of the punctuation each time cost
// more than the rest of the scan.
using ByteClass = std::array<bool, 256>;

constexpr ByteClass ClassOf(std::string_view punct) {
  ByteClass in{};
  for (int c = 0; c < 256; ++c)
    in[std::size_t(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  for (const char c : punct) in[static_cast<unsigned char>(c)] = true;
  return in;
}

constexpr ByteClass kUrlChars = ClassOf(kUrlPunct);
constexpr ByteClass kPathCharsWindows = ClassOf(kPathPunctWindows);
constexpr ByteClass kPathCharsPosix = ClassOf(kPathPunctPosix);

// Bytes after which no link starts: an address character (no address, no mail
// address starts right after one) that is also a path character other than
// the space (no path starts right after one), and not '@' (after which a mail
// address may start). Most bytes of a text are such; the scan passes them
// without asking the recognisers, which would say no.
constexpr ByteClass NoStartAfter(const ByteClass& path) {
  ByteClass out{};
  for (std::size_t c = 0; c < 256; ++c) out[c] = kUrlChars[c] && path[c] && c != '@' && c != ' ';
  return out;
}
constexpr ByteClass kNoStartAfterWindows = NoStartAfter(kPathCharsWindows);
constexpr ByteClass kNoStartAfterPosix = NoStartAfter(kPathCharsPosix);

char Separator(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

constexpr std::array<std::string_view, 5> kSchemes = {"http://", "https://", "file://", "ftp://",
                                                      "mailto:"};

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view text, std::size_t p, std::string_view prefix) {
  if (text.size() - p < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k)
    if (AsciiLower(text[p + k]) != prefix[k]) return false;
  return true;
}

// Whether the character just before p is a path character. Shift-JIS: the byte
// at p - 1 is taken alone, as the text cannot be read backwards reliably (a trail
// byte may look like an ASCII letter). UTF-8 can: a continuation byte at p - 1
// belongs to the multibyte character that ends there, and that character (for
// instance Japanese) is a path character, so "資料/メモ" holds no path. The look
// back is at most three bytes.
bool PathCharBefore(std::string_view text, std::size_t p, PathStyle style) {
  if (style == PathStyle::Windows) return IsPathChar(text, p - 1, style).found;
  const unsigned char b = ByteAt(text, p - 1);
  if (b >= 0x80 && b <= 0xBF) {
    for (std::size_t back = 2; back <= 4 && back <= p; ++back) {
      const unsigned char lead = ByteAt(text, p - back);
      if (lead >= 0x80 && lead <= 0xBF) continue;
      return Utf8MultiLength(text, p - back) == back;
    }
    return false;
  }
  return IsPathChar(text, p - 1, style).found;
}

// Runs of characters of one class.
std::size_t SkipUrlChars(std::string_view text, std::size_t q, PathStyle style) {
  for (Match m = IsUrlChar(text, q, style); m.found; m = IsUrlChar(text, q, style)) q = m.end;
  return q;
}

std::size_t SkipPathChars(std::string_view text, std::size_t q, PathStyle style) {
  for (Match m = IsPathChar(text, q, style); m.found; m = IsPathChar(text, q, style)) q = m.end;
  return q;
}

// A run of address characters that are neither '.' nor '@' (a mail name or label).
std::size_t SkipMailLabel(std::string_view text, std::size_t q, PathStyle style) {
  while (q < text.size() && text[q] != '.' && text[q] != '@') {
    const Match m = IsUrlChar(text, q, style);
    if (!m.found) break;
    q = m.end;
  }
  return q;
}

}  // namespace

std::string_view KindName(LinkKind kind) {
  switch (kind) {
    case LinkKind::Url:
      return "url";
    case LinkKind::Path:
      return "path";
    case LinkKind::Mail:
      return "mail";
  }
  return "url";
}

Match IsUrlChar(std::string_view text, std::size_t p, PathStyle /*style*/) {
  if (p >= text.size()) return {};
  const char c = text[p];
  if (c == '%' && text.size() - p > 2 && IsHexDigit(text[p + 1]) && IsHexDigit(text[p + 2]))
    return {true, p + 3};
  if (kUrlChars[static_cast<unsigned char>(c)]) return {true, p + 1};
  return {};
}

Match IsPathChar(std::string_view text, std::size_t p, PathStyle style) {
  if (p >= text.size()) return {};
  if (const std::size_t len = MultiLength(text, p, style); len > 0) return {true, p + len};
  const ByteClass& chars = style == PathStyle::Windows ? kPathCharsWindows : kPathCharsPosix;
  if (chars[ByteAt(text, p)]) return {true, p + 1};
  return {};
}

Match MatchUrl(std::string_view text, std::size_t p, PathStyle style) {
  if (p >= text.size()) return {};
  // An address never starts inside a run of address characters ("xhttp://").
  if (p > 0 && IsUrlChar(text, p - 1, style).found) return {};
  const char first = text[p];
  if (first != 'h' && first != 'f' && first != 'm') return {};
  std::size_t q = 0;
  bool matched = false;
  for (std::string_view scheme : kSchemes) {
    if (StartsWithNoCase(text, p, scheme)) {
      q = p + scheme.size();
      matched = true;
      break;
    }
  }
  if (!matched) return {};
  q = SkipUrlChars(text, q, style);
  // One fragment mark; a second '#' ends the address.
  if (q < text.size() && text[q] == '#') q = SkipUrlChars(text, q + 1, style);
  return {true, q};
}

Match MatchPath(std::string_view text, std::size_t p, PathStyle style) {
  if (p >= text.size()) return {};
  // A path starts at the beginning of the text, after a space or after a
  // character that cannot be part of a path: never inside a word ("and/or").
  if (p > 0 && text[p - 1] != ' ' && PathCharBefore(text, p, style)) return {};
  const char sep = Separator(style);
  std::size_t q = 0;
  if (style == PathStyle::Windows && text.size() - p >= 3 && IsAsciiLetter(text[p]) &&
      text[p + 1] == ':' && text[p + 2] == sep) {
    q = p + 3;
  } else if (text.size() - p >= 3 && text[p] == '.' && text[p + 1] == '.' && text[p + 2] == sep) {
    q = p + 3;
  } else if (text.size() - p >= 2 && text[p] == '.' && text[p + 1] == sep) {
    q = p + 2;
  } else if (style == PathStyle::Posix && text[p] == '/') {
    // The root stands where Windows has a drive. A bare slash must be followed by
    // a path character other than a space or another slash, so that " / " in
    // prose and "//host" are not paths while "/home/a.txt" is.
    const Match next = IsPathChar(text, p + 1, style);
    if (!next.found || text[p + 1] == ' ' || text[p + 1] == '/') return {};
    q = p + 1;
  } else {
    return {};
  }
  return {true, SkipPathChars(text, q, style)};
}

Match MatchMail(std::string_view text, std::size_t p, PathStyle style) {
  if (p >= text.size()) return {};
  const bool startAllowed = p == 0 || text[p - 1] == '@' || !IsUrlChar(text, p - 1, style).found;
  if (!startAllowed || text[p] == '.' || text[p] == '@') return {};
  const Match firstChar = IsUrlChar(text, p, style);
  if (!firstChar.found) return {};
  std::size_t q = SkipMailLabel(text, firstChar.end, style);  // name, no '.'
  if (q >= text.size() || text[q] != '@') return {};
  q = SkipMailLabel(text, q + 1, style);  // first domain label, may be empty
  if (q >= text.size() || text[q] != '.') return {};
  ++q;
  while (q < text.size() && text[q] != '@') {  // the rest stops before a second '@'
    const Match m = IsUrlChar(text, q, style);
    if (!m.found) break;
    q = m.end;
  }
  return {true, q};
}

std::vector<LinkSpan> ScanLinks(std::string_view text, PathStyle style) {
  std::vector<LinkSpan> spans;
  std::size_t i = 0;
  const std::size_t n = text.size();
  const ByteClass& noStartAfter = style == PathStyle::Windows ? kNoStartAfterWindows : kNoStartAfterPosix;
  // A mail address holds an '@' after its first character, on its line: with
  // none before the next line end, the mail recogniser is not asked (it would
  // read every word to its end to say no).
  std::size_t nextAt = text.find('@'), nextLineEnd = text.find('\n');
  const auto find = [&](char c, std::size_t& cached) {
    if (cached != std::string_view::npos && cached < i) cached = text.find(c, i);
    return cached;
  };
  while (i < n) {
    if (i > 0 && ByteAt(text, i) < 0x80 && noStartAfter[ByteAt(text, i - 1)]) {
      // The whole run of such bytes at once.
      do ++i;
      while (i < n && ByteAt(text, i) < 0x80 && noStartAfter[ByteAt(text, i - 1)]);
      continue;
    }
    // No link starts inside or at a multibyte character. Shift-JIS skips two
    // bytes on any lead byte, as the text box's own walk does.
    if (style == PathStyle::Windows) {
      if (IsCp932Lead(ByteAt(text, i))) {
        i += 2;
        continue;
      }
    } else if (const std::size_t len = Utf8MultiLength(text, i); len > 0) {
      i += len;
      continue;
    }
    // An address begins with h, f or m; a path with '.', with '/' (Posix) or
    // with a drive (Windows): elsewhere the two are not asked.
    const unsigned char b = ByteAt(text, i);
    const bool addressOrPath =
        b == 'h' || b == 'f' || b == 'm' || b == '.' ||
        (style == PathStyle::Windows ? IsAsciiLetter(char(b)) && n - i >= 3 && text[i + 1] == ':'
                                     : b == '/');
    Match m;
    LinkKind kind = LinkKind::Url;
    if (addressOrPath) {
      m = MatchUrl(text, i, style);
      if (!m.found) {
        m = MatchPath(text, i, style);
        kind = LinkKind::Path;
      }
    }
    if (!m.found) {
      const std::size_t at = find('@', nextAt), lineEnd = find('\n', nextLineEnd);
      if (at != std::string_view::npos && (lineEnd == std::string_view::npos || at < lineEnd)) {
        m = MatchMail(text, i, style);
        kind = LinkKind::Mail;
      }
    }
    if (m.found && m.end > i) {
      spans.push_back({i, m.end, kind});
      i = m.end;
    } else {
      ++i;
    }
  }
  return spans;
}

std::vector<std::size_t> ToCharPositions(std::string_view text,
                                         const std::vector<std::size_t>& offsets,
                                         PathStyle style) {
  // Walk the text in units: a CR LF pair (one position), a multibyte character
  // (one position; in UTF-8 two for a character outside the BMP, which is a
  // surrogate pair in the box) or a single byte (one position; a malformed
  // UTF-8 byte decodes to one replacement character). An offset counts every
  // unit that starts before it, so an offset between a CR and its LF lies behind
  // the CR, and one inside a character lies behind that character. Offsets past
  // the end give the position of the end.
  std::vector<std::size_t> result;
  result.reserve(offsets.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  std::size_t pos = 0;
  for (std::size_t offset : offsets) {
    while (i < offset && i < n) {
      // Most of a text is single bytes other than CR: one position each,
      // eight at a time where they come eight together.
      if (offset - i >= 8 && n - i >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        const std::uint64_t cr = word ^ 0x0D0D0D0D0D0D0D0DULL;  // a zero byte where a CR is
        const bool hasCr = ((cr - 0x0101010101010101ULL) & ~cr & 0x8080808080808080ULL) != 0;
        if ((word & 0x8080808080808080ULL) == 0 && !hasCr) {
          i += 8;
          pos += 8;
          continue;
        }
      }
      if (ByteAt(text, i) < 0x80 && text[i] != '\r') {
        ++i;
        ++pos;
        continue;
      }
      std::size_t len = 1;
      std::size_t width = 1;
      if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') {
        len = 2;
      } else if (const std::size_t multi = MultiLength(text, i, style); multi > 0) {
        len = multi;
        if (multi == 4) width = 2;
      }
      i += len;
      pos += width;
    }
    result.push_back(pos);
  }
  return result;
}

}  // namespace links

#include "search/Pattern.h"

#include <re2/filtered_re2.h>
#include <re2/re2.h>

#include <cstdint>
#include <cstring>
#include <optional>

#include "note/NoteFile.h"

namespace search {

namespace {

using Code = PatternError::Code;

std::size_t Utf8Length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// --- The pattern as the engine takes it ---------------------------------------
//
// RE2's \d, \s, \w and POSIX classes are ASCII. They are written out here as
// the Unicode sets a user of Japanese text means (\d takes full-width digits,
// \s the ideographic space), as they were before. A set that is the complement
// of several properties (\W, \S) cannot be put inside a bracket with other
// items, so such a bracket becomes an alternation of brackets. Constructs this
// engine refuses are found here too, with their place, to be reported as what
// they are rather than as a syntax error. Each output byte remembers the input
// byte it came from, so the engine's complaints point into the user's term.

struct CharSet {
  const char* items;  // bracket items
  bool negated;       // the complement of items
};

constexpr const char* kDigit = "\\p{Nd}";
constexpr const char* kWord = "\\p{L}\\p{N}_";
constexpr const char* kSpace = "\\t\\n\\x0B\\f\\r\\x{85}\\p{Z}\\x{180E}";
constexpr const char* kBlank = "\\t\\p{Zs}\\x{180E}";

std::optional<CharSet> EscapeSet(char c) {
  switch (c) {
    case 'd': return CharSet{kDigit, false};
    case 'D': return CharSet{"\\P{Nd}", false};
    case 'w': return CharSet{kWord, false};
    case 'W': return CharSet{kWord, true};
    case 's': return CharSet{kSpace, false};
    case 'S': return CharSet{kSpace, true};
    default: return std::nullopt;
  }
}

// The POSIX classes as a Unicode-aware engine reads them; the others
// (punct, graph, print, xdigit, ascii) keep their ASCII meaning.
std::optional<CharSet> PosixSet(std::string_view name) {
  const bool negated = !name.empty() && name.front() == '^';
  if (negated) name.remove_prefix(1);
  struct Entry {
    std::string_view name;
    const char* items;
    const char* negatedItems;  // one property negated in place, or null
  };
  static constexpr Entry kEntries[] = {
      {"alpha", "\\p{L}", "\\P{L}"},   {"digit", kDigit, "\\P{Nd}"},
      {"lower", "\\p{Ll}", "\\P{Ll}"}, {"upper", "\\p{Lu}", "\\P{Lu}"},
      {"cntrl", "\\p{Cc}", "\\P{Cc}"}, {"alnum", "\\p{L}\\p{N}", nullptr},
      {"word", kWord, nullptr},        {"space", kSpace, nullptr},
      {"blank", kBlank, nullptr},
  };
  for (const Entry& e : kEntries) {
    if (e.name != name) continue;
    if (!negated) return CharSet{e.items, false};
    if (e.negatedItems != nullptr) return CharSet{e.negatedItems, false};
    return CharSet{e.items, true};
  }
  return std::nullopt;
}

struct Rewrite {
  std::string out;
  std::vector<std::size_t> from;  // per output byte: the input byte it stands for
  // The first construct refused, at its input byte.
  std::optional<std::pair<Code, std::size_t>> refused;
  std::size_t strayParen = std::string::npos;  // the first ')' that closes nothing
  std::size_t badGroup = std::string::npos;    // the first "(?" the engine has no meaning for
  std::vector<bool> escape;  // per input byte: an escape starts there

  void Emit(std::string_view s, std::size_t at) {
    out.append(s);
    from.insert(from.end(), s.size(), at);
  }
  void Copy(std::string_view in, std::size_t at, std::size_t n) {
    n = std::min(n, in.size() - at);
    for (std::size_t k = 0; k < n; ++k) Emit(in.substr(at + k, 1), at + k);
  }
  void Refuse(Code code, std::size_t at) {
    if (!refused) refused = {code, at};
  }
  void MarkEscape(std::size_t at) {
    if (at < escape.size()) escape[at] = true;
  }
};

// Whether "(?" at in[i] opens what the engine knows: flags ("(?i)",
// "(?i-s:") or a named group.
bool KnownGroup(std::string_view in, std::size_t i) {
  const std::string_view rest = in.substr(i + 2);
  if (rest.starts_with("P<") || rest.starts_with("<")) return true;
  for (const char c : rest) {
    if (c == ')' || c == ':') return true;
    if (c != 'i' && c != 'm' && c != 's' && c != 'U' && c != '-') return false;
  }
  return false;
}

// The length of the escape at in[i] ('\'), as the engine reads it.
std::size_t EscapeLength(std::string_view in, std::size_t i) {
  if (i + 1 >= in.size()) return 1;
  const char c = in[i + 1];
  if ((c == 'p' || c == 'P' || c == 'x') && i + 2 < in.size() && in[i + 2] == '{') {
    const std::size_t close = in.find('}', i + 3);
    return close == std::string_view::npos ? in.size() - i : close + 1 - i;
  }
  if ((c == 'p' || c == 'P') && i + 2 < in.size())
    return 2 + Utf8Length(static_cast<unsigned char>(in[i + 2]));
  return 1 + Utf8Length(static_cast<unsigned char>(c));
}

// A bracket expression from in[i] ('['); returns the index after it. One that
// is not closed is copied as it is: the engine says what is missing.
std::size_t RewriteClass(std::string_view in, std::size_t i, Rewrite& r) {
  const std::size_t start = i;
  std::size_t j = i + 1;
  const bool negated = j < in.size() && in[j] == '^';
  if (negated) ++j;
  Rewrite items;  // the positive items, as the bracket will hold them
  std::vector<std::pair<const char*, std::size_t>> complements;  // negated sets and where
  if (j < in.size() && in[j] == ']') {  // a ']' first is itself
    items.Copy(in, j, 1);
    ++j;
  }
  auto splice = [&](const CharSet& set, std::size_t at, std::size_t length) {
    if (set.negated)
      complements.emplace_back(set.items, at);
    else
      items.Emit(set.items, at);
    j = at + length;
    // A '-' after a set is a character, not the start of a range.
    if (j + 1 < in.size() && in[j] == '-' && in[j + 1] != ']') {
      items.Emit("\\-", j);
      ++j;
    }
  };
  while (j < in.size() && in[j] != ']') {
    if (in[j] == '[' && j + 1 < in.size() && in[j + 1] == ':') {
      const std::size_t close = in.find(":]", j + 2);
      if (close != std::string_view::npos) {
        if (const auto set = PosixSet(in.substr(j + 2, close - j - 2))) {
          splice(*set, j, close + 2 - j);
          continue;
        }
        items.Copy(in, j, close + 2 - j);
        j = close + 2;
        continue;
      }
    }
    if (in[j] == '\\' && j + 1 < in.size()) {
      r.MarkEscape(j);
      if (in[j + 1] == 'C') r.Refuse(Code::SingleByte, j);
      if (const auto set = EscapeSet(in[j + 1])) {
        splice(*set, j, 2);
        continue;
      }
      const std::size_t n = EscapeLength(in, j);
      items.Copy(in, j, n);
      j += n;
      continue;
    }
    const std::size_t n = Utf8Length(static_cast<unsigned char>(in[j]));
    items.Copy(in, j, n);
    j += n;
  }
  if (j >= in.size()) {
    r.Copy(in, start, in.size() - start);
    return in.size();
  }
  const std::size_t end = j + 1;
  if (complements.empty()) {
    r.Emit(negated ? "[^" : "[", start);
    r.out += items.out;
    r.from.insert(r.from.end(), items.from.begin(), items.from.end());
    r.Emit("]", j);
    return end;
  }
  if (negated) {
    // Not (a complement or more): an intersection, which brackets cannot say.
    r.Refuse(Code::NegatedClassInNegatedClass, complements.front().second);
    r.Copy(in, start, end - start);
    return end;
  }
  r.Emit("(?:", start);
  bool first = true;
  if (!items.out.empty()) {
    r.Emit("[", start);
    r.out += items.out;
    r.from.insert(r.from.end(), items.from.begin(), items.from.end());
    r.Emit("]", j);
    first = false;
  }
  for (const auto& [set, at] : complements) {
    if (!first) r.Emit("|", at);
    r.Emit("[^", at);
    r.Emit(set, at);
    r.Emit("]", at);
    first = false;
  }
  r.Emit(")", j);
  return end;
}

// Whether a '}' at in[i] closes a counted repetition "{n}", "{n,}", "{n,m}".
bool ClosesCount(std::string_view in, std::size_t i) {
  const std::size_t open = in.rfind('{', i);
  if (open == std::string_view::npos || open + 1 == i) return false;
  bool digits = false;
  for (std::size_t k = open + 1; k < i; ++k) {
    if (in[k] >= '0' && in[k] <= '9') digits = true;
    else if (in[k] != ',') return false;
  }
  return digits;
}

Rewrite RewriteTerm(std::string_view in) {
  Rewrite r;
  r.escape.assign(in.size(), false);
  r.Emit("(?m)", std::string::npos);  // stands for nothing the user wrote
  int depth = 0;
  std::size_t i = 0;
  while (i < in.size()) {
    const char c = in[i];
    if (c == '\\') {
      if (i + 1 >= in.size()) {
        r.Copy(in, i, 1);
        break;
      }
      const char d = in[i + 1];
      r.MarkEscape(i);
      if (d == 'Q') {  // literal up to \E
        const std::size_t e = in.find("\\E", i + 2);
        const std::size_t end = e == std::string_view::npos ? in.size() : e + 2;
        r.Copy(in, i, end - i);
        i = end;
        continue;
      }
      if (const auto set = EscapeSet(d)) {
        r.Emit(set->negated ? "[^" : "[", i);
        r.Emit(set->items, i);
        r.Emit("]", i);
        i += 2;
        continue;
      }
      if ((d >= '1' && d <= '9' && !(i + 2 < in.size() && in[i + 2] >= '0' && in[i + 2] <= '7')) ||
          d == 'g' || d == 'k')
        r.Refuse(Code::BackReference, i);
      else if (d == 'K')
        r.Refuse(Code::MatchReset, i);
      else if (d == 'C')
        r.Refuse(Code::SingleByte, i);
      const std::size_t n = EscapeLength(in, i);
      r.Copy(in, i, n);
      i += n;
      continue;
    }
    if (c == '[') {
      i = RewriteClass(in, i, r);
      continue;
    }
    if (c == '(') {
      ++depth;
      const std::string_view rest = in.substr(i);
      if (rest.starts_with("(?<") && !rest.starts_with("(?<=") && !rest.starts_with("(?<!")) {
        r.Emit("(?P<", i);  // a named group as Perl and PCRE write it
        i += 3;
        continue;
      }
      if (rest.starts_with("(?=") || rest.starts_with("(?!") || rest.starts_with("(?<"))
        r.Refuse(Code::Lookaround, i);
      else if (rest.starts_with("(?>"))
        r.Refuse(Code::AtomicGroup, i);
      else if (rest.starts_with("(?P="))
        r.Refuse(Code::BackReference, i);
      else if (rest.starts_with("(?R") || rest.starts_with("(?&") || rest.starts_with("(?P>") ||
               rest.starts_with("(?+") ||
               (rest.size() > 2 && rest.starts_with("(?") &&
                ((rest[2] >= '0' && rest[2] <= '9') || (rest[2] == '-' && rest.size() > 3 &&
                                                        rest[3] >= '0' && rest[3] <= '9'))))
        r.Refuse(Code::Recursion, i);
      else if (rest.starts_with("(?("))
        r.Refuse(Code::Conditional, i);
      if (rest.starts_with("(?") && !KnownGroup(in, i) && r.badGroup == std::string::npos)
        r.badGroup = i;
      // "(?" goes as one piece: its '?' is no repetition.
      const std::size_t n = rest.starts_with("(?") ? 2 : 1;
      r.Copy(in, i, n);
      i += n;
      continue;
    }
    if (c == ')') {
      if (--depth < 0 && r.strayParen == std::string::npos) r.strayParen = i;
      depth = std::max(depth, 0);
    }
    if (i + 1 < in.size() && in[i + 1] == '+') {
      if (c == '*' || c == '+' || c == '?')
        r.Refuse(Code::Possessive, i);
      else if (c == '}' && ClosesCount(in, i))
        r.Refuse(Code::Possessive, in.rfind('{', i));
    }
    const std::size_t n = Utf8Length(static_cast<unsigned char>(c));
    r.Copy(in, i, n);
    i += n;
  }
  return r;
}

RE2::Options EngineOptions() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingUTF8);
  options.set_case_sensitive(false);
  options.set_never_nl(true);     // no match runs over a line end
  options.set_longest_match(true);  // as grep: a line matches when any match is there
  options.set_log_errors(false);
  return options;
}

Code FromEngine(RE2::ErrorCode code, const std::string& arg) {
  switch (code) {
    case RE2::ErrorBadEscape:
      if (arg.size() == 2 && arg[1] >= '1' && arg[1] <= '9') return Code::BackReference;
      return Code::BadEscape;
    case RE2::ErrorBadCharClass: return Code::BadCharClass;
    case RE2::ErrorBadCharRange:
      // RE2 says so of an unknown class name too.
      if (arg.starts_with("[:") || arg.starts_with("\\p") || arg.starts_with("\\P")) return Code::BadCharClass;
      return Code::BadCharRange;
    case RE2::ErrorMissingBracket: return Code::MissingBracket;
    case RE2::ErrorMissingParen: return Code::MissingParen;
    case RE2::ErrorUnexpectedParen: return Code::UnexpectedParen;
    case RE2::ErrorTrailingBackslash: return Code::TrailingBackslash;
    case RE2::ErrorRepeatArgument: return Code::RepeatArgument;
    case RE2::ErrorRepeatSize: return Code::RepeatSize;
    case RE2::ErrorRepeatOp:
      if (!arg.empty() && arg.back() == '+' && arg.size() == 2) return Code::Possessive;
      return Code::RepeatOp;
    case RE2::ErrorBadPerlOp: return Code::BadPerlOp;
    case RE2::ErrorBadUTF8: return Code::BadUtf8;
    case RE2::ErrorBadNamedCapture: return Code::BadNamedCapture;
    case RE2::ErrorPatternTooLarge: return Code::TooLarge;
    default: return Code::Internal;
  }
}

// Where in the engine's pattern the engine's complaint lies. RE2 gives the
// piece at fault, not its place: the place is the first occurrence of the
// piece where the pattern cut right after it fails in the same way (a bad
// escape: the first escape that is the piece).
std::size_t Locate(const Rewrite& r, const re2::RE2& failed) {
  const std::string& pattern = r.out;
  const std::string& arg = failed.error_arg();
  if (arg.empty()) return std::string::npos;
  std::size_t first = std::string::npos;
  for (std::size_t at = pattern.find(arg); at != std::string::npos; at = pattern.find(arg, at + 1)) {
    if (failed.error_code() == RE2::ErrorBadEscape) {
      if (r.from[at] < r.escape.size() && r.escape[r.from[at]] &&
          (at == 0 || r.from[at - 1] != r.from[at]))
        return at;
      continue;
    }
    if (first == std::string::npos) first = at;
    const re2::RE2 prefix(pattern.substr(0, at + arg.size()), EngineOptions());
    if (prefix.error_code() == failed.error_code() && prefix.error_arg() == arg) return at;
  }
  return first;
}

std::size_t CharIndex(std::string_view term, std::size_t byte) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < byte && i < term.size(); ++i)
    if ((static_cast<unsigned char>(term[i]) & 0xC0) != 0x80) ++n;
  return n;
}

// Characters whose case never varies: ASCII other than letters, and the CJK,
// kana, Hangul and full-width punctuation ranges. A literal made of these is
// found by its bytes alone.
bool Caseless(char32_t c) {
  if (c < 0x80) return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
  return (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF01 && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFFEF);
}

char32_t DecodeAt(std::string_view s, std::size_t i, std::size_t& n) {
  const auto b = static_cast<unsigned char>(s[i]);
  n = std::min(Utf8Length(b), s.size() - i);
  if (n == 1) return b;
  char32_t c = b & (0xFF >> (n + 1));
  for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return c;
}

void LowerAscii(std::string& s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + ('a' - 'A'));
}

// A note's bytes with every letter that folds with an ASCII letter made that
// letter in lower case: ASCII capitals, and in UTF-8 the Kelvin sign and the
// long s, the only others whose case folding reaches ASCII (k, s).
void FoldForFilter(std::string_view raw, bool cp932, std::string& out) {
  out.resize(raw.size());
  std::size_t o = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Eight ASCII bytes at a time: 0x20 added to each of 'A' to 'Z'.
    while (raw.size() - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, raw.data() + i, sizeof word);
      if ((word & 0x8080808080808080ULL) != 0) break;
      const std::uint64_t aboveZ = word + 0x2525252525252525ULL;     // high bit: > 'Z'
      const std::uint64_t fromA = word + 0x3F3F3F3F3F3F3F3FULL;      // high bit: >= 'A'
      word |= ((fromA ^ aboveZ) & 0x8080808080808080ULL) >> 2;
      std::memcpy(out.data() + o, &word, sizeof word);
      i += 8;
      o += 8;
    }
    if (i >= raw.size()) break;
    const auto b = static_cast<unsigned char>(raw[i]);
    if (b >= 'A' && b <= 'Z') {
      out[o++] = char(b + ('a' - 'A'));
    } else if (!cp932 && b == 0xC5 && i + 1 < raw.size() && raw[i + 1] == '\xBF') {
      out[o++] = 's';
      i += 1;
    } else if (!cp932 && b == 0xE2 && raw.substr(i + 1, 2) == "\x84\xAA") {
      out[o++] = 'k';
      i += 2;
    } else {
      out[o++] = char(b);
    }
  }
  out.resize(o);
}

}  // namespace

struct Pattern::Filter {
  re2::FilteredRE2 filtered{1};  // even one byte: memchr is the cheapest look there is
};

Pattern::Pattern() = default;
Pattern::~Pattern() = default;

std::string EnginePattern(std::string_view term, PatternError* error) {
  const Rewrite r = RewriteTerm(term);
  if (error != nullptr && r.refused) *error = {r.refused->first, CharIndex(term, r.refused->second)};
  return r.out;
}

std::shared_ptr<const Pattern> Pattern::Make(std::string_view term, bool regex, PatternError* error) {
  std::shared_ptr<Pattern> p(new Pattern);
  if (term.empty()) {
    p->empty_ = true;
    return p;
  }
  const std::string quoted = regex ? std::string() : RE2::QuoteMeta(re2::StringPiece(term.data(), term.size()));
  const std::string_view source = regex ? term : std::string_view(quoted);
  const Rewrite r = RewriteTerm(source);
  auto fail = [&](Code code, std::size_t byte) {
    if (error != nullptr)
      *error = {code, byte == std::string::npos ? std::string::npos : CharIndex(source, byte)};
    return nullptr;
  };
  p->re_ = std::make_unique<RE2>(r.out, EngineOptions());
  if (!p->re_->ok()) {
    const RE2::ErrorCode code = p->re_->error_code();
    std::size_t at = std::string::npos;
    if (code == RE2::ErrorUnexpectedParen) {
      at = r.strayParen;
    } else if (code == RE2::ErrorBadPerlOp && r.badGroup != std::string::npos) {
      at = r.badGroup;
    } else if (code != RE2::ErrorMissingParen && code != RE2::ErrorMissingBracket &&
               code != RE2::ErrorTrailingBackslash) {
      const std::size_t out = Locate(r, *p->re_);
      if (out != std::string::npos) at = r.from[out];
    }
    // What comes first in the term is said; a refused construct the engine
    // fails on at the same place is said as what it is.
    if (r.refused && (at == std::string::npos || r.refused->second <= at))
      return fail(r.refused->first, r.refused->second);
    return fail(FromEngine(code, p->re_->error_arg()), at);
  }
  if (r.refused) return fail(r.refused->first, r.refused->second);

  // The literals every match holds, searched in a note's bytes first.
  auto filter = std::make_unique<Filter>();
  int id = 0;
  std::vector<std::string> atoms;
  if (filter->filtered.Add(r.out, EngineOptions(), &id) == RE2::NoError) filter->filtered.Compile(&atoms);
  for (const std::string& atom : atoms) {
    Literal literal;
    literal.utf8 = atom;
    literal.usable = !atom.empty() && atom.find_first_of("\r\n") == std::string::npos;
    for (std::size_t i = 0, n = 0; i < atom.size() && literal.usable; i += n) {
      const char32_t c = DecodeAt(atom, i, n);
      if (Caseless(c)) continue;
      // ASCII letters are lowered on both sides (FoldForFilter).
      if (c < 0x80)
        literal.folded = true;
      else
        literal.usable = false;
    }
    if (literal.usable) {
      if (auto cp932 = notefile::Utf8ToCp932(atom)) literal.cp932 = std::move(*cp932);
    }
    p->anyFolded_ = p->anyFolded_ || (literal.usable && literal.folded);
    p->literals_.push_back(std::move(literal));
  }
  // Lowered text is searched for every literal once any needs it.
  if (p->anyFolded_)
    for (Literal& literal : p->literals_) {
      LowerAscii(literal.utf8);
      LowerAscii(literal.cp932);
    }
  if (!p->literals_.empty()) p->filter_ = std::move(filter);
  return p;
}

bool Pattern::Next(std::string_view text, std::size_t from, std::size_t to, Span& match) const {
  if (empty_) return false;
  to = std::min(to, text.size());
  const re2::StringPiece subject(text.data(), text.size());
  while (from < to) {
    re2::StringPiece m;
    if (!re_->Match(subject, from, to, RE2::UNANCHORED, &m, 1)) return false;
    const std::size_t begin = std::size_t(m.data() - text.data());
    if (!m.empty()) {
      match = {begin, m.size()};
      return true;
    }
    // An empty match shows nothing: look on from the next character.
    from = begin + Utf8Length(static_cast<unsigned char>(text[begin]));
  }
  return false;
}

bool Pattern::Potential(const std::vector<int>& present) const {
  thread_local std::vector<int> potential;
  potential.clear();
  filter_->filtered.AllPotentials(present, &potential);
  return !potential.empty();
}

bool Pattern::MayMatch(std::string_view raw, bool cp932, std::string& scratch) const {
  if (empty_) return false;
  if (!filter_) return true;
  std::string_view hay = raw;
  if (anyFolded_) {
    FoldForFilter(raw, cp932, scratch);
    hay = scratch;
  }
  thread_local std::vector<int> present;
  present.clear();
  for (std::size_t i = 0; i < literals_.size(); ++i) {
    const Literal& literal = literals_[i];
    if (!literal.usable) {
      present.push_back(int(i));
      continue;
    }
    const std::string& needle = cp932 ? literal.cp932 : literal.utf8;
    if (!needle.empty() && ::memmem(hay.data(), hay.size(), needle.data(), needle.size()) != nullptr)
      present.push_back(int(i));
  }
  // Every match holds some of the literals: with none there, no match.
  return !present.empty() && Potential(present);
}

}  // namespace search

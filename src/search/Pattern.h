#pragma once
// What a search looks for: a plain term or a regular expression, matched by
// one engine (RE2) whose time is linear in the text, so that no pattern can
// hang a search and none gives up half-way. Letters match without regard to
// case (Unicode's case folding); \d, \s, \w and the POSIX classes mean what
// they mean in Unicode (a full-width digit is a digit, an ideographic space a
// space). No match runs over a line end, and ^ and $ match at every line.
//
// What a backtracking engine offers beyond that (back-references, lookaround,
// atomic groups, possessive repetition, recursion) is refused with the reason,
// never taken for a pattern that finds nothing.
//
// A note is looked at as its bytes lie first (MayMatch): the literal pieces
// every match must hold are searched with memmem, and only a note holding them
// is decoded and matched. Plain C++; a Pattern is used by many threads at once.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace search {

// A match in a text: byte offsets of UTF-8.
struct Span {
  std::size_t begin = 0;
  std::size_t size = 0;
};

// Why a term is not a pattern the search takes.
struct PatternError {
  enum class Code {
    Internal,
    BadEscape,          // "\y"
    BadCharClass,       // "[[:nothing:]]", "\p{Nothing}"
    BadCharRange,       // "[z-a]"
    MissingBracket,     // "[a"
    MissingParen,       // "(a"
    UnexpectedParen,    // "a)"
    TrailingBackslash,  // "a\"
    RepeatArgument,     // "*a"
    RepeatSize,         // "a{3,1}", "a{1001}"
    RepeatOp,           // "a**"
    BadPerlOp,          // "(?i"
    BadUtf8,
    BadNamedCapture,    // "(?P<1>a)"
    TooLarge,           // more states than the engine may take
    // Valid for a backtracking engine, refused here:
    BackReference,      // "(a)\1", "\k<n>", "(?P=n)"
    Lookaround,         // "(?=", "(?!", "(?<=", "(?<!"
    AtomicGroup,        // "(?>"
    Possessive,         // "a*+"
    Recursion,          // "(?R)", "(?1)", "(?&n)", "(?P>n)"
    Conditional,        // "(?("
    MatchReset,         // "\K"
    SingleByte,         // "\C": would cut a character in two
    NegatedClassInNegatedClass,  // "[^\W]"-like sets this engine cannot write
  };
  Code code = Code::Internal;
  // Where it lies: the index of the character (from 0) in the term, or npos
  // for the end of the term.
  std::size_t position = std::string::npos;

  // Whether the pattern is valid but asks for what this engine does not do.
  bool Unsupported() const { return code >= Code::BackReference; }
};

class Pattern {
 public:
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  // A plain term (every character itself) or a regular expression. Null with
  // error set when the term cannot be taken; an empty term matches nothing.
  static std::shared_ptr<const Pattern> Make(std::string_view term, bool regex, PatternError* error);

  // The first match that starts in [from, to) of text and ends by to (to is
  // a line end or the end of the text); text as a whole is the context that
  // ^, $ and \b look at. Empty matches are passed over.
  bool Next(std::string_view text, std::size_t from, std::size_t to, Span& match) const;

  // False only when a note's bytes (UTF-8 with any line ends and a byte-order
  // mark, or CP932 when cp932) certainly decode to a text without a match.
  // scratch is the caller's buffer, reused from note to note.
  bool MayMatch(std::string_view raw, bool cp932, std::string& scratch) const;

 private:
  Pattern();
  struct Literal {
    std::string utf8;   // as in a decoded note
    std::string cp932;  // as in a CP932 note's bytes; empty: has none
    bool folded = false;  // searched in text whose ASCII letters are lowered
    bool usable = false;  // false: taken as present (its case cannot be searched so)
  };
  bool Potential(const std::vector<int>& present) const;

  std::unique_ptr<re2::RE2> re_;
  struct Filter;
  std::unique_ptr<Filter> filter_;
  std::vector<Literal> literals_;
  bool anyFolded_ = false;
  bool empty_ = false;
};

// The pattern as the engine takes it, for tests: Unicode classes written out,
// "(?m)" in front.
std::string EnginePattern(std::string_view term, PatternError* error);

}  // namespace search

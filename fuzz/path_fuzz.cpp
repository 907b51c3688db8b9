// Path operations in both flavours on arbitrary byte strings: none may crash or
// hang (MakeRelative's ascent must end), lowering keeps the length, and
// combining, splitting, containment and rebasing agree with each other for
// well-formed directories and plain names.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "fs/CodePage.h"
#include "fs/Path.h"

namespace {

// Whether the text ends on a character boundary: in CP932 the last byte is not
// a lead byte left without its trail (appending a separator would pair them).
bool EndsOnCharBoundary(std::string_view s, PathStyle style) {
  const CodePage cp = pathstyle::CodePageOf(style);
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = codepage::CharLength(s, i, cp);
    if (n == 1 && i + 1 == s.size() && cp == CodePage::Cp932 &&
        codepage::IsLeadByte(static_cast<unsigned char>(s[i]), cp))
      return false;
    i += n;
  }
  return true;
}

// A single-byte character that separates in this flavour ('/' counts under
// Windows too, as the file URL form turns it into '\').
bool HasSeparatorChar(std::string_view s, PathStyle style, bool colonToo) {
  const CodePage cp = pathstyle::CodePageOf(style);
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = codepage::CharLength(s, i, cp);
    if (n == 1) {
      const char c = s[i];
      if (c == '/') return true;
      if (style == PathStyle::Windows && (c == '\\' || (colonToo && c == ':'))) return true;
    }
    i += n;
  }
  return false;
}

// A name that is neither "." nor ".." (those resolve away) and holds no separator.
bool IsPlainName(std::string_view n, PathStyle style) {
  return !n.empty() && n != "." && n != ".." && EndsOnCharBoundary(n, style) &&
         !HasSeparatorChar(n, style, true);
}

// The last character of the text (the text is not empty).
std::string_view LastChar(std::string_view s, PathStyle style) {
  const CodePage cp = pathstyle::CodePageOf(style);
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); i += codepage::CharLength(s, i, cp)) start = i;
  return s.substr(start);
}

bool IsPlainDir(std::string_view d, PathStyle style) {
  if (d.empty() || !EndsOnCharBoundary(d, style) || Path::EndsWithSeparator(d, style))
    return false;
  // A last single-byte '/' is a separator under Windows as well.
  return LastChar(d, style) != "/";
}

void Exercise(std::string_view a, std::string_view b, std::string_view c, bool ignoreCase,
              PathStyle style) {
  // Crash and hang checks on anything.
  (void)Path::Combine(a, b, style);
  (void)Path::GetFileName(a, style);
  (void)Path::GetDirectoryName(a, style);
  (void)Path::GetExtension(a, style);
  (void)Path::LastSeparatorIndex(a, style);
  (void)Path::FromFileUrl(a, style);
  (void)Path::Equals(a, b, ignoreCase, style);
  (void)Path::IsUnder(a, b, ignoreCase, style);
  (void)Path::Rebase(a, b, c, style);
  (void)Path::ResolveRelative(a, b, style);
  (void)Path::IsRelative(a, style);
  // The relative form, or the target itself when no ancestor of b holds it.
  const std::string relative = Path::MakeRelative(a, b, ignoreCase, style);
  FUZZ_CHECK(relative == a || Path::IsRelative(relative, style));
  FUZZ_CHECK(Path::ToLower(a, style).size() == a.size());
  const int last = Path::LastSeparatorIndex(a, style);
  FUZZ_CHECK(last >= -1 && last < static_cast<int>(a.size()));
}

void Invariants(const std::string& d, const std::string& n1, const std::string& n2,
                const std::string& n3, bool ignoreCase, PathStyle style) {
  if (!IsPlainDir(d, style) || !IsPlainName(n1, style)) return;
  const std::string o = Path::Combine(d, n1, style);
  FUZZ_CHECK(Path::GetDirectoryName(o, style) == d);
  FUZZ_CHECK(Path::GetFileName(o, style) == n1);
  FUZZ_CHECK(Path::IsUnder(o, d, ignoreCase, style));
  FUZZ_CHECK(Path::IsUnder(o, o, ignoreCase, style));
  // Renaming o to n3 moves o itself and everything below it.
  if (!IsPlainName(n3, style)) return;
  const std::string renamed = Path::Combine(d, n3, style);
  FUZZ_CHECK(Path::Equals(Path::Rebase(o, o, n3, style), renamed, false, style));
  if (!IsPlainName(n2, style)) return;
  const std::string below = Path::Combine(o, n2, style);
  FUZZ_CHECK(Path::Equals(Path::Rebase(below, o, n3, style),
                          Path::Combine(renamed, n2, style), false, style));
  // The relative form of a path below d, resolved against d again, is that path.
  const std::string relative = Path::MakeRelative(below, d, ignoreCase, style);
  FUZZ_CHECK(Path::Equals(Path::ResolveRelative(d, relative, style), below, false, style));
  // And from a sibling: one step up, then down.
  if (Path::Equals(n1, n3, true, style)) return;
  const std::string sideways = Path::MakeRelative(renamed, o, ignoreCase, style);
  FUZZ_CHECK(Path::Equals(Path::ResolveRelative(o, sideways, style), renamed, false, style));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const bool ignoreCase = provider.ConsumeBool();
  const std::string d = provider.ConsumeRandomLengthString(256);
  const std::string n1 = provider.ConsumeRandomLengthString(64);
  const std::string n2 = provider.ConsumeRandomLengthString(64);
  const std::string n3 = provider.ConsumeRandomLengthString(64);
  const std::string rest = provider.ConsumeRemainingBytesAsString();
  for (PathStyle style : {PathStyle::Windows, PathStyle::Posix}) {
    Exercise(d, n1, n2, ignoreCase, style);
    Exercise(rest, d, n3, ignoreCase, style);
    Exercise(n1, rest, d, ignoreCase, style);
    Invariants(d, n1, n2, n3, ignoreCase, style);
  }
  return 0;
}

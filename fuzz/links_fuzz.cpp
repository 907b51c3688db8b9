// Link recognition and the offset-to-position mapping in both flavours: every
// span lies inside the text, spans come in order without overlapping and begin
// and end on character boundaries, and the mapped positions never go backwards
// nor past the position of the text's end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "links/LinkScanner.h"

namespace {

void CheckMapping(std::string_view text, const std::vector<std::size_t>& offsets,
                  PathStyle style) {
  const std::vector<std::size_t> positions = links::ToCharPositions(text, offsets, style);
  FUZZ_CHECK(positions.size() == offsets.size());
  const std::size_t endPosition = links::ToCharPositions(text, {text.size()}, style).front();
  FUZZ_CHECK(endPosition <= text.size());
  for (std::size_t k = 0; k < positions.size(); ++k) {
    FUZZ_CHECK(positions[k] <= endPosition);
    if (k > 0) FUZZ_CHECK(positions[k - 1] <= positions[k]);
    if (offsets[k] >= text.size()) FUZZ_CHECK(positions[k] == endPosition);
  }
}

void Check(std::string_view text, PathStyle style) {
  const std::vector<links::LinkSpan> spans = links::ScanLinks(text, style);
  std::vector<std::size_t> offsets;
  std::size_t previousEnd = 0;
  for (const links::LinkSpan& span : spans) {
    FUZZ_CHECK(span.begin < span.end);
    FUZZ_CHECK(span.end <= text.size());
    FUZZ_CHECK(span.begin >= previousEnd);
    previousEnd = span.end;
    offsets.push_back(span.begin);
    offsets.push_back(span.end);
  }
  offsets.push_back(text.size());
  CheckMapping(text, offsets, style);

  // A mark never covers part of a character or of a CR LF pair: at a link's
  // start and end (inside the text) the next byte already counts as one more
  // position, which is so only where a character of the box begins.
  for (const links::LinkSpan& span : spans) {
    for (const std::size_t at : {span.begin, span.end}) {
      if (at >= text.size()) continue;
      const std::vector<std::size_t> here = links::ToCharPositions(text, {at, at + 1}, style);
      FUZZ_CHECK(here[0] < here[1]);
    }
  }

  // Every offset of a short text, and some past its end.
  if (text.size() <= 256) {
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i <= text.size() + 2; ++i) all.push_back(i);
    CheckMapping(text, all, style);
  }

  // The recognisers and character classes alone, at the first positions and
  // at the end: a match ends behind where it starts and inside the text.
  const std::size_t probes = std::min<std::size_t>(text.size(), 64);
  for (std::size_t p = 0; p <= probes; ++p) {
    const std::size_t at = p == probes ? text.size() : p;
    for (const links::Match m :
         {links::IsUrlChar(text, at, style), links::IsPathChar(text, at, style),
          links::MatchUrl(text, at, style), links::MatchPath(text, at, style),
          links::MatchMail(text, at, style)}) {
      if (!m.found) continue;
      FUZZ_CHECK(m.end > at);
      FUZZ_CHECK(m.end <= text.size());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Check(text, PathStyle::Windows);
  Check(text, PathStyle::Posix);
  return 0;
}

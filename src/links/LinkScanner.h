#pragma once
// Finding links in a box's text. The recognisers work on the text as bytes in
// the flavour's code page (CP932 for Windows, UTF-8 for Posix); positions are byte
// offsets unless called character positions.
#include <cstddef>
#include <string_view>
#include <vector>

#include "fs/PathStyle.h"

namespace links {

enum class LinkKind { Url, Path, Mail };
// The strings the boxes and the frame pass between them: "url", "path", "mail".
std::string_view KindName(LinkKind kind);

struct Match {
  bool found = false;
  std::size_t end = 0;  // offset just behind the link (or behind the character)
};

// Character classes: whether a character of that class starts at p, and where the
// next one begins. The end of the text is never one.
Match IsUrlChar(std::string_view text, std::size_t p, PathStyle style = PathStyle::Native);
Match IsPathChar(std::string_view text, std::size_t p, PathStyle style = PathStyle::Native);

// Recognisers: whether a link of that kind starts at p, and its end.
Match MatchUrl(std::string_view text, std::size_t p, PathStyle style = PathStyle::Native);
Match MatchPath(std::string_view text, std::size_t p, PathStyle style = PathStyle::Native);
Match MatchMail(std::string_view text, std::size_t p, PathStyle style = PathStyle::Native);

struct LinkSpan {
  std::size_t begin = 0;  // byte offsets [begin, end)
  std::size_t end = 0;
  LinkKind kind = LinkKind::Url;
};

// The whole scan: address, path, mail tried in that order at each position, the
// scan going on behind each link found. Spans come in order and never overlap.
std::vector<LinkSpan> ScanLinks(std::string_view text, PathStyle style = PathStyle::Native);

// Byte offsets -> character positions of the text box, in one pass for a sorted
// list. A CR LF pair is one position (a paragraph end); in the Windows flavour a
// double-byte character is one position; in the Posix flavour a UTF-8 character
// is one UTF-16 code unit, or two for a character outside the BMP.
// `offsets` must be sorted ascending; the result is in the same order.
std::vector<std::size_t> ToCharPositions(std::string_view text,
                                         const std::vector<std::size_t>& offsets,
                                         PathStyle style = PathStyle::Native);

}  // namespace links

/*
 * Tells whether a text has enough lines to join, and joins runs of them into paragraphs by
 * overwriting LFs in place, so offsets hold.
 */
#include "note/JoinedLines.h"

namespace joinedlines {

bool ShouldJoin(std::string_view utf8) {
  std::size_t lineEnds = 0;
  for (std::size_t i = utf8.find('\n'); lineEnds < kJoinFrom; i = utf8.find('\n', i + 1)) {
    if (i == std::string_view::npos) return false;
    ++lineEnds;
  }
  for (std::size_t i = utf8.find('\xE2'); i != std::string_view::npos; i = utf8.find('\xE2', i + 1))
    if (utf8.compare(i, 3, "\xE2\x80\xA8") == 0 || utf8.compare(i, 3, "\xE2\x80\xA9") == 0)
      return false;
  return true;
}

std::vector<int> Join(char16_t* text, std::size_t size) {
  std::vector<int> paragraphs;
  std::size_t start = 0;
  int joined = 1;
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] != u'\n') continue;
    // Tested only at an LF, so one long line can take a paragraph past kJoinChars.
    if (joined < kJoinLines && i - start < kJoinChars) {
      text[i] = kLineSeparator;
      ++joined;
    } else {
      paragraphs.push_back(joined);
      start = i + 1;
      joined = 1;
    }
  }
  // No LF closes the last paragraph; an empty text gives {1}.
  paragraphs.push_back(joined);
  return paragraphs;
}

}  // namespace joinedlines

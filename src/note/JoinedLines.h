#pragma once
// The rule for notes of many lines. Qt's document costs about as much per
// paragraph as a thousand characters cost, so a note of a hundred thousand
// short lines would take ten times its decoding to load. A note of more than
// kJoinFrom lines is therefore shown with up to kJoinLines of its lines in one
// paragraph, a U+2028 (which Qt lays out as a line break) between them, as long
// as the paragraph is not yet kJoinChars long: few enough paragraphs to load
// fast, short enough that a key press lays out little. Other notes are shown one
// line to a paragraph. Plain C++: text is UTF-8 or UTF-16 as named.
#include <cstddef>
#include <string_view>
#include <vector>

namespace joinedlines {

inline constexpr std::size_t kJoinFrom = 16384;
inline constexpr int kJoinLines = 32;
inline constexpr std::size_t kJoinChars = 1024;
// The line separator that joins two lines in one paragraph.
inline constexpr char16_t kLineSeparator = 0x2028;

// Whether a note (its text as UTF-8, '\n' between lines) is one to join: more
// than kJoinFrom lines, and no U+2028 or U+2029 of its own, which must be
// written back as it was. Looks at the bytes, and stops counting at kJoinFrom.
bool ShouldJoin(std::string_view utf8);

// Joins the lines of such a note in place ('\n' becomes kLineSeparator where
// the rule joins) and gives the number of lines in each paragraph.
std::vector<int> Join(char16_t* text, std::size_t size);

}  // namespace joinedlines

#pragma once
// The two byte encodings the program meets in names and notes. Everything below
// the widgets works on byte strings; these say where a character ends and how its
// letters lower.
#include <cstddef>
#include <string>
#include <string_view>

enum class CodePage {
  Cp932,  // Shift-JIS: lead bytes 0x81-0x9F, 0xE0-0xFC, two bytes; trail may be 0x5C
  Utf8,   // 1-4 bytes; no byte of a multibyte character is below 0x80
};

namespace codepage {

// True if the byte opens a multibyte character in this code page.
bool IsLeadByte(unsigned char byte, CodePage cp);

// Number of bytes of the character that starts at index i (at least 1, never past
// the end of the text). A malformed UTF-8 sequence counts as one byte.
std::size_t CharLength(std::string_view text, std::size_t i, CodePage cp);

// The longest prefix of at most maxBytes bytes that ends on a character
// boundary: a buffer cut that never leaves half a character behind.
std::string CutAtCharacter(std::string text, std::size_t maxBytes, CodePage cp);

// ASCII A-Z, and the full-width Latin, Greek and Cyrillic capitals (both code
// pages); in UTF-8 also Latin-1, Latin Extended-A, Greek and Cyrillic capitals.
std::string ToLower(std::string_view text, CodePage cp);

}  // namespace codepage

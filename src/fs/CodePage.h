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

// Length of the well-formed UTF-8 sequence that starts at i, or 0 when none does
// (overlong forms, surrogates, values past U+10FFFF and cut-off sequences are
// not well-formed). Inline: decoding a note calls it once per character.
inline std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return 1;
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() - i < n) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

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

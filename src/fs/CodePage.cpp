#include "fs/CodePage.h"

#include <algorithm>
#include <cstdint>

namespace codepage {
namespace {

bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Length of a well-formed UTF-8 sequence at i, or 1 if it is malformed or cut
// off. Overlong forms and surrogates count as malformed, so every multibyte
// character we step over decodes to exactly one code point.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const std::size_t n = Utf8SequenceLength(text, i);
  return n == 0 ? 1 : n;
}

char32_t DecodeUtf8(std::string_view seq) {
  const auto b0 = static_cast<unsigned char>(seq[0]);
  char32_t cp = 0;
  switch (seq.size()) {
    case 2: cp = b0 & 0x1Fu; break;
    case 3: cp = b0 & 0x0Fu; break;
    case 4: cp = b0 & 0x07u; break;
    default: return b0;
  }
  for (std::size_t k = 1; k < seq.size(); ++k) {
    cp = (cp << 6) | (static_cast<unsigned char>(seq[k]) & 0x3Fu);
  }
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Capital -> small for the letters we fold. Every mapping keeps the UTF-8
// length of the character, so a lowered string has the same length as the
// original and byte indexes found in one hold in the other (IsUnder, Rebase and
// MakeRelative rely on that). That is why U+0130 (capital I with dot, whose
// simple lower case is the one-byte 'i') is left alone.
char32_t LowerCodePoint(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  // Latin-1: U+00C0-U+00DE, the multiplication sign U+00D7 is no letter.
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return c + 0x20;
  // Latin Extended-A: capital/small pairs, in two runs of different parity.
  if ((c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) ||
      (c >= 0x014A && c <= 0x0177)) {
    return (c % 2 == 0) ? c + 1 : c;
  }
  if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) {
    return (c % 2 == 1) ? c + 1 : c;
  }
  if (c == 0x0178) return 0x00FF;  // Y with diaeresis
  // Greek capitals, the accented ones included; U+03A2 is unassigned.
  if (c == 0x0386) return 0x03AC;
  if (c >= 0x0388 && c <= 0x038A) return c + 0x25;
  if (c == 0x038C) return 0x03CC;
  if (c == 0x038E || c == 0x038F) return c + 0x3F;
  if (c >= 0x0391 && c <= 0x03AB && c != 0x03A2) return c + 0x20;
  // Cyrillic capitals: Ѐ-Џ, А-Я, then the pairs of the historic and
  // non-Russian letters.
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  if ((c >= 0x0460 && c <= 0x0481) || (c >= 0x048A && c <= 0x04BF) ||
      (c >= 0x04D0 && c <= 0x04FF)) {
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c == 0x04C0) return 0x04CF;
  if (c >= 0x04C1 && c <= 0x04CE) return (c % 2 == 1) ? c + 1 : c;
  // Full-width Latin capitals.
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
  return c;
}

// CP932 two-byte capitals -> small letters, as the code page lays them out:
//   full-width Latin  0x8260-0x8279 -> 0x8281-0x829A
//   Greek             0x839F-0x83B6 -> 0x83BF-0x83D6
//   Cyrillic          0x8440-0x8460 -> 0x8470-0x8491, where the small letters
//                     skip 0x847F (0x7F is never a trail byte): А-Н go to
//                     0x8470-0x847E, О-Я to 0x8480-0x8491.
std::uint16_t LowerCp932(std::uint16_t code) {
  if (code >= 0x8260 && code <= 0x8279) return static_cast<std::uint16_t>(code + 0x21);
  if (code >= 0x839F && code <= 0x83B6) return static_cast<std::uint16_t>(code + 0x20);
  if (code >= 0x8440 && code <= 0x8460) {
    const int k = code - 0x8440;
    return static_cast<std::uint16_t>(k < 15 ? 0x8470 + k : 0x8471 + k);
  }
  return code;
}

}  // namespace

bool IsLeadByte(unsigned char byte, CodePage cp) {
  if (cp == CodePage::Cp932) return IsCp932Lead(byte);
  return byte >= 0xC2 && byte <= 0xF4;
}

std::size_t CharLength(std::string_view text, std::size_t i, CodePage cp) {
  if (i >= text.size()) return 1;
  if (cp == CodePage::Cp932) {
    // A lead byte at the very end has no trail byte; it stands alone.
    return IsCp932Lead(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
  }
  return Utf8Length(text, i);
}

std::string ToLower(std::string_view text, CodePage cp) {
  // Most names are ASCII, and an ASCII byte is a whole character in every code
  // page we read (a trail byte follows a lead byte of 0x81 or more): no
  // character walk for them.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    return out;
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharLength(text, i, cp);
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (n == 1) {
      out += (b0 >= 'A' && b0 <= 'Z') ? static_cast<char>(b0 + 0x20) : text[i];
    } else if (cp == CodePage::Cp932) {
      const auto code = static_cast<std::uint16_t>(
          (b0 << 8) | static_cast<unsigned char>(text[i + 1]));
      const std::uint16_t low = LowerCp932(code);
      out += static_cast<char>(low >> 8);
      out += static_cast<char>(low & 0xFF);
    } else {
      AppendUtf8(out, LowerCodePoint(DecodeUtf8(text.substr(i, n))));
    }
    i += n;
  }
  return out;
}

std::string CutAtCharacter(std::string text, std::size_t maxBytes, CodePage cp) {
  if (text.size() <= maxBytes) return text;
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + CharLength(text, end, cp);
    if (next > maxBytes) break;
    end = next;
  }
  text.resize(end);
  return text;
}

}  // namespace codepage

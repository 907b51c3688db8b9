#pragma once
// The 16 MB note of the benchmarks, as written on Windows: UTF-8, CR LF, lines
// of 100 bytes of Japanese and English with an address in every tenth line;
// the last line fills the size exactly (never cutting a character).
#include <cstddef>
#include <string>

inline constexpr std::size_t kLargeNote = 16u << 20;

inline std::string LargeNoteText() {
  std::string text;
  text.reserve(kLargeNote + 100);
  for (int i = 0; text.size() + 100 <= kLargeNote; ++i) {
    std::string line = "第" + std::to_string(i) + "行 灯台守の日記。";
    line += i % 10 == 0 ? " see http://example.com/p/" + std::to_string(i) : " the sea was calm";
    line.resize(98, '.');
    text += line + "\r\n";
  }
  text.append(kLargeNote - text.size() - 2, '.');
  text += "\r\n";
  return text;
}

#include "platform/Profile.h"


#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fs/AtomicFile.h"
#include "fs/CodePage.h"
#include "fs/Exceptions.h"
#include "fs/PathStyle.h"

namespace {

// One line of the file as it stands, with its own line end ("\r\n", "\n", or
// "" for a last line without one), so that lines we do not touch are written
// back byte for byte.
struct Line {
  std::string text;
  std::string end;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::vector<Line> SplitLines(std::string_view content) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t lf = content.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back({std::string(content.substr(start)), ""});
      break;
    }
    std::size_t textEnd = lf;
    if (textEnd > start && content[textEnd - 1] == '\r') --textEnd;
    lines.push_back({std::string(content.substr(start, textEnd - start)),
                     std::string(content.substr(textEnd, lf + 1 - textEnd))});
    start = lf + 1;
  }
  return lines;
}

// "[name]" (spaces around allowed): the section's name, else nullopt-like false.
bool SectionName(std::string_view text, std::string_view& name) {
  std::string_view t = Trim(text);
  if (t.empty() || t.front() != '[') return false;
  std::size_t close = t.find(']');
  name = Trim(close == std::string_view::npos ? t.substr(1) : t.substr(1, close - 1));
  return true;
}

// "key=value": the trimmed key and value. Comment lines (";") are no keys.
bool KeyValue(std::string_view text, std::string_view& key, std::string_view& value) {
  std::string_view t = Trim(text);
  if (t.empty() || t.front() == ';') return false;
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return true;
}

// The settings file is small; anything larger is not ours to rewrite.
constexpr std::size_t kMaxFile = 16u << 20;

// False when the file exists but cannot be read as a whole regular file (a
// named pipe, no permission): it is then never overwritten.
bool ReadFile(const std::string& fileName, std::string& content, bool& exists) {
  content.clear();
  exists = false;
  try {
    AtomicFile::ReadResult read = AtomicFile::Read(fileName, kMaxFile);
    exists = true;
    if (read.status != AtomicFile::ReadStatus::Ok) return false;
    content = std::move(read.bytes);
    return true;
  } catch (const CFileException& e) {
    return e.m_lOsError == ENOENT || e.m_lOsError == ENOTDIR;
  }
}

// Where the key lives: the index of its line, or -1; and the index of the first
// section header with that name, or -1. Lines before any section belong to none.
struct Location {
  long section = -1;
  long keyLine = -1;
  std::string value;
};

Location Find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Location where;
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (SectionName(lines[i].text, name)) {
      inSection = EqualsIgnoreAsciiCase(name, Trim(section));
      if (inSection && where.section < 0) where.section = static_cast<long>(i);
      continue;
    }
    std::string_view k, v;
    if (inSection && KeyValue(lines[i].text, k, v) && EqualsIgnoreAsciiCase(k, Trim(key))) {
      where.keyLine = static_cast<long>(i);
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      where.value = std::string(v);
      return where;
    }
  }
  return where;
}

bool Lookup(std::string_view section, std::string_view key, const std::string& fileName,
            std::string& value) {
  std::string content;
  bool exists = false;
  if (!ReadFile(fileName, content, exists) || !exists) return false;
  Location where = Find(SplitLines(content), section, key);
  if (where.keyLine < 0) return false;
  value = std::move(where.value);
  return true;
}

// Optional sign, then "0x"/"0X" and hex digits or decimal digits, up to the first
// other character; no digits read as 0. Out-of-range values stop at the int
// limits rather than wrapping into a number of the other sign.
int ParseInt(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
    base = 16;
    i += 2;
  }
  const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    value = value * base + digit;
    if (value > limit) value = limit;
  }
  return static_cast<int>(negative ? -value : value);
}

// A value that would not read back as written (spaces at its ends, or quotes
// around it) is written in quotes; reading removes them again.
std::string ValueText(std::string_view value) {
  bool needsQuotes = !value.empty() && (IsSpace(value.front()) || IsSpace(value.back()) ||
                                        (value.size() >= 2 && value.front() == '"' &&
                                         value.back() == '"'));
  if (!needsQuotes) return std::string(value);
  // Appended piece by piece: g++ 12 at -O2 warns falsely (-Wrestrict) on
  // "literal" + std::string.
  std::string quoted;
  quoted.reserve(value.size() + 2);
  quoted += '"';
  quoted += value;
  quoted += '"';
  return quoted;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

int Profile::GetPrivateProfileInt(std::string_view section, std::string_view key,
                                  int defaultValue, const std::string& fileName) {
  std::string value;
  if (!Lookup(section, key, fileName, value)) return defaultValue;
  return ParseInt(value);
}

std::string Profile::GetPrivateProfileString(std::string_view section, std::string_view key,
                                             std::string_view defaultValue,
                                             std::size_t bufferSize,
                                             const std::string& fileName) {
  if (bufferSize == 0) return {};
  std::string value;
  if (!Lookup(section, key, fileName, value)) value = std::string(defaultValue);
  return codepage::CutAtCharacter(std::move(value), bufferSize - 1,
                                  pathstyle::CodePageOf(PathStyle::Native));
}

bool Profile::WritePrivateProfileString(std::string_view section, std::string_view key,
                                        std::string_view value, const std::string& fileName) {
  // A line break in any part, a "=" in the key or a "]" in the section would
  // write lines that read back as other keys or sections: refuse instead.
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) ||
      HasLineBreak(value) || key.find('=') != std::string_view::npos ||
      key.front() == '[' || key.front() == ';' || section.find(']') != std::string_view::npos)
    return false;

  std::string content;
  bool exists = false;
  if (!ReadFile(fileName, content, exists)) return false;  // never overwrite what we cannot read
  std::vector<Line> lines = SplitLines(content);

  // New lines take the file's own line end; a new file gets the system's.
  std::string newline = "\n";
  for (const Line& line : lines) {
    if (!line.end.empty()) {
      newline = line.end;
      break;
    }
  }
  auto insertAfter = [&](long index, Line line) {
    if (index >= 0 && lines[static_cast<std::size_t>(index)].end.empty())
      lines[static_cast<std::size_t>(index)].end = newline;
    line.end = newline;
    lines.insert(lines.begin() + (index + 1), std::move(line));
  };

  const std::string keyLine = std::string(key) + "=" + ValueText(value);
  Location where = Find(lines, section, key);
  // A value that reads back as it is already: the file is left untouched, its
  // time included (a notebook kept in git or synced shows no change).
  if (where.keyLine >= 0 && where.value == value) return true;
  if (where.keyLine >= 0) {
    Line& line = lines[static_cast<std::size_t>(where.keyLine)];
    std::string_view k, v;
    KeyValue(line.text, k, v);
    line.text = std::string(k) + "=" + ValueText(value);
  } else if (where.section >= 0) {
    // After the section's last key line (blank lines and comments that close
    // the section stay where they are), or right after its header.
    long last = where.section;
    for (std::size_t i = static_cast<std::size_t>(where.section) + 1; i < lines.size(); ++i) {
      std::string_view name, k, v;
      if (SectionName(lines[i].text, name)) break;
      if (KeyValue(lines[i].text, k, v)) last = static_cast<long>(i);
    }
    insertAfter(last, {keyLine, ""});
  } else {
    insertAfter(static_cast<long>(lines.size()) - 1, {"[" + std::string(section) + "]", ""});
    insertAfter(static_cast<long>(lines.size()) - 1, {keyLine, ""});
  }

  std::string out;
  out.reserve(content.size() + keyLine.size() + section.size() + 8);
  for (const Line& line : lines) out.append(line.text).append(line.end);
  // Replaced atomically; never written through a symbolic link (a settings
  // file linked elsewhere is left alone), never over a read-only file.
  AtomicFile::Options options;
  options.links = AtomicFile::Links::Refuse;
  try {
    AtomicFile::Write(fileName, out, options);
  } catch (const CFileException&) {
    return false;
  }
  return true;
}

// The INI functions on arbitrary file contents: reading never crashes, a value
// or a number that was written reads back as written, other keys keep their
// values, lines that mention neither the section nor the key stay as they
// were, a refused write leaves the file alone, and no temporary file is left
// beside it.
#include <fuzzer/FuzzedDataProvider.h>
#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "platform/Profile.h"

namespace {

// A fresh directory for each input, removed again when the input passes.
std::string MakeDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/profile_fuzz.XXXXXX";
  FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
  return pattern;
}

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
}

int EntriesIn(const std::string& dir) {
  int count = 0;
  DIR* d = ::opendir(dir.c_str());
  FUZZ_CHECK(d != nullptr);
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") ++count;
  }
  ::closedir(d);
  return count;
}

// The names as the INI functions compare them: without surrounding blanks.
std::string_view Trimmed(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII case-insensitive substring test; an empty needle is in every line.
bool Mentions(std::string_view line, std::string_view needle) {
  if (needle.size() > line.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= line.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && Lower(line[i + k]) == Lower(needle[k])) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

// Lines without their line ends and without carriage returns at their ends: a
// last line without a line end gets one when something is appended, and a CR
// it ended with then reads as part of that line end (the reader ignores both).
std::vector<std::string> LinesNotMentioning(std::string_view content, std::string_view a,
                                            std::string_view b) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t lf = content.find('\n', start);
    std::string_view line = content.substr(start, lf == std::string_view::npos ? lf : lf - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!Mentions(line, a) && !Mentions(line, b)) lines.emplace_back(line);
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return lines;
}

std::string Read(std::string_view section, std::string_view key, const std::string& file,
                 std::size_t buffer = 1 << 20) {
  return Profile::GetPrivateProfileString(section, key, "\x01missing", buffer, file);
}

void Check(const std::string& section, const std::string& key, const std::string& value,
           const std::string& otherSection, const std::string& otherKey, std::size_t buffer,
           int number, const std::string& content, const std::string& dir,
           const std::string& file) {
  // Reading anything: a cut value is a prefix of the whole one and fits the buffer.
  const std::string whole = Read(section, key, file);
  const std::string cut = Read(section, key, file, buffer);
  FUZZ_CHECK(buffer == 0 ? cut.empty() : cut.size() < buffer);
  FUZZ_CHECK(whole.compare(0, cut.size(), cut) == 0);
  (void)Profile::GetPrivateProfileInt(section, key, 7, file);
  const std::string otherBefore = Read(otherSection, otherKey, file);

  const bool written = Profile::WritePrivateProfileString(section, key, value, file);
  const std::string after = ReadAll(file);
  FUZZ_CHECK(EntriesIn(dir) == 1);
  if (!written) {
    FUZZ_CHECK(after == content);
    return;
  }
  FUZZ_CHECK(Read(section, key, file) == value);
  FUZZ_CHECK(LinesNotMentioning(after, Trimmed(section), Trimmed(key)) ==
             LinesNotMentioning(content, Trimmed(section), Trimmed(key)));
  // Any other key keeps its value; a name that reads differently now must be
  // the written key under another spelling (case, spaces) and read the new value.
  const std::string otherAfter = Read(otherSection, otherKey, file);
  if (otherAfter != otherBefore) FUZZ_CHECK(otherAfter == value);

  // A number written as text reads back as that number.
  FUZZ_CHECK(Profile::WritePrivateProfileString(section, key, std::to_string(number), file));
  FUZZ_CHECK(Profile::GetPrivateProfileInt(section, key, number == 7 ? 8 : 7, file) == number);
  FUZZ_CHECK(EntriesIn(dir) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string section = provider.ConsumeRandomLengthString(32);
  const std::string key = provider.ConsumeRandomLengthString(32);
  const std::string value = provider.ConsumeRandomLengthString(128);
  const std::string otherSection = provider.ConsumeRandomLengthString(32);
  const std::string otherKey = provider.ConsumeRandomLengthString(32);
  const std::size_t buffer = provider.ConsumeIntegralInRange<std::size_t>(0, 16);
  const int number = provider.ConsumeIntegral<int>();
  const std::string content = provider.ConsumeRemainingBytesAsString();

  const std::string dir = MakeDirectory();
  const std::string file = dir + "/settings.qli";
  WriteAll(file, content);
  Check(section, key, value, otherSection, otherKey, buffer, number, content, dir, file);
  ::unlink(file.c_str());
  ::rmdir(dir.c_str());
  return 0;
}

// The sample notebook that run.sh opens on first use: notes in the on-disk
// format, and links of every kind that lead where they say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fs/Path.h"
#include "links/LinkScanner.h"

namespace {

namespace fs = std::filesystem;
using links::KindName;
using links::LinkKind;
using links::LinkSpan;
using links::ScanLinks;

const fs::path kNotebook = QUILLERY_SAMPLE_NOTEBOOK;

// Binary mode keeps each CR and LF as stored, which the line-end test depends on. A file that
// can't be opened reads as an empty string.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> Notes() {
  std::vector<fs::path> notes;
  for (const auto& entry : fs::recursive_directory_iterator(kNotebook)) {
    if (entry.is_regular_file() && entry.path().extension() == ".txt") {
      notes.push_back(entry.path());
    }
  }
  return notes;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte alone gives the length of the sequence. Zero marks a byte that can't start
    // one: a continuation byte (0x80 to 0xBF) or 0xF8 and above.
    std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3
                             : (b & 0xF8) == 0xF0 ? 4 : 0;
    // Checked before the inner loop, which may then read all n bytes without passing the end of
    // the text.
    if (n == 0 || i + n > text.size()) return false;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E3 81 82 starts as 0x3, becomes 0xC1 and ends as
      // 0x3042.
      c = (c << 6) | (t & 0x3F);
    }
    // Smallest code point that needs n bytes, indexed by n, with entry 0 as padding. C0 AF decodes
    // to 0x2F, which is below 0x80 and so overlong.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

TEST(SampleNotebook, HasTheRootFilesAndAFolderThreeLevelsDown) {
  for (const char* name : {"default.txt", "main.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(kNotebook / name)) << name;
    EXPECT_GT(fs::file_size(kNotebook / name), 0u) << name;
  }
  bool deep = false;
  for (const auto& entry : fs::recursive_directory_iterator(kNotebook)) {
    if (!entry.is_directory()) continue;
    const fs::path inside = fs::relative(entry.path(), kNotebook);
    // Iterating a path yields its components, so a relative path like a/b/c counts as 3.
    if (std::distance(inside.begin(), inside.end()) >= 3) deep = true;
  }
  EXPECT_TRUE(deep) << "no folder three levels below the root";
  // A settings file would carry absolute paths of another machine.
  EXPECT_FALSE(fs::exists(kNotebook / "Quillery.qli"));
}

TEST(SampleNotebook, NotesAreUtf8WithCrLfLineEnds) {
  const std::vector<fs::path> notes = Notes();
  // Without a minimum, the loop below would pass on a notebook with no notes.
  ASSERT_GE(notes.size(), 8u);
  for (const fs::path& note : notes) {
    const std::string text = ReadAll(note);
    EXPECT_TRUE(IsUtf8(text)) << note;
    // The mark is itself well-formed UTF-8 (U+FEFF), so the check above lets it through.
    EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF")) << note << ": byte-order mark";
    ASSERT_TRUE(text.ends_with("\r\n")) << note;
    // Looks both ways, since a pair can lack either half: in "\r\r\n" the LF is fine but the first
    // CR is bare.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << note << ": bare LF at " << i;
      } else if (text[i] == '\r') {
        EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << note << ": bare CR at " << i;
      }
    }
  }
}

// The welcome note says what 原稿へコピー does: the text goes where the
// manuscript's caret is (tests/ops/tst_manuscript.cpp), not to its end.
TEST(SampleNotebook, TheWelcomeNoteSaysWhereACopyToTheManuscriptGoes) {
  const std::string text = ReadAll(kNotebook / "default.txt");
  const std::size_t copy = text.find("原稿へコピー");
  ASSERT_NE(copy, std::string::npos);
  // Cuts from the command's name up to the next full stop, so a match elsewhere in the note
  // doesn't count. If there is no full stop, substr clamps the huge length and takes the rest of
  // the note.
  const std::string sentence = text.substr(copy, text.find("。", copy) - copy);
  EXPECT_NE(sentence.find("カーソルの位置"), std::string::npos) << sentence;
  EXPECT_EQ(sentence.find("末尾"), std::string::npos) << sentence;
}

TEST(SampleNotebook, ShowsEveryKindOfLinkAndRelativePathsLeadToNotes) {
  std::set<std::string> kinds;
  bool absolute = false, upward = false;
  int relative = 0;
  for (const fs::path& note : Notes()) {
    const std::string text = ReadAll(note);
    for (const LinkSpan& span : ScanLinks(text, PathStyle::Posix)) {
      const std::string link = text.substr(span.begin, span.end - span.begin);
      // Recorded before the filter below, so that web and mail links count towards the kinds too.
      kinds.insert(std::string(KindName(span.kind)));
      if (span.kind != LinkKind::Path) continue;
      // An absolute path only has to occur; whether it exists depends on the machine, so it isn't
      // looked up.
      if (!Path::IsRelative(link, PathStyle::Posix)) {
        absolute = true;
        continue;
      }
      ++relative;
      upward = upward || link.starts_with("../");
      // Relative to the folder of the note it stands in, as the program opens it.
      const std::string target = Path::ResolveRelative(
          Path::GetDirectoryName(note.string(), PathStyle::Posix), link, PathStyle::Posix);
      EXPECT_TRUE(fs::exists(target)) << note << ": " << link;
      // Existing isn't enough: a link with too many ../ steps could reach a real file outside the
      // notebook.
      EXPECT_TRUE(Path::IsUnder(target, kNotebook.string(), false, PathStyle::Posix))
          << note << ": " << link;
    }
  }
  // Exact equality fails both when a kind is missing from the notes and when the scanner reports
  // one not listed here.
  EXPECT_EQ(kinds, (std::set<std::string>{"url", "path", "mail"}));
  EXPECT_TRUE(absolute) << "no absolute path example";
  EXPECT_TRUE(upward) << "no ../ path";
  EXPECT_GE(relative, 10);
}

}  // namespace

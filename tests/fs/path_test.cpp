/*
 * Pins what the path functions return for Windows and Posix style strings, and creates no file or
 * folder to do so. Tables of literal inputs and results come first, run through one shared loop
 * that names the failing row; smaller tests cover case folding, file URLs and climbing past the
 * top. The invariant tests then combine sample directories and names from one list and check that
 * the functions agree with each other, such as splitting undoing joining. Windows samples hold
 * Shift-JIS bytes and Posix samples hold UTF-8, so the style passed to a call must match the
 * encoding of its strings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fs/Path.h"

namespace {

// Passing the style explicitly lets both sets of rules be tested on whichever platform runs the
// tests. Only PathNative leaves the argument out and so depends on the platform.
constexpr PathStyle W = PathStyle::Windows;
constexpr PathStyle P = PathStyle::Posix;

// Shift-JIS kanji/katakana whose trail byte is 0x5C, the backslash.
const std::string kHyou = "\x95\x5C";  // 表
// These constants are joined to other text with + and not written inside longer literals, because
// a hex escape takes in each hex digit that follows: "\x5C" directly followed by b would be read
// as the single escape \x5Cb.
const std::string kSo = "\x83\x5C";    // ソ

// Turns a yes or no result into text, so that predicates can share a table with functions
// returning strings.
std::string B(bool b) { return b ? "true" : "false"; }

// The call is stored and not its result, so it runs inside RunTable's trace and a failure or
// exception there is reported with the row's description.
struct Row {
  std::string what;
  std::function<std::string()> call;
  std::string expected;
};

// Each row fails with EXPECT, so one wrong result doesn't hide the rows after it. The trace is
// needed because all failures would otherwise point at the same source line.
void RunTable(const std::vector<Row>& rows) {
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.call(), row.expected);
  }
}

TEST(PathWindows, EdgeCaseTable) {
  // Rebase takes the new last name and not a whole new path: old in C:\notes\old becomes new, and
  // what lay below it is carried over. IsRelative asks for an explicit current or parent prefix,
  // so a bare a.txt is not relative in this sense.
  RunTable({
      {"Combine dir + name", [] { return Path::Combine("C:\\notes", "a.txt", W); }, "C:\\notes\\a.txt"},
      {"Combine drive root", [] { return Path::Combine("C:\\", "a.txt", W); }, "C:\\a.txt"},
      {"Combine empty first", [] { return Path::Combine("", "a.txt", W); }, "a.txt"},
      {"Combine leading backslash wins", [] { return Path::Combine("C:\\notes", "\\x", W); }, "\\x"},
      {"Combine empty second", [] { return Path::Combine("C:\\notes", "", W); }, "C:\\notes\\"},
      {"Combine drive is appended", [] { return Path::Combine("D:\\a", "C:\\x", W); }, "D:\\a\\C:\\x"},
      {"GetDirectoryName drive root file", [] { return Path::GetDirectoryName("C:\\a.txt", W); }, "C:"},
      {"GetDirectoryName bare drive", [] { return Path::GetDirectoryName("C:", W); }, ""},
      {"GetDirectoryName trailing sep", [] { return Path::GetDirectoryName("C:\\a\\", W); }, "C:\\a"},
      {"GetFileName", [] { return Path::GetFileName("C:\\notes\\a.txt", W); }, "a.txt"},
      {"GetFileName trailing sep", [] { return Path::GetFileName("C:\\notes\\", W); }, ""},
      {"GetFileName bare drive", [] { return Path::GetFileName("C:", W); }, "C:"},
      {"GetExtension upper case", [] { return Path::GetExtension("memo.TXT", W); }, ".TXT"},
      {"upper-case TXT is no document",
       [] { return B(Path::IsDocumentExtension(Path::GetExtension("memo.TXT", W))); }, "false"},
      {"GetExtension space forgets", [] { return Path::GetExtension("a.b c", W); }, ""},
      {"GetExtension backslash forgets", [] { return Path::GetExtension("dir.x\\name", W); }, ""},
      {"GetExtension leading dot", [] { return Path::GetExtension(".txt", W); }, ".txt"},
      {"FromFileUrl", [] { return Path::FromFileUrl("file:///C:/notes/a.txt", W); }, "C:\\notes\\a.txt"},
      {"FromFileUrl capitals kept", [] { return Path::FromFileUrl("FILE:///C:/x", W); }, "FILE:\\\\\\C:\\x"},
      {"IsUnder ignoring case", [] { return B(Path::IsUnder("C:\\Notes\\A.txt", "c:\\notes", true, W)); }, "true"},
      {"IsUnder case counts", [] { return B(Path::IsUnder("C:\\Notes\\A.txt", "c:\\notes", false, W)); }, "false"},
      {"IsUnder prefix sibling", [] { return B(Path::IsUnder("C:\\notes2\\a", "C:\\notes", false, W)); }, "false"},
      {"IsUnder trailing sep dir", [] { return B(Path::IsUnder("C:\\a", "C:\\", false, W)); }, "false"},
      {"Rebase", [] { return Path::Rebase("C:\\notes\\old\\a.txt", "C:\\notes\\old", "new", W); },
       "C:\\notes\\new\\a.txt"},
      {"Rebase prefix sibling untouched",
       [] { return Path::Rebase("C:\\notes\\older\\a.txt", "C:\\notes\\old", "new", W); },
       "C:\\notes\\older\\a.txt"},
      {"MakeRelative same dir",
       [] { return Path::MakeRelative("C:\\notes\\sub\\a.txt", "C:\\notes\\sub", true, W); }, ".\\a.txt"},
      {"MakeRelative one up",
       [] { return Path::MakeRelative("C:\\notes\\b\\c.txt", "C:\\notes\\sub", true, W); }, "..\\b\\c.txt"},
      {"MakeRelative itself", [] { return Path::MakeRelative("C:\\notes\\sub", "C:\\notes\\sub", true, W); },
       ".\\"},
      {"ResolveRelative up", [] { return Path::ResolveRelative("C:\\notes\\sub", "..\\b\\c.txt", W); },
       "C:\\notes\\b\\c.txt"},
      {"ResolveRelative repeated current", [] { return Path::ResolveRelative("C:\\notes", ".\\.\\a.txt", W); },
       "C:\\notes\\a.txt"},
      {"IsRelative bare name", [] { return B(Path::IsRelative("a.txt", W)); }, "false"},
  });
}

// A Shift-JIS character may end in the same byte as the backslash, so separators have to be found
// by stepping over whole characters. A plain search for the byte would cut the kanji in half and
// take the folder for one that already ends in a separator, leaving Combine to join the name
// without one.
TEST(PathWindows, ShiftJisTrailBackslashIsNoSeparator) {
  // The real backslashes are at indexes 2 and 8; the kanji occupies 9 and 10, and its second byte
  // is the false one. LastSeparatorIndex must therefore give 8, not 10.
  const std::string folder = "C:\\notes\\" + kHyou;  // ends in the byte 0x5C
  // The lambdas capture folder by reference, which holds because RunTable calls them all before
  // this test returns.
  RunTable({
      {"LastSeparatorIndex skips trail", [&] { return std::to_string(Path::LastSeparatorIndex(folder, W)); },
       "8"},
      {"LastSeparatorIndex only trail", [&] { return std::to_string(Path::LastSeparatorIndex(kSo + kHyou, W)); },
       "-1"},
      {"EndsWithSeparator trail", [&] { return B(Path::EndsWithSeparator(folder, W)); }, "false"},
      {"EndsWithSeparator real", [&] { return B(Path::EndsWithSeparator(folder + "\\", W)); }, "true"},
      {"Combine inserts the backslash", [&] { return Path::Combine(folder, "a.txt", W); },
       folder + "\\a.txt"},
      {"GetDirectoryName not cut at trail", [&] { return Path::GetDirectoryName(folder + "\\a.txt", W); },
       folder},
      {"GetDirectoryName of the folder", [&] { return Path::GetDirectoryName(folder, W); }, "C:\\notes"},
      {"GetDirectoryName of a name", [&] { return Path::GetDirectoryName(kSo, W); }, ""},
      {"GetFileName ending in trail", [&] { return Path::GetFileName(folder, W); }, kHyou},
      {"GetFileName katakana", [&] { return Path::GetFileName("C:\\" + kSo + "\\" + kSo + "x.txt", W); },
       kSo + "x.txt"},
      {"GetExtension across trail", [&] { return Path::GetExtension("a." + kSo + "b", W); }, "." + kSo + "b"},
      {"FromFileUrl keeps trail", [&] { return Path::FromFileUrl("file:///C:/" + kHyou + "/a", W); },
       "C:\\" + kHyou + "\\a"},
      {"IsUnder", [&] { return B(Path::IsUnder(folder + "\\a.txt", folder, false, W)); }, "true"},
      {"MakeRelative", [&] { return Path::MakeRelative(folder + "\\a.txt", folder + "\\" + kSo, true, W); },
       "..\\a.txt"},
      {"ResolveRelative", [&] { return Path::ResolveRelative(folder + "\\" + kSo, "..\\a.txt", W); },
       folder + "\\a.txt"},
  });
}

TEST(PathWindows, ToLowerAndEqualsFoldTwoByteCapitals) {
  // In each pair only the trail byte changes, but by different amounts: 0x21 for the Latin letter,
  // 0x20 for the Greek one and 0x31 for the Cyrillic one. Adding the ASCII step of 0x20 to trail
  // bytes would thus give wrong letters.
  const std::string fullA = "\x82\x60", fulla = "\x82\x81";    // Ａ ａ
  const std::string alpha = "\x83\x9F", alphaSmall = "\x83\xBF";  // Α α
  const std::string ya = "\x84\x60", yaSmall = "\x84\x91";        // Я я
  EXPECT_EQ(Path::ToLower("C:\\" + fullA + alpha + ya, W), "c:\\" + fulla + alphaSmall + yaSmall);
  EXPECT_TRUE(Path::Equals("C:\\" + fullA + "\\" + ya, "c:\\" + fulla + "\\" + yaSmall, true, W));
  // With case counting, the two-byte capital and small letter are as different as A and a.
  EXPECT_FALSE(Path::Equals("C:\\" + fullA, "C:\\" + fulla, false, W));
  EXPECT_TRUE(Path::IsUnder("C:\\" + alpha + "\\x", "C:\\" + alphaSmall, true, W));
  // Equality compares the forms left after the URL prefix is dropped and slashes are turned, so a
  // URL and a plain path match even when case counts.
  EXPECT_TRUE(Path::Equals("file:///C:/notes/a.txt", "C:\\notes\\a.txt", false, W));
  EXPECT_FALSE(Path::Equals("file://C:/notes", "C:\\notes", false, W)) << "only file:/// is dropped";
}

TEST(PathWindows, FileUrlsAreReadAsPaths) {
  EXPECT_TRUE(Path::IsUnder("file:///C:/notes/a.txt", "C:\\notes", false, W));
  // The prefix is all there is here, so nothing remains. Posix style keeps the last slash of the
  // same input and gives the root.
  EXPECT_EQ(Path::FromFileUrl("file:///", W), "");
  // Two slashes are not the prefix that gets dropped, yet the slashes are still turned into
  // backslashes, so the text comes back changed although nothing was removed.
  EXPECT_EQ(Path::FromFileUrl("file://C:/x", W), "file:\\\\C:\\x");
  EXPECT_EQ(Path::FromFileUrl("file:///C:/a%20b", W), "C:\\a%20b") << "escapes stay";
  // The base may be a URL, and the result is then a plain path. The relative part gets no such
  // treatment, as the next check shows.
  EXPECT_EQ(Path::ResolveRelative("file:///C:/notes/sub", "..\\a.txt", W), "C:\\notes\\a.txt");
  EXPECT_EQ(Path::ResolveRelative("C:\\notes", "../a.txt", W), "C:\\notes\\../a.txt")
      << "slashes in the relative part are not prefixes";
  EXPECT_EQ(Path::MakeRelative("file:///C:/notes/b/c.txt", "C:\\notes\\sub", true, W), "..\\b\\c.txt");
}

// A path or old path given as a file URL is cut at the place IsUnder matched,
// not at the raw length of oldPath.
TEST(PathWindows, RebaseAndMakeRelativeMeasureUrlFreeForms) {
  // The old path is 12 characters long. Cutting the raw URL there would leave otes/old/a.txt,
  // because its first 8 characters are the prefix.
  const std::string rebased = Path::Rebase("file:///C:/notes/old/a.txt", "C:\\notes\\old", "new", W);
  // Compared with Equals and not as text, so this check accepts a result in URL form as well as in
  // path form.
  EXPECT_TRUE(Path::Equals(rebased, "C:\\notes\\new\\a.txt", false, W)) << rebased;
  // The opposite case: the old path is 20 characters as a URL but 12 as a path, while the whole
  // target has only 18. A cut at the raw length would run past its end.
  EXPECT_EQ(Path::Rebase("C:\\notes\\old\\a.txt", "file:///C:/notes/old", "new", W), "C:\\notes\\new\\a.txt");
  EXPECT_EQ(Path::MakeRelative("C:\\notes\\b\\c.txt", "file:///C:/notes/sub", true, W), "..\\b\\c.txt");
}

TEST(PathWindows, RebaseKeepsLettersOfTheRest) {
  // Windows style matches the old path ignoring case. The part up to the new name is spelled as in
  // the old path, hence the small c:\notes, while Sub\A.txt keeps the letters of the path being
  // rebased.
  EXPECT_EQ(Path::Rebase("C:\\Notes\\OLD\\Sub\\A.txt", "c:\\notes\\old", "new", W), "c:\\notes\\new\\Sub\\A.txt");
  EXPECT_EQ(Path::Rebase("C:\\notes\\old", "C:\\notes\\old", "new", W), "C:\\notes\\new");
}

// When no directory on the way up from the base holds the target, the target comes back exactly as
// given, even in URL form. Callers can't take the result to be relative without asking IsRelative.
TEST(PathWindows, MakeRelativeWithoutCommonAncestorReturnsTarget) {
  EXPECT_EQ(Path::MakeRelative("D:\\x\\a.txt", "C:\\notes\\sub", true, W), "D:\\x\\a.txt");
  EXPECT_EQ(Path::MakeRelative("file:///D:/x/a.txt", "C:\\notes", true, W), "file:///D:/x/a.txt");
  EXPECT_EQ(Path::MakeRelative("a.txt", "C:\\notes", true, W), "a.txt");
  EXPECT_EQ(Path::MakeRelative("a.txt", "", true, W), "a.txt");
  // The empty directory contains paths that begin with a backslash.
  EXPECT_EQ(Path::MakeRelative("\\x", "C:\\a", true, W), "..\\..\\x");
}

TEST(PathWindows, GetFileNameByTheShellRule) {
  // A colon ends the drive part only when something follows it; the bare C: in the table above is
  // returned whole.
  EXPECT_EQ(Path::GetFileName("C:a.txt", W), "a.txt");
  // A forward slash separates here even in Windows style, unlike in the prefixes that IsRelative
  // and ResolveRelative accept.
  EXPECT_EQ(Path::GetFileName("C:\\notes/a.txt", W), "a.txt");
  EXPECT_EQ(Path::GetFileName("C:\\notes\\\\", W), "");
  EXPECT_EQ(Path::GetFileName("", W), "");
  EXPECT_EQ(Path::GetFileName("a.txt", W), "a.txt");
}

TEST(PathWindows, SmallOperations) {
  EXPECT_EQ(Path::LastSeparatorIndex("", W), -1);
  EXPECT_FALSE(Path::EndsWithSeparator("", W));
  EXPECT_TRUE(Path::StartsWith("abc", ""));
  EXPECT_FALSE(Path::StartsWith("ab", "abc"));
  EXPECT_FALSE(Path::StartsWith("Abc", "ab"));
  // Only the style's own separator makes a current or parent prefix, so ./a is not relative under
  // Windows rules.
  EXPECT_TRUE(Path::IsRelative(".\\a", W));
  EXPECT_TRUE(Path::IsRelative("..\\a", W));
  EXPECT_FALSE(Path::IsRelative("./a", W));
  EXPECT_EQ(Path::DocumentExtension(), ".txt");
  EXPECT_TRUE(Path::IsDocumentExtension(".txt"));
  EXPECT_FALSE(Path::IsDocumentExtension("txt"));
  // The empty directory holds itself and whatever begins with a separator, but no bare name.
  // Climbing loops end at this directory in Windows style, so the rule decides what counts as
  // related at the very top.
  EXPECT_TRUE(Path::IsUnder("", "", false, W));
  EXPECT_TRUE(Path::IsUnder("\\x", "", false, W));
  EXPECT_FALSE(Path::IsUnder("x", "", false, W));
  EXPECT_TRUE(Path::IsUnder("C:\\", "C:\\", false, W)) << "a dir with a trailing separator holds itself";
  // The first step up gives C:, the second the empty string, and the third has nowhere to go and
  // stays there. Joining b to the empty directory yields b alone.
  EXPECT_EQ(Path::ResolveRelative("C:\\a", "..\\..\\..\\b", W), "b") << "climbing past the top leaves rest";
}

// The root behaves unlike C: in the Windows table: it is its own parent, keeps its slash and holds
// every absolute path. Climbing past it therefore stays absolute, so ../../b from /a gives /b.
// Backslash and colon are ordinary characters in names.
TEST(PathPosix, EdgeCaseTable) {
  // Rebase has no case argument and follows the style: here plan.txt and Plan.txt are two notes,
  // so renaming one must leave the other's path alone. MakeRelative takes the choice from its
  // caller, and when ignoring case it still returns the target's own letters.
  RunTable({
      {"Combine dir + name", [] { return Path::Combine("/notes", "a.txt", P); }, "/notes/a.txt"},
      {"Combine root", [] { return Path::Combine("/", "a.txt", P); }, "/a.txt"},
      {"Combine empty first", [] { return Path::Combine("", "a.txt", P); }, "a.txt"},
      {"Combine absolute second wins", [] { return Path::Combine("/notes", "/x", P); }, "/x"},
      {"Combine empty second", [] { return Path::Combine("/notes", "", P); }, "/notes/"},
      {"Combine no drives", [] { return Path::Combine("/a", "C:/x", P); }, "/a/C:/x"},
      {"Combine backslash is a character", [] { return Path::Combine("/a", "\\x", P); }, "/a/\\x"},
      {"GetDirectoryName top-level file", [] { return Path::GetDirectoryName("/a.txt", P); }, "/"},
      {"GetDirectoryName root", [] { return Path::GetDirectoryName("/", P); }, "/"},
      {"GetDirectoryName trailing sep", [] { return Path::GetDirectoryName("/a/", P); }, "/a"},
      {"GetDirectoryName bare name", [] { return Path::GetDirectoryName("a.txt", P); }, ""},
      {"GetDirectoryName UTF-8", [] { return Path::GetDirectoryName("/notes/メモ/a.txt", P); }, "/notes/メモ"},
      {"GetDirectoryName backslash", [] { return Path::GetDirectoryName("/n/a\\b", P); }, "/n"},
      {"GetFileName", [] { return Path::GetFileName("/notes/a.txt", P); }, "a.txt"},
      {"GetFileName trailing sep", [] { return Path::GetFileName("/notes/", P); }, ""},
      {"GetFileName root", [] { return Path::GetFileName("/", P); }, ""},
      {"GetFileName colon is a character", [] { return Path::GetFileName("/n/a:b", P); }, "a:b"},
      {"GetFileName drive-like name", [] { return Path::GetFileName("C:", P); }, "C:"},
      {"GetFileName backslash is a character", [] { return Path::GetFileName("/n/a\\b", P); }, "a\\b"},
      {"GetFileName UTF-8", [] { return Path::GetFileName("/notes/表ソ.txt", P); }, "表ソ.txt"},
      {"GetExtension upper case", [] { return Path::GetExtension("memo.TXT", P); }, ".TXT"},
      {"GetExtension space forgets", [] { return Path::GetExtension("a.b c", P); }, ""},
      {"GetExtension space before the dot", [] { return Path::GetExtension("my notes.txt", P); }, ".txt"},
      {"GetExtension slash forgets", [] { return Path::GetExtension("dir.x/name", P); }, ""},
      {"GetExtension backslash does not", [] { return Path::GetExtension("dir.x\\name", P); }, ".x\\name"},
      {"GetExtension hidden file", [] { return Path::GetExtension(".txt", P); }, ".txt"},
      {"GetExtension UTF-8", [] { return Path::GetExtension("/メモ.d/表.txt", P); }, ".txt"},
      // A broken sequence: its lead byte stands alone and the ASCII after it counts.
      {"GetDirectoryName after a broken sequence", [] { return Path::GetDirectoryName("/a\xE3/b", P); }, "/a\xE3"},
      {"GetExtension after a broken sequence", [] { return Path::GetExtension("a\xE3.txt", P); }, ".txt"},
      {"GetExtension none", [] { return Path::GetExtension("/a.d/name", P); }, ""},
      {"FromFileUrl", [] { return Path::FromFileUrl("file:///home/a/b.txt", P); }, "/home/a/b.txt"},
      {"FromFileUrl root", [] { return Path::FromFileUrl("file:///", P); }, "/"},
      {"FromFileUrl capitals kept", [] { return Path::FromFileUrl("FILE:///x", P); }, "FILE:///x"},
      {"FromFileUrl host kept", [] { return Path::FromFileUrl("file://host/x", P); }, "file://host/x"},
      {"FromFileUrl backslash kept", [] { return Path::FromFileUrl("/a\\b", P); }, "/a\\b"},
      {"IsUnder ignoring case", [] { return B(Path::IsUnder("/Notes/A.txt", "/notes", true, P)); }, "true"},
      {"IsUnder case counts", [] { return B(Path::IsUnder("/Notes/A.txt", "/notes", false, P)); }, "false"},
      {"IsUnder prefix sibling", [] { return B(Path::IsUnder("/notes2/a", "/notes", false, P)); }, "false"},
      {"IsUnder root holds absolute", [] { return B(Path::IsUnder("/a", "/", false, P)); }, "true"},
      {"IsUnder root not relative", [] { return B(Path::IsUnder("a", "/", false, P)); }, "false"},
      {"IsUnder trailing sep dir", [] { return B(Path::IsUnder("/notes/a", "/notes/", false, P)); }, "false"},
      {"IsUnder file URL", [] { return B(Path::IsUnder("file:///notes/a", "/notes", false, P)); }, "true"},
      {"Rebase", [] { return Path::Rebase("/notes/old/a.txt", "/notes/old", "new", P); }, "/notes/new/a.txt"},
      {"Rebase prefix sibling untouched", [] { return Path::Rebase("/notes/older/a.txt", "/notes/old", "new", P); },
       "/notes/older/a.txt"},
      {"Rebase top-level", [] { return Path::Rebase("/old/a.txt", "/old", "new", P); }, "/new/a.txt"},
      {"Rebase root cannot be renamed", [] { return Path::Rebase("/x/a", "/", "new", P); }, "/x/a"},
      {"Rebase another case is another note",
       [] { return Path::Rebase("/notes/plan.txt", "/notes/Plan.txt", "new.txt", P); }, "/notes/plan.txt"},
      {"Rebase another case is another folder",
       [] { return Path::Rebase("/notes/Old/a.txt", "/notes/old", "new", P); }, "/notes/Old/a.txt"},
      {"MakeRelative same dir", [] { return Path::MakeRelative("/notes/sub/a.txt", "/notes/sub", true, P); },
       "./a.txt"},
      {"MakeRelative one up", [] { return Path::MakeRelative("/notes/b/c.txt", "/notes/sub", true, P); },
       "../b/c.txt"},
      {"MakeRelative itself", [] { return Path::MakeRelative("/notes/sub", "/notes/sub", true, P); }, "./"},
      {"MakeRelative up to the root", [] { return Path::MakeRelative("/x/y", "/a/b", true, P); }, "../../x/y"},
      {"MakeRelative file URL", [] { return Path::MakeRelative("file:///notes/b/c.txt", "/notes/sub", true, P); },
       "../b/c.txt"},
      {"MakeRelative keeps target letters", [] { return Path::MakeRelative("/Notes/B.txt", "/notes/sub", true, P); },
       "../B.txt"},
      {"MakeRelative no ancestor", [] { return Path::MakeRelative("x/y", "/a/b", true, P); }, "x/y"},
      {"ResolveRelative up", [] { return Path::ResolveRelative("/notes/sub", "../b/c.txt", P); }, "/notes/b/c.txt"},
      {"ResolveRelative repeated current", [] { return Path::ResolveRelative("/notes", "././a.txt", P); },
       "/notes/a.txt"},
      {"ResolveRelative past the root", [] { return Path::ResolveRelative("/a", "../../b", P); }, "/b"},
      {"ResolveRelative backslash prefix", [] { return Path::ResolveRelative("/notes", ".\\a.txt", P); },
       "/notes/.\\a.txt"},
      {"ResolveRelative file URL base", [] { return Path::ResolveRelative("file:///notes", "./a.txt", P); },
       "/notes/a.txt"},
      {"IsRelative bare name", [] { return B(Path::IsRelative("a.txt", P)); }, "false"},
      {"IsRelative current", [] { return B(Path::IsRelative("./a.txt", P)); }, "true"},
      {"IsRelative parent", [] { return B(Path::IsRelative("../a.txt", P)); }, "true"},
      {"IsRelative backslash", [] { return B(Path::IsRelative(".\\a.txt", P)); }, "false"},
      {"ToLower UTF-8", [] { return Path::ToLower("/Ｎotes/ÄΣЖ", P); }, "/ｎotes/äσж"},
      {"Equals ignoring case", [] { return B(Path::Equals("file:///Ｎ/Ä", "/ｎ/ä", true, P)); }, "true"},
  });
}

// These calls leave out the style to check the default argument. The checks are compiled for
// non-Windows platforms only, where that default is Posix.
TEST(PathNative, IsPosixOnLinux) {
#ifndef _WIN32
  EXPECT_EQ(Path::kNative, PathStyle::Posix);
  EXPECT_EQ(Path::Combine("/notes", "a.txt"), "/notes/a.txt");
  EXPECT_EQ(Path::GetDirectoryName("/notes/a.txt"), "/notes");
#endif
}

struct StyleCase {
  PathStyle style;
  // A trailing separator would break the round trip, since the parent of a joined path is returned
  // without one.
  std::vector<std::string> dirs;    // no trailing separator
  // At least three names are needed, because a later test uses the second and third as folder
  // names. None may be "old" in any case, or the path meant to lie outside the renamed folder
  // would be inside it. Windows names must also avoid colon and slash, at which GetFileName
  // splits.
  std::vector<std::string> names;   // plain names, no separator
};

// The Windows lists place the 0x5C trail byte at the end of a directory, at the end of a name, and
// in the middle of both. The Posix lists include a:b and a\b, which Windows rules would split but
// which are single names here.
std::vector<StyleCase> Styles() {
  return {
      {W,
       {"", "C:", "C:\\notes", "C:\\notes\\" + kHyou, "C:\\" + kSo + "\\sub", "\\\\server\\share", "rel\\dir"},
       {"a.txt", kHyou, kSo + ".txt", "x" + kHyou + "y", "name with space", "v1.2"}},
      {P,
       {"", "/notes", "/home/u/メモ", "/a/表", "/a\\b", "rel/dir"},
       {"a.txt", "表", "ソ.txt", "a:b", "a\\b", "name with space"}},
  };
}

// Joining must lose nothing, including for the empty directory, where the joined path is just the
// name and its parent is empty again.
TEST(PathInvariants, CombineThenSplitGivesBackTheParts) {
  for (const auto& sc : Styles()) {
    for (const auto& d : sc.dirs) {
      for (const auto& n : sc.names) {
        SCOPED_TRACE(d + " | " + n);
        const std::string full = Path::Combine(d, n, sc.style);
        EXPECT_EQ(Path::GetDirectoryName(full, sc.style), d);
        EXPECT_EQ(Path::GetFileName(full, sc.style), n);
        EXPECT_FALSE(Path::EndsWithSeparator(full, sc.style));
        // The empty directory holds only paths that begin with a separator.
        EXPECT_EQ(Path::IsUnder(full, d, false, sc.style), !d.empty());
        // A path counts as under itself, which is what lets Rebase rename the folder as well as
        // its contents.
        EXPECT_TRUE(Path::IsUnder(full, full, false, sc.style));
        EXPECT_EQ(Path::ResolveRelative(d, std::string(pathstyle::CurrentDirPrefix(sc.style)) + n, sc.style),
                  full);
      }
    }
  }
}

TEST(PathInvariants, PrefixSiblingsAreNotUnder) {
  for (const auto& sc : Styles()) {
    for (const auto& d : sc.dirs) {
      if (d.empty()) continue;
      for (const auto& n : sc.names) {
        SCOPED_TRACE(d + " | " + n);
        const std::string dir = Path::Combine(d, n, sc.style);
        // The sibling has the whole of dir as its prefix, as with /notes/a.txt and /notes/a.txt2.
        // For names ending in the kanji, the byte before the 2 is 0x5C, and it must not pass for
        // the separator that would make the sibling a child.
        const std::string sibling = dir + "2";
        const std::string inSibling = Path::Combine(sibling, "x.txt", sc.style);
        for (bool ignoreCase : {false, true}) {
          EXPECT_FALSE(Path::IsUnder(sibling, dir, ignoreCase, sc.style));
          EXPECT_FALSE(Path::IsUnder(inSibling, dir, ignoreCase, sc.style));
          EXPECT_EQ(Path::Rebase(inSibling, dir, "new", sc.style), inSibling);
        }
      }
    }
  }
}

TEST(PathInvariants, RebaseAgreesWithIsUnder) {
  for (const auto& sc : Styles()) {
    for (const auto& d : sc.dirs) {
      for (const auto& n : sc.names) {
        SCOPED_TRACE(d + " | " + n);
        const std::string oldDir = Path::Combine(d, "old", sc.style);
        const std::string newDir = Path::Combine(d, "new", sc.style);
        // Two levels below the renamed folder, so the check covers a rest that has separators of
        // its own.
        const std::string inside = Path::Combine(Path::Combine(oldDir, "sub", sc.style), n, sc.style);
        const std::string rebased = Path::Rebase(inside, oldDir, "new", sc.style);
        EXPECT_EQ(rebased, Path::Combine(Path::Combine(newDir, "sub", sc.style), n, sc.style));
        EXPECT_TRUE(Path::IsUnder(rebased, newDir, false, sc.style));
        // The new path must have left the old folder completely, so rebasing it again from oldDir
        // would find nothing to change.
        EXPECT_FALSE(Path::IsUnder(rebased, oldDir, false, sc.style));
        EXPECT_EQ(Path::Rebase(oldDir, oldDir, "new", sc.style), newDir);
        // Outside oldDir nothing changes.
        const std::string outside = Path::Combine(d, n, sc.style);
        // A precondition on the sample data and not a check of Rebase: if this path were inside
        // oldDir, expecting it unchanged would be meaningless. Case is ignored because Windows
        // style Rebase ignores it too.
        ASSERT_FALSE(Path::IsUnder(outside, oldDir, true, sc.style));
        EXPECT_EQ(Path::Rebase(outside, oldDir, "new", sc.style), outside);
      }
    }
  }
}

TEST(PathInvariants, ResolveRelativeUndoesMakeRelative) {
  for (const auto& sc : Styles()) {
    const char sep = pathstyle::Separator(sc.style);
    // The separator is appended before each part, so the Posix chain has to start from the empty
    // string: starting from / would give //notes.
    const std::string top = sc.style == W ? std::string("C:") : std::string();
    const std::vector<std::string> parts = {"notes", "sub", sc.names[1], sc.names[2], "deep"};
    // Absolute directories along one chain, and targets branching off each.
    std::vector<std::string> chain;
    std::string dir = top;
    for (const auto& part : parts) {
      dir += sep;
      dir += part;
      chain.push_back(dir);
    }
    // Pairing each base with each ancestor puts targets below, beside and above the base. With
    // base /notes/sub and ancestor /notes, the target /notes/other/a.txt becomes ../other/a.txt;
    // with the two swapped, the target /notes/sub/other/a.txt becomes ./sub/other/a.txt.
    for (const auto& base : chain) {
      for (const auto& ancestor : chain) {
        for (const auto& n : sc.names) {
          const std::string target = Path::Combine(Path::Combine(ancestor, "other", sc.style), n, sc.style);
          SCOPED_TRACE(base + " -> " + target);
          for (bool ignoreCase : {false, true}) {
            const std::string rel = Path::MakeRelative(target, base, ignoreCase, sc.style);
            // All targets share the chain's top with the base, so MakeRelative always finds a
            // common directory here and may not fall back to returning the target unchanged.
            EXPECT_TRUE(Path::IsRelative(rel, sc.style)) << rel;
            EXPECT_EQ(Path::ResolveRelative(base, rel, sc.style), target);
          }
        }
      }
      // The directory itself and a path directly in the top directory.
      EXPECT_EQ(Path::ResolveRelative(base, Path::MakeRelative(base, base, false, sc.style), sc.style),
                Path::Combine(base, "", sc.style));
      // Posix needs / here and not the empty top used for the chain, since joining the empty
      // directory with x.txt gives a bare name. From the deepest base this takes five steps up.
      const std::string atTop = Path::Combine(sc.style == W ? std::string("C:") : std::string("/"), "x.txt",
                                              sc.style);
      EXPECT_EQ(Path::ResolveRelative(base, Path::MakeRelative(atTop, base, false, sc.style), sc.style), atTop);
    }
  }
}

TEST(PathInvariants, MakeRelativeReadsADoubledSeparatorAsOne) {
  // The rest below the common directory must stay relative, else it names a
  // file at the top ("/y") instead of the target.
  struct Case {
    PathStyle style;
    const char* target;
    const char* base;
    const char* relative;
    // Kept apart from target because this round trip is not exact: the run of separators is
    // reduced to one, so /x//y comes back as /x/y.
    const char* resolved;
  };
  // The rows differ in where the run sits: after a shared parent, directly below the base, three
  // separators long, and right at the root, where the common directory already ends in a slash.
  for (const Case& c : std::vector<Case>{
           {P, "/x//y", "/x/c", "../y", "/x/y"},
           {P, "/x//y", "/x", "./y", "/x/y"},
           {P, "/x///y/z", "/x/c", "../y/z", "/x/y/z"},
           {P, "//y", "/c", "../y", "/y"},
           {W, "C:\\x\\\\y", "C:\\x\\c", "..\\y", "C:\\x\\y"},
           {W, "C:\\x\\\\y", "C:\\x", ".\\y", "C:\\x\\y"},
       }) {
    SCOPED_TRACE(std::string(c.base) + " -> " + c.target);
    const std::string rel = Path::MakeRelative(c.target, c.base, false, c.style);
    EXPECT_EQ(rel, c.relative);
    EXPECT_EQ(Path::ResolveRelative(c.base, rel, c.style), c.resolved);
  }
}

TEST(PathInvariants, MakeRelativeEndsForUnrelatedTargets) {
  for (const auto& sc : Styles()) {
    for (const auto& d : sc.dirs) {
      for (const std::string target : {"rel-target", "Z:\\elsewhere", "file://host/x"}) {
        SCOPED_TRACE(d + " -> " + target);
        if (Path::IsUnder(target, "", false, sc.style)) continue;
        bool related = false;
        // Climbs by the same steps as MakeRelative has to consider, from d itself to the directory
        // that is its own parent: C:\notes, C:, then the empty string, or /notes, then /. Case is
        // ignored to match the call below.
        for (std::string up = d;; up = Path::GetDirectoryName(up, sc.style)) {
          related = related || Path::IsUnder(target, up, true, sc.style);
          // Tested after the IsUnder check, so the topmost directory is examined too before the
          // loop ends. Waiting for an empty string instead would never end in Posix style, where
          // the parent of / is /.
          if (Path::GetDirectoryName(up, sc.style) == up) break;
        }
        if (related) continue;
        // Reached only for pairs with no common directory. Besides the returned text, this shows
        // that the search stops at the top, since a climb without an end would hang here.
        EXPECT_EQ(Path::MakeRelative(target, d, true, sc.style), target);
      }
    }
  }
}

}  // namespace

/*
 * Checks how settings made of [section] headers and key=value lines are read and written, using
 * real files in a scratch directory. The read tests plant exact bytes and compare what comes back.
 * The write tests call the writer and then compare the whole file, or its inode, mode and time,
 * since the lines left alone matter as much as the changed one. Each test makes its own TempDir,
 * so nothing carries over between tests, but within a test later calls work on the file that
 * earlier calls left.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/Profile.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

using Profile::GetPrivateProfileInt;
using Profile::GetPrivateProfileString;
using Profile::WritePrivateProfileString;

namespace {

// The default stands in at three levels: no file, no section, no key. Reading Left=5 last proves
// that this file does parse, so the 250 and 800 before it come from the lookup and not from a
// failed open.
TEST(ProfileRead, MissingFileSectionOrKeyGivesTheDefault) {
  TempDir dir;
  const std::string missing = dir / "none.qli";
  EXPECT_EQ(GetPrivateProfileInt("Main Window", "Width", 800, missing), 800);
  EXPECT_EQ(GetPrivateProfileString("Link", "Show", "", 6, missing), "");
  EXPECT_EQ(GetPrivateProfileString("Directory", "Selected", "/root", 260, missing), "/root");

  const std::string file = dir.Write("s.qli", "[Main Window]\nLeft=5\n");
  EXPECT_EQ(GetPrivateProfileInt("Tree Window", "Width", 250, file), 250);
  EXPECT_EQ(GetPrivateProfileInt("Main Window", "Width", 800, file), 800);
  EXPECT_EQ(GetPrivateProfileInt("Main Window", "Left", 0, file), 5);
}

// The default covers an absent key, not a blank one, so a stored empty value comes back as empty
// instead of turning into /root.
TEST(ProfileRead, EmptyValueIsNotMissing) {
  TempDir dir;
  const std::string file = dir.Write("s.qli", "[Directory]\nSelected=\n");
  EXPECT_EQ(GetPrivateProfileString("Directory", "Selected", "/root", 260, file), "");
}

// Blanks are trimmed inside the brackets and around key and value, and the carriage return stays
// out of the value. A size of 6 just fits True, so the quotes must come off before the cut;
// cutting first would keep the opening quote.
TEST(ProfileRead, SectionsAndKeysIgnoreAsciiCaseAndSurroundingSpace) {
  TempDir dir;
  const std::string file =
      dir.Write("s.qli", "[ main window ]\r\n  WIDTH  =  640  \r\n[Link]\r\nShow= \"True\" \r\n");
  EXPECT_EQ(GetPrivateProfileInt("Main Window", "width", 0, file), 640);
  EXPECT_EQ(GetPrivateProfileString("MAIN WINDOW", "Width", "", 32, file), "640");
  EXPECT_EQ(GetPrivateProfileString("link", "show", "", 6, file), "True");  // quotes removed
}

// An empty section name does not reach the lines above the first header. A line without an equals
// sign defines no key, and a comment line cannot be addressed as one, even by its literal text
// ;Height.
TEST(ProfileRead, KeysBeforeAnySectionAndCommentsAreNotFound) {
  TempDir dir;
  const std::string file = dir.Write("s.qli", "Width=1\n[Main Window]\n;Height=2\nHeight\n");
  EXPECT_EQ(GetPrivateProfileInt("", "Width", -1, file), -1);
  EXPECT_EQ(GetPrivateProfileInt("Main Window", "Width", -1, file), -1);
  EXPECT_EQ(GetPrivateProfileInt("Main Window", "Height", -1, file), -1);
  EXPECT_EQ(GetPrivateProfileInt("Main Window", ";Height", -1, file), -1);
}

// The size counts a terminating byte, as for a C buffer: 6 returns five bytes of TrueTrue, while 1
// and 0 both leave room for nothing.
TEST(ProfileRead, ValueIsCutToTheBufferWithoutSplittingACharacter) {
  TempDir dir;
  const std::string file =
      dir.Write("s.qli", "[Link]\nShow=TrueTrue\n[Font]\nFaceName=ＭＳ Ｐゴシック\n");
  EXPECT_EQ(GetPrivateProfileString("Link", "Show", "", 6, file), "TrueT");
  EXPECT_EQ(GetPrivateProfileString("Link", "Show", "", 1, file), "");
  EXPECT_EQ(GetPrivateProfileString("Link", "Show", "", 0, file), "");
  // "ＭＳ Ｐゴシック": 3+3+1+3+3+3+3 = 19 bytes. A 9-byte buffer holds 8 bytes:
  // "ＭＳ " is 7, the next character would end at 10.
  EXPECT_EQ(GetPrivateProfileString("Font", "FaceName", "", 9, file), "ＭＳ ");
  // Ten bytes are available and 3+3+1+3 uses exactly ten, so the fourth character stays whole.
  EXPECT_EQ(GetPrivateProfileString("Font", "FaceName", "", 11, file), "ＭＳ Ｐ");
  EXPECT_EQ(GetPrivateProfileString("Font", "FaceName", "", 32, file), "ＭＳ Ｐゴシック");
  // The default is cut the same way.
  EXPECT_EQ(GetPrivateProfileString("Font", "None", "abcdef", 4, file), "abc");
}

TEST(ProfileRead, IntegersWrittenByHand) {
  struct Case {
    const char* value;
    int read;
  };
  // Parsing takes an optional sign, then decimal digits or 0x with hex digits, and stops at the
  // first character that does not fit: 1e3 gives 1, and "- 3" gives 0 because a space follows the
  // sign. Numbers outside int are clamped, not wrapped.
  const Case cases[] = {
      {"12", 12},           {"+12", 12},          {"-3", -3},
      {"0x1F", 31},         {"0X1f", 31},         {"-0x10", -16},
      {"12abc", 12},        {"7 ", 7},            {"  7 ", 7},
      {"abc", 0},           {"", 0},              {"- 3", 0},
      {"0x", 0},            {"0xg", 0},           {"1e3", 1},
      {"3.9", 3},           {"\"5\"", 5},         {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
      {"0xFFFFFFFFFF", INT_MAX},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string file = dir.Write("s.qli", std::string("[S]\nK=") + c.value + "\n");
    // The default -7 is in no row, so the 0 for abc or for an empty value shows that a present key
    // without digits does not fall back to the default.
    EXPECT_EQ(GetPrivateProfileInt("S", "K", -7, file), c.read) << "value \"" << c.value << "\"";
  }
}

// Sections are appended in the order of their first write, and a later key joins its existing
// section. A file created this way uses plain newlines and has no blank line between sections.
TEST(ProfileWrite, CreatesFileAndSectionsInOrder) {
  TempDir dir;
  const std::string file = dir / "Quillery.qli";
  ASSERT_TRUE(WritePrivateProfileString("Main Window", "Left", "120", file));
  ASSERT_TRUE(WritePrivateProfileString("Main Window", "Top", "-80", file));
  ASSERT_TRUE(WritePrivateProfileString("Directory", "Selected", "/notes/日記/May.txt", file));
  ASSERT_TRUE(WritePrivateProfileString("Link", "Show", "False", file));
  EXPECT_EQ(TempDir::Read(file),
            "[Main Window]\nLeft=120\nTop=-80\n[Directory]\nSelected=/notes/日記/May.txt\n"
            "[Link]\nShow=False\n");
  EXPECT_EQ(GetPrivateProfileInt("Main Window", "Top", 0, file), -80);
  EXPECT_EQ(GetPrivateProfileString("Directory", "Selected", "", 260, file),
            "/notes/日記/May.txt");
}

// Only the matched line is rebuilt. It keeps the file's spelling Left although the caller passed
// LEFT, loses the blanks around the equals sign and keeps its CRLF. The unterminated last line
// gains no line end, because nothing is added after it.
TEST(ProfileWrite, KeepsOtherLinesCommentsAndLineEndsByteForByte) {
  TempDir dir;
  const std::string original =
      "; written by hand\r\n"
      "junk before sections\n"
      "[Main Window]\r\n"
      "Left = 1\r\n"
      "  ; a comment\t\r\n"
      "odd line without equals\n"
      "\r\n"
      "[Link]\n"
      "Show=True";  // no final line end
  const std::string file = dir.Write("s.qli", original);
  ASSERT_TRUE(WritePrivateProfileString("main window", "LEFT", "2", file));
  EXPECT_EQ(TempDir::Read(file),
            "; written by hand\r\n"
            "junk before sections\n"
            "[Main Window]\r\n"
            "Left=2\r\n"
            "  ; a comment\t\r\n"
            "odd line without equals\n"
            "\r\n"
            "[Link]\n"
            "Show=True");
}

// In [A] the new key lands straight after x=1, ahead of the note and the blank line; in [B] it
// goes ahead of the trailing blank line. The new section [C] goes to the very end, after that
// blank line. Added lines use CRLF like the rest of this file.
TEST(ProfileWrite, NewKeyGoesAfterTheSectionsLastKeyBeforeTrailingBlankLines) {
  TempDir dir;
  const std::string file =
      dir.Write("s.qli", "[A]\r\nx=1\r\n; note\r\n\r\n[B]\r\ny=2\r\n\r\n");
  ASSERT_TRUE(WritePrivateProfileString("A", "z", "3", file));
  ASSERT_TRUE(WritePrivateProfileString("B", "w", "4", file));
  ASSERT_TRUE(WritePrivateProfileString("C", "v", "5", file));
  EXPECT_EQ(TempDir::Read(file),
            "[A]\r\nx=1\r\nz=3\r\n; note\r\n\r\n[B]\r\ny=2\r\nw=4\r\n\r\n[C]\r\nv=5\r\n");
}

// With no key to follow, the new one goes directly under its header. An unterminated last line
// must be ended first, or b=1 and c=2 would merge into one value.
TEST(ProfileWrite, NewKeyInAnEmptySectionAndAfterALastLineWithoutLineEnd) {
  TempDir dir;
  const std::string file = dir.Write("s.qli", "[A]\n[B]\nb=1");
  ASSERT_TRUE(WritePrivateProfileString("A", "a", "0", file));
  ASSERT_TRUE(WritePrivateProfileString("B", "c", "2", file));
  EXPECT_EQ(TempDir::Read(file), "[A]\na=0\n[B]\nb=1\nc=2\n");

  const std::string noEnd = dir.Write("t.qli", "[A]\na=0");
  ASSERT_TRUE(WritePrivateProfileString("New", "k", "v", noEnd));
  EXPECT_EQ(TempDir::Read(noEnd), "[A]\na=0\n[New]\nk=v\n");
}

TEST(ProfileWrite, MissingDirectoryFailsQuietly) {
  TempDir dir;
  const std::string missing = dir / "gone/Quillery.qli";
  EXPECT_FALSE(WritePrivateProfileString("Link", "Show", "True", missing));
  EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
  // A regular file in the middle of the path makes the open fail as well, and that file must keep
  // its content.
  const std::string notADirectory = dir.Write("plain", "x");
  EXPECT_FALSE(WritePrivateProfileString("Link", "Show", "True", notADirectory + "/s.qli"));
  EXPECT_EQ(TempDir::Read(notADirectory), "x");
}

TEST(ProfileWrite, ReadOnlyDirectoryFailsQuietly) {
  TempDir dir;
  const std::string locked = dir.MakeDir("locked");
  // Permission bits do not stop root, so the check goes through RunUnprivileged; as root the write
  // could succeed in spite of mode 0555.
  RunUnprivileged(dir.Path(), [&] {
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    EXPECT_FALSE(WritePrivateProfileString("Link", "Show", "True", locked + "/Quillery.qli"));
    ::chmod(locked.c_str(), 0755);
    EXPECT_TRUE(std::filesystem::is_empty(locked));
  });
}

TEST(ProfileWrite, ReplacesTheFileKeepingItsPermissionsAndNoTemporaryFile) {
  TempDir dir;
  const std::string file = dir.Write("s.qli", "[A]\na=1\n");
  // A file newly created under the common umask 022 would get 0644, so finding 0640 afterwards
  // shows that the mode was carried over to the replacement.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  struct stat before;
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  ASSERT_TRUE(WritePrivateProfileString("A", "a", "2", file));
  struct stat after;
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed over the old
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 1);
}

// A value that is there already leaves the file as it is, bytes and time: a
// notebook kept in git or synced shows no change for it. A changed value, or
// one stored in quotes that reads back otherwise, is written.
TEST(ProfileWrite, AValueAlreadyThereLeavesTheFileUntouched) {
  TempDir dir;
  const std::string original = "[Main Window]\r\nLeft = 120\r\n[Directory]\nSelected=\" /a \"\n";
  const std::string file = dir.Write("s.qli", original);
  // Access and modification time are both set far in the past, so even a rewrite within the same
  // second as the setup would show up as a changed time.
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), past, 0), 0);
  struct stat before;
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  // The comparison uses the value as a read returns it: "Left = 120" matches 120 despite its
  // blanks, and the quoted entry matches with its inner spaces.
  for (const Case& c : {Case{"Main Window", "Left", "120"}, Case{"main window", "LEFT", "120"},
                        Case{"Directory", "Selected", " /a "}}) {
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, file)) << c.key;
    struct stat after;
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.key;
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.key;
    EXPECT_EQ(TempDir::Read(file), original) << c.key;
  }
  for (const Case& c : {Case{"Main Window", "Left", "121"}, Case{"Directory", "Selected", "/a"},
                        Case{"Main Window", "Top", "0"}}) {
    // The write of the previous round moved the time forward, so it is set back before each case;
    // otherwise the check against the old time would pass without a write.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), past, 0), 0);
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, file)) << c.key;
    EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "-", 260, file), c.value);
    struct stat after;
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.key;
  }
}

// A settings file linked elsewhere (to a shell's start-up file, by whoever made
// the notebook) is read through the link but never written: the link and what
// it points to stay as they are. So does a read-only settings file, and one that
// is no regular file (a named pipe is read without waiting and never replaced).
TEST(ProfileWrite, NeverThroughALinkNorOverAReadOnlyOrSpecialFile) {
  TempDir dir;
  const std::string real = dir.Write("real.qli", "[A]\na=1\n");
  const std::string link = dir / "link.qli";
  std::filesystem::create_symlink(real, link);
  EXPECT_EQ(GetPrivateProfileInt("A", "a", 0, link), 1);
  EXPECT_FALSE(WritePrivateProfileString("A", "a", "2", link));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TempDir::Read(real), "[A]\na=1\n");

  const std::string fifo = dir / "fifo.qli";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Opening a pipe for reading normally blocks until a writer appears, and none does here, so a
  // blocking open would hang the test instead of giving 7.
  EXPECT_EQ(GetPrivateProfileInt("A", "a", 7, fifo), 7);
  EXPECT_FALSE(WritePrivateProfileString("A", "a", "2", fifo));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));

  const std::string locked = dir.Write("locked.qli", "[A]\na=1\n");
  RunUnprivileged(dir.Path(), [&] {
    // A rename needs write permission on the directory, not on the file it replaces, so the
    // target's own mode has to be respected separately.
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    EXPECT_FALSE(WritePrivateProfileString("A", "a", "2", locked));
    EXPECT_EQ(TempDir::Read(locked), "[A]\na=1\n");
  });
}

TEST(ProfileWrite, ValuesReadBackAsWritten) {
  TempDir dir;
  const std::string file = dir / "s.qli";
  // Each value strains the format: outer spaces would be trimmed, quotes stripped, and a=b must
  // split at the first equals sign. The empty one must not come back as the default "-".
  const std::string values[] = {" /notes/ends with space ", "\"quoted\"", "a=b", "", "x\ty"};
  for (const std::string& value : values) {
    ASSERT_TRUE(WritePrivateProfileString("Directory", "Selected", value, file));
    EXPECT_EQ(GetPrivateProfileString("Directory", "Selected", "-", 260, file), value);
  }
}

TEST(ProfileWrite, RefusesTextThatWouldForgeOtherLines) {
  TempDir dir;
  const std::string file = dir.Write("s.qli", "[Link]\nShow=False\n");
  EXPECT_FALSE(WritePrivateProfileString("Directory", "Selected", "/a\n[Link]\nShow=True", file));
  EXPECT_FALSE(WritePrivateProfileString("Directory", "Sel\nected", "x", file));
  EXPECT_FALSE(WritePrivateProfileString("Dir]\n[Link", "Show", "True", file));
  // Stored as a=b=x, this line would read back as key a with value b=x, so an equals sign is
  // refused in a key although it is allowed in a value.
  EXPECT_FALSE(WritePrivateProfileString("Directory", "a=b", "x", file));
  EXPECT_EQ(TempDir::Read(file), "[Link]\nShow=False\n");
}

TEST(ProfileWrite, VeryLongLinesSurvive) {
  TempDir dir;
  const std::string longComment = "; " + std::string(200000, 'c');
  const std::string longValue(100000, 'v');
  const std::string file = dir.Write("s.qli", longComment + "\n[A]\n");
  ASSERT_TRUE(WritePrivateProfileString("A", "k", longValue, file));
  EXPECT_EQ(TempDir::Read(file), longComment + "\n[A]\nk=" + longValue + "\n");
  // The size is the 100000 bytes of the value plus one for the terminator; with 260 the same value
  // is cut to 259.
  EXPECT_EQ(GetPrivateProfileString("A", "k", "", 100001, file), longValue);
  EXPECT_EQ(GetPrivateProfileString("A", "k", "", 260, file), std::string(259, 'v'));
}

}  // namespace

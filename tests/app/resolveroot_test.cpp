/*
 * Checks how a start argument becomes a root folder and a settings file name, and how the command
 * line yields that argument. The ResolveRoot tests are mostly tables that CheckRoots goes through
 * with one path style and one current directory; they create no files, so the paths in them are
 * plain text. The CommandLine tests name the path style themselves, so both flavours are checked
 * on whichever platform runs them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CQuilleryApp.h"
#include "app/ResolveRoot.h"
#include "fs/Path.h"

namespace {

struct RootCase {
  const char* argument;
  const char* root;
  const char* settingsFile;  // the settings file's full path
};

// The settings file is compared as a full path, joined in the style of the resolution, so a row
// also shows that root and file name fit together: "D:\notes\" and "Quillery.qli" must give one
// backslash between them, not two.
void CheckRoots(const std::vector<RootCase>& cases, const char* currentDirectory,
                PathStyle style) {
  for (const RootCase& c : cases) {
    // The rows share the same two checks, so a failure needs the argument to tell which row it
    // came from.
    SCOPED_TRACE(std::string("argument \"") + c.argument + "\"");
    RootResolution r = ResolveRoot(c.argument, currentDirectory, style);
    EXPECT_EQ(r.rootDirectory, c.root);
    EXPECT_EQ(Path::Combine(r.rootDirectory, r.settingsFileName, style), c.settingsFile);
  }
}

// The .qli ending counts only in lower case, even in this style: "D:\notes\Quillery.QLI" is taken
// for a folder and gets the default file name inside it. A relative folder such as "notes" stays
// relative and is not joined to the current directory.
TEST(ResolveRoot, WindowsFlavour) {
  CheckRoots(
      {
          {"", "C:\\work", "C:\\work\\Quillery.qli"},
          {"D:\\notes", "D:\\notes", "D:\\notes\\Quillery.qli"},
          {"D:\\notes\\mine.qli", "D:\\notes", "D:\\notes\\mine.qli"},
          {"D:\\notes\\Quillery.QLI", "D:\\notes\\Quillery.QLI",
           "D:\\notes\\Quillery.QLI\\Quillery.qli"},
          // A bare name: its folder, the current one, is the root.
          {"mine.qli", "C:\\work", "C:\\work\\mine.qli"},
          {"D:\\notes\\", "D:\\notes\\", "D:\\notes\\Quillery.qli"},
          {"D:\\notes.d", "D:\\notes.d", "D:\\notes.d\\Quillery.qli"},
          {"notes", "notes", "notes\\Quillery.qli"},
      },
      "C:\\work", PathStyle::Windows);
}

TEST(ResolveRoot, PosixFlavour) {
  CheckRoots(
      {
          {"", "/home/u/work", "/home/u/work/Quillery.qli"},
          {"/home/u/notes", "/home/u/notes", "/home/u/notes/Quillery.qli"},
          {"/home/u/notes/mine.qli", "/home/u/notes", "/home/u/notes/mine.qli"},
          {"/home/u/notes/Quillery.QLI", "/home/u/notes/Quillery.QLI",
           "/home/u/notes/Quillery.QLI/Quillery.qli"},
          {"mine.qli", "/home/u/work", "/home/u/work/mine.qli"},
          {"/home/u/notes/", "/home/u/notes/", "/home/u/notes/Quillery.qli"},
          {"/home/u/notes.d", "/home/u/notes.d", "/home/u/notes.d/Quillery.qli"},
          {"./ノート", "./ノート", "./ノート/Quillery.qli"},
      },
      "/home/u/work", PathStyle::Posix);
}

TEST(ResolveRoot, SettingsFileNameIsTheArgumentsFileName) {
  RootResolution r = ResolveRoot("/n/mine.qli", "/cwd", PathStyle::Posix);
  EXPECT_EQ(r.settingsFileName, "mine.qli");
  r = ResolveRoot("/n", "/cwd", PathStyle::Posix);
  EXPECT_EQ(r.settingsFileName, "Quillery.qli");
}

struct ArgsCase {
  std::vector<std::string> arguments;
  PathStyle style;
  const char* path;
};

TEST(CommandLine, FirstArgumentThatIsNotAnOption) {
  const ArgsCase cases[] = {
      {{}, PathStyle::Posix, ""},
      {{"/notes", "/other"}, PathStyle::Posix, "/notes"},  // only the first counts
      {{"--choose", "notes"}, PathStyle::Posix, "notes"},
      {{"-", "/n"}, PathStyle::Posix, "-"},                // a lone dash is a name
      {{"--", "-notes"}, PathStyle::Posix, "-notes"},      // after "--", no option
      {{"D:\\notes", "E:\\more"}, PathStyle::Windows, "D:\\notes"},
      {{"--choose", "notes"}, PathStyle::Windows, "notes"},
      {{"\xff\xfe-raw"}, PathStyle::Posix, "\xff\xfe-raw"},  // bytes kept as given
      {{"/home/u/\xe6\x97\xa5\xff"}, PathStyle::Posix, "/home/u/\xe6\x97\xa5\xff"},
  };
  for (const ArgsCase& c : cases) {
    // The false says that Qt has already taken its own options, so what is left is the program's
    // to accept or refuse.
    const CQuilleryApp::CommandLine parsed = CQuilleryApp::ParseCommandLine(c.arguments, false, c.style);
    EXPECT_EQ(parsed.request, CQuilleryApp::CommandLine::Request::Start);
    // Compared byte for byte: \xff is not valid UTF-8, so a round trip through a decoded string
    // would show here.
    EXPECT_EQ(parsed.path, c.path);
  }
  // A '/' begins an option with the Windows flavour: one it does not know is
  // refused there, while on Linux it is an absolute path.
  EXPECT_EQ(CQuilleryApp::ParseCommandLine({"/notes"}, false, PathStyle::Windows).refused, "/notes");
  EXPECT_EQ(CQuilleryApp::ParseCommandLine({"/notes"}, false, PathStyle::Posix).path, "/notes");
}

TEST(CommandLine, RawArgumentsSkipTheProgramName) {
  char program[] = "quillery";
  char first[] = "/home/u/\xe6\x97\xa5";
  char second[] = "-x";
  char* argv[] = {program, first, second, nullptr};
  // The count of 3 includes the program name and leaves out the closing null, so two strings
  // remain.
  EXPECT_EQ(CQuilleryApp::RawArguments(3, argv),
            (std::vector<std::string>{"/home/u/\xe6\x97\xa5", "-x"}));
}

}  // namespace

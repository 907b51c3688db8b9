#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/CQuilleryApp.h"

namespace {

using Request = CQuilleryApp::CommandLine::Request;

struct InfoCase {
  std::vector<std::string> arguments;
  Request request;
};

// Before Qt has taken its options (the first look, without a display): the
// two long options answer, the first one wins; Qt's options are left to Qt.
TEST(InfoRequest, OnlyTheTwoLongOptionsAnswerAndTheFirstWins) {
  const InfoCase cases[] = {
      {{}, Request::Start},
      {{"/home/u/notes"}, Request::Start},
      {{"--help"}, Request::Help},
      {{"--version"}, Request::Version},
      {{"/home/u/notes", "--version"}, Request::Version},  // after the path too
      {{"--version", "--help"}, Request::Version},
      {{"--help", "--version"}, Request::Help},
      {{"-platform", "offscreen", "--help"}, Request::Help},
      {{"--platform", "offscreen", "--style=fusion", "--version"}, Request::Version},
      // Single-dash options are Qt's to take or leave: looked at once Qt has.
      {{"-h", "-help", "-v", "-version", "-?"}, Request::Start},
      {{"./--help"}, Request::Start},  // a directory of that name, written as a path
      {{"--", "--help"}, Request::Start},  // after "--", a path
  };
  for (const InfoCase& c : cases) {
    EXPECT_EQ(CQuilleryApp::ParseCommandLine(c.arguments, true).request, c.request)
        << ::testing::PrintToString(c.arguments);
  }
}

// An option nobody knows is refused, not taken for the notebook: the
// argument after it stays unopened, and a near miss of one of ours too.
TEST(CommandLineRefusal, AnUnknownOptionIsRefusedWithItsName) {
  struct Case {
    std::vector<std::string> arguments;
    bool qtOptionsLeft;
    const char* refused;
  };
  const Case cases[] = {
      {{"--foo", "/home/u/notes"}, true, "--foo"},
      {{"--foo", "/home/u/notes"}, false, "--foo"},
      {{"/home/u/notes", "--Help"}, true, "--Help"},
      {{"--help=x"}, true, "--help=x"},
      {{"--versions"}, true, "--versions"},
      {{"--chooser"}, true, "--chooser"},
      {{"--foo", "--help"}, true, "--foo"},  // refused before anything is answered
      // Once Qt has taken its own, a single dash that is left is nobody's.
      {{"-x", "/home/u/notes"}, false, "-x"},
      {{"-h"}, false, "-h"},
      {{"-platform", "offscreen"}, false, "-platform"},
  };
  for (const Case& c : cases) {
    const CQuilleryApp::CommandLine parsed = CQuilleryApp::ParseCommandLine(c.arguments, c.qtOptionsLeft);
    EXPECT_EQ(parsed.request, Request::Refused) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.refused, c.refused) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.path, "") << ::testing::PrintToString(c.arguments);
  }
}

TEST(CommandLineRefusal, OneJapaneseLineOnStandardErrorAndStatusTwo) {
  std::ostringstream out, err;
  EXPECT_EQ(CQuilleryApp::HandleInfoRequest({"--foo", "/home/u/notes"}, out, err), 2);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "quillery: オプション --foo はありません。使い方は quillery --help で表示されます。\n");
  // After Qt has taken its own: the same answer.
  std::ostringstream out2, err2;
  EXPECT_EQ(CQuilleryApp::Answer(CQuilleryApp::ParseCommandLine({"-x"}), out2, err2), 2);
  EXPECT_EQ(err2.str(), CQuilleryApp::RefusalText("-x"));
  EXPECT_EQ(out2.str(), "");
}

TEST(InfoRequest, VersionPrintsProductNameAndVersion) {
  std::ostringstream out, err;
  EXPECT_EQ(CQuilleryApp::HandleInfoRequest({"--version"}, out, err), 0);
  EXPECT_EQ(out.str(), "Quillery 1.0.4.0\n");
  EXPECT_EQ(err.str(), "");
}

TEST(InfoRequest, HelpPrintsTheUsageInBothLanguages) {
  std::ostringstream out, err;
  EXPECT_EQ(CQuilleryApp::HandleInfoRequest({"notes", "--help"}, out, err), 0);
  const std::string text = out.str();
  EXPECT_EQ(text, CQuilleryApp::UsageText());
  EXPECT_EQ(text.rfind("Usage: quillery [--choose] [NOTES-DIRECTORY | SETTINGS-FILE.qli]\n", 0), 0u);
  EXPECT_NE(text.find("使い方: quillery"), std::string::npos);
  EXPECT_NE(text.find("  --help "), std::string::npos);
  EXPECT_NE(text.find("  --version "), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(err.str(), "");
}

TEST(InfoRequest, OtherwiseNothingIsWrittenAndTheProgramStarts) {
  std::ostringstream out, err;
  EXPECT_EQ(CQuilleryApp::HandleInfoRequest({"-style", "fusion", "/home/u/notes"}, out, err),
            std::nullopt);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
}

// Standard output that takes nothing, as on a full disk.
class RefusingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(InfoRequest, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const char* argument : {"--help", "--version"}) {
    RefusingBuffer refusing;
    std::ostream out(&refusing);
    std::ostringstream err;
    EXPECT_EQ(CQuilleryApp::HandleInfoRequest({argument}, out, err), 1) << argument;
    EXPECT_EQ(err.str(), "quillery: cannot write to standard output\n");
  }
}

}  // namespace

TEST(Chooser, OnlyTheOptionItselfAsksForTheNotebook) {
  EXPECT_TRUE(CQuilleryApp::ParseCommandLine({"--choose"}).choose);
  EXPECT_TRUE(CQuilleryApp::ParseCommandLine({"--choose", "/home/u/notes"}).choose);
  EXPECT_FALSE(CQuilleryApp::ParseCommandLine({}).choose);
  EXPECT_FALSE(CQuilleryApp::ParseCommandLine({"/home/u/--choose"}).choose);
  EXPECT_EQ(CQuilleryApp::ParseCommandLine({"--chooser"}).request, Request::Refused);
  // The path after it is still the path.
  EXPECT_EQ(CQuilleryApp::ParseCommandLine({"--choose", "/home/u/notes"}).path, "/home/u/notes");
}

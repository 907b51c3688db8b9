#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/CQuilleryApp.h"

namespace {

using Request = CQuilleryApp::InfoRequest;

struct InfoCase {
  std::vector<std::string> arguments;
  Request request;
};

TEST(InfoRequest, OnlyTheTwoLongSwitchesAnswerAndTheFirstWins) {
  const InfoCase cases[] = {
      {{}, Request::None},
      {{"/home/u/notes"}, Request::None},
      {{"--help"}, Request::Help},
      {{"--version"}, Request::Version},
      {{"/home/u/notes", "--version"}, Request::Version},  // after the path too
      {{"--version", "--help"}, Request::Version},
      {{"--help", "--version"}, Request::Help},
      {{"-platform", "offscreen", "--help"}, Request::Help},
      // Every other switch is ignored, near misses included.
      {{"-h", "-help", "-v", "-version", "--Help", "--help=x", "--versions", "-?"},
       Request::None},
      {{"./--help"}, Request::None},  // a directory of that name, written as a path
  };
  for (const InfoCase& c : cases) {
    EXPECT_EQ(CQuilleryApp::FindInfoRequest(c.arguments), c.request)
        << ::testing::PrintToString(c.arguments);
  }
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
  EXPECT_EQ(CQuilleryApp::HandleInfoRequest({"-x", "/home/u/notes"}, out, err), std::nullopt);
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

TEST(Chooser, OnlyTheSwitchItselfAsksForTheNotebook) {
  EXPECT_TRUE(CQuilleryApp::WantsChooser({"--choose"}));
  EXPECT_TRUE(CQuilleryApp::WantsChooser({"--choose", "/home/u/notes"}));
  EXPECT_FALSE(CQuilleryApp::WantsChooser({}));
  EXPECT_FALSE(CQuilleryApp::WantsChooser({"/home/u/--choose"}));
  EXPECT_FALSE(CQuilleryApp::WantsChooser({"--chooser"}));
  // The path after it is still the path.
  EXPECT_EQ(CQuilleryApp::ParseCommandLine({"--choose", "/home/u/notes"}), "/home/u/notes");
}

/*
 * Checks the wording, buttons, icon and owner window of the message boxes, and the string table
 * and joining rule their texts rest on. No box needs a user: a PromptScript on the shared owner
 * window supplies answers in order and records each request. A test therefore queues its answers
 * first, calls the prompt, and then inspects what was asked. The last tests cover how exceptions
 * become error boxes, either passed in directly or caught from a piece of work.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QWidget>

#include "fs/Exceptions.h"
#include "prompts/Prompt.h"
#include "prompts/StringTable.h"
#include "support/PromptScript.h"

namespace {

// The window every box of these tests is asked for; its script answers.
QWidget* Owner() {
  // Function-local statics are built on the first call, in this order, and destroyed in reverse.
  // QApplication keeps references to argc and argv, so these must outlive it, and the widget must
  // be created after the application and go before it.
  static int argc = 1;
  static char name[] = "prompt_test";
  static char* argv[] = {name, nullptr};
  // The platform plugin is chosen while QApplication is constructed, so the variable has to be set
  // earlier; initializing a static does that exactly once.
  static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  static QWidget owner;
  (void)offscreen;
  return &owner;
}

// A number without an entry gives an empty string, not an error, and that includes negative
// numbers. One entry may hold two texts separated by a newline, as 57601 does.
TEST(StringTable, LoadsEntriesByNumberAndGivesEmptyForUnknown) {
  EXPECT_EQ(LoadString(140), "エラー");
  EXPECT_EQ(LoadString(189), "原稿");
  EXPECT_EQ(LoadString(57601), "選択されているファイルを開く\n開く");
  EXPECT_EQ(LoadString(59137), "CAP");
  EXPECT_EQ(LoadString(59139), "SCRL");
  EXPECT_FALSE(LoadString(100).empty());
  EXPECT_EQ(LoadString(141), "");
  EXPECT_EQ(LoadString(32778), "");  // key-only command: no prompt
  EXPECT_EQ(LoadString(-1), "");
}

// The space belongs between two non-empty pieces, so an empty piece leaves no leading or trailing
// blank.
TEST(PromptJoin, JoinsWithOneSpaceAndSkipsEmptyPieces) {
  EXPECT_EQ(Prompt::Join("a", "b"), "a b");
  EXPECT_EQ(Prompt::Join("", "b"), "b");
  EXPECT_EQ(Prompt::Join("a", ""), "a");
  EXPECT_EQ(Prompt::Join("", ""), "");
}

TEST(Prompt, ConfirmDeleteFileAsksOkCancelAndCancelStops) {
  PromptScript script(Owner());
  script.Answer(Prompt::IDCANCEL);
  // The answer has to be queued before this call, because the prompt returns it immediately
  // instead of waiting for a user.
  EXPECT_EQ(Prompt::ConfirmDeleteFile(Owner(), "memo.txt"), Prompt::IDCANCEL);
  ASSERT_EQ(script.Asked().size(), 1u);
  const Prompt::Request& asked = script.Asked()[0];
  EXPECT_EQ(asked.caption, "ファイルの削除");
  EXPECT_EQ(asked.text, "ファイル memo.txt を削除します。\n移動先: ごみ箱");
  EXPECT_EQ(asked.buttons, Prompt::OKCancel);
  EXPECT_EQ(asked.icon, Prompt::IconQuestion);
  EXPECT_EQ(asked.window, Owner());
}

TEST(Prompt, CannotCopyFolderJoinsFivePieces) {
  PromptScript script(Owner());
  script.Answer(Prompt::IDOK);
  Prompt::ReportCannotCopyFolder(Owner(), "A", "B");
  ASSERT_EQ(script.Asked().size(), 1u);
  // The pieces are the word for folder, A, a particle, B and the closing phrase. Joining them puts
  // one space at each of the four seams, including those around the names.
  EXPECT_EQ(script.Asked()[0].text, "フォルダ A を B にはコピーできません。");
}

TEST(Prompt, EmptyNameLeavesASingleSpace) {
  PromptScript script(Owner());
  script.Answer(Prompt::IDOK);
  Prompt::ConfirmDeleteFolder(Owner(), "");
  ASSERT_EQ(script.Asked().size(), 1u);
  // The empty name is skipped while joining, so the words on either side are parted by one space
  // and not two.
  EXPECT_EQ(script.Asked()[0].text, "フォルダ を削除します。\n移動先: ごみ箱");
}

// The word for file is dropped only when the name is exactly the manuscript's, the text of string
// 189. A path ending in it does not count, nor does the name with a trailing space. In that last
// case two spaces show up, since joining does not trim its pieces.
TEST(Prompt, SaveQuestionNamesTheManuscriptWithoutTheWordForFile) {
  PromptScript script(Owner());
  script.Answer(Prompt::IDYES).Answer(Prompt::IDNO).Answer(Prompt::IDNO);
  EXPECT_EQ(Prompt::AskSaveChanges(Owner(), "原稿"), Prompt::IDYES);
  EXPECT_EQ(Prompt::AskSaveChanges(Owner(), "/notes/原稿"), Prompt::IDNO);
  EXPECT_EQ(Prompt::AskSaveChanges(Owner(), "原稿 "), Prompt::IDNO);
  ASSERT_EQ(script.Asked().size(), 3u);
  EXPECT_EQ(script.Asked()[0].text, "原稿 は変更されています。保存しますか？");
  EXPECT_EQ(script.Asked()[1].text, "ファイル /notes/原稿 は変更されています。保存しますか？");
  EXPECT_EQ(script.Asked()[2].text, "ファイル 原稿  は変更されています。保存しますか？");
  for (const auto& asked : script.Asked()) {
    EXPECT_EQ(asked.caption, "ファイルの保存");
    EXPECT_EQ(asked.buttons, Prompt::YesNo);
    EXPECT_EQ(asked.icon, Prompt::IconQuestion);
  }
}

struct SituationCase {
  const char* label;
  // The call is wrapped so that it runs inside the loop, after the script is in place; calling it
  // while the table is built would ask before any answer was queued.
  std::function<int()> ask;
  const char* caption;
  const char* text;
  int buttons;
  int icon;
};

TEST(Prompt, EverySituationHasItsCaptionTextButtonsAndIcon) {
  const SituationCase cases[] = {
      {"save", [] { return Prompt::AskSaveChanges(Owner(), "a.txt"); }, "ファイルの保存",
       "ファイル a.txt は変更されています。保存しますか？", Prompt::YesNo, Prompt::IconQuestion},
      {"save manuscript", [] { return Prompt::AskSaveChanges(Owner(), "原稿"); },
       "ファイルの保存", "原稿 は変更されています。保存しますか？", Prompt::YesNo,
       Prompt::IconQuestion},
      {"rename", [] { return Prompt::ReportCannotRename(Owner(), "n"); }, "名前の変更",
       "名前を n に変更することはできません。", Prompt::OK, Prompt::IconInformation},
      {"cannot copy", [] { return Prompt::ReportCannotCopyFolder(Owner(), "A", "B"); },
       "フォルダのコピー", "フォルダ A を B にはコピーできません。", Prompt::OK,
       Prompt::IconInformation},
      {"cannot move", [] { return Prompt::ReportCannotMoveFolder(Owner(), "A", "B"); },
       "フォルダの移動", "フォルダ A を B には移動できません。", Prompt::OK,
       Prompt::IconInformation},
      // The first line is the program's own confirmation; the second says where the
      // entry goes.
      {"delete folder", [] { return Prompt::ConfirmDeleteFolder(Owner(), "d"); },
       "フォルダの削除", "フォルダ d を削除します。\n移動先: ごみ箱", Prompt::OKCancel,
       Prompt::IconQuestion},
      {"delete file", [] { return Prompt::ConfirmDeleteFile(Owner(), "f"); }, "ファイルの削除",
       "ファイル f を削除します。\n移動先: ごみ箱", Prompt::OKCancel, Prompt::IconQuestion},
      {"copy folder", [] { return Prompt::ConfirmCopyFolder(Owner(), "d", "研究"); },
       "フォルダのコピー", "フォルダ d をコピーします。\nコピー先: 研究", Prompt::OKCancel,
       Prompt::IconQuestion},
      {"copy file", [] { return Prompt::ConfirmCopyFile(Owner(), "f", "研究"); }, "ファイルのコピー",
       "ファイル f をコピーします。\nコピー先: 研究", Prompt::OKCancel, Prompt::IconQuestion},
      {"move folder", [] { return Prompt::ConfirmMoveFolder(Owner(), "d", "日記"); },
       "フォルダの移動", "フォルダ d を移動します。\n移動先: 日記", Prompt::OKCancel,
       Prompt::IconQuestion},
      {"move file", [] { return Prompt::ConfirmMoveFile(Owner(), "f", "日記"); }, "ファイルの移動",
       "ファイル f を移動します。\n移動先: 日記", Prompt::OKCancel, Prompt::IconQuestion},
      {"overwrite folder", [] { return Prompt::AskOverwriteFolder(Owner(), "d"); },
       "フォルダの上書き", "フォルダ d と同名のフォルダまたはファイルが存在します。上書きしますか？",
       Prompt::YesNo, Prompt::IconQuestion},
      {"overwrite file", [] { return Prompt::AskOverwriteFile(Owner(), "f"); },
       "ファイルの上書き", "ファイル f と同名のフォルダまたはファイルが存在します。上書きしますか？",
       Prompt::YesNo, Prompt::IconQuestion},
      {"error", [] { return Prompt::ReportError(Owner(), CException("boom")); }, "エラー", "boom",
       Prompt::OK, Prompt::IconInformation},
  };
  for (const SituationCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh script for each row keeps the record to one request, so index 0 belongs to this row
    // and no answer is left over for the next.
    PromptScript script(Owner());
    script.Answer(42);
    EXPECT_EQ(c.ask(), 42);  // the answer is handed back unchanged
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].caption, c.caption);
    EXPECT_EQ(script.Asked()[0].text, c.text);
    EXPECT_EQ(script.Asked()[0].buttons, c.buttons);
    EXPECT_EQ(script.Asked()[0].icon, c.icon);
  }
}

TEST(PromptReportError, AccessDeniedNamesTheFile) {
  PromptScript script(Owner());
  script.Answer(Prompt::IDOK);
  CFileException denied(CFileException::accessDenied, EACCES, "/notes/日記/memo.txt");
  Prompt::ReportError(Owner(), denied);
  ASSERT_EQ(script.Asked().size(), 1u);
  EXPECT_EQ(script.Asked()[0].caption, "エラー");
  EXPECT_EQ(script.Asked()[0].text, "Access to /notes/日記/memo.txt was denied.");
  EXPECT_EQ(script.Asked()[0].buttons, Prompt::OK);
}

// The limit counts bytes, not characters, and a character that does not fit whole is left out.
// After 253 letters a three-byte character would end at 256, so 253 bytes remain; after 252 it
// ends at 255 and stays, while the next one is dropped. The four-byte character after 254 letters
// would end at 258.
TEST(PromptReportError, CutsAt255BytesButNeverInsideACharacter) {
  struct Case {
    std::string message;
    std::string shown;
  };
  const std::string a254(254, 'a');
  const std::string a255(255, 'a');
  const Case cases[] = {
      {a255, a255},                           // fits exactly
      {a255 + "b", a255},                     // one byte too many
      {a254 + "日本", a254},                   // "日" would need bytes 255-257
      {std::string(253, 'a') + "日本", std::string(253, 'a')},
      {std::string(252, 'a') + "日本", std::string(252, 'a') + "日"},  // ends at 255
      {a254 + "\xF0\x9F\x93\x9D", a254},       // four-byte character
  };
  for (const Case& c : cases) {
    PromptScript script(Owner());
    script.Answer(Prompt::IDOK);
    Prompt::ReportError(Owner(), CException(c.message));
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_EQ(script.Asked()[0].text, c.shown) << "message of " << c.message.size() << " bytes";
  }
}

TEST(PromptReportError, StandardExceptionsShowTheirMessages) {
  PromptScript script(Owner());
  script.Answer(Prompt::IDOK).Answer(Prompt::IDOK).Answer(Prompt::IDOK).Answer(Prompt::IDOK);
  // The standard bad_alloc and the program's own CMemoryException must show the same words, so the
  // text cannot simply be what() of the standard class, which differs between libraries.
  Prompt::ReportError(Owner(), std::bad_alloc());
  Prompt::ReportError(Owner(), std::runtime_error("disk on fire"));
  Prompt::ReportError(Owner(), CMemoryException());
  // Binding the temporary to a const reference keeps it alive until the end of the test. The call
  // sees a plain std::exception, and an empty message still produces a box, with empty text.
  const std::exception& asStd = CException();  // no message of its own
  Prompt::ReportError(Owner(), asStd);
  ASSERT_EQ(script.Asked().size(), 4u);
  EXPECT_EQ(script.Asked()[0].text, "Out of memory.");
  EXPECT_EQ(script.Asked()[1].text, "disk on fire");
  EXPECT_EQ(script.Asked()[2].text, "Out of memory.");
  EXPECT_EQ(script.Asked()[3].text, "");
  for (const auto& asked : script.Asked()) EXPECT_EQ(asked.caption, "エラー");
}

// A command's work: what it throws is reported to the given window; work that
// throws nothing shows no box.
TEST(PromptGuarded, ReportsWhatTheWorkThrows) {
  PromptScript script(Owner());
  // Three answers serve four pieces of work, because the first one throws nothing and so asks
  // nothing.
  script.Answer(Prompt::IDOK).Answer(Prompt::IDOK).Answer(Prompt::IDOK);
  int steps = 0;
  Prompt::Guarded(Owner(), [&] { ++steps; });
  // The counter goes up before the throw, which shows that the work ran up to that point. The
  // exception must end inside Guarded; if it escaped, the calls below would not be reached.
  Prompt::Guarded(Owner(), [&] {
    ++steps;
    throw CFileException(CFileException::accessDenied, EACCES, "/notes/a.txt");
  });
  Prompt::Guarded(Owner(), [&] { throw std::runtime_error("disk on fire"); });
  Prompt::Guarded(Owner(), [&] { throw std::bad_alloc(); });
  // The last two pieces of work do not touch the counter, so 2 stands for the quiet one and the
  // one that failed with a file error.
  EXPECT_EQ(steps, 2);  // both works ran
  ASSERT_EQ(script.Asked().size(), 3u);
  EXPECT_EQ(script.Asked()[0].text, "Access to /notes/a.txt was denied.");
  EXPECT_EQ(script.Asked()[1].text, "disk on fire");
  EXPECT_EQ(script.Asked()[2].text, "Out of memory.");
  for (const auto& asked : script.Asked()) {
    EXPECT_EQ(asked.caption, "エラー");
    EXPECT_EQ(asked.window, Owner());
  }
}

}  // namespace

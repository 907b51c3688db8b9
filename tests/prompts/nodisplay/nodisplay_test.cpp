// The prompts layer alone, with no display plugged in (as before the program
// has any): every box gets the answer that stops its operation.
#include <gtest/gtest.h>

#include "prompts/Prompt.h"

namespace {

TEST(PromptWithoutDisplay, GivesTheStoppingAnswer) {
  EXPECT_EQ(Prompt::Show(nullptr, "t", "c", Prompt::YesNo, Prompt::IconQuestion), Prompt::IDNO);
  EXPECT_EQ(Prompt::Show(nullptr, "t", "c", Prompt::YesNoCancel, Prompt::IconQuestion),
            Prompt::IDCANCEL);
  EXPECT_EQ(Prompt::Show(nullptr, "t", "c", Prompt::OKCancel, Prompt::IconInformation),
            Prompt::IDCANCEL);
  EXPECT_EQ(Prompt::Show(nullptr, "t", "c", Prompt::OK, Prompt::IconInformation), Prompt::IDOK);
  EXPECT_EQ(Prompt::ConfirmDeleteFile(nullptr, "x"), Prompt::IDCANCEL);
}

}  // namespace
